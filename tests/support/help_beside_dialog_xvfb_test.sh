#!/bin/sh
# The help window beside a modal dialog, as a user meets it: an image
# program (qtv, sigilo) under a window manager (openbox) on the X server of
# xvfb-run, its help file beside it (the program's path with ".chm" added),
# two photos handed to it. The steps open a modal dialog; its help key
# there shows the help window on top of the stacking order, also at the
# second press; a click on a link of its page follows the link; its close
# box closes it while the dialog stays open.
# The help file is make_help_fixture's test help file ("fixture"), or a
# Debian document compiled by chmcmd ("long", "manual"): the help window
# then has the document's title and shows its default topic (the dialog's
# context is not in it), and the link is not tried.
# Screenshots go to artifacts/<folder>/.
# Usage: help_beside_dialog_xvfb_test.sh <program> <name> <folder>
#          <make_help_fixture> <document> <help key> <step>...
#   <name>: the name in the main window's title ("Pictavo", "Sigilo２")
#   <document>: fixture, long or manual
#   <help key>: what asks for help in the dialog (F1, alt+h)
#   <step>: "double-click" or "click" on the first photo's thumbnail;
#   "menu=<keys>" keys that open a menu pop-up; "=<title>" waits for the
#   window <title> to have the focus (the last such window is the dialog);
#   anything else: keys pressed
#   (SUITE_BIN_DIR set)
. "$(dirname "$0")/xvfb_session.sh"
program=$1
name=$2
folder=$3
make_help=$4
document=$5
help_key=$6
shift 6
artifacts="$SUITE_BIN_DIR/tests/artifacts/$folder"
shot=help_beside_dialog_$document
mkdir -p "$artifacts"
running=
stop_programs() { [ -n "$running" ] && kill "$running" 2>/dev/null; }
xvfb_session "$folder-help"
start_window_manager

base=$(basename "$program")
mkdir -p "$work/bin"
cp "$program" "$work/bin/$base" || fail "cannot copy the program"
if [ "$document" = fixture ]; then
  "$make_help" "$work/help" "$base.chm" >"$work/make_help.log" 2>&1 || fail "no help file"
  help_title="Test help"
else
  help_title=$("$make_help" "$work/help" "$base.chm" "$document" 2>"$work/make_help.log") || fail "no help file"
fi
cp "$work/help/$base.chm" "$work/bin/$base.chm"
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
"$work/bin/$base" -ini "$work/L.ini" >"$work/$base.log" 2>&1 &
running=$!
wait_windows "^全 2 画像 - $name\$" 1 || fail "no main window"
main=$(xdotool search --onlyvisible --name "^全 2 画像 - $name\$" | head -1)
welcome=$(xdotool search --onlyvisible --name "^${name}へようこそ\$" | head -1)
if [ -n "$welcome" ]; then
  wmctrl -i -c "$welcome"
  wait_windows "^${name}へようこそ\$" 0 || fail "the welcome window stays"
fi
wait_for has_focus "$main" || fail "the main window has no focus"

# The steps to the dialog. A menu's pop-up is a window of its own.
popups() { xdotool search --onlyvisible --classname "$base" 2>/dev/null | wc -l; }
menu_open() { [ "$(popups)" -gt "$1" ]; }
dialog_title=
dialog=
for step in "$@"; do
  case $step in
    double-click) xdotool mousemove --window "$main" 80 120 click --repeat 2 --delay 80 1 ;;
    click) xdotool mousemove --window "$main" 80 120 click 1 ;;
    menu=*)
      shown=$(popups)
      xdotool key "${step#menu=}"
      wait_for menu_open "$shown" || fail "${step#menu=} opened no menu"
      ;;
    =*)
      dialog_title=${step#=}
      wait_windows "^$dialog_title\$" 1 || fail "no window \"$dialog_title\""
      dialog=$(xdotool search --onlyvisible --name "^$dialog_title\$" | head -1)
      wait_for has_focus "$dialog" || fail "\"$dialog_title\" has no focus"
      ;;
    *) xdotool key "$step" ;;
  esac
done
[ -n "$dialog" ] || fail "the steps name no dialog"

# The help key in the dialog: the help window, on top.
xdotool key "$help_key"
wait_windows "^$help_title\$" 1 || fail "$help_key in \"$dialog_title\" showed no help window"
help=$(xdotool search --onlyvisible --name "^$help_title\$" | head -1)
wait_for on_top "$help" || fail "the help window is not on top: $(stacking)"
import -window root "$artifacts/$shot.png" || true

# The dialog active again, the help key again: the help window on top again.
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
wait_for has_focus "$dialog" || fail "\"$dialog_title\" could not be activated"
xdotool key "$help_key"
wait_for on_top "$help" || fail "the second $help_key left the help window under: $(stacking)"

if [ "$document" = fixture ]; then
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
  has_windows "^$dialog_title\$" 1 || fail "\"$dialog_title\" went"
fi

# The close box (the window manager's close request) closes the help
# window; the dialog stays open.
wmctrl -i -c "$help"
wait_windows "^$help_title\$" 0 || fail "the close box did not close the help window"
has_windows "^$dialog_title\$" 1 || fail "\"$dialog_title\" went with the help window"
kill -0 "$running" || fail "$base has gone"
import -window root "$artifacts/${shot}_closed.png" || true
echo "PASS"
