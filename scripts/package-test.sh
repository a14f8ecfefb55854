#!/usr/bin/env bash
# The Debian package as a user meets it: builds it (scripts/package), checks it with lintian,
# desktop-file-validate and appstreamcli, installs it with apt, runs the installed commands; as root and as
# an ordinary user, lets the installed window find a simulated adapter and remember it, and krvctl write a
# transmitter and log it, all in that user's configuration folder (never in /usr/bin); then purges the
# package and checks that none of its files is left and each service log is.
# Needs root (apt, and a private mount namespace for the simulated USB serial device).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"

fail() { echo "package test: $*" >&2; exit 1; }

# scripts/package names the .deb it built; the Windows packages it also builds come after. Its whole
# output is shown when it fails.
log=$(mktemp)
if ! scripts/package > "$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  fail "scripts/package failed"
fi
deb=$(grep "\.deb$" "$log" | tail -n 1)
rm -f "$log"
[ -f "$deb" ] || fail "scripts/package built no package"

echo "-- lintian, desktop-file-validate, appstreamcli"
lintian --fail-on error --allow-root "$deb"
stage=build-package/deb/debian/krv-config
desktop-file-validate "$stage"/usr/share/applications/*.desktop
# --no-net: the screenshot and home page are named by URL, and the check need not reach them.
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml

tmp=$(mktemp -d)
chmod 755 "$tmp"
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  if dpkg-query -W -f='${Status}' krv-config 2>/dev/null | grep -q "ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq krv-config >/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# The central record's schema, where the docs send IT for it.
# (grep reads the whole listing: a grep -q that stops early would break dpkg's pipe under pipefail)
dpkg -c "$deb" | grep -c ' \./usr/share/krv-config/postgresql\.sql$' >/dev/null || fail "the schema is not in $deb"

echo "-- apt install ./$deb"
if dpkg-query -W -f='${Status}' krv-config 2>/dev/null | grep -q "ok installed"; then
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq krv-config >/dev/null
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
dpkg -L krv-config > "$tmp/files"
while read -r path; do [ -e "$path" ] || fail "$path listed by dpkg -L but missing"; done < "$tmp/files"

echo "-- the installed commands"
/usr/bin/krv-sim --help | grep -q "Usage: krv-sim" || fail "krv-sim --help"
pages=(krv-config krv-sim)
if [ -x /usr/bin/krvctl ]; then
  /usr/bin/krvctl --version || fail "krvctl --version"
  pages+=(krvctl)
fi
for page in "${pages[@]}"; do man -w "$page" >/dev/null || fail "no man page for $page"; done
cmp -s /usr/share/krv-config/postgresql.sql packaging/record/postgresql.sql || fail "the installed schema differs"

echo "-- as root and as a user: the installed window finds the adapter and remembers it, krvctl writes a"
echo "   transmitter through it and logs the write, both in that user's configuration folder"
user=nobody
group=$(id -gn "$user")
mkdir "$tmp/home" "$tmp/root-home"
chown "$user:$group" "$tmp/home"
/usr/bin/krv-sim --no-pacing --exit-with-pid $$ > "$tmp/sim.out" &
sim=$!
for _ in $(seq 50); do [ -s "$tmp/sim.out" ] && break; sleep 0.1; done
pty=$(head -n 1 "$tmp/sim.out")
[ -c "$pty" ] || fail "the simulator gave no device"
# The user may open the adapter, as a member of dialout may open a real one.
chown "$user" "$pty"

# The search lists only USB serial devices. In a private mount namespace, /sys/class/tty holds one
# entry ttyUSB9, and /dev a node ttyUSB9 that is the simulator's line; everything else the window and
# the X server need from /dev is the machine's own.
unshare -m --propagation private bash -s "$tmp" "$user" "$group" "$pty" <<'INSIDE'
set -euo pipefail
tmp=$1; user=$2; group=$3; pty=$4; [ -n "${KRV_TRACE:-}" ] && set -x
mount -t tmpfs -o mode=755 tmpfs /sys/class/tty
touch /sys/class/tty/ttyUSB9
mkdir "$tmp/dev"
mount --rbind /dev "$tmp/dev"
mount -t tmpfs -o mode=755 tmpfs /dev
for node in null zero full random urandom tty; do
  touch "/dev/$node"
  mount --bind "$tmp/dev/$node" "/dev/$node"
done
mkdir /dev/pts /dev/shm
mount --rbind "$tmp/dev/pts" /dev/pts
mount --rbind "$tmp/dev/shm" /dev/shm
ln -s pts/ptmx /dev/ptmx
ln -s "$pty" /dev/ttyUSB9

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
window=""
trap 'kill $window $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"

# An installed program as root and as a user, each with a home of its own and nothing else in its
# environment; root may write /usr/bin, and must not.
for who in root "$user"; do
  if [ "$who" = root ]; then home="$tmp/root-home"; as=(); else home="$tmp/home"; as=(setpriv --reuid="$user" --regid="$group" --clear-groups); fi
  run() { env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "${as[@]}" "$@"; }
  echo "   as $who"

  # Not through run: $! is then the window itself (env and setpriv exec it), which the kill below ends.
  env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "${as[@]}" /usr/bin/krv-config \
    2>"$tmp/window.err" &
  window=$!
  main=$(timeout 20 xdotool search --sync --onlyvisible --name '^KRV-config' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # Start: the one button the window shows at start-up (109 x 45 at 365, 88 in the window).
  xdotool mousemove $((X + 365 + 54)) $((Y + 88 + 22)) click 1
  # "Plug in the adapter", OK.
  box=$(timeout 20 xdotool search --sync --onlyvisible --name 'SB-7740R' | head -n 1)
  xdotool windowfocus --sync "$box" key Return

  folder="$home/.config/KRV-config"
  ini="$folder/K-config.ini"
  for _ in $(seq 200); do grep -qx 'Name=/dev/ttyUSB9' "$ini" 2>/dev/null && break; sleep 0.1; done
  grep -qx 'Name=/dev/ttyUSB9' "$ini" || { cat "$tmp/window.err" >&2; echo "no port remembered in $ini" >&2; exit 1; }
  echo "   $ini: $(tr '\n' ' ' < "$ini")"
  kill "$window"; wait "$window" 2>/dev/null || true
  window=""

  # krvctl takes the port the window remembered, and logs the write beside that K-config.ini.
  settings="$tmp/tag-$who.krv"
  printf 'KRV-config transmitter settings\nFormat: 1\nTag: "%s"\n' "$who" > "$settings"
  chmod 644 "$settings"
  run /usr/bin/krvctl write "$settings" --yes > "$tmp/krvctl.out" 2>&1 || { cat "$tmp/krvctl.out" >&2; echo "krvctl write as $who failed" >&2; exit 1; }
  grep -q "written and verified" "$tmp/krvctl.out" || { cat "$tmp/krvctl.out" >&2; exit 1; }
  [ "$(wc -l < "$folder/KRV-service-log.csv")" -eq 2 ] || { echo "no service log line in $folder" >&2; exit 1; }
  for kept in K-config.ini KRV-service-log.csv; do
    [ ! -e "/usr/bin/$kept" ] || { echo "the program run as $who wrote /usr/bin/$kept" >&2; exit 1; }
  done
done
INSIDE
kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true
sim=""

echo "-- apt purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq krv-config >/dev/null
left=()
while read -r path; do
  # Folders such as /usr/bin are shared with other packages; the package's own ones must go.
  if [ -d "$path" ]; then
    case "$path" in */krv-config) [ -e "$path" ] && left+=("$path") ;; esac
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done < "$tmp/files"
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
# What users wrote is theirs: the purge leaves each service log where it lies.
for home in "$tmp/root-home" "$tmp/home"; do
  [ -s "$home/.config/KRV-config/KRV-service-log.csv" ] || fail "the purge took $home's service log"
done
dpkg-query -W krv-config >/dev/null 2>&1 && fail "dpkg still knows krv-config"
echo "package test: passed ($(wc -l < "$tmp/files") paths installed and removed)"
