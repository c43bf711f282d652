#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian's packages.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake make g++ ninja-build pkg-config
  googletest libgtest-dev libbenchmark-dev
  zlib1g-dev libstb-dev libcairo2-dev libfreetype-dev libfontconfig-dev libmpg123-dev
  g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32 binutils-mingw-w64-i686 libz-mingw-w64-dev
  g++-mingw-w64-x86-64-win32 gcc-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386 xvfb xauth x11-utils xdotool
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation imagemagick
  clang
)

SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  NEED_UPDATE=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
