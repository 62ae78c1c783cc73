#!/usr/bin/env bash
# Times a batch: COUNT files of bench size S (default 200) converted by
#   batch:      sima2mif -q --each -j JOBS -o OUT FOLDER       (default -j 2)
#   one by one: a shell loop of `sima2mif -q -o OUT/<stem> FILE`, the way a
#               folder of areas was converted before --each
#   in-process: sima2mif -q --each -j 1 -o OUT FOLDER           (no parallelism)
# in turn, RUNS times each after one warm-up (default 5), and prints the
# median wall times, the median of the per-round ratios one-by-one/batch
# and in-process/batch, and the peak resident memory of the batch process
# for COUNT files and for a tenth of them (bounded by the files in flight,
# it should not grow with the batch).
#
#   bench/batch_bench.sh [-n RUNS] [-j JOBS] [COUNT]
#
# Environment: BUILD_DIR (default build), BENCH_DATA (default
# BUILD_DIR/bench-data). The figures are measurements, not pass/fail checks.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DATA:-$build/bench-data}
runs=5
jobs=2
count=200
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    [0-9]*) count=$1; shift ;;
    *) echo "usage: $0 [-n RUNS] [-j JOBS] [COUNT]" >&2; exit 2 ;;
  esac
done

if [ ! -d "$build" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target sima2mif sima_gen timed_run >/dev/null
bin=$build/app/sima2mif
timer=$build/bench/timed_run

mkdir -p "$data"
if [ ! -f "$data/S.sim" ] || [ "$build/bench/sima_gen" -nt "$data/S.sim" ]; then
  "$build/bench/sima_gen" S "$data" >&2
fi
work=$(mktemp -d "$data/batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/tenth"
for ((i = 1; i <= count; i++)); do
  name=$(printf 'area%03d.sim' "$i")
  cp "$data/S.sim" "$work/in/$name"
  ((i <= (count + 9) / 10)) && cp "$data/S.sim" "$work/tenth/$name"
done

timed() {
  local log=$work/timed.log
  if ! "$timer" "$@" >/dev/null 2>"$log"; then
    echo "failed: $*" >&2; cat "$log" >&2; exit 1
  fi
  sed -n 's/^timed_run: wall=\([0-9.]*\) .* maxrss_kb=\([0-9]*\) status=0$/\1 \2/p' "$log"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

batch() { rm -rf "$work/out"; timed "$bin" -q --each -j "$jobs" -o "$work/out" "$work/${1:-in}"; }
inproc() { rm -rf "$work/out"; timed "$bin" -q --each -j 1 -o "$work/out" "$work/in"; }
loop() {
  rm -rf "$work/out"
  # The folders exist beforehand, so that only the conversions are timed.
  for f in "$work"/in/*.sim; do s=${f##*/}; mkdir -p "$work/out/${s%.sim}"; done
  timed bash -c 'for f in "$2"/*.sim; do s=${f##*/}; "$1" -q -o "$3/${s%.sim}" "$f" || exit 1
                 done' loop "$bin" "$work/in" "$work/out"
}

echo "machine: $(uname -srm), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$count files of $(stat -c %s "$data/S.sim") bytes (bench S); $runs runs after one warm-up; medians"
batch >/dev/null; inproc >/dev/null; loop >/dev/null
# The batch writes what the loop writes.
batch >/dev/null; mv "$work/out" "$work/out.batch"; loop >/dev/null
diff -r "$work/out" "$work/out.batch" >/dev/null || { echo "batch and loop outputs differ" >&2; exit 1; }
rm -rf "$work/out.batch"

: >"$work/b"; : >"$work/l"; : >"$work/p"; : >"$work/rl"; : >"$work/rp"; : >"$work/t"
for ((r = 0; r < runs; r++)); do
  b=$(batch); l=$(loop); p=$(inproc); t=$(batch tenth)
  echo "$b" >>"$work/b"; echo "$l" >>"$work/l"; echo "$p" >>"$work/p"; echo "$t" >>"$work/t"
  awk -v a="${l%% *}" -v b="${b%% *}" 'BEGIN { print a / b }' >>"$work/rl"
  awk -v a="${p%% *}" -v b="${b%% *}" 'BEGIN { print a / b }' >>"$work/rp"
done
mb() { cut -d' ' -f2 "$1" | median | awk '{ printf "%.0f", $1 / 1024 }'; }
printf 'batch -j %s:        %6.2f s   peak RSS %s MB (%d files: %s MB)\n' "$jobs" \
  "$(cut -d' ' -f1 "$work/b" | median)" "$(mb "$work/b")" "$(ls "$work/tenth" | wc -l)" \
  "$(mb "$work/t")"
printf 'one by one (loop):  %6.2f s\n' "$(cut -d' ' -f1 "$work/l" | median)"
printf 'in-process -j 1:    %6.2f s   peak RSS %s MB\n' "$(cut -d' ' -f1 "$work/p" | median)" \
  "$(mb "$work/p")"
printf 'loop / batch:       %6.2fx   (median of per-round ratios)\n' "$(median <"$work/rl")"
printf 'in-process / batch: %6.2fx\n' "$(median <"$work/rp")"
