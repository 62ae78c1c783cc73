#!/usr/bin/env bash
# Checks the benchmark's premise on a small file: sima2mif reads what
# sima_gen writes, and its MID rows hold exactly the attribute values of the
# generator's CSV rows (the CSV without its WKT column, in UTF-8), so that
# GDAL is given the same work.
#
#   smoke_test.sh SIMA_GEN SIMA2MIF WORKDIR
set -euo pipefail
gen=$1
conv=$2
work=$3
rm -rf "$work"
mkdir -p "$work/out"
"$gen" 300 "$work" >/dev/null
"$conv" -q -o "$work/out" "$work/300.sim"

for t in boundary_points:筆界点 control_points:図根点 parcels:調査後; do
  csv=$work/300_csv/${t%%:*}.csv
  mid=$work/out/${t#*:}.MID
  # Drop the header line and the quoted WKT value that starts every row.
  tail -n +2 "$csv" | sed 's/^"[^"]*",//' >"$work/expected.txt"
  iconv -f CP932 -t UTF-8 "$mid" >"$work/got.txt"
  if ! cmp -s "$work/expected.txt" "$work/got.txt"; then
    echo "${t#*:}: the MID rows differ from the generator's CSV rows" >&2
    diff "$work/expected.txt" "$work/got.txt" | head -5 >&2
    exit 1
  fi
  [ -s "$work/got.txt" ] || { echo "${t#*:}: no rows" >&2; exit 1; }
done
echo "sima_gen and sima2mif agree on $(cat "$work"/300_csv/*.csv | wc -l) CSV lines"
rm -rf "$work"
