#!/usr/bin/env bash
# A soak run, not part of the tests: the real screen saver under Wine for a
# while, playing an ActionScript-heavy movie (make-demo-movie --soak: objects,
# clips, drawings and text made and dropped on every frame), watched from
# outside by saver_probe.exe, which prints the process's private bytes,
# handle count, GDI and USER object counts and the frame shown at every
# interval, then ends the screen saver with a key press. After the first
# minutes the figures should stay flat.
#
#   bash tools/soak/run.sh [minutes, default 30] [seconds between samples, default 60]
#
# The samples also go to build/soak.txt. The run has its own Wine prefix
# (build/wine-soak) and, without DISPLAY, its own Xvfb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
minutes=${1:-30}
interval=${2:-60}

bash tools/build.sh
out=${REELSCREEN_BUILD_DIR:-build}
wine_tree=$(cat "$out/wine-tree")
export REELSCREEN_WINEPREFIX=${REELSCREEN_WINEPREFIX:-$(cd "$out" && pwd)/wine-soak}

"$out/native/tools/swfwriter/make-demo-movie" --soak "$out/soak.swf"
"$out/native/tools/make/reelscreen-make" "$out/soak.swf" "$out/Soak.scr" --stub "$wine_tree/reelscreen.scr"

saver=""
xvfb_pid=""
cleanup() {
  WINEPREFIX=$REELSCREEN_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -z "$saver" ] || kill "$saver" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
source tools/xvfb.sh

tools/wine-run.sh "$out/Soak.scr" /s &
saver=$!
echo "Soak run of $minutes minutes, a sample every $interval s:"
status=0
tools/wine-run.sh "$wine_tree/tools/soak/saver_probe.exe" "$minutes" "$interval" | tee "$out/soak.txt" ||
  status=$?
exit $status
