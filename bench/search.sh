#!/usr/bin/env bash
# Image search over 200,000 files in 20,000 folders: Fennora's Start Search beside
# `find -iname` and `fdfind -u` on the same tree in the same run, with the result sets
# compared; then how the time grows with a folder's subfolders and with a folder's files.
# Usage: bench/search.sh [BUILD_DIR] [RUNS] [FILES] [FOLDERS]   (default: build, 5, 200000, 20000)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
files=${3:-200000}
folders=${4:-20000}
bench=$build/bench/bench_search
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_search)"; exit 1; }
command -v fdfind >/dev/null || { echo "fdfind missing: bash scripts/install-deps.sh"; exit 1; }

source "$(dirname "$0")/common.sh"
tree=$work/tree
python3 "$here/search_tree.py" "$tree" "$files" "$folders" 1998

milliseconds() {  # runs the command once, prints its wall time
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}
run_find() {
    find "$1" -type f \( -iname '*.jpg' -o -iname '*.gif' -o -iname '*.bmp' -o -iname '*.dib' \
        -o -iname '*.wmf' -o -iname '*.emf' -o -iname '*.ico' -o -iname '*.cur' \)
}
run_fd() {
    fdfind -u -t f -e jpg -e gif -e bmp -e dib -e wmf -e emf -e ico -e cur . "$1"
}

run_find "$tree" | sort >"$work/find.txt"  # also warms the folder cache for every tool
run_fd "$tree" | sort >"$work/fd.txt"
"$bench" "$tree" 1 0 "$work/fennora-unsorted.txt" >/dev/null
sort "$work/fennora-unsorted.txt" >"$work/fennora.txt"
for tool in find fd; do
    if cmp -s "$work/fennora.txt" "$work/$tool.txt"; then
        echo "result set: same as $tool ($(wc -l <"$work/$tool.txt") files)"
    else
        echo "result set: DIFFERS from $tool"; diff "$work/fennora.txt" "$work/$tool.txt" | head -5
    fi
done

# Interleaved, so a busy neighbour slows every tool alike.
find_times=() fd_times=() fennora_times=() stalls=()
for _ in $(seq "$runs"); do
    find_times+=("$(milliseconds run_find "$tree")")
    fd_times+=("$(milliseconds run_fd "$tree")")
    out=$("$bench" "$tree" 1 0)
    fennora_times+=("$(echo "$out" | awk -F'[: ]+' '/^search median/ { print $3 }')")
    stalls+=("$(echo "$out" | awk -F'[: ]+' '/^longest stall/ { print $4 }')")
done
find_median=$(printf '%s\n' "${find_times[@]}" | median)
fd_median=$(printf '%s\n' "${fd_times[@]}" | median)
fennora_median=$(printf '%s\n' "${fennora_times[@]}" | median)
stall_median=$(printf '%s\n' "${stalls[@]}" | median)
stall_max=$(printf '%s\n' "${stalls[@]}" | sort -g | tail -1)
echo "tree: $files files in $folders folders, $runs runs each"
echo "find median: $find_median ms"
echo "fdfind -u median: $fd_median ms"
echo "fennora Start Search median: $fennora_median ms"
awk -v a="$fennora_median" -v f="$find_median" -v d="$fd_median" \
    'BEGIN { printf "ratio to find: %.2f (goal <= 1.0); ratio to fd: %.2f\n", a / f, a / d }'
echo "window's longest stall: median $stall_median ms, max $stall_max ms (goal <= 50)"

# Growth: one folder with N subfolders (a file in each), one folder with N files.
scale() {  # $1 wide|flat, $2 count -> fennora median ms and longest stall
    local dir=$work/$1-$2
    mkdir -p "$dir"
    if [ "$1" = wide ]; then
        (cd "$dir" && seq -f 'Folder %06g' "$2" | xargs -d '\n' mkdir \
            && seq -f 'Folder %06g/Pic.jpg' "$2" | xargs -d '\n' touch)
    else
        (cd "$dir" && seq -f 'Picture %06g.JPG' "$2" | xargs -d '\n' touch)
    fi
    find "$dir" >/dev/null
    "$bench" "$dir" "$runs" 0 | awk -F'[: ]+' '/^search median/ { m = $3 } /^longest stall/ { s = $4 }
        END { print m, s }'
}
for shape in wide flat; do
    if [ $shape = wide ]; then small=5000 large=10000 what=subfolders; else small=50000 large=100000 what=files; fi
    read -r t1 s1 <<<"$(scale $shape $small)"
    read -r t2 s2 <<<"$(scale $shape $large)"
    awk -v a="$t1" -v b="$t2" -v n1=$small -v n2=$large -v w=$what -v s1="$s1" -v s2="$s2" \
        'BEGIN { printf "one folder, %d %s: %.1f ms; %d: %.1f ms; growth x%.2f for x%.1f (stalls %s / %s ms)\n",
                 n1, w, a, n2, b, b / a, n2 / n1, s1, s2 }'
done
