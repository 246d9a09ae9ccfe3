#!/usr/bin/env bash
# The installed program as a desktop sees it.
#   install_test.sh STEP BUILD_DIR SCRATCH_DIR VERSION
# "files" installs BUILD_DIR into SCRATCH_DIR (DESTDIR and a prefix of its
# own) and checks that every file is there; the other steps look at that
# installation ("window-icon" at the installed viewer's window on Xvfb), or
# at the Debian package made from BUILD_DIR ("package").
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
  share/applications/velmorin.desktop
  share/mime/packages/velmorin.xml
  share/icons/hicolor/16x16/apps/velmorin.png
  share/icons/hicolor/32x32/apps/velmorin.png
  share/icons/hicolor/48x48/apps/velmorin.png
  share/icons/hicolor/64x64/apps/velmorin.png
  share/icons/hicolor/128x128/apps/velmorin.png
  share/icons/hicolor/256x256/apps/velmorin.png
  share/icons/hicolor/scalable/apps/velmorin.svg
  share/man/man1/velmorin.1
  share/man/man1/velmorin-convert.1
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
    warnings=$(groff -ww -z -man "$installed/share/man/man1/$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
    grep -q "Velmorin $version" "$installed/share/man/man1/$page" || fail "$page does not name version $version"
  done
  ;;
version)
  got=$("$installed/bin/velmorin-convert" --version)
  [ "$got" = "velmorin-convert $version" ] || fail "--version printed '$got'"
  ;;
package)
  need cpack; need dpkg-deb; need dpkg-shlibdeps; need apt-get
  rm -rf "$scratch/package"
  cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/package.log"
  deb=$(ls "$scratch/package"/velmorin_"$version"_*.deb)
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libqt6widgets6; do
    [[ $depends == *"$library ("* ]] || fail "the package does not depend on $library: $depends"
  done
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
*)
  fail "no step $step"
  ;;
esac
