#!/usr/bin/env bash
# The layout scales with the screen's resolution, and every text fits at each usual one, in both
# languages, with both panels shown and filled: 96 (100 %, the default), 144 (150 %) and 192 (200 %); the
# whole job checks 120. The client area is the linked window's 833 x 342 design pixels, scaled.
# Usage: tests/wine/scenarios/dpi.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin dpi "$@"

echo "== every text fits at 96, 144 and 192 pixels per inch"
for dpi in 96 144 192; do
  start_line "dpi$dpi"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  cp "$exe_dir/Conf_KRV.exe" "$scenario/app/"
  wine_run "$scenario/app/Conf_KRV.exe" >"$scenario/app.log" 2>&1 &
  app_pid=$!
  { steps_linked; cat <<'SCRIPT'
click CopyButton
text TagField KRV-TEST
fits
SCRIPT
  } | drive link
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
# At 96 dpi, the places that once broke there, taken to be looked at: the plug-in box (its last word on
# the line of the sentence), the fields greyed while a write is under way, and the live value in its box.
echo "== 96 dpi: the plug-in box, a write under way, the live value"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
start_scenario dpi96-shots
printf 'window 30000\nclick MainButton\n' | drive plug >/dev/null
box_screenshot "$shots/windows-96dpi-plug-box-pl.png" "Łączenie z SB-7740R"
{ cat <<'SCRIPT'
window 5000
box ok 5000
text MainButton Połącz within 15000
click MainButton
box ok 5000
text MainButton Rozłącz within 15000
click CopyButton
click SendButton
SCRIPT
} | drive send96 >/dev/null
sleep 1.8  # past the pause before the block, into its bytes
screenshot "$shots/windows-96dpi-sending-pl.png"
drive monitor96 <<'SCRIPT'
window 5000
no-box 14000
text DeviceTagBox KRV-TEST within 4000
tick MonitorBox
text LiveValueBox -4.6 within 8000
fits
click EnglishFlagSmall
text MainButton Disconnect
fits
SCRIPT
check "96 dpi: a write, then monitoring; every shown text fits, the live value too, in both languages" $?
screenshot "$shots/windows-96dpi-live-en.png"
drive close96 >/dev/null <<'SCRIPT'
window 5000
tick MonitorBox
close
ended 15000
SCRIPT
end_scenario

wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
wineserver -k >/dev/null 2>&1 || true

scenario_end
