#!/bin/sh
# gui_free_check.sh PROGRAM...: fails when a program that must run without a
# display names a Qt GUI library (Gui, Widgets, DBus, OpenGL, the X and GL
# client libraries) among the shared libraries it needs. The metafile player
# draws with Qt Gui, so a window-free tool that links it by way of the image
# file layer shows up here.
set -u
[ $# -gt 0 ] || { echo "usage: gui_free_check.sh PROGRAM..." >&2; exit 2; }
status=0
for program in "$@"; do
  if ! needed=$(readelf -d -W "$program" | grep '(NEEDED)'); then
    echo "$program: no shared-library list (readelf failed or the program is static)" >&2
    status=1
    continue
  fi
  gui=$(printf '%s\n' "$needed" | grep -E 'lib(Qt6(Gui|Widgets|DBus|OpenGL|XcbQpa)|X11|xcb|EGL|GL|OpenGL)[.-]')
  if [ -n "$gui" ]; then
    echo "$program needs GUI libraries:" >&2
    printf '%s\n' "$gui" >&2
    status=1
  fi
done
exit $status
