# shellcheck shell=bash
# Drives the windows of Windows programs under Xvfb and Wine with real
# mouse clicks and key strokes (xdotool), and takes screenshots
# (ImageMagick). Sourced by the window tests and scripts/window_shot.sh.
#
#   xw_init WINE_SH PREFIX   brings the prefix up and works on its X display
#                            (wine.sh starts one per prefix, with the
#                            desktop's shell on it), or with WINE_SH ""
#                            on an X server of its own; cleans up on exit;
#                            exits 77 (skipped) when Xvfb, xdotool or
#                            ImageMagick is missing
#   xw_program qt SIMA2MIF SOURCE_DIR
#   xw_program wine WINE_SH PREFIX SIMA2MIF_EXE SOURCE_DIR HOLD_ENTER_EXE
#                            xw_init for a test of either window, then the
#                            program and its coordinate-system list in
#                            $XW_TMP/app; sets XW_KIND (qt or wine), XW_SRC,
#                            XW_APP, XW_PROGRAM (its file name there) and
#                            XW_HOLD (the Wine helper; empty for qt)
#   xw_native PATH           PATH as the program sees it (Z:\… under Wine)
#   xw_open_window           starts the program's window (sima2mif --window,
#                            or the .exe under Wine); sets XW_WIN, its X window
#   xw_launch PROGRAM ARG..  starts PROGRAM under Wine in the background (the
#                            prefix brought up first when its server is down)
#   xw_find TITLE [SECONDS]  prints the X window of the shown top-level
#                            window titled exactly TITLE (fails at timeout)
#   xw_gone WIN [SECONDS]    waits until WIN is closed
#   xw_geometry WIN          sets XW_X XW_Y (screen position), XW_W XW_H
#   xw_click WIN X Y         a click at X,Y inside WIN
#   xw_click_until WIN X Y CMD..  clicks until CMD succeeds, up to 3 s after
#                            each click (the first click after a dialog has
#                            closed can be lost); only for clicks that a
#                            second time do no harm
#   xw_until SECONDS CMD..   waits until CMD succeeds
#   xw_key KEY..             key strokes (xdotool names: Return, ctrl+a)
#   xw_type TEXT             types TEXT (ASCII: xdotool's remapped keys for
#                            other characters are lost under Wine)
#   xw_box                   prints the X window of the program's box that
#                            shows (titled sima2mif), if any
#   xw_box_return WHAT [HOLD_ENTER_EXE]  one Return on the box that shows,
#                            once it takes keys: under Wine (the helper
#                            given) sent by tests/win32/hold_enter once
#                            Windows says the box is active with the focus
#                            in it (the X focus does not follow Wine's
#                            boxes); else once it has the X focus
#   xw_shot FILE             the screen as PNG, once it has stopped changing
#   xw_stop                  ends the program, then an X server of its own
#                            (a prefix's display stays for the next test;
#                            wine.sh down ends it)
#
# Without a window manager Wine draws no frame: a top-level window's X
# window is its client area, so window-relative coordinates are client
# coordinates. windowactivate/windowfocus need a window manager; a click
# into a control gives it the focus.

xw_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    echo "windows on the screen:" >&2
    xwininfo -root -children 2>/dev/null | grep '^ *0x.*"' >&2 || true
  fi
  if [ -s "${XW_TMP:-}/program.log" ]; then
    echo "the program's output:" >&2
    tail -n 20 "$XW_TMP/program.log" >&2
  fi
  exit 1
}

xw_init() {
  XW_WINE=("$1" "$2")
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null 2>&1 || {
      echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
      exit 77  # ctest: SKIP_RETURN_CODE
    }
  done
  # The prefix replaces the form's fonts by IPAPGothic: without it Japanese
  # shows as boxes.
  if command -v fc-list >/dev/null 2>&1 && [ -z "$(fc-list :family=IPAPGothic)" ]; then
    xw_fail "the font IPAPGothic is missing (scripts/setup.sh installs fonts-ipafont-gothic)"
  fi
  XW_TMP=$(mktemp -d "${TMPDIR:-/tmp}/sima2mif-xw.XXXXXX")
  XW_PID=
  XW_START=$SECONDS
  trap xw_stop EXIT
  trap 'exit 143' TERM INT  # a killed test cleans up too
  if [ -n "$1" ]; then
    # The prefix's own X server, with the desktop's shell already on it
    # (wine.sh up): a program's first window then never waits for the shell.
    "${XW_WINE[@]}" up >"$XW_TMP/up.log" 2>&1 || xw_fail "the prefix did not come up: $(cat "$XW_TMP/up.log")"
    DISPLAY=$("${XW_WINE[@]}" display 2>"$XW_TMP/up.log") ||
      xw_fail "the prefix has no X display: $(cat "$XW_TMP/up.log")"
    export DISPLAY
    return 0
  fi
  # Without Wine: an X server of the test's own. -displayfd: Xvfb picks a
  # free display and writes its number.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$XW_TMP/display" \
    >"$XW_TMP/xvfb.log" 2>&1 &
  XW_XVFB=$!
  local n
  for _ in $(seq 1 100); do
    n=$(cat "$XW_TMP/display" 2>/dev/null || true)
    [ -n "$n" ] && break
    sleep 0.1
  done
  [ -n "$n" ] || xw_fail "Xvfb did not start: $(cat "$XW_TMP/xvfb.log")"
  export DISPLAY=:$n
}

