#!/usr/bin/python3
"""A model of the YUV chroma key in numpy single precision, written from the keying rules.

Input (little endian): int32 case count, width, height; width * height source pixels (uint32,
bytes B, G, R, A, row 0 first); then per case int32 key type, adaptive alpha, blend, minimum
thresholds flag, no-maximum flag, kernel size, colour count, the three minimum and three maximum
thresholds, the keyed alpha (opacity on 0..255), a flag; float32 similarity and blend value; the
colour count's uint32 key entries, or with the flag set (key type 2) the mask image's B, G, R, A
pixels, which the model turns into V, U, Y entries itself.
Output: per case the keyed and cross-faded target, width * height uint32.
"""
import struct
import sys

import numpy as np

F = np.float32


def differences(src, key_type, entries):
    """Squared Y, U, V differences (minima for key types 1 and 2) and S = dU^2 + dV^2."""
    b = (src & 0xFF).astype(np.int64)
    g = ((src >> 8) & 0xFF).astype(np.int64)
    r = ((src >> 16) & 0xFF).astype(np.int64)
    empty = np.full(src.shape, 65536, dtype=np.int64)
    if len(entries) == 0:
        return empty, empty.copy(), empty.copy(), empty.copy()
    if key_type == 2:
        py = (7471 * b + 38470 * g + 19595 * r) >> 16
        pu = (32768 * (b + 255) - 11058 * r - 21710 * g) >> 16
        pv = (32768 * (r + 255) - 5329 * b - 27439 * g) >> 16
    diffs = []
    for e in entries:
        kb, kg, kr = e & 0xFF, (e >> 8) & 0xFF, (e >> 16) & 0xFF
        if key_type == 2:
            ev, eu, ey = kb, kg, kr
            dy, du, dv = py - ey, pu - eu, pv - ev
        else:
            # Each difference is floored once: weights of (pixel - key) in 16.16.
            dy = ((r - kr) * 19595 + (g - kg) * 38470 + (b - kb) * 7471) >> 16
            du = ((kr - r) * 11058 + (kg - g) * 21710 + (b - kb) * 32768) >> 16
            dv = ((r - kr) * 32768 + (kg - g) * 27439 + (kb - b) * 5329) >> 16
        diffs.append((dy * dy, du * du, dv * dv, du * du + dv * dv))
    if key_type == 0:
        return diffs[0]
    y2, u2, v2, s = empty, empty.copy(), empty.copy(), empty.copy()
    for dy2, du2, dv2, ds in diffs:
        y2 = np.minimum(y2, dy2)
        u2 = np.minimum(u2, du2)
        v2 = np.minimum(v2, dv2)
        s = np.minimum(s, ds)
    return y2, u2, v2, s


def mask_entry(p):
    """A mask pixel as a key-type-2 entry: V, U, Y in bytes 0, 1, 2, alpha kept."""
    b, g, r, a = p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24
    y = (7471 * b + 38470 * g + 19595 * r) // 65536
    u = (32768 * (b + 255) - 11058 * r - 21710 * g) // 65536
    v = (32768 * (r + 255) - 5329 * b - 27439 * g) // 65536
    return v | u << 8 | y << 16 | a << 24


def window_mean(dist, ks):
    """Mean over the ks x ks window, zeros beyond the image, rows top to bottom and each row
    left to right into one float32 sum."""
    h = ks // 2
    rows, cols = dist.shape
    padded = np.zeros((rows + 2 * h, cols + 2 * h), dtype=F)
    padded[h:h + rows, h:h + cols] = dist
    acc = np.zeros((rows, cols), dtype=F)
    for i in range(ks):
        for j in range(ks):
            acc = (acc + padded[i:i + rows, j:j + cols]).astype(F)
    return (acc / F(ks * ks)).astype(F)


def truncate(t):
    out = np.full(t.shape, -2147483648, dtype=np.int64)
    ok = np.isfinite(t) & (t > F(-2147483904.0)) & (t < F(2147483648.0))
    out[ok] = np.trunc(t[ok]).astype(np.int64)
    return out


def key(src, c):
    y2, u2, v2, s = differences(src, c["key"], c["colours"])
    alpha = ((src >> 24) & 0xFF).astype(np.int64)
    out_alpha = alpha.copy()
    settled = np.zeros(src.shape, dtype=bool)
    sq = lambda t: np.int64(t) * np.int64(t)
    if c["mn"]:
        lower = (y2 <= sq(c["min"][0])) & (u2 <= sq(c["min"][1])) & (v2 <= sq(c["min"][2]))
        out_alpha[lower] = 0
        settled |= lower
    if c["aa"]:
        if not c["nx"]:
            up = [max(sq(c["max"][i]), sq(c["min"][i])) for i in range(3)]
            outside = (y2 > up[0]) | (u2 > up[1]) | (v2 > up[2])
            settled |= outside
        dist = np.sqrt(s.astype(F)).astype(F)
        mean = dist if c["ks"] == 1 else window_mean(dist, c["ks"])
        band = ~settled
        sim = F(c["similarity"])
        if not c["bl"]:
            cut = band & (sim >= mean)
            out_alpha[cut] = 0
        elif not (np.isnan(sim) or np.isnan(F(c["blend"]))):
            start = F(sim * F(255.0))
            reciprocal = F(F(1.0) / F(F(c["blend"]) * F(255.0)))
            t = (mean - start).astype(F)
            t = (t * alpha.astype(F)).astype(F)
            t = (t * reciprocal).astype(F)
            n = np.clip(truncate(t), 0, 255)
            out_alpha[band] = n[band]
    keyed = (src & 0x00FFFFFF).astype(np.int64) | (out_alpha << 24)
    ka = c["ka"]
    if ka == 255:
        return keyed.astype(np.uint32)
    out = np.zeros(src.shape, dtype=np.int64)
    for shift in (0, 8, 16, 24):
        sb = (src.astype(np.int64) >> shift) & 0xFF
        db = (keyed >> shift) & 0xFF
        p = (255 - ka) * sb + ka * db + 128
        out |= np.minimum((p + (p >> 8)) >> 8, 255) << shift
    return out.astype(np.uint32)


def main():
    data = open(sys.argv[1], "rb").read()
    count, width, height = struct.unpack_from("<3i", data, 0)
    pos = 12
    src = np.frombuffer(data, dtype="<u4", count=width * height, offset=pos).reshape(height, width)
    pos += 4 * width * height
    out = []
    for _ in range(count):
        v = struct.unpack_from("<15i2f", data, pos)
        pos += 68
        n = v[6]
        colours = [int(x) for x in np.frombuffer(data, dtype="<u4", count=n, offset=pos)]
        pos += 4 * n
        if v[14]:
            colours = [mask_entry(p) for p in colours]
        c = dict(key=v[0], aa=v[1], bl=v[2], mn=v[3], nx=v[4], ks=v[5], colours=colours,
                 min=v[7:10], max=v[10:13], ka=v[13], similarity=v[15], blend=v[16])
        out.append(key(src, c).astype("<u4").tobytes())
    open(sys.argv[2], "wb").write(b"".join(out))


if __name__ == "__main__":
    main()
