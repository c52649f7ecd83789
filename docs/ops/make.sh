#!/usr/bin/env bash
# Makes the README's pictures of the operations: each operation's program for the same lettering,
# shown on the main window's path page under a virtual display (xvfb-run), saved as PNG.
# Usage: docs/ops/make.sh [BUILD]   (default build; the tree must be built)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../../build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The path page of the window library, as the program shows it.
g++ -std=c++20 -O1 -fPIC "$here/path_shot.cpp" -I"$here/../../src" \
    -I"$build/tracemill_app_autogen/include" "$build/libtracemill_app.a" \
    "$build/libtracemill_core.a" \
    $(pkg-config --cflags --libs Qt6Widgets freetype2 fontconfig harfbuzz polyclipping icu-uc) \
    -ldxflib -o "$work/path_shot"

run() { (cd "$work" && env -u DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/.config" \
           "$build/tracemill" --text '彫刻Ag' --font IPAGothic --size 80 --work 450x150 "$@"); }
run --op cut-out --tool flat:4 --depth 3 --step-down 1 --tabs 3 --nc cut-out.nc
run --op pocket --tool flat:3 --depth 1 --nc pocket.nc
run --op clear --tool flat:4 --depth 1 --nc clear.nc
run --op vcarve --tool vee:60 --depth 4 --nc vcarve.nc
run --op centreline --tool vee:60 --depth 0.5 --nc centreline.nc

printf '[font]\nWorkX=450\nWorkY=150\n' >"$work/shot.ini"
for op in cut-out pocket clear vcarve centreline; do
    (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/.config" \
        xvfb-run -a "$work/path_shot" "$work/shot.ini" "$op.nc" "$here/$op.png" 2>/dev/null)
done
