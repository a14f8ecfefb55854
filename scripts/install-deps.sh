#!/usr/bin/env bash
# Installs what building, running and testing KRV-config needs on Debian 12.
# Only missing packages are installed; run as root or with sudo available.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n
  libgtest-dev libgmock-dev
  libssl-dev libudev-dev
  fonts-liberation
  xvfb xauth libxcb1-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix nsis
  wine wine64 wine32:i386 gcc-multilib zip unzip imagemagick librsvg2-bin
  clang libclang-rt-14-dev
  dpkg-dev lintian desktop-file-utils appstream xdotool
  chromium poppler-utils
  postgresql unixodbc unixodbc-dev odbc-postgresql
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
# 32-bit wine, which runs the i686 program, comes from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
