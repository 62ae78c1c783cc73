#!/usr/bin/env bash
# The check pass's shortcuts change nothing on the benchmark's files: the
# generator's small file, its copies with planted faults (sima_variant
# faults, the fourth in UTF-8), one road round all its lots and straight
# roads across them, and a map of one parcel with 2,500 holes, each filled
# by a parcel (hostile_gen holes). Each is checked by bench/check_bench
# with the shortcuts and without them (--exact); the two reports must be
# the same, byte for byte, and the faulty copies must have overlaps to
# report.
#
#   check_shortcuts_test.sh SIMA_GEN SIMA_VARIANT HOSTILE_GEN CHECK_BENCH WORKDIR
set -euo pipefail
gen=$1
variant=$2
hostile=$3
bench=$4
work=$5
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$gen" S . >/dev/null
inputs=(S)
for seed in 1 2 3 4; do
  "$variant" faults "$seed" S.sim "S_faults$seed.sim"
  inputs+=("S_faults$seed")
done
"$variant" ring 2000 S.sim S_road.sim
"$variant" roads 20 S.sim S_roads.sim
inputs+=(S_road S_roads)
inputs=("${inputs[@]/%/.sim}")
"$hostile" holes 2500 holes.xml
inputs+=(holes.xml)
overlap=$(printf '重なっています' | iconv -f UTF-8 -t CP932)
for file in "${inputs[@]}"; do
  name=${file%.*}
  mkdir "$name.with" "$name.exact"
  "$bench" "$file" "$name.with" >/dev/null
  "$bench" --exact "$file" "$name.exact" >/dev/null
  if ! cmp "$name.with/点検結果.csv" "$name.exact/点検結果.csv"; then
    echo "check_shortcuts_test: $file: the report differs without the shortcuts" >&2
    diff <(iconv -f CP932 -t UTF-8 "$name.with/点検結果.csv") \
         <(iconv -f CP932 -t UTF-8 "$name.exact/点検結果.csv") | head -20 >&2
    exit 1
  fi
  if [[ $name == S_faults* ]] && ! grep -q "$overlap" "$name.with/点検結果.csv"; then
    echo "check_shortcuts_test: $file: no overlap to compare" >&2
    exit 1
  fi
done
echo "check_shortcuts_test: ${#inputs[@]} reports the same with and without the shortcuts"
