#!/usr/bin/env python3
"""Independent checks on the spectrum object's pictures.

usage: visualization_oracle.py tallest BGRA WIDTH HEIGHT BANDS
       visualization_oracle.py frames READ_OUTPUT FPS RATE CHANNELS

tallest: prints the band whose column holds the most lit rows (alpha above 0), counting each band's
share of the width (the band pitch) separately.
frames: every "frame=n ... bytes=B total=S" line of viz-read (consecutive frames after one seek)
must give totals C x int(R x (n - first + 1) / FPS + 0.0001) x 2 and per-frame bytes equal to
their differences.
"""
import sys

import numpy as np


def tallest(path, width, height, bands):
    a = np.fromfile(path, np.uint8).reshape(height, width, 4)
    lit = (a[:, :, 3] > 0).sum(axis=0)
    pitch = width / bands
    per = [int(lit[int(i * pitch):int((i + 1) * pitch)].max()) for i in range(bands)]
    print(int(np.argmax(per)), per[:8])


def frames(path, fps, rate, channels):
    rows = []
    for line in open(path):
        fields = dict(p.split("=") for p in line.split())
        rows.append((int(fields["frame"]), int(fields["bytes"]), int(fields["total"])))
    first = rows[0][0]
    bad = []
    prev = 0
    for n, b, t in rows:
        want = channels * int(rate * (n - first + 1) / fps + 0.0001) * 2
        if t != want or b != want - prev:
            bad.append(f"frame {n}: bytes {b} total {t}, wanted total {want}")
        prev = want
    for line in bad[:10]:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    if sys.argv[1] == "tallest":
        tallest(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    else:
        sys.exit(frames(sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])))
