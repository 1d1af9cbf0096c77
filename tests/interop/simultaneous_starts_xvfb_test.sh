#!/bin/sh
# Ten copies of an image program started together on the X server of
# xvfb-run, each with "-ini" and a list of one picture of its own: one
# window stays and holds all ten pictures, the nine others end with 0.
# Run twice: with the user's runtime folder and without it (the instance
# folder then lies in the user's cache; another user's folder at the name
# /tmp/tovra-<uid> does not matter).
# Usage: simultaneous_starts_xvfb_test.sh <program> <title suffix>
#   e.g. ... bin/sigilo "Sigilo２"       (SUITE_BIN_DIR set)
. "$(dirname "$0")/../support/xvfb_session.sh"
program=$1
suffix=$2
name=$(basename "$program")
artifacts="$SUITE_BIN_DIR/tests/artifacts"
mkdir -p "$artifacts"
copies=10

taken=
stop_programs() {
  for f in "$work"/pid.*; do
    [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null
  done
  [ -n "$taken" ] && rmdir "$taken"
  return 0
}
xvfb_session "$name-starts"
WAIT_TENTHS=300

colours="red green blue yellow cyan magenta orange purple brown gray"
i=0
for c in $colours; do
  i=$((i + 1))
  convert -size 120x90 "xc:$c" "$work/p$i.png" || fail "convert"
  printf '[Document Information]\nItemNum=1\n[Image1]\nFileName=%s\n' "$work/p$i.png" > "$work/list$i.ini"
done

finished() { [ "$(ls "$work"/status.* 2>/dev/null | wc -l)" -eq "$1" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }

for mode in runtime fallback; do
  rm -f "$work"/pid.* "$work"/status.*
  if [ "$mode" = fallback ]; then
    unset XDG_RUNTIME_DIR
    # Another user's folder at a guessable name in /tmp changes nothing
    # (made only when root can give it away and nobody has that name).
    old="/tmp/tovra-$(id -u)"
    if [ "$(id -u)" -eq 0 ] && [ ! -e "$old" ] && mkdir -m 700 "$old" 2>/dev/null; then
      taken=$old
      chown 65534:65534 "$old"
    fi
  fi
  # Each copy records its pid and, once it has ended, its exit status.
  i=1
  while [ $i -le $copies ]; do
    ( "$program" -ini "$work/list$i.ini" > "$work/start$i.log" 2>&1 &
      echo $! > "$work/pid.$i"
      wait $!
      echo $? > "$work/status.$i" ) &
    i=$((i + 1))
  done
  wait_windows "^全 $copies 画像 - $suffix\$" 1 || {
    xdotool search --onlyvisible --name " - $suffix\$" getwindowname %@ >&2 2>/dev/null
    fail "$mode: no window \"全 $copies 画像 - $suffix\""
  }
  wait_for finished $((copies - 1)) || fail "$mode: the other copies did not end"
  [ "$(windows " - $suffix\$")" -eq 1 ] || fail "$mode: more than one main window"
  for f in "$work"/status.*; do
    [ "$(cat "$f")" -eq 0 ] || fail "$mode: a copy ended with $(cat "$f")"
  done
  if [ "$mode" = fallback ]; then
    [ "$(stat -c %a:%u "$XDG_CACHE_HOME/Tovra/instance")" = "700:$(id -u)" ] ||
      fail "the instance folder in the cache is not the user's private folder"
  fi
  import -window root "$artifacts/${name}_ten_starts_$mode.png" || true
  # The window that stayed: closed, then the next round starts afresh.
  stayer=
  for f in "$work"/pid.*; do
    n=${f##*.}
    [ -e "$work/status.$n" ] || stayer=$(cat "$f")
  done
  [ -n "$stayer" ] || fail "$mode: no copy stayed"
  kill "$stayer"
  wait_for gone "$stayer" || fail "$mode: the window did not end"
  wait_for finished $copies || fail "$mode: the last copy left no status"
done
echo "PASS"
