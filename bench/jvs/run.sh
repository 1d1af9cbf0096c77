#!/usr/bin/env bash
# CPU time and peak memory of the visible-stamp engine's stamping and
# removal (jvs-tool stamp, jvs-tool remove, the removal program QZtovra.bin)
# side by side with a full decode (`djpeg` to PPM) and a lossless
# coefficient copy (`jpegtran -copy all`) of the same file, in one run.
#
# Usage: bench/jvs/run.sh [build folder] [runs]   (defaults: build, 7)
#
# Files: 12-megapixel 4:2:0 and 4:4:4 baseline JPEGs, each with standard and
# optimised Huffman tables, with and without restart markers, and a
# 24-megapixel 4:2:0 file; all `cjpeg -quality 90` of an ImageMagick plasma
# with noise. Stamp: a 40 x 16 picture, zoom 3, centre, luminance up,
# density 3 (the tool's defaults otherwise). Figures are medians over the
# runs of user + system CPU time and of peak resident memory per process
# (getrusage of the child, as `/usr/bin/time -v` reports them; see
# measure.py); every round runs each command once, so load from other work
# falls on all of them alike. Ratios: CPU time to djpeg's, memory to
# jpegtran's. A third table gives a tile stamp over nearly the whole plane
# (a picture that is ink but for one pixel, zoom 1) and its removal.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
for p in convert cjpeg djpeg jpegtran python3; do
  command -v $p >/dev/null || { echo "run.sh: $p missing (tools/setup)" >&2; exit 1; }
