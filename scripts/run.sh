#!/usr/bin/env bash
# Builds the viewer and shows the given picture, or the bundled demo picture
# when none is given. Where there is no display, the viewer runs for a few
# seconds on a virtual one (Xvfb) and a screenshot of its window is saved.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
picture="${1:-resources/demo.gif}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/velmorin "$picture"
fi
shot="build/velmorin-screenshot.png"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build/velmorin "$1" &
  viewer=$!
  sleep 3
  window=$(xdotool search --name "^Velmorin" | head -n 1)
  import -window "${window:-root}" "$2"
  kill "$viewer"' _ "$picture" "$shot"
echo "No display here: the viewer ran on a virtual display; its window is saved in $shot"
