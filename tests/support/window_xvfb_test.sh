#!/bin/sh
# An image program's real window on the X server of xvfb-run. Started on an
# empty profile it shows one top-level window "全 0 画像 - <name>"; a second
# "<program> -ini L" exits 0 and the one window becomes "全 2 画像 - <name>".
# Then, as a user: the welcome window away, a click on the first
# thumbnail, Delete and Return (Yes to the question "<name>") leave
# "全 1 画像"; Ctrl+A, Delete and Return leave "全 0 画像" again.
# Screenshots go to artifacts/<folder>/.
# Usage: window_xvfb_test.sh <program> <name> <folder>   (SUITE_BIN_DIR set)
. "$(dirname "$0")/xvfb_session.sh"
program=$1
name=$2
artifacts="$SUITE_BIN_DIR/tests/artifacts/$3"
mkdir -p "$artifacts"
first=
stop_programs() { [ -n "$first" ] && kill "$first" 2>/dev/null; }
xvfb_session "$3"
WAIT_TENTHS=200

title() { echo "^全 $1 画像 - $name\$"; }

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
wait_windows "$(title 0)" 1 || fail "no window \"全 0 画像 - $name\""
[ "$(windows " - $name\$")" -eq 1 ] || fail "more than one main window"
import -window root "$artifacts/xvfb_start.png" || true

"$program" -ini "$work/L.ini"
status=$?
[ $status -eq 0 ] || fail "second start exited with $status"
wait_windows "$(title 2)" 1 || fail "no window \"全 2 画像 - $name\" after the hand-over"
[ "$(windows " - $name\$")" -eq 1 ] || fail "more than one main window after the hand-over"
kill -0 "$first" || fail "the first instance has gone"
import -window root "$artifacts/xvfb_handover.png" || true

# The keyboard goes to the main window (no window manager here).
main=$(xdotool search --onlyvisible --name "$(title 2)" | head -1)
welcome=$(xdotool search --onlyvisible --name "^${name}へようこそ\$" | head -1)
[ -n "$welcome" ] && xdotool windowunmap --sync "$welcome"
xdotool windowfocus --sync "$main"

# The first thumbnail: a click on it, Delete, Yes.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 80)) $((Y + 120)) click 1
xdotool key Delete
wait_windows "^$name\$" 1 || fail "Delete asked nothing"
import -window root "$artifacts/xvfb_delete.png" || true
xdotool key Return
wait_windows "$(title 1)" 1 || fail "the image was not removed"

# Everything: Ctrl+A, Delete, Yes.
main=$(xdotool search --onlyvisible --name "$(title 1)" | head -1)
xdotool windowfocus --sync "$main"
xdotool key ctrl+a Delete
wait_windows "^$name\$" 1 || fail "Delete after Ctrl+A asked nothing"
xdotool key Return
wait_windows "$(title 0)" 1 || fail "the images were not removed"
import -window root "$artifacts/xvfb_empty.png" || true
echo "PASS"
