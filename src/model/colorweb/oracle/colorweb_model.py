#!/usr/bin/python3
"""A reference model of the colour web's colour mapping, written from the description of the web
(its build, its ranges with fades, the warp through the mesh, the output curves and the final mix),
independent of the program's code.

Usage: colorweb_model.py make SEED COUNT OUTDIR   writes COUNT random web documents web<k>.json
       colorweb_model.py check WEB.json BAKED.cube  maps the document's grid and compares it with
                                                   the baked file; prints the largest difference
"""
import json
import math
import random
import struct
import sys

PI = 3.1415927410125732
TWO_PI = 6.2831854820251465
DBL_MAX = 1.7976931348623157e308


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def clamp01(x):
    return min(1.0, max(0.0, x))


def snap7(v):
    return 0.0 if abs(v) < 1e-7 else v


def rgb_to_hsl(r, g, b):
    mx, mn = max(r, g, b), min(r, g, b)
    l = (mx + mn) / 2
    if mx == mn:
        return 0.0, 0.0, l
    d = mx - mn
    s = d / (mx + mn) if l < 0.5 else d / (2 - mx - mn)
    if mx == r:
        h = (g - b) / d + (6 if g < b else 0)
    elif mx == g:
        h = (b - r) / d + 2
    else:
        h = (r - g) / d + 4
    h /= 6
    return (0.0 if abs(h) < 1e-7 else h), s, l


def hsl_to_rgb(h, s, l):
    if s < 1e-6:
        return l, l, l
    q = l * (1 + s) if l < 0.5 else l + s - l * s
    p = 2 * l - q

    def channel(t):
        if t < 0:
            t += 1
        if t > 1:
            t -= 1
        if t < 1 / 6:
            return p + (q - p) * 6 * t
        if t < 0.5:
            return q
        if t < 2 / 3:
            return p + (q - p) * (2 / 3 - t) * 6
        return p

    return channel(h + 1 / 3), channel(h), channel(h - 1 / 3)


def merge_extras(values, extras):
    out = list(values)
    i = 0
    for e in extras:
        placed = False
        while i < len(out):
            if abs(e - out[i]) < 1e-5:
                i += 1
                placed = True
                break
            if e < out[i]:
                out.insert(i, e)
                placed = True
                break
            i += 1
        if not placed:
            out.append(e)
            i = len(out) - 1
    return out


class Point:
    def __init__(self, h, s):
        self.rx = snap7(math.sin(TWO_PI * h) * s)
        self.ry = snap7(math.cos(TWO_PI * h) * s)
        self.x, self.y, self.l = self.rx, self.ry, 0.0

    def move(self, h, s, l):
        self.x = snap7(math.sin(TWO_PI * h) * s)
        self.y = snap7(math.cos(TWO_PI * h) * s)
        self.l = l


