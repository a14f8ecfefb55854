#!/usr/bin/env bash
# Cross-compiles the standard-C++ core (records, protocol, presentation rules and the serial link with
# its Windows backend) and the command line krvctl for 32-bit Windows, warnings as errors, so the Windows
# side is built on every run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KRV_WINDOWS_BUILD_DIR:-$root/build/windows-i686}"

if ! command -v i686-w64-mingw32-g++-posix >/dev/null; then
  echo "i686-w64-mingw32-g++-posix not found (install g++-mingw-w64-i686, see scripts/install-deps.sh)" >&2
  exit 1
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DKRV_GUI=OFF -DKRV_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-Werror"
cmake --build "$build" --target krv_core krvctl -j "${KRV_JOBS:-2}"
