#!/usr/bin/env bash
# Sets up the machine and builds every tree:
#   build/native  host compiler: the engine, tools, native tests, benchmarks
#   build/win32   MinGW i686: the deliverables reelscreen.scr and
#                 reelscreen-classic.scr, and the Windows tests run under Wine
#   build/win64   MinGW x86_64: the same program as a second configuration
#                 (and the Windows benchmarks); its tests are not run
# build/wine-tree names the tree whose programs the Wine tests and the demo run.
# REELSCREEN_BUILD_DIR puts the trees elsewhere (default: build).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/setup.sh

out=${REELSCREEN_BUILD_DIR:-build}
jobs=${REELSCREEN_JOBS:-$(nproc)}
configure() {  # dir [cmake args...]: again whenever the arguments change
  local dir=$1; shift
  local args="$*"
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/.configure-args" 2>/dev/null)" != "$args" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    echo "$args" > "$dir/.configure-args"
  fi
}

configure "$out/native"
cmake --build "$out/native" -j "$jobs"

host_make="$root/$out/native/tools/make/reelscreen-make"
[ "${out#/}" = "$out" ] || host_make="$out/native/tools/make/reelscreen-make"

configure "$out/win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DREELSCREEN_MAKE="$host_make" -DREELSCREEN_WINE_TESTS=ON
cmake --build "$out/win32" -j "$jobs"
echo "$out/win32" > "$out/wine-tree"

configure "$out/win64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
  -DREELSCREEN_MAKE="$host_make" -DREELSCREEN_WINE_TESTS=OFF
cmake --build "$out/win64" -j "$jobs"
