# The steps every wine scenario (tests/wine/scenarios/*.sh) shares. Sourced by a scenario, which starts
# with `scenario_begin NAME ARCH WINDOWS`, counts its checks with `check` and ends with `scenario_end`.
# The environment (CTest sets it; these are the defaults from the sources' root):
#   KRV_SIM           the native simulator (build/bin/krv-sim)
#   KRV_WINE_WORK     the shared prefix and each scenario's files (build/wine-test; made by prepare.sh)
#   KRV_SCREENSHOTS   where the 32-bit build's screenshots go (build/screenshots)
#   KRV_WINE_REQUIRE  1: a missing cross-build or package fails instead of skipping (./test sets it)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
sim="${KRV_SIM:-$root/build/bin/krv-sim}"
work="${KRV_WINE_WORK:-$root/build/wine-test}"
byte_us="${KRV_SHIM_BYTE_US:-4167}"  # the transmitter's time for one byte at 2400 baud
version=$(sed -n 's/^project(KrvConfig VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
export KRV_SHIM_BYTE_US="$byte_us"
readonly skip_code=77  # CTest's SKIP_RETURN_CODE for these scenarios

# skip REASON: the scenario cannot run here; under ./test that is a failure.
skip() {
  if [ "${KRV_WINE_REQUIRE:-0}" = 1 ]; then echo "wine test: $1" >&2; exit 1; fi
  echo "wine test skipped: $1"
  exit "$skip_code"
}

wine_tools_present() {
  local tool
  for tool in wine wineserver wineboot Xvfb xdotool import convert python3 cc i686-w64-mingw32-objdump; do
    command -v "$tool" >/dev/null || { echo "$tool not found (scripts/install-deps.sh)"; return 1; }
  done
}

pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}

# scenario_begin NAME ARCH WINDOWS: the build of ARCH with wine set to WINDOWS (win7, win10), in a
# private X server. Where this machine runs no 32-bit programs the 64-bit build stands in for the 32-bit
# one, and says so.
scenario_begin() {
  scenario_name="$1" arch="$2" windows="$3"
  local missing
  missing=$(wine_tools_present) || skip "$missing"
  [ -x "$sim" ] || skip "$sim not built (cmake --build build)"
  [ -f "$work/prepared" ] || skip "no wine prefix in $work (tests/wine/prepare.sh, ctest's wine.prepare)"
  wine_env "$work"
  result_arch="$arch"
  if [ "$arch" = i686 ] && [ "$wine_runs_32" = 0 ]; then
    echo "i686: not run, this machine cannot run 32-bit programs ($wine_why_not_32); the x86_64 build runs in its place"
    arch=x86_64
  elif [ "$arch" = x86_64 ] && [ "$wine_runs_32" = 0 ] && [ "${4:-}" = --not-as-stand-in ]; then
    echo "wine test skipped: the x86_64 build ran this scenario in place of the i686 build (wine set to win7)"
    exit "$skip_code"
  fi
  exe_dir="$root/build/windows-$arch/bin"
  local program
  for program in Conf_KRV krvctl krv-win-driver; do
    [ -f "$exe_dir/$program.exe" ] || skip "$exe_dir/$program.exe not built (scripts/windows-cross-build.sh)"
  done
  arch_work="$work/$arch-$windows"
  scenario_work="$arch_work/$scenario_name"
  rm -rf "$scenario_work"
  mkdir -p "$scenario_work"
  package_name=$([ "$arch" = i686 ] && echo win32 || echo win64)
  # The 32-bit build's screenshots are the suite's; the other build keeps its own beside its runs.
  shots="${KRV_SCREENSHOTS:-$root/build/screenshots}"
  [ "$arch" = i686 ] || shots="$arch_work/screenshots"
  mkdir -p "$shots"
  trap cleanup EXIT

  private_x "$scenario_work"
  echo "=== $scenario_name: $arch, wine set to $windows ($(wine --version)), display $DISPLAY"

  # From here on a failed step is counted and reported, and the run goes on to the next one.
  set +e
  passed=0 failed=0
  # The design's own resolution, so the window is laid out pixel for pixel as designed; and what
  # winecfg's Windows version sets: the version every program of the prefix is told.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$windows" /f >/dev/null
  local reported want
  reported=$(wine cmd /c ver 2>/dev/null | tr -d '\r' | sed -n 's/^Microsoft Windows \([0-9.]*\).*/\1/p')
  wineserver -k >/dev/null 2>&1 || true
  case "$windows" in win7) want=6.1.7601 ;; win10) want=10.0 ;; *) want=unknown ;; esac
  [[ "$reported" == "$want"* ]]
  check "wine reports Windows $reported ($windows)" $?
}

# scenario_end: the result line, kept for ./test's summary (build/wine-test/results), and the exit code.
scenario_end() {
  local line="wine ($arch, $windows) $scenario_name: $passed passed, $failed failed"
  mkdir -p "$work/results"
  echo "$result_arch $windows $arch $passed $failed" > "$work/results/$result_arch-$windows-$scenario_name"
  echo "$line"
  [ "$failed" = 0 ]
  exit $?
}

