#!/usr/bin/env python3
"""Measurements of audio-mix output against its source, with numpy alone.

usage: audio_effect_oracle.py tones SRC OUT F...    level change (dB) of each tone F, Hann-windowed FFT
                                                    over 1-4 s, the largest of the 5 bins around it
       audio_effect_oracle.py diff SRC OUT          RMS (dBFS) of OUT - SRC over 0.1-4.9 s
       audio_effect_oracle.py peaks OUT LIMIT       "index ratio" of every sample whose magnitude is
                                                    above LIMIT, the ratio to the first one
       audio_effect_oracle.py zone SRC OUT FROM TO  the largest |OUT - SRC| before FROM and from TO
                                                    on (s), the RMS (dBFS) of OUT - SRC inside, the
                                                    largest step between neighbours of OUT
       audio_effect_oracle.py same A B FROM [TO]    the largest |A - B| from FROM ms (to TO ms),
                                                    and the length of B less that of A (samples)
       audio_effect_oracle.py peak OUT FROM TO      the strongest frequency over FROM-TO s (Hann-
                                                    windowed FFT), and 440 Hz's level below it (dB)
       audio_effect_oracle.py last OUT LIMIT        the time (s) of the last sample above LIMIT
"""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return w.getframerate(), data.reshape(-1, w.getnchannels())


def level(x, rate, f):
    x = x[rate:4 * rate, 0]
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(round(f * len(x) / rate))
    return 20 * np.log10(spectrum[k - 2:k + 3].max() + 1e-12)


def dbfs(d):
    return 20 * np.log10(np.sqrt(np.mean(d ** 2)) / 32768 + 1e-12)


def main(argv):
    if argv[1] == "tones":
        rate, src = read(argv[2])
        _, out = read(argv[3])
        print(" ".join("%.3f" % (level(out, rate, float(f)) - level(src, rate, float(f))) for f in argv[4:]))
    elif argv[1] == "diff":
        rate, src = read(argv[2])
        _, out = read(argv[3])
        a, b = int(0.1 * rate), int(4.9 * rate)
        print("%.2f" % dbfs(out[a:b] - src[a:b]))
    elif argv[1] == "peaks":
        _, out = read(argv[2])
        x = out[:, 0]
        where = np.nonzero(np.abs(x) > float(argv[3]))[0]
        for i in where:
            print(i, "%.4f" % (x[i] / x[where[0]]))
    elif argv[1] == "zone":
        rate, src = read(argv[2])
        _, out = read(argv[3])
        a, b = int(float(argv[4]) * rate), int(float(argv[5]) * rate)
        outside = np.concatenate([np.abs(out[:a] - src[:a]).ravel(), np.abs(out[b:] - src[b:]).ravel()])
        print("%.1f %.2f %.1f" % (outside.max(), dbfs(out[a:b] - src[a:b]), np.abs(np.diff(out, axis=0)).max()))
    elif argv[1] == "same":
        rate, a = read(argv[2])
        _, b = read(argv[3])
        skip = int(float(argv[4]) * rate / 1000)
        n = min(len(a), len(b))
        if len(argv) > 5:
            n = min(n, int(float(argv[5]) * rate / 1000))
        print("%d %d" % (np.abs(a[skip:n] - b[skip:n]).max(), len(b) - len(a)))
    elif argv[1] == "peak":
        rate, out = read(argv[2])
        a, b = int(float(argv[3]) * rate), int(float(argv[4]) * rate)
        x = out[a:b, 0]
        spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
        freqs = np.fft.rfftfreq(len(x), 1.0 / rate)
        k = spectrum.argmax()
        near = np.abs(freqs - 440) <= 2
        print("%.2f %.1f" % (freqs[k], 20 * np.log10(spectrum[k] / (spectrum[near].max() + 1e-12))))
    elif argv[1] == "last":
        rate, out = read(argv[2])
        loud = np.nonzero(np.abs(out).max(axis=1) > float(argv[3]))[0]
        print("%.5f" % ((loud[-1] + 1) / rate if len(loud) else 0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
