#!/usr/bin/env bash
# JPEG side by side, in one run, on a 24-megapixel photo-like picture
# (6000 x 4000, made with ImageMagick):
#  - the viewer opening and showing it beside feh, on the same private Xvfb
#    display: processor time (the run time of its threads) and peak resident
#    size (VmHWM) of each process from its start until the picture is up and
#    it idles;
#  - the same with "Fit Image" on: the viewer shrinks the picture to its
#    window as rows come (feh's figure is the one above);
#  - velmorin-convert IN.jpg OUT.ppm beside djpeg -ppm: processor time (both
#    stream the rows; 0.87-0.96 of djpeg's time in two runs of 7; 1.11-1.18
#    while the converter held the whole 72 MB picture and paid its faults);
#  - the 24-bit bitmap read of velmorin_bench (BmpRead/truecolour).
# Each time is the median of RUNS runs (default 5).
#   bench/jpeg_profile.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-5}
work=$(mktemp -d)
display=:$((200 + $$ % 500))
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

convert -size 1500x1000 -seed 3 plasma:fractal -resize 6000x4000 -attenuate 0.4 +noise Gaussian \
    -quality 90 "$work/photo.jpg"
# -noreset: the server would otherwise reset as each program leaves, and
# refuse the next one while it does.
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/fit/velmorin" && chmod 700 "$XDG_RUNTIME_DIR"
printf '[velmorin]\nFit Image=YES\n' >"$work/fit/velmorin/velmorin.ini"

# Processor seconds and peak kB of the program once its window is up and it
# has used no processor time for a whole second.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
until_idle() {
    local pid=$1 name=$2 last=-1 now
    for _ in $(seq 300); do xdotool search --pid "$pid" --name "$name" >/dev/null 2>&1 && break; sleep 0.1; done
    while :; do
        sleep 1
        now=$(cpu_ticks "$pid")
        [ "$now" = "$last" ] && break
        last=$now
    done
    # The threads' own counts, in nanoseconds, are finer than the ticks.
    awk -v kb="$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")" \
        '{ ns += $1 } END { printf "%.4f %d\n", ns / 1e9, kb }' /proc/"$pid"/task/*/schedstat
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for i in $(seq "$runs"); do
    "$build/velmorin" "$work/photo.jpg" & until_idle $! Velmorin >>"$work/viewer"
    feh "$work/photo.jpg" & until_idle $! feh >>"$work/feh"
    XDG_CONFIG_HOME="$work/fit" "$build/velmorin" "$work/photo.jpg" & until_idle $! Velmorin >>"$work/fitted"
    /usr/bin/time -f '%U %S' -o "$work/t" "$build/velmorin-convert" "$work/photo.jpg" "$work/out.ppm"
    awk '{ print $1 + $2 }' "$work/t" >>"$work/convert"
    /usr/bin/time -f '%U %S' -o "$work/t" djpeg -ppm -outfile "$work/djpeg.ppm" "$work/photo.jpg"
    awk '{ print $1 + $2 }' "$work/t" >>"$work/djpeg"
done
cmp -s "$work/out.ppm" "$work/djpeg.ppm" || echo "warning: the converter's PPM is not djpeg's" >&2

viewer_cpu=$(cut -d' ' -f1 "$work/viewer" | median); viewer_kb=$(cut -d' ' -f2 "$work/viewer" | median)
feh_cpu=$(cut -d' ' -f1 "$work/feh" | median); feh_kb=$(cut -d' ' -f2 "$work/feh" | median)
fitted_cpu=$(cut -d' ' -f1 "$work/fitted" | median)
convert_cpu=$(median <"$work/convert"); djpeg_cpu=$(median <"$work/djpeg")
awk -v vc="$viewer_cpu" -v fc="$feh_cpu" -v fit="$fitted_cpu" -v vk="$viewer_kb" -v fk="$feh_kb" -v cc="$convert_cpu" -v dc="$djpeg_cpu" '
BEGIN {
    printf "%-34s %10s %10s %8s\n", "6000 x 4000 JPEG", "velmorin", "other", "ratio"
    printf "%-34s %10.3f %10.3f %8.2f  (feh; at most 1.0 wanted)\n", "show on X: processor s", vc, fc, vc / fc
    printf "%-34s %10.3f %10.3f %8.2f  (feh, not fitted)\n", "show fitted on X: processor s", fit, fc, fit / fc
    printf "%-34s %10d %10d %8.2f  (feh; at most 0.6 wanted)\n", "show on X: peak resident kB", vk, fk, vk / fk
    printf "%-34s %10.2f %10.2f %8.2f  (djpeg; at most 1.05 wanted)\n", "to PPM: processor s", cc, dc, cc / dc
}'
"$build/bench/velmorin_bench" --benchmark_filter='BmpRead/truecolour' --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median|Benchmark'
