#!/usr/bin/env bash
# A run that saves its job (--save-job) and a run of that job alone (--job) must write the same
# files byte for byte; options after --job replace what the job holds.
# Usage: job_round_trip.sh TRACEMILL
set -u
exe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/first" "$work/again" "$work/changed"

run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/.config" HOME="$work" \
     "$exe" "$@")
}
outputs() {
  echo --txt "$1/a.txt" --nc "$1/a.nc" --dxf "$1/a.dxf" --svg "$1/a.svg" --font-bmp "$1/font.bmp" \
       --outline-bmp "$1/outline.bmp"
}

fail=0
# Two lines (the break comes through the job file), centred, mirrored, on a real height.
printf '[job]\r\nText=Ring\\nof TEXT\r\n' >"$work/start.job"
run --job start.job --font IPAGothic --lines --align center --height 7.5mm --height-of cap \
    --tracking 0.05 --kerning on --mirror --rotate 15 --work 60x40 --curve tolerance --tol 0.005 \
    --z 5.5 --prog-no ' O77 ' --save-job plate.job $(outputs first) 2>"$work/stderr"
[ $? -eq 0 ] || { echo "first run failed:"; cat "$work/stderr"; fail=1; }
run --job plate.job $(outputs again) 2>"$work/stderr"
[ $? -eq 0 ] || { echo "run of the job failed:"; cat "$work/stderr"; fail=1; }
for f in a.txt a.nc a.dxf a.svg font.bmp outline.bmp; do
  cmp -s "$work/first/$f" "$work/again/$f" || { echo "$f differs between the run and its job"; fail=1; }
done
grep -q '^Text=Ring\\nof TEXT' "$work/plate.job" || { echo "the job does not hold the lettering"; fail=1; }

# An option after the job replaces the job's value.
run --job plate.job --height 15mm $(outputs changed) 2>/dev/null
cmp -s "$work/first/a.txt" "$work/changed/a.txt" && { echo "--height after --job changed nothing"; fail=1; }
exit $fail
