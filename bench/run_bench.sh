#!/usr/bin/env bash
# Times sima2mif against GDAL's ogr2ogr on the same synthetic data.
#
#   bench/run_bench.sh [-n RUNS] [S|M|L|all|POINTS|FILE.sim ...]   (default: all)
#
# For each size the generator (sima_gen) writes a SIMA file and the same
# points and parcels as CSV files, once, into the data directory; POINTS
# is a point count from 20 to 999,999 (250000 makes a file of 26 MB). A SIMA
# file of your own is compared with the CSV files in FILE_csv/ beside it
# (WKT geometry in a column named WKT; a .csvt file of column types each if
# you like), for instance with what sima2mif wrote from it. Then, after
# one warm-up run of each, the two conversions run in turn, RUNS times each
# (default 5):
#   ours: sima2mif -q -o OUT SIZE.sim              (SIMA -> six MIF/MID files)
#   GDAL: ogr2ogr -f "MapInfo File" -lco ENCODING=CP932 ... OUT SIZE_csv
#                                                  (CSV  -> six MIF/MID files)
# and the script prints the medians: wall time, processor time (user +
# sys), input MB/s (each program's own input), peak resident memory, and
# the median of the per-pair ratios GDAL/ours of the wall times, and the
# load average before and after. The figures are measurements, not
# pass/fail checks.
#
# Environment: BUILD_DIR (default build), BENCH_DATA (default
# BUILD_DIR/bench-data; it needs about 500 MB for L), SIMA2MIF (the
# executable to time; default BUILD_DIR/app/sima2mif).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DATA:-$build/bench-data}
runs=5

usage() {
  echo "usage: $0 [-n RUNS] [S|M|L|all|POINTS|FILE.sim ...]" >&2
  exit 2
}

sizes=()
while [ $# -gt 0 ]; do
  case $1 in
    -n) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    S|M|L) sizes+=("$1"); shift ;;
    all) sizes+=(S M L); shift ;;
    [1-9]*) [[ $1 =~ ^[1-9][0-9]*$ ]] && (($1 >= 20 && $1 <= 999999)) || usage
            sizes+=("$1"); shift ;;
    *.sim) [ -f "$1" ] && [ -d "${1%.sim}_csv" ] || { echo "$1 or ${1%.sim}_csv/ missing" >&2; exit 2; }
           sizes+=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"); shift ;;
    *) usage ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(S M L)
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage

command -v ogr2ogr >/dev/null || { echo "ogr2ogr not found (Debian package gdal-bin)" >&2; exit 1; }
if [ ! -d "$build" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target sima2mif sima_gen timed_run >/dev/null
ours_bin=${SIMA2MIF:-$build/app/sima2mif}
gen=$build/bench/sima_gen
timer=$build/bench/timed_run

mkdir -p "$data"
work=$(mktemp -d "$data/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs a command under the timer; prints "WALL RSS_KB CPU"; stops on failure.
timed() {
  local log=$work/timed.log
  if ! "$timer" "$@" >"$work/out.log" 2>"$log"; then
    echo "failed: $*" >&2
    cat "$work/out.log" "$log" >&2
    exit 1
  fi
  sed -n 's/^timed_run: wall=\([0-9.]*\) user=\([0-9.]*\) sys=\([0-9.]*\) maxrss_kb=\([0-9]*\) status=0$/\1 \4 \2 \3/p' "$log" |
    awk '{ printf "%s %s %.6f\n", $1, $2, $3 + $4 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours() { rm -rf "$work/ours"; mkdir "$work/ours"; timed "$ours_bin" -q -o "$work/ours" "$sim"; }
gdal() {
  rm -rf "$work/gdal"
  timed ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF -lco ENCODING=CP932 \
    -oo KEEP_GEOM_COLUMNS=NO "$work/gdal" "$csv"
}

echo "machine: $(uname -srm), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "date:    $(date '+%Y-%m-%d %H:%M %Z'); $runs runs of each after one warm-up; medians"
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes) before the runs"
echo "$("$ours_bin" --version 2>/dev/null | head -1 || true); $(ogr2ogr --version)"
echo
printf '%-6s %8s %8s %8s %6s %7s | %8s %8s %8s %6s %7s | %9s\n' \
  size "SIMA MB" "ours s" "CPU s" "MB/s" "RSS MB" "CSV MB" "GDAL s" "CPU s" "MB/s" "RSS MB" \
  "GDAL/ours"

for size in "${sizes[@]}"; do
  if [[ $size == *.sim ]]; then
    sim=$size
    csv=${size%.sim}_csv
    size=$(basename "$size" .sim)
  else
    sim=$data/$size.sim
    csv=$data/${size}_csv
    if [ ! -f "$sim" ] || [ "$gen" -nt "$sim" ]; then
      "$gen" "$size" "$data" >&2
    fi
  fi
  sim_bytes=$(stat -c %s "$sim")
  csv_bytes=$(cat "$csv"/*.csv | wc -c)

  ours >/dev/null
  gdal >/dev/null
  # The same tables: as many MID rows on each side (for the generator's data).
  for t in boundary_points:筆界点 control_points:図根点 parcels:調査後; do
    [ -f "$work/gdal/${t%%:*}.mid" ] || continue
    g=$(wc -l <"$work/gdal/${t%%:*}.mid")
    o=$(wc -l <"$work/ours/${t#*:}.MID")
    [ "$g" = "$o" ] || { echo "$size: ${t#*:}: $o rows, GDAL wrote $g" >&2; exit 1; }
  done

  : >"$work/ours.txt"
  : >"$work/gdal.txt"
  : >"$work/ratio.txt"
  for ((i = 0; i < runs; i++)); do
    o=$(ours)
    g=$(gdal)
    echo "$o" >>"$work/ours.txt"
    echo "$g" >>"$work/gdal.txt"
    awk -v g="${g%% *}" -v o="${o%% *}" 'BEGIN { print g / o }' >>"$work/ratio.txt"
  done
  ow=$(cut -d' ' -f1 "$work/ours.txt" | median)
  orss=$(cut -d' ' -f2 "$work/ours.txt" | median)
  ocpu=$(cut -d' ' -f3 "$work/ours.txt" | median)
  gw=$(cut -d' ' -f1 "$work/gdal.txt" | median)
  grss=$(cut -d' ' -f2 "$work/gdal.txt" | median)
  gcpu=$(cut -d' ' -f3 "$work/gdal.txt" | median)
  ratio=$(median <"$work/ratio.txt")
  awk -v s="$size" -v sb="$sim_bytes" -v cb="$csv_bytes" -v ow="$ow" -v orss="$orss" \
      -v oc="$ocpu" -v gw="$gw" -v grss="$grss" -v gc="$gcpu" -v r="$ratio" 'BEGIN {
    printf "%-6s %8.1f %8.3f %8.3f %6.0f %7.0f | %8.1f %8.3f %8.3f %6.0f %7.0f | %8.1fx\n",
      s, sb / 1e6, ow, oc, sb / 1e6 / ow, orss / 1024, cb / 1e6, gw, gc, cb / 1e6 / gw,
      grss / 1024, r }'
done
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) after the runs"