xw_program() {
  XW_KIND=$1
  local exe
  if [ "$XW_KIND" = wine ]; then
    xw_init "$2" "$3"
    exe=$4 XW_SRC=$5 XW_PROGRAM=sima2mif.exe XW_HOLD=$6
  else
    xw_init "" ""  # the X server and screenshots of the Wine tests, without Wine
    exe=$2 XW_SRC=$3 XW_PROGRAM=sima2mif XW_HOLD=
  fi
  XW_APP=$XW_TMP/app
  mkdir -p "$XW_APP"
  cp "$exe" "$XW_APP/$XW_PROGRAM"
  cp "$XW_SRC/data/sima2mif.PRJ" "$XW_APP/"
}

xw_native() {
  if [ "$XW_KIND" = wine ]; then
    local p=${1//\//\\}
    printf 'Z:%s' "$p"
  else
    printf '%s' "$1"
  fi
}

xw_open_window() {
  if [ "$XW_KIND" = wine ]; then
    xw_launch "$XW_APP/$XW_PROGRAM"
  else
    # A real X window, whatever the test run chose for Qt's other tests.
    QT_QPA_PLATFORM=xcb "$XW_APP/$XW_PROGRAM" --window >"$XW_TMP/program.log" 2>&1 &
    XW_PID=$!
  fi
  XW_WIN=$(xw_find 'SIMAからMIFへ変換' 60)
}

xw_launch() {
  "${XW_WINE[@]}" run "$@" >"$XW_TMP/program.log" 2>&1 &
  XW_PID=$!
}

# An exact title as a regular expression for xdotool.
xw_title_regex() {
  printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|]/\\&/g')"
}

xw_find() {
  local win
  win=$(timeout "${2:-30}" xdotool search --sync --onlyvisible --name "$(xw_title_regex "$1")" \
    2>/dev/null | head -n 1) || true
  [ -n "$win" ] || xw_fail "no window titled '$1' within ${2:-30} s"
  echo "window '$1' after $((SECONDS - XW_START)) s" >&2
  echo "$win"
}

xw_gone() {
  for _ in $(seq 1 $((${2:-10} * 10))); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    # Closed Wine windows may stay as unmapped X windows.
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

xw_geometry() {
  # shellcheck disable=SC2034  # WINDOW and SCREEN come along unused
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  # shellcheck disable=SC2034  # read by the caller
  XW_X=$X XW_Y=$Y XW_W=$WIDTH XW_H=$HEIGHT
}

xw_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

xw_click_until() {
  local win=$1 x=$2 y=$3
  shift 3
  for _ in 1 2 3 4; do
    xw_click "$win" "$x" "$y" 2>/dev/null || true
    xw_until 3 "$@" && return 0
  done
  return 1
}

xw_until() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

xw_key() {
  xdotool key --delay 30 "$@"
}

xw_type() {
  xdotool type --delay 20 -- "$1"
}

xw_box() { xdotool search --onlyvisible --name '^sima2mif$' 2>/dev/null | head -n 1; }

xw_box_focused() {
  local b
  b=$(xw_box)
  [ -n "$b" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$b" ]
}

xw_box_return() {
  if [ -n "${2:-}" ]; then
    "${XW_WINE[@]}" run "$2" --once sima2mif >"$XW_TMP/hold.log" 2>&1 ||
      xw_fail "$1: Return could not be pressed: $(cat "$XW_TMP/hold.log")"
  else
    xw_until 10 xw_box_focused || xw_fail "$1: the box never had the focus"
    xw_key Return
  fi
}

xw_shot() {
  # Wine repaints a moment after the event: wait for two equal pictures
  # (PPM: no time stamp inside).
  local prev=$XW_TMP/shot-prev.ppm cur=$XW_TMP/shot.ppm
  import -window root "ppm:$prev"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.15
    import -window root "ppm:$cur"
    cmp -s "$cur" "$prev" && break
    mv "$cur" "$prev"
  done
  convert "ppm:$prev" "$1"
}

xw_stop() {
  local status=$?
  if [ -n "${XW_PID:-}" ] && kill -0 "$XW_PID" 2>/dev/null; then
    kill "$XW_PID" 2>/dev/null || true
    wait "$XW_PID" 2>/dev/null || true
  fi
  if [ -n "${XW_XVFB:-}" ]; then
    kill "$XW_XVFB" 2>/dev/null || true
    wait "$XW_XVFB" 2>/dev/null || true
  fi
  rm -rf "${XW_TMP:?}"
  exit "$status"
}
