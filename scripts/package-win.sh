#!/usr/bin/env bash
# Cross-builds the Windows programs and packs them:
#   dist/sima2mif-<version>-win64.zip
#     sima2mif/sima2mif.exe   the window (double-clicked in Explorer; a
#                             file dropped on it opens in 入力ファイル)
#     sima2mif/sima2mif.com   the command line (cmd.exe and PowerShell run
#                             it for "sima2mif ...")
#     sima2mif/sima2mif.PRJ   the coordinate-system list
#     sima2mif/sample.sim     a small SIMA file for the first run
#     sima2mif/README.md
# Both programs are linked statically: they need no DLL beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build-win.sh"
version=$(sed -n 's/^project(sima2mif VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
stage=$(mktemp -d "${TMPDIR:-/tmp}/sima2mif-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/sima2mif"
for f in sima2mif.exe sima2mif.com; do
  x86_64-w64-mingw32-strip -o "$stage/sima2mif/$f" "$root/build-win/app/$f"
done
cp "$root/data/sima2mif.PRJ" "$root/examples/sample.sim" "$root/README.md" "$stage/sima2mif/"
mkdir -p "$root/dist"
zip_path="$root/dist/sima2mif-$version-win64.zip"
rm -f "$zip_path"
(cd "$stage" && cmake -E tar cf "$zip_path" --format=zip sima2mif)
echo "$zip_path"
