#!/usr/bin/env bash
# What each output format adds to the MIF conversion, against the detour a
# user has without it: ogr2ogr converting our MIF tables into that format.
#
#   bench/formats_bench.sh [-n RUNS] [sima|mapxml ...]   (default: both)
#
# Inputs: SIMA L (bench/sima_gen L: 999,999 points, 200,004 parcels) and
# map-XML L (bench/mapxml_gen L: 100 maps of 2,000 parcels, zipped), made
# once into the data directory. For each input, after one warm-up of each
# command, RUNS rounds (default 3) of, in turn:
#   base:    sima2mif -q --no-map -o OUT -f mif INPUT
#   ours F:  sima2mif -q --no-map -o OUT -f mif,F INPUT   for F in tab gpkg shp dxf sima
#   detour F: ogr2ogr from base's MIF tables into F      (none for sima: GDAL has no
#            SIMA driver; DXF takes one layer, so its detour reads the tables
#            as one union layer of a VRT and writes no texts)
# and prints the medians: the wall and processor time (user + sys) each
# format adds to base (ours F - base, per round), the peak memory of ours F,
# the detour's wall and processor time and its peak, and the ratio detour /
# added (wall, median of the rounds). Measurements, not pass/fail checks.
#
# Environment: BUILD_DIR (default build), BENCH_DATA (default
# BUILD_DIR/bench-data; about 1.5 GB for both inputs and the outputs),
# SIMA2MIF (the executable to time; default BUILD_DIR/app/sima2mif),
# FORMATS (the formats to time, blank-separated; default all five).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
data=${BENCH_DATA:-$build/bench-data}
runs=3
inputs=()
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    sima|mapxml) inputs+=("$1"); shift ;;
    *) echo "usage: $0 [-n RUNS] [sima|mapxml ...]" >&2; exit 2 ;;
  esac
done
[ ${#inputs[@]} -gt 0 ] || inputs=(sima mapxml)
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a positive number" >&2; exit 2; }
command -v ogr2ogr >/dev/null || { echo "ogr2ogr not found (Debian package gdal-bin)" >&2; exit 1; }

cmake --build "$build" --target sima2mif sima_gen mapxml_gen timed_run >/dev/null
formats=(tab gpkg shp dxf sima)
[ -n "${FORMATS:-}" ] && read -ra formats <<<"$FORMATS"
bin=${SIMA2MIF:-$build/app/sima2mif}
timer=$build/bench/timed_run
mkdir -p "$data"
work=$(mktemp -d "$data/formats.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs a command under the timer; prints "WALL CPU RSS_MB"; stops on failure.
timed() {
  if ! "$timer" "$@" >"$work/out.log" 2>"$work/timed.log"; then
    echo "failed: $*" >&2
    cat "$work/out.log" "$work/timed.log" >&2
    exit 1
  fi
  sed -n 's/^timed_run: wall=\([0-9.]*\) user=\([0-9.]*\) sys=\([0-9.]*\) maxrss_kb=\([0-9]*\) status=0$/\1 \2 \3 \4/p' \
    "$work/timed.log" | awk '{ printf "%s %.6f %.1f\n", $1, $2 + $3, $4 / 1024 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours() {  # ours FORMATS INPUT
  rm -rf "$work/ours"
  mkdir "$work/ours"
  timed "$bin" -q --no-map -o "$work/ours" -f "$1" "$2"
}
detour() {  # detour FORMAT: ogr2ogr from the MIF tables in $work/mif
  rm -rf "$work/detour"
  mkdir "$work/detour"
  case $1 in
    tab) timed ogr2ogr -f "MapInfo File" "$work/detour" "$work/mif" ;;
    gpkg) timed ogr2ogr -f GPKG "$work/detour/out.gpkg" "$work/mif" ;;
    shp) timed ogr2ogr -f "ESRI Shapefile" -lco ENCODING=CP932 "$work/detour" "$work/mif" ;;
    dxf) timed ogr2ogr -f DXF -skipfailures "$work/detour/out.dxf" "$work/union.vrt" ;;
  esac
}

