#!/usr/bin/env bash
# The installed program as a desktop sees it.
#   install_test.sh STEP BUILD_DIR SCRATCH_DIR VERSION
# "files" installs BUILD_DIR into SCRATCH_DIR (DESTDIR and a prefix of its
# own) and checks that every file is there; the other steps look at that
# installation ("window-icon" at the installed viewer's window on Xvfb,
# "wayland" at its picture on a headless weston), or at the Debian package
# made from BUILD_DIR ("package").
# A step whose tool is missing exits with 77 (skipped).
set -euo pipefail
step=$1 build=$2 scratch=$3 version=$4
prefix=/opt/velmorin-test
root=$scratch/destdir
installed=$root$prefix

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || { echo "skipped: $1 is not installed"; exit 77; }; }

expected_files=(
  bin/velmorin
  bin/velmorin-convert
  share/doc/velmorin/manual.html
  share/doc/velmorin/copyright
  share/doc/velmorin/changelog.gz
  share/applications/velmorin.desktop
  share/mime/packages/velmorin.xml
  share/icons/hicolor/16x16/apps/velmorin.png
  share/icons/hicolor/32x32/apps/velmorin.png
  share/icons/hicolor/48x48/apps/velmorin.png
  share/icons/hicolor/64x64/apps/velmorin.png
  share/icons/hicolor/128x128/apps/velmorin.png
  share/icons/hicolor/256x256/apps/velmorin.png
  share/icons/hicolor/scalable/apps/velmorin.svg
  share/man/man1/velmorin.1.gz
  share/man/man1/velmorin-convert.1.gz
)

case $step in
files)
  rm -rf "$scratch"
  mkdir -p "$scratch"
  DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
  for f in "${expected_files[@]}"; do
    [ -s "$installed/$f" ] || fail "$prefix/$f was not installed"
  done
  for f in bin/velmorin bin/velmorin-convert; do
    [ -x "$installed/$f" ] || fail "$prefix/$f is not executable"
  done
  outside=$(find "$root" -type f ! -path "$installed/*")
  [ -z "$outside" ] || fail "installed outside the prefix: $outside"
  need identify
  for size in 16 32 48 64 128 256; do
    got=$(identify -format '%wx%h' "$installed/share/icons/hicolor/${size}x${size}/apps/velmorin.png")
    [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
  done
  ;;
desktop-entry)
  need desktop-file-validate
  desktop-file-validate "$installed/share/applications/velmorin.desktop"
  # Several chosen files go to one viewer, which plays them as a show.
  grep -qx 'Exec=velmorin %F' "$installed/share/applications/velmorin.desktop" ||
    fail "the entry does not hand over every file chosen: $(grep '^Exec=' "$installed/share/applications/velmorin.desktop")"
  ;;
file-types)
  need update-mime-database; need update-desktop-database; need xdg-mime; need mimetype
  update-mime-database "$installed/share/mime"
  update-desktop-database "$installed/share/applications"
  mkdir -p "$scratch/files" "$scratch/home"
  printf 'first.gif\r\n5\r\nsecond.bmp\r\n' >"$scratch/files/trip.vls"
  cp "$scratch/files/trip.vls" "$scratch/files/TRIP.VLS"
  # A generic desktop that looks only at this installation and the system's.
  query() {
    env -i PATH="$PATH" HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/share" \
      XDG_CONFIG_HOME="$scratch/home/config" XDG_DATA_DIRS="$installed/share:/usr/share" xdg-mime query "$@"
  }
  for list in trip.vls TRIP.VLS; do
    got=$(query filetype "$scratch/files/$list")
    [ "$got" = application/x-velmorin-group-list ] || fail "$list is of type '$got'"
  done
  for type in application/x-velmorin-group-list image/gif image/bmp image/x-pcx audio/x-wav; do
    got=$(query default "$type")
    [ "$got" = velmorin.desktop ] || fail "$type opens with '$got'"
  done
  ;;
man-pages)
  need groff
  for page in velmorin.1 velmorin-convert.1; do
    text=$(gzip -dc "$installed/share/man/man1/$page.gz")
    warnings=$(groff -ww -z -man <<<"$text" 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
    grep -q "Velmorin $version" <<<"$text" || fail "$page does not name version $version"
    # Every status the program exits with, a bad command line's 2 included.
    statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH [^E]/p' <<<"$text" | grep -x '\.B [0-9]' | tr -d '.B \n')
    [ "$statuses" = 012 ] || fail "$page lists the exit statuses '$statuses', not 0, 1 and 2"
  done
  ;;
version)
  got=$("$installed/bin/velmorin-convert" --version)
  [ "$got" = "velmorin-convert $version" ] || fail "--version printed '$got'"
  ;;
package)
  need cpack; need dpkg-deb; need dpkg-shlibdeps; need apt-get; need lintian
  rm -rf "$scratch/package"
  cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/package.log"
  deb=$(ls "$scratch/package"/velmorin_"$version"_*.deb)
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libqt6widgets6; do
    [[ $depends == *"$library ("* ]] || fail "the package does not depend on $library: $depends"
  done
  # Loaded at the first sound, so no program's own dependencies name them.
  for library in libsndfile1 libpulse0; do
    [[ ", $depends," == *", $library,"* ]] || fail "the package does not depend on $library: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "Velmorin developers <velmorin@example.org>" ] ||
    fail "the package's maintainer is '$(dpkg-deb -f "$deb" Maintainer)'"
  [ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] ||
    fail "the package does not recommend qt6-wayland: '$(dpkg-deb -f "$deb" Recommends)'"
  # Errors only: warnings and notes are Debian's advice, not faults.
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian finds errors in the package: $(grep '^E:' "$scratch/lintian.log")"
  contents=$(dpkg-deb -c "$deb")
  for f in "${expected_files[@]}"; do
    grep -q " \./usr/$f\$" <<<"$contents" || fail "the package lacks /usr/$f"
  done
  # What apt would do on this machine, without doing it.
  plan=$(apt-get --simulate install "$deb" 2>&1) || fail "apt cannot install $deb: $plan"
  grep -q '^Inst velmorin ' <<<"$plan" || fail "apt would not install velmorin: $plan"
  ;;
