#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/ with MinGW-w64
# (sima2mif.exe, the window; sima2mif.com, the command line), compared in
# its tests with the Linux build in build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DSIMA2MIF_NATIVE_BUILD_DIR="$root/build" >/dev/null
cmake --build "$root/build-win"
