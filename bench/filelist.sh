#!/usr/bin/env bash
# Compares showing a folder of 20,000 files in the file list with `ls -1` of the same folder.
# Usage: bench/filelist.sh [BUILD_DIR] [RUNS]   (default: build, 15)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-15}
bench=$build/bench/bench_filelist
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_filelist)"; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# Picture suffixes in both cases among sound, video and text files, as a real folder mixes them.
suffixes=(jpg JPG gif bmp Dib wmf emf ico cur txt mp3 WAV mid avi doc png)
for i in $(seq 0 19999); do
    printf '%s/File_%05d.%s\n' "$folder" "$i" "${suffixes[i % ${#suffixes[@]}]}"
done | xargs -d '\n' touch

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ls -1 "$folder" >/dev/null  # warm the folder cache for both
ls_times=()
for _ in $(seq "$runs"); do
    start=$EPOCHREALTIME
    ls -1 "$folder" >/dev/null
    end=$EPOCHREALTIME
    ls_times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }')")
done
ls_median=$(printf '%s\n' "${ls_times[@]}" | median)

bench_output=$("$bench" "$folder" "$runs")
echo "$bench_output"
list_median=$(echo "$bench_output" | awk -F': ' '/^setPath\+layout median/ { print $2 + 0 }')

echo "ls -1 median: $ls_median ms"
echo "file list (setPath+layout) median: $list_median ms"
awk -v l="$list_median" -v s="$ls_median" 'BEGIN { printf "ratio: %.2f (goal <= 2)\n", l / s }'
