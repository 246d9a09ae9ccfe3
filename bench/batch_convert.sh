#!/usr/bin/env bash
# 200 small GIFs to BMP: one velmorin-convert batch call beside ImageMagick's
# mogrify on copies of the same files, wall time, the median of 5 runs each.
#   bench/batch_convert.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/gifs"
convert -seed 3 -size 320x240 plasma:fractal -colors 256 "$work/first.gif"
for i in $(seq -w 1 200); do cp "$work/first.gif" "$work/gifs/p$i.gif"; done
# Wall seconds of one run of the command given.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
median() { sort -g | sed -n 3p; }
ours=$(for run in 1 2 3 4 5; do
    rm -rf "$work/ours" && mkdir "$work/ours"
    seconds "$build/velmorin-convert" --to bmp -o "$work/ours" "$work"/gifs/*.gif
done | median)
theirs=$(for run in 1 2 3 4 5; do
    rm -rf "$work/theirs" && cp -r "$work/gifs" "$work/theirs"
    seconds mogrify -format bmp "$work"/theirs/*.gif
done | median)
printf '%-28s %10s\n' job seconds
printf '%-28s %10.3f\n' "velmorin-convert --to bmp" "$ours" "mogrify -format bmp" "$theirs"
printf '%-28s %10.2f\n' "ratio" "$(echo "$ours / $theirs" | bc -l)"
