#!/usr/bin/env bash
# The device panel's menu: "Porównaj z plikiem..." against a file that differs in one field, then two
# writes and "Historia tego przetwornika...", each box's texts read from the running program.
# Usage: tests/wine/scenarios/history.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin history "$@"

echo "== compare with a file and the transmitter's history (the transmitter KRV-61, serial 61001)"
start_scenario history
win_dir=$(winepath -w "$scenario")
{ steps_linked; cat <<SCRIPT
text DeviceUpperBox 20
keys CTRL+SHIFT+S
file $win_dir\device.krv 5000
no-box 500
SCRIPT
} | drive link
[ $? = 0 ] && written "$scenario/device.krv"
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
# History: the third entry; looked at, then closed without loading anything.
box_screenshot "$shots/windows-history-pl.png" 'Historia przetwornika 61001' &
drive history <<'SCRIPT'
window 5000
menu DevicePanel
keys DOWN
keys DOWN
keys DOWN
keys ENTER
sleep 2500
box cancel 5000
text DeviceUpperBox 12
SCRIPT
# The driver prints Windows lines (CR LF): compared without their CRs.
shown=$(tr -d '\r' <"$scenario/history.out")
rows=$(grep '^row ' <<<"$shown")
[ $? = 0 ] && grep -qF 'box Historia przetwornika 61001 | Zapisy do przetwornika według dziennika serwisowego, od najnowszego:' "$scenario/history.out" &&
  [ "$(wc -l <<<"$rows")" = 2 ] &&
  sed -n 1p <<<"$rows" | grep -qE '^row 1: [0-9-]+ [0-9:+-]+ \| [^|]+ \| [^|]+ \| zweryfikowano$' &&
  sed -n 2p <<<"$rows" | grep -qE '^row 2: [0-9-]+ [0-9:+-]+ \| [^|]+ \| [^|]+ \| zweryfikowano$' &&
  grep -qxF 'details: Co zmienił wybrany zapis:\rGóra zakresu: 15 [°Cdp] -> 12 [°Cdp]' <<<"$shown"
check "Historia tego przetwornika...: a table of the two writes, newest first (when, computer, user, result), the newest's change below it" $?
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

scenario_end
