#!/usr/bin/env bash
# The trend window and the service rows: monitoring for a while with a gap, the trend opened from the
# keyboard, its texts and pictures in both languages, a recording made and opened again; the live value's
# menu and the system menu; the service rows in both languages, and Tab past what the compact layout cuts.
# Usage: tests/wine/scenarios/trend.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin trend "$@"

echo "== the trend window and the service rows"
start_scenario trend
{ steps_linked; cat <<'SCRIPT'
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
} | drive monitor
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

scenario_end
