#!/usr/bin/env bash
# enter_once_test.sh qt SIMA2MIF SOURCE_DIR
# enter_once_test.sh wine WINE_SH PREFIX SIMA2MIF_EXE SOURCE_DIR HOLD_ENTER_EXE
#
# One Enter does one thing in the window: the Qt window (sima2mif --window)
# or the Windows one (sima2mif.exe under Wine), under Xvfb. Each key is
# delivered as accessibility and input-method tools deliver keys:
# `xdotool keydown --window WIN Return`, a key event sent to one window
# that stays down (the X server repeats it) until it is let go. For each
# window the key is held for two seconds, then let go. (Under Wine the X
# server's repeats do not reach the program, and without a window manager
# xdotool sends one key event to the window, which Wine forgets as soon as
# another window shows: HOLD_ENTER_EXE holds the key through SendInput
# instead, as Windows' keyboard repeats it, to the window that has the
# focus, once Windows says that the window is active with the focus in it.)
#  - the main window, 変換 focused: one conversion, and its completion box
#    stays open;
#  - the completion box: it closes, and nothing else happens;
#  - the merge question: 含める (the default) is answered, the file is
#    merged once, and the new completion box stays open;
#  - an error box (the input file is missing): it closes, and no second
#    conversion starts.
# After each, the tables hold what one conversion per answer wrote, the
# settings file was not written again where nothing was to be converted
# (each conversion writes it first) and the program still runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/win32/window_lib.sh"
xw_program "$@"
kind=$XW_KIND src=$XW_SRC app=$XW_APP hold=$XW_HOLD work=$XW_TMP
mkdir -p "$work/out"
cp "$src/examples/sample.sim" "$work/sample.sim"
settings() {  # INPUT: the settings file beside the program
  printf '[変換前]\r\nファイル名=%s\r\n[変換後]\r\nファイル名=%s\r\n' "$1" "$work/out/x.mif" |
    iconv -f UTF-8 -t CP932 >"$app/sima2mif.ini"
}

start() {
  xw_open_window
  win=$XW_WIN
  # 変換 focused as a keyboard user does: Tab from 入力ファイル (the
  # first focus) past 出力ファイル and the two 参照.
  xw_click "$win" 100 42
  xw_key Tab Tab Tab Tab
}
running() { kill -0 "$XW_PID" 2>/dev/null || xw_fail "the program ended: $(wait "$XW_PID"; echo "status $?")"; }
box() { xw_box; }
no_box() { [ -z "$(box)" ]; }
has_box() { [ -n "$(box)" ]; }
has_points() { [ "$(points)" = "$1" ]; }
points() { if [ -f "$work/out/筆界点.MID" ]; then wc -l <"$work/out/筆界点.MID"; else echo 0; fi; }
written() { stat -c %.9Y "$app/sima2mif.ini"; }
# Windows' name of window $1 for the helper: the boxes' title, or the main
# window's class.
wine_name() { if [ "$1" = "$win" ]; then echo sima2mif.TsmainF; else echo sima2mif; fi; }
# Holds Enter down in window $1 for two seconds (the X server repeats it
# after 0.66 s), then lets it go. (Under Wine the helper first waits until
# Windows says the window is active with the focus in it: the X focus does
# not follow Wine's boxes.)
hold_enter() {
  if [ "$kind" = wine ]; then
    "${XW_WINE[@]}" run "$hold" "$(wine_name "$1")" >"$work/hold.log" 2>&1 ||
      xw_fail "Enter could not be held on $(xdotool getwindowname "$1" 2>/dev/null): $(cat "$work/hold.log")"
  else
    xdotool keydown --window "$1" Return
    sleep 2
    xdotool keyup Return
  fi
  sleep 0.5
}
expect() {  # WHAT POINTS WRITTEN_BEFORE(or -) BOX(open|closed)
  running
  [ "$(points)" = "$2" ] || xw_fail "$1: 筆界点.MID has $(points) lines, want $2 (one conversion per answer)"
  [ "$3" = - ] || [ "$(written)" = "$3" ] || xw_fail "$1: the settings file was written again: a second conversion began"
  if [ "$4" = open ]; then
    [ -n "$(box)" ] || xw_fail "$1: the completion box was closed by the same key"
  else
    xw_until 2 no_box || xw_fail "$1: a box is open after the key: $(xdotool getwindowname "$(box)")"
  fi
  echo "$1: one thing done"
}

# --- the main window, then the completion box, then the merge question
settings "$work/sample.sim"
start
one=15  # 筆界点.MID of sample.sim: 15 lines
hold_enter "$win"
xw_until 10 has_box || xw_fail "Enter on 変換 showed no completion box"
expect "Enter on 変換" "$one" "$(written)" open

before=$(written)
hold_enter "$(box)"
expect "Enter on the completion box" "$one" "$before" closed

# 変換: the stores hold the first file's records. (Under Wine the first
# click after a box has closed can be lost; once the question shows, the
# window takes no click.)
xw_click_until "$win" 388 24 has_box || xw_fail "a click on 変換 showed no merge question"
question=$(box)
hold_enter "$question"
# The answer converts (and writes the settings file) once: a second
# conversion would merge a third copy.
xw_until 10 has_points $((2 * one)) || true
sleep 1
expect "Enter on the merge question" $((2 * one)) - open
# One press closes the completion box (sent once the box takes keys: on
# a loaded machine the new box may not have the focus yet, and Wine may
# take seconds to close it; the wait ends as soon as it is gone).
xw_box_return "the completion box" "${hold:-}"
xw_until 15 no_box || xw_fail "a single Return did not close the completion box"
kill "$XW_PID"
wait "$XW_PID" || true

# --- an error box: the input file is missing
settings "$work/missing.sim"
start
xw_key Return  # 変換: the error box
error=$(xw_find sima2mif 10)
before=$(written)
hold_enter "$error"
expect "Enter on the error box" "$((2 * one))" "$before" closed
echo "each Enter did one thing"
