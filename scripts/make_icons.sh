#!/usr/bin/env bash
# Renders the application icon's PNGs from resources/icons/velmorin.svg, and
# each PNG decoded (.bgra: blue, green, red, alpha a pixel), which the window
# takes its icon from without decoding anything at start-up.
# Both are committed; run this again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin) and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" velmorin.svg --output "velmorin-$size.png"
  convert "velmorin-$size.png" -depth 8 "BGRA:velmorin-$size.bgra"
done