done
[ -x "$build/bin/jvs-tool" ] && [ -x "$build/bin/QZtovra.bin" ] || {
  echo "run.sh: build jvs-tool and QZtovra first (cmake --build --preset default --target jvs-tool QZtovra)" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# private copies, so that a rebuild during the run does not disturb it
cp "$build/bin/jvs-tool" "$work/jvs-tool"
cp "$build/bin/QZtovra.bin" "$work/QZtovra.bin"
tool=$work/jvs-tool

# Pictures: smooth shapes with noise.
convert -seed 1 -size 4000x3000 plasma:fractal -attenuate 0.3 +noise Gaussian ppm:"$work/p12.ppm"
convert -seed 2 -size 6000x4000 plasma:fractal -attenuate 0.3 +noise Gaussian ppm:"$work/p24.ppm"
convert -size 40x16 xc:black -fill white -draw "rectangle 2,2 37,13" -fill black -draw "rectangle 8,5 31,10" \
  -type bilevel BMP3:"$work/stamp.bmp"
convert -size 40x16 xc:white -fill black -draw "point 5,5" -type bilevel BMP3:"$work/full.bmp"

# name, picture, cjpeg options
files=(
  "12M-420-std p12 -sample 2x2"
  "12M-420-opt p12 -sample 2x2 -optimize"
  "12M-420-std-rst p12 -sample 2x2 -restart 1"
  "12M-420-opt-rst p12 -sample 2x2 -optimize -restart 1"
  "12M-444-std p12 -sample 1x1"
  "12M-444-opt p12 -sample 1x1 -optimize"
  "12M-444-std-rst p12 -sample 1x1 -restart 1"
  "12M-444-opt-rst p12 -sample 1x1 -optimize -restart 1"
  "24M-420-std p24 -sample 2x2"
)
stamp_opts="--zoom 3 --position 3 --colour 1 --density 3"
tile_opts="--zoom 1 --position 64 --colour 1 --density 3"

cpu_table="| file | bytes | djpeg s | jpegtran s | stamp s | remove s | removal program s | stamp / djpeg | remove / djpeg | program / djpeg |
|---|---|---|---|---|---|---|---|---|---|"
mem_table="| file | djpeg MiB | jpegtran MiB | stamp MiB | remove MiB | removal program MiB | stamp / jpegtran | remove / jpegtran | program / jpegtran |
|---|---|---|---|---|---|---|---|---|"
tile_table="| file | tile stamp s | tile remove s | stamp / djpeg | remove / djpeg | tile stamp MiB | tile remove MiB | stamp / jpegtran | remove / jpegtran |
|---|---|---|---|---|---|---|---|---|"
notes=""
for entry in "${files[@]}"; do
  read -r name pic opts <<<"$entry"
  d=$work/$name
  mkdir -p "$d"
  # shellcheck disable=SC2086
  cjpeg -quality 90 $opts "$work/$pic.ppm" > "$d/in.jpg"
  cp "$d/in.jpg" "$d/st.jpg"
  # shellcheck disable=SC2086
  "$tool" stamp "$d/st.jpg" "$work/stamp.bmp" "$d/st.jpg" "$d/key.dat" $stamp_opts > "$d/stamp.code" ||
    { echo "run.sh: stamping $name failed: $(cat "$d/stamp.code")" >&2; exit 1; }
  cp "$d/st.jpg" "$d/stamped.jpg"
  cp "$d/in.jpg" "$d/tiled.jpg"
  # shellcheck disable=SC2086
  "$tool" stamp "$d/tiled.jpg" "$work/full.bmp" "$d/tiled.jpg" "$d/tile.dat" $tile_opts > /dev/null ||
    { echo "run.sh: tile stamping $name failed" >&2; exit 1; }
  # The removal program with the key record behind it at offset 60,000.
  cp "$work/QZtovra.bin" "$d/rm.bin"
  truncate -s 60000 "$d/rm.bin"
  cat "$d/key.dat" >> "$d/rm.bin"
  chmod +x "$d/rm.bin"
  {
    printf 'djpeg\t\tdjpeg -outfile %s %s\n' "$d/out.ppm" "$d/in.jpg"
    printf 'jpegtran\t\tjpegtran -copy all -outfile %s %s\n' "$d/jt.jpg" "$d/in.jpg"
    printf 'stamp\tcp %s %s\t%s stamp %s %s %s %s %s\n' "$d/in.jpg" "$d/st.jpg" "$tool" "$d/st.jpg" \
      "$work/stamp.bmp" "$d/st.jpg" "$d/key2.dat" "$stamp_opts"
    printf 'remove\t\t%s remove %s %s %s\n' "$tool" "$d/stamped.jpg" "$d/key.dat" "$d/out.jpg"
    printf 'program\t\t%s --force -o %s %s\n' "$d/rm.bin" "$d/out2.jpg" "$d/stamped.jpg"
    printf 'tile\tcp %s %s\t%s stamp %s %s %s %s %s\n' "$d/in.jpg" "$d/ti.jpg" "$tool" "$d/ti.jpg" \
      "$work/full.bmp" "$d/ti.jpg" "$d/tile2.dat" "$tile_opts"
    printf 'tileremove\t\t%s remove %s %s %s\n' "$tool" "$d/tiled.jpg" "$d/tile.dat" "$d/out3.jpg"
  } > "$d/spec"
  python3 "$here/measure.py" "$runs" "$d/spec" > "$d/result"
  for step in stamp remove program tile tileremove; do
    codes=$(awk -F'\t' -v s=$step '$1 == s {print $5}' "$d/result")
    [ "$codes" = 0 ] || { echo "run.sh: $step on $name exited with $codes" >&2; exit 1; }
  done
  cmp -s "$d/st.jpg" "$d/stamped.jpg" || { echo "run.sh: stamping $name is not repeatable" >&2; exit 1; }
  cmp -s "$d/out.jpg" "$d/out2.jpg" || { echo "run.sh: the two removals of $name differ" >&2; exit 1; }
  cmp -s "$d/ti.jpg" "$d/tiled.jpg" || { echo "run.sh: tile stamping $name is not repeatable" >&2; exit 1; }
  cmp -s "$d/in.jpg" "$d/out.jpg" && restored=yes || restored=no
  notes+="- $name: stamp result $(tail -n 1 "$d/stamp.code"), restored byte for byte: $restored"$'\n'
  get() { awk -F'\t' -v s="$1" -v c="$2" '$1 == s {print $c}' "$d/result"; }
  dj=$(get djpeg 2); jt=$(get jpegtran 2); st=$(get stamp 2); rm=$(get remove 2); pg=$(get program 2)
  mdj=$(get djpeg 4); mjt=$(get jpegtran 4); mst=$(get stamp 4); mrm=$(get remove 4); mpg=$(get program 4)
  ti=$(get tile 2); tr=$(get tileremove 2); mti=$(get tile 4); mtr=$(get tileremove 4)
  cpu_table+=$'\n'$(awk -v n="$name" -v b="$(stat -c %s "$d/in.jpg")" -v dj="$dj" -v jt="$jt" -v st="$st" -v rm="$rm" -v pg="$pg" \
    'BEGIN {printf "| %s | %d | %.3f | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f |", n, b, dj, jt, st, rm, pg, st/dj, rm/dj, pg/dj}')
  mem_table+=$'\n'$(awk -v n="$name" -v dj="$mdj" -v jt="$mjt" -v st="$mst" -v rm="$mrm" -v pg="$mpg" \
    'BEGIN {printf "| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f |", n, dj/1024, jt/1024, st/1024, rm/1024, pg/1024, st/jt, rm/jt, pg/jt}')
  tile_table+=$'\n'$(awk -v n="$name" -v dj="$dj" -v jt="$mjt" -v ti="$ti" -v tr="$tr" -v mti="$mti" -v mtr="$mtr" \
    'BEGIN {printf "| %s | %.3f | %.3f | %.2f | %.2f | %.1f | %.1f | %.2f | %.2f |", n, ti, tr, ti/dj, tr/dj, mti/1024, mtr/1024, mti/jt, mtr/jt}')
  rm -f "$d/out.ppm"
done

echo "$runs runs per command, medians; CPU = user + system seconds; memory = peak resident set."
echo
echo "$cpu_table"
echo
echo "$mem_table"
echo
echo "Tile stamp over nearly the whole plane ($tile_opts, a picture ink but for one pixel) and its removal:"
echo
echo "$tile_table"
echo
printf '%s' "$notes"
