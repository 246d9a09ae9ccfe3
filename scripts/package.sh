#!/usr/bin/env bash
# Builds the Debian package into build-package/ and prints the .deb's path.
# Install it with:  apt install ./build-package/velmorin_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=build-package
# Only the two programs are built; the tests and benchmarks stay out.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELMORIN_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target velmorin velmorin-convert
rm -f "$dir"/velmorin_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$PWD/$dir"/velmorin_*.deb
