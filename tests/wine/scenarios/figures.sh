#!/usr/bin/env bash
# Start-up under wine, and the exe's size: figures for docs/performance.md (build/wine-test/figures.txt).
# Usage: tests/wine/scenarios/figures.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin figures "$@" --not-as-stand-in

echo "== start-up"
# Start-up: from the wine command to the first shown window, five times in a warm wine server, with the
# settings file in place so nothing else differs between runs.
LD_PRELOAD="$wine_shim" wineserver -p >/dev/null 2>&1
scenario="$scenario_work/startup"
mkdir -p "$scenario/app"
cp "$exe_dir/Conf_KRV.exe" "$scenario/app/"
startups=()
for run in 1 2 3 4 5; do
  launch_ms=$(date +%s%3N)
  wine "$scenario/app/Conf_KRV.exe" >/dev/null 2>&1 &
  drive "run$run" >/dev/null <<'SCRIPT'
window 30000
close
ended 15000
SCRIPT
  startups+=($(( $(sed -n 's/.*at unix ms \([0-9]*\).*/\1/p' "$scenario/run$run.out") - launch_ms )))
done
wineserver -k >/dev/null 2>&1 || true
sorted=($(printf '%s\n' "${startups[@]}" | sort -n))
{
  echo "($arch) start-up to the first shown window under wine: ${sorted[2]} ms (median of 5, ${sorted[0]} to ${sorted[4]} ms)"
  echo "($arch) Conf_KRV.exe: $(stat -c %s "$exe_dir/Conf_KRV.exe") bytes"
} >> "$work/figures.txt"

scenario_end
