#!/usr/bin/env bash
# Map XML end to end beside the open Python reader (mojxml, which writes
# FlatGeobuf): the same archive, the two programs in turn (farm-bench
# --vs), processor time and peak memory of each.
#
#   bench/mapxml_vs_python.sh BUILD_DIR ARCHIVE MOJXML_SRC [RUNS]
#
# ARCHIVE: a municipality's archive (bench/mapxml_gen L WORK writes L.zip).
# MOJXML_SRC: the src/ folder of a copy of mojxml's source, run with
# Debian's python3-lxml, python3-fiona, python3-pyproj and python3-click
# (its own code is not part of this repository). Its single worker is
# used, so that both programs' processor time is of one process.
set -euo pipefail
build=${1:?usage: mapxml_vs_python.sh BUILD_DIR ARCHIVE MOJXML_SRC [RUNS]}
archive=${2:?usage}
mojxml=${3:?usage}
runs=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tables"
# farm-bench gives neither command a shell: the Python reader is started by
# env with its source on the path.
farm-bench -n "$runs" --timeout 900 \
  --vs "env PYTHONPATH=$mojxml /usr/bin/python3 -m mojxml --worker single $work/out.fgb $archive" \
  -- "$build/app/sima2mif" -q -o "$work/tables" "$archive"
