#!/bin/sh
# Settings files of many keys: `wiz-tool stamp` and `wiz-tool extractor`
# with the default profile and identity, and with a profile and an identity
# file padded to each given number of keys (one value each). Prints the
# median wall-clock seconds of `runs` runs per row.
#
# usage: bench/settings/run.sh [build folder] [runs] [keys...]
# needs: wiz-tool, QZtovra, QZtovra2 and family_data built; cjpeg, python3.
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
shift 2 2>/dev/null || shift $#
[ $# -gt 0 ] || set -- 25000 100000
tool="$build/bin/wiz-tool"
[ -x "$tool" ] || { echo "no $tool" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache"
mkdir -p "$HOME" "$work/out"
cd "$work"
# A 12-megapixel (4000 x 3000) noisy picture, as a camera gives.
python3 - <<'PY' | cjpeg -quality 90 >src.jpg
import random, sys
random.seed(7)
w, h = 4000, 3000
rows = [bytes(random.randrange(256) for _ in range(w * 3)) for _ in range(16)]
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows[y % 16] for y in range(h)))
PY
"$tool" label add Sample 0 >/dev/null
"$tool" stamp src.jpg out/warm.jpg >/dev/null
profile="$XDG_CONFIG_HOME/Tovra/profile"
identity="$XDG_CONFIG_HOME/Tovra/Sigilo/2.0/identity"
[ -f "$profile" ] || : >"$profile"
cp "$profile" profile.default
cp "$identity" identity.default

# Median wall-clock seconds of a command over $runs runs.
median() {
  i=0
  : >times
  while [ $i -lt "$runs" ]; do
    python3 -c 'import subprocess, sys, time
t = time.monotonic(); r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print("%.3f" % (time.monotonic() - t)); sys.exit(r.returncode)' "$@" >>times
    i=$((i + 1))
  done
  sort -n times | sed -n "$(((runs + 1) / 2))p"
}

# Pads a store file with $2 one-value keys ahead of its own keys.
pad() {
  python3 - "$1" "$2" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
own = open(path, "rb").read()
pad = b"".join(b"[Software\\Junk\\Filler\\k%06d]\ns:v=%d\n" % (i, i) for i in range(n))
open(path, "wb").write(pad + own)
PY
}

printf '| keys | profile bytes | stamp s | identity bytes | extractor s |\n|---|---|---|---|---|\n'
for keys in 0 "$@"; do
  cp profile.default "$profile"
  cp identity.default "$identity"
  if [ "$keys" -gt 0 ]; then
    pad "$profile" "$keys"
    pad "$identity" "$keys"
  fi
  stamp=$(median "$tool" stamp src.jpg out/out.jpg)
  extract=$(median "$tool" extractor out/extract.exe)
  printf '| %s | %s | %s | %s | %s |\n' "$keys" "$(wc -c <"$profile")" "$stamp" "$(wc -c <"$identity")" "$extract"
done
