#!/usr/bin/env bash
# Decode time of the codec layer against libjpeg-turbo's djpeg and netpbm's
# pngtopam, measured in the same run on the same files: a 12-megapixel
# 4:2:0 JPEG at full and 1/8 scale, and a 12-megapixel RGB PNG.
# Every command is a process that reads the file, decodes it and writes the
# pixels to /dev/null (img-tool as RGBA PAM, the others as PPM).
# Usage: bench/codec/run.sh [build folder] [runs]   (defaults: build, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
tool=$build/bin/img-tool
[ -x "$tool" ] || { echo "build img-tool first: cmake --build --preset default --target img-tool" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 4000 x 3000 picture from netpbm's camouflage pattern with noise.
ppmpat -camo -randomseed=1 4000 3000 > "$work/pat.ppm" 2>/dev/null
pgmnoise -randomseed=2 4000 3000 2>/dev/null | pgmtoppm white > "$work/noise.ppm" 2>/dev/null
pamarith -add "$work/pat.ppm" "$work/noise.ppm" 2>/dev/null > "$work/src.ppm" || cp "$work/pat.ppm" "$work/src.ppm"
cjpeg -quality 90 -sample 2x2 "$work/src.ppm" > "$work/in.jpg"
pnmtopng "$work/src.ppm" > "$work/in.png" 2>/dev/null

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_cmd() {  # name, command...
  local name=$1; shift
  local t0 t1
  t0=$(now); "$@" > /dev/null 2>&1; t1=$(now)
  awk "BEGIN {print $t1 - $t0}" >> "$work/$name.t"
}

for i in $(seq "$runs"); do
  time_cmd ours_full "$tool" decode "$work/in.jpg" /dev/null
  time_cmd djpeg_full djpeg -outfile /dev/null "$work/in.jpg"
  time_cmd ours_8 "$tool" decode -scale 8 "$work/in.jpg" /dev/null
  time_cmd djpeg_8 djpeg -scale 1/8 -outfile /dev/null "$work/in.jpg"
  time_cmd ours_png "$tool" decode "$work/in.png" /dev/null
  time_cmd pngtopam sh -c "pngtopam '$work/in.png' > /dev/null"
done

m() { median < "$work/$1.t"; }
row() { printf '| %s | %.3f | %.3f | %.2f |\n' "$1" "$2" "$3" "$(awk "BEGIN {print $2 / $3}")"; }
printf 'files: 4000x3000 JPEG 4:2:0 q90 %d bytes, PNG RGB %d bytes; %d runs, medians\n' \
  "$(stat -c %s "$work/in.jpg")" "$(stat -c %s "$work/in.png")" "$runs"
printf '| decode | img-tool s | reference s | ratio |\n|---|---|---|---|\n'
row "JPEG full size (djpeg)" "$(m ours_full)" "$(m djpeg_full)"
row "JPEG 1/8 size (djpeg -scale 1/8)" "$(m ours_8)" "$(m djpeg_8)"
row "PNG (pngtopam)" "$(m ours_png)" "$(m pngtopam)"
