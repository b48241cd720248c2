#!/usr/bin/env python3
"""The picture's travel between consecutive frames of video files, by phase correlation.

usage: frame_shift.py VIDEO...

Prints one line per file: the mean, the median and the largest length in pixels of the shift that
carries each frame onto the next (the peak of the normalised cross-power spectrum of the two
frames' luma, each under a Hann window), and the number of frame pairs. Frames wider than 1280
pixels are measured at half size (shifts to within 2 pixels).
"""
import subprocess
import sys

import numpy as np


def frames(path):
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", path],
                           capture_output=True, text=True, check=True)
    w, h = (int(v) for v in probe.stdout.strip().split(",")[:2])
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                          "gray", "-"], capture_output=True, check=True).stdout
    video = np.frombuffer(raw, np.uint8).reshape(-1, h, w).astype(np.float64)
    if w <= 1280:
        return video, 1
    video = video[:, :h // 2 * 2, :w // 2 * 2]
    return (video[:, 0::2, 0::2] + video[:, 1::2, 0::2] + video[:, 0::2, 1::2] +
            video[:, 1::2, 1::2]) / 4, 2


def shifts(video, scale):
    n, h, w = video.shape
    window = np.outer(np.hanning(h), np.hanning(w))
    spectra = [np.fft.rfft2((f - f.mean()) * window) for f in video]
    out = []
    for a, b in zip(spectra, spectra[1:]):
        cross = b * np.conj(a)
        cross /= np.abs(cross) + 1e-12
        surface = np.fft.irfft2(cross, s=(h, w))
        y, x = np.unravel_index(np.argmax(surface), surface.shape)
        y = y - h if y > h // 2 else y
        x = x - w if x > w // 2 else x
        out.append(np.hypot(x, y) * scale)
    return np.array(out)


for path in sys.argv[1:]:
    s = shifts(*frames(path))
    print(f"{path} mean {s.mean():.2f} median {np.median(s):.2f} max {s.max():.2f} pairs {len(s)}")
