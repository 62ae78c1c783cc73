#!/usr/bin/env bash
# The two Windows programs as Explorer and cmd.exe see them, read from the
# executables themselves:
#   - sima2mif.exe runs in the GUI subsystem (no console window opens with
#     it) and carries its manifest: common controls 6 (without it the task
#     dialogs cannot even be linked at start), no elevation, per-monitor
#     DPI aware (v2, and v1 for older systems), long paths allowed, and the
#     system's ANSI code page left alone;
#   - its icon carries the sizes that title bars, lists and Explorer use
#     from 100 % to 200 % display scale;
#   - sima2mif.com runs in the console subsystem (cmd.exe waits for it);
#   - both import nothing but system DLLs (no MinGW runtime beside them).
# Usage: programs_test.sh OBJDUMP SIMA2MIF_EXE SIMA2MIF_COM ICO
set -u
objdump=$1
exe=$2
com=$3
ico=$4
bad=0
fail() {
  echo "$1"
  bad=1
}

# program, subsystem as objdump names it
while read -r program subsystem; do
  got=$("$objdump" -p "$program" | sed -n 's/^Subsystem.*(\(.*\))$/\1/p')
  [ "$got" = "$subsystem" ] || fail "$program: subsystem '$got', expected '$subsystem'"
  # DLL names are compared in lower case: the linker keeps each import
  # library's own spelling.
  while read -r dll; do
    case ${dll,,} in
      kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | shell32.dll | \
        ole32.dll | msvcrt.dll | advapi32.dll) ;;
      *) fail "$program: imports $dll, which Windows does not ship" ;;
    esac
  done < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
done <<LIST
$exe Windows GUI
$com Windows CUI
LIST

# What the manifest of sima2mif.exe must say (+) and must not (-).
while IFS= read -r line; do
  want=${line:0:1}
  text=${line:2}
  if grep -aqF -- "$text" "$exe"; then
    [ "$want" = + ] || fail "$exe: the manifest says $text"
  else
    [ "$want" = - ] || fail "$exe: the manifest lacks $text"
  fi
done <<'MANIFEST'
+ name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
+ <requestedExecutionLevel level="asInvoker"
+ <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
+ <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
- >false</dpiAware>
+ <longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>
- <activeCodePage>
MANIFEST

# The icon's sizes, from its directory: a count at byte 4, then 16 bytes
# per image starting with its width (0 for 256).
sizes=$(od -An -v -tu1 -j6 -w16 "$ico" | awk -v n="$(od -An -tu2 -j4 -N2 "$ico")" \
  'NR <= n { print $1 == 0 ? 256 : $1 }' | sort -n | tr '\n' ' ')
[ "$sizes" = "16 20 24 32 48 256 " ] || fail "$ico: icon sizes $sizes, expected 16 20 24 32 48 256"
# The resource script puts that file into the program.
grep -q 'ICON ".*/data/sima2mif.ico"' "$(dirname "$0")/../../app/sima2mif.rc.in" ||
  fail "app/sima2mif.rc.in does not put data/sima2mif.ico into sima2mif.exe"

exit $bad
