#!/usr/bin/python3
"""Checks `qcscene param-eval` against an independent computation of key-framed parameter values.

usage: param_eval_oracle.py QCSCENE AGG_CURVE4_CHECK SEED CASES

For random key sets of every kind and changing mode it computes the expected value of every frame:
closed forms for the constant and linear modes, colours and bools; a natural cubic spline (scipy) for
the curve mode; the system's AGG Bezier flattener (a separate program) for the Bezier mode, replayed
as the polyline through key, samples and next key. Every case is evaluated once in frame order and
once in a shuffled order. The checker and qcscene each run once for all cases (qcscene's --batch),
so a seed costs seconds. Prints every mismatch and exits 1 when there is one.
"""

import math
import random
import subprocess
import sys

from scipy.interpolate import CubicSpline

LIMIT = 0.05


def eff(n, full):
    return max(n, 0) if full else max(n - 1, 0)


def key_frame(p, np_):
    if not p >= 0:
        p = 0.0
    p = min(p, 1.0)
    return int(p * np_ + 0.5)


def lerp(a, b, t, f0, f1):
    span = f1 - f0
    return a + (b - a) * (t - f0) / span if span != 0 else a


def find(frames, t):
    """('exact', i) or ('segment', i) of the segment ending at key i; a plain scan from key 1."""
    for i in range(1, len(frames)):
        if frames[i] == t:
            return "exact", i
        if frames[i] > t:
            return "segment", i
    return "exact", len(frames) - 1


def walk(traj, t, np_, fg, vg, fh, vh):
    u, w0 = fg, vg
    for p, w in traj:
        f = p * np_
        if f > t:
            return lerp(w0, w, t, u, f)
        u, w0 = f, w
    return lerp(w0, vh, t, u, fh)


class Key:
    def __init__(self, pos, value):
        self.pos = pos
        self.value = value
        self.h1 = [0.0, 0.0]
        self.h2 = [0.0, 0.0]
        self.set1 = self.set2 = False
        self.smooth = False
        self.ctype = 3
        self.low = self.high = 0
        self.traj = []

    def auto1(self, seg):
        a = max(seg[0], 1e-7)
        b = -min(a / 2, LIMIT)
        self.set1 = True
        self.h1 = [b, abs(b / a) * -seg[1]]

    def auto2(self, seg):
        b = max(seg[0], 1e-7)
        c = min(b / 2, LIMIT)
        h = [c, c / b * seg[1]]
        if self.set1:
            h[0] = math.copysign(min(abs(self.h1[0]), abs(c)), c)
            h[1] = math.copysign(min(abs(self.h1[1]), abs(h[1])), h[1])
        self.h2 = h
        self.h1 = [-h[0], -h[1]]  # linked handles
        self.set2 = True

    def clip1(self, p, q, free):
        dx, dy = self.h1
        if p + dx < q and dx != 0:
            dx, dy = q - p, dy * (q - p) / dx
        if not free and dx > 0:
            dx = 0.0
        return dx, dy

    def clip2(self, p, q, free):
        dx, dy = self.h2
        if not free and dx < 0:
            dx = 0.0
        if p + dx > q and dx != 0:
            dx, dy = q - p, dy * (q - p) / dx
        return dx, dy


def clamp_y(y, rng):
    if rng is None:
        return y
    lo, hi = rng
    return max(min(y, hi), lo)


def spline_runs(keys, smoothness, rng):
    n = len(keys)
    X, prev = [], -1.0
    for k in keys:
        x = k.pos if k.pos > prev else prev + 1e-8
        X.append(x)
        prev = x
    Y = [float(k.value) for k in keys]
    run_type, spline = keys[0].ctype, None
    for s in range(1, n):
        a, b, i = keys[s - 1], keys[s], s - 1
        if s == 1 or a.smooth:
            run_type = a.ctype
            if run_type == 3:
                k = i + 1
                while k < n - 1 and not keys[k].smooth:
                    k += 1
                d = 1 + (k - i)
                after = min(a.high, n - d - i)
                before = min(a.low, i)
                count = d + after + before
                if count < 3:
                    run_type = 1
                else:
                    lo = i - before
                    spline = CubicSpline(X[lo:lo + count], Y[lo:lo + count], bc_type="natural",
                                         extrapolate=True)
        if run_type != 3:
            continue
        for j in range(1, smoothness):
            x = a.pos + j * (b.pos - a.pos) / smoothness
            a.traj.append((x, clamp_y(float(spline(x)), rng)))


