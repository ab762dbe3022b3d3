#!/usr/bin/env bash
# The Image tab's file list showing a folder of 20,000 files (11,250 of them pictures),
# against `find` listing the same pictures, filtered by the same patterns, in the same run.
#
# Usage: bench/filelist.sh [BUILD_DIR] [RUNS]   (default: build, 15)
#
# Printed for the list, each a median over RUNS:
#   first read   the first setPath in a fresh bench_filelist process (one process per run);
#   warm read    the reads after it in one process (RUNS of them).
# Both include the view's layout. The folder is given once as an absolute path and once
# relative to the working directory. The references run as fresh processes every time:
#   find         find DIR -maxdepth 1 -type f ( -iname '*.jpg' -o ... ) ! -name '.*'
#   find | sort  the same, sorted ignoring case as the list is (LC_ALL=C.UTF-8 sort -f).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-15}
bench=$(cd "$build" && pwd)/bench/bench_filelist
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_filelist)"; exit 1; }

source "$(dirname "$0")/common.sh"
folder=$work/mixed
mkdir "$folder"
# Picture suffixes in both cases among sound, video and text files, as a real folder mixes them.
suffixes=(jpg JPG gif bmp Dib wmf emf ico cur txt mp3 WAV mid avi doc png)
for i in $(seq 0 19999); do
    printf '%s/File_%05d.%s\n' "$folder" "$i" "${suffixes[i % ${#suffixes[@]}]}"
done | xargs -d '\n' touch

milliseconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", (e - s) * 1000 }'; }

find_pictures() {
    find "$folder" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.gif' -o -iname '*.bmp' \
        -o -iname '*.dib' -o -iname '*.wmf' -o -iname '*.emf' -o -iname '*.ico' -o -iname '*.cur' \) \
        ! -name '.*'
}

# Prints the median wall time of a command run $runs times, in milliseconds.
time_command() {
    local times=() start end
    for _ in $(seq "$runs"); do
        start=$EPOCHREALTIME
        "$@" >/dev/null
        end=$EPOCHREALTIME
        times+=("$(milliseconds "$start" "$end")")
    done
    printf '%s\n' "${times[@]}" | median
}

sorted_pictures() { find_pictures | LC_ALL=C.UTF-8 sort -f; }

# Prints "first warm" medians for the folder as given (from the folder's parent).
time_list() {
    local given=$1 firsts=() output
    for _ in $(seq "$runs"); do
        output=$(cd "$work" && "$bench" "$given" 1)
        firsts+=("$(echo "$output" | awk -F': ' '/^first setPath\+layout/ { print $2 + 0 }')")
    done
    output=$(cd "$work" && "$bench" "$given" "$runs")
    listed=$(echo "$output" | awk -F': ' '/^files listed/ { print $2 }')
    [ "$listed" = "$expected" ] || { echo "the list showed $listed files, find $expected" >&2; exit 1; }
    echo "$(printf '%s\n' "${firsts[@]}" | median) $(echo "$output" | awk -F': ' '/^setPath\+layout median/ { print $2 + 0 }')"
}

expected=$(find_pictures | wc -l)
find_pictures >/dev/null  # the folder's entries in the cache for everyone
find_ms=$(time_command find_pictures)
sorted_ms=$(time_command sorted_pictures)
read -r abs_first abs_warm <<<"$(time_list "$folder")"
read -r rel_first rel_warm <<<"$(time_list mixed)"

echo "pictures listed: $expected of 20000 files; medians over $runs runs"
printf '  %-34s %8.2f ms\n' "find (fresh process)" "$find_ms" "find | sort -f (fresh processes)" "$sorted_ms"
for row in "absolute folder:$abs_first:$abs_warm" "relative folder:$rel_first:$rel_warm"; do
    IFS=: read -r name first warm <<<"$row"
    printf '  %-34s %8.2f ms   /find %.2f   /find|sort %.2f\n' "list, $name, first read" "$first" \
        "$(awk -v a="$first" -v b="$find_ms" 'BEGIN { print a / b }')" \
        "$(awk -v a="$first" -v b="$sorted_ms" 'BEGIN { print a / b }')"
    printf '  %-34s %8.2f ms   /find %.2f   /find|sort %.2f\n' "list, $name, warm read" "$warm" \
        "$(awk -v a="$warm" -v b="$find_ms" 'BEGIN { print a / b }')" \
        "$(awk -v a="$warm" -v b="$sorted_ms" 'BEGIN { print a / b }')"
done
