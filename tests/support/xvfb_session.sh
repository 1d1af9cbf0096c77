# xvfb_session.sh - what the tests of a real program on the X server of
# xvfb-run share; sourced by those scripts:
#   . "$(dirname "$0")/<path to>/tests/support/xvfb_session.sh"
#   xvfb_session <name>      # makes $work and a private home below it
# The script may define stop_programs(), called when it exits (before $work
# goes, and before the window manager of start_window_manager stops). A
# failure prints the tail of every "$work"/*.log.
set -u

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

wm=
xvfb_session_end() {
  command -v stop_programs >/dev/null && stop_programs
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  rm -rf "$work"
}

# A scratch folder $work with the home, configuration, cache, data and
# runtime folders of the user below it; xdotool and ImageMagick required.
xvfb_session() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1-xvfb.XXXXXX")
  trap xvfb_session_end EXIT
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  command -v xdotool >/dev/null || fail "xdotool is not installed"
  command -v convert >/dev/null || fail "ImageMagick is not installed"
}

# The number of visible windows whose name matches the pattern $1.
windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
has_windows() { [ "$(windows "$1")" -eq "$2" ]; }

# Waits until the command "$@" succeeds, at most $WAIT_TENTHS tenths of a
# second (default 300).
wait_for() {
  i=0
  until "$@"; do
    i=$((i + 1))
    [ $i -gt "${WAIT_TENTHS:-300}" ] && return 1
    sleep 0.1
  done
  return 0
}
# Waits until `windows "$1"` gives $2.
wait_windows() { wait_for has_windows "$1" "$2"; }

# A digest of what window $1 shows now (its pixels only), empty when it
# cannot be read.
window_digest() { import -window "$1" miff:- 2>/dev/null | identify -format '%#' - 2>/dev/null; }
# Whether window $1 shows something other than the digest $2.
window_differs() { d=$(window_digest "$1"); [ -n "$d" ] && [ "$d" != "$2" ]; }
# Waits until window $1 shows something other than it did when its digest
# was $2: a key's effect (the next page, a selection) has been drawn.
wait_redrawn() { wait_for window_differs "$1" "$2"; }
# The X window that has the keyboard focus is $1.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The number of visible windows of the program whose process is $1 (its
# menus and dialogs included).
program_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }
has_program_windows() { [ "$(program_windows "$1")" -ge "$2" ]; }

# A window manager (openbox) on the X server, running when it has announced
# itself; xvfb_session_end stops it. openbox, wmctrl and xprop required.
start_window_manager() {
  for tool in openbox wmctrl xprop; do
    command -v $tool >/dev/null || fail "$tool is not installed"
  done
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  wait_for wm_running || fail "openbox did not start"
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
# The window on top of the window manager's stacking order is $1.
on_top() {
  top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*[#,] *//')
  [ "$((top))" -eq "$1" ]
}
# The names of the windows in the stacking order, bottom first (for a
# failure's message).
stacking() {
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    printf '%s; ' "$(xdotool getwindowname "$w")"
  done
}