def bezier_segments(keys, smoothness, rng, free, jobs):
    """Adds the case's Bezier segments to jobs, for one run of the flattener over every case."""
    n = len(keys)
    curved = True
    for s in range(1, n):
        a, b = keys[s - 1], keys[s]
        if a.smooth:
            curved = a.ctype == 3
        if not curved:
            continue
        p0, p1, y0, y1 = a.pos, b.pos, float(a.value), float(b.value)
        chord = (p1 - p0, y1 - y0)
        if not a.set2:
            a.auto2(chord)
        if not b.set1:
            b.auto1(chord)
            if s != n - 1 and not b.set2:
                c = keys[s + 1]
                b.auto2((c.pos - p1, float(c.value) - y1))
        h2 = a.clip2(p0, p1, free)
        h1 = b.clip1(p1, p0, free)
        t = 1024.0 / (p1 - p0) if p1 != p0 else 1024.0
        jobs.append((a, p0, p1, t, rng, smoothness,
                     [p0 * t, y0, (p0 + h2[0]) * t, y0 + h2[1],
                      (p1 + h1[0]) * t, y1 + h1[1], p1 * t, y1]))


def flatten(jobs, checker):
    """Runs the system's flattener once over every job and stores the points on the keys."""
    if not jobs:
        return
    text = "".join(" ".join("%.17g" % v for v in job[6]) + " %.17g\n" % (job[5] / 100.0)
                   for job in jobs)
    out = subprocess.run([checker], input=text, capture_output=True, text=True, check=True).stdout
    blocks = out.split("end\n")
    for (key, p0, p1, t, rng, _, _), block in zip(jobs, blocks):
        for line in block.splitlines():
            x, y = (float(v) for v in line.split())
            key.traj.append((min(max(x / t, min(p0, p1)), max(p0, p1)), clamp_y(y, rng)))


def bezier_color(a, b, s, L, c, d):
    def lerp_color(s):
        out = 0
        for sh in (0, 8, 16):
            ca, cb = (a >> sh) & 255, (b >> sh) & 255
            out |= (int(round(ca + (cb - ca) * s)) & 255) << sh
        return out
    c_zero, d_zero = abs(c) < 1e-6, abs(d) < 1e-6
    if c_zero and d_zero:
        return lerp_color(s)
    if c_zero:
        c = max(d + L, 0.0)
    elif d_zero:
        d = -(L - c) if L - c > 0 else -0.0
    P, Q = (1 - s) * c, -d * s
    if not abs(P + Q) > 1e-12:
        return lerp_color(s)
    out = 0
    for sh in (0, 8, 16):
        v = (Q * ((b >> sh) & 255) + P * ((a >> sh) & 255)) / (P + Q)
        out |= min(max(int(math.floor(v + 0.5)), 0), 255) << sh
    return out


