#!/usr/bin/env bash
# Holds Down (30 ms repeat) through 100 baseline JPEGs of 6000 x 4000 in the Image tab's
# preview loader, against one preview decode measured in the same run. Goals: a new
# picture at least every 250 ms during the hold, the last one within 200 ms of release.
# Usage: bench/heldkey.sh [build-dir] [runs] [pictures]   (needs imagemagick)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
runs=${2:-5}
count=${3:-100}
bench=$build/bench/bench_heldkey
[ -x "$bench" ] || { echo "build bench_heldkey first: $bench not found" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Four distinct photographs, linked under 100 names: the decode work is the same as
# for 100 different files, without a gigabyte of test data.
for i in 1 2 3 4; do
  convert -size 6000x4000 gradient:navy-orange -attenuate 0.$((i + 1)) +noise Gaussian -quality 90 \
    "$work/source$i.jpg"
done
echo "pictures: $(identify -format '%wx%h, %b' "$work/source1.jpg") each"
for n in $(seq -w 1 "$count"); do ln "$work/source$(((10#$n % 4) + 1)).jpg" "$work/photo$n.jpg"; done
cat "$work"/source*.jpg >/dev/null  # page cache warm
"$bench" "$runs" 30 "$work"/photo*.jpg
