#!/usr/bin/env bash
# A 6000 x 4000 photograph in the viewer panel, each open in a fresh process:
#   at natural size against `djpeg` decoding the whole picture to /dev/null,
#   stretched to the panel against `djpeg -scale 1/8`,
# and one arrow step of the scroll bar at natural size (goal: under a 16 ms frame).
#
# Usage (from the repo root, after building): bash bench/viewer.sh [build dir] [runs]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
runs=${2:-11}
bench=$build/bench/bench_viewer
[ -x "$bench" ] || { echo "build bench_viewer first: $bench not found" >&2; exit 2; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

source "$(dirname "$0")/common.sh"
photo=$work/photo.jpg
convert -size 6000x4000 gradient:navy-orange -attenuate 0.3 +noise Gaussian -quality 90 "$photo"
echo "picture: $(identify -format '%wx%h, %b' "$photo")"

ms_since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'; }
# Prints "shown whole": the part in view painted, and the whole picture decoded.
shown_ms() { "$bench" open "$photo" "$1" | sed -n 's/.* in \([0-9.]*\) ms/\1/p' | paste -sd' '; }

djpeg "$photo" >/dev/null  # page cache warm for both
: >"$work/djpeg" >"$work/djpeg8" >"$work/natural" >"$work/whole" >"$work/stretched"
for _ in $(seq "$runs"); do
  start=$EPOCHREALTIME; djpeg -outfile /dev/null "$photo"; ms_since "$start" >>"$work/djpeg"
  read -r shown whole < <(shown_ms natural); echo "$shown" >>"$work/natural"; echo "$whole" >>"$work/whole"
  start=$EPOCHREALTIME; djpeg -scale 1/8 -outfile /dev/null "$photo"; ms_since "$start" >>"$work/djpeg8"
  shown_ms stretched | cut -d' ' -f1 >>"$work/stretched"
done
report() {  # name, reference name, file, reference file
  local m r
  m=$(median <"$3"); r=$(median <"$4")
  awk -v n="$1" -v rn="$2" -v m="$m" -v r="$r" -v runs="$runs" 'BEGIN {
    printf "%s: median %.1f ms; %s: median %.1f ms; ratio %.2f (goal <= 1.5) %s [runs %d]\n",
      n, m, rn, r, m / r, (m / r <= 1.5 ? "ok" : "SLOWER THAN GOAL"), runs }'
}
report "natural size, open to painted" "djpeg full decode" "$work/natural" "$work/djpeg"
report "natural size, open to whole picture decoded" "djpeg full decode" "$work/whole" "$work/djpeg"
report "stretched, open to painted" "djpeg -scale 1/8" "$work/stretched" "$work/djpeg8"
"$bench" scroll "$photo" 200
