#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each:
# first every saved regression input once (fuzz/regressions/TARGET/), then
# fuzzing for SECONDS seconds from the seed corpus (fuzz/corpus/TARGET/)
# and what earlier runs found (build-fuzz/corpus/TARGET/).
#   scripts/fuzz.sh [SECONDS] [TARGET ...]      (default: 20 s, every target)
# Extra libFuzzer flags can be given in FUZZ_FLAGS. A crash, leak, hang,
# sanitizer report or broken invariant stops the run with status 1; the
# input is saved as build-fuzz/artifacts/TARGET-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSIMA2MIF_FUZZ=ON -DSIMA2MIF_WITH_UI=OFF -DSIMA2MIF_WITH_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in "$root"/fuzz/*_fuzz.cc; do targets+=("$(basename "$src" .cc)"); done
fi

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts" "$build/logs"
status=0
for t in "${targets[@]}"; do
  exe="$build/fuzz/$t"
  log="$build/logs/$t.log"
  regressions=()
  if [ -d "$root/fuzz/regressions/$t" ]; then
    while IFS= read -r -d '' f; do regressions+=("$f"); done \
      < <(find "$root/fuzz/regressions/$t" -type f -print0 | sort -z)
  fi
  if [ ${#regressions[@]} -gt 0 ] && ! "$exe" -timeout=10 "${regressions[@]}" >"$log" 2>&1; then
    echo "fuzz: $t fails on a saved regression input; see $log" >&2
    tail -n 40 "$log" >&2
    status=1
    continue
  fi
  corpus=("$build/corpus/$t" "$root/fuzz/corpus/$t")
  mkdir -p "${corpus[@]}"
  case $t in
    sima_reader_fuzz) [ -d "$root/examples" ] && corpus+=("$root/examples") ;;
  esac
  flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
         -artifact_prefix="$build/artifacts/$t-")
  dict="$root/fuzz/${t%_fuzz}.dict"
  [ -f "$dict" ] && flags+=(-dict="$dict")
  # shellcheck disable=SC2086
  if "$exe" "${flags[@]}" ${FUZZ_FLAGS:-} "${corpus[@]}" >>"$log" 2>&1; then
    summary=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 || true)
    echo "fuzz: $t ok, ${seconds}s: ${summary:-no progress line}" >&2
  else
    echo "fuzz: $t FAILED; input saved under $build/artifacts/, log $log" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
