#!/usr/bin/python3
"""A model of the transparent-border kernels in numpy, written from the border rules.

Input (little endian): int32 case count, width, height; width * height source pixels (uint32,
bytes B, G, R, A, row 0 first); then per case int32 kernel (0 fade, 1 fill), position code,
border width, colour reference (0x00BBGGRR), resize flag.
Output: per case the target, width * height uint32.
"""
import math
import struct
import sys

import numpy as np

SIDES = {0: "ltrb", 1: "l", 2: "b", 3: "r", 4: "t", 5: "lr", 6: "tb"}


def decode(code):
    if code < 10100 or code > 10499:
        return -1, ""
    return (code - 10000) // 100 - 1, SIDES.get((code - 10000) % 100, "")


def border_distance(edges, w, width, height):
    """u per pixel, -1 outside the border."""
    ys, xs = np.mgrid[0:height, 0:width]
    big = np.iinfo(np.int64).max
    u = np.full((height, width), big, dtype=np.int64)
    for edge, dist in (("l", xs), ("t", ys), ("r", width - 1 - xs), ("b", height - 1 - ys)):
        if edge in edges:
            inside = dist < w
            u = np.where(inside & (dist < u), dist, u)
    return np.where(u == big, -1, u)


def sample(src_bytes, x, y, width, height, ch):
    """Bilinear sample of one channel: the 2 x 2 window moved left/up in the last column/row."""
    c, r = math.floor(x), math.floor(y)
    fx, fy = x - c, y - r
    if c + 1 == width:
        c -= 1
    if r + 1 == height:
        r -= 1
    if c < 0 or r < 0 or c + 1 >= width or r + 1 >= height:
        return 0
    p = lambda cc, rr: float(src_bytes[rr, cc, ch])
    v = ((1 - fx) * (1 - fy) * p(c, r) + fx * (1 - fy) * p(c + 1, r) + (1 - fx) * fy * p(c, r + 1)
         + fx * fy * p(c + 1, r + 1))
    return int(v) & 0xFF


def run(src, kernel, code, width_arg, colour, resize):
    height, width = src.shape
    out = src.astype(np.uint32).view(np.uint8).reshape(height, width, 4).copy()
    src_bytes = out.copy()
    ktype, edges = decode(code)
    m = min(height // 2 - 1, width // 2 - 1)
    w = min(width_arg, m)
    if w <= 0 or not edges:
        return out
    u = border_distance(edges, w, width, height)
    if kernel == 0:
        inb = u >= 0
        a = src_bytes[:, :, 3].astype(np.float64)
        faded = np.trunc(a * (u.astype(np.float64) / w)).astype(np.uint8)
        out[:, :, 3] = np.where(inb, faded, out[:, :, 3])
        return out
    if ktype not in (0, 2, 3):
        return out
    if resize:
        top = w if "t" in edges else 0
        bottom = height - w - 1 if "b" in edges else height - 1
        left = w if "l" in edges else 0
        right = width - w - 1 if "r" in edges else width - 1
        for y in range(top, bottom + 1):
            sy = min(height - 0.001, (y - top) * height / (bottom - top))
            for x in range(left, right + 1):
                sx = min(width - 0.001, (x - left) * width / (right - left))
                for ch in range(4):
                    out[y, x, ch] = sample(src_bytes, sx, sy, width, height, ch)
    chans = [(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF]  # B, G, R
    for i, c in enumerate(chans):
        if ktype == 0:
            val = np.full(u.shape, c, dtype=np.int64)
        else:
            end = (255 if c >= 128 else c + 128) if ktype == 2 else (c - 128 if c >= 128 else 0)
            val = np.trunc(c + ((end - c) * u).astype(np.float64) / w).astype(np.int64)
        out[:, :, i] = np.where(u >= 0, val, out[:, :, i])
    out[:, :, 3] = np.where(u >= 0, 255, out[:, :, 3])
    return out


def main():
    data = open(sys.argv[1], "rb").read()
    count, width, height = struct.unpack_from("<3i", data, 0)
    pos = 12
    src = np.frombuffer(data, dtype="<u4", count=width * height, offset=pos).reshape(height, width)
    pos += 4 * width * height
    out = []
    for _ in range(count):
        kernel, code, w, colour, resize = struct.unpack_from("<5i", data, pos)
        pos += 20
        out.append(run(src, kernel, code, w, colour, resize).tobytes())
    open(sys.argv[2], "wb").write(b"".join(out))


if __name__ == "__main__":
    main()
