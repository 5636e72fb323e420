#!/usr/bin/env bash
# Draws Tolvane's logo for chess interfaces (100x50 PNG, as xboard shows them):
# a rook and a "T" made of plain shapes with ImageMagick, no fonts and nothing
# taken from elsewhere. The same input gives the same bytes.
#   tools/make-logo.sh OUT.png
set -euo pipefail
out="${1:?usage: make-logo.sh OUT.png}"
bg='#1d3557' piece='#f1faee' accent='#e9c46a'
convert -size 100x50 "xc:$bg" \
  -fill "$piece" -stroke none \
  -draw "rectangle 8,40 40,45" \
  -draw "polygon 11,40 14,35 34,35 37,40" \
  -draw "polygon 15,35 17,17 31,17 33,35" \
  -draw "rectangle 12,11 36,17" \
  -draw "rectangle 12,5 16,11" -draw "rectangle 20,5 28,11" -draw "rectangle 32,5 36,11" \
  -fill "$bg" -draw "rectangle 22,22 26,28" \
  -fill "$accent" \
  -draw "rectangle 52,8 92,15" \
  -draw "rectangle 68,15 76,45" \
  -strip -define png:exclude-chunks=date,time \
  "png24:$out"
