#!/usr/bin/env bash
# window_harness_test.sh WINE_SH PREFIX
#
# The window harness (window_lib.sh) on Wine's own notepad, so that a
# failure of the window test can be told apart from a fault of the
# environment: the window is found by its Japanese title, a real click
# gives the edit area the focus, typed text appears on the screen, Alt+F4
# brings up the save question, a click on いいえ (retried) ends the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_lib.sh"
xw_init "$1" "$2"

# Dark pixels in a rectangle of a screenshot.
dark_pixels() {  # FILE X Y W H
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -threshold 50% \
    -negate -format '%[fx:round(mean*w*h)]' info:
}

xw_launch notepad
win=$(xw_find '(無題) - メモ帳')
xw_geometry "$win"
# The edit area lies below the menu bar; its first text line at about y 30.
text_x=$((XW_X + 4)) text_y=$((XW_Y + 22))
xw_shot "$XW_TMP/before.png"
before=$(dark_pixels "$XW_TMP/before.png" "$((text_x + 10))" "$text_y" 200 16)
xw_click "$win" 200 200
xw_type 'Z:\sima2mif\test.sim'
xw_shot "$XW_TMP/after.png"
after=$(dark_pixels "$XW_TMP/after.png" "$((text_x + 10))" "$text_y" 200 16)
echo "dark pixels of the first text line: $before before typing, $after after"
[ "$after" -gt $((before + 100)) ] || xw_fail "the typed text does not show"

xw_key alt+F4
question=$(xw_find 'メモ帳' 30)
xw_geometry "$question"
# Buttons はい/いいえ/キャンセル side by side at the bottom; いいえ in the middle.
no_button() { ! kill -0 "$XW_PID" 2>/dev/null; }
xw_click_until "$question" $((XW_W / 2)) $((XW_H - 22)) no_button ||
  xw_fail "notepad did not end after clicks on いいえ"
wait "$XW_PID" || xw_fail "notepad ended with status $?"
XW_PID=
echo "notepad driven and closed"
