#!/usr/bin/env bash
# The hostile inputs (bench/hostile_gen), small, each converted under an
# address-space limit that holds the program and about one and a half
# times what the input really holds: a reader whose memory grows with the
# padding, not the content, runs out. (The normal build: sanitizers need
# more address space than any such limit.) Each input is refused with its
# message, the output folder as it was, or converted.
#
#   hostile_test.sh HOSTILE_GEN SIMA2MIF WORKDIR
set -euo pipefail
gen=$1
conv=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME LIMIT_MB EXPECTED_STATUS TEXT INPUT [OPTIONS...]: converts INPUT
# into a folder holding a file of the user's, under the limit beyond what
# the program takes alone; the status
# and TEXT in stderr (or, for a conversion, in the check report) as
# expected; on refusal the folder as it was.
run() {
  local name=$1 limit=$2 want=$3 text=$4 input=$5
  shift 5
  local out=$work/out-$name
  mkdir -p "$out"
  echo "the user's" >"$out/keep.txt"
  local status=0
  (ulimit -v $(((base + limit) * 1024)) && exec "$conv" -q "$@" -o "$out" "$input") >"$work/$name.err" 2>&1 ||
    status=$?
  if [ "$status" -ne "$want" ]; then
    fail "$name: status $status, expected $want: $(head -c 400 "$work/$name.err")"
    return
  fi
  local said
  if [ "$want" -eq 0 ]; then
    said=$(iconv -f CP932 -t UTF-8 "$out/点検結果.csv" 2>/dev/null || true)
  else
    said=$(cat "$work/$name.err")
    [ "$(ls "$out")" = keep.txt ] || fail "$name: the refusal changed the output folder: $(ls "$out" | tr '\n' ' ')"
  fi
  [ -z "$text" ] || grep -qF -- "$text" <<<"$said" || fail "$name: no 「$text」 in: $(head -c 400 <<<"$said")"
  echo "ok: $name"
}

# What the program itself takes: the least limit (in steps of 25 MB)
# under which it converts a small plain map; each case's limit is that and
# what the case allows beyond.
"$gen" map 100 "$work/map.xml"
base=0
for mb in $(seq 50 25 1000); do
  if (ulimit -v $((mb * 1024)) && exec "$conv" -q -o "$work/base" "$work/map.xml") >/dev/null 2>&1; then
    base=$mb
    break
  fi
done
[ "$base" -gt 0 ] || { echo "FAIL: the program converts no map under 1000 MB" >&2; exit 1; }
echo "the program alone: $base MB of address space"

# Made once: the inputs and sizes (bytes of padding, declarations, parcels).
"$gen" nested 300000000 "$work/nested.zip"
"$gen" newlines 60000000 "$work/newlines.xml"
"$gen" newlines-zip 300000000 "$work/newlines.zip"
"$gen" xmlns 50000 "$work/xmlns.xml"
"$gen" overlaps 50 "$work/overlaps.xml"
"$gen" chiban 20000000 "$work/chiban.xml"
"$gen" chiban-zip 300000000 "$work/chiban.zip"
"$gen" empty 40000000 "$work/empty.xml"
"$gen" holes 10000 "$work/holes.xml"

# Beyond the program: 100 MB, one and a half times the largest document
# (the line ends' old index alone took 240 MB, the padding inflated 300).
run nested 100 1 "倍) になります" "$work/nested.zip"
run newlines 100 0 "" "$work/newlines.xml"
run newlines-zip 100 1 "倍) になります" "$work/newlines.zip"
run xmlns 100 0 "" "$work/xmlns.xml"
# 1,225 overlapping pairs: the report names 1,000 and counts the rest.
run overlaps 100 0 "同じ種類の指摘がほかに 225 件あります" "$work/overlaps.xml"
run chiban 100 0 "…(全 20000000 文字)" "$work/chiban.xml"
[ "$(stat -c %s "$work/out-chiban/点検結果.csv")" -lt 2000 ] || fail "chiban: the report repeats the value"
run chiban-zip 100 1 "倍) になります" "$work/chiban.zip"
# 40 MB of empty elements would take 640 MB of nodes: refused at 152.
run empty 200 1 "XML の要素が文書の大きさに比べて多すぎます" "$work/empty.xml"
# One parcel of 10,000 holes, each filled by a parcel (36 MB): no overlap.
# Its surface is one element larger than a parse piece, so the document is
# parsed whole (some 2.4 times its size, 87 MB resident, more address
# space while the check pass runs beside the reader): 200 MB, as for the
# empty elements, not the 100 that left no margin on a loaded machine.
run holes 200 0 "" "$work/holes.xml"
if iconv -f CP932 -t UTF-8 "$work/out-holes/点検結果.csv" | grep -qF "重なっています"; then
  fail "holes: a parcel that fills a hole said to overlap"
fi

# A batch refuses the same inputs the same way, one at a time or three.
mkdir -p "$work/batch"
for n in 1 2 3; do cp "$work/nested.zip" "$work/batch/town$n.zip"; done
for j in 1 3; do
  status=0
  (ulimit -v $(((base + 300) * 1024)) && exec "$conv" -q --each -j $j -o "$work/batch-out-$j" "$work/batch") \
    >"$work/batch-$j.err" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "batch -j $j: status $status"
  [ "$(grep -c '倍) になります' "$work/batch-$j.err")" -eq 3 ] || fail "batch -j $j: $(cat "$work/batch-$j.err")"
done
cmp -s "$work/batch-1.err" "$work/batch-3.err" || fail "batch: -j 3 says other than -j 1"

if [ "$failures" -gt 0 ]; then
  echo "$failures hostile cases failed" >&2
  exit 1
fi
echo "every hostile input refused or converted within its memory"
