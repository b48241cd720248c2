#!/usr/bin/python3
"""Ramp index of every pixel of a target under an affine gradient matrix, from the per-pixel rules
of the gradient span generators: position of the pixel centre in 1/256 pixel, 1/16 pixel distance,
wrap, then ramp index. Written from the rules, independent of the program's code.

Input (argv[1]): lines "kind mode d1 d2 count width height sx shy shx sy tx ty".
Output (argv[2]): the indices as little-endian int32, case after case, row after row.
"""
import ctypes
import ctypes.util
import sys

import numpy as np

# The conic rule names the C library's single-precision atan2f.
_libm = ctypes.CDLL(ctypes.util.find_library("m"))
_libm.atan2f.restype = ctypes.c_float
_libm.atan2f.argtypes = [ctypes.c_float, ctypes.c_float]
_atan2f = np.frompyfunc(lambda y, x: _libm.atan2f(y, x), 2, 1)
_angles = {}


def atan2f(fy, fx):
    key = (fy.tobytes(), fx.tobytes())
    if key not in _angles:
        _angles.clear()
        _angles[key] = _atan2f(fy, fx).astype(np.float32)
    return _angles[key]


def iround(v):
    # Half away from zero, as a double → int conversion after adding ±0.5.
    return np.where(v < 0, np.trunc(v - 0.5), np.trunc(v + 0.5)).astype(np.int64)


def trunc_to_int(v):
    v = np.nan_to_num(v.astype(np.float64), nan=0.0)
    v = np.clip(v, -2147483648.0, 2147483647.0)
    return np.trunc(v).astype(np.int64)


def distance(kind, gx, gy, d):
    fx = gx.astype(np.float32)
    fy = gy.astype(np.float32)
    fd = np.float32(d)
    if kind == 0:
        return gx
    if kind == 1:
        q = np.abs(fx * fy) / fd
        return trunc_to_int(q.astype(np.float64) + 0.5)
    if kind == 2:
        s = np.sqrt(fx * fx + fy * fy)
        return trunc_to_int(s.astype(np.float64) + 0.5)
    if kind == 3:
        return np.maximum(np.abs(gx), np.abs(gy))
    if kind == 4:
        a = np.abs(atan2f(fy, fx))
        q = a * fd / np.float32(3.1415927)
        return trunc_to_int(q.astype(np.float64) + 0.5)
    s = np.sqrt(np.abs(fx * fy))
    return trunc_to_int(s.astype(np.float64))


def wrap(mode, v, d2):
    if mode == 1:
        r = np.fmod(v, 2 * d2)
        r = np.where(r < 0, r + 2 * d2, r)
        return np.where(r < d2, r, 2 * d2 - r)
    if mode == 2:
        r = np.fmod(v, d2 + 1)
        return np.where(r < 0, r + d2, r)
    return v


def main():
    out = []
    with open(sys.argv[1]) as cases:
        for line in cases:
            f = line.split()
            if not f:
                continue
            kind, mode, d1, d2, count, width, height = (int(v) for v in f[:7])
            sx, shy, shx, sy, tx, ty = (float(v) for v in f[7:13])
            ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
            px = xs + 0.5
            py = ys + 0.5
            tx_ = px * sx + py * shx + tx
            ty_ = px * shy + py * sy + ty
            gx = iround(tx_ * 256.0) >> 4
            gy = iround(ty_ * 256.0) >> 4
            w = wrap(mode, distance(kind, gx, gy, d2), d2)
            dd = max(d2 - d1, 1)
            # Truncating division toward zero.
            num = (w - d1) * count
            i = np.where(num < 0, -((-num) // dd), num // dd)
            i = np.clip(i, 0, count - 1)
            out.append(i.astype('<i4').ravel())
    np.concatenate(out).tofile(sys.argv[2])


main()
