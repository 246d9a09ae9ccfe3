#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test.
#   scripts/test.sh             the normal build
#   scripts/test.sh --sanitize  the AddressSanitizer + UBSan build
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh "$@"
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-sanitize
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
