#!/usr/bin/env bash
# Renders a map written by sima2mif (an SVG file) to a PNG picture of its
# own size with headless Chromium (Debian package chromium, installed by
# scripts/setup.sh).
#
#   scripts/map_png.sh MAP.svg PICTURE.png
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 MAP.svg PICTURE.png" >&2; exit 2; }
command -v chromium >/dev/null || { echo "chromium not found (Debian package chromium)" >&2; exit 1; }
svg=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
png=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
# The picture's size: the width and height attributes of the <svg> element.
size=$(grep -o -m1 '<svg [^>]*' "$svg" | sed -n 's/.* width="\([0-9]*\)" height="\([0-9]*\)".*/\1,\2/p')
[ -n "$size" ] || { echo "$1: no width and height on the <svg> element" >&2; exit 1; }
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --hide-scrollbars --user-data-dir="$profile" --window-size="$size" \
  --screenshot="$png" "file://$svg" >"$profile/log" 2>&1 || { cat "$profile/log" >&2; exit 1; }
[ -s "$png" ] || { cat "$profile/log" >&2; exit 1; }
