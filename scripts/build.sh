#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info), as a unity
# build: each target's files compiled in batches of eight, which reads the
# headers once a batch instead of once a file and halves the processor
# time of a whole build (an edit recompiles its batch). A build configured
# by hand without -DCMAKE_UNITY_BUILD=ON compiles file by file, which also
# shows that every file includes what it uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_UNITY_BUILD=ON -DSIMA2MIF_WITH_TESTS=ON >/dev/null
cmake --build "$root/build"