echo "machine: $(uname -srm), $(nproc) cores; $(date '+%Y-%m-%d %H:%M %Z'); $runs rounds after a warm-up; medians"
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) before; $(ogr2ogr --version)"

for input in "${inputs[@]}"; do
  if [ "$input" = sima ]; then
    in=$data/L.sim
    [ -f "$in" ] || "$build/bench/sima_gen" L "$data" >&2
  else
    in=$data/mapxml-L/L.zip
    [ -f "$in" ] || { mkdir -p "$data/mapxml-L"; "$build/bench/mapxml_gen" L "$data/mapxml-L" >&2; }
    [ -f "$in" ] || in=$(ls "$data"/mapxml-L/*.zip | head -1)
  fi
  # The MIF tables the detours start from.
  ours mif "$in" >/dev/null
  rm -rf "$work/mif"
  mkdir "$work/mif"
  cp "$work"/ours/*.MIF "$work"/ours/*.MID "$work/mif/"
  {
    echo '<OGRVRTDataSource><OGRVRTUnionLayer name="entities">'
    for m in "$work"/mif/*.MIF; do
      echo "<OGRVRTLayer name=\"$(basename "$m" .MIF)\"><SrcDataSource>$m</SrcDataSource></OGRVRTLayer>"
    done
    echo '</OGRVRTUnionLayer></OGRVRTDataSource>'
  } >"$work/union.vrt"
  echo
  echo "$input: $(basename "$in") ($(du -m "$in" | cut -f1) MB)"
  printf '%-5s | %9s %9s %8s | %9s %9s %8s | %8s\n' format "added s" "CPU s" "peak MB" \
    "detour s" "CPU s" "peak MB" "detour/added"
  for f in "${formats[@]}"; do
    ours mif "$in" >/dev/null
    ours "mif,$f" "$in" >/dev/null
    [ $f = sima ] || detour $f >/dev/null
    : >"$work/added"; : >"$work/added_cpu"; : >"$work/peak"; : >"$work/d"; : >"$work/ratio"
    for ((i = 0; i < runs; i++)); do
      b=$(ours mif "$in")
      o=$(ours "mif,$f" "$in")
      read -r bw bc _ <<<"$b"
      read -r ow oc orss <<<"$o"
      awk -v a="$ow" -v b="$bw" 'BEGIN { print a - b }' >>"$work/added"
      awk -v a="$oc" -v b="$bc" 'BEGIN { print a - b }' >>"$work/added_cpu"
      echo "$orss" >>"$work/peak"
      if [ $f != sima ]; then
        d=$(detour $f)
        echo "$d" >>"$work/d"
        awk -v d="${d%% *}" -v a="$ow" -v b="$bw" 'BEGIN { x = a - b; print (x > 0) ? d / x : 0 }' >>"$work/ratio"
      fi
    done
    added=$(median <"$work/added")
    added_cpu=$(median <"$work/added_cpu")
    peak=$(median <"$work/peak")
    if [ $f = sima ]; then
      printf '%-5s | %9.3f %9.3f %8.0f | %9s %9s %8s | %8s\n' $f "$added" "$added_cpu" "$peak" - - - -
    else
      dw=$(cut -d' ' -f1 "$work/d" | median)
      dc=$(cut -d' ' -f2 "$work/d" | median)
      dp=$(cut -d' ' -f3 "$work/d" | median)
      printf '%-5s | %9.3f %9.3f %8.0f | %9.3f %9.3f %8.0f | %7.1fx\n' $f "$added" "$added_cpu" \
        "$peak" "$dw" "$dc" "$dp" "$(median <"$work/ratio")"
    fi
  done
  b=$(ours mif "$in")
  echo "base (-f mif): wall ${b%% *} s, peak $(echo "$b" | cut -d' ' -f3) MB"
done
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) after"
