#!/usr/bin/env bash
# The Windows zip packed from this build (scripts/package-win.sh --pack):
# the programs, the list file, PROJ's database, the sample, the README,
# the user guide with every picture it shows and the licences of the
# libraries linked in and of the map script's packages, in one folder
# sima2mif/.
#
#   zip_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src=$1
build=$2
work=$3
fail() { echo "zip_test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
zip=$(bash "$src/scripts/package-win.sh" --pack "$build" "$work") || fail "packing failed"
[ -f "$zip" ] || fail "no zip: $zip"
(cd "$work" && cmake -E tar tf "$zip") | sed 's|/$||' | sort >"$work/members"
expected=(sima2mif sima2mif/sima2mif.exe sima2mif/sima2mif.com sima2mif/sima2mif.PRJ
          sima2mif/proj.db sima2mif/sample.sim sima2mif/README.md sima2mif/guide.md
          sima2mif/licenses)
# The licence of everything the programs hold, linked or compiled in.
for l in GDAL PROJ SQLite zlib pugixml libzip Eigen MinGW-w64 ol proj4 mgrs wkt-parser rbush quickselect; do
  expected+=("sima2mif/licenses/$l.txt")
done
for f in $(grep -o '](\([a-z-]*\.png\))' "$src/docs/guide.md" | sed 's/^](//; s/)$//'); do
  expected+=("sima2mif/$f")
done
for f in "${expected[@]}"; do
  grep -qx -- "$f" "$work/members" || fail "$f not in the zip; it holds: $(tr '\n' ' ' <"$work/members")"
done
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
cmp -s "$work/unpacked/sima2mif/guide.md" "$src/docs/guide.md" || fail "guide.md differs from docs/guide.md"
for f in "$work/unpacked/sima2mif/licenses/"*; do
  [ -s "$f" ] || fail "${f#"$work/unpacked/"} is empty"
done
cmp -s "$work/unpacked/sima2mif/proj.db" "$build/app/proj.db" || fail "proj.db differs from the one the build uses"
echo "zip_test: ${#expected[@]} members as expected"
