#!/usr/bin/python3
"""Reference model of the shattered-glass crack patterns, written from the pattern rules alone.

Every single-precision step is a numpy float32 operation and the engines are numpy's MT19937
with the legacy seeding (the standard 32-bit Mersenne Twister seeding from one number).

Reads a JSON file of cases written by the C++ test and checks each:
  {"kind": "radial", "random": bool, "seed": int, "inputs": {name: float bits}, "count": int,
   "polygons": [[[xbits, ybits], ...], ...]}  -> every point bit for bit
  {"kind": "grid", "seed", "columns", "rows", "pitch": [bits, bits], "jitter": [bits, bits],
   "cells": [[[x, y], ...], ...]}             -> half-plane cells within 1e-4, holding their site
  {"kind": "curves", "rows": [[curve, Dbits, tbits, nearbits, farbits], ...]} -> bit for bit
Prints "ok N" or the first mismatch of each failing case, exit status 1 on any mismatch.
"""
import json
import math
import sys

import numpy as np

F = np.float32


def f(bits):
    return np.array([bits], dtype=np.uint32).view(np.float32)[0]


def bits(v):
    return int(np.array([v], dtype=np.float32).view(np.uint32)[0])


class Engine:
    def __init__(self, seed):
        self.g = np.random.MT19937(0)
        self.g._legacy_seeding(seed & 0xFFFFFFFF)

    def next(self):
        return int(self.g.random_raw())

    def float01(self):
        return F(self.next() >> 8) * F(2.0 ** -24)

    def double01(self):
        a = self.next()
        b = self.next()
        return (b * 2097152.0 + (a >> 11)) * (2.0 ** -53)


def sign(v):
    p = (bits(v) * 16807) & 0xFFFFFFFF
    if p >= 0x80000000:
        p -= 0x100000000
    return F(1) if p > 0 else F(-1)


def fmax(a, b):
    return b if a < b else a


def outside(p):
    return abs(p[0]) > F(1) or abs(p[1]) > F(1)


CORNERS = [(F(-1), F(-1)), (F(1), F(-1)), (F(1), F(1)), (F(-1), F(1)), (F(-1), F(-1))]


def clip(poly):
    for e in range(4):
        if not poly:
            break
        a, b = CORNERS[e], CORNERS[e + 1]

        def inside(p):
            return (a[0] - b[0]) * p[1] + (b[1] - a[1]) * p[0] + (b[0] * a[1] - a[0] * b[1]) < F(0)

        def cross(t, o):
            A1 = o[1] - t[1]
            B1 = t[0] - o[0]
            C1 = A1 * t[0] + B1 * t[1]
            A2 = b[1] - a[1]
            B2 = a[0] - b[0]
            C2 = A2 * a[0] + B2 * a[1]
            det = A1 * B2 - A2 * B1
            if abs(det) < F(1e-12):
                return o
            return ((B2 * C1 - B1 * C2) / det, (A1 * C2 - A2 * C1) / det)

        src, poly = poly, []
        n = len(src)
        for i in range(n):
            t, o = src[i], src[(i + 1) % n]
            ti, oi = inside(t), inside(o)
            if ti and oi:
                poly.append(o)
            elif not ti and oi:
                poly.append(cross(t, o))
                poly.append(o)
            elif ti and not oi:
                poly.append(cross(t, o))
    out = []
    for x, y in poly:
        if abs(x - F(1)) < F(1e-5):
            x = F(1)
        if abs(y - F(1)) < F(1e-5):
            y = F(1)
        out.append((x, y))
    return out


