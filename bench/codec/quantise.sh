#!/usr/bin/env bash
# Adaptive palettes of qtv-tool quantize against ImageMagick's
# convert -dither None -colors N, in the same run on the same PNG files, at
# N = 256, 64 and 16: median PSNR over the pictures (compare -metric PSNR
# against the source) and the process time (user + system, summed over the
# pictures) of each tool at each N. Neither diffuses error.
# Pictures: ImageMagick's blurred plasma:fractal, logo:, wizard:, netscape:
# and granite:, each cover-cropped to 96 x 72 and to 120 x 160 (the page
# sizes), plus every JPEG/PNG of the photo folder cropped the same way.
# Usage: bench/codec/quantise.sh [build folder] [photo folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
photos=${2:-}
tool=$build/bin/qtv-tool
[ -x "$tool" ] || { echo "build qtv-tool first: cmake --build --preset default --target qtv-tool" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sources at full size.
convert -seed 5 -size 640x480 plasma:fractal -blur 0x2 "$work/src_plasma.png"
for b in logo wizard netscape granite; do convert "$b:" "$work/src_$b.png"; done
if [ -n "$photos" ]; then
  k=0
  for f in "$photos"/*.jpg "$photos"/*.JPG "$photos"/*.jpeg "$photos"/*.png "$photos"/*.PNG; do
    [ -f "$f" ] || continue
    k=$((k + 1))
    convert "$f" -auto-orient "$work/src_photo$k.png"
  done
fi

# Cover crops: scaled to fill the box, centre kept, opaque 8-bit RGB.
n_pics=0
for s in "$work"/src_*.png; do
  base=$(basename "$s" .png)
  for size in 96x72 120x160; do
    convert "$s" -resize "$size^" -gravity center -extent "$size" -background white -alpha remove \
      -alpha off -depth 8 "PNG24:$work/pic_${base#src_}_$size.png"
    n_pics=$((n_pics + 1))
  done
done

# cpu seconds (user + system) of one command, appended to a file.
TIMEFORMAT='%3U %3S'
timed() {  # file, command...
  local file=$1; shift
  { time "$@" > /dev/null 2>&1; } 2>> "$file.raw"
}
psnr() { { compare -metric PSNR "$1" "$2" null: 2>&1 || true; } | awk '{print ($1 == "inf") ? 99 : $1}'; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cpu() { awk '{s += $1 + $2} END {printf "%.3f", s}' "$1.raw"; }

printf 'pictures: %d (5 built-in%s, each at 96x72 and 120x160)\n' "$n_pics" \
  "$([ -n "$photos" ] && printf ' + %s photos' "$(ls "$work"/src_photo*.png 2>/dev/null | wc -l)")"
printf '| N | median PSNR ours dB | median PSNR ImageMagick dB | difference dB | cpu s ours | cpu s ImageMagick | time ratio |\n'
printf '|---|---|---|---|---|---|---|\n'
for n in 256 64 16; do
  for p in "$work"/pic_*.png; do
    o="$work/ours_$n.png"; m="$work/im_$n.png"
    timed "$work/t_ours_$n" "$tool" quantize "$n" "$p" "$o"
    timed "$work/t_im_$n" convert "$p" -dither None -colors "$n" "$m"
    psnr "$p" "$o" >> "$work/q_ours_$n"
    psnr "$p" "$m" >> "$work/q_im_$n"
  done
  qo=$(median < "$work/q_ours_$n"); qm=$(median < "$work/q_im_$n")
  to=$(cpu "$work/t_ours_$n"); tm=$(cpu "$work/t_im_$n")
  printf '| %d | %.2f | %.2f | %+.2f | %s | %s | %.2f |\n' "$n" "$qo" "$qm" \
    "$(awk "BEGIN {print $qo - $qm}")" "$to" "$tm" "$(awk "BEGIN {print $to / $tm}")"
done
