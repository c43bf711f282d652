#!/usr/bin/env bash
# Sets up the machine and builds every tree:
#   build/native  host compiler: the engine, tools, native tests, benchmarks
#   build/win32   MinGW i686: the deliverables reelscreen.scr and reelscreen-classic.scr
#   build/win64   MinGW x86_64: the same program for the Wine tests, built only
#                 where this kernel cannot run 32-bit programs (and so no 32-bit Wine)
# REELSCREEN_BUILD_DIR puts the trees elsewhere (default: build).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/setup.sh

out=${REELSCREEN_BUILD_DIR:-build}
jobs=${REELSCREEN_JOBS:-$(nproc)}
configure() {  # dir [cmake args...]
  local dir=$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

configure "$out/native"
cmake --build "$out/native" -j "$jobs"

host_make="$root/$out/native/tools/make/reelscreen-make"
[ "${out#/}" = "$out" ] || host_make="$out/native/tools/make/reelscreen-make"
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  wine_tree=win32
else
  wine_tree=win64
fi

configure "$out/win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DREELSCREEN_MAKE="$host_make" -DREELSCREEN_WINE_TESTS=$([ $wine_tree = win32 ] && echo ON || echo OFF)
cmake --build "$out/win32" -j "$jobs"

if [ $wine_tree = win64 ]; then
  configure "$out/win64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
    -DREELSCREEN_MAKE="$host_make" -DREELSCREEN_WINE_TESTS=ON
  cmake --build "$out/win64" -j "$jobs"
fi
echo "$out/$wine_tree" > "$out/wine-tree"
