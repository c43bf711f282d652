#!/usr/bin/env bash
# Draws the program icon (32x32, one image): a film reel on a dark screen.
#   tools/make-icon.sh out.ico
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 out.ico" >&2; exit 2; }
convert -size 32x32 xc:none \
  -fill '#1b2a49' -stroke '#0b1220' -draw 'roundrectangle 0,3 31,28 4,4' \
  -fill '#e8e8e8' -stroke '#9aa5b1' -draw 'circle 15.5,15.5 15.5,4.5' \
  -fill '#1b2a49' -stroke none \
  -draw 'circle 15.5,10 15.5,7.5' -draw 'circle 15.5,21 15.5,23.5' \
  -draw 'circle 10.5,15.5 8,15.5' -draw 'circle 20.5,15.5 23,15.5' \
  -draw 'circle 15.5,15.5 15.5,14' \
  -define icon:auto-resize=32 "$1"
