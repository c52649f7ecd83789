#!/usr/bin/env bash
# The help in each language names the same options, and the English one has no Japanese left in
# it: a new option added to one help only, or a line left untranslated, fails here.
set -euo pipefail
exe=$1
options() { grep -a -o -- '--[a-z0-9][a-z0-9-]*' | sort -u; }
japanese=$(env -u LC_ALL -u LC_MESSAGES -u LANG "$exe" --lang ja --help)
english=$(env -u LC_ALL -u LC_MESSAGES -u LANG "$exe" --lang en --help)
difference=$(diff <(options <<< "$japanese") <(options <<< "$english")) || {
  echo "Japanese (<) and English (>) help name different options: $difference"; exit 1; }
untranslated=$(LC_ALL=C.UTF-8 grep -a -n -P '[\x{3000}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF00}-\x{FFEF}]' <<< "$english") && {
  echo "Japanese left in the English help:"; echo "$untranslated"; exit 1; }
echo ok
