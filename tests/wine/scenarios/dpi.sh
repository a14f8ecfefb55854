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
# A KRV-62 set to ppm(V), 0 .. 2500 at 7000 hPa, its live value as wide as ppm(V) gets (below zero: four
# decimals).
ppm_block=040200000000000000401C4500C0DA4504000400F401F4014B52562D5445535400000000000000003412EFBEADDE040302010000000000000000000000000000
for lang in pl en; do
  if [ "$lang" = pl ]; then
    start_scenario "dpi96-$lang" --type 62 --serial 610042 --settings "$ppm_block" --live-value -25.3704
    flag="" plug="Łączenie z SB-7740R" found="Połącz" linked="Rozłącz"
  else
    start_scenario "dpi96-$lang"
    flag="click EnglishFlagSmall" plug="Linking with SB-7740R" found="Connect" linked="Disconnect"
  fi
  printf 'window 30000\n%s\nclick MainButton\n' "$flag" | drive plug >/dev/null
  box_screenshot "$shots/windows-96dpi-plug-box-$lang.png" "$plug"
  drive send >/dev/null <<SCRIPT
window 5000
box ok 5000
text MainButton $found within 15000
click MainButton
box ok 5000
text MainButton $linked within 15000
click CopyButton
click SendButton
SCRIPT
  sleep 1.8  # past the pause before the block, into its bytes
  screenshot "$shots/windows-96dpi-sending-$lang.png"
  drive monitor <<SCRIPT
window 5000
no-box 14000
text MainButton $linked within 4000
tick MonitorBox
sleep 4000
fits
SCRIPT
  check "96 dpi, $lang: a write, then monitoring; every shown text fits, the live value too" $?
  grep '^LiveValueBox\|fits' "$scenario/monitor.out" | sed 's/^/    /'
  screenshot "$shots/windows-96dpi-live-$lang.png"
  drive close >/dev/null <<'SCRIPT'
window 5000
tick MonitorBox
close
ended 15000
SCRIPT
  end_scenario
done

wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
wineserver -k >/dev/null 2>&1 || true

scenario_end
