#!/usr/bin/env bash
# Stamp and removal time of the visible-stamp engine on a 12-megapixel 4:2:0
# JPEG, measured in the same run as `jpegtran -copy all` on the same file
# (a lossless decode and re-encode of the coefficients by libjpeg-turbo).
# Usage: bench/jvs/run.sh [build folder] [runs]   (defaults: build, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
tool=$build/bin/jvs-tool
[ -x "$tool" ] || { echo "build jvs-tool first: cmake --build --preset default --target jvs-tool" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 4000 x 3000 picture: smooth shapes with noise, written as baseline 4:2:0.
convert -seed 1 -size 4000x3000 plasma:fractal -attenuate 0.3 +noise Gaussian ppm:"$work/src.ppm"
cjpeg -quality 90 -sample 2x2 "$work/src.ppm" > "$work/in.jpg"
convert -size 40x16 xc:black -fill white -draw "rectangle 2,2 37,13" -fill black -draw "rectangle 8,5 31,10" \
  -type bilevel BMP3:"$work/stamp.bmp"

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: > "$work/stamp.t"; : > "$work/remove.t"; : > "$work/jpegtran.t"
for i in $(seq "$runs"); do
  cp "$work/in.jpg" "$work/st.jpg"
  t0=$(now); "$tool" stamp "$work/st.jpg" "$work/stamp.bmp" "$work/st.jpg" "$work/key.dat" --zoom 3 >/dev/null; t1=$(now)
  "$tool" remove "$work/st.jpg" "$work/key.dat" "$work/out.jpg" >/dev/null; t2=$(now)
  jpegtran -copy all -outfile "$work/jt.jpg" "$work/in.jpg"; t3=$(now)
  awk "BEGIN {print $t1 - $t0}" >> "$work/stamp.t"
  awk "BEGIN {print $t2 - $t1}" >> "$work/remove.t"
  awk "BEGIN {print $t3 - $t2}" >> "$work/jpegtran.t"
done
cmp -s "$work/in.jpg" "$work/out.jpg" && restored=yes || restored=no

s=$(median < "$work/stamp.t"); r=$(median < "$work/remove.t"); j=$(median < "$work/jpegtran.t")
size=$(stat -c %s "$work/in.jpg")
printf 'file: 4000x3000 4:2:0, %d bytes; %d runs, medians; restored byte for byte: %s\n' "$size" "$runs" "$restored"
printf '| step | seconds | ratio to jpegtran -copy all |\n|---|---|---|\n'
printf '| jpegtran -copy all | %.3f | 1.00 |\n' "$j"
printf '| jvs-tool stamp | %.3f | %.2f |\n' "$s" "$(awk "BEGIN {print $s / $j}")"
printf '| jvs-tool remove | %.3f | %.2f |\n' "$r" "$(awk "BEGIN {print $r / $j}")"
