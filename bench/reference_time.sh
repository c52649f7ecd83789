#!/usr/bin/env bash
# The command line's whole process against the reference pipeline (../shared/bench/prototype.cpp,
# built with -O2 where it is missing), interleaved run by run: one character, and mixed1000.txt at
# 5 and at 100 divisions, IPAGothic 64 px, spline, both texts written to /dev/shm. The program
# runs twice over: the font named (fontconfig finds it) and the font file given, as the
# reference takes it. Prints min and median of wall and processor time, load average beside, and
# each one's processor time over the reference's.
#
#   bench/reference_time.sh [--runs R] [EXE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
exe=$root/build-rel/tracemill
runs=9
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) exe=$1; shift ;;
  esac
done
shared=$root/../shared/bench
[ -f "$shared/prototype.cpp" ] || { echo "no reference pipeline at $shared/prototype.cpp" >&2; exit 2; }
proto=$root/build-rel/prototype
if [ ! -x "$proto" ] || [ "$shared/prototype.cpp" -nt "$proto" ]; then
  mkdir -p "$(dirname "$proto")"
  g++ -O2 -std=c++17 -o "$proto" "$shared/prototype.cpp" $(pkg-config --cflags --libs freetype2)
fi
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
out=$(mktemp -d /dev/shm/reference.XXXXXX)
trap 'rm -rf "$out"' EXIT
printf '東' >"$out/one.txt"
text=$here/data/mixed1000.txt
common="--size 64 --curve spline --center on --output-pos diff --txt $out/t.txt --nc $out/t.nc"
for case in "one character:$out/one.txt:5" "mixed1000, N=5:$text:5" "mixed1000, N=100:$text:100"; do
  IFS=: read -r name file div <<<"$case"
  echo "== $name"
  words=$(cat "$file")
  "$here/process_time.py" --runs "$runs" \
    "reference=$proto once $font 64 $file $div short $out/p.ngc $out/p.txt" \
    "named=$exe --text '$words' --font IPAGothic --div $div $common" \
    "file=$exe --text '$words' --font-file $font --div $div $common"
done
