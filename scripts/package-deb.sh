#!/usr/bin/env bash
# Builds the Debian package dist/sima2mif_<version>_amd64.deb from a Release
# build in build-deb/. Install it with `apt install ./dist/sima2mif_*.deb`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-deb" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSIMA2MIF_WITH_UI=ON -DSIMA2MIF_WITH_TESTS=OFF >/dev/null
cmake --build "$root/build-deb"
rm -rf "$root/build-deb/package"
cpack --config "$root/build-deb/CPackConfig.cmake" -B "$root/build-deb/package" >/dev/null
mkdir -p "$root/dist"
for deb in "$root"/build-deb/package/*.deb; do
  cp "$deb" "$root/dist/"
  echo "dist/$(basename "$deb")"
done
