#!/usr/bin/env bash
# The program icon in the title bar.
# Usage: tests/wine/scenarios/title-bar.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin title-bar "$@"

# The icon in the title bar: in a desktop of wine's own, where wine draws the window's frame itself. The
# program's window is all that is not desktop; its top rows are the title bar.
wine explorer /desktop=krv-icon,1280x720 "$exe_dir/Conf_KRV.exe" >/dev/null 2>&1 &
timeout 30 xdotool search --sync --onlyvisible --name '^KRV-config' >/dev/null
desktop=$(xdotool search --onlyvisible --name '^krv-icon - Wine desktop$' | head -n1)
for _ in $(seq 100); do  # until the window is drawn over the empty desktop
  import -window "$desktop" "$scenario_work/icon-desktop.png"
  [ "$(convert "$scenario_work/icon-desktop.png" -trim -format '%w' info:)" -gt 240 ] && break
  sleep 0.1
done
convert "$scenario_work/icon-desktop.png" -trim +repage -crop 240x36+0+0 +repage "$shots/windows-title-bar.png"
wineserver -k >/dev/null 2>&1 || true

scenario_end
