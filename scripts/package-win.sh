#!/usr/bin/env bash
# Cross-builds the Windows programs and packs them:
#   dist/sima2mif-<version>-win64.zip
#     sima2mif/sima2mif.exe   the window (double-clicked in Explorer; a
#                             file dropped on it opens in 入力ファイル)
#     sima2mif/sima2mif.com   the command line (cmd.exe and PowerShell run
#                             it for "sima2mif ...")
#     sima2mif/sima2mif.PRJ   the coordinate-system list
#     sima2mif/proj.db        PROJ's database of coordinate systems, which
#                             GDAL (the TAB, GeoPackage, Shapefile and DXF
#                             writers) reads beside the programs
#     sima2mif/sample.sim     a small SIMA file for the first run
#     sima2mif/README.md      installing and the first run
#     sima2mif/guide.md       the user guide (利用の手引き), with the
#                             pictures it shows
#     sima2mif/licenses/      the licences of what the programs hold: GDAL,
#                             PROJ, SQLite, zlib, pugixml, libzip, Eigen
#                             and MinGW-w64's runtime, linked in, and the
#                             packages of the map's script, compiled in
# Both programs are linked statically: they need no DLL beside them.
#
#   scripts/package-win.sh                  set up, build build-win/, pack into dist/
#   scripts/package-win.sh --pack BUILD OUT pack the programs of the Windows
#                                           build BUILD into OUT/ (the tests do)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --pack ]; then
  [ $# -eq 3 ] || { echo "usage: scripts/package-win.sh [--pack BUILD OUT]" >&2; exit 2; }
  build=$2
  dist=$3
else
  [ $# -eq 0 ] || { echo "usage: scripts/package-win.sh [--pack BUILD OUT]" >&2; exit 2; }
  "$root/scripts/setup.sh"
  "$root/scripts/build-win.sh"
  build=$root/build-win
  dist=$root/dist
fi
version=$(sed -n 's/^project(sima2mif VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
stage=$(mktemp -d "${TMPDIR:-/tmp}/sima2mif-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/sima2mif"
for f in sima2mif.exe sima2mif.com; do
  x86_64-w64-mingw32-strip -o "$stage/sima2mif/$f" "$build/app/$f"
done
cp "$root/data/sima2mif.PRJ" "$root/examples/sample.sim" "$root/README.md" \
  "$root/docs/guide.md" "$root/docs/window.png" "$root/docs/window-windows.png" \
  "$root/docs/map-parcel.png" "$root/docs/map-town.png" "$build/app/proj.db" "$stage/sima2mif/"
licenses=$stage/sima2mif/licenses
mkdir "$licenses"
gdal=$(bash "$root/scripts/build-gdal.sh" --prefix win64)
cp "$gdal/share/gdal/LICENSE.TXT" "$licenses/GDAL.txt"
cp "$gdal/share/doc/proj/COPYING" "$licenses/PROJ.txt"
# The others from Debian's copyright files of the same versions (the
# Windows libraries are built from Debian 12's source packages, which its
# packages on this machine were built from too).
debian_copyright() {  # NAME PACKAGE...: the first package's that is there
  local name=$1 package
  shift
  for package in "$@"; do
    if [ -f "/usr/share/doc/$package/copyright" ]; then
      cp "/usr/share/doc/$package/copyright" "$licenses/$name.txt"
      return
    fi
  done
  echo "package-win: no copyright file of $* (scripts/setup.sh installs them)" >&2
  exit 1
}
debian_copyright SQLite libsqlite3-0 libsqlite3-dev
debian_copyright zlib zlib1g zlib1g-dev
debian_copyright pugixml libpugixml-dev libpugixml1v5
debian_copyright libzip libzip4 libzip-dev
debian_copyright Eigen libeigen3-dev
debian_copyright MinGW-w64 mingw-w64-x86-64-dev
# The packages of the map's script (web/build.mjs writes their licences).
cp "$build/web/licenses/"*.txt "$licenses/"
mkdir -p "$dist"
zip_path="$(cd "$dist" && pwd)/sima2mif-$version-win64.zip"
rm -f "$zip_path"
(cd "$stage" && cmake -E tar cf "$zip_path" --format=zip sima2mif)
echo "$zip_path"
