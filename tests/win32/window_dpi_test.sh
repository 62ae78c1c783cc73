#!/usr/bin/env bash
# window_dpi_test.sh WINE_SH PREFIX SOURCE_DIR DPI LOGPIXELS PROGRAM [ARG...]
#
# The Windows window at DPI dots per inch (sima2mif.exe, or a helper that
# opens the same window, under Wine and Xvfb):
#  - LOGPIXELS (or - to leave it): the prefix's display scale, set before
#    the program starts; such a prefix is one of the test's own, its
#    server stopped at the end;
#  - the client area is the form's 441 x 484 at DPI: as far right of
#    cCoord as cCoord is of its left edge, each of its numbers times
#    DPI / 96 (the height give or take a pixel);
#  - a click at its scaled place ticks 地積を計算する;
#  - the screenshot shows every control at its place times DPI / 96 and
#    the labels' text as tall as the font at DPI makes it (the form's
#    font drawn larger, not a 96-dpi picture), and nothing else.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_lib.sh"
wine_sh=$1 prefix=$2 src=$3 dpi=$4 logpixels=$5 exe=$6
shift 6
xw_init "$wine_sh" "$prefix"
if [ "$logpixels" != - ]; then
  # This prefix's own server goes down with the test (after the program).
  trap '"$wine_sh" "$prefix" down; xw_stop' EXIT
  "$wine_sh" "$prefix" up
  "$wine_sh" "$prefix" run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$logpixels" /f >/dev/null 2>&1 || xw_fail "LogPixels could not be set in $prefix"
fi
S() { echo $((($1 * dpi + 48) / 96)); }

# The program with its list file beside it (named after the program).
app="$XW_TMP/app"
name=$(basename "$exe" .exe)
mkdir -p "$app"
cp "$exe" "$app/"
cp "$src/data/sima2mif.PRJ" "$app/$name.PRJ"
xw_launch "$app/$name.exe" "$@"
win=$(xw_find 'SIMAからMIFへ変換' 90)
xw_geometry "$win"
# cCoord at 16,272 409x20: the right margin as wide as the left one.
want_w=$(($(S 16) + $(S 409) + $(S 16))) want_h=$(S 484)
if [ "$XW_W" != "$want_w" ] || [ $((XW_H - want_h)) -gt 1 ] || [ $((want_h - XW_H)) -gt 1 ]; then
  xw_fail "client area $XW_W x $XW_H at $dpi dpi, want $want_w x $want_h"
fi
echo "client area $XW_W x $XW_H at $dpi dpi"

# chkArea's box (13 x 13 at 16,378 at 96 dpi, centred on the left at
# the system's resolution): ticked once its inside is no longer white.
ticked() {
  local sys=${logpixels/-/96} side
  side=$(((13 * sys + 48) / 96))
  [ "$(import -window root -crop "5x5+$((XW_X + $(S 16) + side / 2 - 2))+$((XW_Y + $(S 376) + ($(S 17) - side) / 2 + side / 2 - 2))" \
    -colorspace Gray -format '%[fx:minima.intensity < 0.8]' info:)" = 1 ]
}
xw_click_until "$win" "$(S 40)" "$(S 384)" ticked || xw_fail "a click on 地積を計算する did not tick it"

xw_shot "$XW_TMP/window.png"
convert "$XW_TMP/window.png" -crop "${XW_W}x${XW_H}+$XW_X+$XW_Y" +repage -colorspace Gray \
  -depth 8 -compress none pgm:- >"$XW_TMP/client.pgm"
awk -v dpi="$dpi" -v system_dpi="${logpixels/-/96}" -f "$here/form_in_place.awk" "$XW_TMP/client.pgm" ||
  xw_fail "the screenshot at $dpi dpi does not show the controls in place (see above)"
echo "the window at $dpi dpi: every control at its place times $dpi / 96"
