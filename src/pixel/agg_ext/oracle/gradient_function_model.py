#!/usr/bin/python3
"""Gradient values of the six gradient functions in the three wrap modes, and the colours of a
linear strip painted through a look-up table, written from the rules in single precision.

argv[1] "points": input lines "kind mode x y d"; output int64 values, little-endian.
argv[1] "strip": input "width height length" then lines "list position r g b a" (list 0 colour,
1 opacity); output the strip's BGRA bytes, row after row.
"""
import ctypes
import ctypes.util
import sys

import numpy as np

_libm = ctypes.CDLL(ctypes.util.find_library("m"))
_libm.atan2f.restype = ctypes.c_float
_libm.atan2f.argtypes = [ctypes.c_float, ctypes.c_float]


def value(kind, x, y, d):
    fx, fy, fd = np.float32(x), np.float32(y), np.float32(d)
    if kind == 1:
        return int(np.trunc(np.float64(np.abs(fx * fy) / fd) + 0.5))
    if kind == 2:
        return int(np.trunc(np.float64(np.sqrt(fx * fx + fy * fy)) + 0.5))
    if kind == 3:
        return max(abs(x), abs(y))
    if kind == 4:
        a = np.float32(abs(_libm.atan2f(fy, fx)))
        return int(np.trunc(np.float64(a * fd / np.float32(3.1415927)) + 0.5))
    if kind == 5:
        return int(np.trunc(np.float64(np.sqrt(np.abs(fx * fy)))))
    return x


def wrap(mode, v, d):
    if d == 0:
        return 0
    if mode == 1:
        r = int(np.fmod(v, 2 * d))
        r = r + 2 * d if r < 0 else r
        return r if r < d else 2 * d - r
    if mode == 2:
        r = int(np.fmod(v, d))
        return r + d if r < 0 else r
    return v


def points(src, dst):
    out = []
    for line in open(src):
        k, m, x, y, d = (int(t) for t in line.split())
        out.append(wrap(m, value(k, x, y, d), d))
    np.array(out, dtype="<i8").tofile(dst)


def channel_table(n, stops, c):
    """One channel of the table: stop values at round((n - 1) * p / 10000), linear between."""
    t = np.zeros(n)
    idx = [int(np.floor((n - 1) * p / 10000 + 0.5)) for p, _ in stops]
    vals = [v[c] for _, v in stops]
    t[: idx[0] + 1] = vals[0]
    prev_i, prev_v = idx[0], vals[0]
    for i, v in zip(idx[1:], vals[1:]):
        if i <= prev_i:
            continue
        j = np.arange(prev_i, i + 1)
        t[prev_i : i + 1] = prev_v + (v - prev_v) * (j - prev_i) / (i - prev_i)
        prev_i, prev_v = i, v
    t[prev_i:] = prev_v
    return np.floor(t + 0.5).astype(np.int64)


def strip(src, dst):
    lines = open(src).read().split("\n")
    width, height, length = (int(t) for t in lines[0].split())
    lists = ([], [])
    for line in lines[1:]:
        if line.strip():
            f = [int(t) for t in line.split()]
            lists[f[0]].append((f[1], f[2:]))
    for stops in lists:
        stops.sort(key=lambda s: s[0])

    def steps(stops, c):
        best, q, prev = 0, 0, stops[0][1][c]
        for p, v in stops:
            if p > q:
                best = max(best, -(-abs(v[c] - prev) * 10000 // (p - q)) + 1)
                q, prev = p, v[c]
        if q < 10000:
            best = max(best, -(-abs(stops[-1][1][c] - prev) * 10000 // (10000 - q)) + 1)
        return best

    n = max([1] + [steps(lists[0], c) for c in range(3)] + [steps(lists[1], 3)])
    r, g, b = (channel_table(n, lists[0], c) for c in range(3))
    a = channel_table(n, lists[1], 3)
    d2 = 16 * length
    v = np.arange(width) * 16 + 8  # pixel centres in 1/16 pixel
    index = np.clip(v * n // d2, 0, n - 1)
    row = np.stack([b[index], g[index], r[index], a[index]], axis=1).astype(np.uint8)
    np.tile(row[None, :, :], (height, 1, 1)).tofile(dst)


if __name__ == "__main__":
    {"points": points, "strip": strip}[sys.argv[1]](sys.argv[2], sys.argv[3])
