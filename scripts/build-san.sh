#!/usr/bin/env bash
# Builds with clang into build-san/ under AddressSanitizer and
# UndefinedBehaviorSanitizer, with libFuzzer's coverage in every object: the
# same build serves the test suite (ctest --test-dir build-san) and the fuzz
# targets (scripts/fuzz.sh). No window (Qt is not instrumented) and no
# benchmark tools. The code is compiled at -O1 with line tables only (what a
# sanitizer report needs); the tests' own code at -O0. A unity build (each
# target's files compiled in batches of eight): the headers are read once a
# batch instead of once a file, which halves the build's processor time;
# build/ compiles every file on its own, so that each is still seen to
# include what it uses.
#   scripts/build-san.sh [TARGET ...]      (default: everything)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-san"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DSIMA2MIF_FUZZ=ON -DSIMA2MIF_WITH_UI=OFF -DSIMA2MIF_WITH_BENCH=OFF \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --target "$@"
else
  cmake --build "$build"
fi
