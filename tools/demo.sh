#!/usr/bin/env bash
# Sets up, builds, makes the demo screen saver (the bundled demo movie
# appended to the stub) and runs it full screen: on $DISPLAY when there is
# one (a key press ends it), otherwise in Xvfb, saving a screenshot.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/build.sh
out=${REELSCREEN_BUILD_DIR:-build}
wine_tree=$(cat "$out/wine-tree")
export REELSCREEN_WINEPREFIX=${REELSCREEN_WINEPREFIX:-$(cd "$out" && pwd)/wine-$(basename "$wine_tree")}

"$out/native/tools/swfwriter/make-demo-movie" "$out/demo.swf"
# The deliverable is the i686 stub; where this kernel cannot run 32-bit
# programs, the demo runs the x86_64 build of the same program instead.
"$out/native/tools/make/reelscreen-make" "$out/demo.swf" "$out/Demo.scr" --stub "$wine_tree/reelscreen.scr"

if [ -n "${DISPLAY:-}" ]; then
  echo "Running the demo screen saver; press a key to end it."
  exec tools/wine-run.sh "$out/Demo.scr" /s
fi

n=99
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$n"
sleep 1
tools/wine-run.sh "$out/Demo.scr" /s &
saver=$!
sleep "${REELSCREEN_DEMO_SECONDS:-8}"
import -window root "$out/demo-screenshot.png"
xdotool key space || true
wait $saver || true
echo "Screenshot of the running screen saver: $out/demo-screenshot.png"
