#!/bin/sh
# sigilo's real window on the X server of xvfb-run: started on an empty
# profile it shows one top-level window "全 0 画像 - Sigilo２"; a second
# "sigilo -ini L" exits 0 and the one window becomes "全 2 画像 - Sigilo２".
# Usage: window_xvfb_test.sh <sigilo program>   (SUITE_BIN_DIR set)
. "$(dirname "$0")/../../../tests/support/xvfb_session.sh"
program=$1
artifacts="$SUITE_BIN_DIR/tests/artifacts"
mkdir -p "$artifacts"
first=
stop_programs() { [ -n "$first" ] && kill "$first" 2>/dev/null; }
xvfb_session sigilo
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
wait_windows '^全 0 画像 - Sigilo２$' 1 || fail "no window \"全 0 画像 - Sigilo２\""
[ "$(windows ' - Sigilo２$')" -eq 1 ] || fail "more than one main window"
import -window root "$artifacts/sigilo_xvfb_start.png" || true

"$program" -ini "$work/L.ini"
status=$?
[ $status -eq 0 ] || fail "second start exited with $status"
wait_windows '^全 2 画像 - Sigilo２$' 1 || fail "no window \"全 2 画像 - Sigilo２\" after the hand-over"
[ "$(windows ' - Sigilo２$')" -eq 1 ] || fail "more than one main window after the hand-over"
kill -0 "$first" || fail "the first instance has gone"
import -window root "$artifacts/sigilo_xvfb_handover.png" || true

# As a user: click the first thumbnail, press Delete, answer Yes.
main=$(xdotool search --onlyvisible --name '^全 2 画像 - Sigilo２$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 80)) $((Y + 120)) click 1
xdotool key Delete
wait_windows '^Sigilo２$' 1 || fail "Delete asked nothing"
import -window root "$artifacts/sigilo_xvfb_delete.png" || true
xdotool key Return
wait_windows '^全 1 画像 - Sigilo２$' 1 || fail "the image was not removed"
echo "PASS"
