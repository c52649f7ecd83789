#!/usr/bin/env bash
# Runs one command-line case: tests/cli/cases/<name>/ holds
#   args      the arguments, one per line; @IN@ is the case folder, @OUT@ a fresh output folder
#   status    the expected exit status
#   stderr    (optional) the expected standard error, exactly
#   stdout    (optional) the expected standard output, exactly
#   expected/ (optional) files that must be in the output folder, byte for byte; no others may be
#   by-ink    (optional) names of expected BMP files of drawn text, compared by ink (bmp_ink_compare)
#             instead of byte for byte: anti-aliasing differs between toolkit and FreeType versions
#   keep      (optional) names of further files the case leaves in the output folder
#   prepare   (optional) run with the output folder before the program
#   stdin     (optional) piped into the program (a pipe, not a file, so it can be read once only)
#   memory    (optional) the limit of the program's address space, in KiB
#   env       (optional) variables for the program, one NAME=value a line (LANG=en_US.UTF-8)
# Usage: run_case.sh TRACEMILL CASE_DIR [BMP_INK_COMPARE]
# tests/cli/update_case.sh writes a case's expected files from what the program does now.
set -u
exe=$1
dir=$2
ink_compare=${3:-}
# Set by update_case.sh: write what the program does into the case instead of comparing.
update=${TRACEMILL_UPDATE_CASE:-}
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
  # 77 is CTest's skip code here (tests/cli/CMakeLists.txt): the case is counted as not run.
  if grep -q __asan_init "$exe"; then echo "not run: a memory limit does not work under AddressSanitizer"; exit 77; fi
  limit=$(cat "$dir/memory")
fi
input=/dev/null
[ -f "$dir/stdin" ] && input="$dir/stdin"
# The machine's locale never chooses the language: the cases hold the default, Japanese,
# unless a case names its own.
vars=()
[ -f "$dir/env" ] && mapfile -t vars < "$dir/env"

# Run with no display and no settings file of the user's, in the case folder.
cat "$input" | (ulimit -v "$limit" && cd "$out" && env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES -u LANG \
   XDG_CONFIG_HOME="$out/.config" HOME="$out" "${vars[@]}" "$exe" "${args[@]}" >"$out/.stdout" 2>"$out/.stderr")
status=$?

if [ -n "$update" ]; then
  new_case=true; [ -f "$dir/status" ] && new_case=false
  echo "$status" > "$dir/status"
  for stream in stdout stderr; do
    # A stream the case checks is rewritten; a new case checks every stream that says anything.
    if [ -f "$dir/$stream" ] || { $new_case && [ -s "$out/.$stream" ]; }; then
      sed "s|$out|@OUT@|g; s|$dir|@IN@|g" "$out/.$stream" > "$dir/$stream"
    fi
  done
  # expected/ mirrors the files the run leaves (beyond those named in keep).
  rm -rf "$dir/expected.new"; mkdir "$dir/expected.new"
  for name in $(cd "$out" && ls -A); do
    case "$name" in .stdout|.stderr|.config) continue ;; esac
    grep -qx "$name" "$dir/keep" 2>/dev/null && continue
    cp -p "$out/$name" "$dir/expected.new/$name"
  done
  rm -rf "$dir/expected"
  if [ -n "$(ls -A "$dir/expected.new")" ]; then mv "$dir/expected.new" "$dir/expected"; else rmdir "$dir/expected.new"; fi
  echo "updated $(basename "$dir") (exit status $status)"
  exit 0
fi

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
    if grep -qx "$name" "$dir/by-ink" 2>/dev/null; then
      if [ -z "$ink_compare" ]; then
        echo "$name is compared by ink, but no bmp_ink_compare was given"; fail=1
      elif ! "$ink_compare" "$f" "$out/$name"; then
        echo "output $name differs from the expected image"; fail=1
      fi
    elif ! cmp -s "$f" "$out/$name"; then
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
