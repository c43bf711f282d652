#!/usr/bin/env bash
# Sets up, builds, makes the demo screen saver (the bundled demo movie
# appended to the stub) and runs it full screen under Wine in a prefix of
# its own:
# - on $DISPLAY when there is one, until a key press ends it;
# - otherwise in its own Xvfb: it waits for the screen saver's window and
#   its first drawn frame, saves a screenshot to build/demo-screenshot.png,
#   ends the screen saver with a key press and every Wine process of the
#   prefix after it. REELSCREEN_DEMO_TIMEOUT (seconds, default 600) bounds
#   that run: a new prefix takes a minute or more to make under emulated
#   32-bit Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/build.sh
out=${REELSCREEN_BUILD_DIR:-build}
wine_tree=$(cat "$out/wine-tree")
# A prefix of its own, so that ending its Wine processes ends nobody else's.
export REELSCREEN_WINEPREFIX=${REELSCREEN_WINEPREFIX:-$(cd "$out" && pwd)/wine-demo}
end_wine() { WINEPREFIX=$REELSCREEN_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true; }

"$out/native/tools/swfwriter/make-demo-movie" "$out/demo.swf"
"$out/native/tools/make/reelscreen-make" "$out/demo.swf" "$out/Demo.scr" --stub "$wine_tree/reelscreen.scr"

if [ -n "${DISPLAY:-}" ]; then
  echo "Running the demo screen saver; press a key to end it."
  status=0
  tools/wine-run.sh "$out/Demo.scr" /s || status=$?
  end_wine
  exit $status
fi

deadline=$((SECONDS + ${REELSCREEN_DEMO_TIMEOUT:-600}))
shot="$out/demo-screenshot.png"
rm -f "$shot"
saver=""
xvfb_pid=""
cleanup() {
  end_wine
  [ -z "$saver" ] || kill "$saver" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
source tools/xvfb.sh
fail() { echo "demo: $*" >&2; exit 1; }
in_time() { [ $SECONDS -lt $deadline ]; }

tools/wine-run.sh "$out/Demo.scr" /s &
saver=$!

# Wine names a program's X windows after its file; the saver's is the one
# that covers the screen.
echo "Waiting for the screen saver (a new Wine prefix is made first)..."
screen=$(xdotool getdisplaygeometry | tr ' ' x)
window=""
while [ -z "$window" ]; do
  in_time || fail "no screen saver window within ${REELSCREEN_DEMO_TIMEOUT:-600} s"
  kill -0 "$saver" 2>/dev/null || fail "the screen saver ended before it showed its window"
  sleep 1
  for w in $(xdotool search --onlyvisible --classname '^demo\.scr$' 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/ *Geometry: //p')" = "$screen" ] && window=$w
  done
done

# Its first drawn frame: the window is blank (one colour) until the player
# has drawn the movie into it.
until import -window "$window" "$shot" 2>/dev/null && [ "$(convert "$shot" -format %k info:)" -gt 16 ]; do
  in_time || fail "the screen saver drew no frame within ${REELSCREEN_DEMO_TIMEOUT:-600} s"
  sleep 1
done
echo "Screenshot of the running screen saver: $shot"

# A key press ends it, as it would for a user.
xdotool windowfocus --sync "$window" key space 2>/dev/null || true
for _ in $(seq 60); do
  kill -0 "$saver" 2>/dev/null || break
  in_time || break
  sleep 0.5
done
if kill -0 "$saver" 2>/dev/null; then
  echo "demo: the screen saver did not end on a key press; ending it" >&2
else
  wait "$saver" || true
fi
saver=""
