#!/usr/bin/env bash
# Eighteen adapters on COM3 to COM20: the ports above COM9 (\\.\COM10 and up) in krvctl's list and read, in
# krvctl's station, and in the station window, where every unit is written once, read back and logged.
# Usage: tests/wine/scenarios/ports.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin ports "$@"

# start_ports NAME FIRST-SERIAL: eighteen adapters, a unit on each, COM3 to COM20.
start_ports() {
  scenario="$scenario_work/$1"
  mkdir -p "$scenario/app"
  local links=() ttys=() i
  for i in $(seq 18); do links+=(--link "$scenario/tty$i"); ttys+=("$scenario/tty$i"); done
  "$sim" --adapters 18 "${links[@]}" --line "$2-$(($2 + 17))" >"$scenario/sim.log" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  for _ in $(seq 100); do [ -e "$scenario/tty18" ] && break; sleep 0.05; done
  wine_lines "${ttys[@]}"
  cp "$root/tests/storage/fixtures/format-1.krv" "$scenario/order.krv"
}
verified() { grep -c 'verified' "$1" 2>/dev/null || true; }

echo "== krvctl.exe on COM3 to COM20"
start_ports krvctl 64001
krvctl ports ports && [ "$(grep -cP '^VCP\d+:COM\d+\t' "$scenario/ports.out")" = 18 ] &&
  grep -qP '^VCP7:COM10\t' "$scenario/ports.out" && grep -qP '^VCP17:COM20\tSB-7740R answers' "$scenario/ports.out"
check "krvctl.exe ports: eighteen ports listed, COM10 among them, the adapter on COM20 answers" $?
krvctl read20 --port COM20 read && grep -q 64018 "$scenario/read20.out"
check "krvctl.exe --port COM20 read: the unit on the eighteenth adapter (64018)" $?
krvctl read10 --port 'VCP7:COM10' read && grep -q 64008 "$scenario/read10.out"
check "krvctl.exe --port VCP7:COM10 read: the unit on the eighth adapter (64008)" $?
krvctl station station "$(winepath -w "$scenario/order.krv")" --units 18
[ "$(verified "$scenario/app/KRV-service-log.csv")" = 18 ] && grep -q 'COM20' "$scenario/station.out" &&
  grep -q 'COM10' "$scenario/station.out"
check "krvctl.exe station: a slot on each of COM3 to COM20, eighteen units written, verified and logged" $?
end_scenario

echo "== the station window on COM3 to COM20"
start_ports window 65001
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
{ echo 'serial,tag'; for s in $(seq 65001 65018); do echo "$s,ST-$s"; done; } > "$scenario/units.csv"
cp "$exe_dir/Conf_KRV.exe" "$scenario/app/"
wine_run "$scenario/app/Conf_KRV.exe" >"$scenario/app.log" 2>&1 &
app_pid=$!
win_dir=$(winepath -w "$scenario")
drive open <<SCRIPT
window 60000
keys CTRL+U
file $win_dir\\order.krv 20000
file $win_dir\\units.csv 20000
no-box 1000
SCRIPT
check "Ctrl+U: the order and the list chosen, the station opened" $?
for _ in $(seq 240); do [ "$(verified "$scenario/app/KRV-service-log.csv")" = 18 ] && break; sleep 0.5; done
[ "$(verified "$scenario/app/KRV-service-log.csv")" = 18 ]
check "eighteen units written once each, verified and logged" $?
screenshot_named "$shots/windows-station-ports-pl.png" '^Stacja produkcyjna'
check "the Polish station window with eighteen slots" $?
end_scenario
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
wineserver -k >/dev/null 2>&1 || true

scenario_end
