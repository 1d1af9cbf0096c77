#!/bin/sh
# gui_free_check.sh PROGRAM...: fails when a program that must run without Qt
# names any Qt library (libQt*: Core as well as Gui, Widgets, DBus, OpenGL)
# or an X or GL client library among the shared libraries it needs. The
# metafile player draws with Qt Gui, so a window-free tool that links it by
# way of the image file layer shows up here, and so does one that began to
# use Qt Core.
set -u
[ $# -gt 0 ] || { echo "usage: gui_free_check.sh PROGRAM..." >&2; exit 2; }
status=0
for program in "$@"; do
  if ! needed=$(readelf -d -W "$program" | grep '(NEEDED)'); then
    echo "$program: no shared-library list (readelf failed or the program is static)" >&2
    status=1
    continue
  fi
  qt=$(printf '%s\n' "$needed" | grep -E '\[lib(Qt[^]]*|X11|xcb|EGL|GL|OpenGL)[].-]')
  if [ -n "$qt" ]; then
    echo "$program needs Qt, X or GL libraries:" >&2
    printf '%s\n' "$qt" >&2
    status=1
  fi
done
exit $status
