#!/usr/bin/env bash
# Times conversions as whole processes, several variants in turn, for the
# check pass's figures in bench/RESULTS.md.
#
#   bench/check_cost.sh [-n ROUNDS] LABEL=COMMAND [LABEL=COMMAND ...]
#
# Each COMMAND (a program, its options and its input, split at blanks) is
# run as `COMMAND OUTDIR` into an empty OUTDIR: for instance
#   with="build/bench/check_bench L.sim"
#   without="build/bench/check_bench --no-check L.sim"
#   before="OLD/check_bench L.sim"  roads="build/bench/check_bench M_roads.sim"
# After one warm-up run of each, the variants run in turn, ROUNDS times
# (default 7): one round is every variant once, the order shifted by one
# each round so that none always runs first. Printed for each variant: the
# medians of processor time (user + sys, as the kernel accounts them),
# wall time and peak resident memory, and the medians of the per-round
# ratios of processor and wall time to the first variant. Other jobs on
# the machine move the absolute times; the ratios of runs side by side
# hold better. The load average is printed before and after.
#
# Environment: BUILD_DIR (default build), whose bench/timed_run measures.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
timer=${BUILD_DIR:-$root/build}/bench/timed_run
[ -x "$timer" ] || { echo "$timer missing (build the target timed_run)" >&2; exit 2; }

rounds=7
if [ "${1:-}" = -n ]; then
  rounds=$2
  shift 2
fi
[ $# -ge 1 ] || { sed -n 2,20p "$0" >&2; exit 2; }
labels=()
commands=()
for variant in "$@"; do
  labels+=("${variant%%=*}")
  commands+=("${variant#*=}")
done
n=${#labels[@]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs variant i once; appends "cpu wall rss_kb" to $work/i.
run() {
  local i=$1 out=$work/out
  rm -rf "$out"
  mkdir "$out"
  # shellcheck disable=SC2086
  "$timer" ${commands[$i]} "$out" >/dev/null 2>"$work/time"
  sed -n 's/^timed_run: wall=\([0-9.]*\) user=\([0-9.]*\) sys=\([0-9.]*\) maxrss_kb=\([0-9]*\) status=0$/\1 \2 \3 \4/p' \
    "$work/time" | awk '{ printf "%.4f %.4f %d\n", $2 + $3, $1, $4 }' >>"$work/$i"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < n; i++)); do run "$i"; : >"$work/$i"; done
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < n; k++)); do run $(((k + r) % n)); done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-14s %8s %8s %9s %10s %10s\n" variant "CPU s" "wall s" "peak MiB" "CPU ratio" "wall ratio"
for ((i = 0; i < n; i++)); do
  cpu=$(cut -d' ' -f1 "$work/$i" | median)
  wall=$(cut -d' ' -f2 "$work/$i" | median)
  rss=$(cut -d' ' -f3 "$work/$i" | median)
  cr=$(paste -d' ' "$work/$i" "$work/0" | awk '{ print $1 / $4 }' | median)
  wr=$(paste -d' ' "$work/$i" "$work/0" | awk '{ print $2 / $5 }' | median)
  printf "%-14s %8.4f %8.4f %9.1f %10.3f %10.3f\n" "${labels[$i]}" "$cpu" "$wall" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$cr" "$wr"
done