def expected(case, t):
    kind, keys, mode, n, full = case["kind"], case["keys"], case["mode"], case["n"], case["full"]
    np_ = eff(n, full)
    first, last = keys[0].value, keys[-1].value
    frames = [key_frame(k.pos, np_) for k in keys]
    if mode < 1 or mode > 4:
        return first
    if kind == "bool":
        if mode == 1:
            return first if (t < 1 or t < np_) else last
        if mode == 2:
            if t <= 0:
                return first
            if t >= np_:
                return last
        how, i = find(frames, t)
        if how == "exact":
            return keys[i].value
        if mode == 2:
            return keys[i - 1].value
        return int(lerp(keys[i - 1].value, keys[i].value, t, frames[i - 1], frames[i]) != 0)
    if t <= 0:
        return first
    if t >= np_:
        return last
    if kind == "color":
        if mode == 1:
            return bezier_color(first, last, t / np_, 1, 0, 0)
        how, i = find(frames, t)
        if how == "exact":
            return keys[i].value
        g, h = keys[i - 1], keys[i]
        L = frames[i] - frames[i - 1]
        if L == 0:
            return g.value
        s = (t - frames[i - 1]) / L
        if mode == 2:
            return bezier_color(g.value, h.value, s, L, 0, 0)
        return bezier_color(g.value, h.value, s, L, np_ * g.h2[0], np_ * h.h1[0])
    if mode == 1:
        return first + (last - first) * t / np_
    how, i = find(frames, t)
    if how == "exact":
        return keys[i].value
    g, h = keys[i - 1], keys[i]
    if mode == 2:
        return lerp(g.value, h.value, t, frames[i - 1], frames[i])
    return walk(g.traj, t, np_, frames[i - 1], float(g.value), frames[i], float(h.value))


def random_case(rnd, kind):
    n = rnd.randint(2, 60)
    full = rnd.random() < 0.3
    np_ = eff(n, full)
    inner = rnd.randint(0, min(6, max(np_ - 1, 0)))
    frames = sorted(rnd.sample(range(1, np_), inner)) if inner else []
    positions = [0.0] + [(f + rnd.uniform(-0.4, 0.4)) / np_ for f in frames] + [1.0]
    mode = rnd.choice([0, 1, 2, 3, 4, 3, 4, 4, 7, -1])
    if kind == "long":
        values = [rnd.randint(-1000, 1000) for _ in positions]
    elif kind == "double":
        values = [rnd.uniform(-50, 50) for _ in positions]
    elif kind == "color":
        values = [rnd.randint(0, 0xFFFFFF) for _ in positions]
    else:
        values = [rnd.randint(0, 1) for _ in positions]
    keys = [Key(p, v) for p, v in zip(positions, values)]
    keys[0].smooth = True
    case = {"kind": kind, "keys": keys, "mode": mode, "n": n, "full": full, "free": False,
            "rng": None, "smoothness": 30, "args": []}
    if kind in ("long", "double", "color") and rnd.random() < 0.5:
        # Handles on some keys; numbers keep them within half of each neighbouring segment (so the
        # curves stay monotone in time), colours may point anywhere with free handles.
        case["free"] = rnd.random() < 0.5
        spec = []
        for i, k in enumerate(keys):
            if rnd.random() < 0.5:
                spec.append("-")
                continue
            left = (k.pos - keys[i - 1].pos) / 2 if i > 0 else 0.0
            right = (keys[i + 1].pos - k.pos) / 2 if i + 1 < len(keys) else 0.0
            if kind == "color":
                k.h1 = [rnd.uniform(-0.3, 0.3), 0.0]
                k.h2 = [rnd.uniform(-0.3, 0.3), 0.0]
            else:
                k.h1 = [-rnd.uniform(0, left), rnd.uniform(-30, 30)]
                k.h2 = [rnd.uniform(0, right), rnd.uniform(-30, 30)]
            k.set1 = k.set2 = True
            spec.append("%.17g:%.17g:%.17g:%.17g" % (k.h1[0], k.h1[1], k.h2[0], k.h2[1]))
        case["args"] += ["--handles", ",".join(spec)]
        if case["free"]:
            case["args"].append("--free-spline")
    if kind in ("long", "double") and rnd.random() < 0.4:
        for k in keys[1:]:
            k.smooth = rnd.random() < 0.3
        for k in keys:
            k.ctype = rnd.choice([3, 3, 3, 1])
            k.low, k.high = rnd.randint(0, 3), rnd.randint(0, 3)
        case["args"] += ["--runs", ",".join("%d:%d:%d:%d" % (k.smooth, k.ctype, k.low, k.high)
                                            for k in keys)]
    if kind in ("long", "double") and rnd.random() < 0.3:
        lo = min(k.value for k in keys) + 5
        hi = max(k.value for k in keys) - 5
        if kind == "long":
            lo, hi = int(lo), int(hi)
        if lo < hi:
            case["rng"] = (lo, hi)
            case["args"] += ["--range", "%.17g..%.17g" % (lo, hi)]
    if kind in ("long", "double") and rnd.random() < 0.3:
        case["smoothness"] = rnd.randint(2, 80)
        case["args"] += ["--smoothness", str(case["smoothness"])]
    return case


