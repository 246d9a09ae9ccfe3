#!/usr/bin/env bash
# Renders the application icon's PNGs from resources/icons/velmorin.svg.
# The PNGs are committed; run this again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" velmorin.svg --output "velmorin-$size.png"
done
