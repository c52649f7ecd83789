#!/usr/bin/env bash
# Runs the fuzz targets.
#   fuzz/run.sh SECONDS [TARGET...]        each target (default: all) for SECONDS, one after the
#                                           other; the corpus grows in build-fuzz/corpus/TARGET
#   fuzz/run.sh --runs N [TARGET...]       each target for N executions instead
#   fuzz/run.sh --seeds                    writes fuzz/seeds/ anew from the test fonts and data
# Options: --tree DIR  a fuzz tree already built (default: build-fuzz, configured and built here)
#          --scratch   start from the seeds in a throw-away corpus (what the test run does)
# A finding stops the run with libFuzzer's report; the input is kept as DIR/crash-* and can be
# run again with: DIR/TARGET_fuzz DIR/crash-...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
all=(nc_program profile numtext outline_walk font_file gcode_reader job_figures)

tree=""; scratch=0; runs=""; seconds=""; seeds=0
while [ $# -gt 0 ]; do
  case "$1" in
    --tree) tree=$2; shift 2 ;;
    --scratch) scratch=1; shift ;;
    --runs) runs=$2; shift 2 ;;
    --seeds) seeds=1; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) break ;;
  esac
done
if [ $seeds -eq 0 ] && [ -z "$runs" ]; then
  [ $# -gt 0 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
  seconds=$1; shift
fi
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

if [ -z "$tree" ]; then
  tree=$top/build-fuzz
  cmake -S "$top" -B "$tree" -G Ninja -DTRACEMILL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$tree" -j"$(nproc)" --target fuzz_targets
fi

if [ $seeds -eq 1 ]; then
  "$tree/fuzz/make_seeds" "$top" "$here/seeds"
  exit 0
fi

# A smaller quarantine and shorter allocation stacks than AddressSanitizer's defaults: the targets
# that allocate much (FreeType) run about twice as fast, and a use after free is still caught
# while the freed block is among the last 16 MB freed. A caller's own ASAN_OPTIONS win.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=5}

status=0
for target in "${targets[@]}"; do
  if [ $scratch -eq 1 ]; then
    # The log and any finding stay apart from a long run that may be using the same tree.
    scratchdir=$(mktemp -d); trap 'rm -rf "$scratchdir"' EXIT
    corpus=$scratchdir/corpus; mkdir "$corpus"
    log=$scratchdir/$target.log; artifacts=$scratchdir/
  else
    corpus=$tree/corpus/$target; mkdir -p "$corpus"
    log=$tree/$target.log; artifacts=$tree/
  fi
  limit=(-max_total_time="$seconds"); [ -z "$runs" ] || limit=(-runs="$runs")
  start=$(date +%s.%N)
  set +e
  "$tree/fuzz/${target}_fuzz" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$corpus" "$here/seeds/$target" 2>"$log"
  rc=$?
  set -e
  end=$(date +%s.%N)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  printf '%-14s %12s executions in %8s s  %s\n' "$target" "${execs:-?}" \
         "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$([ $rc -eq 0 ] && echo ok || echo "FINDING (log $log)")"
  if [ $rc -ne 0 ]; then
    grep -m 30 -E 'ERROR|fuzz check|SUMMARY|#[0-9]+ 0x|Test unit written' "$log" || true
    status=1
    # A throw-away run's finding is shown whole, for it goes with the folder.
    if [ $scratch -eq 1 ]; then
      for unit in "$artifacts"*-*; do [ -f "$unit" ] && { echo "input ($unit):"; od -c "$unit" | head -40; }; done
    fi
  fi
  [ $scratch -eq 1 ] && rm -rf "$scratchdir"
done
exit $status
