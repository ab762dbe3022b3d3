#!/usr/bin/env bash
# Exec to mapped window with a 6000 x 4000 photograph on the command line: Fennora
# (the picture in the viewer panel when the window maps) beside feh and qimgv, which
# also map with the picture decoded. Goal: no slower than the faster of the two.
#
# Usage (from the repo root, after building): bash bench/viewer_startup.sh [rounds]
#   BUILD_DIR  where fennora and bench/mapwait were built, default "build"
#
# All three run on a private Xvfb with no window manager, each with a fresh HOME made
# once for the run; a warm-up round comes first, and the order turns every round.
set -euo pipefail

rounds=${1:-11}
build_dir=${BUILD_DIR:-build}
fennora="$build_dir/fennora"
mapwait="$build_dir/bench/mapwait"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "rounds must be a positive number" >&2; exit 2; }
for tool in "$fennora" "$mapwait"; do
  [ -x "$tool" ] || { echo "$tool is missing: build first (cmake --build $build_dir)" >&2; exit 2; }
done
for tool in Xvfb feh qimgv convert; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

source "$(dirname "$0")/common.sh"

start_xvfb

photo=$work/photo.jpg
convert -size 6000x4000 gradient:navy-orange -attenuate 0.3 +noise Gaussian -quality 90 "$photo"

make_home() {
  local home="$work/home-$1"
  mkdir -p "$home/.config" "$home/.cache" "$home/.local/share"
  mkdir -m 700 "$home/runtime"
  echo "$home"
}
declare -A homes=([fennora]=$(make_home fennora) [feh]=$(make_home feh) [qimgv]=$(make_home qimgv))
declare -A titles=([fennora]="Quillet Fennora 98 1.0" [feh]="photo.jpg" [qimgv]="photo.jpg")
declare -A commands=([fennora]="$fennora" [feh]=feh [qimgv]=qimgv)
declare -A times=([fennora]="" [feh]="" [qimgv]="")

measure() {
  local name=$1 home=${homes[$1]}
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime" \
    "$mapwait" --name "${titles[$name]}" -- "${commands[$name]}" "$photo" 2>>"$work/programs.log" || {
    echo "no window from $name" >&2; tail -n 20 "$work/programs.log" >&2; exit 1; }
}

orders=("fennora feh qimgv" "feh qimgv fennora" "qimgv fennora feh")
for round in $(seq 0 "$rounds"); do
  line="round $round"
  for name in ${orders[$((round % 3))]}; do
    t=$(measure "$name")
    line+="  $name $t ms"
    ((round == 0)) || times[$name]+="$t "
  done
  echo "$line"
done
f=$(median ${times[fennora]}); e=$(median ${times[feh]}); q=$(median ${times[qimgv]})
echo "median over $rounds rounds: fennora $f ms, feh $e ms, qimgv $q ms"
awk -v f="$f" -v e="$e" -v q="$q" 'BEGIN { best = (e < q) ? e : q
  printf "ratio fennora / faster of feh and qimgv: %.2f (goal <= 1.0) %s\n", f / best, (f <= best ? "ok" : "SLOWER THAN GOAL") }'
