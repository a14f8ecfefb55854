#!/usr/bin/env bash
# The Windows packages into dist/: for 32-bit Windows (runs on 64-bit Windows too) and for x86-64, an
# installer (per user, Start-menu shortcut, uninstaller, silent with /S) and a portable zip holding the
# program, the command line krvctl.exe and the central record's schema postgresql.sql. Builds the exes first (scripts/windows-cross-build.sh) unless KRV_PACKAGE_NO_BUILD=1.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="$root/dist"
[ "${KRV_PACKAGE_NO_BUILD:-0}" = 1 ] || "$root/scripts/windows-cross-build.sh"
version=$(sed -n 's/^project(KrvConfig VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
schema="$root/packaging/record/postgresql.sql"
mkdir -p "$dist"

for arch in i686 x86_64; do
  case "$arch" in i686) name=win32; nsis_arch=() ;; x86_64) name=win64; nsis_arch=(-DWIN64) ;; esac
  exe="$root/build/windows-$arch/bin/Conf_KRV.exe"
  cli="$root/build/windows-$arch/bin/krvctl.exe"
  for built in "$exe" "$cli"; do
    [ -f "$built" ] || { echo "windows-package: $built not built" >&2; exit 1; }
  done
  makensis -V2 -DVERSION="$version" -DEXE="$exe" -DCLI="$cli" -DSCHEMA="$schema" -DICON="$root/build/windows-$arch/src/win32/conf_krv.ico" \
    -DOUTFILE="$dist/KRV-config-$version-$name-setup.exe" \
    "${nsis_arch[@]}" "$root/packaging/windows/krv-config.nsi"
  zip_dir=$(mktemp -d)
  cp "$exe" "$zip_dir/Conf_KRV.exe"
  cp "$cli" "$zip_dir/krvctl.exe"
  cp "$schema" "$zip_dir/postgresql.sql"
  rm -f "$dist/KRV-config-$version-$name-portable.zip"
  (cd "$zip_dir" && zip -q -X "$dist/KRV-config-$version-$name-portable.zip" Conf_KRV.exe krvctl.exe postgresql.sql)
  rm -rf "$zip_dir"
done
ls -l "$dist"/KRV-config-"$version"-*
