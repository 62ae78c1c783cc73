#!/usr/bin/env bash
# formats_same_as_linux.sh LINUX_SIMA2MIF WINE_SH PREFIX SIMA2MIF_COM SOURCE_DIR
#
# Every output format written by the Windows command line (under Wine)
# holds what the Linux one writes, for the SIMA and the map-XML examples:
# the program's own formats (MIF/MID, DXF, SIMA) byte for byte, the formats
# written through GDAL (TAB, GeoPackage, Shapefile) feature by feature as
# GDAL's ogrinfo reads both, coordinate systems included (the check
# report names the output folder, which differs).
set -euo pipefail
linux=$1
wine=("$2" "$3" run)
com=$4
src=$5
command -v ogrinfo >/dev/null || { echo "ogrinfo not found (gdal-bin)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sima2mif-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
complain() {
  echo "FAIL: $*" >&2
  fail=1
}
# What GDAL reads of a dataset: every layer's features and its system.
features() { ogrinfo -ro -al -q "$1" | grep -v 'DBF_DATE_LAST_UPDATE'; }
srs() { ogrinfo -ro -so -al "$1" | sed -n '/SRS WKT/,/^[A-Za-z].*: /p'; }

for input in "$src/examples/sample.sim" "$src/examples/sample-map.xml"; do
  name=$(basename "$input")
  zone=()
  [[ $name == *.sim ]] && zone=(--zone 9)
  "$linux" -q --no-map -f mif,tab,gpkg,shp,dxf,sima "${zone[@]}" -o "$work/linux/$name" "$input"
  "${wine[@]}" "$com" -q --no-map -f mif,tab,gpkg,shp,dxf,sima "${zone[@]}" -o "$work/win/$name" "$input"
  (cd "$work/linux/$name" && ls) >"$work/linux.ls"
  (cd "$work/win/$name" && ls) >"$work/win.ls"
  cmp -s "$work/linux.ls" "$work/win.ls" || complain "$name: other files: $(diff "$work/linux.ls" "$work/win.ls" | tr '\n' ' ')"
  for f in "$work/linux/$name"/*; do
    base=$(basename "$f")
    w="$work/win/$name/$base"
    [ -e "$w" ] || continue
    case $base in
      *.MIF|*.MID|*.dxf|*.sim|*.cpg)
        cmp -s "$f" "$w" || complain "$name: $base differs" ;;
      *.tab|*.gpkg|*.shp)
        [ "$(features "$f")" = "$(features "$w")" ] || {
          complain "$name: $base: other features"
          diff <(features "$f") <(features "$w") | head -10 >&2 || true
        }
        [ "$(srs "$f")" = "$(srs "$w")" ] || complain "$name: $base: another coordinate system" ;;
    esac
  done
  echo "$name: $(wc -l <"$work/linux.ls") files compared"
done
exit $fail
