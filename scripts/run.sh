#!/usr/bin/env bash
# Sets up, builds and runs sima2mif. Without arguments it opens the window;
# with arguments it runs the command-line converter, e.g.
#   scripts/run.sh -o /tmp examples/sample.sim
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >&2
exec "$root/build/app/sima2mif" "$@"
