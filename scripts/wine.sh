#!/usr/bin/env bash
# Runs cross-built Windows programs under Wine in a prefix of their own.
#
#   wine.sh PREFIX up               create the prefix (once) and start its server
#   wine.sh PREFIX run PROGRAM ...  run PROGRAM (bringing the prefix up first)
#   wine.sh PREFIX down             stop the prefix's server
#
# PREFIX lies inside a build directory, never the user's ~/.wine. The
# server is started persistent before the prefix boots: without it every
# program start costs seconds. The 64-bit loader is called directly (the
# `wine` wrapper wants a 32-bit Wine that is not needed). A crash exits with
# its code instead of waiting for a debugger dialog.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: wine.sh PREFIX up|down|run PROGRAM [ARG...]" >&2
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

up() {
  mkdir -p "$prefix"
  # One process boots the prefix; parallel tests wait for it.
  # (The server and the programs it starts must not inherit the lock.)
  exec 9>"$prefix.lock"
  flock 9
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
  down)
    if [ -d "$prefix" ]; then "$server" -k 2>/dev/null || true; fi
    ;;
  run)
    # Quick when the server runs; otherwise brings the prefix up.
    "$server" -p >/dev/null 2>&1 && up
    exec "$loader" "$@"
    ;;
  *)
    echo "wine.sh: unknown action '$action'" >&2
    exit 2
    ;;
esac
