#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it: any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-asan
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRV_SANITIZE=ON >/dev/null
cmake --build "$dir" -j"$(nproc)"

supp="$PWD/scripts/lsan.supp"
export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
cd "$dir"
ctest --output-on-failure -j"$(nproc)" -LE screenshot
