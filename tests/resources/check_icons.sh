#!/usr/bin/env bash
# The window's icon is held decoded: each raw file must be its PNG's pixels
# (blue, green, red, alpha), or the window shows a stale icon.
set -euo pipefail
dir=$1
for size in 16 32 48 64 128 256; do
  convert "$dir/velmorin-$size.png" -depth 8 BGRA:- | cmp -s - "$dir/velmorin-$size.bgra" ||
    { echo "velmorin-$size.bgra is not velmorin-$size.png decoded: run scripts/make_icons.sh" >&2; exit 1; }
done
