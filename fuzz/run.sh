#!/usr/bin/env bash
# Fuzzes the picture loader: makes damaged copies of small sound pictures of every
# raster format the Image tab reads, then decodes each format's files in one process
# under valgrind's memcheck (whole size and preview size). Prints, per format, the
# files decoded, invalid reads and writes, uses of uninitialised values, crashes and hangs.
# Usage: fuzz/run.sh [build-dir] [files-per-format] [formats...]
#   (needs valgrind, imagemagick; fuzz/README.md has the suppression policy)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
count=${2:-10000}
shift $(($# > 2 ? 2 : $#))
formats=("${@:-jpeg gif bmp ico cur}")
read -r -a formats <<<"${formats[*]}"
harness=$build/fuzz/fuzz_pictures
[ -x "$harness" ] || { echo "build fuzz_pictures first: $harness not found" >&2; exit 2; }
work=${FUZZ_WORK:-$(mktemp -d)}
[ -n "${FUZZ_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
seeds=$work/seeds
mkdir -p "$seeds"
# A copy, so that rebuilding during a long run changes nothing under it.
cp "$harness" "$work/fuzz_pictures"
harness=$work/fuzz_pictures

# Small seeds keep memcheck fast; each format's ways of storing pixels get one seed.
base="-size 40x28 gradient:red-blue -attenuate 0.4 +noise Gaussian"
convert $base -quality 85 "$seeds/baseline.jpg"
convert $base -interlace JPEG -quality 85 "$seeds/progressive.jpg"
convert $base -colorspace Gray "$seeds/gray.jpg"
convert $base -colors 16 "$seeds/still.gif"
convert $base -colors 8 \( $base -negate -colors 8 \) -set delay 10 -loop 0 "$seeds/animated.gif"
convert $base -interlace GIF -colors 4 "$seeds/interlaced.gif"
convert $base BMP3:"$seeds/rgb24.bmp"
convert $base -type Palette BMP3:"$seeds/palette8.bmp"
convert $base -colors 16 -type Palette -define bmp:format=bmp3 "$seeds/palette4.bmp"
convert $base -monochrome BMP3:"$seeds/mono.bmp"
convert $base -type Palette -compress RLE BMP3:"$seeds/rle8.bmp"
convert $base -alpha set BMP:"$seeds/argb32.dib"
# RLE4 (no encoder ships one): 8 x 4, two colours in runs, ended properly.
{
  printf 'BM\x66\x00\x00\x00\x00\x00\x00\x00\x46\x00\x00\x00'
  printf '\x28\x00\x00\x00\x08\x00\x00\x00\x04\x00\x00\x00\x01\x00\x04\x00\x02\x00\x00\x00'
  printf '\x20\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00'
  printf '\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00'
  printf '\x04\x12\x04\x30\x00\x00\x08\x22\x00\x00\x02\x11\x00\x03\x12\x30\x00\x00\x00\x00\x08\x03\x00\x00\x00\x01'
} >"$seeds/rle4.bmp"
convert $base -define icon:auto-resize=48,32,16 "$seeds/sizes.ico"
convert $base -colors 16 -define icon:auto-resize=32,16 "$seeds/palette.ico"
convert $base -resize 256x256! -define icon:auto-resize=256,16 "$seeds/png.ico"
cp "$seeds/sizes.ico" "$seeds/pointer.cur"
printf '\x02' | dd of="$seeds/pointer.cur" bs=1 seek=2 conv=notrunc status=none

declare -A seedsOf=(
  [jpeg]="baseline.jpg progressive.jpg gray.jpg"
  [gif]="still.gif animated.gif interlaced.gif"
  [bmp]="rgb24.bmp palette8.bmp palette4.bmp mono.bmp rle8.bmp rle4.bmp argb32.dib"
  [ico]="sizes.ico palette.ico png.ico"
  [cur]="pointer.cur"
)

status=0
printf '%-5s %7s %9s %9s %13s %8s %6s\n' format files decoded invalid uninitialised crashes hangs
for format in "${formats[@]}"; do
  files=$work/$format
  mkdir -p "$files"
  read -r -a list <<<"${seedsOf[$format]}"
  per=$(((count + ${#list[@]} - 1) / ${#list[@]}))
  for seed in "${list[@]}"; do
    "$harness" mutate "$seeds/$seed" "$files" "$per" "$(cksum <<<"$seed" | cut -d' ' -f1)"
  done
  find "$files" -type f | sort >"$work/$format.list"
  log=$work/$format.valgrind
  set +e
  timeout "${FUZZ_TIMEOUT:-7200}" valgrind --tool=memcheck --error-exitcode=99 --track-origins=no \
    --suppressions="$repo/fuzz/valgrind.supp" --log-file="$log" \
    "$harness" decode "$work/$format.list" >"$work/$format.out" 2>&1
  rc=$?
  set -e
  invalid=$(grep -cE 'Invalid (read|write|free)' "$log" || true)
  uninit=$(grep -cE 'uninitialised|Uninitialised' "$log" || true)
  crashes=0; hangs=0
  [ $rc -eq 124 ] && hangs=1
  { [ $rc -ne 0 ] && [ $rc -ne 99 ] && [ $rc -ne 124 ]; } && crashes=1
  decoded=$(sed -n 's/.*pictures \([0-9]*\).*/\1/p' "$work/$format.out")
  printf '%-5s %7s %9s %9s %13s %8s %6s\n' "$format" "$(wc -l <"$work/$format.list")" "${decoded:-?}" \
    "$invalid" "$uninit" "$crashes" "$hangs"
  grep -q 'ERROR SUMMARY: 0 errors' "$log" || { status=1; echo "  see $log"; }
  [ $crashes -eq 0 ] && [ $hangs -eq 0 ] || status=1
done
exit $status
