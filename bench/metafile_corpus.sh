#!/usr/bin/env bash
# The metafile corpus and its comparison against LibreOffice.
#
# Makes metafiles with real generators from SVG pictures that Debian packages install,
# enlarged, and a few drawings of our own with text (bench/metafile_svgs.py; Inkscape:
# plain EMF and WMF; LibreOffice Draw: EMF with EMF+ and WMF) plus the tests' writer's
# pictures; draws each with Fennora (fitted into 800 x 800) and with
# LibreOffice (--convert-to png, in one batch, its page margins cut off); writes
# side-by-side contact sheets and a similarity score per file; and prints the speed
# ratio (Fennora's median drawing time a file against LibreOffice's batch time a file).
# The fuzz harness can then be seeded from the corpus:
#   build/fuzz/fuzz_metafile 10000 1 /tmp OUT/corpus
#
# Usage: bench/metafile_corpus.sh [OUT, default /tmp/fennora-metafile-bench] [SVGs per generator, default 40]
#        bench/metafile_corpus.sh OUT again    draws the corpus in OUT again with the current build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
build=${BUILD:-$here/../build}
out=${1:-/tmp/fennora-metafile-bench}
per=${2:-40}
again=false
[ "$per" = again ] && again=true

need=()
command -v soffice >/dev/null || need+=(libreoffice-draw libreoffice-impress)
command -v inkscape >/dev/null || need+=(inkscape)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
fi

if ! $again; then
rm -rf "$out"; mkdir -p "$out"/{svg,corpus,reference,fennora,sheets}
python3 "$here/metafile_svgs.py" "$out/svg" "$((2 * per))" >/dev/null

# LibreOffice gets a profile of its own, so that it runs beside any other instance.
export HOME="$work/home"; mkdir -p "$HOME"
lo=(soffice "-env:UserInstallation=file://$work/profile" --headless)
echo "Inkscape: EMF and WMF of $(ls "$out"/svg/ink/*-e.svg | wc -l) SVGs"
(cd "$out/svg/ink" && timeout 900 inkscape --export-type=emf ./*-e.svg >/dev/null 2>&1 || true)
(cd "$out/svg/ink" && timeout 900 inkscape --export-type=wmf ./*-w.svg >/dev/null 2>&1 || true)
mv "$out"/svg/ink/*.emf "$out"/svg/ink/*.wmf "$out/corpus/" 2>/dev/null || true
echo "LibreOffice Draw: EMF and WMF of $(ls "$out"/svg/lo/*-e.svg | wc -l) SVGs"
timeout 900 "${lo[@]}" --convert-to emf --outdir "$out/corpus" "$out"/svg/lo/*-e.svg >/dev/null 2>&1 || true
timeout 900 "${lo[@]}" --convert-to wmf --outdir "$out/corpus" "$out"/svg/lo/*-w.svg >/dev/null 2>&1 || true
"$build/bench/bench_metafile" write "$out/corpus"
count=$(ls "$out/corpus" | wc -l)
echo "corpus: $count metafiles ($(ls "$out"/corpus/*.emf | wc -l) EMF, $(ls "$out"/corpus/*.wmf | wc -l) WMF)"

echo "LibreOffice: PNG of every metafile, in one batch"
mkdir -p "$work/ref"
start=$(date +%s.%N)
timeout 3600 "${lo[@]}" --convert-to png --outdir "$work/ref" "$out"/corpus/* >/dev/null 2>&1 || true
end=$(date +%s.%N)
lo_ms=$(echo "($end - $start) * 1000 / $count" | bc -l)
for f in "$out"/corpus/*; do
  name=$(basename "$f"); png="$work/ref/${name%.*}.png"
  # The PNG is a page with the picture on it: cut the page's margins off.
  [ -f "$png" ] && convert "$png" -background white -flatten -trim +repage "$out/reference/$name.png" 2>/dev/null || true
done
echo "$lo_ms" >"$out/libreoffice-ms.txt"
fi
lo_ms=$(cat "$out/libreoffice-ms.txt")
rm -rf "$out/fennora" "$out/sheets"; mkdir -p "$out/fennora" "$out/sheets"

echo "Fennora: every metafile fitted into 800 x 800"
"$build/bench/bench_metafile" render "$out/corpus" "$out/fennora" "$out/reference" | tee "$out/scores.txt"
fennora_ms=$(awk '$1 == "TOTAL" { print $6 }' "$out/scores.txt")

echo "contact sheets: reference left, Fennora right"
mapfile -t names < <(ls "$out/corpus")
sheet=0
for ((k = 0; k < ${#names[@]}; k += 12)); do
  sheet=$((sheet + 1)); args=()
  for name in "${names[@]:k:12}"; do
    ref="$out/reference/$name.png"; [ -f "$ref" ] || ref="$out/fennora/$name.png"
    score=$(awk -v n="$name" '$1 == n { print $3 }' "$out/scores.txt")
    args+=(-label "LO $name" "$ref" -label "Fennora $score" "$out/fennora/$name.png")
  done
  montage "${args[@]}" -tile 4x -geometry 300x240+6+6 -pointsize 11 "$out/sheets/sheet-$(printf %02d $sheet).png"
done

alike=$(awk '$1 != "TOTAL" && $3 >= 0.9 { a++ } $1 != "TOTAL" { n++ } END { printf "%d of %d", a, n }' "$out/scores.txt")
printf 'similarity >= 0.90: %s files\n' "$alike"
printf 'LibreOffice %.1f ms a file (batch), Fennora %.1f ms a file: ratio %.3f\n' "$lo_ms" "$fennora_ms" \
  "$(echo "$fennora_ms / $lo_ms" | bc -l)"
echo "sheets in $out/sheets, scores in $out/scores.txt"
