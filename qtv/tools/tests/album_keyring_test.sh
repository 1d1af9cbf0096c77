#!/bin/sh
# album_keyring_test.sh TOOL SCRATCH - where `qtv-tool password` keeps the
# album password on a private session bus of its own (dbus-run-session):
# an unlocked gnome-keyring holds it (secret-tool finds it under the
# schema) and no file is left; a keyring that cannot open its collection
# (no display for the unlock prompt) and no bus at all give the encrypted
# file. The password is never printed.
set -u
tool=$1
root=$2
rm -rf "$root"
mkdir -p "$root"
status=0
fail() { echo "FAIL: $*"; status=1; }

id='a&b=c'
pw='p#%+ 日本&x'

# A fresh user: its own home and XDG folders, no display.
user() {
  u=$root/$1
  mkdir -p "$u/home"
  HOME=$u/home XDG_CONFIG_HOME=$u/config XDG_DATA_HOME=$u/data XDG_CACHE_HOME=$u/cache
  export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
  unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
  file=$u/config/Tovra/Pictavo/album-password
}

# Runs "$@" inside a new session bus; with "unlock" first, a gnome-keyring
# whose login collection is unlocked with a throwaway password.
on_bus() {
  mode=$1
  shift
  PW="$pw" ID="$id" TOOL="$tool" MODE="$mode" timeout 120 dbus-run-session -- sh -c '
    if [ "$MODE" = unlock ]; then
      printf unlockpw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    fi
    '"$*" >/dev/null 2>&1
}

# 1. Unlocked keyring: the password lands there, the file goes.
user keyring
out=$(printf '%s' "$pw" | "$tool" password set --id "$id")
[ "$out" = file ] || fail "without a bus set printed '$out'"
[ -f "$file" ] || fail "without a bus no file was written"
on_bus unlock '
  printf "%s" "$PW" | "$TOOL" password set --id "$ID" >> "$HOME/out" || exit 1
  printf "%s" "$PW" | "$TOOL" password check --id "$ID" >> "$HOME/out" || exit 2
  printf "%s" "wrong" | "$TOOL" password check --id "$ID" && exit 3
  secret-tool search --all xdg:schema jp.tovra.Pictavo.Album > "$HOME/found" 2>&1
  grep -qx "attribute.member-id = $ID" "$HOME/found" || exit 4
  grep -qx "schema = jp.tovra.Pictavo.Album" "$HOME/found" || exit 5
  rm -f "$HOME/found"
  exit 0'
rc=$?
out=$(cat "$HOME/out")
[ $rc -eq 0 ] || fail "unlocked keyring: step $rc"
[ "$out" = "keyring
keyring" ] || fail "unlocked keyring printed '$out'"
[ -e "$file" ] && fail "the keyring store left the file $file"

# 2. A bus whose keyring cannot open its collection: the file.
user locked
on_bus none '
  printf "%s" "$PW" | "$TOOL" password set --id "$ID" >> "$HOME/out" || exit 1
  printf "%s" "$PW" | "$TOOL" password check --id "$ID" >> "$HOME/out" || exit 2'
rc=$?
out=$(cat "$HOME/out")
[ $rc -eq 0 ] || fail "locked keyring: step $rc"
[ "$out" = "file
file" ] || fail "locked keyring printed '$out'"
[ -f "$file" ] || fail "locked keyring wrote no file"

# 3. Nothing in clear in the user's folders, in any form the tool knows of.
for u in keyring locked; do
  if grep -rqF "$pw" "$root/$u/config" "$root/$u/data" 2>/dev/null; then fail "$u: password in clear"; fi
done

[ $status -eq 0 ] && echo "album keyring: ok"
exit $status
