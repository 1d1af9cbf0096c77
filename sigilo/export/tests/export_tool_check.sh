#!/bin/sh
# qzutil-tool's preview and export commands on pictures made by ImageMagick:
# the programs they would start and the pages they write.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
convert -size 300x200 xc:blue "$dir/a b.jpg"
convert -size 30x20 xc:red BMP3:"$dir/b.bmp"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$tool" export-thumbs "$dir/out" "$dir/a b.jpg" "$dir/b.bmp")
[ "$out" = "$(printf 'start\tpage-editor\t-i\t%s\t-t' "$dir/out/VWM_CRV/QZtovraCRV.htm")" ] || fail "thumbs: $out"
[ "$(identify -format '%wx%h' "$dir/out/VWM_CRV/a b-TN.jpg")" = 128x85 ] || fail "thumbnail size"
cmp -s "$dir/a b.jpg" "$dir/out/VWM_CRV/a b.jpg" || fail "JPEG not copied as it is"
grep -q '<A href="./a%20b.jpg"><IMG src="./a%20b-TN.jpg" width="128" height="85" border="1"></A>' \
  "$dir/out/VWM_CRV/QZtovraCRV.htm" || fail "thumbnail page"

out=$("$tool" export-jpegs "$dir/out" "$dir/b.bmp")
[ "$(cat "$dir/out/VWM_CRV2/QZtovraCRV.htm")" = '  <IMG src="./b.jpg" width="30" height="20" alt="b">' ] || fail "jpeg page"

out=$("$tool" preview "$dir/p.htm" "$dir/a b.jpg")
[ "$out" = "$(printf 'start\tbrowser\t%s' "$dir/p.htm")" ] || fail "preview: $out"
grep -q 'alt="a b"' "$dir/p.htm" || fail "preview page"

if "$tool" export-jpegs "$dir/out" "$dir/none.jpg" 2>"$dir/err"; then fail "nothing exported, exit 0"; fi
grep -q 'message 132' "$dir/err" || fail "no 132"
echo ok
