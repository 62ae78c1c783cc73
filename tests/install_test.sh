#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix puts every
# file in its place, the desktop entry and the MIME type are valid, and the
# installed sima2mif, run from a read-only bin folder, converts with the list
# file and templates found in share/sima2mif/ (a file beside the executable
# winning over share/) while writing nothing beside itself.
#
#   install_test.sh BUILD_DIR SOURCE_DIR WORK_DIR WITH_UI(ON/OFF)
set -euo pipefail
build=$1
src=$2
work=$3
with_ui=$4

fail() { echo "install_test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
trap 'chmod -R u+w "$work" 2>/dev/null || true' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

expected=(
  bin/sima2mif
  share/sima2mif/sima2mif.PRJ
  share/sima2mif/sample.sim
  share/man/man1/sima2mif.1.gz
  share/man/ja/man1/sima2mif.1.gz
  share/mime/packages/sima2mif.xml
  share/doc/sima2mif/guide.md
  share/doc/sima2mif/window.png
  share/doc/sima2mif/window-windows.png
  share/doc/sima2mif/map-parcel.png
  share/doc/sima2mif/map-town.png
)
if [ "$with_ui" = ON ]; then
  expected+=(share/applications/sima2mif.desktop share/icons/hicolor/scalable/apps/sima2mif.svg)
fi
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/sima2mif" ] || fail "bin/sima2mif is not executable"
# Nothing else lands in bin/ (the build copies the list file beside the
# executable; the install must not).
[ "$(ls "$prefix/bin")" = sima2mif ] || fail "bin/ holds more than sima2mif: $(ls "$prefix/bin")"
cmp -s "$prefix/share/sima2mif/sima2mif.PRJ" "$src/data/sima2mif.PRJ" || fail "list file differs"
cmp -s "$prefix/share/sima2mif/sample.sim" "$src/examples/sample.sim" || fail "sample differs"
# The guide's pictures are the ones it shows, beside it.
for f in $(grep -o '](\([a-z-]*\.png\))' "$src/docs/guide.md" | sed 's/^](//; s/)$//'); do
  [ -f "$prefix/share/doc/sima2mif/$f" ] || fail "the guide shows $f, which is not installed beside it"
done

if [ "$with_ui" = ON ]; then
  desktop-file-validate "$prefix/share/applications/sima2mif.desktop" ||
    fail "desktop entry not valid"
  grep -q '^Exec=sima2mif --window %f$' "$prefix/share/applications/sima2mif.desktop" ||
    fail "desktop entry does not open the window with the file"
fi
# The MIME database built from the installed type maps .sim and .SIM to it.
update-mime-database "$prefix/share/mime"
grep -qx 'application/x-sima:\*\.sim' "$prefix/share/mime/globs" ||
  fail "globs lack *.sim: $(cat "$prefix/share/mime/globs")"
MANWIDTH=80 man -l "$prefix/share/man/man1/sima2mif.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' ||
  fail "man page unreadable"
# The Japanese edition is the one `man -L ja` finds in the prefix.
found=$(MANPATH=$prefix/share/man man -L ja -w sima2mif) || fail "man -L ja finds no page"
[ "$found" = "$prefix/share/man/ja/man1/sima2mif.1.gz" ] || fail "man -L ja finds $found"
found=$(MANPATH=$prefix/share/man man -L C -w sima2mif) || fail "man finds no page"
[ "$found" = "$prefix/share/man/man1/sima2mif.1.gz" ] || fail "man finds $found"
MANWIDTH=80 MANPATH=$prefix/share/man man -L ja sima2mif 2>/dev/null >"$work/man-ja.txt"
grep -q '終了ステータス' "$work/man-ja.txt" || fail "Japanese man page unreadable"
MANWIDTH=80 man -l "$prefix/share/man/man1/sima2mif.1.gz" 2>/dev/null >"$work/man-en.txt"
# Both editions describe every option that --help lists.
LANG=C "$prefix/bin/sima2mif" --help | grep -o '^  \(-., \|    \)--[a-z-]*' |
  sed 's/.*--/--/' >"$work/options"
[ "$(wc -l <"$work/options")" -gt 10 ] || fail "no options read from --help"
while read -r option; do
  entry="^ *\(-., \)\?$option\( \|\$\)"
  grep -q -- "$entry" "$work/man-en.txt" || fail "$option missing from the English man page"
  grep -q -- "$entry" "$work/man-ja.txt" || fail "$option missing from the Japanese man page"
done <"$work/options"
# Every manual page under data/ installed gzipped, none plain.
pages=$(find "$src/data" -name '*.[1-9]' | wc -l)
[ "$(find "$prefix/share/man" -type f -name '*.[1-9].gz' | wc -l)" -eq "$pages" ] &&
  [ "$(find "$prefix/share/man" -type f | wc -l)" -eq "$pages" ] ||
  fail "$pages manual pages under data/, installed: $(cd "$prefix/share/man" && find . -type f)"

# Conversions by the installed program from a read-only bin folder, with a
# home and config folder of its own.
mkdir -p "$work/home" "$work/xdg" "$work/out" "$work/out2"
cp "$src/examples/sample.sim" "$work/sample.sim"
printf 'Columns 1\r\n  Shared Char(10)\r\n' >"$prefix/share/sima2mif/sima2mif.Ft1"
chmod a-w "$prefix/bin"
run() { HOME=$work/home XDG_CONFIG_HOME=$work/xdg "$prefix/bin/sima2mif" "$@"; }

run -q --coordsys-entry 9 -o "$work/out" "$work/sample.sim" || fail "installed program failed"
grep -q $'^CoordSys Earth Projection 8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0 Bounds' \
  "$work/out/調査後.MIF" || fail "entry 9 of share/sima2mif/sima2mif.PRJ not used"
grep -q $'^  Shared Char(10)\r$' "$(echo "$work"/out/筆界点.MIF)" ||
  fail "template in share/sima2mif/ not used"
[ "$(ls "$prefix/bin")" = sima2mif ] || fail "the run wrote beside the executable"
[ -z "$(ls -A "$work/xdg")" ] || fail "the command line wrote into the config folder"

# The README's first run: the installed sample into a folder that the
# run makes, named in the summary.
summary=$(run -o "$work/home/sima2mif-確認" "$prefix/share/sima2mif/sample.sim" 2>&1) ||
  fail "first run failed: $summary"
[[ $summary == *"→ $work/home/sima2mif-確認/"* ]] || fail "first run's summary: $summary"
[ -f "$work/home/sima2mif-確認/調査後.MIF" ] || fail "first run wrote no tables"

# A template beside the executable wins.
chmod u+w "$prefix/bin"
printf 'Columns 1\r\n  Beside Char(10)\r\n' >"$prefix/bin/sima2mif.Ft1"
run -q -o "$work/out2" "$work/sample.sim" || fail "second run failed"
grep -q $'^  Beside Char(10)\r$' "$work/out2/筆界点.MIF" || fail "template beside not preferred"
if [ "$with_ui" = ON ]; then
  # --window FILE goes to the window (which, without a display, says so),
  # not to the command line.
  set +e
  msg=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/sima2mif" \
        --window "$work/sample.sim" 2>&1)
  status=$?
  set -e
  [ $status -eq 2 ] && [[ $msg == *DISPLAY* ]] || fail "--window FILE: $status $msg"
  set +e
  msg=$("$prefix/bin/sima2mif" --window a.sim b.sim 2>&1)
  status=$?
  set -e
  [ $status -eq 2 ] && [[ $msg == *--window* ]] || fail "--window with two files: $status $msg"
fi
echo "install_test: installed files, desktop entry, MIME type and companions in share/ all good"
