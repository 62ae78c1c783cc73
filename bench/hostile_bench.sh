#!/usr/bin/env bash
# The hostile table of bench/RESULTS.md: each input of bench/hostile_gen at
# the size it was found at, converted once by sima2mif into a folder that
# holds a file of the user's; the outcome, the wall time, the peak resident
# memory, and whether a refusal left the folder as it was.
#
#   bench/hostile_bench.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=${1:?usage: hostile_bench.sh BUILD_DIR WORK_DIR}
work=${2:?usage: hostile_bench.sh BUILD_DIR WORK_DIR}
gen=$build/bench/hostile_gen
conv=$build/app/sima2mif
mkdir -p "$work"

export LC_ALL=C.UTF-8
size_of() { numfmt --to=si --suffix=B "$(du -s --apparent-size -B1 "$1" | cut -f1)"; }

# row NAME INPUT [OPTIONS...]
row() {
  local name=$1 input=$2
  shift 2
  local out=$work/out-$name
  rm -rf "$out" && mkdir -p "$out" && echo "the user's" >"$out/keep.txt"
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/$name.time" "$conv" -q "$@" -o "$out" "$input" \
    >"$work/$name.err" 2>&1 || status=$?
  read -r wall kb < <(tail -n 1 "$work/$name.time")
  local outcome folder
  if [ "$status" -eq 0 ]; then
    outcome="converted"
    folder="written"
  else
    local said
    said=$(head -n 1 "$work/$name.err" | sed 's/^sima2mif: [^ ]*: //')
    outcome="refused: ${said:0:70}"
    [ "$(ls "$out")" = keep.txt ] && folder="unchanged" || folder="CHANGED"
  fi
  printf '| %s | %s | %s | %s | %.0f | %s |\n' "$name" "$(size_of "$input")" "$outcome" "$wall" \
    "$(echo "$kb / 1024" | bc -l)" "$folder"
}

[ -f "$work/nested.zip" ] || "$gen" nested 1900000000 "$work/nested.zip"
[ -f "$work/newlines.xml" ] || "$gen" newlines 100000000 "$work/newlines.xml"
[ -f "$work/newlines.zip" ] || "$gen" newlines-zip 1800000000 "$work/newlines.zip"
[ -f "$work/xmlns.xml" ] || "$gen" xmlns 100000 "$work/xmlns.xml"
[ -f "$work/xmlns-large.xml" ] || "$gen" xmlns 1400000 "$work/xmlns-large.xml"
[ -f "$work/overlaps.xml" ] || "$gen" overlaps 20000 "$work/overlaps.xml"
[ -f "$work/chiban.zip" ] || "$gen" chiban-zip 1073741824 "$work/chiban.zip"
[ -f "$work/chiban.xml" ] || "$gen" chiban 100000000 "$work/chiban.xml"
[ -f "$work/empty.xml" ] || "$gen" empty 40000000 "$work/empty.xml"
[ -f "$work/holes.xml" ] || "$gen" holes 30000 "$work/holes.xml"
[ -f "$work/map.xml" ] || "$gen" map 20000 "$work/map.xml"
mkdir -p "$work/batch"
for n in 1 2 3; do cp "$work/nested.zip" "$work/batch/town$n.zip"; done

echo "| input | size | outcome | wall s | peak MiB | output folder |"
echo "|---|---|---|---|---|---|"
row "nested: 4 levels of ZIPs, 1.9 GB of padding" "$work/nested.zip"
row "the same three times, --each -j 3" "$work/batch" --each -j 3
row "the same three times, --each -j 8" "$work/batch" --each -j 8
row "100 MB of line ends in a map" "$work/newlines.xml"
row "1.8 GB of line ends in a ZIP" "$work/newlines.zip"
row "100,000 xmlns on the root, 10,000 elements" "$work/xmlns.xml"
row "1,400,000 xmlns on the root, 140,000 elements" "$work/xmlns-large.xml"
row "20,000 parcels that all overlap" "$work/overlaps.xml"
row "a 1 GiB 地番 in a ZIP" "$work/chiban.zip"
row "a 100 MB 地番 (bare XML)" "$work/chiban.xml"
row "40 MB of empty elements" "$work/empty.xml"
row "one parcel of 30,000 holes, each filled by a parcel" "$work/holes.xml"
row "a plain map of 20,000 parcels (for scale)" "$work/map.xml"
