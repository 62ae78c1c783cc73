#!/usr/bin/env bash
# Sets up, builds and runs sima2mif. Without arguments it opens the window;
# with arguments it runs the command-line converter, e.g.
#   scripts/run.sh -o out examples/sample.sim
# Only what building and running the program needs is installed (not the
# test tools, the Windows build's or Wine), and only the program is built
# (with the window it opens), in build/, where scripts/test.sh builds the
# tests beside it later: the first run waits for the program alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --run
# Without the tests, whose libraries setup.sh --run leaves out, unless
# build/ is configured already (scripts/build.sh turns them on).
tests=()
[ -f "$root/build/CMakeCache.txt" ] || tests=(-DSIMA2MIF_WITH_TESTS=OFF)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_UNITY_BUILD=ON "${tests[@]}" >/dev/null  # as scripts/build.sh configures it
cmake --build "$root/build" --target sima2mif >&2
exec "$root/build/app/sima2mif" "$@"
