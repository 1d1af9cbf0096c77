#!/bin/sh
# sigilo end to end on the X server of xvfb-run, driven by keys: three
# baseline JPEGs handed over with "-ini", all selected, the text stamp
# wizard run with a short text and the other settings as they come into an
# output folder. Afterwards the three captions stand on yellow, each output
# JPEG has "<title>.exe" beside it, and that program, run with an empty
# environment, restores the original byte for byte.
# Usage: stamp_xvfb_test.sh <sigilo program>   (SUITE_BIN_DIR set)
. "$(dirname "$0")/../../../tests/support/xvfb_session.sh"
program=$1
artifacts="$SUITE_BIN_DIR/tests/artifacts"
mkdir -p "$artifacts"
first=
stop_programs() { [ -n "$first" ] && kill "$first" 2>/dev/null; }
xvfb_session sigilo-stamp
mkdir -p "$work/src" "$work/out" "$work/restored"
# Baseline JPEGs with the standard Huffman tables: a stamped file carries
# those tables, so only such a source comes back byte for byte.
seed=1
for n in a b c; do
  convert -size 400x300 -seed $seed plasma:fractal -interlace none -define jpeg:optimize-coding=false \
    -quality 90 "$work/src/$n.jpg" || fail "convert"
  seed=$((seed + 1))
done
cat > "$work/L.ini" <<LIST
[Document Information]
ItemNum=3
[Image1]
FileName=$work/src/a.jpg
[Image2]
FileName=$work/src/b.jpg
[Image3]
FileName=$work/src/c.jpg
LIST

# Pure yellow pixels (a stamped caption's background) in a column of the
# thumbnail window: column $2 (0, 1, 2) of the shot $1, one cell wide (154
# pixels at the 128 x 128 frame), below the tool bar, above the status bar.
yellow_in_column() {
  convert "$1" -crop "154x$((HEIGHT - 90))+$((X + 8 + 154 * $2))+$((Y + 60))" +repage \
    -fill black +opaque "rgb(255,255,0)" -fill white -opaque "rgb(255,255,0)" \
    -format "%[fx:round(mean*w*h)]" info:
}

"$program" &
first=$!
wait_for has_windows '^全 0 画像 - Sigilo２$' 1 || fail "no main window"
"$program" -ini "$work/L.ini" || fail "the hand-over start failed"
wait_for has_windows '^全 3 画像 - Sigilo２$' 1 || fail "the three images did not arrive"
main=$(xdotool search --onlyvisible --name '^全 3 画像 - Sigilo２$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root "$artifacts/sigilo_xvfb_unstamped.png" || fail "no screenshot"
for column in 0 1 2; do
  yellow=$(yellow_in_column "$artifacts/sigilo_xvfb_unstamped.png" $column)
  [ "$yellow" -eq 0 ] || fail "yellow in cell $column before stamping ($yellow pixels)"
done

# The wizard's pages told apart by a band of rows below their first
# controls: no text field lies there on any page, so no blinking cursor
# changes it, and each page has its own controls (or none) in it.
page_band() {
  import -window "$wizard" -crop 440x30+10+100 +repage rgb:- 2>/dev/null | md5sum | cut -c1-32
}
# A page is drawn: the band shows more than the background colour.
page_drawn() {
  [ "$(import -window "$wizard" -crop 440x30+10+100 +repage -format %k info: 2>/dev/null)" -gt 1 ] 2>/dev/null
}
# The page has changed from the one whose band was $1 (the folder page's
# band is the background alone).
page_left() { b=$(page_band); [ -n "$b" ] && [ "$b" != "$1" ]; }
# Presses the keys "$@" and waits for the next page.
next_page() {
  before=$(page_band)
  xdotool key "$@"
  wait_for page_left "$before" || { import -window "$wizard" "$artifacts/sigilo_xvfb_stuck.png"; fail "the page after $* did not come"; }
}

# The keyboard goes to the main window (no window manager here).
xdotool windowfocus --sync "$main"
xdotool key ctrl+a
# 透かしスタンプ(&S) > テキスト スタンプ(&T)...: the menu's pop-up is a
# window of its own.
popups() { xdotool search --onlyvisible --classname sigilo 2>/dev/null | wc -l; }
shown=$(popups)
xdotool key alt+s
menu_open() { [ "$(popups)" -gt "$shown" ]; }
wait_for menu_open || fail "the stamp menu did not open"
xdotool key t
wait_for has_windows '^透かしスタンプを押します$' 1 || fail "the text stamp wizard did not open"
wizard=$(xdotool search --onlyvisible --name '^透かしスタンプを押します$' | head -1)
xdotool windowfocus --sync "$wizard"
wait_for page_drawn || fail "the text page was not drawn"
# Text page: the focus starts on Next; two tabs reach the text.
xdotool key Tab Tab
xdotool type --delay 30 "TEST"
next_page alt+n
# Colour, size and position as they come.
for page in colour size position; do
  next_page Return
done
# Output folder: the field has the focus.
xdotool key ctrl+a
xdotool type --delay 10 "$work/out/"
next_page Return
# 作成(&M): the run.
xdotool key Return
outputs_written() {
  for n in a b c; do [ -f "$work/out/$n.jpg" ] && [ -f "$work/out/$n.exe" ] || return 1; done
}
wait_for outputs_written || fail "the outputs were not written: $(ls "$work/out")"
import -window root "$artifacts/sigilo_xvfb_stamp_run.png" || true
# 閉じる(&C): Return closes the wizard once the run has finished (before,
# the sheet takes no close request), so it is pressed on the wizard until
# the wizard has gone.
wizard_closed() {
  has_windows '^透かしスタンプを押します$' 0 && return 0
  xdotool key --window "$wizard" Return 2>/dev/null
  return 1
}
wait_for wizard_closed || fail "the wizard did not close"

# Each caption's text ("[1] a") stands on yellow: a few hundred pixels, once
# the thumbnails show the stamped files.
yellow_captions() {
  import -window root "$artifacts/sigilo_xvfb_stamped.png" 2>/dev/null || return 1
  for column in 0 1 2; do
    [ "$(yellow_in_column "$artifacts/sigilo_xvfb_stamped.png" $column)" -gt 100 ] || return 1
  done
}
if ! wait_for yellow_captions; then
  for column in 0 1 2; do
    echo "cell $column: $(yellow_in_column "$artifacts/sigilo_xvfb_stamped.png" $column) yellow pixels" >&2
  done
  fail "the captions are not yellow"
fi

for n in a b c; do
  [ -x "$work/out/$n.exe" ] || fail "$n.exe is not a program"
  cmp -s "$work/src/$n.jpg" "$work/out/$n.jpg" && fail "$n.jpg was not stamped"
  env -i "$work/out/$n.exe" -o "$work/restored/$n.jpg" "$work/out/$n.jpg" >/dev/null \
    || fail "$n.exe did not restore the image"
  cmp "$work/src/$n.jpg" "$work/restored/$n.jpg" || fail "$n.jpg was not restored byte for byte"
done
echo "PASS"
