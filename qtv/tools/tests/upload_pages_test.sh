#!/bin/sh
# upload_pages_test.sh TOOL SCRATCH - qtv-tool upload-pages: the drafts of
# the private temporary folder filled with the encoded request prefix into
# 0600 pages, in a private folder of the runtime folder when there is one;
# the password never on the output; a refused server address writes
# nothing.
set -u
tool=$1
root=$2
rm -rf "$root"
mkdir -p "$root/home"
HOME=$root/home XDG_CACHE_HOME=$root/cache XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data
export HOME XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME
unset XDG_RUNTIME_DIR
temp=$root/cache/Tovra/temp
mkdir -p "$temp"
chmod 700 "$root/cache/Tovra" "$temp"
printf '<A href="%%UPLOAD_PATH%%=%%2Fo%%2Fa.gif">a</A>\r\n' > "$temp/qtv_upload_d.htm"
printf '<A href="%%UPLOAD_PATH%%=%%2Fo%%2Fb.gif">b</A>\r\n' > "$temp/qtv_thumbnail_d.htm"
status=0
fail() { echo "FAIL: $*"; status=1; }

out=$(printf 'p#%%+ x' | "$tool" upload-pages --server http://127.0.0.1:9 --id 'a&b' 2>&1)
[ $? -eq 0 ] || fail "upload-pages failed: $out"
[ "$out" = "$temp/qtv_upload.htm
$temp/qtv_thumbnail.htm" ] || fail "printed '$out'"
want='<A href="http://127.0.0.1:9/cgi-bin/a_upload?id=a%26b&amp;password=p%23%25%2B%20x&amp;filename=%2Fo%2Fa.gif">a</A>'
[ "$(head -1 "$temp/qtv_upload.htm" | tr -d '\r')" = "$want" ] || fail "upload page: $(cat "$temp/qtv_upload.htm")"
grep -q 'filename=%2Fo%2Fb.gif' "$temp/qtv_thumbnail.htm" || fail "thumbnail page not filled"
for p in qtv_upload.htm qtv_thumbnail.htm; do
  [ "$(stat -c %a "$temp/$p")" = 600 ] || fail "$p is $(stat -c %a "$temp/$p")"
done

rm -f "$temp/qtv_upload.htm" "$temp/qtv_thumbnail.htm"

# With a runtime folder (memory, the user's alone) the pages go to a
# private folder there, and nothing holding the password lies in the cache.
run=$root/run
mkdir -p "$run"
chmod 700 "$run"
out=$(printf 'p#%%+ x' | XDG_RUNTIME_DIR=$run "$tool" upload-pages --server http://127.0.0.1:9 --id 'a&b' 2>&1)
[ $? -eq 0 ] || fail "upload-pages with a runtime folder failed: $out"
[ "$out" = "$run/tovra-pages/qtv_upload.htm
$run/tovra-pages/qtv_thumbnail.htm" ] || fail "with a runtime folder printed '$out'"
[ "$(stat -c %a "$run/tovra-pages")" = 700 ] || fail "the pages' folder is $(stat -c %a "$run/tovra-pages")"
for p in qtv_upload.htm qtv_thumbnail.htm; do
  [ "$(stat -c %a "$run/tovra-pages/$p")" = 600 ] || fail "$p in the runtime folder is missing or not 600"
  [ -e "$temp/$p" ] && fail "$p written to the cache as well"
done
grep -q 'password=p%23%25%2B%20x' "$run/tovra-pages/qtv_upload.htm" || fail "runtime upload page not filled"
grep -rl 'password=' "$root/cache" && fail "a page holding the password lies in the cache"
rm -rf "$run/tovra-pages"

# A runtime folder that is not the user's own private folder is not used.
ln -s "$run" "$root/run-link"
out=$(printf 'pw' | XDG_RUNTIME_DIR=$root/run-link "$tool" upload-pages --server http://127.0.0.1:9 --id a 2>&1)
[ "$out" = "$temp/qtv_upload.htm
$temp/qtv_thumbnail.htm" ] || fail "with a linked runtime folder printed '$out'"
[ -e "$run/tovra-pages" ] && fail "pages written through a linked runtime folder"
rm -f "$temp/qtv_upload.htm" "$temp/qtv_thumbnail.htm"

for server in "" "http://u:p@127.0.0.1" "http://127.0.0.1/x" "ftp://127.0.0.1"; do
  out=$(printf 'pw' | "$tool" upload-pages --server "$server" --id a 2>&1)
  [ $? -eq 1 ] || fail "server '$server' accepted"
  case $out in *"Album Server"*) ;; *) fail "server '$server': $out" ;; esac
  [ -e "$temp/qtv_upload.htm" ] && fail "server '$server' wrote a page"
done

[ $status -eq 0 ] && echo "upload-pages: ok"
exit $status
