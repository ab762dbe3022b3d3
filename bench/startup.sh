#!/usr/bin/env bash
# Start-up time of Fennora against qimgv, from exec to the main window mapped.
#
# Usage (from the repo root, after building): bash bench/startup.sh [rounds]
#   rounds   measured rounds, default 15; one warm-up round runs before them
#   BUILD_DIR  where fennora and bench/mapwait were built, default "build"
#
# Both programs run on a private Xvfb with no window manager, so a window is mapped
# the moment the program asks for it. Each round starts both programs once; the order
# swaps every round so that neither always benefits from the other's freshly cached
# shared libraries.
#
# Each program gets its own fresh HOME (and XDG folders inside it), created once
# for the whole run: the warm-up round writes whatever first-run settings it wants,
# and the measured rounds then see a remembered configuration, which is what a user
# starting the program for the hundredth time has.
set -euo pipefail

rounds=${1:-15}
build_dir=${BUILD_DIR:-build}
fennora="$build_dir/fennora"
fennora_caption="Quillet Fennora 98 1.0"  # the main window, not any window shown before it
mapwait="$build_dir/bench/mapwait"

[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "rounds must be a positive number" >&2; exit 2; }
for tool in "$fennora" "$mapwait"; do
  [ -x "$tool" ] || { echo "$tool is missing: build first (cmake --build $build_dir)" >&2; exit 2; }
done
for tool in Xvfb qimgv; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

source "$(dirname "$0")/common.sh"


make_home() {
  local home="$work/home-$1"
  mkdir -p "$home/.config" "$home/.cache" "$home/.local/share"
  mkdir -m 700 "$home/runtime"
  echo "$home"
}

start_xvfb
fennora_home=$(make_home fennora)
qimgv_home=$(make_home qimgv)

# Prints the milliseconds one start took. The program's output goes to a log.
measure() {
  local home=$1 title=$2
  shift 2
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime" \
    "$mapwait" --name "$title" -- "$@" 2>>"$work/programs.log" || {
    echo "no window from $* (see below)" >&2
    tail -n 20 "$work/programs.log" >&2
    exit 1
  }
}


fennora_times=()
qimgv_times=()
for round in $(seq 0 "$rounds"); do
  if ((round % 2 == 0)); then
    f=$(measure "$fennora_home" "$fennora_caption" "$fennora")
    q=$(measure "$qimgv_home" "qimgv" qimgv)
  else
    q=$(measure "$qimgv_home" "qimgv" qimgv)
    f=$(measure "$fennora_home" "$fennora_caption" "$fennora")
  fi
  if ((round == 0)); then
    printf 'warm-up   fennora %7s ms   qimgv %7s ms\n' "$f" "$q"
    continue
  fi
  printf 'round %2d  fennora %7s ms   qimgv %7s ms\n' "$round" "$f" "$q"
  fennora_times+=("$f")
  qimgv_times+=("$q")
done

fennora_median=$(median "${fennora_times[@]}")
qimgv_median=$(median "${qimgv_times[@]}")
echo "median over $rounds rounds:"
echo "  fennora  $fennora_median ms"
echo "  qimgv    $qimgv_median ms"
awk -v f="$fennora_median" -v q="$qimgv_median" 'BEGIN { printf "  ratio fennora/qimgv  %.2f\n", f / q }'
