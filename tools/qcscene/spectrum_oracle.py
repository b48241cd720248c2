#!/usr/bin/env python3
"""Independent numpy model of the spectrum analyser's band values.

usage: spectrum_oracle.py DUMP.json PCM RATE CHANNELS FFT BANDS WINDOW WLEN PEAK MAG BINW BANDW
                          DIST MAXF ACC STEP CHANNEL FRAMES

Follows the analyser's steps: per block of N frames the saturated channel sum (or one channel),
a window (numpy's symmetric windows; Kaiser numpy's kaiser(L, 1.0)) over the first L samples,
numpy's rfft divided by N, bins 1..N/2 as log10(power + 1), log10(|X| + 1), power or |X|, bin
weights, a linear or human band mapping, maximum or mean per band, band weights and the
smoothing. Compares with DUMP (qcscene spectrum-bands) within 1e-4 relative, 1e-6 absolute.
"""
import json
import math
import sys

import numpy as np

SCALE = {0: 8.428840, 1: 4.214420}


def window(kind, n, length):
    length = n if length <= 0 or length > n else length
    w = np.zeros(n)
    if kind == 5:
        w[:length] = np.kaiser(length, 1.0)
    elif kind in (1, 2, 3, 4) and length >= 3:
        w[:length] = {1: np.blackman, 2: np.bartlett, 3: np.hamming, 4: np.hanning}[kind](length)
    else:
        w[:length] = 1.0
    return w


