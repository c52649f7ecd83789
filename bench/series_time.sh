#!/usr/bin/env bash
# Times a series run: a list of "No. 0001" ... "No. 1000" through --text-file in IPAGothic at
# 64 px, spline N=5, all four outputs per line, at 1 and at 2 jobs; and, for comparison, the same
# lines as separate processes with --text. Prints the wall time and the CPU time (user + system)
# per line, minimum and median over the runs, and peak memory.
#
#   bench/series_time.sh [--lines N] [--runs R] [--jobs "1 2"] [--singles K] [--out DIR] [EXE]
#
# Every output is written and synced to DIR (default: a fresh folder under $TMPDIR or /tmp), so
# the figures include the disk; --out /dev/shm leaves it out. EXE defaults to build/tracemill.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$here/../build/tracemill
lines=1000
runs=3
jobs_list="1 2"
singles=20
out_base=""
while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs_list=$2; shift 2 ;;
    --singles) singles=$2; shift 2 ;;
    --out) out_base=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) exe=$1; shift ;;
  esac
done
work=$(mktemp -d)
out=$(mktemp -d "${out_base:-${TMPDIR:-/tmp}}/series_time.XXXXXX")
trap 'rm -rf "$work" "$out"' EXIT

for i in $(seq 1 "$lines"); do printf 'No. %04d\n' "$i"; done >"$work/list.txt"
options=(--font IPAGothic --size 64 --curve spline --div 5)

# One timed command: "wall_ms cpu_ms peak_kb" on one line.
timed() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" 2>"$work/err" >/dev/null ||
    { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  read -r user sys kb <"$work/time"
  awk -v w=$(( (end - start) / 1000000 )) -v u="$user" -v s="$sys" -v k="$kb" \
    'BEGIN { printf "%d %d %d\n", w, (u + s) * 1000, k }'
}

# label, count of lines per run; "wall cpu kb" lines on stdin
summary() {
  awk -v label="$1" -v n="$2" '
    function median(a, count,   i, j, t) {
      for (i = 2; i <= count; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return (count % 2) ? a[(count + 1) / 2] : (a[count / 2] + a[count / 2 + 1]) / 2
    }
    { w[NR] = $1; c[NR] = $2; if ($3 > kb) kb = $3 }
    END { wm = median(w, NR); cm = median(c, NR);
          printf "%-22s wall per line min %6.2f ms  median %6.2f ms   CPU per line %5.2f ms   peak %d MB\n",
                 label, w[1] / n, wm / n, cm / n, kb / 1024 }'
}

echo "series: $lines lines \"No. 0001\"..., IPAGothic 64 px, spline N=5, .txt .nc and both .bmp"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for jobs in $jobs_list; do
  : >"$work/times"
  for _ in $(seq "$runs"); do
    rm -rf "${out:?}"/*
    timed "$exe" --text-file "$work/list.txt" --jobs "$jobs" "${options[@]}" \
      --txt "$out/{n}.txt" --nc "$out/{n}.nc" --font-bmp "$out/{n}.font.bmp" \
      --outline-bmp "$out/{n}.outline.bmp" >>"$work/times"
  done
  [ "$(ls "$out" | wc -l)" = $((lines * 4)) ] || { echo "expected $((lines * 4)) files" >&2; exit 1; }
  summary "--text-file, $jobs job(s)" "$lines" <"$work/times"
done

: >"$work/times"
rm -rf "${out:?}"/*
for i in $(seq 1 "$singles"); do
  text=$(sed -n "${i}p" "$work/list.txt")
  timed "$exe" --text "$text" "${options[@]}" --txt "$out/$i.txt" --nc "$out/$i.nc" \
    --font-bmp "$out/$i.font.bmp" --outline-bmp "$out/$i.outline.bmp" >>"$work/times"
done
summary "--text, one process" 1 <"$work/times"
