#!/bin/sh
# The help window beside a modal dialog, as a user meets it: the real qtv
# under a window manager (openbox) on the X server of xvfb-run, its help
# file made by make_help_fixture beside it. F1 in the property sheet (a
# modal dialog) shows the help window on top of the stacking order, also
# at the second press; a click on a link of its page follows the link;
# its close box closes it while the sheet stays open.
# Screenshots go to artifacts/qtv/.
# Usage: help_beside_dialog_xvfb_test.sh <qtv> <make_help_fixture>   (SUITE_BIN_DIR set)
. "$(dirname "$0")/../../../tests/support/xvfb_session.sh"
program=$1
make_help=$2
artifacts="$SUITE_BIN_DIR/tests/artifacts/qtv"
mkdir -p "$artifacts"
qtv=
wm=
stop_programs() {
  [ -n "$qtv" ] && kill "$qtv" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
}
xvfb_session qtv-help
for tool in openbox wmctrl xprop; do
  command -v $tool >/dev/null || fail "$tool is not installed"
done

# The window manager, running when it has announced itself.
openbox >"$work/openbox.log" 2>&1 &
wm=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for wm_running || fail "openbox did not start"

# The program with its help file beside it, two photos handed to it.
mkdir -p "$work/bin"
cp "$program" "$work/bin/qtv" || fail "cannot copy the program"
"$make_help" "$work/help" qtv.chm >"$work/make_help.log" 2>&1 || fail "no help file"
cp "$work/help/qtv.chm" "$work/bin/qtv.chm"
convert -size 300x200 xc:red "$work/red.png" || fail "convert"
convert -size 200x300 gradient:blue-yellow "$work/grad.jpg" || fail "convert"
cat >"$work/L.ini" <<LIST
[Document Information]
ItemNum=2
[Image1]
FileName=$work/red.png
[Image2]
FileName=$work/grad.jpg
LIST
"$work/bin/qtv" -ini "$work/L.ini" >"$work/qtv.log" 2>&1 &
qtv=$!
wait_windows "^全 2 画像 - Pictavo\$" 1 || fail "no main window"
main=$(xdotool search --onlyvisible --name "^全 2 画像 - Pictavo\$" | head -1)
welcome=$(xdotool search --onlyvisible --name "^Pictavoへようこそ\$" | head -1)
if [ -n "$welcome" ]; then
  wmctrl -i -c "$welcome"
  wait_windows "^Pictavoへようこそ\$" 0 || fail "the welcome window stays"
fi

# The first photo's property sheet: a double click on its thumbnail.
xdotool mousemove --window "$main" 80 120 click --repeat 2 --delay 80 1
wait_windows "^画像のプロパティ\$" 1 || fail "no property sheet"
sheet=$(xdotool search --onlyvisible --name "^画像のプロパティ\$" | head -1)
wait_for has_focus "$sheet" || fail "the property sheet has no focus"

# The window on top of the window manager's stacking order is $1.
on_top() {
  top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*[#,] *//')
  [ "$((top))" -eq "$1" ]
}
stacking() {
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    printf '%s; ' "$(xdotool getwindowname "$w")"
  done
}

# F1 in the sheet: the help window, on top.
xdotool key F1
wait_windows "^Test help\$" 1 || fail "F1 in the sheet showed no help window"
help=$(xdotool search --onlyvisible --name "^Test help\$" | head -1)
wait_for on_top "$help" || fail "the help window is not on top: $(stacking)"
import -window root "$artifacts/help_beside_dialog.png" || true

# The sheet active again, F1 again: the help window on top again.
xdotool windowactivate --sync "$sheet" 2>/dev/null || xdotool windowfocus --sync "$sheet"
wait_for has_focus "$sheet" || fail "the sheet could not be activated"
xdotool key F1
wait_for on_top "$help" || fail "the second F1 left the help window under: $(stacking)"

# The link "second" of the page: the first pixel in the link colour.
link_at() {
  import -window "$help" png:- 2>/dev/null | convert - -fill white +opaque "#0000ff" txt:- 2>/dev/null |
    grep -m1 -i "#0000ff" | cut -d: -f1
}
at=$(link_at)
[ -n "$at" ] || fail "no link on the help page"
before=$(window_digest "$help")
xdotool mousemove --window "$help" $((${at%,*} + 2)) $((${at#*,} - 2)) click 1
wait_redrawn "$help" "$before" || fail "a click on the link changed nothing"
link_moved() { now=$(link_at); [ -n "$now" ] && [ "$now" != "$at" ]; }
wait_for link_moved || fail "the link was not followed: the page's link is still at $at"
import -window root "$artifacts/help_link_followed.png" || true
has_windows "^画像のプロパティ\$" 1 || fail "the sheet went"

# The close box (the window manager's close request) closes the help
# window; the sheet stays open.
wmctrl -i -c "$help"
wait_windows "^Test help\$" 0 || fail "the close box did not close the help window"
has_windows "^画像のプロパティ\$" 1 || fail "the sheet went with the help window"
kill -0 "$qtv" || fail "qtv has gone"
import -window root "$artifacts/help_closed_sheet_stays.png" || true
echo "PASS"
