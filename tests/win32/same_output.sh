#!/usr/bin/env bash
# same_output.sh LINUX_PROGRAM WINE_SH PREFIX WINDOWS_PROGRAM
# Runs both programs (the Windows one through WINE_SH in PREFIX) with one
# argument, the file they write, and fails unless the two files are
# identical.
set -euo pipefail
linux=$1
emulator=("$2" "$3" run)
windows=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/sima2mif-same.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$linux" "$work/linux.txt"
"${emulator[@]}" "$windows" "$work/windows.txt"
if ! cmp -s "$work/linux.txt" "$work/windows.txt"; then
  echo "the Linux and the Windows program wrote different files (first differences):" >&2
  diff "$work/linux.txt" "$work/windows.txt" | head -20 >&2
  exit 1
fi
echo "same: $(wc -l <"$work/linux.txt") lines"
