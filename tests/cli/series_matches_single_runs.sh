#!/usr/bin/env bash
# A list of 20 texts run with --text-file on more threads than the machine has cores must give,
# file for file and byte for byte, what 20 runs with --text give: the lines share nothing.
# Usage: series_matches_single_runs.sh TRACEMILL
set -u
exe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/series" "$work/single"

texts=(
  "No. 0001" "東京都（港区）ー１" "ABC abc 123" "山田 太郎" "../escape" ".hidden"
  'a/b\c:d*e?f' "Ｗｉｄｅ ｶﾀｶﾅ" "株式会社" "¥1,000-" $'Tab\there' "😀 emoji"
  "g ÿ Å ﬁ" "  leading blanks" "x" "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" "No. 1000" "αβγ Ωμ"
  "{n}{text}" "ー「」、。"
)
# An empty line after the tenth: the numbers run 01..10, 12..21.
{
  for i in "${!texts[@]}"; do
    printf '%s\r\n' "${texts[$i]}"
    [ "$i" = 9 ] && printf '\r\n'
  done
} >"$work/list.txt"

options=(--font IPAGothic --size 64 --curve spline --div 5 --work 900x200)
run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/.config" HOME="$work" \
     "$exe" "$@" "${options[@]}")
}

fail=0
run --text-file list.txt --jobs 3 --txt 'series/{n}.txt' --nc 'series/{n}.nc' \
    --font-bmp 'series/{n}.font.bmp' --outline-bmp 'series/{n}.outline.bmp' 2>"$work/stderr"
status=$?
if [ $status -ne 0 ]; then echo "--text-file: exit status $status"; cat "$work/stderr"; fail=1; fi

n=0
for i in "${!texts[@]}"; do
  n=$((n + 1)); [ "$i" = 10 ] && n=$((n + 1))
  id=$(printf '%02d' $n)
  run --text "${texts[$i]}" --txt "single/$id.txt" --nc "single/$id.nc" \
      --font-bmp "single/$id.font.bmp" --outline-bmp "single/$id.outline.bmp" ||
    { echo "--text '${texts[$i]}' failed"; fail=1; continue; }
  for kind in txt nc font.bmp outline.bmp; do
    if ! cmp -s "$work/single/$id.$kind" "$work/series/$id.$kind"; then
      echo "line $id ('${texts[$i]}'): $kind differs from the single run"; fail=1
    fi
  done
done
extra=$(ls "$work/series" | wc -l)
if [ "$extra" != 80 ]; then echo "the series wrote $extra files, expected 80"; ls "$work/series"; fail=1; fi
exit $fail
