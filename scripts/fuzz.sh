#!/usr/bin/env bash
# Builds the libFuzzer targets (scripts/build-san.sh, into build-san/) and
# runs each: first every saved regression input once
# (fuzz/regressions/TARGET/), then fuzzing for SECONDS seconds from the seed
# corpus (fuzz/corpus/TARGET/) and what earlier runs found
# (build-san/corpus/TARGET/).
#   scripts/fuzz.sh [SECONDS] [TARGET ...]
# SECONDS: per target; default SIMA2MIF_FUZZ_SECONDS, else 20. Targets run
# side by side, FUZZ_JOBS at a time (default: twice the cores; the targets
# spend most of their time waiting for the disk, as the conversion syncs
# every file it writes). Extra libFuzzer flags can be given in FUZZ_FLAGS.
# A crash, leak, hang, sanitizer report or broken invariant fails the run
# (status 1) and shows the end of the target's log; the input is saved as
# build-san/artifacts/TARGET-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${SIMA2MIF_FUZZ_SECONDS:-20}}
shift || true
build="$root/build-san"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in "$root"/fuzz/*_fuzz.cc; do targets+=("$(basename "$src" .cc)"); done
fi
"$root/scripts/build-san.sh" "${targets[@]}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts" "$build/logs"

# One target: regressions, then fuzzing. Its verdict goes into its .result.
fuzz_one() {
  local t=$1
  local exe="$build/fuzz/$t" log="$build/logs/$t.log" result="$build/logs/$t.result"
  local regressions=()
  : >"$log"
  if [ -d "$root/fuzz/regressions/$t" ]; then
    while IFS= read -r -d '' f; do regressions+=("$f"); done \
      < <(find "$root/fuzz/regressions/$t" -type f -print0 | sort -z)
  fi
  if [ ${#regressions[@]} -gt 0 ] && ! "$exe" -timeout=10 "${regressions[@]}" >>"$log" 2>&1; then
    echo "fuzz: $t fails on a saved regression input; see $log" >"$result"
    return 1
  fi
  local corpus=("$build/corpus/$t" "$root/fuzz/corpus/$t")
  mkdir -p "${corpus[@]}"
  case $t in
    sima_reader_fuzz) [ -d "$root/examples" ] && corpus+=("$root/examples") ;;
  esac
  local flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
               -artifact_prefix="$build/artifacts/$t-")
  local dict="$root/fuzz/${t%_fuzz}.dict"
  [ -f "$dict" ] && flags+=(-dict="$dict")
  # shellcheck disable=SC2086
  if "$exe" "${flags[@]}" ${FUZZ_FLAGS:-} "${corpus[@]}" >>"$log" 2>&1; then
    local summary
    summary=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 || true)
    echo "fuzz: $t ok, ${seconds}s: ${summary:-no progress line}" >"$result"
  else
    echo "fuzz: $t FAILED; input saved under $build/artifacts/, log $log" >"$result"
    return 1
  fi
}

jobs=${FUZZ_JOBS:-$(($(nproc) * 2))}
running=0
for t in "${targets[@]}"; do
  rm -f "$build/logs/$t.result"
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait || true

status=0
for t in "${targets[@]}"; do
  result="$build/logs/$t.result"
  if [ -f "$result" ] && grep -q "^fuzz: $t ok" "$result"; then
    cat "$result" >&2
  else
    status=1
    if [ -f "$result" ]; then cat "$result" >&2; else echo "fuzz: $t gave no verdict" >&2; fi
    tail -n 60 "$build/logs/$t.log" >&2
  fi
done
exit $status
