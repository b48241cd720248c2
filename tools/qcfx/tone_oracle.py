#!/usr/bin/python3
"""Models of the tone and colour effects, applied with numpy to a picture drawn without effects.

    tone_oracle.py SOURCE WIDTH HEIGHT MODEL RESULT [ARG...] [-- MODEL RESULT [ARG...]]...

Pictures are B, G, R, A bytes, row after row. Each model's picture of SOURCE must equal RESULT byte
for byte in the colour channels, and RESULT's alpha must be the source's. "near RESULT OTHER TOL
[PER_MILLE]" compares RESULT with the picture OTHER instead: at most that share (in thousandths,
default none) of the values may lie further apart than TOL. Exit 0 when every check agrees, 1 when
one does not (its first differences are printed), 2 on bad arguments.
"""
import math
import sys

import numpy as np


def mul_div(a, b, c):
    # Rounded to nearest, halves away from zero.
    return int(math.floor(a * b / c + 0.5))


def stretch(lo, span):
    v = np.arange(256)
    return np.clip(np.trunc((v - lo) * 255 / span), 0, 255).astype(np.uint8)


def auto_levels(bgr):
    n = bgr.shape[0]
    k = mul_div(n // 3, 5, 100)
    tables = []
    for c in range(3):
        h = np.bincount(bgr[:, c], minlength=256)
        below = np.concatenate(([0], np.cumsum(h)))  # below[i] = h[0] + ... + h[i - 1]
        above = np.concatenate((np.cumsum(h[::-1])[::-1][1:], [0]))  # h[i + 1] + ... + h[255]
        lows = [i for i in range(1, 256) if below[i] >= k]
        highs = [i for i in range(1, 256) if above[i] >= k]
        low = lows[0] if lows else 0
        high = highs[-1] if highs else 0
        lo = min(low, 254)
        hi = max(high, lo + 1)
        tables.append(stretch(lo, hi - lo))
    return tables


def auto_contrast(bgr):
    n = bgr.shape[0]
    k = mul_div(n, 5, 100)
    h = np.bincount(bgr.reshape(-1), minlength=256)
    i, count = 0, 0
    while i < 256 and count < k:
        count += h[i]
        i += 1
    low = i
    i, count = 255, 0
    while i >= 0 and count < k:
        count += h[i]
        i -= 1
    high = i
    lo = min(low, 254)
    t = stretch(lo, max(high, lo + 1) - lo)
    return [t, t, t]


def gamma_table(inverse):
    x = np.arange(256) / 255.0
    if inverse:
        f = np.where(x < 0.0812, x / 4.5, ((x + 0.099) / 1.099) ** (1 / 0.45))
    else:
        f = np.where(x < 0.018, 4.5 * x, 1.099 * x**0.45 - 0.099)
    t = np.clip(np.rint(255 * f), 0, 255).astype(np.uint8)  # halves to even
    return [t, t, t]


def bcg(b, c, g):
    v = np.arange(256, dtype=np.float64)
    t = v.copy()
    if b:
        t = t + max(-255, min(255, b))
    if c:
        cp = max(-100, min(100, c)) / 100
        k = 1 + cp if cp <= 0 else 255**cp
        t = (t - 127.5) * k + 127.5
    if g:
        gp = max(-100, min(100, g)) / 100
        if gp <= -1:
            t = np.zeros(256)
        else:
            e = 1 / max(0.01, 1 + gp) if gp <= 0 else 1 / 255**gp
            with np.errstate(invalid="ignore"):
                t = (255 / 255**e) * np.power(t, e)
            t = np.nan_to_num(t, nan=0.0)
    s = np.clip(np.trunc(t), 0, 255).astype(np.uint8)
    return [s, s, s]


def colorize_blend(levels_bgr):
    r, g, b = (np.float32(x) for x in levels_bgr[::-1])
    f = float(np.trunc(((r + g + b) / np.float32(3) / np.float32(2.55) / np.float32(100)) *
                       np.float32(255))) % 256
    v = np.arange(256)
    out = []
    for level in levels_bgr:
        x = (level - v) * f / 255 + v
        out.append(np.clip(np.where(x >= 0, np.floor(x + 0.5), np.ceil(x - 0.5)), 0,
                           255).astype(np.uint8))
    return out


def equalize():
    v = np.arange(256)
    t = np.minimum(255, np.trunc(v * v / 127.5)).astype(np.uint8)
    return [t, t, t]


def check(model, src, res, args):
    """None when the result agrees with the model, else the message."""
    bgr = src[:, :3]
    if model == "near":
        d = np.abs(src.astype(int) - res.astype(int))
        over = np.count_nonzero(d > args[0])
        allowed = d.size * args[1] // 1000 if len(args) > 1 else 0
        if over > allowed:
            return (f"{over} values more than {args[0]} apart (allowed {allowed}), worst {d.max()}"
                    f" at {np.argwhere(d > args[0])[:5].tolist()}")
        return None
    if model == "ends":  # only 0 and 255 in the colour channels
        bad = np.count_nonzero((res[:, :3] != 0) & (res[:, :3] != 255))
        return f"{bad} colour values between the ends" if bad else None
    tables = None
    if model == "autolevels":
        tables = auto_levels(bgr)
    elif model == "autocontrast":
        tables = auto_contrast(bgr)
    elif model in ("autogamma", "autogammainv"):
        tables = gamma_table(model == "autogammainv")
    elif model == "bcg":
        tables = bcg(*args)
    elif model == "colorizeblend":  # levels given as R, G, B
        tables = colorize_blend(args[::-1])
    elif model == "equalize":
        tables = equalize()
    if tables is not None:
        want = np.stack([tables[c][bgr[:, c]] for c in range(3)], axis=1)
    elif model == "colorize":  # levels as R, G, B
        x = bgr.astype(int)
        luma = (77 * x[:, 2] + 151 * x[:, 1] + 28 * x[:, 0]) >> 8
        levels = args[::-1]
        want = np.stack([np.clip(np.trunc(luma * levels[c] / 255), 0, 255) for c in range(3)],
                        axis=1).astype(np.uint8)
    elif model == "grayscale":
        x = bgr.astype(int)
        if args[0] == 0:
            grey = (x[:, 0] + x[:, 1] + x[:, 2]) // 3
        elif args[0] == 1:
            grey = (x.max(axis=1) + x.min(axis=1)) >> 1
        else:
            grey = (54 * x[:, 2] + 183 * x[:, 1] + 19 * x[:, 0]) >> 8
        want = np.stack([grey] * 3, axis=1).astype(np.uint8)
    else:
        return f"no model {model}"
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


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    w, h = int(argv[2]), int(argv[3])

    def picture(path):
        data = np.fromfile(path, np.uint8)
        if data.size != w * h * 4:
            raise ValueError(f"{path}: {data.size} bytes, expected {w * h * 4}")
        return data.reshape(-1, 4)

    source = picture(argv[1])
    jobs, job = [], []
    for a in argv[4:]:
        if a == "--":
            jobs.append(job)
            job = []
        else:
            job.append(a)
    jobs.append(job)
    failed = False
    for job in jobs:
        if len(job) < 2:
            print(__doc__, file=sys.stderr)
            return 2
        model, result = job[0], picture(job[1])
        if model == "near":
            message = check(model, picture(job[2]), result, [int(a) for a in job[3:]])
        else:
            message = check(model, source, result, [int(a) for a in job[2:]])
        if message:
            print(f"{model} {job[1]} {' '.join(job[2:])}: {message}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
