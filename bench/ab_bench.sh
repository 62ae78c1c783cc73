#!/usr/bin/env bash
# Times two sima2mif executables (for instance a build of main and one of a
# branch) on the same SIMA file, as whole processes in turn: A, B, A, B...
#
#   bench/ab_bench.sh [-n RUNS] [--again] A_EXE B_EXE FILE.sim [-- OPTION ...]
#
# Each run is `EXE -q OPTION ... -o OUT FILE.sim`. By default OUT is made
# anew and empty before every run (as bench/run_bench.sh does); with
# --again each executable keeps its own OUT, so that every run replaces
# the tables of the run before (the backups of the output set, their
# removal). After one warm-up run of each, RUNS pairs (default 7); the
# script prints for A and for B the median wall time, processor time
# (user, sys, their sum) and peak memory, the medians of the per-pair
# ratios B/A of wall and processor time, and the load average before and
# after. The figures are measurements, not pass/fail checks.
#
# Environment: BUILD_DIR (default build; for timed_run), BENCH_DATA
# (default BUILD_DIR/bench-data; the output folders go there).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DATA:-$build/bench-data}
runs=7
again=0

usage() {
  echo "usage: $0 [-n RUNS] [--again] A_EXE B_EXE FILE.sim [-- OPTION ...]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    -n) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --again) again=1; shift ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 3 ] || usage
exe_a=$(realpath "$1")
exe_b=$(realpath "$2")
sim=$(realpath "$3")
shift 3
opts=()
if [ $# -gt 0 ]; then
  [ "$1" = "--" ] || usage
  shift
  opts=("$@")
fi
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage
[ -x "$exe_a" ] && [ -x "$exe_b" ] && [ -f "$sim" ] || usage

cmake --build "$build" --target timed_run >/dev/null
timer=$build/bench/timed_run
mkdir -p "$data"
work=$(mktemp -d "$data/ab.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One run of executable $2 into $work/$1; appends "WALL USER SYS RSS_KB"
# to $work/$1.txt.
run() {
  local out=$work/$1 log=$work/timed.log
  if [ $again = 0 ] || [ ! -d "$out" ]; then
    rm -rf "$out"
    mkdir "$out"
  fi
  if ! "$timer" "$2" -q "${opts[@]}" -o "$out" "$sim" >/dev/null 2>"$log"; then
    echo "failed: $2 $sim" >&2
    cat "$log" >&2
    exit 1
  fi
  sed -n 's/^timed_run: wall=\([0-9.]*\) user=\([0-9.]*\) sys=\([0-9.]*\) maxrss_kb=\([0-9]*\) status=0$/\1 \2 \3 \4/p' \
    "$log" >>"$work/$1.txt"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "file:  $sim ($(stat -c %s "$sim") bytes); options: ${opts[*]:-none}"
echo "out:   $([ $again = 1 ] && echo "kept between runs (each run replaces the last)" || echo "a new empty folder each run")"
echo "runs:  $runs pairs after one warm-up; medians"
echo "load:  $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes) before"
run a "$exe_a"
run b "$exe_b"
: >"$work/a.txt"
: >"$work/b.txt"
for ((i = 0; i < runs; i++)); do
  run a "$exe_a"
  run b "$exe_b"
done
echo "load:  $(cut -d' ' -f1-3 /proc/loadavg) after"
echo
printf '%-2s %9s %9s %9s %9s %9s\n' "" "wall s" "user s" "sys s" "CPU s" "peak MiB"
for x in a b; do
  awk -v x="$x" '{ print $1, $2, $3, $2 + $3, $4 / 1024 }' "$work/$x.txt" >"$work/$x.cols"
  printf '%-2s' "$(echo "$x" | tr ab AB)"
  for c in 1 2 3 4 5; do printf ' %9.3f' "$(cut -d' ' -f$c "$work/$x.cols" | median)"; done
  echo
done
paste -d' ' "$work/a.cols" "$work/b.cols" | awk '{ print $6 / $1, $9 / $4 }' >"$work/ratio.txt"
printf 'B/A, median of the pairs: wall %.3f (%s to %s), CPU %.3f\n' \
  "$(cut -d' ' -f1 "$work/ratio.txt" | median)" \
  "$(cut -d' ' -f1 "$work/ratio.txt" | sort -g | head -1)" \
  "$(cut -d' ' -f1 "$work/ratio.txt" | sort -g | tail -1)" \
  "$(cut -d' ' -f2 "$work/ratio.txt" | median)"
