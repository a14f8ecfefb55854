#!/usr/bin/env bash
# After the wine scenarios (./test prints this below ctest's summary): the figures they measured and a
# result line for each build, as the scenarios left them in build/wine-test (or KRV_WINE_WORK).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="${KRV_WINE_WORK:-$root/build/wine-test}"
[ -d "$work/results" ] || { echo "wine: no scenario ran"; exit 0; }
if [ -s "$work/figures.txt" ]; then
  echo "== figures"
  sed 's/^/  /' "$work/figures.txt"
fi
echo "load average at the end (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg), on $(nproc) cores"
# Each file: the build named, wine's Windows version, the build that ran, passed, failed.
cat "$work"/results/* | awk '
  { key = $1 " " $2; if (!(key in ran)) order[n++] = key; ran[key] = $3; passed[key] += $4; failed[key] += $5; runs[key]++ }
  END {
    for (i = 0; i < n; i++) {
      key = order[i]; split(key, k, " ")
      line = sprintf("wine (%s, %s): %d passed, %d failed (%d scenarios)", k[1], k[2], passed[key], failed[key], runs[key])
      if (ran[key] != k[1])
        line = sprintf("wine (%s, %s): NOT RUN, this machine'"'"'s kernel runs no 32-bit programs; the %s build ran its scenarios: %d passed, %d failed", k[1], k[2], ran[key], passed[key], failed[key])
      print line
    }
  }'
