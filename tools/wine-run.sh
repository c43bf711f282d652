#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests and the demo need it:
#   tools/wine-run.sh program.exe [args...]
# - a private prefix per architecture under the build folder, made once,
#   with the "MS UI Gothic" -> IPAPGothic font replacement (both proportional)
#   and windows that Wine frames itself (no window manager needed);
# - ANSI code page 932 (LC_ALL=ja_JP.UTF-8; LANG alone gives 1252);
# - its own Xvfb display when DISPLAY is unset;
# - REELSCREEN_WINVER=win98|win2k|winxp|win10: the Windows version Wine reports
#   to this program file name (per-program, so parallel runs don't clash);
# - REELSCREEN_DESKTOP=WxH: run inside a Wine virtual desktop of that size,
#   which lists display modes at 60 Hz and honours mode changes.
# 32-bit programs run under 32-bit Wine; on a processor that runs no 32-bit
# code, its i386 programs go through qemu-i386 (tools/setup.sh registers it).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
[ $# -ge 1 ] || { echo "usage: $0 program.exe [args...]" >&2; exit 2; }
exe=$1; shift

# PE machine field: 0x14c i386, 0x8664 x86-64.
pe_off=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_off + 4)) -N2 "$exe" | tr -d ' ')
if [ "$machine" = "8664" ]; then
  arch=win64; winebin=/usr/lib/wine/wine64
else
  arch=win32; winebin=/usr/lib/wine/wine
fi

export WINEPREFIX=${REELSCREEN_WINEPREFIX:-$root/build/wine-$arch}
export WINEARCH=$arch
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Set for Wine only: the glibc locale need not exist for Wine to pick code page 932.
wine() { LC_ALL=ja_JP.UTF-8 "$winebin" "$@"; }


xvfb_pid=""
cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
source "$here/xvfb.sh"

ready="$WINEPREFIX/.reelscreen-ready-4"
if [ ! -f "$ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$ready" ]; then
      wine wineboot -i >/dev/null 2>&1 || true
      # The Windows fonts the player asks for, as the same Debian fonts the
      # native tools use (Liberation: metric twins of Arial, Times New Roman
      # and Courier New; IPA for the Japanese fonts).
      for pair in 'MS UI Gothic=IPAPGothic' 'MS Gothic=IPAGothic' 'MS PGothic=IPAPGothic' \
                  'MS Mincho=IPAMincho' 'MS PMincho=IPAPMincho' 'Arial=Liberation Sans' \
                  'Times New Roman=Liberation Serif' 'Courier New=Liberation Mono'; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /d "${pair#*=}" /f >/dev/null 2>&1
      done
      # Wine draws the frames itself: without a window manager (Xvfb) a
      # managed window waits two seconds for it on every hide.
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX/.lock"
fi

# The reported version is set per program file name, and only when it changes.
name=$(basename "$exe")
want=${REELSCREEN_WINVER:-}
mark="$WINEPREFIX/.winver-$name"
if [ "$(cat "$mark" 2>/dev/null)" != "$want" ]; then
  key="HKCU\\Software\\Wine\\AppDefaults\\$name"
  if [ -n "$want" ]; then
    wine reg add "$key" /v Version /d "$want" /f >/dev/null 2>&1
  else
    wine reg delete "$key" /v Version /f >/dev/null 2>&1 || true
  fi
  echo "$want" > "$mark"
fi

# The virtual desktop is also set per program file name (the programs it
# starts inherit it), so the program's own exit code comes back, which
# "explorer /desktop=..." would swallow.
desk=${REELSCREEN_DESKTOP:-}
mark="$WINEPREFIX/.desktop-$name"
if [ "$(cat "$mark" 2>/dev/null)" != "$desk" ]; then
  key="HKCU\\Software\\Wine\\AppDefaults\\$name\\Explorer"
  if [ -n "$desk" ]; then
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "reelscreen-$desk" /d "$desk" /f >/dev/null 2>&1
    wine reg add "$key" /v Desktop /d "reelscreen-$desk" /f >/dev/null 2>&1
  else
    wine reg delete "$key" /v Desktop /f >/dev/null 2>&1 || true
  fi
  echo "$desk" > "$mark"
fi
# A Wine session that has shown a virtual desktop keeps it for every program
# until its wineserver ends: let it end when the desktop changes.
last="$WINEPREFIX/.desktop-last"
if [ "$(cat "$last" 2>/dev/null)" != "$desk" ]; then
  "$(dirname "$winebin")/wineserver" -w || true
  echo "$desk" > "$last"
fi

wine "$exe" "$@"
