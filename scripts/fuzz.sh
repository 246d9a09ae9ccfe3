#!/usr/bin/env bash
# Builds every libFuzzer harness (clang, AddressSanitizer and UBSan) in
# build-fuzz/ and runs each for SECONDS (default 60). The corpora stay in
# build-fuzz/corpus/ between runs; the first run seeds them with pictures made
# by independent tools. Exits non-zero on a finding and prints its reproducer.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/setup.sh
dir=build-fuzz
harnesses=(gif bmp pcx jpeg jpegstream profile roundtrip grouplist)
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DVELMORIN_FUZZ=ON -DVELMORIN_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${harnesses[@]/%/_fuzz}"

# Seeds: a few small pictures of each format from ImageMagick, netpbm, giflib
# and Pillow, and a settings file. Made once, when a corpus is empty.
seed() {
  local corpus="$dir/corpus" work
  work=$(mktemp -d)
  mkdir -p "$corpus"/{gif,bmp,pcx,jpeg,profile,roundtrip,grouplist}
  for size in 1x1 7x3 17x1 33x9; do
    for colours in 2 16 256; do
      convert -size "$size" plasma:fractal -colors "$colours" "$work/p.ppm" 2>/dev/null || continue
      n="${size}-${colours}"
      convert "$work/p.ppm" "$corpus/gif/im-$n.gif"
      convert "$work/p.ppm" -interlace GIF "$corpus/gif/im-$n-interlaced.gif"
      convert "$work/p.ppm" -type Palette "bmp3:$corpus/bmp/im-$n.bmp"
      convert "$work/p.ppm" -type Palette -compress RLE "bmp3:$corpus/bmp/im-$n-rle.bmp"
      convert "$work/p.ppm" -type Palette "$corpus/pcx/im-$n.pcx"
      ppmtogif "$work/p.ppm" >"$corpus/gif/pbm-$n.gif" 2>/dev/null || true
      ppmtobmp -bpp 8 "$work/p.ppm" >"$corpus/bmp/pbm-$n.bmp" 2>/dev/null || true
      ppmtopcx "$work/p.ppm" >"$corpus/pcx/pbm-$n.pcx" 2>/dev/null || true
    done
    convert -size "$size" gradient:red-blue "$corpus/jpeg/im-$size.jpg"
    # True colour: plain 24 bits, a V5 header, bit fields, top-down rows, 3-plane PCX.
    convert -size "$size" plasma:fractal "$work/t.ppm" 2>/dev/null || continue
    convert "$work/t.ppm" -type TrueColor "bmp3:$corpus/bmp/im-$size-24.bmp"
    convert "$work/t.ppm" -type TrueColor "bmp:$corpus/bmp/im-$size-24-v5.bmp"
    convert "$work/t.ppm" -alpha set -define bmp:subtype=ARGB8888 "bmp:$corpus/bmp/im-$size-32-fields.bmp"
    convert "$work/t.ppm" -define bmp:subtype=RGB565 "bmp:$corpus/bmp/im-$size-565.bmp"
    convert "$work/t.ppm" -type TrueColor "$corpus/pcx/im-$size-24.pcx"
    ppmtobmp -bpp 24 "$work/t.ppm" >"$corpus/bmp/pbm-$size-24.bmp" 2>/dev/null || true
  done
  # The JPEG codings the decoder takes: baseline, progressive, arithmetic,
  # grey, restarts, YCCK (and, from Pillow below, Adobe CMYK and Exif-turned).
  convert -size 33x9 plasma:fractal "$work/j.ppm" 2>/dev/null
  for options in "" -progressive -arithmetic "-arithmetic -progressive" -grayscale "-restart 1b"; do
    cjpeg $options "$work/j.ppm" >"$corpus/jpeg/cj$(echo "$options" | tr -d ' ').jpg"
  done
  convert "$work/j.ppm" -colorspace CMYK "$corpus/jpeg/im-ycck.jpg"
  # Debian's own Python, the one python3-pil belongs to.
  /usr/bin/python3 - "$corpus" <<'PY'
import sys
from PIL import Image
corpus = sys.argv[1]
for w, h in [(5, 4), (16, 2)]:
    p = Image.new("P", (w, h))
    p.putdata([(x * 37) % 256 for x in range(w * h)])
    p.putpalette([c for i in range(256) for c in (i, 255 - i, i // 2)])
    p.save(f"{corpus}/gif/pil-{w}x{h}.gif")
    p.save(f"{corpus}/bmp/pil-{w}x{h}.bmp")
    p.save(f"{corpus}/pcx/pil-{w}x{h}.pcx")
    p.convert("1").save(f"{corpus}/pcx/pil-{w}x{h}-mono.pcx")
    p.convert("RGB").save(f"{corpus}/jpeg/pil-{w}x{h}.jpg", quality=50)
    p.convert("CMYK").save(f"{corpus}/jpeg/pil-{w}x{h}-cmyk.jpg")
    exif = Image.Exif()
    exif[0x0112] = 6
    p.convert("RGB").save(f"{corpus}/jpeg/pil-{w}x{h}-turned.jpg", exif=exif.tobytes())
    p.convert("RGB").save(f"{corpus}/pcx/pil-{w}x{h}-24.pcx")
    p.convert("RGBA").save(f"{corpus}/bmp/pil-{w}x{h}-32.bmp")
PY
  if command -v gifbuild >/dev/null; then
    gifbuild -d "$corpus/gif/im-7x3-16.gif" >"$work/g.txt" 2>/dev/null && gifbuild "$work/g.txt" >"$corpus/gif/giflib.gif" 2>/dev/null || true
  fi
  printf '[velmorin]\nSave Settings=YES\nLeft=10\nTop=-3\nRight=800\nBottom=600\nDelay Time=12\nDebug Enabled=yes\n' \
    >"$corpus/profile/settings.ini"
  cp "$corpus"/gif/* "$corpus"/bmp/* "$corpus"/pcx/* "$corpus/roundtrip/"
  # Group lists: the first byte switches looping; then directory, delay,
  # picture, missing and bad entries.
  printf '\001/\r\n5\r\na.gif\r\nmissing.bmp\r\n%s\r\n007\r\na\n' "$(printf 'x%.0s' {1..130})" \
    >"$corpus/grouplist/mixed.vls"
  printf '\000./\n250\n-5\na.gif' >"$corpus/grouplist/plain.vls"
  # Names with blanks (a whole line names "a b.gif"), and a line end inside a name.
  printf '\001a b.gif\r\na.gif a b.gif\r\n a b.gif\na\nb.gif\r\na b.gif' >"$corpus/grouplist/blanks.vls"
  rm -rf "$work"
  touch "$corpus/.seeded"
}
[ -f "$dir/corpus/.seeded" ] || seed
# The converter's streamed JPEG decoding starts from the reader's seeds, also
# in a corpus seeded before it had a harness.
mkdir -p "$dir/corpus/jpegstream"
[ -n "$(ls -A "$dir/corpus/jpegstream")" ] || cp "$dir"/corpus/jpeg/* "$dir/corpus/jpegstream/"

mkdir -p "$dir/findings"
summary=()
status=0
for name in "${harnesses[@]}"; do
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$dir/findings/$name-")
  case "$name" in
    gif) options+=(-dict=fuzz/gif.dict) ;;
    jpeg | jpegstream) options+=(-dict=fuzz/jpeg.dict) ;;
  esac
  mkdir -p "$dir/corpus/$name"
  log="$dir/findings/$name.log"
  echo "fuzz: $name for ${seconds}s"
  if ! "$dir/fuzz/${name}_fuzz" "${options[@]}" "$dir/corpus/$name" >"$log" 2>&1; then
    status=1
    echo "fuzz: $name found a fault; its log is $log" >&2
    grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -n 5 >&2 || true
    reproducer=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "fuzz: reproducer: ${reproducer:-(none written)}" >&2
  fi
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  summary+=("$(printf '%-10s %8s exec/s   %s' "$name" "${execs:-?}" "${cov:-?}")")
done
printf '%s\n' "${summary[@]}"
exit "$status"
