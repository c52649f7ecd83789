#!/usr/bin/env bash
# Times the command line's whole process on the heaviest ordinary job: a long mixed string in
# IPAGothic at 64 px, multi-point curves, both texts written to files. Runs are interleaved with
# an optional second program (an older build to compare with), so that both meet the same load;
# prints the minimum and the median wall time of each, the same of the processor time (user and
# system; on a machine shared with other work it varies far less than the wall time), peak
# memory, and their ratios.
#
#   bench/batch_time.sh [--runs R] [--div N] [--text FILE] [--size PX] [--baseline EXE] [EXE]
#
# EXE defaults to build/tracemill beside this script's folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$here/../build/tracemill
baseline=""
runs=7
div=100
size=64
text_file=$here/data/mixed1000.txt
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --div) div=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --text) text_file=$2; shift 2 ;;
    --baseline) baseline=$2; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) exe=$1; shift ;;
  esac
done
text=$(cat "$text_file")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: wall milliseconds, peak kilobytes and processor milliseconds on one line.
run_once() {
  local program=$1 out=$work/out
  rm -rf "$out"; mkdir -p "$out"
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M %U %S' -o "$work/rss" "$program" --text "$text" --font IPAGothic --size "$size" \
    --curve spline --div "$div" --center on --output-pos diff \
    --txt "$out/a.txt" --nc "$out/a.nc" 2>"$work/err" >/dev/null ||
    { echo "$program failed:" >&2; cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  read -r kb user system <"$work/rss"
  echo "$(( (end - start) / 1000000 )) $kb $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }')"
}

# The minimum and the median of one column of "ms kb ms" lines.
min_median() {  # file, column
  cut -d' ' -f"$2" "$1" | sort -n |
    awk '{ v[NR] = $1 } END { printf "min %.3f s  median %.3f s", v[1] / 1000,
                                     ((NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'
}

summary() {  # label, file
  printf '%-9s runs %d  wall %s   processor %s   peak %d MB\n' "$1" "$(grep -c '' "$2")" \
    "$(min_median "$2" 1)" "$(min_median "$2" 3)" "$(cut -d' ' -f2 "$2" | sort -n | tail -1 | awk '{ print int($1 / 1024) }')"
}

# this / baseline for the minimum and the median of one column.
ratio() {  # label, column
  paste <(cut -d' ' -f"$2" "$work/new" | sort -n) <(cut -d' ' -f"$2" "$work/old" | sort -n) |
    awk -v label="$1" '{ n[NR] = $1; o[NR] = $2 }
      END { m = (NR % 2) ? (NR + 1) / 2 : NR / 2;
            printf "ratio %-9s min %.3f  median %.3f (this / baseline)\n", label, n[1] / o[1], n[m] / o[m] }'
}

chars=$(printf '%s' "$text" | wc -m)
echo "batch: $chars characters, IPAGothic $size px, spline N=$div, both texts to files"
run_once "$exe" >/dev/null  # fonts and the program's pages into the cache
counts="coordinate lines $(grep -c '' "$work/out/a.txt" || true), program lines $(grep -c '' "$work/out/a.nc" || true)"
[ -n "$baseline" ] && run_once "$baseline" >/dev/null
: >"$work/new"; : >"$work/old"
for _ in $(seq "$runs"); do
  run_once "$exe" >>"$work/new"
  [ -n "$baseline" ] && run_once "$baseline" >>"$work/old"
done
echo "$counts"
summary this "$work/new"
if [ -n "$baseline" ]; then
  summary baseline "$work/old"
  ratio wall 1
  ratio processor 3
fi
