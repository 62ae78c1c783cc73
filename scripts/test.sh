#!/usr/bin/env bash
# Sets up, builds and runs the tests.
#
#   scripts/test.sh           everything (what CI runs): the normal build and
#                             its tests; the Windows build and its tests
#                             under Wine; the test suite under
#                             AddressSanitizer + UndefinedBehaviorSanitizer
#                             and a short run of every fuzz target
#   scripts/test.sh --quick   the normal build and its tests only
#
# The full run first installs what the normal build needs (setup.sh
# --build), starts that build, and installs the rest beside it (setup.sh,
# and the Windows libraries' Debian sources); then it keeps both cores
# busy with three lanes side by side, each with a log of its own in
# build-logs/:
#   linux    build/ (scripts/build.sh), then its tests (once every package
#            is in)
#   windows  build-win/ (scripts/build-win.sh), then its tests under Wine
#            (once build/ is built: they compare with its programs)
#   san      build-san/ (scripts/build-san.sh), then its tests, then
#            scripts/fuzz.sh (SIMA2MIF_FUZZ_SECONDS per target, default 20)
# Compilers run at a lower priority than tests (the Linux build highest:
# two lanes wait for it), so that tests waiting on a deadline, such as the
# window tests under Wine, are not starved by a build beside them. While it runs, a line per stage
# says what started and what ended; at the end come the lanes' logs, one
# after the other, a table of each stage's time and status, and the count
# of tests (read from ctest's JUnit files in build-logs/). The exit status
# is 1 when any stage failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

quick=0
case ${1:-} in
  --quick) quick=1 ;;
  "") ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

export QT_QPA_PLATFORM=offscreen
start=$SECONDS

if [ $quick -eq 1 ]; then
  "$root/scripts/setup.sh"
  "$root/scripts/build.sh"
  exec ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
fi

logs=$root/build-logs
rm -rf "$logs"
mkdir -p "$logs"
jobs=$(nproc)

# stage NAME COMMAND...: runs COMMAND with its output in the lane's log;
# records its wall and processor time and its status in build-logs/NAME.*.
stage() {
  local name=$1 t0=$SECONDS status=0
  shift
  echo "[$(clock)] $name started" >&3
  echo "=== $name: $*"
  (
    status=0
    "$@" || status=$?
    # The processor time of the stage's processes (not of daemons they
    # left running, such as the Wine server).
    # (times itself, not in a pipe: a pipe's subshell has no children.)
    times >"$logs/$name.times"
    tail -n 1 "$logs/$name.times" >"$logs/$name.cpu"
    exit $status
  ) || status=$?
  echo "$((SECONDS - t0))" >"$logs/$name.wall"
  echo "$status" >"$logs/$name.status"
  if [ "$status" -eq 0 ]; then
    echo "[$(clock)] $name done ($((SECONDS - t0)) s)" >&3
  else
    echo "[$(clock)] $name FAILED (status $status; its output follows at the end)" >&3
  fi
  return "$status"
}
clock() { printf '%d:%02d' $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)); }

lane_linux() {
  stage build nice -n 5 "$root/scripts/build.sh" || { touch "$logs/build.failed"; return 1; }
  touch "$logs/build.ok"
  # The tests need every package.
  while [ ! -e "$logs/setup.ok" ] && [ ! -e "$logs/setup.failed" ]; do sleep 1; done
  [ -e "$logs/setup.ok" ] || { echo "ctest not run: the setup failed"; echo 1 >"$logs/ctest.status"; return 1; }
  stage ctest ctest --test-dir "$root/build" --output-on-failure -j"$jobs" \
    --output-junit "$logs/ctest.junit.xml"
}

# The rest of the packages, and Debian's source packages of the Windows
# build's libraries (fetched now: apt must not run beside the package
# test's apt).
setup_rest() {
  "$root/scripts/setup.sh" && "$root/scripts/build-win-deps.sh" --fetch
}

