"""The vectorscope's tone map written from its description, on densities a test wrote.

usage: tonemap_oracle.py DENSITIES.f32 PIXELS.u32 D
DENSITIES: (D + 2) rows of D float32 cells, rows 1 … D used; PIXELS: D rows of D 32-bit pixels
(alpha in the top byte, blue in the lowest), the top row the highest Cr (density row D).
Prints "ok" and the number of pixels compared, or the first differences.
"""
import sys

import numpy as np

d = int(sys.argv[3])
dens = np.fromfile(sys.argv[1], dtype="<f4").reshape(d + 2, d).astype(np.float64)
got = np.fromfile(sys.argv[2], dtype="<u4").reshape(d, d)
used = dens[1:d + 1]
mu = used.mean()
sigma = used.std()  # over all used cells (population)
s = mu + sigma
grey = np.minimum(240.0, used * 240.0 / s) + 15
alpha = np.minimum(220.0, used * 220.0 / s) + 35
grey = np.trunc(grey).astype(np.uint32)
alpha = np.trunc(alpha).astype(np.uint32)
want = (alpha << 24) | (grey << 16) | (grey << 8) | grey
want[np.trunc(used) == 0] = 0  # below 1: transparent black
want = want[::-1]  # row 1 (the lowest Cr) is the picture's bottom row
bad = np.argwhere(want != got)
if len(bad):
    for y, x in bad[:5]:
        print("at", x, y, "want %08x got %08x" % (want[y, x], got[y, x]))
    sys.exit(1)
print("ok", d * d)
