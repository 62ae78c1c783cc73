#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/ with MinGW-w64
# (sima2mif.exe, the window; sima2mif.com, the command line), compared in
# its tests with the Linux build in build/. The libraries they link
# statically are built first from Debian's sources, once for every clone
# of this user, outside the clone (scripts/build-win-deps.sh). A unity build (each target's files in
# batches of eight), as in scripts/build-san.sh: half the processor time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build-win-deps.sh"
deps=$("$root/scripts/build-win-deps.sh" --prefix)
cmake -S "$root" -B "$root/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_FIND_ROOT_PATH="$deps" \
  -DSIMA2MIF_NATIVE_BUILD_DIR="$root/build" -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$root/build-win"
