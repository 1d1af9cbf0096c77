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

# The keyboard goes to the main window (no window manager here). Each key
# waits for what the one before it shows: the menu, the wizard, each page.
xdotool windowfocus --sync "$main"
wait_for has_focus "$main" || fail "the main window did not take the focus"
xdotool key ctrl+a
# 透かしスタンプ(&S) > テキスト スタンプ(&T)...
shown=$(program_windows "$first")
xdotool key alt+s
wait_for has_program_windows "$first" $((shown + 1)) || fail "the stamp menu did not open"
xdotool key t
wait_for has_windows '^透かしスタンプを押します$' 1 || fail "the text stamp wizard did not open"
wizard=$(xdotool search --onlyvisible --name '^透かしスタンプを押します$' | head -1)
xdotool windowfocus --sync "$wizard"
wait_for has_focus "$wizard" || fail "the wizard did not take the focus"
# Text page: the focus starts on Next; two tabs reach the text.
xdotool key Tab Tab
xdotool type --delay 30 "TEST"
page=$(window_digest "$wizard")
xdotool key alt+n
wait_redrawn "$wizard" "$page" || fail "the colour page did not show"
# Colour, size and position as they come.
for next in size position folder; do
  page=$(window_digest "$wizard")
  xdotool key Return
  wait_redrawn "$wizard" "$page" || fail "the $next page did not show"
done
# Output folder: the field has the focus.
xdotool key ctrl+a
xdotool type --delay 10 "$work/out/"
page=$(window_digest "$wizard")
xdotool key Return
wait_redrawn "$wizard" "$page" || fail "the page before the run did not show"
# 作成(&M): the run. It has ended when every output is there and the page
# stands still (two readings alike).
page=$(window_digest "$wizard")
xdotool key Return
outputs_written() {
  for n in a b c; do [ -f "$work/out/$n.jpg" ] && [ -f "$work/out/$n.exe" ] || return 1; done
}
wait_for outputs_written || fail "the outputs were not written: $(ls "$work/out")"
run_shown() {
  a=$(window_digest "$wizard")
  [ -n "$a" ] && [ "$a" != "$page" ] && [ "$a" = "$(window_digest "$wizard")" ]
}
wait_for run_shown || fail "the run page did not settle"
import -window root "$artifacts/sigilo_xvfb_stamp_run.png" || true
# 閉じる(&C)
xdotool key Return
wait_for has_windows '^透かしスタンプを押します$' 0 || fail "the wizard did not close"

# The captions turn yellow as the thumbnails are drawn again.
captions_yellow() {
  import -window root "$artifacts/sigilo_xvfb_stamped.png" || return 1
  for column in 0 1 2; do
    [ "$(yellow_in_column "$artifacts/sigilo_xvfb_stamped.png" $column)" -gt 100 ] || return 1
  done
}
wait_for captions_yellow
import -window root "$artifacts/sigilo_xvfb_stamped.png" || fail "no screenshot"
# Each caption's text ("[1] a") stands on yellow: a few hundred pixels.
for column in 0 1 2; do
  yellow=$(yellow_in_column "$artifacts/sigilo_xvfb_stamped.png" $column)
  [ "$yellow" -gt 100 ] || fail "the caption of cell $column is not yellow ($yellow pixels)"
done

for n in a b c; do
  [ -x "$work/out/$n.exe" ] || fail "$n.exe is not a program"
  cmp -s "$work/src/$n.jpg" "$work/out/$n.jpg" && fail "$n.jpg was not stamped"
  env -i "$work/out/$n.exe" -o "$work/restored/$n.jpg" "$work/out/$n.jpg" >/dev/null \
    || fail "$n.exe did not restore the image"
  cmp "$work/src/$n.jpg" "$work/restored/$n.jpg" || fail "$n.jpg was not restored byte for byte"
done
echo "PASS"
