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
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
wineserver -k >/dev/null 2>&1 || true

scenario_end
