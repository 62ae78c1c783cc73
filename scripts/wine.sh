#!/usr/bin/env bash
# Runs cross-built Windows programs under Wine in a prefix of their own.
#
#   wine.sh PREFIX up               create the prefix (once), start its server,
#                                   its X display and its desktop's shell
#   wine.sh PREFIX run PROGRAM ...  run PROGRAM (bringing the prefix up first)
#   wine.sh PREFIX display          print the prefix's X display (:N)
#   wine.sh PREFIX down             stop the prefix's server and display
#
# PREFIX lies inside a build directory, never the user's ~/.wine. The
# server is started persistent before the prefix boots: without it every
# program start costs seconds. The 64-bit loader is called directly (the
# `wine` wrapper wants a 32-bit Wine that is not needed). A crash exits with
# its code instead of waiting for a debugger dialog.
#
# Every program of the prefix runs on one X server of the prefix's own
# (Xvfb), started with it. The first program that makes a window starts
# the desktop's shell (explorer.exe) and waits 10 s for it; a shell slower
# than that (a loaded machine, a prefix still booting) leaves that program
# without a display driver and its windows never show, and a shell started
# without a display gives every later program none. So `up` starts the
# shell itself, on the prefix's display, and waits until it is there.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: wine.sh PREFIX up|down|display|run PROGRAM [ARG...]" >&2
  exit 2
fi
# Wine wants an absolute prefix (a relative one fails without a word here).
prefix=$(realpath -m -- "$1")
action=$2
shift 2

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix boots.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Japanese Windows: code page 932, Japanese dialogs and dates.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

loader=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=/usr/lib/wine/wineserver

# Registry settings of the prefix: no crash dialog; the form's fonts
# replaced by the IPA font that Debian ships. regedit wants UTF-16LE with a
# byte-order mark.
write_reg() {
  {
    printf '\xff\xfe'
    iconv -f UTF-8 -t UTF-16LE <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS PGothic"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
"Tahoma"="IPAPGothic"
REG
  } >"$1"
}

# The prefix's X display: DISPLAY set to it, started when it is not running
# (then DISPLAY stays unset where Xvfb is missing: programs without windows
# still run).
display_file=$prefix/.sima2mif-display
use_display() {
  local d pid
  if read -r d pid 2>/dev/null <"$display_file" && kill -0 "$pid" 2>/dev/null; then
    export DISPLAY=$d
    return 0
  fi
  [ "${1:-}" = start ] && command -v Xvfb >/dev/null 2>&1 || return 0
  local number=$prefix/.sima2mif-display-number
  rm -f "$number"
  # -displayfd: Xvfb picks a free display and writes its number when ready.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" \
    </dev/null >"$prefix/xvfb.log" 2>&1 9>&- &
  pid=$!
  for _ in $(seq 1 600); do
    [ -s "$number" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$number" ] || { echo "wine.sh: Xvfb did not start: $(cat "$prefix/xvfb.log")" >&2; exit 1; }
  echo ":$(cat "$number") $pid" >"$display_file"
  export DISPLAY=:$(cat "$number")
}

# True when the desktop's shell has its windows on the prefix's display.
shell_ready() {
  xwininfo -root -children 2>/dev/null | grep -q '("explorer.exe" "explorer.exe")'
}

up() {
  mkdir -p "$prefix"
  # One process boots the prefix; parallel tests wait for it.
  # (The server and the programs it starts must not inherit the lock.)
  exec 9>"$prefix.lock"
  flock 9
  use_display start
  "$server" -p >/dev/null 2>&1 9>&- || true  # already running: fine
  if [ ! -e "$prefix/.sima2mif-ready" ]; then
    "$loader" wineboot --init >/dev/null 2>&1 9>&-
    write_reg "$prefix/sima2mif.reg"
    "$loader" regedit /S "$(winepath_of "$prefix/sima2mif.reg")" >/dev/null 2>&1 9>&-
    touch "$prefix/.sima2mif-ready"
  fi
  # Wine's own Marlett draws a window frame's caption buttons (a virtual
  # desktop draws frames); Debian's fonts-wine keeps it outside the prefix.
  if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -e "$prefix/drive_c/windows/Fonts/marlett.ttf" ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
  fi
  # The prefix's services start with the first program and outlive it: start
  # them here, away from the output of the tests (ctest waits until nothing
  # holds a test's output open).
  "$loader" cmd /c exit >/dev/null 2>&1 </dev/null 9>&-
  # The desktop's shell, as Wine starts it, on the prefix's display.
  if [ -n "${DISPLAY:-}" ] && ! shell_ready; then
    "$loader" explorer.exe /desktop >/dev/null 2>&1 </dev/null 9>&- &
    for _ in $(seq 1 1200); do
      shell_ready && break
      sleep 0.1
    done
    shell_ready || { echo "wine.sh: the desktop's shell did not come up on $DISPLAY within 120 s" >&2; exit 1; }
  fi
  exec 9>&-
}

# A Unix path as Wine sees it (drive Z: is the root directory).
winepath_of() {
  local p
  p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  printf 'Z:%s' "${p//\//\\}"
}

case $action in
  up)
    up
    ;;
  display)
    use_display
    [ -n "${DISPLAY:-}" ] || { echo "wine.sh: the prefix has no X display (up starts it; Xvfb needed)" >&2; exit 1; }
    echo "$DISPLAY"
    ;;
  down)
    if [ -d "$prefix" ]; then "$server" -k 2>/dev/null || true; fi
    if read -r _ pid 2>/dev/null <"$display_file"; then
      kill "$pid" 2>/dev/null || true
      rm -f "$display_file"
    fi
    ;;
  run)
    # Quick when the server runs; otherwise brings the prefix up.
    if "$server" -p >/dev/null 2>&1; then up; else use_display; fi
    exec "$loader" "$@"
    ;;
  *)
    echo "wine.sh: unknown action '$action'" >&2
    exit 2
    ;;
esac
