#!/usr/bin/env bash
# What a big start folder adds to Fennora's start, against `ls -1` of the same folder.
#
# Usage (from the repo root, after building): bash bench/startfolder.sh [rounds] [sizes...]
#   rounds   measured rounds, default 9; one warm-up round runs before them
#   sizes    folder sizes in files, default 20000 100000 200000
#   BUILD_DIR  where fennora and bench/mapwait were built, default "build"
#
# Fennora starts in each folder (its working directory is where its lists start) on a
# private Xvfb, timed from exec to the main window mapped (bench/mapwait), with its
# resident and peak memory at that moment. The extra time and memory of a folder are
# its medians less those of an empty folder. The reference is
# `LC_ALL=C.UTF-8 ls -1 FOLDER >/dev/null` timed as a whole process in the same rounds.
# Each round visits the folders in turn, so a slow spell of a shared machine spreads
# over all of them.
set -euo pipefail

rounds=${1:-9}
shift || true
sizes=("${@:-20000 100000 200000}")
read -r -a sizes <<<"${sizes[*]}"
build_dir=${BUILD_DIR:-build}
fennora=$(cd "$build_dir" && pwd)/fennora
mapwait=$(cd "$build_dir" && pwd)/bench/mapwait
caption="Quillet Fennora 98 1.0"

[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "rounds must be a positive number" >&2; exit 2; }
for tool in "$fennora" "$mapwait"; do
  [ -x "$tool" ] || { echo "$tool is missing: build first (cmake --build $build_dir)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }

source "$(dirname "$0")/common.sh"


# Pictures, music, sound, video and other files, so every pane has something to list.
make_folder() {
  local folder=$work/files-$1
  mkdir "$folder"
  local suffixes=(jpg JPG gif bmp wav mid avi txt mp3 doc png pdf)
  (cd "$folder" && for ((i = 0; i < $1; i++)); do
    printf 'Photo_%06d.%s\n' "$i" "${suffixes[i % ${#suffixes[@]}]}"
  done | xargs -d '\n' touch)
  echo "$folder"
}

home=$work/home
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share"
mkdir -m 700 "$home/runtime"

# Prints "ms rss_kib peak_kib" for one start in the given folder.
measure_fennora() {
  (cd "$1" && env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime" \
    FENNORA_AUDIO_SINK=fakesink "$mapwait" --memory --name "$caption" -- "$fennora" 2>>"$work/fennora.log") || {
    echo "no window from fennora (see below)" >&2
    tail -n 20 "$work/fennora.log" >&2
    exit 1
  }
}

measure_ls() {
  local start=$EPOCHREALTIME
  LC_ALL=C.UTF-8 ls -1 "$1" >/dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}


start_xvfb
empty=$work/empty
mkdir "$empty"
folders=("$empty")
for size in "${sizes[@]}"; do folders+=("$(make_folder "$size")"); done

declare -A times rss peak ls_times
for round in $(seq 0 "$rounds"); do
  for folder in "${folders[@]}"; do
    read -r ms kib peak_kib <<<"$(measure_fennora "$folder")"
    l=$(measure_ls "$folder")
    ((round == 0)) && continue
    times[$folder]+="$ms "
    rss[$folder]+="$kib "
    peak[$folder]+="$peak_kib "
    ls_times[$folder]+="$l "
  done
done

# shellcheck disable=SC2086
{
  empty_ms=$(median ${times[$empty]})
  empty_rss=$(median ${rss[$empty]})
  empty_peak=$(median ${peak[$empty]})
}
echo "medians over $rounds rounds; empty folder: $empty_ms ms to the mapped window, $((empty_rss / 1024)) MiB resident"
printf '%8s %10s %10s %7s %13s %13s %12s\n' files "extra ms" "ls -1 ms" ratio "ms/1000 files" "extra MiB" "extra peak"
for index in "${!sizes[@]}"; do
  folder=${folders[index + 1]}
  size=${sizes[index]}
  # shellcheck disable=SC2086
  ms=$(median ${times[$folder]})
  # shellcheck disable=SC2086
  l=$(median ${ls_times[$folder]})
  # shellcheck disable=SC2086
  r=$(median ${rss[$folder]})
  # shellcheck disable=SC2086
  p=$(median ${peak[$folder]})
  awk -v n="$size" -v ms="$ms" -v e="$empty_ms" -v l="$l" -v r="$r" -v er="$empty_rss" -v p="$p" -v ep="$empty_peak" \
    'BEGIN { x = ms - e; printf "%8d %10.1f %10.1f %7.2f %13.2f %13.1f %12.1f\n", n, x, l, x / l, x / n * 1000, (r - er) / 1024, (p - ep) / 1024 }'
done
