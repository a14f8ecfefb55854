#!/usr/bin/env bash
# The whole job through the window, with its settings files and the byte log.
# Usage: tests/wine/scenarios/job.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin job "$@"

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
python3 - "$scenario_work/job/trace.txt" "$scenario_work/job/writes.txt" "$work/figures.txt" "$arch" <<'PY'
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

scenario_end
