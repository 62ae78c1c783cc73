#!/usr/bin/env bash
# Generated and hostile map XML read parsed whole and in pieces: the same
# stores, the same findings, the same error (map_xml_pieces_compare). The
# generator's municipalities (every shape the published files have) must
# be read in pieces; the hostile inputs are compared whichever way they
# are read.
#
#   map_xml_pieces_test.sh MAPXML_GEN HOSTILE_GEN COMPARE WORKDIR
set -euo pipefail
gen=$1
hostile=$2
compare=$3
work=$4
rm -rf "$work"
mkdir -p "$work"

"$gen" 3x150 "$work/plain" >/dev/null
"$gen" --seed 7 --mixed 4x60 "$work/mixed" >/dev/null
"$gen" --single 400 "$work/single" >/dev/null
"$compare" --in-pieces "$work/plain/3x150.zip" "$work/mixed/4x60-mixed.zip" "$work/single/single-400.xml"

for c in "map 60" "xmlns 3000" "overlaps 12" "chiban 200000" "empty 100000" "newlines 200000" \
         "nested 200000" "newlines-zip 200000" "chiban-zip 200000"; do
  set -- $c
  ext=xml
  case $1 in nested | *-zip) ext=zip ;; esac
  "$hostile" "$1" "$2" "$work/$1.$ext"
  "$compare" "$work/$1.$ext"
done
echo "every document read the same whole and in pieces"
