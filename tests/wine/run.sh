#!/usr/bin/env bash
# The Windows program end to end under wine, in a private X server, against the device simulator on a
# COM port: the whole job through the window with its settings files, krvctl.exe on the same line, the
# fault rows, the installer and the portable zip. The 32-bit build, the one for 32-bit Windows and the
# oldest Windows it is for, runs all of it with wine set to Windows 7; the 64-bit build runs the whole job
# with wine set to Windows 10. Both share one prefix (32-bit programs run in it beside 64-bit ones) and one
# X server. A result line for each build.
# Usage: tests/wine/run.sh   (after scripts/windows-cross-build.sh, the native krv-sim and
#                             scripts/windows-package.sh). Everything goes under build/wine-test/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
sim="$root/build/bin/krv-sim"
work="$root/build/wine-test"
shots="$root/build/screenshots"
byte_us="${KRV_SHIM_BYTE_US:-4167}"  # the transmitter's time for one byte at 2400 baud
version=$(sed -n 's/^project(KrvConfig VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

for tool in wine wineserver wineboot Xvfb xdotool import python3 cc i686-w64-mingw32-objdump; do
  command -v "$tool" >/dev/null || { echo "wine test: $tool not found (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$sim" ] || { echo "wine test: $sim not built" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work" "$shots"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export KRV_SHIM_BYTE_US="$byte_us"

pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The test-only stand-in for a UART's modem and line status on the simulator's pseudo-terminal, for the
# 64-bit loader (and the wine server) and for the 32-bit loader; each skips the other's.
cc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$work/pty_uart_shim64.so" "$root/tests/wine/pty_uart_shim.c" -ldl
cc -m32 -shared -fPIC -O2 -Wall -Wextra -Werror -o "$work/pty_uart_shim32.so" "$root/tests/wine/pty_uart_shim.c" -ldl ||
  { echo "wine test: no 32-bit C compiler (gcc-multilib, scripts/install-deps.sh)" >&2; exit 1; }
shim="$work/pty_uart_shim64.so $work/pty_uart_shim32.so"

# Whether this machine runs 32-bit programs at all. Where it does not, the wine command (which prefers
# the 32-bit loader once that is installed) fails for every program: the 64-bit loader is called directly.
printf 'int main(void) { return 0; }\n' | cc -m32 -x c -o "$work/probe32" -
runs_32=0
why_not_32=$("$work/probe32" 2>&1) && runs_32=1
if [ "$runs_32" = 0 ]; then
  why_not_32=$(sed 's/.*: //' <<<"$why_not_32")
  mkdir -p "$work/bin"
  for name in wine wine-stable; do
    printf '#!/bin/sh\nWINELOADER=/usr/lib/wine/wine64 exec /usr/lib/wine/wine64 "$@"\n' > "$work/bin/$name"
    chmod +x "$work/bin/$name"
  done
  export PATH="$work/bin:$PATH"
fi

# A private X server; -displayfd names the display it took.
exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1920x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

echo "wine test: prefix ($(wine --version)), display $DISPLAY"
wineboot --init >/dev/null 2>&1
# The design's own resolution, so the window is laid out pixel for pixel as designed.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
wineserver -k >/dev/null 2>&1 || true

# From here on a failed step is counted and reported, and the run goes on to the next one.
set +e
fail=0
passed=0  # of the build under test
failed=0
check() {  # check CONDITION-TEXT RESULT
  if [ "$2" = 0 ]; then
    echo "  ok   $1"; passed=$((passed + 1))
  else
    echo "  FAIL $1"; fail=1; failed=$((failed + 1))
  fi
}

# start_line NAME SIM-OPTION...: a fresh simulator on COM3 and a fresh program folder.
start_line() {
  local name="$1"; shift
  scenario="$arch_work/$name"
  mkdir -p "$scenario/app"
  # A steady -4.56 (°Cdp as the simulator starts) for the panel and trend to show.
  "$sim" --link "$scenario/tty" --trace "$scenario/trace.txt" --live-value -4.56 "$@" >"$scenario/sim.log" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  for _ in $(seq 100); do [ -e "$scenario/tty" ] && break; sleep 0.05; done
  # COM3 is the simulator's line. The serial-port list is rebuilt at each start of the wine server and
  # lists wine's ports as \Device\SerialN; the adapter's driver lists itself as a VCP device, so the
  # test adds that value while a persistent server runs, and the search goes the registry way.
  wine reg add 'HKLM\Software\Wine\Ports' /v COM3 /t REG_SZ /d "$scenario/tty" /f >/dev/null
  wineserver -k >/dev/null 2>&1 || true
  # The server carries out flushes and purges, so it needs the stand-in too.
  LD_PRELOAD="$shim" wineserver -p >/dev/null 2>&1
  wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\VCP0' /t REG_SZ /d COM3 /f >/dev/null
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
  launch_ms=$(date +%s%3N)
  KRV_SHIM_WRITE_LOG="$scenario/writes.txt" LD_PRELOAD="$shim" wine "$scenario/app/Conf_KRV.exe" >"$scenario/app.log" 2>&1 &
  app_pid=$!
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

# krvctl NAME ARG...: the command line from the scenario's program folder, on the simulator's line; its
# output in NAME.out and NAME.err.
krvctl() {
  local name="$1"; shift
  cp "$exe_dir/krvctl.exe" "$scenario/app/"
  LD_PRELOAD="$shim" wine "$scenario/app/krvctl.exe" "$@" >"$scenario/$name.out" 2>"$scenario/$name.err"
  local code=$?
  sed 's/^/    /' "$scenario/$name.out" "$scenario/$name.err"
  return "$code"
}

screenshot() {  # screenshot FILE
  local id
  id=$(xdotool search --onlyvisible --name '^KRV-config' | tail -n1)  # a closed window's X window may linger unmapped
  import -window "$id" "$1"
}

screenshot_screen() {  # screenshot_screen FILE: the window's place on the screen, with any menu over it
  local id
  id=$(xdotool search --onlyvisible --name '^KRV-config' | tail -n1)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

# has_box OUTPUT CAPTION BUTTONS DEFAULT: the driver's OUTPUT.out shows a box with that caption and exactly
# those buttons (the system's names replaced), that default, and no icon.
has_box() {
  grep -F "box $2 |" "$scenario/$1.out" | grep -qF "| $3 | default $4 | no icon"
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

end_scenario() {
  kill "$app_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}

# The exe of $arch: format, imports, manifest, resources.
suite_exe() {
  exe="$root/build/windows-$arch/bin/Conf_KRV.exe"
  dump=$("$arch-w64-mingw32-objdump" -p "$exe")
  format=$([ "$arch" = i686 ] && echo pei-i386 || echo pei-x86-64)
  # One file: nothing imported but the system's own DLLs (no C++ runtime, no threads DLL beside it).
  others=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'a-z' 'A-Z' |
           grep -vxE 'KERNEL32.DLL|USER32.DLL|GDI32.DLL|COMCTL32.DLL|COMDLG32.DLL|ADVAPI32.DLL|WINMM.DLL|MSVCRT.DLL|BCRYPT.DLL|ODBC32.DLL' || true)
  grep -q "file format $format" <<<"$dump" && grep -q 'Subsystem.*Windows GUI' <<<"$dump" && [ -z "$others" ] &&
    grep -q dpiAware "$exe" && strings -el "$exe" | grep -qx 'Conf_KRV.exe'
  check "Conf_KRV.exe ($arch): $format, a GUI program importing only system DLLs${others:+ (also: $others)}, manifest and version resource" $?
  # The resource tree's types (RT_ICON 3, RT_GROUP_ICON 14) and their ids: icon group 1 over the seven sizes.
  icons=$(sed -n '/The .rsrc Resource Directory/,$p' <<<"$dump" | awk '/^[0-9a-f]+   Entry/ { type = $4 }
    /^[0-9a-f]+     Entry/ { n[type]++; if (type == "0x00000e," && $4 == "0x000001,") group = 1 }
    END { print (group ? "group 1" : "no group 1") ", " n["0x000003,"] + 0 " icons" }')
  got=""; [ "$icons" = "group 1, 7 icons" ] || got=" (got $icons)"
  [ -z "$got" ]
  check "Conf_KRV.exe ($arch): the program icon, group 1 over 7 sizes$got" $?
  # Windows 7 SP1 and newer: every import in the list of what Windows 7 exports, and the PE header's
  # subsystem and OS version 6.1.
  local program imports unlisted versions
  for program in Conf_KRV krvctl; do
    dump=$("$arch-w64-mingw32-objdump" -p "$exe_dir/$program.exe")
    imports=$(awk '/DLL Name:/ { dll = toupper($3); next } /^[ \t]*$/ { dll = "" }
                   dll && /^\t[0-9a-f]+\t/ { print dll, $3 }' <<<"$dump" | sort -u)
    unlisted=$(comm -23 <(printf '%s\n' "$imports") <(grep -v '^#' "$root/tests/wine/windows7-imports.txt" | sort -u) |
               tr '\n' ' ')
    versions=$(awk '$1 ~ /^M(ajor|inor)(Subsystem|OSystem)Version$/ { printf "%s ", $2 }' <<<"$dump")
    [ -n "$imports" ] && [ -z "$unlisted" ] && [ "$versions" = "6 1 6 1 " ]
    # The result before the message's own command substitution resets $?.
    local result=$?
    check "$program.exe ($arch): $(wc -l <<<"$imports") imports, each exported by Windows 7${unlisted:+ (not: $unlisted)}; PE OS and subsystem version 6.1 (got $versions)" "$result"
  done

}

# The program icon in the title bar.
suite_title_bar() {
# The icon in the title bar: in a desktop of wine's own, where wine draws the window's frame itself. The
# program's window is all that is not desktop; its top rows are the title bar.
wine explorer /desktop=krv-icon,1280x720 "$exe_dir/Conf_KRV.exe" >/dev/null 2>&1 &
timeout 30 xdotool search --sync --onlyvisible --name '^KRV-config' >/dev/null
desktop=$(xdotool search --onlyvisible --name '^krv-icon - Wine desktop$' | head -n1)
for _ in $(seq 100); do  # until the window is drawn over the empty desktop
  import -window "$desktop" "$work/icon-desktop.png"
  [ "$(convert "$work/icon-desktop.png" -trim -format '%w' info:)" -gt 240 ] && break
  sleep 0.1
done
convert "$work/icon-desktop.png" -trim +repage -crop 240x36+0+0 +repage "$shots/windows-title-bar.png"
wineserver -k >/dev/null 2>&1 || true
}

# The whole job through the window, with its settings files and the byte log.
suite_job() {
echo "== the whole job (dew point transmitter, serial 61001)"
start_scenario job
drive start <<'SCRIPT'
window 30000
text MainButton Start
click MainButton
box ok 5000
text MainButton Połącz within 15000
text PortBox VCP0:COM3
click MainButton
box ok 5000
text MainButton Rozłącz within 15000
text ModelLabel KRV-61
text SerialBox 61001
text DeviceTagBox KRV-TEST
text DeviceLowerBox -60
SCRIPT
check "search through the registry (VCP0:COM3), link, device panel" $?

# The panels' file commands, from the keyboard, through the file dialogs.
written() {  # written FILE: waits for the program to write FILE (in place at once: it is renamed there)
  for _ in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}
win_dir=$(winepath -w "$scenario")
drive save-device <<SCRIPT
window 5000
keys CTRL+SHIFT+S
file $win_dir\device.krv 5000
no-box 500
SCRIPT
[ $? = 0 ] && written "$scenario/device.krv" && grep -qF 'file dialog Zapisz ustawienia urządzenia' "$scenario/save-device.out" &&
  [ "$(head -n1 "$scenario/device.krv")" = 'KRV-config transmitter settings' ] &&
  grep -qx 'Tag: "KRV-TEST"' "$scenario/device.krv" && grep -qx 'Lower Range Value: -60 \[°Cdp\]' "$scenario/device.krv" &&
  grep -qxE 'Block: [0-9A-F]{128}' "$scenario/device.krv"
check "Ctrl+Shift+S while linked: \"Zapisz ustawienia urządzenia\", device.krv holds KRV-TEST, -60 and the block" $?

# One value below its limit: the load forces it as the editor does and says so, and sends nothing.
printf 'KRV-config transmitter settings\nFormat: 1\nLower Range Value: -150 [°Cdp]\n' > "$scenario/outside.krv"
drive load <<SCRIPT
window 5000
keys CTRL+O
file $win_dir\outside.krv 5000
box ok 5000
text LowerField -120
SCRIPT
[ $? = 0 ] && grep -qF 'file dialog Wczytaj ustawienia do edycji' "$scenario/load.out" &&
  grep -qF 'box Plik ustawień | Wartości spoza zakresu zmieniono tak, jak robi to edytor:\rLower Range Value: -150 [°Cdp] -> -120 [°Cdp] (-120 .. 0 [°Cdp]) | [OK] | default [OK] | no icon' "$scenario/load.out"
check "Ctrl+O: -150 forced to -120 in the editor, the box names the field, its value and limits" $?
! grep -q '< 66 f' "$scenario/trace.txt"
check "the load sent nothing to the transmitter" $?

drive edit <<SCRIPT
window 5000
click CopyButton
text LowerField -60
type TagField WINE-7
type UpperField 15
click LowerField
text UpperField 15
keys CTRL+S
file $win_dir\editor.krv 5000
no-box 500
SCRIPT
[ $? = 0 ] && written "$scenario/editor.krv" && grep -qF 'file dialog Zapisz ustawienia edytowane' "$scenario/edit.out" &&
  grep -qx 'Tag: "WINE-7"' "$scenario/editor.krv" && grep -qx 'Upper Range Value: 15 \[°Cdp\]' "$scenario/editor.krv"
check "copy, edit, Ctrl+S: editor.krv holds WINE-7 and 15" $?
screenshot "$shots/windows-pl.png"
printf 'window 5000\nfits\n' | drive fits-pl
check "Polish: every shown text fits its control" $?
drive menu >/dev/null <<'SCRIPT'
window 5000
menu EditorPanel
sleep 300
SCRIPT
menu_opened=$?
screenshot_screen "$shots/windows-pl-menu.png"
drive menu-keys >/dev/null <<'SCRIPT'
window 5000
keys ESC
sleep 300
click QuantityList
sleep 300
keys ESC
keys APPS
popup EditorPanel 5000
keys ESC
SCRIPT
[ $? = 0 ] && [ "$menu_opened" = 0 ]
check "the editor panel's context menu: on a right-click, and from the menu key at the panel's corner" $?
drive send <<'SCRIPT'
window 5000
click SendButton
no-box 14000
text DeviceTagBox WINE-7 within 4000
text DeviceUpperBox 15
tick MonitorBox
text LiveValueBox -4.6 within 8000
click EnglishFlagSmall
text MainButton Disconnect
text EditorPanel Editable Settings
SCRIPT
check "send, verify (panel reads WINE-7 and 15 back), monitoring (-4.6), English flag" $?
screenshot "$shots/windows-en.png"
printf 'window 5000\nfits\n' | drive fits-en
check "English: every shown text fits its control" $?
drive stop <<'SCRIPT'
window 5000
tick MonitorBox
sleep 500
click MainButton
text MainButton Connect within 5000
hidden EditorPanel 1000
hidden DevicePanel 1000
close
ended 15000
SCRIPT
check "Disconnect, then the window closes" $?
grep -q 'Name=VCP0:COM3' "$scenario/app/K-config.ini"
check "K-config.ini beside the exe remembers VCP0:COM3" $?
end_scenario

# The byte log: frames, the data block and the pauses, against what the tool must send.
python3 - "$arch_work/job/trace.txt" "$arch_work/job/writes.txt" "$work/figures.txt" "$arch" <<'PY'
import statistics, sys
lines = [l.split() for l in open(sys.argv[1]) if l.strip()]
tool = [(float(l[0]), int(l[2], 16)) for l in lines if l[1] == '<']
# The same bytes as the program wrote them, stamped as they left it (the pty stand-in's log).
written = [(int(l.split()[0]) / 1000.0, int(l.split()[1], 16)) for l in open(sys.argv[2]) if l.strip()]
letters, i = [], 0
while i < len(tool):
    if tool[i][1] == 0x00 and i + 2 < len(tool) and tool[i + 1][1] == 0x21:
        letters.append(chr(tool[i + 2][1])); i += 3
        if letters[-1] == 'f':
            data = bytes(b for _, b in tool[i:i + 64]); i += 64
    else:
        letters.append(chr(tool[i][1])); i += 1
print("  frames and bytes from the tool:", " ".join(letters))
ok = True
def need(cond, text):
    global ok
    print(("  ok   " if cond else "  FAIL ") + text); ok = ok and cond
need(letters[:2] == ['?', '#'], "the handshake first")
need(letters.count('f') == 1, "exactly one write")
need(letters.index('C') < letters.index('T') < letters.index('f'), "link and read before the write")
need(b'WINE-7' in data, "the written block carries the edited tag")
need('A' in letters[letters.index('f'):], "live polls after the write")
need([b for _, b in written] == [b for _, b in tool], "the simulator read every byte the program wrote, in order")
# The tool pauses 20 ms after each byte of a frame and of the data block: the gaps between the program's
# own writes of paced bytes (under 200 ms apart) are at least the pause, their median within 1 ms of it.
# The simulator's stamps are no measure of this: it stamps a byte when it reads it, so one byte read late
# lengthens one gap and shortens the next.
gaps = [t1 - t0 for (t0, _), (t1, _) in zip(written, written[1:]) if t1 - t0 < 200]
med = statistics.median(gaps)
figure = (f"({sys.argv[4]}) paced gaps under wine, tool's byte pause 20.00 ms: {len(gaps)} gaps as the program wrote them, "
          f"min {min(gaps):.2f} ms, median {med:.2f} ms, max {max(gaps):.2f} ms")
need(min(gaps) >= 20.0 and med - 20.0 <= 1.0, figure)
open(sys.argv[3], "a").write(figure + "\n")
sys.exit(0 if ok else 1)
PY
check "byte log" $?

}

# The trend window and the service rows: monitoring for a while with a gap, the trend opened from the
# keyboard, its texts and pictures in both languages, a recording made and opened again; the live value's
# menu and the system menu; the service rows in both languages, and Tab past what the compact layout cuts.
suite_trend() {
echo "== the trend window and the service rows"
said() { tr -d '\r' < "$scenario/$1.out"; }  # the driver's output, its lines as wine ends them, without the CR
start_scenario trend
drive monitor <<'SCRIPT'
window 30000
click MainButton
box ok 5000
text MainButton Połącz within 15000
click MainButton
box ok 5000
text MainButton Rozłącz within 15000
tick MonitorBox
text LiveValueBox -4.6 within 8000
sleep 12000
tick MonitorBox
sleep 12000
tick MonitorBox
text LiveValueBox -4.6 within 8000
sleep 9000
menu LiveValueBox
sleep 300
SCRIPT
check "linked, monitoring with a gap; the live value's context menu opens on a right-click" $?
screenshot_screen "$shots/windows-live-menu-pl.png"
drive trend-pl <<'SCRIPT'
window 5000
keys ESC
front main
keys CTRL+T
trend 5000
read TrendCanvas
read TrendRecord
read TrendOpen
type TrendMinutes 1
keys ENTER
read TrendMinutes
sleep 500
SCRIPT
[ $? = 0 ] && grep -qF 'trend window: Wykres wartości mierzonej - KRV-config' <(said trend-pl) &&
  grep -qE '^TrendCanvas: ostatnia -4[.,]6   min -4[.,]6   maks -4[.,]6   średnia -4[.,]6   \[°Cdp\]\\rustala się$' <(said trend-pl) &&
  grep -qx 'TrendRecord: Zapisuj do pliku...' <(said trend-pl) && grep -qx 'TrendOpen: Otwórz zapis...' <(said trend-pl) &&
  grep -qx 'TrendMinutes: 1' <(said trend-pl)
check "Ctrl+T opens the trend window: last, min, max, mean -4.6 [°Cdp], \"ustala się\"; the rule's time typed in" $?
screenshot_named "$shots/windows-trend-pl.png" '^Wykres wartości mierzonej'
win_dir=$(winepath -w "$scenario")
drive trend-en <<SCRIPT
window 5000
trend 5000
click EnglishFlagSmall
text TrendRecord Record to file...
click TrendRecord
file $win_dir\\recording.csv 5000
text TrendRecord Stop recording
sleep 7000
click TrendRecord
text TrendRecord Record to file...
click TrendOpen
file $win_dir\\recording.csv 5000
no-box 1000
enabled TrendLive
read TrendCanvas
click TrendLive
disabled TrendLive
pick TrendSpan 0
sleep 500
read TrendCanvas
SCRIPT
[ $? = 0 ] && grep -qE '^TrendCanvas: last -4[.,]6 .*\\rRecording from file: ' <(said trend-en) &&
  grep -qE '^TrendCanvas: last -4[.,]6   min -4[.,]6   max -4[.,]6   mean -4[.,]6   \[°Cdp\]\\r(settling|stable for .*)$' <(said trend-en) &&
  [ "$(head -n1 "$scenario/recording.csv" | tr -d '\r')" = 'time,value,unit,serial number,device type' ] &&
  [ "$(grep -cE '^[0-9-]{10}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2},-4\.6,\[°Cdp\],61001,KRV-61' "$scenario/recording.csv")" -ge 2 ]
check "English: \"Record to file...\" writes the samples (time, -4.6, [°Cdp], 61001, KRV-61); \"Open recording...\" shows them, \"Live\" goes back" $?
screenshot_named "$shots/windows-trend-en.png" '^Trend of the measured value'
drive sysmenu >/dev/null <<'SCRIPT'
window 5000
trend 5000
close trend
hidden TrendCanvas 3000
front main
keys ALT+SPACE
sleep 500
SCRIPT
screenshot_screen "$shots/windows-system-menu-en.png"
# Tab from the tag: in the compact layout past the rows the panel cuts off, to the main button; in the full
# layout to the next row. Monitoring is off meanwhile: a live poll holds the window for a second. The first
# Esc closes the system menu, the second leaves the menu mode it leaves behind.
drive service-en <<'SCRIPT'
window 5000
keys ESC
sleep 300
keys ESC
sleep 300
tick MonitorBox
click CopyButton
disabled CompensationList
disabled TimeConstCList
click TagField
focus TagField 5000
keys TAB
focus MainButton 5000
syscommand 1
enabled CompensationList 3000
shown FilterRangeRField 3000
click TagField
focus TagField 5000
keys TAB
focus TimeConstCList 5000
fits
SCRIPT
check "compact: the clipped rows take no input and Tab from the tag passes them; the system menu's entry shows the service rows, and Tab from the tag reaches them" $?
screenshot "$shots/windows-service-rows-en.png"
# Where the compact editor panel's bottom edge ran (design y 80 + 250, at the suite's 120 dpi), left of
# the captions: one colour, the face, once the taller panel has painted itself again whole.
[ "$(convert "$shots/windows-service-rows-en.png" -crop 6x3+13+327 +repage -format '%k' info:)" = 1 ]
check "the full layout's panels are painted again whole: no line left where the compact panel ended" $?
drive service-pl <<'SCRIPT'
window 5000
click PolishFlagSmall
text MainButton Rozłącz
fits
SCRIPT
check "the service rows in Polish: every shown text fits its control" $?
screenshot "$shots/windows-service-rows-pl.png"
drive compact <<'SCRIPT'
window 5000
front main
keys CTRL+L
hidden FilterRangeRField 3000
disabled CompensationList
syscommand 0
trend 5000
close
ended 15000
SCRIPT
check "Ctrl+L back to the compact layout; the system menu's trend entry; the window closes with the trend open" $?
end_scenario
}

# The command line on the same line.
suite_krvctl() {
echo "== krvctl.exe (the transmitter KRV-61, serial 61001)"
start_line krvctl
krvctl version --version && grep -q "$version" "$scenario/version.out"
check "krvctl.exe --version: $version" $?
krvctl ports ports && grep -qP '^VCP0:COM3\tSB-7740R answers' "$scenario/ports.out"
check "krvctl.exe ports: the adapter found through the registry (VCP0:COM3)" $?
krvctl read --port COM3 read && grep -q KRV-61 "$scenario/read.out" && grep -q 61001 "$scenario/read.out" &&
  grep -q KRV-TEST "$scenario/read.out"
check "krvctl.exe --port COM3 read: the device panel's text with KRV-61, 61001 and KRV-TEST" $?
end_scenario

}

# The device panel's menu: "Porównaj z plikiem..." against a file that differs in one field, then two
# writes and "Historia tego przetwornika...", each box's texts read from the running program.
suite_history() {
echo "== compare with a file and the transmitter's history (the transmitter KRV-61, serial 61001)"
start_scenario history
local win_dir
win_dir=$(winepath -w "$scenario")
drive link <<SCRIPT
window 30000
click MainButton
box ok 5000
text MainButton Połącz within 15000
click MainButton
box ok 5000
text MainButton Rozłącz within 15000
text DeviceUpperBox 20
keys CTRL+SHIFT+S
file $win_dir\device.krv 5000
no-box 500
SCRIPT
[ $? = 0 ] && for _ in $(seq 100); do [ -e "$scenario/device.krv" ] && break; sleep 0.05; done && [ -e "$scenario/device.krv" ]
check "link, and the transmitter's settings saved as device.krv" $?
# The order's file: the transmitter's settings with the upper range value 15 instead of 20, in its field
# and in its block (float 15 is 00 00 70 41 at bytes 8 to 11).
python3 - "$scenario/device.krv" "$scenario/order.krv" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
for i, line in enumerate(lines):
    if line.startswith("Upper Range Value: "):
        lines[i] = "Upper Range Value: 15 [°Cdp]"
    if line.startswith("Block: "):
        lines[i] = line[:7 + 16] + "00007041" + line[7 + 24:]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(lines))
PY
# Compare: the second entry of the device panel's menu (save, compare, history, record).
drive compare <<SCRIPT
window 5000
menu DevicePanel
keys DOWN
keys DOWN
keys ENTER
file $win_dir\order.krv 5000
box ok 5000
SCRIPT
[ $? = 0 ] && grep -qF 'file dialog Porównaj z plikiem' "$scenario/compare.out" &&
  grep -F 'box Porównanie z plikiem' "$scenario/compare.out" | grep -qF 'Góra zakresu: 20 [°Cdp] -> 15 [°Cdp]' &&
  [ "$(grep -o ' -> ' "$scenario/compare.out" | wc -l)" = 2 ]  # the heading's and the one field's
check "Porównaj z plikiem...: the box names the one field that differs, Góra zakresu: 20 [°Cdp] -> 15 [°Cdp]" $?
# Once the box's own X window is gone, wine repaints the place it covered.
for _ in $(seq 50); do
  [ -z "$(xdotool search --onlyvisible --name '^Porównanie z plikiem$' 2>/dev/null)" ] && break
  sleep 0.1
done
sleep 1
screenshot "$shots/windows-compare-pl.png"
! grep -q '< 66 f' "$scenario/trace.txt"
check "the comparison sent nothing to the transmitter" $?

drive send <<'SCRIPT'
window 5000
click CopyButton
type UpperField 15
click LowerField
click SendButton
no-box 14000
text DeviceUpperBox 15 within 4000
type UpperField 12
click LowerField
click SendButton
no-box 14000
text DeviceUpperBox 12 within 4000
SCRIPT
check "two writes: the upper range value 15, then 12" $?
# History: the third entry; closed without loading anything.
drive history <<'SCRIPT'
window 5000
menu DevicePanel
keys DOWN
keys DOWN
keys DOWN
keys ENTER
box cancel 5000
text DeviceUpperBox 12
SCRIPT
rows=$(grep '^row ' "$scenario/history.out")
[ $? = 0 ] && grep -qF 'box Historia przetwornika 61001 | Zapisy do przetwornika według dziennika serwisowego, od najnowszego:' "$scenario/history.out" &&
  [ "$(wc -l <<<"$rows")" = 2 ] &&
  sed -n 1p <<<"$rows" | grep -qF '| zweryfikowano: Góra zakresu: 15 [°Cdp] -> 12 [°Cdp]' &&
  sed -n 2p <<<"$rows" | grep -qF '| zweryfikowano: Góra zakresu: 20 [°Cdp] -> 15 [°Cdp]'
check "Historia tego przetwornika...: the two writes, newest first, each with what it changed" $?
[ "$(grep -c ',61001,' "$scenario/app/KRV-service-log.csv")" = 2 ] &&
  krvctl verify log verify && grep -qF 'The service log is whole: 2 lines in the chain.' "$scenario/verify.out"
check "the service log holds the two writes, and krvctl.exe log verify finds it whole" $?
drive close >/dev/null <<'SCRIPT'
window 5000
click MainButton
text MainButton Połącz within 5000
close
ended 15000
SCRIPT
end_scenario
}

# One row per fault.
suite_faults() {
echo "== faults, and the boxes' buttons in the window's language"
start_scenario no-adapter --no-adapter
drive faults <<'SCRIPT'
window 30000
click MainButton
box ok 5000
box-keys ESC 15000
ended 15000
SCRIPT
[ $? = 0 ] && has_box faults "Łączenie z SB-7740R" "[OK] [Anuluj]" "[OK]" &&
  has_box faults "Problem z komunikacją" "[&Ponów próbę] [Anuluj]" "[&Ponów próbę]"
check "no adapter (Polish): the search box [OK] [Anuluj], the failed-search box [&Ponów próbę] [Anuluj], Esc cancels and ends the program" $?
krvctl read --port COM3 read
code=$?
[ "$code" = 3 ] && grep -q SB-7740R "$scenario/read.err"
check "no adapter: krvctl.exe --port COM3 read ends with exit code 3, naming the SB-7740R (got $code)" $?
end_scenario

start_scenario no-adapter-en --no-adapter
drive faults <<'SCRIPT'
window 30000
click EnglishFlagSmall
text MainButton Start
click MainButton
box ok 5000
box-keys R 15000
box ok 15000
box cancel 15000
ended 15000
SCRIPT
[ $? = 0 ] && has_box faults "Linking with SB-7740R" "[OK] [Cancel]" "[OK]" &&
  has_box faults "Communication problem" "[&Retry] [Cancel]" "[&Retry]" &&
  [ "$(grep -c '^box Communication problem' "$scenario/faults.out")" = 2 ]
check "no adapter (English): the search box [OK] [Cancel], the failed-search box [&Retry] [Cancel]; R searches again" $?
end_scenario

# The adapter answers, the transmitter does not (or not whole): the no-response box, Cancel ends the program.
start_scenario silent --silent
drive faults <<'SCRIPT'
window 30000
click EnglishFlagSmall
click MainButton
box ok 5000
text MainButton Connect within 15000
click MainButton
box ok 5000
box-keys ESC 15000
ended 15000
SCRIPT
[ $? = 0 ] && has_box faults "Linking with the device" "[OK] [Cancel]" "[OK]" &&
  has_box faults "Communication problem" "[&Retry] [Cancel]" "[&Retry]"
check "silent transmitter (English): the failed-link box [&Retry] [Cancel], Esc ends the program" $?
! grep -q '< 66 f' "$scenario/trace.txt"
check "silent transmitter: nothing written" $?
end_scenario

start_scenario short-reply --short-reply 50
drive faults <<'SCRIPT'
window 30000
click MainButton
box ok 5000
text MainButton Połącz within 15000
click MainButton
box ok 5000
SCRIPT
drive_ok=$?
box_screenshot "$shots/windows-box-retry-pl.png" "Problem z komunikacją"
drive faults-2 <<'SCRIPT'
window 5000
box cancel 15000
ended 15000
SCRIPT
[ $? = 0 ] && [ "$drive_ok" = 0 ] && has_box faults "Łączenie z urządzeniem" "[OK] [Anuluj]" "[OK]" &&
  has_box faults-2 "Problem z komunikacją" "[&Ponów próbę] [Anuluj]" "[&Ponów próbę]"
check "short reply (Polish): not taken, the failed-link box [&Ponów próbę] [Anuluj]" $?
end_scenario

# The transmitter changes what it was sent: "Repeat writing?" in Polish, Tak by its mnemonic writes again,
# Nie keeps the link; then the same in English. A screenshot of each.
start_scenario repeat-writing --alter-verify
drive faults <<'SCRIPT'
window 30000
click MainButton
box ok 5000
text MainButton Połącz within 15000
click MainButton
box ok 5000
text MainButton Rozłącz within 15000
click CopyButton
click SendButton
SCRIPT
drive_ok=$?
box_screenshot "$shots/windows-box-pl.png" "Błąd zapisu danych!"
drive faults-2 <<'SCRIPT'
window 5000
box-keys T 30000
box-keys N 30000
no-box 1000
click EnglishFlagSmall
text MainButton Disconnect
click SendButton
SCRIPT
[ $? = 0 ] && [ "$drive_ok" = 0 ]; drive_ok=$?
box_screenshot "$shots/windows-box-en.png" "Data error!"
drive faults-3 <<'SCRIPT'
window 5000
box-keys N 30000
close
ended 15000
SCRIPT
[ $? = 0 ] && [ "$drive_ok" = 0 ] && has_box faults-2 "Błąd zapisu danych!" "[&Tak] [&Nie]" "[&Tak]" &&
  [ "$(grep -c '^box Błąd zapisu danych!' "$scenario/faults-2.out")" = 2 ] &&
  has_box faults-3 "Data error!" "[&Yes] [&No]" "[&Yes]" && [ "$(grep -c '< 66 f' "$scenario/trace.txt")" = 3 ]
check "\"Czy powtórzyć zapis?\" [&Tak] [&Nie]: T writes again, N keeps the link; \"Repeat writing?\" [&Yes] [&No]" $?
end_scenario

# The line drops ten data bytes into the write: ?, #, the link (C, m, T) and the write's frames before.
drop=$(python3 - "$arch_work/job/trace.txt" <<'PY'
import sys
tool = [int(l.split()[2], 16) for l in open(sys.argv[1]) if ' < ' in l]
for i in range(len(tool) - 2):
    if tool[i:i + 3] == [0x00, 0x21, ord('f')]:
        print(i + 3 + 10); break
PY
)
start_scenario dropped --drop-after "$drop"
drive faults <<'SCRIPT'
window 30000
click MainButton
box ok 5000
text MainButton Połącz within 15000
click MainButton
box ok 5000
text MainButton Rozłącz within 15000
click CopyButton
click SendButton
box no 30000
no-box 3000
close
ended 15000
SCRIPT
check "line dropped mid-write: the repeat box, No, no hang" $?
end_scenario

start_scenario unwritable --unwritable-settings
drive faults <<'SCRIPT'
window 30000
click MainButton
box ok 5000
box ok 15000
text MainButton Połącz within 5000
close
ended 15000
SCRIPT
grep -qF "box Conf_KRV | Unable to write to $(winepath -w "$scenario/app/K-config.ini") | [OK]" "$scenario/faults.out"
check "settings file that cannot be written: \"Unable to write to <path>\", the adapter found all the same" $?
end_scenario

}

# The installer, the uninstaller and the zip of $arch.
suite_packages() {
echo "== packages"
dist="$root/dist"
installer=$(ls "$dist"/KRV-config-*-"$package_name"-setup.exe 2>/dev/null | head -n1 || true)
if [ -n "$installer" ]; then
  wine "$installer" /S >/dev/null 2>&1
  user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
  target="$user_dir/AppData/Local/Programs/KRV-config"
  [ -f "$target/Conf_KRV.exe" ] && [ -f "$target/Uninstall.exe" ] &&
    [ -f "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KRV-config/KRV-config.lnk" ] &&
    [ "$(wine "$target/krvctl.exe" --version 2>/dev/null | tr -d '\r')" = "krvctl $version" ]
  check "installer /S: Conf_KRV.exe, krvctl.exe (it runs), uninstaller and Start-menu shortcut" $?
  # While the program runs from the folder, nothing is removed: silently the uninstaller ends with exit
  # code 3 (run in place, "_?=", so that its own exit code is the one seen); otherwise it asks to close the
  # program, again on Retry while it still runs, and goes on once it is closed.
  scenario="$arch_work/uninstall"
  mkdir -p "$scenario"
  wine "$target/Conf_KRV.exe" >/dev/null 2>&1 &
  drive running >/dev/null <<'SCRIPT'
window 30000
SCRIPT
  wine "$target/Uninstall.exe" /S "_?=$(winepath -w "$target")" >/dev/null 2>&1
  code=$?
  [ "$code" = 3 ] && [ -f "$target/Conf_KRV.exe" ] && [ -f "$target/krvctl.exe" ] && [ -f "$target/Uninstall.exe" ]
  check "uninstaller /S while Conf_KRV.exe runs: exit code 3, nothing removed (got $code)" $?
  # The driver starts once the uninstaller's box is up: one started before the uninstaller's second
  # process (it copies itself away and runs the copy) is not shown that process's windows under wine.
  wine "$target/Uninstall.exe" >/dev/null 2>&1 &
  timeout 30 xdotool search --sync --onlyvisible --name '^KRV-config Uninstall$' >/dev/null
  drive ask <<'SCRIPT'
box retry 30000
box cancel 15000
SCRIPT
  [ $? = 0 ] && [ -f "$target/Conf_KRV.exe" ] && [ -f "$target/Uninstall.exe" ]; asked=$?
  wine "$target/Uninstall.exe" >/dev/null 2>&1 &
  timeout 30 xdotool search --sync --onlyvisible --name '^KRV-config Uninstall$' >/dev/null
  drive ask-2 <<'SCRIPT'
box retry 30000
SCRIPT
  [ $? = 0 ] && drive close-program <<'SCRIPT'
window 5000
close
ended 15000
SCRIPT
  # Its process ends a moment after its window.
  [ $? = 0 ] && for _ in $(seq 100); do pgrep -f 'KRV-config/Conf_KRV.exe' >/dev/null || break; sleep 0.1; done &&
    drive ask-3 <<'SCRIPT'
box retry 15000
press ok 30000
sleep 3000
SCRIPT
  [ $? = 0 ] && [ "$asked" = 0 ] &&
    grep -q '^box KRV-config Uninstall | KRV-config is running: Conf_KRV.exe. Close it' "$scenario/ask.out"
  check "uninstaller while Conf_KRV.exe runs: asks to close it (Retry asks again, Cancel removes nothing), goes on once it is closed" $?
  # The uninstaller runs from a copy of itself and removes its own file last: gone, it is done.
  for _ in $(seq 300); do [ -e "$target/Uninstall.exe" ] || break; sleep 0.1; done
  [ ! -e "$target/Conf_KRV.exe" ] && [ ! -e "$target/krvctl.exe" ]
  check "uninstaller, once Conf_KRV.exe is closed: the program and krvctl.exe removed" $?
  wineserver -k >/dev/null 2>&1 || true
  wine "$installer" /S >/dev/null 2>&1
  # What the program and krvctl write beside themselves: the settings file goes, the service log stays.
  printf '[ComPort]\r\nName=VCP0:COM3\r\n' > "$target/K-config.ini"
  printf 'time,serial\r\n' > "$target/KRV-service-log.csv"
  wine "$target/Uninstall.exe" /S >/dev/null 2>&1
  for _ in $(seq 300); do [ -e "$target/Uninstall.exe" ] || break; sleep 0.1; done
  [ ! -e "$target/Conf_KRV.exe" ] && [ ! -e "$target/krvctl.exe" ] && [ ! -e "$target/K-config.ini" ] &&
    [ -f "$target/KRV-service-log.csv" ]
  check "uninstaller /S removes the program, krvctl.exe and K-config.ini, and keeps the service log" $?
else
  check "installer built (scripts/windows-package.sh)" 1
fi
zip=$(ls "$dist"/KRV-config-*-"$package_name"-portable.zip 2>/dev/null | head -n1 || true)
[ -n "$zip" ] && [ "$(unzip -Z1 "$zip" | tr '\n' ' ')" = "Conf_KRV.exe krvctl.exe " ]
check "portable zip holds Conf_KRV.exe and krvctl.exe" $?

}

# The layout scales with the screen's resolution, and every text fits at each usual one, in both
# languages, with both panels shown and filled: 96 (100 %, the default), 144 (150 %) and 192 (200 %); the
# whole job checks 120. The client area is the linked window's 833 x 342 design pixels, scaled.
suite_dpi() {
echo "== every text fits at 96, 144 and 192 pixels per inch"
local dpi size want
for dpi in 96 144 192; do
  start_line "dpi$dpi"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  cp "$exe_dir/Conf_KRV.exe" "$scenario/app/"
  LD_PRELOAD="$shim" wine "$scenario/app/Conf_KRV.exe" >"$scenario/app.log" 2>&1 &
  app_pid=$!
  drive link <<'SCRIPT'
window 30000
click MainButton
box ok 5000
text MainButton Połącz within 15000
click MainButton
box ok 5000
text MainButton Rozłącz within 15000
click CopyButton
text TagField KRV-TEST
fits
SCRIPT
  check "$dpi dpi, Polish: every shown text fits its control, the panels' titles and the closed lists too" $?
  screenshot "$shots/windows-pl-${dpi}dpi.png"
  size=$(identify -format '%wx%h' "$shots/windows-pl-${dpi}dpi.png")
  want="$(((833 * dpi + 60) / 120))x$(((342 * dpi + 60) / 120))"
  [ "$size" = "$want" ]
  check "$dpi dpi: the client area is 833 x 342 scaled, $want (got $size)" $?
  drive english <<'SCRIPT'
window 5000
click EnglishFlagSmall
text MainButton Disconnect
fits
SCRIPT
  check "$dpi dpi, English: every shown text fits its control, the panels' titles and the closed lists too" $?
  screenshot "$shots/windows-en-${dpi}dpi.png"
  drive close >/dev/null <<'SCRIPT'
window 5000
close
ended 15000
SCRIPT
  end_scenario
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
wineserver -k >/dev/null 2>&1 || true
}

# Start-up.
suite_figures() {
echo "== start-up"
# Start-up: from the wine command to the first shown window, five times in a warm wine server, with the
# settings file in place so nothing else differs between runs.
LD_PRELOAD="$shim" wineserver -p >/dev/null 2>&1
scenario="$arch_work/startup"
mkdir -p "$scenario/app"
cp "$exe_dir/Conf_KRV.exe" "$scenario/app/"
startups=()
for run in 1 2 3 4 5; do
  launch_ms=$(date +%s%3N)
  wine "$scenario/app/Conf_KRV.exe" >/dev/null 2>&1 &
  drive "run$run" >/dev/null <<'SCRIPT'
window 30000
close
ended 15000
SCRIPT
  startups+=($(( $(sed -n 's/.*at unix ms \([0-9]*\).*/\1/p' "$scenario/run$run.out") - launch_ms )))
done
wineserver -k >/dev/null 2>&1 || true
sorted=($(printf '%s\n' "${startups[@]}" | sort -n))
{
  echo "($arch) start-up to the first shown window under wine: ${sorted[2]} ms (median of 5, ${sorted[0]} to ${sorted[4]} ms)"
  echo "($arch) Conf_KRV.exe: $(stat -c %s "$exe_dir/Conf_KRV.exe") bytes"
} >> "$work/figures.txt"
}

# run_build ARCH WINDOWS-VERSION SUITE...: the suites against the build of ARCH, with wine set to that
# version of Windows; prints the build's result line.
results=()
run_build() {
  arch="$1" windows="$2"; shift 2
  exe_dir="$root/build/windows-$arch/bin"
  arch_work="$work/$arch-$windows"
  package_name=$([ "$arch" = i686 ] && echo win32 || echo win64)
  # The 32-bit build's screenshots are the suite's; the other build keeps its own beside its runs.
  shots="$root/build/screenshots"
  [ "$arch" = i686 ] || shots="$arch_work/screenshots"
  mkdir -p "$shots"
  passed=0 failed=0
  echo "=== $arch, wine set to $windows"
  # What winecfg's Windows version sets: the version every program of the prefix is told.
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$windows" /f >/dev/null
  local reported
  reported=$(wine cmd /c ver 2>/dev/null | tr -d '\r' | sed -n 's/^Microsoft Windows \([0-9.]*\).*/\1/p')
  wineserver -k >/dev/null 2>&1 || true
  case "$windows" in win7) want=6.1.7601 ;; win10) want=10.0 ;; *) want=unknown ;; esac
  [[ "$reported" == "$want"* ]]
  check "wine reports Windows $reported ($windows)" $?
  for suite in "$@"; do
    # KRV_WINE_ONLY="faults packages" runs only those suites (while working on them).
    [ -z "${KRV_WINE_ONLY:-}" ] || [[ " $KRV_WINE_ONLY " == *" $suite "* ]] || continue
    "suite_$suite"
  done
  results+=("wine ($arch, $windows): $passed passed, $failed failed")
}

# The 32-bit build everywhere; the 64-bit build through the whole job. A machine whose kernel runs no
# 32-bit programs (IA-32 emulation off, or a hypervisor without 32-bit user mode) cannot start 32-bit wine:
# the 64-bit build then runs everything in its place, and the result says the 32-bit one was not run.
if [ "$runs_32" = 1 ]; then
  run_build i686 win7 exe title_bar job trend krvctl history faults packages dpi figures
  run_build x86_64 win10 exe job figures
else
  echo "=== i686: not run, this machine cannot run 32-bit programs ($why_not_32)"
  results+=("wine (i686, win7): NOT RUN, this machine's kernel runs no 32-bit programs; the x86_64 build ran its suites")
  run_build x86_64 win7 exe title_bar job trend krvctl history faults packages dpi figures
  run_build x86_64 win10 job
fi

echo "== figures"
sed 's/^/  /' "$work/figures.txt"
echo "load average at the end (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg), on $(nproc) cores"
printf '%s\n' "${results[@]}"
exit "$fail"