def radial(inp, count, seed, random_cracks):
    A, B, C = Engine(seed), Engine(seed), Engine(seed + 1337)
    x0, y0 = inp["cx"], inp["cy"]
    step, shift, sdelta = inp["angleStep"], inp["startShift"], inp["shiftDelta"]
    odelta, mult, aspect = inp["offsetDelta"], inp["multiplier"], inp["aspect"]
    reach = np.sqrt(F(2)) + np.sqrt(x0 * x0 + y0 * y0)
    m = float(mult)
    S = float(count + 1) if m == 1.0 else (math.pow(m, count + 1) - 1) / (m - 1)
    base = F(float(reach) / S)
    ray_limit = int(F(6.2831855) / step) + 2
    rays = []
    acc = F(0)
    angle = float(shift) + 0.5 * A.double01() * float(sdelta) * float(step)
    while True:
        af = F(angle)
        dx = F(-math.sin(float(af)))
        dy = F(-math.cos(float(af))) * aspect
        inner, outer = [(x0, y0)], [(x0, y0)]
        first = -1
        w, total, dist, di, do = F(1), F(0), F(0), F(0), F(0)
        for i in range(count):
            u = B.float01()
            L = w * base
            total = total + L
            vu = u * odelta
            if not random_cracks:
                off = (vu * L) * sign(vu)
                dist = fmax(dist + F(1e-6), total + off)
                p = (x0 + dx * dist, y0 + dy * dist)
                inner.append(p)
                outer.append(p)
                if first < 0 and outside(p):
                    first = i
            else:
                v = C.float01()
                di = fmax(di + F(1e-6), total + (vu * L) * sign(vu))
                g = F(0.6) * v + F(0.2)
                do = fmax(do + F(0.1) * L, total + (g * L) * sign(g))
                p = (x0 + dx * di, y0 + dy * di)
                q = (x0 + dx * do, y0 + dy * do)
                inner.append(p)
                outer.append(q)
                if first < 0 and (outside(p) or outside(q)):
                    first = i
            w = w * mult
        for lst in (inner, outer):
            lx, ly = lst[-1]
            lst.append((lx + F(1000) * dx, ly + F(1000) * dy))
        if first < 0:
            first = count
        rays.append((first, inner, outer))
        acc = acc + step
        angle = float(acc) + float(shift) + (0.5 - A.double01() * float(sdelta)) * float(step)
        if not (F(6.2831855) - acc > F(1e-5) and len(rays) < ray_limit):
            break
    polys = []
    n = len(rays)
    for k in range(n):
        p = rays[n - 1 if k == 0 else k - 1]
        r = rays[k]
        for j in range(count + 1):
            poly = [p[1][j], p[1][j + 1], r[2][j + 1]]
            if not (r[2][j][0] == p[1][j][0] and r[2][j][1] == p[1][j][1]):
                poly.append(r[2][j])
            if j >= p[0] or j >= r[0]:
                poly = clip(poly)
            # Slivers of a half-turn wedge (three rays), of either winding, are left out.
            if len(poly) >= 3 and shoelace(poly) < 0:
                polys.append(poly)
    return polys


def shoelace(poly):
    return sum(float(p[0]) * float(q[1]) - float(q[0]) * float(p[1])
               for p, q in zip(poly, poly[1:] + poly[:1])) / 2


def check_radial(case):
    inp = {k: f(v) for k, v in case["inputs"].items()}
    model = radial(inp, case["count"], case["seed"], case["random"])
    got = case["polygons"]
    if len(model) != len(got):
        return "polygon count %d, model %d" % (len(got), len(model))
    for i, (a, b) in enumerate(zip(got, model)):
        if len(a) != len(b):
            return "polygon %d has %d points, model %d" % (i, len(a), len(b))
        for k, (pa, pb) in enumerate(zip(a, b)):
            if pa[0] != bits(pb[0]) or pa[1] != bits(pb[1]):
                return "polygon %d point %d: (%r, %r) model (%r, %r)" % (
                    i, k, float(f(pa[0])), float(f(pa[1])), float(pb[0]), float(pb[1]))
        area = sum(float(p[0]) * float(q[1]) - float(q[0]) * float(p[1])
                   for p, q in zip(b, b[1:] + b[:1]))
        if area > 1e-6:
            return "polygon %d is not clockwise (%g)" % (i, area)
    return None


def grid_sites(case):
    e = Engine(case["seed"])
    px, py = f(case["pitch"][0]), f(case["pitch"][1])
    jx, jy = f(case["jitter"][0]), f(case["jitter"][1])
    sites = []
    for r in range(case["rows"]):
        for c in range(case["columns"]):
            bx = F(-1) + F(c + 1) * px
            by = F(-1) + F(r + 1) * py
            x = bx + (F(4) * e.float01() - F(2)) * px * jx
            y = by + (F(4) * e.float01() - F(2)) * py * jy
            sites.append((float(min(max(x, F(-1)), F(1))), float(min(max(y, F(-1)), F(1)))))
    return sites


