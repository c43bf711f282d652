#!/usr/bin/env bash
# Builds the engine fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it from a seed corpus of the peer
# test movies for the given time. Not part of CI.
#
#   tools/fuzz/run.sh [seconds]     (default 600)
#
# Findings (crash-*, timeout-*, oom-*) land in build/fuzz/; the grown
# corpus stays in build/fuzz/corpus for the next run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-600}
out=$root/build/fuzz
mkdir -p "$out/corpus" "$out/seeds"

clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -I/usr/include/stb -I/usr/include/freetype2 \
  $(find "$root/swf" "$root/native" -name "*.cpp") "$root/tools/fuzz/fuzz_player.cpp" -lz -lfreetype -lfontconfig -lmpg123 \
  -o "$out/fuzz_player"

# Seeds with sound tags of every kind (few peer movies have them).
clang++ -std=c++17 -O1 -I"$root/tools/swfwriter" "$root/tools/fuzz/make_sound_seeds.cpp" \
  $(ls "$root"/tools/swfwriter/*.cpp | grep -v make_demo) -lz -o "$out/make_sound_seeds"
"$out/make_sound_seeds" "$out/seeds" "$root/tests/native/data/tone880.mp3"

peer=$root/../shared/peer-tests
if [ -d "$peer" ]; then
  find "$peer" -name '*.swf' -size -256k | while read -r f; do
    cp "$f" "$out/seeds/$(echo "$f" | md5sum | cut -c1-16).swf"
  done
fi

cd "$out"
exec ./fuzz_player corpus seeds -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1
