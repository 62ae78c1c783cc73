#!/bin/bash
# The layering check must find every fault planted in layering_fixture/
# (and nothing else there): an include of a higher layer, of the same
# layer's other folder, of an unknown folder, and system headers outside
# platform/ (in ui/win32/ all but the Windows window headers it may use).
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/layering_test.sh" "$here/layering_fixture")
status=$?
if [ $status -ne 1 ]; then
  echo "exit status $status, expected 1"
  exit 1
fi
diff <(printf '%s\n' "$out" | sort) "$here/layering_fixture/expected.txt"
