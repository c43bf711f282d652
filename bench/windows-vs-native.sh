#!/usr/bin/env bash
# The engine as shipped against the native one, in the same run: frame_bench
# from the native tree and frame_bench.exe from the x86_64 Windows tree
# (the program's compiler and flags, under wine64), taking turns row by row
# on one core, each row the median of three runs.
#
#   bash bench/windows-vs-native.sh [row...]
#     default rows: frame/demo load/memory/CWS load/memory/FWS load/file/CWS
#
# Builds what it needs (build/native and build/win64, REELSCREEN_BUILD_DIR as
# in tools/build.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=${REELSCREEN_BUILD_DIR:-build}
jobs=${REELSCREEN_JOBS:-$(nproc)}

[ -f "$out/native/build.ninja" ] || cmake -S . -B "$out/native" -G Ninja >/dev/null
cmake --build "$out/native" -j "$jobs" --target frame_bench reelscreen-make
[ -f "$out/win64/build.ninja" ] || cmake -S . -B "$out/win64" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
  -DREELSCREEN_MAKE="$root/$out/native/tools/make/reelscreen-make" >/dev/null
cmake --build "$out/win64" -j "$jobs" --target frame_bench

rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(frame/demo load/memory/CWS load/memory/FWS load/file/CWS)
core=${REELSCREEN_BENCH_CORE:-1}
args=(--min-time=1 --repetitions=3)

ms() {  # row name, frame_bench output: the row's time
  awk -v row="$1" '$1 == row { print $2 }'
}
printf '%-20s %12s %12s %8s\n' row "native ms" "windows ms" ratio
for row in "${rows[@]}"; do
  native=$(taskset -c "$core" "$out/native/bench/frame_bench" --filter="$row" "${args[@]}" | ms "$row")
  windows=$(taskset -c "$core" bash tools/wine-run.sh "$out/win64/bench/frame_bench.exe" --filter="$row" "${args[@]}" \
            | tr -d '\r' | ms "$row")
  ratio=$(awk -v a="$native" -v b="$windows" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", b / a; else print "-" }')
  printf '%-20s %12s %12s %8s\n' "$row" "${native:--}" "${windows:--}" "$ratio"
done
