#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer (gcc) and runs it through
# ctest: any report fails the run. Leaks are suppressed only inside system libraries (scripts/lsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-asan
jobs=$(nproc)
started=$(date +%s)

# gcc leaves float-to-integer overflow out of -fsanitize=undefined; values from the line (NaN, INF in
# a reply) make it worth having. The library's own bounds checks catch an index past an array that
# lies inside a larger object (a buffer member), where AddressSanitizer sees no overflow.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRV_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=float-cast-overflow -D_GLIBCXX_ASSERTIONS" >/dev/null
cmake --build "$dir" -j"$jobs"
built=$(date +%s)

supp="$PWD/scripts/lsan.supp"
# A report ends the program with a failure status, whichever sanitizer makes it; ctest sees the test fail.
asan="abort_on_error=1:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export ASAN_OPTIONS="$asan:strict_string_checks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"

cd "$dir"
# Not the screenshots: under a real X server the keyboard library of the xcb platform reads past a
# string (strict_string_checks reports it in libxkbcommon-x11 at start-up), and they run the same
# window code as the offscreen tests.
ctest --output-on-failure -j"$jobs" -LE screenshot
cd ..

# The station's slots run in threads of their own, beside the simulator's: its tests, and those of the
# simulator's line that serves several adapters from one thread, under the thread sanitizer.
tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRV_GUI=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$tsan" -j"$jobs" --target station_test line_test
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" ctest --test-dir "$tsan" --output-on-failure -R '^(station_test|line_test)$'
finished=$(date +%s)
echo "sanitizer run: build $((built - started)) s, tests $((finished - built)) s"
