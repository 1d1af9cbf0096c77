#!/usr/bin/env python3
"""Builds a photo clipboard block from its written layout with struct and
checks what qtv-tool reads from it; then packs three images with the tool
and reads them back."""
import os
import struct
import subprocess
import sys
import tempfile

tool = sys.argv[1]


def record(path, title, rotation, trim, colours, templates, effects=(3, 7, 5, 5, 5)):
    b = path.encode() + b"\0" + title.encode() + b"\0"
    b += struct.pack("<5i", *effects)
    b += struct.pack("<ii", rotation, trim)
    b += struct.pack("<4d", 0.0, 1.0, 0.0, 0.75)
    b += struct.pack("<ii", 640, 480)
    b += struct.pack("<d", 0.75)
    b += struct.pack("<ii", colours, len(templates))
    for t in templates:
        b += t.encode() + b"\0"
    return b


def block(records):
    out = struct.pack("<I", len(records))
    for r in records:
        out += struct.pack("<I", len(r)) + r
    return out


good = block([record("/home/u/写真/海.jpg", "海", 1, 3, 2, ["/t/晴れ.gif", "/t/b.emf"]),
              record("/tmp/b.png", "b", 4, 0, 0, []),          # rotation 4: refused, skipped
              record("/tmp/c.bmp", "c", 0, 2, 7, [])])
expected_good = "/home/u/写真/海.jpg\t海\t1\t3\t2\t2\n/tmp/c.bmp\tc\t0\t2\t7\t0\n"
one = record("/tmp/c.bmp", "c", 0, 2, 7, [])
cut = struct.pack("<I", 1) + struct.pack("<I", len(one) + 1) + one    # record past the block
zero = struct.pack("<I", 0) + struct.pack("<I", len(one)) + one        # count 0

failed = False


def check(name, args, status, out):
    global failed
    r = subprocess.run([tool] + args, capture_output=True)
    got = r.stdout.decode("utf-8")
    if r.returncode != status or (out is not None and got != out):
        print(f"{name}: status {r.returncode}, output {got!r}; expected {status}, {out!r}")
        failed = True


with tempfile.TemporaryDirectory() as d:
    for name, data, status, out in (("good", good, 0, expected_good), ("cut", cut, 1, ""), ("zero", zero, 1, "")):
        p = os.path.join(d, name + ".bin")
        with open(p, "wb") as f:
            f.write(data)
        check(name, ["frame", p], status, out)

    images = [os.path.join(d, n) for n in ("a.jpg", "写真 b.png", "c.d.gif")]
    packed = os.path.join(d, "packed.bin")
    check("pack", ["pack", packed] + images, 0, "")
    check("round trip", ["frame", packed], 0,
          "".join(f"{p}\t{os.path.basename(p).rsplit('.', 1)[0]}\t0\t0\t0\t0\n" for p in images))
    with open(packed, "rb") as f:
        data = f.read()
    if struct.unpack_from("<I", data)[0] != 3:
        print("pack: count is not 3")
        failed = True

sys.exit(1 if failed else 0)
