#!/usr/bin/env python3
"""Independent checks on the abstraction object's pictures (raw BGRA rows, top to bottom).

usage: abstraction_oracle.py ring BGRA WIDTH HEIGHT BACKGROUND

ring: the test preset draws the sound's wave as a closed curve around the middle. Prints
"drawn=D lit=N spread=S": D pixels differ from the background colour (0xBBGGRR) by more than 30 in
sum, N pixels are lit (a channel above 100), S is the standard deviation of the lit pixels'
distances from their centroid divided by the mean distance (0 for a circle; a wave pulls the
curve in and out).
"""
import sys

import numpy as np


def load(path, width, height):
    return np.fromfile(path, np.uint8).reshape(height, width, 4).astype(int)


def lit(a):
    return a[:, :, :3].max(axis=2) > 100


def ring(path, width, height, background):
    a = load(path, width, height)
    bg = np.array([background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF])
    drawn = int((np.abs(a[:, :, :3] - bg).sum(axis=2) > 30).sum())
    ys, xs = np.nonzero(lit(a))
    spread = 0.0
    if len(xs):
        r = np.hypot(xs - xs.mean(), ys - ys.mean())
        spread = float(r.std() / r.mean()) if r.mean() > 0 else 0.0
    print(f"drawn={drawn} lit={len(xs)} spread={spread:.4f}")


if __name__ == "__main__":
    if sys.argv[1] == "ring":
        ring(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5], 0))
    else:
        sys.exit(2)
