#!/usr/bin/env bash
# Cross-builds the Windows program Conf_KRV.exe and the command line krvctl.exe, warnings as errors, for
# 32-bit Windows (i686, the design's target) and for x86-64, with the test helpers of tests/wine, each
# into build/windows-ARCH. Usage: scripts/windows-cross-build.sh [ARCH...]   (default: i686 x86_64)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686 x86_64)
for arch in "${archs[@]}"; do
  compiler="$arch-w64-mingw32-g++-posix"
  if ! command -v "$compiler" >/dev/null; then
    echo "$compiler not found (see scripts/install-deps.sh)" >&2
    exit 1
  fi
  build="$root/build/windows-$arch"
  # Every flag is given here: a host's flags from the environment (a Debian build's LDFLAGS with -z relro,
  # say) would break the mingw linker; -U drops linker flags that a cache once took from them.
  env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS \
    cmake -S "$root" -B "$build" "${generator[@]}" "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DKRV_GUI=OFF -DKRV_TESTS=ON -DCMAKE_CXX_FLAGS="-Werror" -U "CMAKE_*_LINKER_FLAGS" >/dev/null
  cmake --build "$build" -j "${KRV_JOBS:-2}"
done
