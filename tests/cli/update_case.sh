#!/usr/bin/env bash
# Writes command-line cases' expected files (status, stdout, stderr, expected/) from what the
# program does now. Use it after a deliberate change of output, then read `git diff tests/cli`
# before committing: every changed byte is a change users see.
#   tests/cli/update_case.sh [-b BUILD_DIR] CASE...   a case is a folder name under cases/
#   tests/cli/update_case.sh [-b BUILD_DIR] --all
# A new case needs only its args file; the first update records the rest. To have an existing
# case check a stream it does not check yet, create the file (stdout or stderr) empty first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build
if [ "${1:-}" = -b ]; then build=$(cd "$2" && pwd); shift 2; fi
[ $# -gt 0 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
cmake --build "$build" --target tracemill bmp_ink_compare >/dev/null
if [ "$1" = --all ]; then
  cases=("$here"/cases/*/)
else
  cases=()
  for name in "$@"; do
    [ -f "$here/cases/$name/args" ] || { echo "no case $name (no $here/cases/$name/args)" >&2; exit 2; }
    cases+=("$here/cases/$name")
  done
fi
for dir in "${cases[@]}"; do
  TRACEMILL_UPDATE_CASE=1 "$here/run_case.sh" "$build/tracemill" "${dir%/}" "$build/tests/cli/bmp_ink_compare"
done
