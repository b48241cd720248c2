#!/usr/bin/python3
"""Checks a movement map's simplification against a numpy model of its distance rule.

Usage: movemap_oracle.py MAP CONVERTED TOLERANCE
MAP holds one "x y" line per map point; CONVERTED is the output of "qcfx convert-map" in polyline
mode. Each map point is the three-dimensional point (x, y, index). The model keeps the first and
the last point and, between two kept points, the point farthest from the segment joining them
while that distance exceeds the tolerance (Douglas-Peucker). Prints "ok" when the kept indexes are
the model's and every map point lies within the tolerance of the segment of its kept neighbours;
else one line per difference, and exits 1.
"""
import sys

import numpy as np


def segment_distances(points, a, b):
    """Distances of points from the segment a-b (closest point of the segment)."""
    ab = b - a
    length2 = float(ab @ ab)
    ap = points - a
    t = np.zeros(len(points)) if length2 == 0 else np.clip(ap @ ab / length2, 0.0, 1.0)
    return np.linalg.norm(ap - np.outer(t, ab), axis=1)


def simplify(points, tolerance):
    keep = np.zeros(len(points), dtype=bool)
    keep[0] = keep[-1] = True
    stack = [(0, len(points) - 1)]
    while stack:
        a, b = stack.pop()
        if b <= a + 1:
            continue
        d = segment_distances(points[a + 1:b], points[a], points[b])
        i = int(np.argmax(d))
        if d[i] > tolerance:
            k = a + 1 + i
            keep[k] = True
            stack += [(a, k), (k, b)]
    return np.flatnonzero(keep)


def main():
    xy = np.loadtxt(sys.argv[1], ndmin=2)
    tolerance = max(float(sys.argv[3]), 0.1) if float(sys.argv[3]) >= 0 else -1
    points = np.column_stack([xy, np.arange(len(xy), dtype=float)])
    kept = []
    with open(sys.argv[2]) as f:
        for line in f:
            if line.startswith("simple "):
                kept.append(int(line.split()[3]))
    problems = []
    model = list(simplify(points, tolerance))
    if kept != model:
        problems.append("kept %s, model %s" % (kept, model))
    for a, b in zip(kept, kept[1:]):
        if b > a + 1:
            d = segment_distances(points[a + 1:b], points[a], points[b])
            for i in np.flatnonzero(d > tolerance + 1e-9):
                problems.append("point %d lies %.6g from its chord" % (a + 1 + i, d[i]))
    print("\n".join(problems) if problems else "ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
