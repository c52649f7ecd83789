#!/usr/bin/env bash
# The window's English: every Japanese text the window's sources mark for translation has its
# English in the translation file, none is left unfinished, none is kept that the sources no
# longer have, and the file is exactly what the translation tools make of the sources.
#   translations_check.sh LUPDATE SOURCE_DIR TS_FILE
set -euo pipefail
lupdate=$1 src=$2 ts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/check.ts"
# The same options as the update_translations target.
"$lupdate" -silent -I "$src" -locations none -source-language ja -target-language en "$src/app" \
  -ts "$work/check.ts"
status=0
if grep -n -B2 'type="unfinished"' "$work/check.ts"; then
  echo "texts without their English (new in the sources, or marked unfinished)"; status=1
fi
if grep -n -B2 'type="vanished"\|type="obsolete"' "$work/check.ts"; then
  echo "English of texts the sources no longer have"; status=1
fi
if grep -n -B2 '<translation></translation>\|<translation/>' "$work/check.ts"; then
  echo "empty English"; status=1
fi
if ! diff -u "$ts" "$work/check.ts"; then
  echo "the translation file is not what 'cmake --build build --target update_translations' makes"
  status=1
fi
exit $status
