#!/usr/bin/env bash
# The converter's GIF -> PPM job as a whole process beside the same job done
# with giflib (bench/giflib_to_ppm.cpp), counted in instructions by callgrind,
# which a busy machine does not disturb.
#   bench/convert_profile.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A photo-like picture in 256 colours and a dithered one in 2, 1024 x 1024.
convert -seed 7 -size 1024x1024 plasma:fractal -colors 256 "$work/photo.gif"
convert -size 1024x1024 gradient:white-black -monochrome "$work/dither.gif"
# Instructions of the whole process, and of the one function given (with
# what it calls): "TOTAL DECODE".
count() {
    local function=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$work/out.cg" "$@" >/dev/null 2>"$work/log"
    echo "$(sed -n 's/^summary: //p' "$work/out.cg")" \
         "$(callgrind_annotate --inclusive=yes "$work/out.cg" | grep -m1 "$function" | awk '{ gsub(",", "", $1); print $1 }')"
}
printf '%-8s %-8s %14s %14s %10s %8s\n' picture part velmorin giflib "ours/px" ratio
for picture in photo dither; do
    read -r ours oursDecode < <(count 'DecodeGifImage' "$build/velmorin-convert" "$work/$picture.gif" "$work/ours.ppm")
    read -r theirs theirsDecode < <(count 'DGifSlurp' "$build/bench/giflib_to_ppm" "$work/$picture.gif" "$work/theirs.ppm")
    cmp -s "$work/ours.ppm" "$work/theirs.ppm" || echo "$picture: the two PPM files differ" >&2
    for row in "process $ours $theirs" "decode $oursDecode $theirsDecode"; do
        awk -v p="$picture" -v row="$row" 'BEGIN { split(row, f, " ");
            printf "%-8s %-8s %14d %14d %10.2f %8.2f\n", p, f[1], f[2], f[3], f[2] / (1024 * 1024), f[2] / f[3] }'
    done
done
