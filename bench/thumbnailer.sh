#!/usr/bin/env bash
# fennora-thumbnailer as file managers run it.
#  1. exec to exit on a tiny WMF at 128 px: plain (goal: at most 30 ms) and inside a
#     bubblewrap sandbox laid out as GNOME's thumbnail factory lays it out, only /usr
#     and the loader's cache visible (goal: at most 100 ms); /bin/true in the same
#     sandbox shows what the sandbox itself costs.
#  2. with a corpus folder of .wmf / .emf files: the time per thumbnail at 256 px, one
#     process per file as a file manager runs it, against LibreOffice converting the same
#     files to PNG in one batch (goal: ratio at most 0.1). LibreOffice is installed here
#     when missing (bench only).
# Usage: bench/thumbnailer.sh [corpus-folder] [build-dir] [runs]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-}
build=${2:-$repo/build}
runs=${3:-30}
thumbnailer=$build/fennora-thumbnailer
[ -x "$thumbnailer" ] || { echo "build first: $thumbnailer not found" >&2; exit 2; }
command -v bwrap >/dev/null || { echo "bubblewrap is needed (scripts/install-deps.sh)" >&2; exit 2; }

source "$(dirname "$0")/common.sh"
ms_since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'; }

# A placeable WMF: one red rectangle on a 1 x 1 inch box.
python3 - "$work/tiny.wmf" <<'PY'
import struct, sys
records = [
    struct.pack('<IHHHHI', 7, 0x02FC, 0, 0xFF, 0, 0),            # CreateBrushIndirect red
    struct.pack('<IHH', 4, 0x012D, 0),                           # SelectObject 0
    struct.pack('<IHhhhh', 7, 0x041B, 1000, 1000, 0, 0),         # Rectangle
    struct.pack('<IH', 3, 0),                                    # EOF
]
body = b''.join(records)
header = struct.pack('<HHHIHI', 1, 9, 0x300, (18 + len(body)) // 2, 1, 4)
key = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 1000, 1000, 1000, 0)
checksum = 0
for (word,) in struct.iter_unpack('<H', key[:20]):
    checksum ^= word
open(sys.argv[1], 'wb').write(key + struct.pack('<H', checksum) + header + body)
PY

sandbox() {
  bwrap --ro-bind /usr /usr --ro-bind /etc/ld.so.cache /etc/ld.so.cache \
    --symlink usr/lib /lib --symlink usr/lib64 /lib64 --symlink usr/bin /bin --symlink usr/sbin /sbin \
    --ro-bind "$work/prefix" /usr/local \
    --proc /proc --dev /dev --tmpfs /tmp --bind "$work/out" /tmp/out --ro-bind "$work/tiny.wmf" /tmp/in.wmf \
    --unshare-all --die-with-parent --clearenv --setenv PATH /usr/bin --chdir / "$@"
}
mkdir -p "$work/out"
# Installed as a file manager finds it, under a prefix the sandbox shows as /usr/local.
cmake --install "$build" --prefix "$work/prefix" --component thumbnailer >/dev/null

: >"$work/plain" >"$work/boxed" >"$work/true"
for _ in $(seq "$runs"); do
  start=$EPOCHREALTIME; "$thumbnailer" -s 128 "$work/tiny.wmf" "$work/out/t.png"; ms_since "$start" >>"$work/plain"
  start=$EPOCHREALTIME; sandbox /usr/local/bin/fennora-thumbnailer -s 128 /tmp/in.wmf /tmp/out/t.png; ms_since "$start" >>"$work/boxed"
  start=$EPOCHREALTIME; sandbox /bin/true; ms_since "$start" >>"$work/true"
done
echo "tiny WMF, exec to exit, median of $runs:"
echo "  plain:             $(median <"$work/plain") ms (goal <= 30)"
echo "  in the sandbox:    $(median <"$work/boxed") ms (goal <= 100)"
echo "  /bin/true boxed:   $(median <"$work/true") ms (the sandbox's own cost)"

[ -n "$corpus" ] || { echo "no corpus folder given: per-file comparison skipped"; exit 0; }
mapfile -t pictures < <(find "$corpus" -maxdepth 1 -type f \( -iname '*.wmf' -o -iname '*.emf' \) | sort)
[ ${#pictures[@]} -gt 0 ] || { echo "no .wmf or .emf files in $corpus" >&2; exit 2; }
if ! command -v soffice >/dev/null; then
  echo "installing LibreOffice Draw for the reference..."
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libreoffice-draw >/dev/null
fi

mkdir -p "$work/ours" "$work/theirs"
failed=0
start=$EPOCHREALTIME
for picture in "${pictures[@]}"; do
  "$thumbnailer" -s 256 "$picture" "$work/ours/$(basename "$picture").png" 2>/dev/null || failed=$((failed + 1))
done
ours=$(ms_since "$start")
# A first run starts LibreOffice's profile; only the second is timed.
soffice --headless -env:UserInstallation="file://$work/lo" --convert-to png --outdir "$work/theirs" "${pictures[0]}" >/dev/null 2>&1 || true
start=$EPOCHREALTIME
soffice --headless -env:UserInstallation="file://$work/lo" --convert-to png --outdir "$work/theirs" "${pictures[@]}" >/dev/null 2>&1 || true
theirs=$(ms_since "$start")
count=${#pictures[@]}
awk -v o="$ours" -v t="$theirs" -v n="$count" -v f="$failed" 'BEGIN {
  printf "corpus of %d files (%d refused by the thumbnailer)\n", n, f
  printf "  fennora-thumbnailer: %.1f ms a file\n", o / n
  printf "  LibreOffice batch:   %.1f ms a file\n", t / n
  printf "  ratio: %.3f (goal <= 0.1)\n", o / t }'
