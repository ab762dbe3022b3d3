#!/usr/bin/env bash
# Copies a 1 GB file to another folder on the same file system and to another file
# system, with Fennora's safe copy and with `cp` followed by `sync -f` (both flush the
# copy to the disk), rounds alternating, the first round of each discarded. `sync -f`
# flushes the whole file system, other programs' writes included, so `cp` followed by
# `sync FILE` (an fsync of the copy alone, as Fennora does) is measured beside it.
# Usage: bench/copy.sh [BUILD_DIR] [ROUNDS] [SIZE_MB] [OTHER_FS_FOLDER]
#   defaults: build, 6, 1024, /dev/shm (any folder on another file system)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-6}
size_mb=${3:-1024}
other_fs=${4:-/dev/shm}
bench=$build/bench/bench_copy
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_copy)"; exit 1; }

work=$(mktemp -d "$build/copybench.XXXXXX")
across=$(mktemp -d "$other_fs/copybench.XXXXXX")
trap 'rm -rf "$work" "$across"' EXIT
[ "$(stat -c %d "$work")" != "$(stat -c %d "$across")" ] || { echo "$other_fs is on the same file system"; exit 1; }
mkdir "$work/to"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$work/source.bin"
sync -f "$work/source.bin"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms_since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (e - s) * 1000 }'; }

measure() {  # folder label
    local folder=$1 label=$2 cp_times=() fsync_times=() our_times=()
    for round in $(seq "$rounds"); do
        rm -f "$folder/source.bin"; sync -f "$folder"
        start=$EPOCHREALTIME
        cp "$work/source.bin" "$folder/source.bin"
        sync -f "$folder/source.bin"
        t=$(ms_since "$start")
        [ "$round" -gt 1 ] && cp_times+=("$t")
        cmp -s "$work/source.bin" "$folder/source.bin" || { echo "cp copy differs"; exit 1; }

        rm -f "$folder/source.bin"; sync -f "$folder"
        start=$EPOCHREALTIME
        cp "$work/source.bin" "$folder/source.bin"
        sync "$folder/source.bin"
        t=$(ms_since "$start")
        [ "$round" -gt 1 ] && fsync_times+=("$t")

        rm -f "$folder/source.bin"; sync -f "$folder"
        start=$EPOCHREALTIME
        "$bench" "$work/source.bin" "$folder/source.bin" >/dev/null
        t=$(ms_since "$start")
        [ "$round" -gt 1 ] && our_times+=("$t")
        cmp -s "$work/source.bin" "$folder/source.bin" || { echo "Fennora's copy differs"; exit 1; }
    done
    cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
    fsync_median=$(printf '%s\n' "${fsync_times[@]}" | median)
    our_median=$(printf '%s\n' "${our_times[@]}" | median)
    echo "$label: medians cp+sync -f $cp_median ms, cp+fsync $fsync_median ms, Fennora $our_median ms"
    echo "  ($((rounds - 1)) rounds: cp+sync -f ${cp_times[*]}; cp+fsync ${fsync_times[*]}; Fennora ${our_times[*]})"
    awk -v o="$our_median" -v c="$cp_median" -v f="$fsync_median" -v l="$label" \
        'BEGIN { printf "%s ratio: %.2f against cp+sync -f (goal <= 1.1), %.2f against cp+fsync\n", l, o / c, o / f }'
}

echo "copying ${size_mb} MB"
measure "$work/to" "same file system"
measure "$across" "across file systems"
