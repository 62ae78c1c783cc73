#!/usr/bin/env bash
# The example commands of README.md and of the documents in docs/, run as
# written, each block from a fresh folder, so that an example that does not
# work fails the tests.
#
# A block is run when the line before its fence is a marker:
#   <!-- example -->               run in a fresh folder holding a copy of
#                                  examples/, with `sima2mif` on the PATH
#                                  and build/ being this build
#   <!-- example: A.sim d/B.sim --> the same, with these input files too
#                                  (copies of examples/sample.sim)
#   <!-- example: installed -->    run after the program is installed (the
#                                  package test runs these with --installed)
# In the fresh folder scripts/run.sh runs the program of this build: its
# own part, setting up and building, is what the build just did.
#
#   readme_examples_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
#   readme_examples_test.sh --installed SOURCE_DIR WORK_DIR
set -euo pipefail

installed=0
if [ "${1:-}" = --installed ]; then
  installed=1
  shift
  src=$1
  work=$2
else
  src=$1
  build=$(cd "$2" && pwd)
  work=$3
fi

fail() { echo "readme_examples_test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

# The marked blocks: block N's marker argument in $work/N.args, its
# commands in $work/N.sh, the document and line it came from in $work/N.from.
docs=("$src/README.md" "$src"/docs/*.md)
awk -v work="$work" -v src="$src/" '
  FNR == 1 { doc = substr(FILENAME, length(src) + 1); fence = 0; marked = 0 }
  fence && /^```/ { fence = 0; next }
  fence { print > (work "/" n ".sh"); next }
  marked && /^```/ { fence = 1; marked = 0; next }
  marked { print "readme_examples_test: " doc ":" marker_line ": no fence after the marker" > "/dev/stderr"; exit 1 }
  /^<!-- example(: .*)? -->$/ {
    n++; marked = 1; marker_line = FNR
    args = $0; sub(/^<!-- example:? ?/, "", args); sub(/ ?-->$/, "", args)
    print args > (work "/" n ".args")
    print doc ":" FNR > (work "/" n ".from")
    printf "" > (work "/" n ".sh")
  }
' "${docs[@]}"

blocks=$(find "$work" -maxdepth 1 -name '*.args' | wc -l)
[ "$blocks" -gt 0 ] || fail "no marked example in README.md or docs/"

ran=0
for args_file in $(ls "$work"/*.args | sort -V); do
  n=$(basename "$args_file" .args)
  args=$(cat "$args_file")
  if [ "$args" = installed ] && [ $installed -eq 0 ]; then continue; fi
  if [ "$args" != installed ] && [ $installed -eq 1 ]; then continue; fi
  from=$(cat "$work/$n.from")
  [ -s "$work/$n.sh" ] || fail "$from: the example block is empty"
  dir=$work/run$n
  mkdir -p "$dir/home"
  if [ $installed -eq 0 ]; then
    cp -r "$src/examples" "$dir/examples"
    for f in $args; do
      mkdir -p "$dir/$(dirname "$f")"
      cp "$src/examples/sample.sim" "$dir/$f"
    done
    ln -s "$build" "$dir/build"
    mkdir -p "$dir/scripts" "$work/bin$n"
    printf '#!/bin/sh\nexec "%s/app/sima2mif" "$@"\n' "$build" >"$dir/scripts/run.sh"
    chmod +x "$dir/scripts/run.sh"
    ln -s "$build/app/sima2mif" "$work/bin$n/sima2mif"
    path=$work/bin$n:$PATH
  else
    path=$PATH
  fi
  if ! (cd "$dir" && HOME=$dir/home PATH=$path bash -euo pipefail "$work/$n.sh") \
      >"$work/$n.log" 2>&1; then
    echo "readme_examples_test: this example of $from failed:" >&2
    sed 's/^/    /' "$work/$n.sh" >&2
    echo "  its output:" >&2
    sed 's/^/    /' "$work/$n.log" >&2
    exit 1
  fi
  ran=$((ran + 1))
done
[ $ran -gt 0 ] || fail "no example ran"
echo "readme_examples_test: $ran example blocks of README.md and docs/ ran"
