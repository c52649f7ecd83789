#!/usr/bin/env bash
# Runs one command-line case: tests/cli/cases/<name>/ holds
#   args      the arguments, one per line; @IN@ is the case folder, @OUT@ a fresh output folder
#   status    the expected exit status
#   stderr    (optional) the expected standard error, exactly
#   stdout    (optional) the expected standard output, exactly
#   expected/ (optional) files that must be in the output folder, byte for byte; no others may be
#   keep      (optional) names of further files the case leaves in the output folder
#   prepare   (optional) run with the output folder before the program
#   stdin     (optional) piped into the program (a pipe, not a file, so it can be read once only)
#   memory    (optional) the limit of the program's address space, in KiB
# Usage: run_case.sh TRACEMILL CASE_DIR
set -u
exe=$1
dir=$2
out=$(mktemp -d)
trap 'chmod -R u+w "$out"; rm -rf "$out"' EXIT

args=()
while IFS= read -r line || [ -n "$line" ]; do
  line=${line//@IN@/$dir}
  line=${line//@OUT@/$out}
  args+=("$line")
done < "$dir/args"

[ -x "$dir/prepare" ] && "$dir/prepare" "$out"

limit=unlimited
if [ -f "$dir/memory" ]; then
  # AddressSanitizer reserves terabytes of address space, so no limit can be set under it.
  if grep -q __asan_init "$exe"; then echo "not run: a memory limit does not work under AddressSanitizer"; exit 0; fi
  limit=$(cat "$dir/memory")
fi
input=/dev/null
[ -f "$dir/stdin" ] && input="$dir/stdin"

# Run with no display and no settings file of the user's, in the case folder.
cat "$input" | (ulimit -v "$limit" && cd "$out" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$out/.config" HOME="$out" \
   "$exe" "${args[@]}" >"$out/.stdout" 2>"$out/.stderr")
status=$?

fail=0
expected_status=$(cat "$dir/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; fail=1
fi
for stream in stdout stderr; do
  if [ -f "$dir/$stream" ]; then
    sed "s|@OUT@|$out|g; s|@IN@|$dir|g" "$dir/$stream" > "$out/.expected-$stream"
    if ! cmp -s "$out/.expected-$stream" "$out/.$stream"; then
      echo "$stream differs:"; diff "$out/.expected-$stream" "$out/.$stream" | head -20; fail=1
    fi
  fi
done
if [ -d "$dir/expected" ]; then
  for f in "$dir"/expected/*; do
    name=$(basename "$f")
    if ! cmp -s "$f" "$out/$name"; then
      echo "output $name differs from the expected file"; fail=1
    fi
  done
fi
# Nothing else may be left in the output folder (no half-written or temporary files).
extra=$(cd "$out" && ls -A | grep -v -E '^\.(stdout|stderr|expected-stdout|expected-stderr|config)$' || true)
for name in $extra; do
  if [ ! -e "$dir/expected/$name" ] && ! grep -qx "$name" "$dir/keep" 2>/dev/null; then
    echo "unexpected file left behind: $name"; fail=1
  fi
done
if [ $fail -ne 0 ]; then
  echo "--- stderr:"; head -20 "$out/.stderr"
fi
exit $fail
