#!/usr/bin/env bash
# Reads of unmarked pictures beside their marked copies, and embedding, for
# several builds of rwm-tool taken in turns on each picture (so the
# machine's load falls on all of them alike). One process each under
# /usr/bin/time: CPU = user + system s, memory = peak resident set over the
# picture's bytes (width x height x 3); medians of the runs.
#
#   bench/rwm/speed.sh RUNS NAME=BUILD [NAME=BUILD ...]
#
# Pictures: the camera photographs of plasma-workspace-wallpapers scaled
# to 1000 pixels on the long side, one of them also at 2000 and 4000
# pixels, a generated 1600 x 1200 plasma render and its smooth version.
# Prints a markdown table.
set -euo pipefail
runs=$1; shift
names=(); tools=()
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for a in "$@"; do
  n=${a%%=*}; b=${a#*=}
  [ -x "$b/bin/rwm-tool" ] || { echo "speed.sh: $b/bin/rwm-tool missing" >&2; exit 1; }
  cp "$b/bin/rwm-tool" "$work/rwm-tool-$n"; names+=("$n"); tools+=("$work/rwm-tool-$n")
done
img=$work/img; mkdir -p "$img"
first=
for d in /usr/share/wallpapers/*/contents/images; do
  f=$(ls "$d"/*.jpg 2>/dev/null | sort -V | tail -1 || true)
  [ -n "$f" ] && [ -n "$(identify -format '%[EXIF:Make]' "$f" 2>/dev/null)" ] || continue
  nm=$(basename "$(dirname "$(dirname "$d")")")
  convert "$f" -auto-orient -resize 1000x1000 -alpha off -type truecolor BMP3:"$img/photo-$nm.bmp" 2>/dev/null || continue
  if [ -z "$first" ]; then
    first=$f
    convert "$f" -auto-orient -resize 2000x2000 -alpha off -type truecolor BMP3:"$img/photo-$nm-2000.bmp"
    convert "$f" -auto-orient -resize '4000x3000!' -alpha off -type truecolor BMP3:"$img/photo-$nm-4000.bmp"
  fi
done
convert -seed 21 -size 1600x1200 plasma:fractal -blur 0x1 -alpha off -type truecolor BMP3:"$img/plasma-1600.bmp"
convert -seed 12 -size 1600x1200 plasma:fractal -blur 0x12 -alpha off -type truecolor BMP3:"$img/smooth-1600.bmp"
key=0123456789ABCDEF
cpu() { /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" > /dev/null 2>&1 || true; tail -1 "$work/time" | awk '{ printf "%.3f %d\n", $1 + $2, $3 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "| image | size | build | unmarked s | marked s | unmarked / marked | unmarked memory / picture | marked memory / picture | embed s | embed memory / picture |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for src in "$img"/*.bmp; do
  b=$(basename "$src" .bmp)
  read -r W H < <(identify -format '%w %h\n' "$src")
  "${tools[-1]}" embed --key $key --label 1234 "$src" "$work/m.bmp" > /dev/null 2>&1 || continue
  for ((i = 0; i < ${#tools[@]}; i++)); do : > "$work/r-$i"; done
  for ((r = 0; r < runs; r++)); do
    for ((i = 0; i < ${#tools[@]}; i++)); do
      t=${tools[$i]}
      read -r us um < <(cpu "$t" detect --key $key "$src")
      read -r ms mm < <(cpu "$t" detect --key $key "$work/m.bmp")
      read -r es em < <(cpu "$t" embed --key $key --label 1234 "$src" "$work/e.bmp")
      echo "$us $um $ms $mm $es $em" >> "$work/r-$i"
    done
  done
  for ((i = 0; i < ${#tools[@]}; i++)); do
    col() { awk -v c=$1 '{ print $c }' "$work/r-$i" | median; }
    us=$(col 1); um=$(col 2); ms=$(col 3); mm=$(col 4); es=$(col 5); em=$(col 6)
    awk -v n="$b" -v W=$W -v H=$H -v t="${names[$i]}" -v us=$us -v um=$um -v ms=$ms -v mm=$mm -v es=$es -v em=$em 'BEGIN {
      p = W * H * 3; printf "| %s | %dx%d | %s | %.2f | %.2f | %.1f | %.2f | %.2f | %.2f | %.2f |\n", n, W, H, t, us, ms, us / ms, um * 1024 / p, mm * 1024 / p, es, em * 1024 / p }'
  done
done
