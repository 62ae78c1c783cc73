#!/usr/bin/env bash
# window_test.sh WINE_SH PREFIX SIMA2MIF_EXE LINUX_SIMA2MIF SOURCE_DIR [SHOT_DIR]
#
# The Windows window (sima2mif.exe under Wine and Xvfb) driven like a user:
#  - the program sits with its list file in a folder named with 表 and ソ,
#    beside a settings file (CP932) whose paths name Japanese folders: an
#    input that is not the one converted, and the output folder;
#  - the window is found by its title; its client area is 441 x 484;
#  - a click into 入力ファイル and typing replace the input path; a click
#    ticks 地積を計算する;
#  - the screenshot shows every control where it belongs (edit boxes,
#    buttons, labels, the combo box, the check boxes ticked or not) and
#    nothing else on the form (the progress bar hidden);
#  - 参照 opens the dialog "SIMA File", Escape closes it;
#  - 変換 converts: the completion box comes up, Enter closes it; the tables
#    in the Japanese output folder equal byte for byte those of the Linux
#    command line for the same file (with --area);
#  - the settings file then holds the typed path and the ticked box;
#    終了 ends the program with status 0.
# SHOT_DIR, when given, receives the screenshots (window.png, done.png).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_lib.sh"
wine_sh=$1 prefix=$2 exe=$3 linux=$4 src=$5 shot_dir=${6:-}
xw_init "$wine_sh" "$prefix"
work=$XW_TMP
case $work in
  *[!A-Za-z0-9/._-]*) xw_fail "the temporary folder $work is no ASCII path that can be typed" ;;
esac

# A Unix path as the program sees it under Wine (drive Z: is the root).
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

app="$work/表ソ プログラム"
mkdir -p "$app" "$work/in" "$work/入力ソ" "$work/出力 表ソ" "$work/linux"
cp "$exe" "$app/sima2mif.exe"
cp "$src/data/sima2mif.PRJ" "$app/"
cp "$src/examples/sample.sim" "$work/in/sample.sim"
printf 'A01,1,P,0,0,0\r\n' >"$work/入力ソ/別の地区.sim"
typed=$(winpath "$work/in/sample.sim")
out="$work/出力 表ソ"
# The five keys of a settings file written by an earlier version.
iconv -f UTF-8 -t CP932 <<INI | sed 's/$/\r/' >"$app/sima2mif.ini"
[変換前]
ファイル名=$(winpath "$work/入力ソ/別の地区.sim")
[変換後]
ファイル名=$(winpath "$out/結果.mif")
筆界テーブル名=調査後
筆界点テーブル名=筆界点
図根点テーブル名=図根点
INI

xw_launch "$app/sima2mif.exe"
win=$(xw_find 'SIMAからMIFへ変換' 60)
xw_geometry "$win"
[ "$XW_W x $XW_H" = "441 x 484" ] || xw_fail "client area $XW_W x $XW_H, want 441 x 484 (the right margin as wide as the left)"

# --- typing and ticking
xw_click "$win" 100 42  # eInName
xw_key ctrl+a
xw_type "$typed"
# chkArea's box (13 x 13 at 16,378): ticked once its inside is no longer
# white; a lost click is repeated, a landed one is not.
ticked() {
  [ "$(import -window root -crop "7x7+$((XW_X + 19))+$((XW_Y + 381))" -colorspace Gray \
    -format '%[fx:minima.intensity < 0.8]' info:)" = 1 ]
}
xw_click_until "$win" 22 384 ticked || xw_fail "a click on 地積を計算する did not tick it"

# --- the controls on the screenshot
xw_shot "$work/window.png"
keep_shot() { if [ -n "$shot_dir" ]; then cp "$1" "$shot_dir/"; fi; }
keep_shot "$work/window.png"
convert "$work/window.png" -crop "441x484+$XW_X+$XW_Y" +repage -colorspace Gray -depth 8 \
  -compress none pgm:- >"$work/client.pgm"
# Every control in place at 96 dpi, and nothing else on the form.
awk -v dpi=96 -f "$here/form_in_place.awk" "$work/client.pgm" ||
  xw_fail "the screenshot does not show the controls in place (see above)"

# --- the open dialog
dialog_open() { xdotool search --onlyvisible --name '^SIMA File$' >/dev/null 2>&1; }
xw_click_until "$win" 320 20 dialog_open || xw_fail "参照 (Button1) opened no dialog titled 'SIMA File'"
dialog=$(xw_find 'SIMA File' 30)
for _ in 1 2 3; do
  xw_key Escape
  xw_gone "$dialog" 10 && break
done
xw_gone "$dialog" 1 || xw_fail "Escape did not close the dialog"

# --- the conversion
# 変換 first writes the settings file: the typed path there shows that the
# click arrived (a second click would convert twice).
ini_text() { iconv -f CP932 -t UTF-8 "$app/sima2mif.ini" 2>/dev/null | tr -d '\r'; }
pressed() { ini_text | grep -qxF "ファイル名=$typed"; }
xw_click_until "$win" 388 24 pressed || xw_fail "変換 (Button3) did not start a conversion: $(ini_text)"
xw_find sima2mif 60 >/dev/null
xw_shot "$work/done.png"
keep_shot "$work/done.png"
done_box() { xdotool search --onlyvisible --name '^sima2mif$' >/dev/null 2>&1; }
box_closed() { ! done_box; }
for _ in 1 2 3; do
  xw_key Return
  xw_until 5 box_closed && break
done
box_closed || xw_fail "Enter did not close the completion box"

"$linux" -q --area -o "$work/linux" "$work/in/sample.sim"
for t in 調査後 筆界点 図根点; do
  for e in MIF MID; do
    [ -f "$out/$t.$e" ] || xw_fail "the window wrote no $t.$e into the output folder: $(ls "$out")"
    cmp "$work/linux/$t.$e" "$out/$t.$e" || xw_fail "$t.$e differs from the Linux command line's"
  done
done
echo "the six tables equal the Linux command line's (--area)"

ini=$(ini_text)
grep -qxF "ファイル名=$typed" <<<"$ini" || xw_fail "the settings file does not hold the typed path: $ini"
grep -qx '地積を計算する=1' <<<"$ini" || xw_fail "the settings file does not hold the ticked box: $ini"

# --- 終了
ended() { ! kill -0 "$XW_PID" 2>/dev/null; }
xw_click_until "$win" 388 80 ended || xw_fail "終了 (Button4) did not end the program"
status=0
wait "$XW_PID" || status=$?
XW_PID=
[ "$status" = 0 ] || xw_fail "the program ended with status $status"
echo "window driven: typed, ticked, dialog, conversion, 終了"