def halfplane_cell(site, others):
    poly = [(-1.0, -1.0), (1.0, -1.0), (1.0, 1.0), (-1.0, 1.0)]
    sx, sy = site
    for ox, oy in others:
        nx, ny = ox - sx, oy - sy
        mx, my = (sx + ox) / 2, (sy + oy) / 2
        out = []
        for i in range(len(poly)):
            a, b = poly[i], poly[(i + 1) % len(poly)]
            fa = (a[0] - mx) * nx + (a[1] - my) * ny
            fb = (b[0] - mx) * nx + (b[1] - my) * ny
            if fa <= 0:
                out.append(a)
            if (fa < 0 < fb) or (fb < 0 < fa):
                t = fa / (fa - fb)
                out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
        poly = out
        if not poly:
            break
    return poly


def same_set(a, b, eps):
    def unique(pts):
        kept = []
        for p in pts:
            if not any(abs(p[0] - q[0]) <= eps and abs(p[1] - q[1]) <= eps for q in kept):
                kept.append(p)
        return kept
    ua, ub = unique(a), unique(b)
    if len(ua) != len(ub):
        return False
    return all(any(abs(p[0] - q[0]) <= eps and abs(p[1] - q[1]) <= eps for q in ub) for p in ua)


def check_grid(case):
    sites = grid_sites(case)
    distinct = sorted(set(sites), key=lambda p: (p[1], p[0]))
    model = []
    for s in distinct:
        cell = halfplane_cell(s, [o for o in distinct if o != s])
        if len(cell) >= 3:
            model.append((s, cell))
    got = case["cells"]
    if len(got) != len(model):
        return "cell count %d, model %d" % (len(got), len(model))
    total = 0.0
    for i, (cell, (site, ref)) in enumerate(zip(got, model)):
        if not same_set(cell, ref, 1e-4):
            return "cell %d of site %r: %r, model %r" % (i, site, cell, ref)
        n = len(cell)
        area = sum(cell[k][0] * cell[(k + 1) % n][1] - cell[(k + 1) % n][0] * cell[k][1]
                   for k in range(n)) / 2
        if area > 0:
            return "cell %d is not clockwise" % i
        total -= area
        for k in range(n):
            a, b = cell[k], cell[(k + 1) % n]
            if (b[0] - a[0]) * (site[1] - a[1]) - (b[1] - a[1]) * (site[0] - a[0]) > 1e-4:
                return "cell %d does not hold its site" % i
    if abs(total - 4) > 1e-4:
        return "areas sum to %r" % total
    return None


def q(y):
    z = y - y * y
    r = f((0x5F3759DF - (bits(z) >> 1)) & 0xFFFFFFFF)
    r = r * (F(1.5) - F(0.5) * z * r * r)
    return f((0x7EEEEEEE - bits(r)) & 0xFFFFFFFF)


def weight(curve, x):
    y = F(1) - x
    base = curve & 3
    if base == 0:
        w = y
    elif base == 1:
        w = y * y
    elif base == 2:
        w = y * y * (F(3) - F(2) * y)
    else:
        w = q(y) if y <= F(0.5) else F(1) - q(y)
    return F(1) / w if curve > 3 else w


def check_curves(case):
    for curve, dbits, tbits, nbits, fbits in case["rows"]:
        d, t = f(dbits), abs(f(tbits))
        lo = F(0) if curve <= 3 else F(1e-11)
        x1 = min(max(d * t, lo), F(1))
        x2 = min(max((F(1) - d) * t, lo), F(1))
        a, b = weight(curve, x1), weight(curve, x2)
        if bits(a) != nbits or bits(b) != fbits:
            return "curve %d D %r t %r: (%r, %r) model (%r, %r)" % (
                curve, float(d), float(f(tbits)), float(f(nbits)), float(f(fbits)),
                float(a), float(b))
    return None


def main():
    cases = json.load(open(sys.argv[1]))
    failed = 0
    for i, case in enumerate(cases):
        check = {"radial": check_radial, "grid": check_grid, "curves": check_curves}[case["kind"]]
        message = check(case)
        if message:
            failed += 1
            print("case %d (%s): %s" % (i, case.get("name", case["kind"]), message))
    if failed:
        return 1
    print("ok %d" % len(cases))
    return 0


if __name__ == "__main__":
    with np.errstate(over="ignore", divide="ignore", invalid="ignore"):
        sys.exit(main())
