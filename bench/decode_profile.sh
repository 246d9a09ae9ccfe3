#!/usr/bin/env bash
# Our GIF decoder beside giflib's DGifSlurp in instructions, counted by
# callgrind, which a busy machine does not disturb: one decode of each of
# velmorin_bench's two pictures, ReadGif and DGifSlurp with what they call.
#   bench/decode_profile.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-8s %14s %14s %8s\n' picture velmorin giflib ratio
for picture in photo dither; do
    valgrind --tool=callgrind --callgrind-out-file="$work/out.cg" "$build/bench/velmorin_bench" \
        --benchmark_filter="(GifRead|GiflibSlurp)/$picture\$" --benchmark_min_time=0.000001 >/dev/null 2>"$work/log"
    callgrind_annotate --inclusive=yes "$work/out.cg" >"$work/annotated"
    ours=$(grep -m1 ':ReadGif()' "$work/annotated" | awk '{ gsub(",", "", $1); print $1 }')
    theirs=$(grep -m1 ':DGifSlurp' "$work/annotated" | awk '{ gsub(",", "", $1); print $1 }')
    awk -v p="$picture" -v a="$ours" -v b="$theirs" 'BEGIN { printf "%-8s %14d %14d %8.3f\n", p, a, b, a / b }'
done
