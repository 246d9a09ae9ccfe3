#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (or
# build-sanitize/ with --sanitize), so it alone builds on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags=(-DVELMORIN_SANITIZE=ON -DVELMORIN_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
