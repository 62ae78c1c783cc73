#!/usr/bin/env bash
# Map XML end to end beside the open Python reader (mojxml, which writes
# FlatGeobuf): the same archive, the two programs in turn after a warm-up
# run of each, whole-process figures from /usr/bin/time; medians of the
# processor time (user + system), the wall time and the peak resident
# memory, and the median ratio of the processor times pair by pair.
#
#   bench/mapxml_vs_python.sh BUILD_DIR ARCHIVE MOJXML_SRC [RUNS]
#
# ARCHIVE: a municipality's archive (bench/mapxml_gen L WORK writes L.zip).
# MOJXML_SRC: the src/ folder of a copy of mojxml's source, run with
# Debian's python3-lxml, python3-fiona, python3-pyproj and python3-click
# (its own code is not part of this repository). Its single worker is
# used, so that both programs' processor time is of one process.
set -euo pipefail
build=${1:?usage: mapxml_vs_python.sh BUILD_DIR ARCHIVE MOJXML_SRC [RUNS]}
archive=${2:?usage}
mojxml=${3:?usage}
runs=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tables"

# timed NAME COMMAND...: one run, its "cpu wall peak_kib" appended to
# $work/NAME.
timed() {
  local name=$1
  shift
  /usr/bin/time -f "%U %S %e %M" -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }' "$work/time" >>"$work/$name"
}
run_sima() { timed "$1" "$build/app/sima2mif" -q -o "$work/tables" "$archive"; }
run_mojxml() { timed "$1" env PYTHONPATH="$mojxml" /usr/bin/python3 -m mojxml --worker single "$work/out.fgb" "$archive"; }

run_sima warmup
run_mojxml warmup
for _ in $(seq "$runs"); do
  run_sima sima2mif
  run_mojxml mojxml
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "| | CPU s (user + sys) | wall s | peak MiB |"
echo "|---|---|---|---|"
for name in sima2mif mojxml; do
  cpu=$(cut -d' ' -f1 "$work/$name" | median)
  wall=$(cut -d' ' -f2 "$work/$name" | median)
  peak=$(cut -d' ' -f3 "$work/$name" | median)
  echo "| $name | $cpu ($(cut -d' ' -f1 "$work/$name" | sort -g | head -n 1)–$(cut -d' ' -f1 "$work/$name" | sort -g | tail -n 1)) | $wall | $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') |"
done
ratio=$(paste -d' ' <(cut -d' ' -f1 "$work/sima2mif") <(cut -d' ' -f1 "$work/mojxml") | awk '{ print $1 / $2 }' | median)
echo "sima2mif / mojxml, processor time pair by pair: $ratio"
