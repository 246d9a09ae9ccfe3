#!/usr/bin/env bash
# Builds the program and runs its main job on the given picture, or on the
# bundled demo picture when none is given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
picture="${1:-resources/demo.gif}"
out="build/$(basename "${picture%.*}").ppm"
build/velmorin-convert "$picture" "$out"
echo "Converted $picture to $out"
