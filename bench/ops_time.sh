#!/usr/bin/env bash
# Times the operations of a tool with its own width on the command line's whole process: a long
# mixed string in IPAGothic at 64 px (curves within 0.01), tool diameter 1, the program written
# to a file. Five jobs, runs interleaved so all meet the same load:
#   outline   the engraving program of the same text (what the operations add to)
#   cut-out   3 passes (depth 3, step-down 1) and 4 tabs per profile
#   pocket    step-over 40 %, one pass
#   vcarve    a 60 degree V bit, at most 2 deep
#   centreline  the same bit 0.2 deep
# Prints minimum and median of processor time (user and system) and wall time, peak memory,
# and the load average before and after.
#
#   bench/ops_time.sh [--runs R] [--text FILE] [EXE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$here/../build/tracemill
runs=5
text_file=$here/data/mixed1000.txt
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --text) text_file=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) exe=$1; shift ;;
  esac
done
text=$(cat "$text_file")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A job_args=(
  [outline]="--op outline"
  [cut-out]="--op cut-out --tool flat:1 --depth 3 --step-down 1 --tabs 4"
  [pocket]="--op pocket --tool flat:1 --depth 1 --step-down 1 --step-over 40"
  [vcarve]="--op vcarve --tool vee:60 --depth 2"
  [centreline]="--op centreline --tool vee:60 --depth 0.2"
)
jobs=(outline cut-out pocket vcarve centreline)

run_once() {  # job -> "wall_ms kb cpu_ms"
  local start end
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  /usr/bin/time -f '%M %U %S' -o "$work/rss" "$exe" --text "$text" --font IPAGothic --size 64 \
    --curve tolerance --tol 0.01 --work 100000x2000 ${job_args[$1]} --nc "$work/a.nc" \
    2>"$work/err" >/dev/null || { echo "$1 failed:" >&2; cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  read -r kb user system <"$work/rss"
  echo "$(( (end - start) / 1000000 )) $kb $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }')"
}

min_median() {  # file, column
  cut -d' ' -f"$2" "$1" | sort -n |
    awk '{ v[NR] = $1 } END { printf "min %.3f s  median %.3f s", v[1] / 1000,
                                     ((NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 0; r < runs; r++)); do
  for job in "${jobs[@]}"; do run_once "$job" >>"$work/$job"; done
done
for job in "${jobs[@]}"; do
  printf '%-10s runs %d  processor %s   wall %s   peak %d MB\n' "$job" "$runs" \
    "$(min_median "$work/$job" 3)" "$(min_median "$work/$job" 1)" \
    "$(cut -d' ' -f2 "$work/$job" | sort -n | tail -1 | awk '{ print int($1 / 1024) }')"
done
"$exe" --text "$text" --font IPAGothic --size 64 --curve tolerance --tol 0.01 --work 100000x2000 \
  ${job_args[cut-out]} --stats --nc "$work/a.nc" 2>&1 | sed 's/^/cut-out figures: /'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