class Web:
    def __init__(self, doc, stage):
        st = doc.get("stages", [{}])[stage]
        n = min(max(st.get("rays", 6), 0), 36)
        m = min(max(st.get("circles", 6), 0), 36)
        self.hues = merge_extras([k / n for k in range(n)], st.get("extraRays", []))
        radii = [(k + 1) * 1.2 / m for k in range(m)]
        if radii:
            radii[-1] = 1.2
        self.radii = merge_extras(radii, st.get("extraCircles", []))
        self.rays = [[Point(h, r) for r in self.radii] for h in self.hues] if self.radii else []
        self.centre = Point(0.0, 0.0)
        ids = st.get("changedPoints", [])
        for k, pid in enumerate(ids):
            h, s, l = st["changedHue"][k], st["changedSaturation"][k], st["changedLightness"][k]
            if pid == -1:
                self.centre.move(h, s, l)
            else:
                ray, idx = (pid >> 16) & 0xFFFF, pid & 0xFFFF
                self.rays[ray][idx].move(h, s, l)
        self.R = st.get("ranges", [0, 1, 0, 1, 0, 1])
        self.Fd = st.get("fades", [0] * 6)
        self.fade_width = st.get("hueFadeWidth", 0.0)
        self.coeff = doc.get("coefficients", [1, 0, 0, 0, 0, 0])

    # --- ranges
    def flags(self):
        R = self.R
        return (not (R[0] == 0 and R[1] == 1), not (R[2] == 0 and R[3] == 1),
                not (R[4] == 0 and R[5] == 1), R[1] >= R[0])

    def any_fade(self):
        F = self.Fd
        return self.fade_width > 0 or F[2] > 0 or F[3] > 0 or F[4] > 0 or F[5] > 0

    def widened(self, fades):
        R, Fd = self.R, self.Fd
        W = list(R) + [0.0, 0.0]
        if fades:
            W[0], W[1] = R[0] - Fd[0], R[1] + Fd[1]
            W[6], W[7] = min(W[0], W[1]), max(W[0], W[1])
            W[2], W[3] = R[2] - Fd[2], R[3] + Fd[3]
            W[4], W[5] = R[4] - Fd[4], R[5] + Fd[5]
        F = [DBL_MAX if f == 0 else 1 / f for f in Fd]
        return W, F

    def hard(self, h, s, l, fl):
        R = self.R
        hr, sr, lr, up = fl
        ok_h = (not hr) or ((R[0] <= h <= R[1]) if up else (h >= R[0] or h <= R[1]))
        return ok_h and ((not sr) or R[2] <= s <= R[3]) and ((not lr) or R[4] <= l <= R[5])

    def soft(self, h, s, l, fl, W, F, w):
        R, Fd = self.R, self.Fd
        hr, sr, lr, up = fl
        if W[0] < 0 or W[1] < 0:
            shift = -1.0
        elif W[0] > 1 or W[1] > 1:
            shift = 1.0
        else:
            shift = 0.0
        h_in = True
        if hr:
            if not up:
                a = b = 0.0
                if h < W[0]:
                    if h <= W[1]:
                        b = 1.0 if Fd[1] == 0 else W[1] - h
                else:
                    a = 1.0 if Fd[0] == 0 else h - W[0]
                h_in = h >= W[0] or h <= W[1]
                w[0] = max(clamp01(a * F[0]), clamp01(b * F[1]))
            else:
                if W[0] < 0 and h > R[0]:
                    if h > R[1]:
                        h += shift
                elif W[1] > 1:
                    if h < R[0]:
                        h += shift
                h_in = W[6] < h < W[7]
                w[0] = min(clamp01((h - W[0]) * F[0]), clamp01((W[1] - h) * F[1])) if h_in else 0.0
        s_in = (not sr) or W[2] <= s <= W[3]
        l_in = (not lr) or W[4] <= l <= W[5]
        inside = h_in and s_in and l_in
        if inside:
            if sr:
                a = 0.0 if s > R[3] else s - W[2]
                b = 0.0 if s < R[2] else W[3] - s
                w[1] = max(clamp01(a * F[2]), clamp01(b * F[3]))
            if lr:
                a = 0.0 if l > R[5] else l - W[4]
                b = 0.0 if l < R[4] else W[5] - l
                w[2] = max(clamp01(a * F[4]), clamp01(b * F[5]))
        return inside

    # --- warp
    @staticmethod
    def bary(px, py, A, B, C):
        d = A.rx * (B.ry - C.ry) + B.rx * (C.ry - A.ry) + C.rx * (A.ry - B.ry)
        la = (px * (B.ry - C.ry) + B.rx * (C.ry - py) + C.rx * (py - B.ry)) / d
        lb = (A.rx * (py - C.ry) + px * (C.ry - A.ry) + C.rx * (A.ry - py)) / d
        if abs(lb) < 1e-6:
            lb = 0.0
        if abs(la) < 1e-6:
            la = 0.0
        lc = 1 - la - lb
        if abs(lc) < 1e-6:
            lc = 0.0
        return la >= 0 and lb >= 0 and lc >= 0, (la, lb, lc)

    def warp(self, h, s, out, k, w):
        if not self.rays:
            return
        def unit(v):
            if abs(v) < 1e-5:
                return 0.0
            if abs(v - 1) < 1e-5:
                return 1.0
            return v
        px, py = unit(math.sin(TWO_PI * h) * s), unit(math.cos(TWO_PI * h) * s)
        n, m = len(self.rays), len(self.radii)
        lr, ur = n - 1, 0
        for i in range(1, n):
            if self.hues[i - 1] <= h <= self.hues[i]:
                lr, ur = i - 1, i
                break
        D, C = self.rays[lr], self.rays[ur]
        tri = None
        if s < self.radii[0]:
            ok, lam = self.bary(px, py, self.centre, D[0], C[0])
            tri = (self.centre, D[0], C[0])
            if not ok:
                ok, lam = self.bary(px, py, self.centre, D[1], C[1])
                tri = (self.centre, D[1], C[1])
        else:
            b, u = m - 2, m - 1
            for j in range(1, m):
                if self.radii[j - 1] <= s <= self.radii[j]:
                    b, u = j - 1, j
                    break
            if s == self.radii[u] and u < m - 1:
                b, u = b + 1, u + 1
            for cand in ((D[b], D[u], C[u]), (D[b], C[u], C[b])):
                ok, lam = self.bary(px, py, *cand)
                if ok:
                    tri = cand
                    break
            if tri is None and u < m - 1:
                # Beyond the outer chord of the cell: the first circle whose chord has the colour
                # on the centre's side.
                i = m - 1
                for c in range(u + 1, m):
                    ex, ey = px - D[c].rx, py - D[c].ry
                    cx, cy = C[c].rx - D[c].rx, C[c].ry - D[c].ry
                    if ex * cy - ey * cx > 0:
                        i = c
                        break
                b = i - 1
                for cand in ((D[b], C[i], C[b]), (D[b], D[i], C[i])):
                    ok, lam = self.bary(px, py, *cand)
                    if ok:
                        tri = cand
                        break
                if tri is None and -0.05 <= lam[2] <= 1.05:
                    tri = (D[b], D[i], C[i])
            if tri is None:
                raise RuntimeError("colour outside the mesh; the random webs keep six rays or more")
        A, B, Cc = tri
        la, lb, lc = lam
        qx = la * A.x + lb * B.x + lc * Cc.x
        qy = la * A.y + lb * B.y + lc * Cc.y
        r2 = math.hypot(qx, qy)
        new_hue = (math.atan2(-qx, -qy) + PI) / TWO_PI
        hh = out[0] + (new_hue - h)
        if hh >= 1:
            hh -= 1
        elif hh < 0:
            hh += 1
        hh = clamp01(hh)
        if hh < 1e-7:
            hh = 0.0
        out[0] = hh
        out[1] = clamp01(k * (out[1] + w[1] * (r2 - s)))
        out[2] = clamp01(out[2] + w[2] * (la * A.l + lb * B.l + lc * Cc.l))

    # --- curves
    def curves(self):
        _, T, G, Cn, B, N = self.coeff
        v = [i + 100 * B if B != 0 else float(i) for i in range(256)]
        if Cn != 0:
            f = 255 ** Cn if Cn > 0 else Cn + 1
            v = [(x - 127.5) * f + 127.5 for x in v]
        if G != 0:
            if G <= -1:
                v = [0.0] * 256
            else:
                e = 1 / max(0.01, G + 1) if G <= 0 else 1 / 255 ** G
                v = [max(0.0, x) ** e * 255 / 255 ** e for x in v]
        if T == 0 and N == 0:
            c = [f32(clamp01(x / 255)) for x in v]
            return [c, c, c]
        t = T / 2.55
        s1, s2, s3 = (1 + 0.140625 * N) / 255, (1 - 0.0546875 * N) / 255, (1 + 0.109375 * N) / 255
        return [[f32(clamp01(x * s1 + 0.3 * t)) for x in v],
                [f32(clamp01(x * s2 + 0.05 * t)) for x in v],
                [f32(clamp01(x * s3 - 0.2 * t)) for x in v]]


