#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the Windows build
# under Wine, the same core and tests under AddressSanitizer +
# UndefinedBehaviorSanitizer, and a short run of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"

# Windows build, its tests under Wine (a prefix inside build-win/).
"$root/scripts/build-win.sh"
ctest --test-dir "$root/build-win" --output-on-failure -j"$(nproc)"
# The prefix's server and X display outlive its tests.
"$root/scripts/wine.sh" "$root/build-win/wineprefix" down

# One clang build under AddressSanitizer + UndefinedBehaviorSanitizer with
# libFuzzer's coverage (scripts/build-san.sh): every test but the window's,
# then every fuzz target, its saved regression inputs and a short fuzzing
# run.
"$root/scripts/build-san.sh"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-san" --output-on-failure -j"$(nproc)"
"$root/scripts/fuzz.sh" "${SIMA2MIF_FUZZ_SECONDS:-20}"
