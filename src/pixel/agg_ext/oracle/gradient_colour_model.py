#!/usr/bin/python3
"""Grey level of a white → black two-stop gradient at every pixel centre, from the continuous
distance (no ramp, no rounding): 255 × (1 − t), t = clamp((distance − d1) / (d2 − d1), 0, 1).

Input (argv[1]): lines "kind d1 d2 width height sx shy shx sy tx ty" (kind 0 linear, 2 radial;
d1 and d2 in 1/16 pixel). Output (argv[2]): float64 values, case after case, row after row.
"""
import sys

import numpy as np

out = []
with open(sys.argv[1]) as cases:
    for line in cases:
        f = line.split()
        if not f:
            continue
        kind, d1, d2, width, height = (int(v) for v in f[:5])
        sx, shy, shx, sy, tx, ty = (float(v) for v in f[5:11])
        ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
        gx = ((xs + 0.5) * sx + (ys + 0.5) * shx + tx) * 16.0
        gy = ((xs + 0.5) * shy + (ys + 0.5) * sy + ty) * 16.0
        dist = gx if kind == 0 else np.hypot(gx, gy)
        t = np.clip((dist - d1) / max(d2 - d1, 1), 0.0, 1.0)
        out.append((255.0 * (1.0 - t)).ravel())
np.concatenate(out).astype('<f8').tofile(sys.argv[2])