lane_windows() {
  local built=0
  stage build-win nice -n 10 "$root/scripts/build-win.sh" || built=1
  # The Wine tests compare with the Linux build's programs.
  while [ ! -e "$logs/build.ok" ] && [ ! -e "$logs/build.failed" ]; do sleep 1; done
  [ $built -eq 0 ] || return 1
  if [ -e "$logs/build.failed" ]; then
    echo "ctest-win not run: the Linux build failed"
    echo 1 >"$logs/ctest-win.status"
    return 1
  fi
  local status=0
  stage ctest-win ctest --test-dir "$root/build-win" --output-on-failure -j"$jobs" \
    --output-junit "$logs/ctest-win.junit.xml" || status=1
  # The prefix's server and X display outlive its tests: stopped here.
  "$root/scripts/wine.sh" "$root/build-win/wineprefix" down
  return $status
}

lane_san() {
  stage build-san nice -n 15 "$root/scripts/build-san.sh" || return 1
  local status=0
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    stage ctest-san ctest --test-dir "$root/build-san" --output-on-failure -j"$jobs" \
      --output-junit "$logs/ctest-san.junit.xml" || status=1
  stage fuzz "$root/scripts/fuzz.sh" || status=1
  return $status
}

exec 3>&1
# What the normal build needs first: it compiles while the rest is
# installed.
if ! stage setup-build "$root/scripts/setup.sh" --build >"$logs/setup-build.log" 2>&1; then
  cat "$logs/setup-build.log"
  exit 1
fi
lane_linux >"$logs/linux.log" 2>&1 &
pids=($!)
if stage setup setup_rest >"$logs/setup.log" 2>&1; then
  touch "$logs/setup.ok"
else
  touch "$logs/setup.failed"
  cat "$logs/setup.log"
  wait "${pids[@]}" || true
  exit 1
fi
lanes=(windows san)
for lane in "${lanes[@]}"; do
  "lane_$lane" >"$logs/$lane.log" 2>&1 &
  pids+=($!)
done
lanes=(linux "${lanes[@]}")
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

for lane in "${lanes[@]}"; do
  echo
  echo "################ $lane (build-logs/$lane.log)"
  cat "$logs/$lane.log"
done

# The table: each stage's wall time and the processor time of its processes.
minsec() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
cpu_seconds() {  # "0m12.345s 0m1.234s" -> user + system, whole seconds
  awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] } printf "%d", t + 0.5 }' "$1"
}
echo
echo "stage        wall   cpu    status"
for name in setup-build setup build ctest build-win ctest-win build-san ctest-san fuzz; do
  if [ -f "$logs/$name.status" ]; then
    s=$(cat "$logs/$name.status")
    wall=$([ -f "$logs/$name.wall" ] && minsec "$(cat "$logs/$name.wall")" || true)
    cpu=$([ -f "$logs/$name.cpu" ] && minsec "$(cpu_seconds "$logs/$name.cpu")" || true)
    printf '%-12s %-6s %-6s %s\n' "$name" "$wall" "$cpu" "$([ "$s" = 0 ] && echo ok || echo "FAILED ($s)")"
  else
    printf '%-12s %-6s %-6s %s\n' "$name" "" "" "not run"
    status=1
  fi
done
printf '%-12s %-6s\n' total "$(minsec $((SECONDS - start)))"

# The tests run: from ctest's JUnit files (the counts of its <testsuite>
# element) and the fuzz targets' verdicts.
passed=0 failed=0 skipped=0
for junit in "$logs"/*.junit.xml; do
  [ -f "$junit" ] || continue
  read -r total failures notrun < <(awk '
    { for (i = 1; i <= NF; i++) if (match($i, /^(tests|failures|disabled|skipped)="[0-9]+"/)) {
        split($i, kv, "\""); sub(/=.*/, "", $i); n[$i] = kv[2] } }
    /^[[:space:]]*>/ { exit }
    END { print n["tests"] + 0, n["failures"] + 0, n["disabled"] + n["skipped"] }' "$junit")
  passed=$((passed + total - failures - notrun))
  failed=$((failed + failures))
  skipped=$((skipped + notrun))
done
passed=$((passed + $(grep -c '^fuzz: .* ok, ' "$logs/san.log" || true)))
failed=$((failed + $(grep -c '^fuzz: .* \(FAILED\|fails\|gave no verdict\)' "$logs/san.log" || true)))
echo "tests: $passed passed, $failed failed, $skipped skipped"
exit $status
