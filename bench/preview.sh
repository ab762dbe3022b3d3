#!/usr/bin/env bash
# Compares the Image tab's preview decode with libjpeg-turbo's own tool on a 24-megapixel
# JPEG: djpeg at 1/8 scale (the DCT scaling the preview relies on) against bench_preview
# decoding at 55x49, taking turns, the same number of times in one run. Goal: ratio <= 1.5.
# bench_selection then times the whole road in the main window (offscreen): a file selected
# in the Image tab's list until the preview shows it, file information included.
# Usage: bench/preview.sh [build-dir] [runs]   (needs imagemagick, libjpeg-turbo-progs)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
runs=${2:-20}
bench=$build/bench/bench_preview
[ -x "$bench" ] || { echo "build bench_preview first: $bench not found" >&2; exit 2; }

source "$(dirname "$0")/common.sh"
photo=$work/photo.jpg

# Noise over a gradient gives the entropy of a real photograph; plasma would take minutes.
convert -size 6000x4000 gradient:navy-orange -attenuate 0.3 +noise Gaussian -quality 90 "$photo"
echo "picture: $(identify -format '%wx%h, %b' "$photo")"


ms_since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'; }
bench_ms() { "$bench" "$1" 1 | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p'; }

# The two decoders take turns, so that other load on the machine falls on both alike.
# djpeg's time includes starting a process; a tiny picture shows how much of it that is.
convert -size 8x8 xc:gray "$work/tiny.jpg"
djpeg -scale 1/8 "$photo" >/dev/null  # page cache warm for both
: >"$work/djpeg" >"$work/startup" >"$work/bench"
for _ in $(seq "$runs"); do
  start=$EPOCHREALTIME; djpeg -scale 1/8 "$photo" >/dev/null; ms_since "$start" >>"$work/djpeg"
  start=$EPOCHREALTIME; djpeg -scale 1/8 "$work/tiny.jpg" >/dev/null; ms_since "$start" >>"$work/startup"
  bench_ms "$photo" >>"$work/bench"
done
djpeg_median=$(median <"$work/djpeg")
startup_median=$(median <"$work/startup")
bench_median=$(median <"$work/bench")

echo "djpeg -scale 1/8: runs $runs, median $djpeg_median ms (of which process start-up about $startup_median ms)"
echo "bench_preview at 55x49 (loadPicture, file read included): runs $runs, median $bench_median ms"
selection=$build/bench/bench_selection
if [ -x "$selection" ]; then
  selection_median=$("$selection" "$photo" "$runs" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p')
  echo "selection to preview in the main window: runs $runs, median $selection_median ms"
  awk -v b="$selection_median" -v d="$djpeg_median" 'BEGIN {
    printf "ratio selection/djpeg: %.2f (goal <= 1.5) %s\n", b / d, (b / d <= 1.5 ? "ok" : "SLOWER THAN GOAL") }'
fi
awk -v b="$bench_median" -v d="$djpeg_median" -v s="$startup_median" 'BEGIN {
  r = b / d
  printf "ratio bench/djpeg: %.2f (goal <= 1.5) %s; without djpeg start-up: %.2f\n", r, (r <= 1.5 ? "ok" : "SLOWER THAN GOAL"), b / (d - s)
}'
