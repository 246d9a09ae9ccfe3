#!/usr/bin/env bash
# The viewer beside feh on one virtual display, in processor time and in
# callgrind instructions: a slide show of small pictures (delay 0), opening
# and showing one 4096 x 4096 photo-like picture, and the viewer's empty
# window alone.
#   bench/show_profile.sh [BUILD_DIR] [RUNS]
# A show's cost per picture is (cost of COUNT pictures - cost of 1) / (COUNT - 1),
# so start-up is left out; the photo's cost is the whole process's.
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-3}
count=200
work=$(mktemp -d)
cleanup() {
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Pictures: COUNT photo-like 320 x 240 tiles in 256 colours, and one 4096 x 4096.
convert -seed 11 -size 3200x$((240 * count / 10)) plasma:fractal -crop 320x240 +repage -colors 256 \
    "$work/tile_%03d.gif"
convert -seed 7 -size 4096x4096 plasma:fractal -colors 256 "$work/photo.gif"
tiles=("$work"/tile_*.gif)
printf '%s\n' "${tiles[@]}" >"$work/show.vls"
echo "${tiles[0]}" >"$work/one.vls"

display=:$((200 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/velmorin" "$XDG_RUNTIME_DIR"
# Looping is on by default: a show would never end. A delay entry in the
# list would hold for the next picture only; the setting holds for all.
printf '[velmorin]\nContinuous Looping=NO\nDelay Time=0\n' >"$XDG_CONFIG_HOME/velmorin/velmorin.ini"
chmod 700 "$XDG_RUNTIME_DIR"

# Runs a program and prints its processor seconds (user + system, from
# wait4). With --until-idle it is stopped once its window is shown and it
# sleeps and has run less than IDLE_MS (2) over the last two seconds: the
# viewer never ends by itself. Under callgrind an idle viewer still runs a
# few milliseconds a second.
measure() {
    python3 - "$@" <<'PY'
import os, signal, subprocess, sys, time
args = sys.argv[1:]
until_idle = args[0] == "--until-idle"
if until_idle: args = args[1:]
child = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def ran():
    with open(f"/proc/{child.pid}/schedstat") as f: return int(f.read().split()[0])
def state():
    with open(f"/proc/{child.pid}/stat") as f: return f.read().rsplit(")", 1)[1].split()[0]
def alive():
    # A viewer that ends by itself would otherwise be waited for for ever.
    if state() == "Z": sys.exit(f"{args[-1]}: the viewer ended by itself")
def sleeping():
    alive()
    return state() == "S"
def window_shown():
    search = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(child.pid), "--name", ""]
    return subprocess.run(search, capture_output=True).returncode == 0
if until_idle:
    # Start-up may wait a while for the display (under callgrind above all).
    while not window_shown():
        alive()
        time.sleep(0.2)
    last, quiet = ran(), 0
    while quiet < 10:
        time.sleep(0.2)
        now = ran()
        if sleeping() and now - last < float(os.environ.get("IDLE_MS", "2")) * 1e6: quiet += 1
        else: quiet, last = 0, now
    child.send_signal(signal.SIGTERM)
_, _, usage = os.wait4(child.pid, 0)
print(usage.ru_utime + usage.ru_stime)
PY
}

# The cost of one run: "seconds" or "instructions" (callgrind), of
# "viewer ARGS" or "feh ARGS".
cost() {
    local unit=$1 program=$2 command
    shift 2
    if [ "$program" = feh ]; then command=(feh "$@"); else command=(--until-idle "$build/velmorin" "$@"); fi
    if [ "$unit" = seconds ]; then
        measure "${command[@]}"
        return
    fi
    rm -f "$work/out.cg"
    local tool=(valgrind --tool=callgrind --callgrind-out-file="$work/out.cg")
    if [ "$program" = feh ]; then measure "${tool[@]}" "${command[@]}"; else IDLE_MS=40 measure --until-idle "${tool[@]}" "${command[@]:1}"; fi >/dev/null
    sed -n 's/^summary: //p' "$work/out.cg"
}

# The smallest of RUNS measures: the machine is shared, and others only add.
least() {
    local best="" value
    for _ in $(seq "$runs"); do
        value=$(cost "$@")
        best=$(awk -v a="$value" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
    done
    echo "$best"
}

feh_show=(--on-last-slide quit --slideshow-delay 0.001)
show_per_picture() {   # UNIT PROGRAM
    local many one
    if [ "$2" = feh ]; then
        many=$(least "$1" feh "${feh_show[@]}" "${tiles[@]}")
        one=$(least "$1" feh "${feh_show[@]}" "${tiles[0]}")
    else
        many=$(least "$1" viewer "$work/show.vls")
        one=$(least "$1" viewer "$work/one.vls")
    fi
    awk -v a="$many" -v b="$one" -v n="$count" 'BEGIN { print (a - b) / (n - 1) }'
}

row() {   # JOB UNIT OURS THEIRS
    awk -v j="$1" -v u="$2" -v a="$3" -v b="$4" \
        'BEGIN { printf "%-18s %-12s %14.6g %14.6g %8s\n", j, u, a, b, (b > 0 ? sprintf("%.2f", a / b) : "-") }'
}
printf '%-18s %-12s %14s %14s %8s\n' job unit velmorin feh ratio
for unit in seconds instructions; do
    [ "$unit" = instructions ] && runs=1
    row "show, per picture" "$unit" "$(show_per_picture "$unit" viewer)" "$(show_per_picture "$unit" feh)"
    row "photo 4096x4096" "$unit" "$(least "$unit" viewer "$work/photo.gif")" \
        "$(least "$unit" feh "${feh_show[@]}" "$work/photo.gif")"
    row "empty window" "$unit" "$(least "$unit" viewer)" 0
done
