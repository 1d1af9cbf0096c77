#!/usr/bin/env bash
# Page pictures under a byte budget: qtv-tool against ImageMagick and
# gifsicle on the same working picture. See bench/README.md.
#
#   bench/qtv/run.sh [build folder] [photo folder]
#
# Default pictures: blurred plasma:fractal JPEGs (landscape, portrait,
# panorama) made by ImageMagick with a fixed seed.
set -euo pipefail
build=${1:-build}
photos=${2:-}
tool=$(cd "$build" && pwd)/bin/qtv-tool
[ -x "$tool" ] || { echo "no $tool: build qtv-tool first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$photos" ]; then
  photos=$work/photos
  mkdir -p "$photos"
  convert -seed 7 -size 640x480 plasma:fractal -blur 0x2 -quality 92 "$photos/landscape.jpg"
  convert -seed 8 -size 480x640 plasma:fractal -blur 0x2 -quality 92 "$photos/portrait.jpg"
  convert -seed 9 -size 1200x300 plasma:fractal -blur 0x2 -quality 92 "$photos/panorama.jpg"
fi
export QT_QPA_PLATFORM=offscreen
exec python3 - "$tool" "$photos" "$work" <<'PY'
import glob, os, statistics, subprocess, sys, time

tool, photos, work = sys.argv[1:4]
RUNS = 5

def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

def psnr(candidate, ref):
    # compare prints the metric on stderr
    r = subprocess.run(["compare", "-metric", "PSNR", candidate, ref, "null:"], capture_output=True, text=True)
    v = r.stderr.split()[0] if r.stderr else "0"
    return 99.0 if v == "inf" else float(v)

def size(p):
    return os.path.getsize(p) if os.path.exists(p) else 1 << 30

def largest_fit(make, budget):
    """Largest N in 2..256 whose file made by make(N) fits the budget."""
    lo, hi, best = 2, 256, None
    while lo <= hi:
        n = (lo + hi) // 2
        path = make(n)
        if size(path) <= budget:
            best, lo = (n, path), n + 1
        else:
            hi = n - 1
    return best

def timed(cmd):
    ts = []
    for _ in range(RUNS):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        ts.append(time.perf_counter() - t)
    return statistics.median(ts)

def ours(src, out, ref, size_arg, device, limit_arg, mode="4", effect="0"):
    cmd = [tool, "convert", src, out, "--device", device, "--size", size_arg, "--trim", "1",
           "--mode", mode, "--effect", effect, "--limit", limit_arg]
    r = run(cmd + ["--working", ref])
    last = r.stdout.strip().splitlines()[-1].split()
    return cmd, int(last[1]), int(last[2]), int(last[3])

def peers(ref, budget, png):
    found = []
    ext = "png" if png else "gif"
    def im(n):
        p = f"{work}/im{n}.{ext}"
        run(["convert", ref, "-dither", "None", "-colors", str(n), ("PNG8:" if png else "") + p])
        return p
    b = largest_fit(im, budget)
    if b:
        found.append(("convert -colors %d" % b[0], b[1], b[0]))
    if not png:
        base = f"{work}/im256.gif"
        run(["convert", ref, "-dither", "None", "-colors", "256", base])
        for lossy in (0, 40, 80):
            def gs(n, lossy=lossy):
                p = f"{work}/gs{lossy}_{n}.gif"
                run(["gifsicle", "-O3", "--colors", str(n), f"--lossy={lossy}", base, "-o", p])
                return p
            b = largest_fit(gs, budget)
            if b:
                found.append((f"gifsicle --colors {b[0]} --lossy={lossy}", b[1], b[0]))
    scored = [(psnr(p, ref), name, n) for name, p, n in found]
    return max(scored) if scored else (0.0, "none", 0)

pictures = sorted(glob.glob(os.path.join(photos, "*.jpg")) + glob.glob(os.path.join(photos, "*.png")))
rows, cells = [], {}
for src in pictures:
    name = os.path.splitext(os.path.basename(src))[0]
    for size_arg in ("96x72", "120x160"):
        for budget, limit_arg in ((4600, "0"), (9720, "1")):
            out, ref = f"{work}/ours.gif", f"{work}/ref.png"
            cmd, nbytes, colours, ladder = ours(src, out, ref, size_arg, "imode", limit_arg)
            p_ours = psnr(out, ref)
            p_peer, peer, n = peers(ref, budget, False)
            im_cmd = ["convert", ref, "-dither", "None", "-colors", str(max(n, 2)), f"{work}/t.gif"]
            ratio = timed(cmd) / timed(im_cmd)
            rows.append((name, size_arg, budget, nbytes, colours, ladder, p_ours, peer, p_peer, p_ours - p_peer, ratio))
            cells.setdefault((size_arg, budget), []).append((p_ours - p_peer, ratio))

print("| picture | size | budget | our bytes | our colours | ladder | our PSNR | best peer | peer PSNR | ΔPSNR | time ratio |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for r in rows:
    print("| %s | %s | %d | %d | %d | %d | %.2f | %s | %.2f | %+.2f | %.2f |" % r)
print()
print("| cell | median ΔPSNR dB | median time ratio | goal met |")
print("|---|---|---|---|")
for (s, b), v in sorted(cells.items()):
    d = statistics.median(x[0] for x in v)
    t = statistics.median(x[1] for x in v)
    print(f"| {s} at {b} | {d:+.2f} | {t:.2f} | {'yes' if d >= 0 and t < 1 else 'no'} |")

# Reported without a goal: J-Sky against PNG8, and the defaults (mode 3, effect 5).
print()
print("| picture | J-Sky bytes | colours | ladder | our PSNR | PNG8 peer | peer PSNR | defaults i-mode 9,720: bytes, colours, PSNR |")
print("|---|---|---|---|---|---|---|---|")
for src in pictures:
    name = os.path.splitext(os.path.basename(src))[0]
    out, ref = f"{work}/ours.png", f"{work}/ref.png"
    _, nbytes, colours, ladder = ours(src, out, ref, "96x72", "jsky", "0")
    p_ours = psnr(out, ref)
    p_peer, peer, _ = peers(ref, 5600, True)
    out2 = f"{work}/def.gif"
    _, b2, c2, _ = ours(src, out2, ref, "96x72", "imode", "1", mode="3", effect="5")
    print(f"| {name} | {nbytes} | {colours} | {ladder} | {p_ours:.2f} | {peer} | {p_peer:.2f} | {b2}, {c2}, {psnr(out2, ref):.2f} |")
PY
