#!/usr/bin/env bash
# Takes the user guide's pictures of the window (docs/), with settings as a user would
# have them:
#  - the Windows window: sima2mif.exe from build-win/ (scripts/build-win.sh)
#    under Wine and Xvfb, in a Wine virtual desktop so that Wine draws the
#    window's frame and title;
#  - with --qt, the Qt window: sima2mif --window from build/ under Xvfb
#    (no window manager: the client area alone).
#
#   scripts/window_shot.sh [OUT.png]        (default docs/window-windows.png)
#   scripts/window_shot.sh --qt [OUT.png]   (default docs/window.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --qt ]; then
  out=${2:-$root/docs/window.png}
  exe=$root/build/app/sima2mif
  [ -f "$exe" ] || { echo "window_shot: build the program first (scripts/build.sh)" >&2; exit 1; }
  . "$root/tests/win32/window_lib.sh"
  xw_init "" ""
  app="$XW_TMP/sima2mif"
  mkdir -p "$app"
  cp "$exe" "$root/data/sima2mif.PRJ" "$app/"
  coord=$(iconv -f CP932 -t UTF-8 "$root/data/sima2mif.PRJ" | tr -d '\r' | grep -m1 '第IX系 (JGD2011')
  iconv -f UTF-8 -t CP932 <<INI | sed 's/$/\r/' >"$app/sima2mif.ini"
[変換前]
ファイル名=/data/地籍/中島地区.sim
[変換後]
ファイル名=/data/地籍/MIF/中島地区.mif
筆界テーブル名=調査後
筆界点テーブル名=筆界点
図根点テーブル名=図根点
座標系=$coord
地積を計算する=1
INI
  "$app/sima2mif" --window >"$XW_TMP/program.log" 2>&1 &
  XW_PID=$!
  win=$(xw_find 'SIMAからMIFへ変換' 30)
  xw_geometry "$win"
  xw_shot "$XW_TMP/screen.png"
  convert "$XW_TMP/screen.png" -crop "${XW_W}x${XW_H}+$XW_X+$XW_Y" +repage -strip "$out"
  echo "$out"
  exit 0
fi
out=${1:-$root/docs/window-windows.png}
exe=$root/build-win/app/sima2mif.exe
[ -f "$exe" ] || { echo "window_shot: build the Windows programs first (scripts/build-win.sh)" >&2; exit 1; }
. "$root/tests/win32/window_lib.sh"
xw_init "$root/scripts/wine.sh" "$root/build-win/wineprefix"

app="$XW_TMP/sima2mif"
mkdir -p "$app"
cp "$exe" "$root/data/sima2mif.PRJ" "$app/"
coord=$(iconv -f CP932 -t UTF-8 "$root/data/sima2mif.PRJ" | tr -d '\r' | grep -m1 '第IX系 (JGD2011')
iconv -f UTF-8 -t CP932 <<INI | sed 's/$/\r/' >"$app/sima2mif.ini"
[変換前]
ファイル名=C:\\測量\\東町地区\\東町一丁目.sim
[変換後]
ファイル名=C:\\測量\\東町地区\\MIF\\調査後.mif
筆界テーブル名=調査後
筆界点テーブル名=筆界点
図根点テーブル名=図根点
座標系=$coord
地積を計算する=1
INI

# The window opens at 196,109 (its client area at about 200,132).
xw_launch explorer /desktop=sima2mif,640x640 "$app/sima2mif.exe"
xw_find 'sima2mif - Wine desktop' >/dev/null
# Wait for the window's form (its face colour inside, below the title).
for _ in $(seq 1 100); do
  face=$(import -window root -crop 1x1+450+260 -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' || true)
  [ "$face" = "#F5F5F5" ] && break
  sleep 0.2
done
[ "$face" = "#F5F5F5" ] || xw_fail "the window did not show in the virtual desktop"
xw_shot "$XW_TMP/desktop.png"
# The window alone: the desktop around it trimmed away.
convert "$XW_TMP/desktop.png" -crop 640x640+0+0 +repage -trim +repage -strip "$out"
xw_key alt+F4
sleep 1
# The virtual desktop would stay in the prefix and take in the windows of
# the Wine tests that follow: the prefix goes down with it.
"$root/scripts/wine.sh" "$root/build-win/wineprefix" down >/dev/null 2>&1 || true
echo "$out"
