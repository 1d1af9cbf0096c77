#!/usr/bin/env bash
# Robustness bench of the invisible-watermark engine.
#
#   bench/rwm/run.sh [build folder] [photo folder|wallpapers] [timing runs] [all|photos] [old build folder]
#
# "wallpapers" (the default when /usr/share/wallpapers exists and no folder
# is given) takes the camera photographs of plasma-workspace-wallpapers:
# the largest picture of each wallpaper whose EXIF names a camera maker.
# Every attack on a photograph is followed by a JPEG save at quality 92,
# as an editor would save it. Each picture's unmarked original and marked
# copy are read once more under /usr/bin/time (CPU time and peak memory as
# a multiple of the picture's bytes), with the old build's rwm-tool beside
# the new one when an old build folder is given; the overwrite table marks
# each picture, turns or scales it, and embeds a second label under the
# same owner key wherever the first one still reads. RWM_BENCH_KEYS=1
# takes one owner key instead of three (a shorter run).
#
# Makes the test images (ImageMagick's built-in and generated pictures and
# pictures shipped in Debian packages) and, when a photo folder is given,
# takes every JPEG or PNG in it scaled to 1000 pixels on the long side;
# marks each under three owner keys with build/bin/rwm-tool, attacks every
# marked image with ImageMagick and cjpeg/djpeg, reads the label back and
# writes the result tables (generated pictures and photographs apart) into
# the section of bench/README.md between the rwm-bench markers. Then times
# embedding and detection of a 4000 x 3000 picture (the first photograph
# scaled, else a plasma render): user + system CPU time and peak memory of
# the whole process, medians of the runs, beside one djpeg of the same
# picture saved as JPEG quality 90. "photos" as the fourth argument leaves
# the generated pictures out (a quicker run on the photographs). Bounded: about 20 generated images of at
# most 1024 pixels a side plus the photographs; a run takes some minutes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
photos=${2:-}
truns=${3:-5}
sets=${4:-all}
old_build=${5:-}
[ -z "$photos" ] && [ -d /usr/share/wallpapers ] && photos=wallpapers
[ -z "$photos" ] || [ "$photos" = wallpapers ] || [ -d "$photos" ] || { echo "run.sh: $photos is not a folder" >&2; exit 1; }
tool=$build/bin/rwm-tool
[ -x "$tool" ] || { echo "run.sh: $tool missing (cmake --build --preset default --target rwm-tool)" >&2; exit 1; }
for p in convert cjpeg djpeg /usr/bin/time; do command -v $p >/dev/null || { echo "run.sh: $p missing (tools/setup)" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# a private copy, so a rebuild during the run does not disturb it
cp "$tool" "$work/rwm-tool"
tool=$work/rwm-tool
old_tool=
if [ -n "$old_build" ]; then
  [ -x "$old_build/bin/rwm-tool" ] || { echo "run.sh: $old_build/bin/rwm-tool missing" >&2; exit 1; }
  cp "$old_build/bin/rwm-tool" "$work/rwm-tool-old"; old_tool=$work/rwm-tool-old
fi
img=$work/img
mkdir -p "$img"

# ---- images -----------------------------------------------------------------
mk() { convert "$@" -alpha off -type truecolor BMP3:"$img/$name.bmp" 2>/dev/null; }
mkgrey() { convert "$@" -alpha off -colorspace gray -type palette -depth 8 -compress none BMP3:"$img/$name.bmp" 2>/dev/null; }
if [ "$sets" != photos ]; then
name=im-logo;       mk logo:
name=im-wizard;     mk wizard:
name=im-rose;       mk rose: -resize 560x368!
name=im-netscape;   mk netscape: -resize 432x288!
name=im-granite;    mk -size 512x512 tile:granite:
name=plasma-640;    mk -seed 11 -size 640x480 plasma:fractal -blur 0x0.8
name=plasma-1024;   mk -seed 12 -size 1024x768 plasma:fractal -blur 0x0.8
name=plasma-grey;   mkgrey -seed 13 -size 800x600 plasma:fractal -blur 0x0.8
name=plasma-256;    mk -seed 14 -size 256x256 plasma:fractal
name=noise-blur;    mk -seed 15 -size 600x400 xc:gray50 +noise Random -blur 0x3 -normalize
name=turbulence;    mk -seed 16 -size 512x384 plasma:red-blue -swirl 120 -blur 0x1
name=checker;       mk -size 480x480 pattern:checkerboard -resize 480x480! -blur 0x2 -seed 17 -attenuate 0.3 +noise Gaussian
name=gradient;      mk -size 700x300 gradient:navy-orange -seed 18 -attenuate 0.4 +noise Gaussian
name=text;          mk -size 640x360 -background white -fill black -pointsize 28 caption:"Invisible watermark bench. The quick brown fox jumps over the lazy dog; 0123456789." -seed 19 -attenuate 0.2 +noise Gaussian
name=tall-grey;     mkgrey -seed 20 -size 300x900 plasma:fractal
# pictures shipped in Debian packages (charts and icons, flattened on grey)
n=0
for f in /usr/share/doc/nodejs/contributing/doc_img/*.png /usr/share/doc/valgrind/html/images/*.png \
         /usr/share/icons/Adwaita/512x512/devices/*.png /usr/share/pixmaps/debian-logo.png; do
  [ -f "$f" ] || continue
  name=deb-$(basename "$f" .png)
  convert "$f" -background gray60 -flatten -resize '600x600>' \
    -alpha off -type truecolor BMP3:"$img/$name.bmp" 2>/dev/null || continue
  read -r w h < <(identify -format '%w %h\n' "$img/$name.bmp")
  if [ "$w" -lt 256 ] || [ "$h" -lt 256 ]; then rm -f "$img/$name.bmp"; continue; fi
  n=$((n + 1))
  [ $n -ge 5 ] && break
done
fi
# photographs: named photo-*, scaled to 1000 pixels on the long side
if [ "$photos" = wallpapers ]; then
  # the camera photographs among the wallpapers, the largest size of each
  photos=$work/wallpapers; mkdir -p "$photos"
  for d in /usr/share/wallpapers/*/contents/images; do
    f=$(ls "$d"/*.jpg 2>/dev/null | sort -V | tail -1 || true)
    [ -n "$f" ] || continue
    [ -n "$(identify -format '%[EXIF:Make]' "$f" 2>/dev/null)" ] || continue
    ln -s "$f" "$photos/$(basename "$(dirname "$(dirname "$d")")").jpg"
  done
fi
if [ -n "$photos" ]; then
  for f in "$photos"/*.jpg "$photos"/*.jpeg "$photos"/*.JPG "$photos"/*.png "$photos"/*.PNG; do
    [ -f "$f" ] || continue
    b=$(basename "$f"); name=photo-${b%.*}
    convert "$f" -auto-orient -background gray50 -flatten -resize 1000x1000 \
      -alpha off -type truecolor BMP3:"$img/$name.bmp" 2>/dev/null || continue
  done
fi

keys=(0123456789ABCDEF 5A17C0FFEE000042 F00DFACE13572468)
labels=(1234 40001 65534)
nkeys=${RWM_BENCH_KEYS:-3}
keys=("${keys[@]:0:$nkeys}"); labels=("${labels[@]:0:$nkeys}")

# ---- attacks ------------------------------------------------------------------
# name|kind|argument ; kind: im = convert options, jpeg = cjpeg quality
attacks=(
  "cyclic shift|im|-roll +37+59"
  "cutting shift|cut|37 59"
  "crop 90%|crop|90"
  "crop 75%|crop|75"
  "crop 50%|crop|50"
  "flip|im|-flip"
  "flop|im|-flop"
  "turn 90|im|-rotate 90"
  "turn 180|im|-rotate 180"
  "turn 270|im|-rotate 270"
  "rotate 1|im|-background gray50 -rotate 1"
  "rotate 2|im|-background gray50 -rotate 2"
  "rotate 5|im|-background gray50 -rotate 5"
  "rotate 10|im|-background gray50 -rotate 10"
  "rotate 20|im|-background gray50 -rotate 20"
  "rotate 30|im|-background gray50 -rotate 30"
  "rotate 45|im|-background gray50 -rotate 45"
  "scale 0.5|im|-resize 50%"
  "scale 0.6|im|-resize 60%"
  "scale 0.75|im|-resize 75%"
  "scale 0.8|im|-resize 80%"
  "scale 1.25|im|-resize 125%"
  "scale 1.5|im|-resize 150%"
  "scale 2|im|-resize 200%"
  "aspect 1.2x1|im|-resize 120%x100%!"
  "aspect 1x0.8|im|-resize 100%x80%!"
  "jpeg 90|jpeg|90"
  "jpeg 75|jpeg|75"
  "jpeg 60|jpeg|60"
  "jpeg 50|jpeg|50"
  "jpeg 30|jpeg|30"
  "rot 3 + 80% + jpeg 80|imjpeg|80 -background gray50 -rotate 3 -resize 80%"
  "rot 10 + 125% + jpeg 70|imjpeg|70 -background gray50 -rotate 10 -resize 125%"
  "noise|im|-seed 7 -attenuate 0.5 +noise Gaussian"
  "blur|im|-blur 0x1"
  "median|im|-median 3"
)

# user + system seconds and peak resident kB of one process, by /usr/bin/time
# (the last line: time writes a line of its own before it when the status is not 0)
cpu() { /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" > /dev/null 2>&1 || true; tail -1 "$work/time" | awk '{ printf "%.3f %d\n", $1 + $2, $3 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s.%N; }
size_of() { identify -format '%w %h\n' "$1" 2>/dev/null || echo '0 0'; }

# the label-extraction program, once per owner key (an empty label list:
# it reports the number of any label it reads)
stub=$build/bin/QZtovra2.bin
ex_reads=0; ex_same=0
if [ -x "$stub" ]; then
  for ((k = 0; k < ${#keys[@]}; k++)); do "$tool" extractor --key "${keys[$k]}" "$stub" "$work/extract-$k.bin"; done
fi
# the label number the extraction program prints for one image, or -
# (its exit status tells registered from unregistered labels: not wanted here)
extract_read() {
  local n; n=$({ "$work/extract-$1.bin" "$2" 2>/dev/null || true; } | sed -n 's/.*ラベル番号 \([0-9]*\)).*/\1/p' | head -1)
  echo "${n:--}"
}

results=$work/results.tsv   # attack  image  key  outcome(found|wrong|miss|small)
: > "$results"
embed_log=$work/embed.tsv    # image key code psnr embed_s detect_s
: > "$embed_log"
fp=0; fp_reads=0

# further owner keys that only ever read unmarked originals
fp_keys=(13579BDF02468ACE 7E57AB1E00C0FFEE 0000000000000001 FFFFFFFFFFFFFFFE C3A5C3A5C3A5C3A5)

for src in "$img"/*.bmp; do
  base=$(basename "$src" .bmp)
  read -r W H < <(size_of "$src")
  for key in "${fp_keys[@]}"; do
    out=$("$tool" detect --key "$key" "$src" 2>/dev/null | tail -1 || true)
    fp_reads=$((fp_reads + 1)); [ "${out%% *}" = 551 ] && fp=$((fp + 1))
  done
  for ((k = 0; k < ${#keys[@]}; k++)); do
    key=${keys[$k]}; label=${labels[$k]}
    # unmarked original under this key: must read nothing
    out=$("$tool" detect --key "$key" "$src" 2>/dev/null | tail -1 || true)
    fp_reads=$((fp_reads + 1)); [ "${out%% *}" = 551 ] && fp=$((fp + 1))
    marked=$work/m.bmp
    t0=$(now)
    code=$("$tool" embed --key "$key" --label "$label" "$src" "$marked" | tail -1 || true)
    t1=$(now)
    if [ "$code" != 0 ]; then
      printf '%s\t%s\t%s\t-\t%.3f\t-\n' "$base" "$k" "$code" "$(echo "$t1 - $t0" | bc)" >> "$embed_log"
      continue
    fi
    psnr=$("$tool" psnr "$src" "$marked")
    [ "$k" = 0 ] && cp "$marked" "$work/marked-$base.bmp"
    t2=$(now)
    "$tool" detect --key "$key" "$marked" > /dev/null || true
    t3=$(now)
    printf '%s\t%s\t0\t%s\t%.3f\t%.3f\n' "$base" "$k" "$psnr" "$(echo "$t1 - $t0" | bc)" "$(echo "$t3 - $t2" | bc)" >> "$embed_log"
    # wrong key on the marked image
    wk=${keys[$(((k + 1) % 3))]:-5A17C0FFEE000042}
    out=$("$tool" detect --key "$wk" "$marked" 2>/dev/null | tail -1 || true)
    fp_reads=$((fp_reads + 1)); [ "${out%% *}" = 551 ] && fp=$((fp + 1))
    for a in "${attacks[@]}"; do
      IFS='|' read -r aname kind arg <<< "$a"
      att=$work/a.bmp
      rm -f "$att"
      case $kind in
        im)   convert "$marked" $arg -type truecolor BMP3:"$att" 2>/dev/null || true ;;
        cut)  set -- $arg; convert "$marked" -crop "$((W - $1))x$((H - $2))+$1+$2" +repage -type truecolor BMP3:"$att" 2>/dev/null || true ;;
        crop) convert "$marked" -gravity center -crop "$arg%x$arg%+0+0" +repage -type truecolor BMP3:"$att" 2>/dev/null || true ;;
        jpeg) { cjpeg -quality "$arg" "$marked" > "$work/a.jpg" && djpeg -bmp "$work/a.jpg" > "$att"; } || true ;;
        imjpeg) set -- $arg; q=$1; shift
              { convert "$marked" "$@" -type truecolor BMP3:"$work/b.bmp" 2>/dev/null &&
                cjpeg -quality "$q" "$work/b.bmp" > "$work/a.jpg" && djpeg -bmp "$work/a.jpg" > "$att"; } || true ;;
      esac
      # a photograph is saved again by the editor that changed it
      if [ -f "$att" ] && [[ $base == photo-* ]] && [ "$kind" != jpeg ] && [ "$kind" != imjpeg ]; then
        { cjpeg -quality 92 "$att" > "$work/a.jpg" && djpeg -bmp "$work/a.jpg" > "$att"; } || rm -f "$att"
      fi
      read -r aw ah < <(size_of "$att")
      out=$("$tool" detect --key "$key" "$att" 2>/dev/null | tail -1 || true)
      if [ "$aw" -lt 256 ] || [ "$ah" -lt 256 ] || [ "$aw" -gt 4999 ] || [ "$ah" -gt 4999 ]; then outcome=small
      elif [ "$out" = "551 $label" ]; then outcome=found
      elif [ "${out%% *}" = 551 ]; then outcome=wrong
      else outcome=miss; fi
      # every label rwm-tool reads, the extraction program must read too
      if [ "$outcome" != small ] && [ "${out%% *}" = 551 ] && [ -x "$work/extract-$k.bin" ]; then
        ex_reads=$((ex_reads + 1))
        [ "$(extract_read "$k" "$att")" = "${out#551 }" ] && ex_same=$((ex_same + 1))
      fi
      printf '%s\t%s\t%s\t%s\t%s\n' "$aname" "$base" "$k" "$outcome" "$out" >> "$results"
    done
  done
done

# ---- unmarked beside marked reads, and embedding, per picture --------------------
# one process each, in turns (old build, then new, on the same picture), so
# the machine's load falls on both; kB of peak resident memory
reads=$work/reads.tsv   # image W H tool unmarked_s unmarked_kB marked_s marked_kB embed_s embed_kB
: > "$reads"
for src in "$img"/*.bmp; do
  base=$(basename "$src" .bmp)
  [ -f "$work/marked-$base.bmp" ] || continue
  read -r W H < <(size_of "$src")
  for t in ${old_tool:+old} new; do
    tt=$tool; [ $t = old ] && tt=$old_tool
    read -r us um < <(cpu "$tt" detect --key "${keys[0]}" "$src")
    read -r ms mm < <(cpu "$tt" detect --key "${keys[0]}" "$work/marked-$base.bmp")
    read -r es em < <(cpu "$tt" embed --key "${keys[0]}" --label "${labels[0]}" "$src" "$work/e.bmp")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$base" "$W" "$H" "$t" "$us" "$um" "$ms" "$mm" "$es" "$em" >> "$reads"
  done
done

# ---- overwrite: a second label under the same owner key -------------------------
# each picture's marked copy (key 0) turned or scaled (photographs then saved
# as JPEG quality 92); wherever the first label reads, embedding another
# label under the same key must give 512, write nothing and leave the input
ow=$work/overwrite.tsv   # attack image tool outcome(refused|overwritten:code|unread)
: > "$ow"
ow_attacks=("rotate 5|-background gray50 -rotate 5" "rotate 12|-background gray50 -rotate 12"
            "rotate 20|-background gray50 -rotate 20" "scale 0.7|-resize 70%" "scale 1.3|-resize 130%")
for m in "$work"/marked-*.bmp; do
  [ -f "$m" ] || continue
  base=$(basename "$m" .bmp); base=${base#marked-}
  for a in "${ow_attacks[@]}"; do
    IFS='|' read -r aname arg <<< "$a"
    convert "$m" $arg -type truecolor BMP3:"$work/o.bmp" 2>/dev/null || continue
    if [[ $base == photo-* ]]; then cjpeg -quality 92 "$work/o.bmp" > "$work/o.jpg" && djpeg -bmp "$work/o.jpg" > "$work/o.bmp"; fi
    for t in ${old_tool:+old} new; do
      tt=$tool; [ $t = old ] && tt=$old_tool
      out=$("$tt" detect --key "${keys[0]}" "$work/o.bmp" 2>/dev/null | tail -1 || true)
      if [ "$out" != "551 ${labels[0]}" ]; then printf '%s\t%s\t%s\tunread\n' "$aname" "$base" "$t" >> "$ow"; continue; fi
      cp "$work/o.bmp" "$work/o-in.bmp"; rm -f "$work/o-out.bmp"
      code=$("$tt" embed --key "${keys[0]}" --label 777 "$work/o-in.bmp" "$work/o-out.bmp" 2>/dev/null | tail -1 || true)
      if [ "$code" = 512 ] && [ ! -e "$work/o-out.bmp" ] && cmp -s "$work/o.bmp" "$work/o-in.bmp"; then outcome=refused
      else outcome=overwritten:$code; fi
      printf '%s\t%s\t%s\t%s\n' "$aname" "$base" "$t" "$outcome" >> "$ow"
    done
  done
done

# the per-case results stay in the build folder for a closer look
mkdir -p "$build/rwm-bench"
cp "$results" "$embed_log" "$reads" "$ow" "$build/rwm-bench/"

# ---- timing: 4000 x 3000 -------------------------------------------------------
timing() {
  big=$work/big.bmp
  first=$(ls "$photos"/*.jpg "$photos"/*.jpeg "$photos"/*.JPG "$photos"/*.png "$photos"/*.PNG 2>/dev/null | head -1 || true)
  if [ -n "$first" ]; then src="photograph $(basename "$first")"; convert "$first" -auto-orient -background gray50 -flatten -resize '4000x3000!' -alpha off -type truecolor BMP3:"$big"
  else src="plasma render"; convert -seed 21 -size 4000x3000 plasma:fractal -blur 0x1 -seed 22 -attenuate 0.3 +noise Gaussian -alpha off -type truecolor BMP3:"$big"; fi
  cjpeg -quality 90 "$big" > "$work/big.jpg"
  local e=() d=() j=() em=0 dm=0 jm=0 t m
  for ((r = 0; r < truns; r++)); do
    read -r t m < <(cpu "$tool" embed --key "${keys[0]}" --label "${labels[0]}" "$big" "$work/bigm.bmp"); e+=("$t"); [ "$m" -gt $em ] && em=$m
    read -r t m < <(cpu "$tool" detect --key "${keys[0]}" "$work/bigm.bmp"); d+=("$t"); [ "$m" -gt $dm ] && dm=$m
    read -r t m < <(cpu djpeg -bmp -outfile "$work/bigd.bmp" "$work/big.jpg"); j+=("$t"); [ "$m" -gt $jm ] && jm=$m
  done
  local found; found=$("$tool" detect --key "${keys[0]}" "$work/bigm.bmp" | tail -1 || true)
  local me md mj; me=$(printf '%s\n' "${e[@]}" | median); md=$(printf '%s\n' "${d[@]}" | median); mj=$(printf '%s\n' "${j[@]}" | median)
  echo
  echo "Timing: 4000 x 3000 ($src, 36 MB of pixels), $truns runs, medians of user + system CPU time of the whole process (file reading and writing included); marked picture reads as: $found."
  echo
  echo "| step | CPU s | ms per megapixel | peak memory MB (10^6 bytes) | peak / picture | ratio to djpeg |"
  echo "|---|---|---|---|---|---|"
  # /usr/bin/time gives kibibytes; the picture is 36,000,000 bytes
  row() { awk -v n="$1" -v t="$2" -v m="$3" -v j="$mj" 'BEGIN { printf "| %s | %.2f | %.0f | %.1f | %.2f | %.1f |\n", n, t, t * 1000 / 12, m * 1.024 / 1000, m * 1024 / 36e6, t / j }'; }
  row "rwm-tool embed" "$me" "$em"
  row "rwm-tool detect" "$md" "$dm"
  row "djpeg (quality 90 JPEG)" "$mj" "$jm"
}

# ---- table ----------------------------------------------------------------------
nimg=$(ls "$img"/*.bmp | wc -l)
table=$work/table.md
{
  echo "Recorded $(date -u +%Y-%m-%d), $(nproc) cores, \`$(basename "$build")\` build, $nimg images x ${#keys[@]} keys (\`bench/rwm/run.sh\`)."
  echo
  for set in generated photographs; do
    if [ $set = photographs ] && ! ls "$img"/photo-*.bmp >/dev/null 2>&1; then continue; fi
    if [ $set = generated ] && ! ls "$img"/*.bmp | grep -qv '/photo-'; then continue; fi
    if [ $set = photographs ]; then echo "photographs (every attack but the JPEG ones followed by a JPEG save at quality 92):"; else echo "$set:"; fi
    echo
    echo "| attack | detected | wrong labels | too small to read (< 256) |"
    echo "|---|---|---|---|"
    for a in "${attacks[@]}"; do
      IFS='|' read -r aname kind arg <<< "$a"
      awk -F'\t' -v a="$aname" -v set=$set '$1 == a && (($2 ~ /^photo-/) == (set == "photographs")) {
          if ($4 == "small") s++; else { n++; if ($4 == "found") f++; if ($4 == "wrong") w++ } }
        END { printf "| %s | %s | %d | %d |\n", a, n ? sprintf("%.0f %% (%d/%d)", 100 * f / n, f, n) : "-", w, s }' "$results"
    done
    echo
  done
  echo "False positives: $fp of $fp_reads reads (unmarked originals under eight owner keys, marked images under another owner key)."
  echo
  if [ -x "$stub" ]; then
    echo "Extraction program (\`QZtovra2.bin\`, $(stat -c %s "$stub") bytes, limit 150,000): read the same label in $ex_same of the $ex_reads attacked images where \`rwm-tool detect\` read one."
  else
    echo "Extraction program: not built, not compared."
  fi
  echo
  echo "Reads of each picture's unmarked original beside its marked copy (key ${keys[0]}), one process each under \`/usr/bin/time\` (CPU = user + system s; memory = peak resident set over the picture's bytes, width x height x 3)${old_tool:+, old build beside new in turns}:"
  echo
  echo "| image | size | build | unmarked s | marked s | unmarked / marked | unmarked memory / picture | marked memory / picture | embed s | embed memory / picture |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  awk -F'\t' '{ b = $2 * $3 * 3; printf "| %s | %sx%s | %s | %.2f | %.2f | %.1f | %.2f | %.2f | %.2f | %.2f |\n", $1, $2, $3, $4, $5, $7, ($7 > 0 ? $5 / $7 : 0), $6 * 1024 / b, $8 * 1024 / b, $9, $10 * 1024 / b }' "$reads"
  echo
  echo "Overwrite: marked pictures (key ${keys[0]}) turned or scaled${old_tool:+ (photographs then JPEG 92)}; where the label still reads, a second label is embedded under the same key (refused: 512, no output, input unchanged):"
  echo
  echo "| change | build | label read | refused | overwritten |"
  echo "|---|---|---|---|---|"
  for a in "${ow_attacks[@]}"; do
    IFS='|' read -r aname arg <<< "$a"
    for t in ${old_tool:+old} new; do
      awk -F'\t' -v a="$aname" -v t=$t '$1 == a && $3 == t { n++; if ($4 != "unread") r++; if ($4 == "refused") f++; if ($4 ~ /^overwritten/) o++ }
        END { printf "| %s | %s | %d of %d | %d | %d |\n", a, t, r, n, f, o }' "$ow"
    done
  done
  echo
  echo "| image | size | embed results (${#keys[@]} keys) | PSNR dB (mean) | embed s | detect s |"
  echo "|---|---|---|---|---|---|"
  for src in "$img"/*.bmp; do
    base=$(basename "$src" .bmp)
    read -r W H < <(size_of "$src")
    awk -F'\t' -v b="$base" -v sz="${W}x${H}" '$1 == b { codes = codes (codes ? "," : "") $3; if ($3 == 0) { n++; p += $4; d += $6 } e += $5; m++ }
      END { printf "| %s | %s | %s | %s | %.2f | %s |\n", b, sz, codes, n ? sprintf("%.1f", p / n) : "-", e / m, n ? sprintf("%.2f", d / n) : "-" }' "$embed_log"
  done
  timing
} > "$table"

# ---- into bench/README.md ---------------------------------------------------------
readme=$root/bench/README.md
begin='<!-- rwm-bench begin -->'
end='<!-- rwm-bench end -->'
if ! grep -q "$begin" "$readme" 2>/dev/null; then
  printf '\n## Invisible-watermark engine (`bench/rwm/`)\n\n%s\n%s\n' "$begin" "$end" >> "$readme"
fi
awk -v b="$begin" -v e="$end" -v t="$table" '
  $0 == b { print; while ((getline line < t) > 0) print line; skip = 1; next }
  $0 == e { skip = 0 }
  !skip { print }' "$readme" > "$work/readme" && cp "$work/readme" "$readme"
cat "$table"
