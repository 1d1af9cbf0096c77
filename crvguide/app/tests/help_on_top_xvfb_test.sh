#!/bin/sh
# crvguide's help beside a guide window kept on top, as a user meets it:
# the real program under a window manager (openbox) on the X server of
# xvfb-run, its family folder the test's own (a guide page, and as the help
# file base-passwd's users-and-groups page compiled by chmcmd), the setting
# "Wayboardを常に手前に表示する" on in the user's profile. The guide window
# is kept above others; F1 shows the help window (the document's title, its
# default topic) on top of the stacking order in front of it, also at the
# second press; its close box closes it while the guide window stays.
# Screenshots go to artifacts/crvguide/.
# Usage: help_on_top_xvfb_test.sh <crvguide> <make_help_fixture>   (SUITE_BIN_DIR set)
. "$(dirname "$0")/../../../tests/support/xvfb_session.sh"
program=$1
make_help=$2
artifacts="$SUITE_BIN_DIR/tests/artifacts/crvguide"
mkdir -p "$artifacts"
running=
stop_programs() {
  [ -n "$running" ] && kill "$running" 2>/dev/null && wait "$running" 2>/dev/null
}
xvfb_session crvguide-help
export QT_QPA_PLATFORM=xcb
# The engine is slow to start on a loaded machine: up to two minutes a wait.
WAIT_TENTHS=1200
start_window_manager

# The family folder: the program in bin/ with its help file, a guide page
# with a background of its own.
family="$work/family"
mkdir -p "$family/bin" "$family/guide"
cp "$program" "$family/bin/crvguide" || fail "cannot copy the program"
help_title=$("$make_help" "$work/help" crvpage.chm long 2>"$work/make_help.log") || fail "no help file"
cp "$work/help/crvpage.chm" "$family/bin/crvpage.chm"
cat >"$family/guide/home.htm" <<PAGE
<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body style="background:#20C040"><p>guide</p></body></html>
PAGE
# Stay on top, as the settings dialog stores it.
mkdir -p "$XDG_CONFIG_HOME/Tovra"
cat >"$XDG_CONFIG_HOME/Tovra/profile" <<'PROFILE'
[Software\Tovra\Corvel\7.0\Wayboard\Config]
d:TopMost=1

PROFILE

"$family/bin/crvguide" >"$work/crvguide.log" 2>&1 &
running=$!
wait_windows '^Wayboard$' 1 || fail "no window \"Wayboard\""
main=$(xdotool search --onlyvisible --name '^Wayboard$' | head -1)
above() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }
wait_for above "$main" || fail "the guide window is not kept above: $(xprop -id "$main" _NET_WM_STATE)"
# The page has loaded when the view shows its background.
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6; }
eval "$(xdotool getwindowgeometry --shell "$main")"
page_shown() {
  import -window "$main" "$work/main.png" 2>/dev/null && [ "$(pixel "$work/main.png" 8 $((HEIGHT / 2)))" = "20C040" ]
}
wait_for page_shown || fail "the view does not show the guide page"
wait_for has_focus "$main" || fail "the guide window has no focus"

# F1: the help window, on top, in front of the guide window kept above.
xdotool key F1
wait_windows "^$help_title\$" 1 || fail "F1 showed no help window"
help=$(xdotool search --onlyvisible --name "^$help_title\$" | head -1)
wait_for on_top "$help" || fail "the help window is not in front: $(stacking)"
import -window root "$artifacts/help_on_top.png" || true
above "$main" || fail "the guide window is no longer kept above"

# The guide window active again, F1 again: the help window in front again.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
wait_for has_focus "$main" || fail "the guide window could not be activated"
xdotool key F1
wait_for on_top "$help" || fail "the second F1 left the help window behind: $(stacking)"

# The close box closes the help window; the guide window stays.
wmctrl -i -c "$help"
wait_windows "^$help_title\$" 0 || fail "the close box did not close the help window"
has_windows '^Wayboard$' 1 || fail "the guide window went with the help window"
kill -0 "$running" || fail "crvguide has gone"
echo "PASS"
