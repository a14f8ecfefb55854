#!/usr/bin/env bash
# One row per fault.
# Usage: tests/wine/scenarios/faults.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin faults "$@"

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
{ steps_searched; cat <<'SCRIPT'
click MainButton
box ok 5000
SCRIPT
} | drive faults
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
{ steps_linked; cat <<'SCRIPT'
click CopyButton
click SendButton
SCRIPT
} | drive faults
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

# The line drops ten data bytes into the write: ?, #, the link (C, m, T) and the write's frames before, as
# the row above sent them on the same steps.
drop=$(python3 - "$scenario_work/repeat-writing/trace.txt" <<'PY'
import sys
tool = [int(l.split()[2], 16) for l in open(sys.argv[1]) if ' < ' in l]
for i in range(len(tool) - 2):
    if tool[i:i + 3] == [0x00, 0x21, ord('f')]:
        print(i + 3 + 10); break
PY
)
start_scenario dropped --drop-after "$drop"
{ steps_linked; cat <<'SCRIPT'
click CopyButton
click SendButton
box no 30000
no-box 3000
close
ended 15000
SCRIPT
} | drive faults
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

scenario_end
