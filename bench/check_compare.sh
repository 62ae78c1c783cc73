#!/usr/bin/env bash
# Converts the check pass's benchmark inputs and keeps everything the
# conversions write, or compares it byte for byte with what was kept: so
# that a change to the checker (or to a reader's findings) can be shown to
# leave every finding, table and map as it was.
#
#   bench/check_compare.sh save DIR       (DIR must not exist)
#   bench/check_compare.sh compare DIR    (exit status 1 when anything differs)
#
# The inputs, made once into the data directory by sima_gen and
# sima_variant:
#   L              the benchmark's largest file (999,999 points)
#   M_faults1..4   copies of M with planted faults (sima_variant faults;
#                  the fourth in UTF-8 with characters CP932 cannot hold)
#   M_road         M and one road of 5,000 corners round all its lots
#   M_roads        M and 200 straight roads across it
# Each is converted on its own by `sima2mif --area --zone 9 -o OUT FILE`,
# run in the data directory so that the reports name the file alike. Kept
# for each: the six tables, 点検結果.csv, 筆面積.csv, the map 調査後.svg, and
# what the program printed (stdout, stderr).
#
# Environment: BUILD_DIR (default build), BENCH_DATA (default
# BUILD_DIR/bench-data), SIMA2MIF (the program to run, default the build's;
# for instance a copy of an earlier build's, to save its outputs).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DATA:-$build/bench-data}

usage() {
  echo "usage: $0 save|compare DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
mode=$1
dir=$2
case $mode in
  save) [ ! -e "$dir" ] || { echo "$dir exists already" >&2; exit 2; } ;;
  compare) [ -d "$dir" ] || { echo "$dir: no saved outputs" >&2; exit 2; } ;;
  *) usage ;;
esac
mkdir -p "$(dirname "$dir")"
dir=$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")

cmake --build "$build" --target sima2mif sima_gen sima_variant >/dev/null
program=${SIMA2MIF:-$build/app/sima2mif}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

mkdir -p "$data"
cd "$data"
[ -f L.sim ] || "$build/bench/sima_gen" L . >/dev/null
[ -f M.sim ] || "$build/bench/sima_gen" M . >/dev/null
for seed in 1 2 3 4; do
  [ -f "M_faults$seed.sim" ] || "$build/bench/sima_variant" faults "$seed" M.sim "M_faults$seed.sim"
done
[ -f M_road.sim ] || "$build/bench/sima_variant" ring 5000 M.sim M_road.sim
[ -f M_roads.sim ] || "$build/bench/sima_variant" roads 200 M.sim M_roads.sim

inputs=(L M_faults1 M_faults2 M_faults3 M_faults4 M_road M_roads)
if [ "$mode" = save ]; then
  out=$dir
  mkdir -p "$out"
else
  out=$(mktemp -d "$data/compare.XXXXXX")
  trap 'rm -rf "$out"' EXIT
fi

differ=0
for input in "${inputs[@]}"; do
  mkdir "$out/$input"
  status=0
  "$program" --area --zone 9 -o "$out/$input" "$input.sim" >"$out/$input/stdout" \
    2>"$out/$input/stderr" || status=$?
  echo "$status" >"$out/$input/status"
  # The summary names the output folder: keep the folder's own name only.
  sed -i "s|$out/||g" "$out/$input/stdout" "$out/$input/stderr"
  if [ "$mode" = compare ]; then
    if diff -rq "$dir/$input" "$out/$input"; then
      echo "$input: the same ($(ls "$out/$input" | wc -l) files)"
    else
      differ=1
    fi
  else
    echo "$input: saved ($(ls "$out/$input" | wc -l) files, status $status)"
  fi
done
exit $differ
