#!/bin/sh
# crvguide's real window on the X server of xvfb-run, with the build folder
# as the family folder and a temporary home: one top-level window
# "Wayboard" showing the guide page; a second start exits 0 at once and
# leaves one window; the engine's helper processes run without their
# sandbox exactly when the test runs as root; after the first instance is
# killed, a new start shows a window again. The window's picture is kept in
# artifacts/crvguide/window.png.
# Usage: window_xvfb_test.sh <crvguide program>   (SUITE_BIN_DIR set)
. "$(dirname "$0")/../../../tests/support/xvfb_session.sh"
program=$1
artifacts="$SUITE_BIN_DIR/tests/artifacts/crvguide"
mkdir -p "$artifacts"
first=
third=
stop_programs() {
  [ -n "$first" ] && kill -9 "$first" 2>/dev/null
  [ -n "$third" ] && kill "$third" 2>/dev/null
  wait 2>/dev/null
}
xvfb_session crvguide
export QT_QPA_PLATFORM=xcb
# The engine is slow to start on a loaded machine: up to two minutes a wait.
WAIT_TENTHS=1200
# The engine's helper processes below process $1.
helpers() {
  for child in $(pgrep -P "$1"); do
    [ "$(cat /proc/$child/comm 2>/dev/null)" = "QtWebEngineProc" ] && echo "$child"
    helpers "$child"
  done
}
# The colour of a pixel of the picture $1 at ($2, $3), as #RRGGBB.
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6; }

"$program" > "$work/first.log" 2>&1 &
first=$!
wait_windows '^Wayboard$' 1 || fail "no window \"Wayboard\""
main=$(xdotool search --onlyvisible --name '^Wayboard$' | head -1)

# The page has loaded when the view shows its background.
eval "$(xdotool getwindowgeometry --shell "$main")"
shot="$artifacts/window.png"
page_shown() {
  import -window "$main" "$shot" 2>/dev/null && [ "$(pixel "$shot" 8 $((HEIGHT / 2)))" = "EAF2FF" ]
}
wait_for page_shown || fail "the view does not show the guide page's background (pixel $(pixel "$shot" 8 $((HEIGHT / 2))))"
# The logo's band lies in the bottom rows, in the status bar's right corner.
convert "$shot" -crop 60x30+$((WIDTH - 60))+$((HEIGHT - 30)) +repage -format %c histogram:info: \
  | grep -qi "#1E46A0" || fail "no logo in the status bar"

# Helpers: without the sandbox exactly for root.
h=$(helpers "$first")
[ -n "$h" ] || fail "no QtWebEngineProcess below the program"
for p in $h; do
  # (a helper may have rewritten its title: the arguments then stand in one
  # string, apart by spaces)
  if tr '\0 ' '\n\n' < /proc/$p/cmdline | grep -qx -- '--no-sandbox'; then sandboxless=1; else sandboxless=0; fi
  if [ "$(id -u)" -eq 0 ]; then
    [ $sandboxless -eq 1 ] || fail "helper $p runs as root without --no-sandbox"
  else
    [ $sandboxless -eq 0 ] || fail "helper $p has --no-sandbox for user $(id -u)"
  fi
done

# A second start hands over and ends.
timeout 10 "$program" > "$work/second.log" 2>&1
status=$?
[ $status -eq 0 ] || fail "second start exited with $status"
# The second start has ended: a window it had shown would be gone now.
[ "$(windows '^Wayboard$')" -eq 1 ] || fail "$(windows '^Wayboard$') windows after the second start"
kill -0 "$first" || fail "the first instance has gone"

# A crash leaves nothing that blocks the next start.
kill -9 "$first"
wait "$first" 2>/dev/null
first=
wait_windows '^Wayboard$' 0 || fail "the killed window stays"
"$program" > "$work/third.log" 2>&1 &
third=$!
wait_windows '^Wayboard$' 1 || fail "no window after the first instance was killed"
echo "PASS"
