#!/usr/bin/env bash
# Inputs converted to every format and read back by a reader of their own
# (tests/formats_readback.py: the input read by the script itself, the
# formats by Debian's GDAL, not the one the program links): SIMA with the
# zone on each datum, a SIMA of awkward names and places, map XML with a
# hole, its placeholder parcels kept, templates, and a municipality of maps
# in two zones and 任意座標 split by --each.
#
#   formats_readback_test.sh SIMA2MIF MAPXML_GEN SOURCE_DIR WORK_DIR
set -euo pipefail
bin=$1
mapxml_gen=$2
src=$3
work=$4
# Debian's Python, which has Debian's GDAL (python3-gdal).
python=/usr/bin/python3
fail() { echo "formats_readback: $*" >&2; exit 1; }
"$python" -c 'from osgeo import gdal' 2>/dev/null || fail "$python has no osgeo (package python3-gdal)"
rm -rf "$work"
mkdir -p "$work"
status=0
formats=mif,tab,gpkg,shp,dxf,sima

# check NAME INPUT CRS [OPTIONS...]: converts INPUT into WORK/NAME and compares.
check() {
  local name=$1 input=$2 crs=$3
  shift 3
  local keep=()
  [[ " $* " == *" --include-outside "* ]] && keep=(--include-outside)
  "$bin" -q --no-map -o "$work/$name" -f $formats "$@" "$input" || fail "$name: the conversion failed"
  "$python" "$src/tests/formats_readback.py" "$input" "$work/$name" "$crs" "${keep[@]}" || status=1
}

check sima-jgd2011 "$src/examples/sample.sim" epsg:6677 --zone 9
check sima-jgd2000 "$src/examples/sample.sim" epsg:2443 --zone 1 --datum jgd2000
# Names with quotes, a trail byte 5C (表, ソ), half-width katakana, a name
# beyond its column, characters CP932 holds twice; points 140 km from the
# origin; a block without D99, one of one point.
printf '%s\r\n' 'G00,01,手作り,' 'Z00,座標ﾃﾞｰﾀ,' 'A00,' \
  'A01,1,表ソ能"引用",0,0,1.5,' 'A01,2,ｶﾀｶﾅ点,0.0005,10.0015,,' \
  'A01,3,とても長い名前の境界点ですよこれは,10,10,,' 'A01,4,丁   ,10,0,,' \
  'A01,5,①髙﨑,-139999.999,139999.999,,' 'A01,6,Ⅸ～−,139999.999,-139999.999,,' \
  'A01,7,単点,50,50,,' 'A01,8,図根"X",99,99,3,' 'A99,' 'Z00,区画ﾃﾞｰﾀ,' \
  'D00,1,1-1"a",1,' 'B01,1,' 'B01,2,' 'B01,3,' 'B01,4,' 'D99,' \
  'D00,2,一点,1,' 'B01,7,' 'D99,' 'D00,3,開いた筆表,1,' 'B01,1,' 'B01,2,' 'B01,3,' \
  'D00,4,,1,' 'B01,1,' 'B01,4,' 'B01,3,' 'D99,' 'A99,END' | iconv -f UTF-8 -t CP932 >"$work/hand.sim"
check sima-tokyo "$work/hand.sim" epsg:30179 --zone 19 --datum tokyo
# Templates beside a copy of the program: the boundary points' columns
# (names beyond a DBF's 10 bytes, other types), a symbol, a pen and brush.
mkdir "$work/bin"
cp "$bin" "$work/bin/"
printf '%s\r\n' 'Columns 12' '  番号 Integer' '  点の名前 Char(30)' '  東 Decimal(12, 2)' \
  '  北 Decimal(12, 2)' '  高さ Decimal(8, 2)' '  区分 SmallInt' '  標識 Integer' '  材質 Integer' \
  '  年月 Char(6)' '  方式 Integer' '  取得の方法についての区分 Integer' '  兼用 Date' |
  iconv -f UTF-8 -t CP932 >"$work/bin/sima2mif.Ft1"
printf '%s\r\n' 'Symbol (34,16711680,10)' >"$work/bin/sima2mif.Ft2"
printf '%s\r\n' 'Pen (2,2,255)' 'Brush (1,0,16777215)' >"$work/bin/sima2mif.Fu2"
bin_of_templates=$work/bin/$(basename "$bin")
bin_saved=$bin
bin=$bin_of_templates
check templates "$src/examples/sample.sim" epsg:6677 --zone 9
bin=$bin_saved
check mapxml "$src/examples/sample-map.xml" epsg:2451
check mapxml-outside "$src/examples/sample-map.xml" epsg:6677 --include-outside --datum jgd2011

"$mapxml_gen" --mixed 4x30 "$work" >/dev/null
"$bin" -q --no-map --each -o "$work/each" -f $formats "$work/4x30-mixed.zip" || fail "--each failed"
sets=0
while IFS= read -r -d '' dir; do
  rel=${dir#"$work/each/4x30-mixed/"}
  case $rel in
    公共座標9系) crs=epsg:2451 ;;
    公共座標10系) crs=epsg:2452 ;;
    任意座標系/*) crs=local ;;
    *) fail "--each wrote an unexpected folder $rel" ;;
  esac
  "$python" "$src/tests/formats_readback.py" "$work/4x30-mixed.zip" "$dir" "$crs" "--only=${rel##*/}" || status=1
  sets=$((sets + 1))
done < <(find "$work/each/4x30-mixed" -name 調査後.MIF -printf '%h\0')
[ "$sets" -ge 3 ] || fail "--each wrote $sets sets, at least 3 expected"
exit $status
