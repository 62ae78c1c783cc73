#!/usr/bin/env bash
# window_test.sh WINE_SH PREFIX SIMA2MIF_EXE LINUX_SIMA2MIF SOURCE_DIR [SHOT_DIR]
#
# The Windows window (sima2mif.exe under Wine and Xvfb) driven like a user:
#  - the program sits with its list file in a folder named with 表 and ソ,
#    beside a settings file (CP932) whose paths name Japanese folders: an
#    input that is not the one converted, and the output folder;
#  - the window is found by its title; its client area is 424 x 328;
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
[ "$XW_W x $XW_H" = "424 x 328" ] || xw_fail "client area $XW_W x $XW_H, want 424 x 328"

# --- typing and ticking
xw_click "$win" 100 42  # eInName
xw_key ctrl+a
xw_type "$typed"
# chkArea's box (13 x 13 at 16,306): ticked once its inside is no longer
# white; a lost click is repeated, a landed one is not.
ticked() {
  [ "$(import -window root -crop "7x7+$((XW_X + 19))+$((XW_Y + 309))" -colorspace Gray \
    -format '%[fx:minima.intensity < 0.8]' info:)" = 1 ]
}
xw_click_until "$win" 22 312 ticked || xw_fail "a click on 地積を計算する did not tick it"

# --- the controls on the screenshot
xw_shot "$work/window.png"
keep_shot() { if [ -n "$shot_dir" ]; then cp "$1" "$shot_dir/"; fi; }
keep_shot "$work/window.png"
convert "$work/window.png" -crop "424x328+$XW_X+$XW_Y" +repage -colorspace Gray -depth 8 \
  -compress none pgm:- >"$work/client.pgm"
# kind name left top width height (client coordinates, as the program
# places them; labels as wide as their text).
awk -f - "$work/client.pgm" <<'AWK' || xw_fail "the screenshot does not show the controls in place (see above)"
BEGIN {
  n = split("edit eInName 16 32 329 20|edit eOutName 16 80 329 20|" \
    "button Button1 296 8 49 25|button Button2 296 56 49 25|" \
    "button Button3 360 8 57 33|button Button4 360 64 57 33|" \
    "edit eFudeName 16 128 113 20|edit eFTenName 16 176 113 20|" \
    "edit eZTenName 16 224 113 20|combo cCoord 16 272 409 20|" \
    "checked chkArea 16 304 137 17|unchecked chkElev 168 304 137 17|" \
    "label Label1 16 16 65 12|label Label2 16 64 65 12|label Label3 16 112 82 12|" \
    "label Label4 16 160 94 12|label Label5 16 208 94 12|label Label6 16 256 36 12", rows, "|")
  for (i = 1; i <= n; i++) {
    split(rows[i], f, " ")
    kind[i] = f[1]; name[i] = f[2]; X[i] = f[3] + 0; Y[i] = f[4] + 0; W[i] = f[5] + 0; H[i] = f[6] + 0
  }
}
{ for (j = 1; j <= NF; j++) tok[++t] = $j }
function px(x, y) { return x < 0 || y < 0 || x >= w || y >= h ? 999 : tok[5 + y * w + x] + 0 }
# The number, and the share, of the pixels of a rectangle whose grey lies
# in [lo, hi].
function count(x0, y0, ww, hh, lo, hi,   x, y, c, v) {
  c = 0
  for (y = y0; y < y0 + hh; y++)
    for (x = x0; x < x0 + ww; x++) { v = px(x, y); if (v >= lo && v <= hi) c++ }
  return c
}
function share(x0, y0, ww, hh, lo, hi) {
  return ww > 0 && hh > 0 ? count(x0, y0, ww, hh, lo, hi) / (ww * hh) : 0
}
# Share of a rectangle's one-pixel outline (corners left out) that is
# drawn, i.e. not the form's face; a side beyond the client area (cCoord
# reaches one pixel past it) is left out.
function outline(x0, y0, ww, hh,   sum, sides) {
  sum = share(x0 + 2, y0, ww - 4, 1, 0, face - 8) + share(x0 + 2, y0 + hh - 1, ww - 4, 1, 0, face - 8) + \
        share(x0, y0 + 2, 1, hh - 4, 0, face - 8)
  sides = 3
  if (x0 + ww <= w) { sum += share(x0 + ww - 1, y0 + 2, 1, hh - 4, 0, face - 8); sides++ }
  return sum / sides
}
function verdict(i, ok, what) {
  printf "%-9s %-9s %s %s\n", name[i], kind[i], ok ? "ok  " : "FAIL", what
  if (!ok) bad = 1
}
END {
  if (tok[1] != "P2") { print "not a PGM picture"; exit 1 }
  w = tok[2] + 0; h = tok[3] + 0
  face = px(4, 4)
  bad = 0
  for (i = 1; i <= n; i++) {
    x = X[i]; y = Y[i]; ww = W[i]; hh = H[i]
    if (kind[i] == "edit" || kind[i] == "combo") {
      o = outline(x, y, ww, hh); white = share(x + 2, y + 2, ww - 24, hh - 4, 250, 255)
      verdict(i, o > 0.9 && white > 0.6, sprintf("frame %.2f, white inside %.2f", o, white))
    } else if (kind[i] == "button") {
      o = outline(x, y, ww, hh); dark = count(x + 3, y + 3, ww - 6, hh - 6, 0, 127)
      verdict(i, o > 0.9 && dark >= 20, sprintf("frame %.2f, %d caption pixels", o, dark))
    } else if (kind[i] == "label") {
      dark = count(x, y, ww, hh, 0, 127)
      verdict(i, dark >= 30, sprintf("%d text pixels", dark))
    } else {
      # A 13-pixel box centred on the left, its caption to the right.
      by = y + int((hh - 13) / 2)
      o = outline(x, by, 13, 13); mark = count(x + 3, by + 3, 7, 7, 0, 200)
      dark = count(x + 16, y, ww - 16, hh, 0, 127)
      want = kind[i] == "checked" ? mark >= 8 : mark == 0
      verdict(i, o > 0.9 && want && dark >= 30,
              sprintf("box frame %.2f, %d tick pixels, %d caption pixels", o, mark, dark))
    }
  }
  # Everywhere else the bare form: nothing misplaced, the progress bar
  # (16,295 409x5) hidden.
  for (i = 1; i <= n; i++) {
    slack = kind[i] == "label" ? 8 : 1
    for (y = Y[i] - 1; y < Y[i] + H[i] + 1; y++)
      for (x = X[i] - 1; x < X[i] + W[i] + slack; x++) covered[y * w + x] = 1
  }
  other = 0; all = 0
  for (y = 0; y < h; y++)
    for (x = 0; x < w; x++) {
      if ((y * w + x) in covered) continue
      all++
      if (px(x, y) != face) { other++; if (other <= 5) printf "stray pixel at %d,%d: %d\n", x, y, px(x, y) }
    }
  printf "form: %d of %d pixels outside the controls differ from its face (grey %d)\n", other, all, face
  if (other > 0 || face < 200) bad = 1
  exit bad
}
AWK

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
