#!/usr/bin/env python3
"""The weights with which an object of one flat colour, placed between pixels at a given opacity,
shows over the lower clip in an exported file, measured against a bilinear model of the shifted
object: each target pixel gets the object's colour weighted by opacity x the share of the pixel
the shifted object covers.

    fractional_edges_oracle.py LOWER OUTPUT B,G,R X Y WIDTH HEIGHT OPACITY FRAMES

LOWER and OUTPUT are decoded by ffmpeg as 320x240 BGRA. Prints one line for each class of pixel
(the top, bottom, left and right edges, the four corners, the interior): its name, the mean weight
measured, the model's, the largest difference of a single pixel and the number of samples, over
the channels where the object's colour and the lower clip's differ by at least 60 levels.
"""
import math
import subprocess
import sys

import numpy as np

W, H = 320, 240


def frames(path, count):
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-frames:v", str(count), "-f", "rawvideo",
         "-pix_fmt", "bgra", "-"],
        check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, H, W, 4).astype(np.float64)


def coverage(start, length, size):
    """The share of each pixel [i, i + 1) that [start, start + length) covers."""
    i = np.arange(size, dtype=np.float64)
    return np.clip(np.minimum(i + 1, start + length) - np.maximum(i, start), 0, 1)


def main():
    lower_path, output_path, colour, x, y, w, h, opacity, count = sys.argv[1:]
    colour = np.array([float(c) for c in colour.split(",")])
    x, y, w, h, opacity = float(x), float(y), float(w), float(h), float(opacity)
    lower = frames(lower_path, int(count))[..., :3]
    out = frames(output_path, int(count))[..., :3]
    model = opacity * np.outer(coverage(y, h, H), coverage(x, w, W))

    x0, x1 = math.floor(x), math.ceil(x + w) - 1
    y0, y1 = math.floor(y), math.ceil(y + h) - 1
    classes = {name: np.zeros((H, W), bool) for name in
               ("top", "bottom", "left", "right", "corners", "interior")}
    classes["top"][y0, x0 + 1:x1] = True
    classes["bottom"][y1, x0 + 1:x1] = True
    classes["left"][y0 + 1:y1, x0] = True
    classes["right"][y0 + 1:y1, x1] = True
    for cy in (y0, y1):
        for cx in (x0, x1):
            classes["corners"][cy, cx] = True
    classes["interior"][y0 + 1:y1, x0 + 1:x1] = True

    difference = colour - lower
    usable = np.abs(difference) >= 60
    measured = np.where(usable, (out - lower) / np.where(usable, difference, 1), np.nan)
    expected = np.broadcast_to(model[None, :, :, None], measured.shape)
    for name, mask in classes.items():
        sel = np.broadcast_to(mask[None, :, :, None], measured.shape) & usable
        print(name, f"{np.mean(measured[sel]):.4f}", f"{np.mean(expected[sel]):.4f}",
              f"{np.max(np.abs(measured[sel] - expected[sel])):.4f}", np.count_nonzero(sel))


if __name__ == "__main__":
    main()
