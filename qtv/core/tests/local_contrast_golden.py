#!/usr/bin/env python3
"""Expected values of LocalContrastFilter for the 9 x 7 ramp of the core
tests, computed here without the C++ code: plain integers for the grids,
and every floating-point step rounded to single precision as C does it
with float operands (struct packs a Python float into 32 bits).

Prints the filtered planes as C++ rows; the test holds the same numbers.
Usage: python3 local_contrast_golden.py
"""
import struct


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def ramp(rows, cols):
    return [[20 * x + 12 * y + 10 for x in range(cols)] for y in range(rows)]


def local_contrast(plane, rows, cols, block):
    nr = -(-rows // block) + 2
    nc = -(-cols // block) + 2
    S = [[0] * nc for _ in range(nr)]
    M = [[0] * nc for _ in range(nr)]
    a = [f32(f32(i + 0.5) / block) for i in range(block)]
    b = [f32(1.0 - a[i]) for i in range(block)]
    for y in range(rows):
        for x in range(cols):
            S[y // block + 1][x // block + 1] += plane[y][x]
    for r in range(1, nr - 1):
        for c in range(1, nc - 1):
            S[r][c] //= block * block
    for r in range(1, nr - 1):
        M[r][0] = (2 * S[r - 1][1] + 3 * S[r][1] + 2 * S[r + 1][1]) // 7
        M[r][nc - 1] = (2 * S[r - 1][nc - 2] + 3 * S[r][nc - 2] + 2 * S[r + 1][nc - 2]) // 7
    for c in range(1, nc - 1):
        M[0][c] = (2 * S[1][c - 1] + 3 * S[1][c] + 2 * S[1][c + 1]) // 7
        M[nr - 1][c] = (2 * S[nr - 2][c - 1] + 3 * S[nr - 2][c] + 2 * S[nr - 2][c + 1]) // 7
    k = [[2, 3, 2], [3, 6, 3], [2, 3, 2]]
    for r in range(1, nr - 1):
        for c in range(1, nc - 1):
            M[r][c] = sum(k[i][j] * S[r - 1 + i][c - 1 + j] for i in range(3) for j in range(3)) // 26
    third = f32(0.33333334)
    out = []
    for y in range(rows):
        row = []
        for x in range(cols):
            p = plane[y][x]
            by, bx, i, j = y // block + 1, x // block + 1, x % block, y % block
            s = float(M[by][bx])
            s = f32(s + f32(a[i] * M[by][bx + 1]))
            s = f32(s + f32(b[i] * M[by][bx - 1]))
            s = f32(s + f32(a[j] * M[by + 1][bx]))
            s = f32(s + f32(b[j] * M[by - 1][bx]))
            v = f32(f32(3 * p - s) * third)
            v = f32(v + (p >> 3))
            v = f32(v + 64)
            row.append(min(255, max(0, int(v))))
        out.append(row)
    return out


if __name__ == "__main__":
    print("9 x 7 ramp:")
    for row in local_contrast(ramp(7, 9), 7, 9, 4):
        print("    {" + ", ".join("%3d" % v for v in row) + "},")
    print("5 x 5 plane of 200:")
    for row in local_contrast([[200] * 5 for _ in range(5)], 5, 5, 4):
        print("    {" + ", ".join("%3d" % v for v in row) + "},")
