#!/usr/bin/env python3
"""Builds a "QZUTIL FRAME FORMAT" block and an image list from their written
layouts and checks what qzutil-tool reads from them."""
import os
import struct
import subprocess
import sys
import tempfile

tool = sys.argv[1]


def body(path, title, rotation, extra):
    b = path.encode() + b"\0" + title.encode() + b"\0" + struct.pack("<ii", rotation, len(extra))
    for e in extra:
        b += e.encode() + b"\0"
    return b


def record(b, size=None):
    return struct.pack("<i", len(b) if size is None else size) + b


block = struct.pack("<i", 4)
block += record(body("/home/u/写真/海.jpg", "海", 1, ["x", "y"]))
block += record(body("/tmp/b.bmp", "b", 7, []))            # rotation out of range: skipped
block += record(body("/tmp/c.png", "c", 3, []) + b"pad")   # body longer than its fields
block += record(body("/tmp/d.png", "d", 0, []), size=999)  # runs past the block: stops

expected_frame = "/home/u/写真/海.jpg\t海\t1\t2\n/tmp/c.png\tc\t3\t0\n"
ini = ("\ufeff[Document Information]\r\nItemNum=3\r\n[Image3]\r\nFileName=\"/p/three.jpg\"\r\n"
       "[image1]\r\nfilename = /p/one.jpg\r\n")
expected_list = "/p/one.jpg\n/p/three.jpg\n"

failed = False
with tempfile.TemporaryDirectory() as d:
    for name, data, cmd, expected in (
            ("block.bin", block, "frame", expected_frame),
            ("list.ini", ini.encode("utf-8"), "list", expected_list)):
        path = os.path.join(d, name)
        with open(path, "wb") as f:
            f.write(data)
        out = subprocess.run([tool, cmd, path], capture_output=True)
        got = out.stdout.decode("utf-8")
        if out.returncode != 0 or got != expected:
            print(f"{cmd}: status {out.returncode}, got {got!r}, expected {expected!r}")
            failed = True
    bad = subprocess.run([tool, "frame", os.path.join(d, "missing")], capture_output=True)
    if bad.returncode != 1:
        print(f"missing file: status {bad.returncode}")
        failed = True
sys.exit(1 if failed else 0)
