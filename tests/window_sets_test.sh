#!/usr/bin/env bash
# window_sets_test.sh qt SIMA2MIF SOURCE_DIR
# window_sets_test.sh wine WINE_SH PREFIX SIMA2MIF_EXE SOURCE_DIR HOLD_ENTER_EXE
#
# One set of tables, one coordinate system, in the real window (the Qt
# window under Xvfb, or sima2mif.exe under Wine), driven by clicks and
# keys as a user drives it:
#  - a map of 公共座標2系, then one of 9系: the question says that the
#    earlier records cannot be included, and its first answer converts the
#    9系 map alone (the tables hold its parcels, in 9系);
#  - a SIMA file that fails after some of its records were read, then the
#    9系 map again, included: the tables hold that map twice and nothing of
#    the failed file;
#  - 地区外・別図の筆も含める ticked by a click, then an archive of both
#    zones: the question's first answer converts a set per zone into
#    公共座標2系/ and 公共座標9系/ below the output folder, each with the
#    map's 地区外 parcel, the output folder's own set as it was, and the
#    settings file keeps the box.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/win32/window_lib.sh"
xw_program "$@"
kind=$XW_KIND src=$XW_SRC app=$XW_APP hold=$XW_HOLD work=$XW_TMP
case $work in
  *[!A-Za-z0-9/._-]*) xw_fail "the temporary folder $work is no ASCII path that can be typed" ;;
esac
out=$work/out
mkdir -p "$out"
cp "$src/examples/sample-map.xml" "$work/z9.xml"
sed 's/公共座標9系/公共座標2系/' "$src/examples/sample-map.xml" >"$work/z2.xml"
ziptool -n "$work/both.zip" add_file z2.xml "$work/z2.xml" 0 0 add_file z9.xml "$work/z9.xml" 0 0
# Three points and a parcel, then a line whose point number is no number.
printf 'A01,1,P1,0.000,0.000,,\r\nA01,2,P2,0.000,10.000,,\r\nA01,3,P3,10.000,0.000,,\r\nD00,1,X-1,1,\r\nB01,1,P1,\r\nB01,2,P2,\r\nB01,3,P3,\r\nD99,\r\nA01,Q9,Q,1.000,1.000,,\r\n' \
  >"$work/bad.sim"
printf '[変換前]\r\nファイル名=%s\r\n[変換後]\r\nファイル名=%s\r\n' "$(xw_native "$work/z2.xml")" \
  "$(xw_native "$out/x.mif")" | iconv -f UTF-8 -t CP932 >"$app/sima2mif.ini"

xw_open_window
win=$XW_WIN

box() { xw_box; }
has_box() { [ -n "$(box)" ]; }
# Return on the box that shows: its first button (OK, or the question's first answer).
answer() {
  xw_until 10 has_box || xw_fail "$1: no box showed"
  local b
  b=$(box)
  xw_box_return "$1" "${hold:-}"
  xw_gone "$b" 10 || xw_fail "$1: Return did not close the box"
}
# The input path typed into 入力ファイル, then 変換 clicked.
convert_file() {
  xw_click "$win" 100 42
  xw_key ctrl+a
  xw_type "$(xw_native "$1")"
  xw_click_until "$win" 388 24 has_box || xw_fail "変換 with $1 showed no box"
}
# The files of the output folder itself and their sums.
snapshot() { (cd "$out" && find . -maxdepth 1 -type f -exec md5sum {} + | sort); }
lines() { if [ -f "$out/$1" ]; then wc -l <"$out/$1"; else echo 0; fi; }
header() { grep -a -m1 '^CoordSys' "$out/調査後.MIF" | tr -d '\r'; }

# --- 2系, then 9系: never one set.
xw_click_until "$win" 388 24 has_box || xw_fail "変換 showed no completion box"
answer "the completion box of the 2系 map"
[ "$(lines 調査後.MID)" = 4 ] || xw_fail "the 2系 map gave $(lines 調査後.MID) parcels, want 4"
case $(header) in *" 131, 33,"*) ;; *) xw_fail "the 2系 map's tables: $(header)" ;; esac
convert_file "$work/z9.xml"
answer "the question about the 2系 records"  # 含めずに変換
answer "the completion box of the 9系 map"
[ "$(lines 調査後.MID)" = 4 ] || xw_fail "the 9系 map with the 2系 records: $(lines 調査後.MID) parcels, want 4"
case $(header) in *" 139.833333333333, 36,"*) ;; *) xw_fail "the 9系 map's tables: $(header)" ;; esac
echo "a 9系 map after a 2系 one: converted alone, in 9系"

# --- a failed run leaves the stores as they were.
before=$(snapshot)
convert_file "$work/bad.sim"
answer "the merge question before the failing file"  # 含める
answer "the error box of the failing file"
[ "$(snapshot)" = "$before" ] || xw_fail "the failed run changed the folder"
convert_file "$work/z9.xml"
answer "the merge question after the failed run"  # 含める
answer "the completion box of the merged set"
[ "$(lines 調査後.MID)" = 8 ] || xw_fail "the merged set has $(lines 調査後.MID) parcels, want 8 (the map twice)"
[ "$(lines 筆界点.MID)" = 28 ] || xw_fail "the merged set has $(lines 筆界点.MID) boundary points, want 28: the failed file's stayed"
echo "a failed run left nothing for the next merge"

# --- 地区外・別図の筆も含める ticked, then an archive of both zones: a set
# per zone, each in a folder of its own below the output folder, each
# with the map's 地区外 parcel; the output folder's own set stays.
# (The box's inside, 16,396 at 96 dpi in both windows, no longer white.)
outside_ticked() {
  xw_geometry "$win"
  [ "$(import -window root -crop "5x5+$((XW_X + 20))+$((XW_Y + 401))" -colorspace Gray \
    -format '%[fx:minima.intensity < 0.8]' info:)" = 1 ]
}
xw_click_until "$win" 22 404 outside_ticked || xw_fail "a click on 地区外・別図の筆も含める did not tick it"
before=$(snapshot)
convert_file "$work/both.zip"
answer "the question about the archive of two zones"  # 系ごとに分けて変換
answer "the completion box of the sets"
[ "$(snapshot)" = "$before" ] || xw_fail "the split changed the output folder's own set"
for zone in 2 9; do
  [ "$(lines "公共座標${zone}系/調査後.MID")" = 5 ] ||
    xw_fail "the set of 公共座標${zone}系 has $(lines "公共座標${zone}系/調査後.MID") parcels, want 5 (地区外1 kept)"
done
case $(grep -a -m1 '^CoordSys' "$out/公共座標2系/調査後.MIF") in *" 131, 33,"*) ;; *) xw_fail "the 2系 set is not in 2系" ;; esac
iconv -f CP932 -t UTF-8 "$app/sima2mif.ini" | grep -q '^地区外・別図の筆も含める=1' ||
  xw_fail "the settings file does not keep the ticked box"
kill -0 "$XW_PID" 2>/dev/null || xw_fail "the program ended"
echo "an archive of two zones: a set per zone with the 地区外 parcels, the folder's own set unchanged"
