#!/usr/bin/env bash
# Same answers from two builds of rwm-tool: marks a bounded set of pictures
# with each build (the marked files must be byte-identical), changes every
# marked picture in a few ways (photographs saved again as JPEG 92) and
# reads the unmarked original, the marked copy and every changed copy with
# both builds; prints every read whose output differs and a count.
#
#   bench/rwm/compare.sh OLD_BUILD NEW_BUILD [photo folder|wallpapers|none] [parallel runs]
#
# Bounded: seven generated pictures of at most 1024 pixels a side, the
# photographs scaled to 1000 pixels on the long side, fourteen changes, one
# owner key (RWM_COMPARE_KEY=HEX16, 0123456789ABCDEF unless given); the reads
# run a few processes at a time. RWM_COMPARE_OUT=file keeps every read
# (picture, old output, new output) in that file.
set -euo pipefail
old=$1/bin/rwm-tool; new=$2/bin/rwm-tool
photos=${3:-wallpapers}; par=${4:-3}
for t in "$old" "$new"; do [ -x "$t" ] || { echo "compare.sh: $t missing" >&2; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$old" "$work/old"; cp "$new" "$work/new"
img=$work/img; att=$work/att; mkdir -p "$img" "$att"
mk() { convert "$@" -alpha off -type truecolor BMP3:"$img/$name.bmp" 2>/dev/null; }
name=im-logo;     mk logo:
name=plasma-640;  mk -seed 11 -size 640x480 plasma:fractal -blur 0x0.8
name=plasma-1024; mk -seed 12 -size 1024x768 plasma:fractal -blur 0x0.8
name=smooth-600;  mk -seed 12 -size 600x500 plasma:fractal -blur 0x12
name=turbulence;  mk -seed 16 -size 512x384 plasma:red-blue -swirl 120 -blur 0x1
name=checker;     mk -size 480x480 pattern:checkerboard -resize 480x480! -blur 0x2 -seed 17 -attenuate 0.3 +noise Gaussian
name=text;        mk -size 640x360 -background white -fill black -pointsize 28 caption:"Invisible watermark bench. The quick brown fox jumps over the lazy dog; 0123456789." -seed 19 -attenuate 0.2 +noise Gaussian
if [ "$photos" = wallpapers ]; then
  for d in /usr/share/wallpapers/*/contents/images; do
    f=$(ls "$d"/*.jpg 2>/dev/null | sort -V | tail -1 || true)
    [ -n "$f" ] && [ -n "$(identify -format '%[EXIF:Make]' "$f" 2>/dev/null)" ] || continue
    convert "$f" -auto-orient -resize 1000x1000 -alpha off -type truecolor \
      BMP3:"$img/photo-$(basename "$(dirname "$(dirname "$d")")").bmp" 2>/dev/null || true
  done
elif [ "$photos" != none ]; then
  for f in "$photos"/*.jpg "$photos"/*.png; do
    [ -f "$f" ] || continue; b=$(basename "$f")
    convert "$f" -auto-orient -resize 1000x1000 -alpha off -type truecolor BMP3:"$img/photo-${b%.*}.bmp" 2>/dev/null || true
  done
fi
key=${RWM_COMPARE_KEY:-0123456789ABCDEF}
changes=(
  "rot5|-background gray50 -rotate 5" "rot20|-background gray50 -rotate 20" "rot45|-background gray50 -rotate 45"
  "s0.6|-resize 60%" "s0.8|-resize 80%" "s1.5|-resize 150%" "asp|-resize 120%x100%!" "crop75|-gravity center -crop 75%x75%+0+0 +repage"
  "turn90|-rotate 90" "flip|-flip" "noise|-seed 7 -attenuate 0.5 +noise Gaussian"
  "jpeg60|JPEG 60" "mix1|-background gray50 -rotate 3 -resize 80%|JPEG 80" "mix2|-background gray50 -rotate 10 -resize 125%|JPEG 70"
)
same_marks=0; diff_marks=0
for src in "$img"/*.bmp; do
  b=$(basename "$src" .bmp)
  "$work/old" embed --key $key --label 1234 "$src" "$work/m-old.bmp" > /dev/null 2>&1 || true
  "$work/new" embed --key $key --label 1234 "$src" "$att/$b.marked.bmp" > /dev/null 2>&1 || true
  if cmp -s "$work/m-old.bmp" "$att/$b.marked.bmp"; then same_marks=$((same_marks + 1)); else diff_marks=$((diff_marks + 1)); echo "marked bytes differ: $b"; fi
  cp "$src" "$att/$b.unmarked.bmp"
  for c in "${changes[@]}"; do
    IFS='|' read -r cn a1 a2 <<< "$c"
    out=$att/$b.$cn.bmp
    case $a1 in
      JPEG*) cjpeg -quality "${a1#JPEG }" "$att/$b.marked.bmp" > "$work/a.jpg" && djpeg -bmp "$work/a.jpg" > "$out" ;;
      *) convert "$att/$b.marked.bmp" $a1 -type truecolor BMP3:"$out" 2>/dev/null ;;
    esac
    q=; [ -n "${a2:-}" ] && q=${a2#JPEG }
    [ -z "$q" ] && [[ $b == photo-* ]] && [[ $a1 != JPEG* ]] && q=92
    if [ -n "$q" ]; then cjpeg -quality "$q" "$out" > "$work/a.jpg" && djpeg -bmp "$work/a.jpg" > "$out"; fi
  done
done
ls "$att"/*.bmp | xargs -P "$par" -I{} sh -c 'o=$("$1/old" detect --key '$key' "$2" 2>/dev/null | tail -1); n=$("$1/new" detect --key '$key' "$2" 2>/dev/null | tail -1); echo "$(basename "$2")	$o	$n"' sh "$work" {} > "$work/reads.tsv"
awk -F'\t' '$2 != $3 { print "differs: " $0 } END {}' "$work/reads.tsv"
[ -n "${RWM_COMPARE_OUT:-}" ] && cp "$work/reads.tsv" "$RWM_COMPARE_OUT"
n=$(wc -l < "$work/reads.tsv"); d=$(awk -F'\t' '$2 != $3' "$work/reads.tsv" | wc -l)
fo=$(awk -F'\t' '$2 ~ /^551/' "$work/reads.tsv" | wc -l); fn=$(awk -F'\t' '$3 ~ /^551/' "$work/reads.tsv" | wc -l)
echo "pictures: $(ls "$img" | wc -l); marked bytes equal: $same_marks, differing: $diff_marks"
echo "reads: $n; outputs differing: $d; labels read: old $fo, new $fn"
