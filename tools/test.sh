#!/usr/bin/env bash
# Sets up, builds and runs every test: the native tests, then the Windows
# tests under Wine (on one Xvfb display). REELSCREEN_BUILD_DIR as in build.sh.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/build.sh || { echo "build failed"; exit 1; }
out=${REELSCREEN_BUILD_DIR:-build}
wine_tree=$(cat "$out/wine-tree")
# One Wine prefix per build folder and architecture (tools/wine-run.sh).
export REELSCREEN_WINEPREFIX=${REELSCREEN_WINEPREFIX:-$(cd "$out" && pwd)/wine-$(basename "$wine_tree")}

xvfb_pid=""
cleanup() {
  WINEPREFIX=$REELSCREEN_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
source "$root/tools/xvfb.sh"

passed=0; failed=0; status=0
run_ctest() {  # dir
  local out
  out=$(cd "$1" && ctest --output-on-failure 2>&1)
  local rc=$?
  echo "$out"
  [ $rc -eq 0 ] || status=1
  local line
  line=$(echo "$out" | grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' | tail -1)
  if [ -n "$line" ]; then
    local total fail
    fail=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/')
    passed=$((passed + total - fail)); failed=$((failed + fail))
  fi
}

echo "== native tests"
run_ctest "$out/native"
echo "== Windows tests under Wine ($wine_tree)"
run_ctest "$wine_tree"

echo "all: $passed passed, $failed failed"
exit $status