def band_table(rate, n, bands, edges, percents, ref, limit, flags):
    bins = n // 2
    counts, adv = [0] * bands, [0] * bands
    fs, fp = 1.0, 1.0
    if ref >= 0 and ref != rate:
        if ref < rate:
            lower, total = 0.0, 0.0
            for e, p in zip(edges, percents):
                k = float(round_half_away(p / 100.0 * bands))
                if e > ref:
                    total += math.trunc((ref - lower) / (e - lower) * k)
                    break
                total += k
                lower = e
            fp = total / bands
        else:
            fs = ref / (rate if limit < 1 else limit)
    w = (rate // 2) / bins
    index, freq, clipped, lower = 0, 0.0, False, 0.0
    for r, (e, p) in enumerate(zip(edges, percents)):
        span = (e - lower) * fp * fs
        k = bands - index if r == len(edges) - 1 else int(round_half_away(p / 100.0 * bands))
        k = max(0, min(k, bands - index))
        step = span / max(1, k)
        last = -1
        for j in range(k):
            b = min(index, bands - 1)
            cnt = int(step * (j + 1) / w) - int(step * j / w)
            if clipped:
                counts[b], adv[b] = 0, cnt
            elif cnt == 0:
                counts[b], adv[b] = 1, 0
            else:
                counts[b] = adv[b] = int(cnt * fs)
            freq += math.trunc(step * fs)
            if (flags & 2) and freq > rate / 2:
                clipped = True
            last = b
            index += 1
        if not clipped and last >= 0:
            counts[last] += int(span / w) - int(step * k / w)
        lower = e
    return counts, adv


def round_half_away(x):
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def main(a):
    dump = json.load(open(a[0]))
    raw = np.fromfile(a[1], dtype="<i2").astype(np.int64)
    rate, ch, n, bands, wkind, wlen, peak, mag, binw, bandw = map(int, a[2:12])
    dist, maxf, acc, step, channel, frames = a[12], float(a[13]), int(a[14]), float(a[15]), int(a[16]), int(a[17])
    bins = n // 2
    win = window(wkind, n, wlen)
    bin_weights = None
    if binw != 0:
        i = np.arange(bins)
        bin_weights = (i + 1.0) if binw == 1 else np.log(i + 2.0) if binw == 3 else np.ones(bins)
    ref = 44100.0
    custom = dist == "human"
    edges, percents = [800.0, 6400.0, 22050.0], [20.0, 40.0, 40.0]
    ipb = max(1, bins // bands)
    fpb = bins / bands
    max_linear, rest = 0x7FFFFFFF, False
    sipb, sfpb = ipb, fpb
    if maxf >= 1:
        e = maxf / ref
        sipb = max(1, round_half_away(ipb * e))
        sfpb = e * fpb
        if maxf > ref:
            if not custom:
                max_linear, rest = round_half_away(bands / e - 1), True
        elif not custom:
            max_linear = round_half_away(bands / e)
        table_ref, table_limit = maxf, ref if maxf > ref else maxf
    else:
        table_ref, table_limit = ref, ref
    counts = adv = None
    if custom:
        counts, adv = band_table(rate, n, bands, edges, percents, table_ref, table_limit, 1)

    def band_freq(i):
        if not custom:
            return i * rate / bands
        return 2.0 * rate / n * sum(counts[:i])

    weights = np.ones(bands)
    for i in range(bands):
        f = band_freq(i)
        shaped = 1.0
        if f <= 1000:
            shaped = min(1.0, f / 1000 + 0.5)
        elif f >= 12000:
            shaped = min(1.0, max(1.0, rate - f) / max(1.0, rate - 12000) + 0.5)
        lg = math.log(i + 2)
        weights[i] = {1: shaped, 3: lg, 4: shaped * lg}.get(bandw, 1.0)
    full_scale = SCALE.get(mag, {2: 5e6 if wkind else 8e6, 3: 2000.0 if wkind else 3500.0}.get(mag, 8.428840))
    limit = np.float32(full_scale) * np.float32(step)

    def measure(m, first, count):
        first = max(0, min(first, bins))
        count = max(0, min(count, bins - first))
        if count == 0:
            return 0.0
        part = m[first : first + count]
        return float(part.mean() if peak == 1 else part.max())

    prev = np.zeros(bands)
    vel = np.zeros(bands)
    out = []
    for f in range(frames):
        block = raw[f * n * ch : (f + 1) * n * ch]
        if block.size < n * ch:
            continue
        block = block.reshape(n, ch)
        x = np.clip(block.sum(axis=1), -32768, 32767) if channel < 0 else block[:, channel]
        # The samples and the window are single-precision rows multiplied in single precision.
        xw = (x.astype(np.float32) * win.astype(np.float32)).astype(np.float64)
        spec = np.fft.rfft(xw) / n
        s = spec[1 : bins + 1]
        p = s.real ** 2 + s.imag ** 2
        # The offset is added in single precision, as the analyser adds it: for small values that
        # rounding is the larger part of the result's error.
        one = np.float32(1.0)
        m = {
            0: np.log10((p.astype(np.float32) + one).astype(np.float64)),
            1: np.log10((np.sqrt(p).astype(np.float32) + one).astype(np.float64)),
            2: p,
            3: np.sqrt(p),
        }.get(mag, np.log10((p.astype(np.float32) + one).astype(np.float64)))
        if bin_weights is not None:
            m = m * bin_weights
        v = np.zeros(bands)
        if not custom:
            regular = min(max_linear, bands)
            pos = 0.0
            for j in range(regular):
                v[j] = measure(m, int(pos), sipb) * weights[j]
                pos += np.float32(sfpb)
            if rest and regular < bands:
                first = regular * sipb
                v[regular] = measure(m, first, bins - first) * weights[regular]
        else:
            pos = 0
            for i in range(bands):
                if counts[i] > 0:
                    v[i] = measure(m, pos, counts[i]) * weights[i]
                pos += adv[i]
        if acc == 1:
            d = np.clip(v - prev, -limit, limit)
            v = prev + d
            prev = v.copy()
        elif acc == 2:
            d = v - prev
            for i in range(bands):
                if d[i] > 0:
                    vel[i] = min(1.0, vel[i] + step) if vel[i] >= 0 else 0.0
                else:
                    vel[i] = max(-1.0, vel[i] - step) if vel[i] <= 0 else 0.0
            v = prev + np.abs(d) * vel
            prev = v.copy()
        out.append(v)
    got = [np.array(fr) for fr in dump["frames"]]
    bad = []
    if len(got) != len(out):
        bad.append(f"{len(got)} frames, model {len(out)}")
    for k, (g, w) in enumerate(zip(got, out)):
        diff = np.abs(g - w)
        tol = np.maximum(1e-4 * np.abs(w), 1e-6)
        if np.any(diff > tol):
            i = int(np.argmax(diff - tol))
            bad.append(f"frame {k} band {i}: {g[i]} vs model {w[i]}")
    if wkind or dump["window"]:
        if np.max(np.abs(np.array(dump["window"]) - win)) > 1e-6:
            bad.append("window differs")
    if bin_weights is not None and np.max(np.abs(np.array(dump["bin_weights"]) - bin_weights)) > 1e-5 * bins:
        bad.append("bin weights differ")
    if np.max(np.abs(np.array(dump["band_weights"]) - weights)) > 1e-6:
        bad.append("band weights differ")
    if custom and (dump["counts"] != counts or dump["advances"] != adv):
        bad.append(f"band table {dump['counts']} / {dump['advances']} vs {counts} / {adv}")
    for b in bad[:6]:
        print(b)
    print(f"{len(out)} frames of {bands} bands compared")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
