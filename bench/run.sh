#!/usr/bin/env bash
# Every speed figure in one go (README, "Speed"); builds what is missing first.
#   1. the core pipeline (Google Benchmark): trace, coordinate text, reading it back and the NC
#      program, warm, in points per second; its two halves alone; the scaling runs over
#      characters x divisions;
#   2. the command line's whole process (bench/batch_time.sh), interleaved with an older build
#      of the program when --baseline names one;
#   3. the command line against the reference pipeline (bench/reference_time.sh);
#   4. the window's make-data and text pages (tracemill_window_bench).
#
#   bench/run.sh [--baseline EXE] [--runs R] [--core-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-rel
baseline=()
runs=7
core_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --baseline) baseline=(--baseline "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --core-only) core_only=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
fi
cmake --build "$build" --target tracemill tracemill_bench tracemill_window_bench >/dev/null

echo "== core pipeline (CPU time is the figure to read on a busy machine)"
"$build/bench/tracemill_bench" --benchmark_filter='BM_Pipeline' --benchmark_counters_tabular=true
[ "$core_only" = 1 ] && exit 0

echo
echo "== command line, whole process"
"$root/bench/batch_time.sh" --runs "$runs" "${baseline[@]}" "$build/tracemill"

echo
echo "== command line against the reference pipeline"
"$root/bench/reference_time.sh" --runs "$runs" "$build/tracemill"

echo
echo "== window"
"$build/bench/tracemill_window_bench"