def prepare_curves(case, jobs):
    keys, mode = case["keys"], case["mode"]
    if case["kind"] == "color" and mode == 4:
        return  # zero handles fill the unset ones, which is what Key starts with
    if case["kind"] not in ("long", "double"):
        return
    if mode == 3 and len(keys) >= 3:
        spline_runs(keys, case["smoothness"], case["rng"])
    elif mode == 4 and len(keys) >= 2:
        bezier_segments(keys, case["smoothness"], case["rng"], case["free"], jobs)


def fmt_value(kind, v):
    return "%d" % v if kind in ("color", "bool") else "%.17g" % v


def run_batch(qcscene, evaluations):
    """Each evaluation's (exit code, output lines), from one qcscene process."""
    text = "".join("\t".join(args) + "\n" for args in evaluations)
    res = subprocess.run([qcscene, "param-eval", "--batch"], input=text, capture_output=True,
                         text=True)
    answers, lines = [], []
    for line in res.stdout.splitlines():
        if line.startswith("end "):
            answers.append((int(line[4:]), lines))
            lines = []
        else:
            lines.append(line)
    if len(answers) != len(evaluations):
        print("FAILED TO RUN the batch:", res.returncode, res.stderr)
        answers += [(-1, [])] * (len(evaluations) - len(answers))
    return answers


def main():
    qcscene, checker, seed, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    rnd = random.Random(seed)
    cases, jobs, evaluations = [], [], []
    for number in range(count):
        kind = ["long", "double", "color", "bool"][number % 4]
        case = random_case(rnd, kind)
        prepare_curves(case, jobs)
        keys = case["keys"]
        # Modes outside 0..4 check how the parameters treat them; the tool refuses them unless
        # asked to pass them on unchecked.
        mode_option = "--mode" if 0 <= case["mode"] <= 4 else "--mode-unchecked"
        argv = ["--kind", kind, mode_option, str(case["mode"]), "--duration", str(case["n"]),
                "--keys", ",".join("%.17g:%s" % (k.pos, fmt_value(kind, k.value)) for k in keys),
                "--frames", "-2..%d" % (case["n"] + 2)] + case["args"]
        if case["full"]:
            argv.append("--full-duration")
        for extra in ([], ["--shuffle", str(number)]):
            evaluations.append(argv + extra)
            cases.append((case, None, argv + extra))
        if kind == "double":
            for _ in range(3):
                at = rnd.uniform(-1, case["n"] + 1)
                evaluations.append(argv[:argv.index("--frames")] + case["args"] +
                                   (["--full-duration"] if case["full"] else []) +
                                   ["--at", "%.17g" % at])
                cases.append((case, at, evaluations[-1]))
    flatten(jobs, checker)
    failures = 0
    for (case, at, argv), (code, lines) in zip(cases, run_batch(qcscene, evaluations)):
        kind = case["kind"]
        if code != 0:
            print("FAILED TO RUN:", " ".join(argv))
            failures += 1
            continue
        if at is not None:
            got = float(lines[0].split()[1]) if lines else float("nan")
            want = expected(case, at)
            if not abs(got - want) <= 1e-9 * max(1.0, abs(want)):
                failures += 1
                print("MISMATCH at=%r got %r want %r: %s" % (at, got, want, " ".join(argv)))
            continue
        for line in lines:
            t_text, v_text = line.split()
            t = int(t_text)
            want = expected(case, t)
            got = float(v_text)
            tol = 1e-9 * max(1.0, abs(want)) if kind in ("long", "double") else 0
            if not abs(got - want) <= tol:
                failures += 1
                print("MISMATCH t=%d got %r want %r: %s" % (t, got, want, " ".join(argv)))
    print("%d cases, %d mismatches" % (count, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
