#!/usr/bin/env bash
# Takes the user guide's pictures of the HTML map (docs/), from maps the
# program writes: at the scale of a few parcels (examples/sample-map.xml,
# one parcel found by its 地番) and of a municipality (bench/mapxml_gen's
# 100 maps of 2,000 parcels, its first full view). Headless Chromium
# (Debian package chromium) through puppeteer-core from build/web, the
# network off.
#
#   scripts/map_shot.sh                     both pictures into docs/
#   scripts/map_shot.sh MAP.html OUT.png [#FRAGMENT]   one picture of a map
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
exe=$build/app/sima2mif
[ -x "$exe" ] && [ -d "$build/web/node_modules/puppeteer-core" ] ||
  { echo "map_shot: build the program first (scripts/build.sh)" >&2; exit 1; }
shot() { node "$root/scripts/map_shot.mjs" "$build" "$@"; }
if [ $# -gt 0 ]; then
  shot "$@"
  exit
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$exe" -q -o "$work/parcel" "$root/examples/sample-map.xml"
shot "$work/parcel/調査後.html" "$root/docs/map-parcel.png" "#find=203"
cmake --build "$build" --target mapxml_gen >/dev/null
"$build/bench/mapxml_gen" L "$work" >/dev/null
"$exe" -q -o "$work/town" "$work/L.zip"
shot "$work/town/調査後.html" "$root/docs/map-town.png"
