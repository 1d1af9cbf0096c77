#!/bin/sh
# qtv's real window on the X server of xvfb-run: started on an empty
# profile it shows one top-level window "全 0 画像 - Pictavo"; a second
# "qtv -ini L" exits 0 and the one window becomes "全 2 画像 - Pictavo";
# Ctrl+A, Delete and Return (Yes to the question) empty it again.
# Usage: window_xvfb_test.sh <qtv program>   (SUITE_BIN_DIR set)
. "$(dirname "$0")/../../../tests/support/xvfb_session.sh"
program=$1
artifacts="$SUITE_BIN_DIR/tests/artifacts/qtv"
mkdir -p "$artifacts"
first=
stop_programs() { [ -n "$first" ] && kill "$first" 2>/dev/null; }
xvfb_session qtv
WAIT_TENTHS=200

convert -size 300x200 xc:red "$work/red.png" || fail "convert"
convert -size 200x300 gradient:blue-yellow "$work/grad.jpg" || fail "convert"
cat > "$work/L.ini" <<LIST
[Document Information]
ItemNum=2
[Image1]
FileName=$work/red.png
[Image2]
FileName=$work/grad.jpg
LIST

"$program" &
first=$!
wait_windows '^全 0 画像 - Pictavo$' 1 || fail "no window \"全 0 画像 - Pictavo\""
[ "$(windows ' - Pictavo$')" -eq 1 ] || fail "more than one main window"
import -window root "$artifacts/xvfb_start.png" || true

"$program" -ini "$work/L.ini"
status=$?
[ $status -eq 0 ] || fail "second start exited with $status"
wait_windows '^全 2 画像 - Pictavo$' 1 || fail "no window \"全 2 画像 - Pictavo\" after the hand-over"
[ "$(windows ' - Pictavo$')" -eq 1 ] || fail "more than one main window after the hand-over"
kill -0 "$first" || fail "the first instance has gone"
import -window root "$artifacts/xvfb_handover.png" || true

# As a user: the welcome window away, Ctrl+A, Delete, Yes.
main=$(xdotool search --onlyvisible --name '^全 2 画像 - Pictavo$' | head -1)
welcome=$(xdotool search --onlyvisible --name '^Pictavoへようこそ$' | head -1)
[ -n "$welcome" ] && xdotool windowunmap "$welcome"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 200)) $((Y + 300)) click 1
selection=$(window_digest "$main")
xdotool key ctrl+a
wait_redrawn "$main" "$selection" || fail "Ctrl+A selected nothing to be seen"
xdotool key Delete
wait_windows '^Pictavo$' 1 || fail "Delete asked nothing"
import -window root "$artifacts/xvfb_delete.png" || true
xdotool key Return
wait_windows '^全 0 画像 - Pictavo$' 1 || fail "the photos were not removed"
import -window root "$artifacts/xvfb_empty.png" || true
echo "PASS"
