#!/usr/bin/python3
"""Models of the per-pixel colour effects (negative, posterize, solarize, parabolize, sepia,
temperature, threshold, black and white, inverse), added to the models of tone_oracle.py.

    color_oracle.py SOURCE WIDTH HEIGHT MODEL RESULT [ARG...] [-- MODEL RESULT [ARG...]]...

Same arguments, checks and exit status as tone_oracle.py; the models here work at full strength.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tone_oracle  # noqa: E402

V = np.arange(256, dtype=np.float64)


def table(values):
    t = np.clip(values, 0, 255).astype(np.uint8)
    return [t, t, t]


def grey(bgr, mode):
    x = bgr.astype(int)
    if mode == 0:
        return (x[:, 0] + x[:, 1] + x[:, 2]) // 3
    if mode == 1:
        return (x.max(axis=1) + x.min(axis=1)) >> 1
    return (54 * x[:, 2] + 183 * x[:, 1] + 19 * x[:, 0]) >> 8


def nearest(x):
    return np.where(x >= 0, np.floor(x + 0.5), np.ceil(x - 0.5))


def tables_for(model, args):
    if model == "negative":
        return table(255 - V)
    if model == "posterize":
        k = max(2, min(255, args[0])) - 1
        d = np.clip(np.trunc(k / 255 * V + 0.5), 0, k)
        return table(np.trunc(d * 255 / k))
    if model == "solarize":
        level = max(0, min(255, args[1]))
        if args[0] == 0:
            with np.errstate(divide="ignore", invalid="ignore"):
                f = nearest((level - V) * 255 / np.maximum(V, 1))
            f[0] = 255
            return table(f)
        return table(np.where(V > level, 255 - V, V))
    if model == "parabolize":
        p = 255 * (1 - V / 127.5) ** 2
        return table(np.trunc(p) if args[0] == 0 else np.trunc(255 - p))
    if model == "inverse":
        return table(np.clip(2 * args[0] - V, 0, 255))
    if model == "temperature":
        level = max(-255, min(255, args[0]))
        # Blue, green, red.
        return [np.clip(np.trunc(V + s * level), 0, 255).astype(np.uint8) for s in (-0.2, 0.05, 0.3)]
    return None


def check(model, src, res, args):
    bgr = src[:, :3]
    tables = tables_for(model, args)
    if tables is not None:
        want = np.stack([tables[c][bgr[:, c]] for c in range(3)], axis=1)
    elif model == "sepia":  # mode, level
        g = grey(bgr, args[0])
        add = int(math.floor(args[1] + 0.5))
        want = np.stack([g, np.minimum(255, g + add), np.minimum(255, g + 2 * add)],
                        axis=1).astype(np.uint8)
    elif model == "blackwhite":  # mode, level
        g = grey(bgr, args[0])
        w = np.where(g > args[1], 255, 0)
        want = np.stack([w] * 3, axis=1).astype(np.uint8)
    elif model == "threshold":  # the default settings: above 128 white, below black
        x = bgr.astype(int)
        want = np.where(x > 128, 255, np.where(x < 128, 0, x)).astype(np.uint8)
    else:
        return previous(model, src, res, args)
    problems = []
    if not np.array_equal(res[:, 3], src[:, 3]):
        problems.append("alpha changed")
    diff = np.argwhere(res[:, :3] != want)
    if diff.size:
        for p, c in diff[:5]:
            problems.append(f"pixel {p} channel {c}: source {bgr[p, c]} model {want[p, c]} "
                            f"got {res[p, c]}")
        problems.append(f"{len(diff)} values differ")
    return "; ".join(problems) if problems else None


previous = tone_oracle.check
tone_oracle.check = check

if __name__ == "__main__":
    sys.exit(tone_oracle.main(sys.argv))
