#!/usr/bin/env bash
# A bounded libFuzzer run of every target, each from its seed corpus under tests/fuzz/.
#   KRV_FUZZ_SECONDS   seconds per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${KRV_FUZZ_SECONDS:-60}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKRV_FUZZ=ON -DKRV_GUI=OFF -DKRV_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for target in device_image live_sample typed_number port_names settings_file service_log recording; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  cp -n tests/fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true
  echo "-- fuzz_$target for ${seconds}s"
  "$dir/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/crash-$target-" "$corpus" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE|==[0-9]+==ERROR|SUMMARY)' || true
  # libFuzzer leaves a crash-* artifact on any finding
  if ls "$dir"/crash-"$target"-* >/dev/null 2>&1; then
    echo "fuzz_$target found a crash: $(ls "$dir"/crash-"$target"-*)" >&2
    exit 1
  fi
done
echo "fuzzing: no findings"
