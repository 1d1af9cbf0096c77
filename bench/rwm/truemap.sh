#!/usr/bin/env bash
# Where the invisible watermark's detector loses a label on camera
# photographs, stage by stage (build/bin/rwm-truemap).
#
#   bench/rwm/truemap.sh [build folder] [photo folder|wallpapers] [owner key] [label]
#
# Takes the photographs as bench/rwm/run.sh does (the camera photographs of
# plasma-workspace-wallpapers by default, scaled to 1000 pixels on the long
# side), marks each with rwm-tool embed, and changes the marked picture as
# the bench does: shrunk to 60 % and saved as JPEG quality 92; turned 3
# degrees, shrunk to 80 % and saved at quality 80; turned 10 degrees,
# enlarged to 125 % and saved at quality 70 (the bench's two mixes); and the
# same two mixes saved at quality 92 instead. rwm-truemap is handed the
# true map of each change (the turn, and the scaling ImageMagick applied,
# taken from the sizes); it finds the offset by aligning the changed
# picture with the marked one. Prints one table row a case (Markdown) and
# keeps every report in the output folder given by RWM_TRUEMAP_OUT (else a
# temporary folder that is removed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
photos=${2:-wallpapers}
key=${3:-0123456789ABCDEF}
label=${4:-1234}
tool=$build/bin/rwm-tool
truemap=$build/bin/rwm-truemap
for t in "$tool" "$truemap"; do
  [ -x "$t" ] || { echo "truemap.sh: $t missing (cmake --build build --target rwm-tool rwm-truemap)" >&2; exit 1; }
done
for p in convert identify cjpeg djpeg; do command -v $p >/dev/null || { echo "truemap.sh: $p missing (tools/setup)" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=${RWM_TRUEMAP_OUT:-$work/reports}
mkdir -p "$out" "$work/ph"

if [ "$photos" = wallpapers ]; then
  for d in /usr/share/wallpapers/*/contents/images; do
    f=$(ls "$d"/*.jpg 2>/dev/null | sort -V | tail -1 || true)
    [ -n "$f" ] || continue
    [ -n "$(identify -format '%[EXIF:Make]' "$f" 2>/dev/null)" ] || continue
    ln -s "$f" "$work/ph/$(basename "$(dirname "$(dirname "$d")")").jpg"
  done
else
  [ -d "$photos" ] || { echo "truemap.sh: $photos is not a folder" >&2; exit 1; }
  for f in "$photos"/*.jpg "$photos"/*.jpeg "$photos"/*.JPG "$photos"/*.png "$photos"/*.PNG; do
    [ -f "$f" ] && ln -s "$f" "$work/ph/$(basename "$f")"
  done
fi

size_of() { identify -format '%w %h\n' "$1"; }
save_jpeg() { cjpeg -quality "$1" "$2" > "$work/a.jpg" && djpeg -bmp "$work/a.jpg" > "$3"; }

# name|turn degrees|scale|JPEG quality
cases=("scale 0.6|0|60%|92" "rot 3 + 80% + jpeg 80|3|80%|80" "rot 10 + 125% + jpeg 70|10|125%|70"
       "rot 3 + 80% + jpeg 92|3|80%|92" "rot 10 + 125% + jpeg 92|10|125%|92")

echo "| photograph | change | (a) template ratio true / beside | (b) closest map % (decodes) | finer coarse map % (reads) | (c) estimate at true offset | (d) wrong bits fold / plane / vote | true map + offset decodes | detector |"
echo "|---|---|---|---|---|---|---|---|---|"
for f in "$work"/ph/*; do
  b=$(basename "$f"); name=${b%.*}
  src=$work/src.bmp marked=$work/m.bmp
  convert "$f" -auto-orient -background gray50 -flatten -resize 1000x1000 -alpha off -type truecolor BMP3:"$src" 2>/dev/null || continue
  [ "$("$tool" embed --key "$key" --label "$label" "$src" "$marked" | tail -1)" = 0 ] || { echo "| $name | not marked | | | | | | | |"; continue; }
  read -r w0 h0 < <(size_of "$marked")
  for c in "${cases[@]}"; do
    IFS='|' read -r cname turn scale q <<< "$c"
    rot=(); [ "$turn" != 0 ] && rot=(-background gray50 -rotate "$turn")
    convert "$marked" "${rot[@]}" -resize "$scale" -type truecolor BMP3:"$work/b.bmp" 2>/dev/null
    save_jpeg "$q" "$work/b.bmp" "$work/a.bmp"
    # the scaling ImageMagick applied: the sizes before and after it
    w1=$w0 h1=$h0
    if [ "$turn" != 0 ]; then read -r w1 h1 < <(convert "$marked" "${rot[@]}" -format '%w %h\n' info:); fi
    read -r w2 h2 < <(size_of "$work/a.bmp")
    sx=$(echo "scale=8; $w2 / $w1" | bc) sy=$(echo "scale=8; $h2 / $h1" | bc)
    rep=$out/$name-${cname//[ %+]/_}.txt
    "$truemap" --key "$key" --label "$label" --rotate "$turn" --scale "$sx,$sy" "$marked" "$work/a.bmp" > "$rep" || { echo "| $name | $cname | failed | | | | | | |"; continue; }
    tmpl=$(sed -n 's/^(a) .*mean ratio \([0-9.]*\),.*beside it: \([0-9.]*\),.*/\1 \/ \2/p' "$rep")
    fit=$(sed -n 's/^closest map of the search: \([0-9.]*\) %.*/\1/p' "$rep")
    dec=$(grep -E '^  (registered|coarse)' "$rep" | grep -c ' decoded label' || true)
    fine=$(sed -n 's/^closest finer map: \([0-9.]*\) %.*/\1/p' "$rep")
    freads=$(sed -n 's/^stages .*finer=\([a-z]*\).*/\1/p' "$rep")
    est=$(sed -n 's/^    estimate at the true translation: //p' "$rep")
    bits=$(awk '/^  (fold|plane|vote) /{printf "%s%s", sep, $4; sep=" / "}' "$rep")
    truth=$(sed -n 's/^stages .*bits=\([a-z]*\).*/\1/p' "$rep")
    det=$(sed -n 's/^detector: \([0-9]*\) label \([0-9]*\)/\1 \2/p' "$rep")
    [ "${det%% *}" = 0 ] && det="read ${det#* }" || det="${det%% *}"
    echo "| $name | $cname | $tmpl | $fit ($dec of the search's maps) | $fine ($freads) | $est | $bits | $truth | $det |"
  done
done
