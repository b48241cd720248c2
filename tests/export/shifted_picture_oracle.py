#!/usr/bin/env python3
"""The frames of an export that shows a picture placed between pixels, at an opacity, over a lower
clip, against the coverage model: each target pixel takes every upper pixel weighted by the share
of the target pixel it covers, times the opacity, and the lower clip by the rest.

    shifted_picture_oracle.py LOWER UPPER OUTPUT X Y OPACITY FRAMES

LOWER and OUTPUT are decoded by ffmpeg as 320x240 BGRA, UPPER at its own size (ffprobe's). Prints
one line for each class of pixel (the top, bottom, left and right edges, the four corners, the
interior): its name, the mean and the largest absolute difference from the model in levels over
the colour bytes, the number of samples, and the largest difference's frame, row and column.
"""
import json
import math
import subprocess
import sys

import numpy as np

W, H = 320, 240


def size_of(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=width,height", "-of", "json", path], check=True, capture_output=True).stdout
    stream = json.loads(out)["streams"][0]
    return stream["width"], stream["height"]


def frames(path, count, width, height):
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-frames:v", str(count), "-f", "rawvideo",
         "-pix_fmt", "bgra", "-"],
        check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 4)[..., :3].astype(np.float64)


def shares(start, length, size):
    """shares[i, k]: the part of target pixel [i, i + 1) that source pixel k covers."""
    i = np.arange(size, dtype=np.float64)[:, None]
    k = np.arange(length, dtype=np.float64)[None, :]
    return np.clip(np.minimum(i + 1, start + k + 1) - np.maximum(i, start + k), 0, 1)


def main():
    lower_path, upper_path, output_path, x, y, opacity, count = sys.argv[1:]
    x, y, opacity, count = float(x), float(y), float(opacity), int(count)
    uw, uh = size_of(upper_path)
    lower = frames(lower_path, count, W, H)
    upper = frames(upper_path, count, uw, uh)
    out = frames(output_path, count, W, H)
    n = min(len(lower), len(upper), len(out))
    lower, upper, out = lower[:n], upper[:n], out[:n]
    wy, wx = shares(y, uh, H), shares(x, uw, W)
    covered = np.outer(wy.sum(axis=1), wx.sum(axis=1))[None, :, :, None]
    # (H x uh) . (uh x uw) . (uw x W) for each frame and colour byte.
    picture = np.einsum("yk,fkjc->fyjc", wy, upper, optimize=True)
    picture = np.einsum("xj,fyjc->fyxc", wx, picture, optimize=True)
    model = lower * (1 - opacity * covered) + opacity * picture

    x0, x1 = math.floor(x), math.ceil(x + uw) - 1
    y0, y1 = math.floor(y), math.ceil(y + uh) - 1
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

    difference = np.abs(out - model)
    for name, mask in classes.items():
        sel = np.broadcast_to(mask[None, :, :, None], difference.shape)
        worst = np.unravel_index(np.argmax(np.where(sel, difference, -1)), difference.shape)
        print(name, f"{np.mean(difference[sel]):.4f}", f"{np.max(difference[sel]):.4f}",
              np.count_nonzero(sel), *worst[:3])


if __name__ == "__main__":
    main()