def look(curve, x):
    return curve[int(min(255, max(0, round(x * 255))))]


def map_stage(web, rgb, last, cache):
    k = web.coeff[0] if last else 1.0
    use_curves = last and any(c != 0 for c in web.coeff[1:6])
    if use_curves and "curves" not in cache:
        cache["curves"] = web.curves()
    cv = cache.get("curves")
    h, s, l = rgb_to_hsl(*rgb)
    w = [1.0, 1.0, 1.0]
    fl = web.flags()
    if fl[0] or fl[1] or fl[2]:
        if web.any_fade():
            W, F = web.widened(True)
            inside = web.soft(h, s, l, fl, W, F, w)
        else:
            inside = web.hard(h, s, l, fl)
        if not inside:
            if k == 1.0 and not use_curves:
                return list(rgb)
            out = hsl_to_rgb(h, s * k, l)
            return [look(cv[i], out[i]) for i in range(3)] if use_curves else [f32(c) for c in out]
    hsl = [h, s, l]
    web.warp(h, s, hsl, k, w)
    mapped = hsl_to_rgb(*hsl)
    res = list(rgb)
    if sum(abs(mapped[i] - rgb[i]) for i in range(3)) > 1e-6:
        res = [(1 - w[0]) * rgb[i] + w[0] * mapped[i] for i in range(3)]
    if use_curves:
        return [look(cv[i], res[i]) for i in range(3)]
    return [f32(c) for c in res]