window-icon)
  need xvfb-run; need xdotool; need xprop
  mkdir -p "$scratch/icon"
  cat >"$scratch/icon/show.sh" <<SCRIPT
export VELMORIN_INSTANCE_DIR=$scratch/icon/instances XDG_CONFIG_HOME=$scratch/icon/config
unset QT_QPA_PLATFORM
$installed/bin/velmorin & viewer=\$!
for i in \$(seq 150); do
  kill -0 \$viewer || exit 1
  window=\$(xdotool search --name '^Velmorin  \$' | head -n 1)
  [ -n "\$window" ] && xprop -id "\$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' >$scratch/icon/sizes.txt && break
  sleep 0.1
done
kill \$viewer
SCRIPT
  # A display number far above those that "xvfb-run -a" picks, so that the
  # other tests' displays never race for ours; another taken one is tried again.
  for attempt in 1 2 3; do
    env -u DISPLAY xvfb-run -n $((300 + RANDOM % 500)) bash "$scratch/icon/show.sh" && break
    sleep 1
  done
  for size in 16 32 48; do
    grep -qx "Icon ($size x $size)" "$scratch/icon/sizes.txt" || fail "the window has no ${size}x${size} icon"
  done
  ;;
wayland)
  # The installed viewer on a headless Wayland compositor: its picture must
  # reach the screen pixel for pixel.
  need weston; need weston-screenshooter; need convert
  /usr/bin/python3 -c 'import PIL' || fail "Pillow (python3-pil) is missing: scripts/setup.sh installs it"
  dir=$scratch/wayland
  rm -rf "$dir"
  mkdir -p "$dir/runtime" "$dir/shots"
  chmod 700 "$dir/runtime"
  # Four quadrants of 40 x 30 in colours that nothing else on the screen has.
  convert -size 40x30 xc:'rgb(0,160,0)' xc:'rgb(200,0,200)' +append \
    \( -size 40x30 xc:'rgb(0,0,255)' xc:'rgb(255,200,0)' +append \) -append "$dir/quadrants.gif"
  export XDG_RUNTIME_DIR=$dir/runtime WAYLAND_DISPLAY=velmorin-test-$$
  weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --debug \
    --width=640 --height=480 --idle-time=0 >"$dir/weston.log" 2>&1 &
  compositor=$!
  viewer=
  stop() { [ -z "$viewer" ] || kill "$viewer" 2>/dev/null; kill "$compositor" 2>/dev/null; wait; }
  trap stop EXIT
  for i in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    kill -0 "$compositor" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
    echo "skipped: weston cannot start here: $(tail -n 3 "$dir/weston.log")"
    exit 77
  fi
  env -u DISPLAY QT_QPA_PLATFORM=wayland VELMORIN_INSTANCE_DIR="$dir/instances" XDG_CONFIG_HOME="$dir/config" \
    "$installed/bin/velmorin" "$dir/quadrants.gif" >"$dir/viewer.log" 2>&1 &
  viewer=$!
  # Screenshots until the picture is there, or 30 s have passed.
  found=
  for i in $(seq 60); do
    kill -0 "$viewer" 2>/dev/null || fail "the viewer ended on Wayland: $(cat "$dir/viewer.log")"
    rm -f "$dir/shots"/*.png
    (cd "$dir/shots" && timeout 10 weston-screenshooter) >/dev/null 2>&1 || true
    shot=$(ls "$dir/shots"/*.png 2>/dev/null | head -n 1)
    if [ -n "$shot" ] && found=$(/usr/bin/python3 - "$shot" <<'PYTHON'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
width, height = image.size
pixels = image.load()
quadrants = [((0, 160, 0), 0, 0), ((200, 0, 200), 40, 0), ((0, 0, 255), 0, 30), ((255, 200, 0), 40, 30)]
first = {}
for y in range(height):
    for x in range(width):
        first.setdefault(pixels[x, y], (x, y))
def whole(x0, y0):
    return all(0 <= x0 + x < width and 0 <= y0 + y < height and pixels[x0 + x, y0 + y] == colour
               for colour, qx, qy in quadrants for y in range(qy, qy + 30) for x in range(qx, qx + 40))
# Each colour's first pixel is its quadrant's corner, unless the window's
# background has that colour too: one of the four places the picture.
for colour, qx, qy in quadrants:
    if colour in first and whole(first[colour][0] - qx, first[colour][1] - qy):
        print(f"{first[colour][0] - qx},{first[colour][1] - qy}")
        sys.exit(0)
sys.exit(1)
PYTHON
    ); then
      break
    fi
    sleep 0.5
  done
  [ -n "$found" ] || fail "the picture never showed whole on Wayland (last screenshot: ${shot:-none})"
  ;;
*)
  fail "no step $step"
  ;;
esac
