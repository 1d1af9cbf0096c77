#!/usr/bin/env bash
# Time to refuse a JPEG past the reading bounds (base/base_jpeg.h) against
# the time to read a sound one of the same size, in each program that reads
# JPEGs: img-tool decode at full size and at 1/8 (the thumbnail's decode),
# and wiz-tool stamp (the engine, the rewrite and the lossy fallback).
# Pictures: a flat 4096 x 4096 progressive file, the same with its last scan
# repeated to 2,000 and 200,000 scans, and a 6 KB arithmetic-coded file
# whose frame claims 30000 x 5000.
# Usage: bench/codec/bounds.sh [build folder]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for t in img-tool wiz-tool; do
  [ -x "$build/bin/$t" ] || { echo "build $t first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache

convert -size 4096x4096 xc:'#808070' ppm:- | cjpeg -quality 90 -progressive > "$work/flat.jpg"
convert -size 120x80 xc: +noise Random ppm:- | cjpeg -arithmetic -quality 80 > "$work/noise.jpg"
python3 - "$work" <<'PY'
import struct, sys
w = sys.argv[1]
d = open(w + "/flat.jpg", "rb").read()
last, end = d.rfind(b"\xff\xda"), d.rfind(b"\xff\xd9")
for n in (2000, 200000):
    open("%s/scans%d.jpg" % (w, n), "wb").write(d[:end] + d[last:end] * (n - d.count(b"\xff\xda")) + d[end:])
a = bytearray(open(w + "/noise.jpg", "rb").read())
i = 2
while a[i + 1] not in (0xC0, 0xC1, 0xC2, 0xC9, 0xCA):
    i += 2 + struct.unpack(">H", a[i + 2:i + 4])[0]
a[i + 5:i + 9] = struct.pack(">HH", 5000, 30000)
open(w + "/claims.jpg", "wb").write(a)
PY

seconds() {  # command... -> wall seconds and peak resident KB
  /usr/bin/time -f "%e %M" "$@" > /dev/null 2> "$work/time.txt" || true
  tail -1 "$work/time.txt"
}
printf '| file | bytes | img-tool decode s, KB | decode 1/8 s, KB | wiz-tool stamp s, KB | stamp answer |\n'
printf '|---|---|---|---|---|---|\n'
cd "$work"
for f in flat scans2000 scans200000 claims; do
  full=$(seconds "$build/bin/img-tool" decode "$f.jpg" /dev/null)
  eighth=$(seconds "$build/bin/img-tool" decode -scale 8 "$f.jpg" /dev/null)
  stamp=$(seconds "$build/bin/wiz-tool" stamp "$f.jpg" "out-$f.jpg")
  answer=$("$build/bin/wiz-tool" stamp "$f.jpg" "again-$f.jpg" 2>/dev/null | tail -1 | cut -d' ' -f1 || true)
  printf '| %s | %s | %s | %s | %s | %s |\n' "$f" "$(stat -c %s "$f.jpg")" "$full" "$eighth" "$stamp" "$answer"
done
