#!/usr/bin/python3
"""Arc lengths of cubic Bezier segments by numerical integration of |B'(t)|.

Reads lines of eight numbers (x0 y0 x1 y1 x2 y2 x3 y3) from the file named first and prints one
length per line."""
import sys

import numpy as np
from scipy import integrate


def speed(t, p):
    u = 1.0 - t
    d = 3 * u * u * (p[1] - p[0]) + 6 * u * t * (p[2] - p[1]) + 3 * t * t * (p[3] - p[2])
    return float(np.hypot(d[0], d[1]))


def main():
    with open(sys.argv[1], encoding="ascii") as source:
        for line in source:
            values = [float(v) for v in line.split()]
            if len(values) != 8:
                continue
            p = np.array(values).reshape(4, 2)
            length, _ = integrate.quad(speed, 0.0, 1.0, args=(p,), limit=200, epsabs=1e-10)
            print(f"{length:.12f}")


if __name__ == "__main__":
    main()
