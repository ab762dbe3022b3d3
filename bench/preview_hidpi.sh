#!/usr/bin/env bash
# The preview on a HiDPI screen: the Image tab's preview decode of a 24-megapixel JPEG at
# the device pixels it covers at ratio 2 (110x98) and 1.5 (83x74), against the same
# decode at ratio 1 (55x49) as the reference, taking turns in one run. JPEG's DCT
# scaling decodes 1/8 of the picture in each case, so the goal is a ratio <= 1.3.
# Usage: bench/preview_hidpi.sh [build-dir] [runs]   (needs imagemagick)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
runs=${2:-20}
bench=$build/bench/bench_preview
[ -x "$bench" ] || { echo "build bench_preview first: $bench not found" >&2; exit 2; }

source "$(dirname "$0")/common.sh"
photo=$work/photo.jpg
convert -size 6000x4000 gradient:navy-orange -attenuate 0.3 +noise Gaussian -quality 90 "$photo"
echo "picture: $(identify -format '%wx%h, %b' "$photo")"

bench_ms() { "$bench" "$photo" 1 "$1" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p'; }

bench_ms 1 >/dev/null  # page cache warm
: >"$work/r1" >"$work/r2" >"$work/r15"
for _ in $(seq "$runs"); do
  bench_ms 1 >>"$work/r1"
  bench_ms 2 >>"$work/r2"
  bench_ms 1.5 >>"$work/r15"
done
m1=$(median <"$work/r1")
m2=$(median <"$work/r2")
m15=$(median <"$work/r15")
echo "preview decode at ratio 1 (55x49): runs $runs, median $m1 ms"
echo "preview decode at ratio 1.5 (83x74): runs $runs, median $m15 ms"
echo "preview decode at ratio 2 (110x98): runs $runs, median $m2 ms"
awk -v a="$m2" -v b="$m15" -v r="$m1" 'BEGIN {
  printf "ratio 2 / ratio 1: %.2f (goal <= 1.3) %s\n", a / r, (a / r <= 1.3 ? "ok" : "SLOWER THAN GOAL")
  printf "ratio 1.5 / ratio 1: %.2f (goal <= 1.3) %s\n", b / r, (b / r <= 1.3 ? "ok" : "SLOWER THAN GOAL")
}'
