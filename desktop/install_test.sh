#!/usr/bin/env bash
# validate VALIDATOR FILE: the desktop entry passes desktop-file-validate.
# install VALIDATOR BUILD CMAKE: install into a scratch prefix and check what a desktop needs:
# the program, its entry (valid, naming the installed icon and program) and the icon; and that
# the installed program, whose folder it cannot write, takes its settings from
# $XDG_CONFIG_HOME/tracemill/.
# manual "" PROGRAM PAGE: the manual page names every option --help names, and no other.
# metainfo APPSTREAMCLI FILE: the AppStream file passes appstreamcli validate.
set -euo pipefail
mode=$1 validator=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$mode" = manual ]; then
  options() { grep -a -o -- '--[a-z0-9][a-z0-9-]*' | sort -u; }
  page=$(sed 's/\\-/-/g' "$4" | options)
  [ -n "$page" ] || fail "no option found in the manual page $4"
  difference=$(diff <("$3" --help | options) <(echo "$page")) ||
    fail "--help (<) and the manual page (>) name different options: $difference"
  exit 0
fi
if [ "$mode" = metainfo ]; then
  [ -n "$validator" ] && [ -x "$validator" ] || fail "appstreamcli not found (Debian package appstream)"
  out=$("$validator" validate --no-net "$3" 2>&1) || fail "$out"
  exit 0
fi
[ -n "$validator" ] && [ -x "$validator" ] || fail "desktop-file-validate not found (Debian package desktop-file-utils)"

if [ "$mode" = validate ]; then
  out=$("$validator" "$3" 2>&1) || fail "$out"
  # It also prints hints without failing; a clean entry has none.
  [ -z "$out" ] || fail "$out"
  exit 0
fi

build=$3 cmake=$4
scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
prefix=$scratch/usr/local
"$cmake" --install "$build" --prefix "$prefix" > "$scratch/install.log" || fail "$(cat "$scratch/install.log")"

[ -x "$prefix/bin/tracemill" ] || fail "no executable in bin"
entry=$prefix/share/applications/tracemill.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/tracemill.svg
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$icon" ] || fail "no icon in the hicolor theme"
"$validator" "$entry" || fail "installed entry does not validate"
[ -f "$prefix/share/man/man1/tracemill.1.gz" ] || fail "no manual page"
[ -f "$prefix/share/metainfo/org.tracemill.Tracemill.metainfo.xml" ] || fail "no AppStream metainfo"
grep -q '<launchable type="desktop-id">tracemill.desktop</launchable>' \
  "$prefix/share/metainfo/org.tracemill.Tracemill.metainfo.xml" || fail "metainfo does not name the entry"
grep -qx 'Icon=tracemill' "$entry" || fail "entry does not name the icon by its theme name"
grep -qx 'Exec=tracemill' "$entry" || fail "entry does not start the installed program"
grep -q '^Name\[ja\]=' "$entry" || fail "no Japanese name"
grep -qE '^Categories=(.*;)?Graphics;(.*;)?Engineering;' "$entry" || fail "not under Graphics and Engineering"
"$prefix/bin/tracemill" --version | grep -q '^tracemill ' || fail "installed program does not run"

# The settings rule: a folder the user cannot write sends the settings to the config folder.
# As root permission bits do not bind, so the check runs as an unprivileged user where one can.
chmod 555 "$prefix/bin"
run=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || { echo "setpriv missing: settings location not checked"; exit 0; }
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
config=$scratch/config
mkdir -p "$config/tracemill"
printf '[nc]\nProgNo=O4242\n' > "$config/tracemill/tracemill.ini"
printf '1 2 \n3 4 \n1 2 \n\n' > "$scratch/coords.txt"
chmod -R a+rX "$scratch"
program=$(env XDG_CONFIG_HOME="$config" HOME="$scratch/nohome" "${run[@]}" \
  "$prefix/bin/tracemill" --nc-from "$scratch/coords.txt" --nc -) || fail "batch run failed"
tr -d '\r' <<< "$program" | grep -qx 'O4242' || fail "settings not taken from \$XDG_CONFIG_HOME/tracemill: $program"
[ ! -e "$prefix/bin/tracemill.ini" ] || fail "settings file made beside the installed program"
echo ok