def make(seed, count, outdir):
    rng = random.Random(seed)
    for k in range(count):
        stages = []
        for _ in range(rng.randint(1, 3)):
            rays, circles = rng.randint(6, 14), rng.randint(2, 10)
            st = {"rays": rays, "circles": circles}
            ids, hs, ss, ls = [], [], [], []
            for ray in range(rays):
                for idx in range(circles - 1):
                    if rng.random() < 0.25:
                        h0, r0 = ray / rays, (idx + 1) * 1.2 / circles
                        ids.append((ray << 16) | idx)
                        hs.append((h0 + rng.uniform(-0.4, 0.4) / rays) % 1.0)
                        ss.append(max(0.0, min(1.0, r0 + rng.uniform(-0.5, 0.5) * 1.2 / circles)))
                        ls.append(rng.uniform(-0.5, 0.5))
            if rng.random() < 0.3:
                ids.append(-1)
                hs.append(rng.random())
                ss.append(rng.uniform(0, 0.5 * 1.2 / circles))
                ls.append(rng.uniform(-0.3, 0.3))
            st.update(changedPoints=ids, changedHue=hs, changedSaturation=ss, changedLightness=ls,
                      pinnedPoints=[i for i in ids if i != -1])
            if rng.random() < 0.5:
                lo, hi = rng.random(), rng.random()
                slo = rng.uniform(0, 0.5)
                llo = rng.uniform(0, 0.4)
                width, balance = rng.uniform(0, 0.1), rng.random()
                st["ranges"] = [lo, hi, slo, rng.uniform(slo, 1), llo, rng.uniform(llo, 1)]
                st["hueFadeWidth"], st["hueFadeBalance"] = width, balance
                st["fades"] = [(1 - balance) * width, balance * width, rng.uniform(0, 0.1),
                               rng.uniform(0, 0.1), rng.uniform(0, 0.1), rng.uniform(0, 0.1)]
            stages.append(st)
        coeff = [1, 0, 0, 0, 0, 0]
        if rng.random() < 0.6:
            coeff = [rng.uniform(0.3, 1.5)] + [rng.uniform(-0.5, 0.5) for _ in range(5)]
        doc = {"size": 17, "stages": stages, "coefficients": coeff}
        with open(f"{outdir}/web{k}.json", "w") as f:
            json.dump(doc, f)


def read_cube(path):
    n, vals = 0, []
    for line in open(path).read().splitlines():
        if line.startswith("LUT_3D_SIZE"):
            n = int(line.split()[1])
        elif n and line.strip() and not line.startswith("#") and not line[0].isalpha():
            vals.append([float(v) for v in line.split()[:3]])
    return n, vals


def check(web_json, cube):
    doc = json.load(open(web_json))
    n, vals = read_cube(cube)
    webs = [Web(doc, s) for s in range(len(doc["stages"]))]
    caches = [{} for _ in webs]
    worst = 0.0
    i = 0
    for b in range(n):
        for g in range(n):
            for r in range(n):
                rgb = [f32(r / (n - 1)), f32(g / (n - 1)), f32(b / (n - 1))]
                for si, web in enumerate(webs):
                    rgb = map_stage(web, rgb, si + 1 == len(webs), caches[si])
                worst = max(worst, max(abs(rgb[c] - vals[i][c]) for c in range(3)))
                i += 1
    print(f"{worst:.3g}")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    else:
        check(sys.argv[2], sys.argv[3])
