#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# demo need. Safe to run again: it does nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libgif-dev giflib-tools valgrind imagemagick netpbm ghostscript python3 python3-pil
  xvfb xauth x11-apps xdotool fonts-dejavu-core openbox
  desktop-file-utils xdg-utils libfile-mimeinfo-perl shared-mime-info groff
  librsvg2-bin dpkg-dev file x11-utils lintian
  weston qt6-wayland
  libsndfile1-dev libpulse-dev pulseaudio libxcb1-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs feh
  clang libclang-rt-14-dev llvm
  time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing; run as root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }
apt_get update
apt_get install -y "${missing[@]}"
