#!/usr/bin/env bash
# The production station's window at 96 dpi, in both languages, on four COM ports: a unit written and
# verified, a unit not on the list refused, an adapter with no unit, and a port with no adapter behind it.
# Usage: tests/wine/scenarios/station.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin station "$@" --not-as-stand-in

echo "== the station window with four slots"
scenario="$scenario_work/station"
mkdir -p "$scenario/app"
"$sim" --adapters 3 --link "$scenario/tty1" --link "$scenario/tty2" --link "$scenario/tty3" --line 61001,61099 \
  >"$scenario/sim.log" 2>&1 &
sim_pid=$!
pids+=("$sim_pid")
for _ in $(seq 100); do [ -e "$scenario/tty3" ] && break; sleep 0.05; done
wine_lines "$scenario/tty1" "$scenario/tty2" "$scenario/tty3" "$scenario/none"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
cp "$root/tests/storage/fixtures/format-1.krv" "$scenario/order.krv"
printf 'serial,tag\r\n61001,ST-61001\r\n61002,ST-61002\r\n' > "$scenario/units.csv"
cp "$exe_dir/Conf_KRV.exe" "$scenario/app/"
wine_run "$scenario/app/Conf_KRV.exe" >"$scenario/app.log" 2>&1 &
app_pid=$!
win_dir=$(winepath -w "$scenario")
drive open <<SCRIPT
window 30000
keys CTRL+U
file $win_dir\\order.krv 5000
file $win_dir\\units.csv 5000
no-box 1000
SCRIPT
check "Ctrl+U: the order and the list chosen, the station opened" $?
# The unit on the first slot is read, written and verified at the line's own pace.
for _ in $(seq 120); do grep -q ',ST-61001\|ST-61001' "$scenario/app/KRV-service-log.csv" 2>/dev/null && break; sleep 0.5; done
sleep 2
grep -q 'verified' "$scenario/app/KRV-service-log.csv"
check "61001 written and verified, in the service log" $?
screenshot_named "$shots/windows-station-pl.png" '^Stacja produkcyjna'
check "the Polish station window" $?
drive english >/dev/null <<'SCRIPT'
window 5000
front main
click EnglishFlagSmall
sleep 1000
SCRIPT
screenshot_named "$shots/windows-station-en.png" '^Production station'
check "the English station window" $?
[ "$(grep -c 'verified' "$scenario/app/KRV-service-log.csv")" = 1 ]
check "one write in the log: 61099 refused, nothing written to it" $?
end_scenario
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
wineserver -k >/dev/null 2>&1 || true

scenario_end
