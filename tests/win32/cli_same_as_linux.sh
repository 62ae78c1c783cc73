#!/usr/bin/env bash
# cli_same_as_linux.sh LINUX_SIMA2MIF WINE_SH PREFIX SIMA2MIF_COM HOLD_OPEN SOURCE_DIR
#
# The Windows command line (sima2mif.com under Wine) against the Linux one:
#  1. every SIMA file of the source tree's examples and the SIMA reader's fuzz corpus,
#     converted by both into folders named with 表, ソ and other Japanese
#     characters, which the programs make, gives byte-identical tables and
#     the same exit status, and no folder where the input failed;
#  2. a table that another program holds open stops the Windows run before
#     anything is replaced: exit 1, a message naming the file and saying
#     another program uses it, the earlier six files unchanged, nothing left
#     behind;
#  3. --help is Japanese on a Japanese system and lists Linux's options.
set -euo pipefail
linux=$1
wine=("$2" "$3" run)
com=$4
hold_open=$5
src=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/sima2mif-cli.XXXXXX")
trap 'touch "$work/signal/release" 2>/dev/null || true; rm -rf "$work"' EXIT
fail=0
complain() {
  echo "FAIL: $*" >&2
  fail=1
}

# --- 1. the same tables
# SIMA files, map XML and ZIP archives of map XML (nested too).
inputs=("$src"/examples/*.sim "$src"/examples/*.xml "$src"/fuzz/corpus/map_xml_fuzz/*.xml)
while IFS= read -r -d '' f; do inputs+=("$f"); done \
  < <(find "$src/fuzz/corpus/sima_reader_fuzz" "$src/fuzz/corpus/zip_fuzz" -type f -size -64k -print0 2>/dev/null | sort -z | head -z -n 44)
n=0
# The files and sizes the set's record names (each member's time of
# writing is the system's own).
members() { tr '\0' '\n' <"$1/.sima2mif.set" | awk 'NR == 1 || NR % 3 != 1'; }
for input in "${inputs[@]}"; do
  n=$((n + 1))
  # Japanese folder and file names: ソ and 表 end in byte 0x5C in Shift_JIS.
  # The output folders are left to the programs to make (and to remove
  # again when the input fails).
  case $input in
    *.xml) ext=xml ;;
    */zip_fuzz/*) ext=zip ;;
    *) ext=sim ;;
  esac
  mkdir -p "$work/in"
  cp "$input" "$work/in/地番ソ表$n.$ext"
  set +e
  "$linux" -q -o "$work/linux/表ソ$n" "$work/in/地番ソ表$n.$ext" 2>"$work/linux.err"
  linux_status=$?
  "${wine[@]}" "$com" -q -o "$work/win/表ソ$n 能" "$work/in/地番ソ表$n.$ext" 2>"$work/win.err"
  win_status=$?
  set -e
  if [ "$linux_status" != "$win_status" ]; then
    complain "$input: exit status $linux_status on Linux, $win_status on Windows ($(cat "$work/win.err"))"
    continue
  fi
  linux_made=$([ -e "$work/linux/表ソ$n" ] && echo yes || echo no)
  win_made=$([ -e "$work/win/表ソ$n 能" ] && echo yes || echo no)
  if [ "$linux_made" != "$win_made" ]; then
    complain "$input: output folder made on Linux: $linux_made, on Windows: $win_made"
  elif [ "$linux_made" = yes ] && ! diff -r -x .sima2mif.set "$work/linux/表ソ$n" "$work/win/表ソ$n 能" >/dev/null; then
    complain "$input: the tables differ"
    diff -r -x .sima2mif.set "$work/linux/表ソ$n" "$work/win/表ソ$n 能" | head -5 >&2 || true
  elif [ "$linux_made" = yes ] &&
    ! cmp -s <(members "$work/linux/表ソ$n") <(members "$work/win/表ソ$n 能"); then
    complain "$input: the set's records name other files or sizes"
  fi
done
converted=$(find "$work/win" -name '*.MIF' | wc -l)
echo "compared $n inputs; the Windows program wrote $converted MIF files"
[ "$converted" -ge 3 ] || complain "too few conversions succeeded to compare anything"

# --- 2. a table held open by another program
out="$work/held/出力"
mkdir -p "$out" "$work/signal"
"${wine[@]}" "$com" -q -o "$out" "$src/examples/sample.sim"
before=$(cd "$out" && sha1sum -- * | sort)
"${wine[@]}" "$hold_open" "$out/筆界点.MID" "$work/signal" &
holder=$!
for _ in $(seq 1 300); do
  [ -e "$work/signal/held" ] && break
  sleep 0.1
done
[ -e "$work/signal/held" ] || complain "the helper did not open the table"
printf 'A01,1,P,0,0,0\r\n' >"$work/other.sim"
set +e
"${wine[@]}" "$com" -q -o "$out" "$work/other.sim" 2>"$work/held.err"
status=$?
set -e
touch "$work/signal/release"
wait "$holder" || true
[ "$status" = 1 ] || complain "a held table: exit status $status, want 1"
grep -q '筆界点.MID' "$work/held.err" || complain "the message does not name the held table: $(cat "$work/held.err")"
grep -q 'ほかのプログラム' "$work/held.err" || complain "the message does not say another program uses it: $(cat "$work/held.err")"
after=$(cd "$out" && sha1sum -- * | sort)
[ "$before" = "$after" ] || complain "the folder changed: $(ls -a "$out")"
echo "held table: $(cat "$work/held.err")"

# --- 3. the help in the language of a Japanese system (code page 932), with
# the options of the Linux help under a Japanese locale but --window
options() { grep -o '^  \(-., \|    \)--[a-z-]*' | sed 's/.*--/--/' | grep -vx -- --window; }
win_help=$("${wine[@]}" "$com" --help)
[[ $win_help == 使い方:* ]] || complain "--help is not Japanese: $(head -1 <<<"$win_help")"
[ "$(options <<<"$win_help")" = "$(LANG=ja_JP.UTF-8 LC_ALL= "$linux" --help | options)" ] ||
  complain "the help's options differ from Linux's"

exit $fail
