#!/usr/bin/env bash
# Checks what bench/check_bench compares: on a generated file, the run
# without the check pass writes the same six tables as the run with it,
# and only the run with it writes the report.
#
#   check_bench_test.sh SIMA_GEN CHECK_BENCH WORKDIR
set -euo pipefail
gen=$1
bench=$2
work=$3
rm -rf "$work"
mkdir -p "$work/with" "$work/without"
"$gen" 300 "$work" >/dev/null
"$bench" "$work/300.sim" "$work/with" >/dev/null
"$bench" --no-check "$work/300.sim" "$work/without" >/dev/null
[ -s "$work/with/点検結果.csv" ] || { echo "no report with the check pass" >&2; exit 1; }
[ ! -e "$work/without/点検結果.csv" ] || { echo "a report without the check pass" >&2; exit 1; }
for f in 筆界点 図根点 調査後; do
  for ext in MIF MID; do
    [ -s "$work/without/$f.$ext" ] || { echo "$f.$ext missing" >&2; exit 1; }
    cmp "$work/with/$f.$ext" "$work/without/$f.$ext"
  done
done
echo "the tables agree with and without the check pass"