check() {  # check CONDITION-TEXT RESULT
  if [ "$2" = 0 ]; then
    echo "  ok   $1"; passed=$((passed + 1))
  else
    echo "  FAIL $1"; failed=$((failed + 1))
  fi
}

# start_line NAME SIM-OPTION...: a fresh simulator on COM3 and a fresh program folder.
start_line() {
  local name="$1" _; shift
  scenario="$scenario_work/$name"
  mkdir -p "$scenario/app"
  # A steady -4.56 (°Cdp as the simulator starts) for the panel and trend to show.
  "$sim" --link "$scenario/tty" --trace "$scenario/trace.txt" --live-value -4.56 "$@" >"$scenario/sim.log" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  for _ in $(seq 100); do [ -e "$scenario/tty" ] && break; sleep 0.05; done
  wine_line "$scenario/tty"
}

# start_scenario NAME [--unwritable-settings] SIM-OPTION...: start_line, then the program.
start_scenario() {
  local name="$1"; shift
  local unwritable=0
  [ "${1:-}" = --unwritable-settings ] && { unwritable=1; shift; }
  start_line "$name" "$@"
  # A folder in the settings file's place: the file cannot be written.
  if [ "$unwritable" = 1 ]; then mkdir "$scenario/app/K-config.ini"; fi
  cp "$exe_dir/Conf_KRV.exe" "$scenario/app/"
  KRV_SHIM_WRITE_LOG="$scenario/writes.txt" wine_run "$scenario/app/Conf_KRV.exe" >"$scenario/app.log" 2>&1 &
  app_pid=$!
}

end_scenario() {
  [ -z "${app_pid:-}" ] || kill "$app_pid" 2>/dev/null || true
  app_pid=""
  wineserver -k >/dev/null 2>&1 || true
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}

# drive NAME: runs the driver script read from stdin against the running program.
drive() {
  local script="$scenario/$1.txt"
  cat > "$script"
  if wine "$exe_dir/krv-win-driver.exe" "$(winepath -w "$script")" >"$scenario/$1.out" 2>&1; then
    sed 's/^/    /' "$scenario/$1.out"; return 0
  fi
  sed 's/^/    /' "$scenario/$1.out"; return 1
}

# The driver's steps from the start to the search's result, and on to a linked transmitter, in the Polish
# window: `{ steps_linked; cat <<'SCRIPT' ... SCRIPT } | drive NAME`.
steps_searched() {
  cat <<'SCRIPT'
window 30000
click MainButton
box ok 5000
text MainButton Połącz within 15000
SCRIPT
}
steps_linked() {
  steps_searched
  cat <<'SCRIPT'
click MainButton
box ok 5000
text MainButton Rozłącz within 15000
SCRIPT
}

# The driver's output, its lines as wine ends them, without the CR.
said() { tr -d '\r' < "$scenario/$1.out"; }

# krvctl NAME ARG...: the command line from the scenario's program folder, on the simulator's line; its
# output in NAME.out and NAME.err.
krvctl() {
  local name="$1"; shift
  cp "$exe_dir/krvctl.exe" "$scenario/app/"
  wine_run "$scenario/app/krvctl.exe" "$@" >"$scenario/$name.out" 2>"$scenario/$name.err"
  local code=$?
  sed 's/^/    /' "$scenario/$name.out" "$scenario/$name.err"
  return "$code"
}

written() {  # written FILE: waits for the program to write FILE (in place at once: it is renamed there)
  local _
  for _ in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}

screenshot() {  # screenshot FILE
  local id
  id=$(xdotool search --onlyvisible --name '^KRV-config' | tail -n1)  # a closed window's X window may linger unmapped
  # No window (the program ended): import without one would wait for a click on the screen.
  [ -n "$id" ] && import -window "$id" "$1"
}

screenshot_screen() {  # screenshot_screen FILE: the window's place on the screen, with any menu over it
  local id
  id=$(xdotool search --onlyvisible --name '^KRV-config' | tail -n1)
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

screenshot_named() {  # screenshot_named FILE NAME-PATTERN: the shown window whose title matches
  local id
  id=$(xdotool search --onlyvisible --name "$2" | tail -n1)
  [ -n "$id" ] && import -window "$id" "$1"
}

box_screenshot() {  # box_screenshot FILE CAPTION: waits for the message box with that caption, and takes it
  local id
  id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$2\$" | tail -n1)
  sleep 0.3  # drawn
  [ -n "$id" ] && import -window "$id" "$1"
}

# has_box OUTPUT CAPTION BUTTONS DEFAULT: the driver's OUTPUT.out shows a box with that caption and exactly
# those buttons (the system's names replaced), that default, and no icon.
has_box() {
  grep -F "box $2 |" "$scenario/$1.out" | grep -qF "| $3 | default $4 | no icon"
}
