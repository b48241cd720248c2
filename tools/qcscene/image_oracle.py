#!/usr/bin/python3
"""Checks the "image" fixture against independent tools.

Usage: image_oracle.py QCSCENE PROPSETDUMP WORKDIR
Pictures: Pillow reads the fixture's PNG files as made; the 1:1 object's picture equals Pillow's
decode of pic.png byte for byte; the fitted object's picture is the 160 x 80 band of its square
(rows 40..119) and equals ImageMagick's `-resize 160x80!` within a mean of 2 levels; the cut SVG
equals librsvg's drawing at 200 x 200 cropped to 160 x 160 at (20, 20) (mean <= 2, 99 % within 8);
the stretched alpha.png keeps white colour wherever alpha > 0. Storage: `qcscene resave` keeps every
object's storage as `qcscene dump` lists it; propsetdump shows the image section's keys without the
blurred-background and cut-border keys at their defaults. Prints "ok" at the end.
"""
import io
import os
import subprocess
import sys

import numpy as np
from PIL import Image

QCSCENE, PROPSETDUMP, WORK = sys.argv[1:4]
IMAGE = "{CD628679-2F88-4CC3-A47D-AADD391ACE7C}"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(*args):
    return subprocess.run([QCSCENE, *args], check=True, capture_output=True, text=True).stdout


def picture(project, object_id):
    out = os.path.join(WORK, "p%s.bgra" % object_id)
    w, h, x, y = map(int, run("render", "--project", project, "--frame", "0", "--picture",
                              str(object_id), "--out", out).split())
    return np.fromfile(out, dtype=np.uint8).reshape(h, w, 4), x / 4096.0, y / 4096.0


def bgra(rgba):
    return rgba[..., [2, 1, 0, 3]]


def tool_png(args):
    data = subprocess.run(args, check=True, capture_output=True).stdout
    return np.asarray(Image.open(io.BytesIO(data)).convert("RGBA"))


os.makedirs(WORK, exist_ok=True)
ids = [int(line.split()[0]) for line in run("make-fixture", "image", WORK).split("\n") if line]
check(len(ids) == 4, "four objects: %s" % ids)
plain, fitted, svg, stretched = ids[:4]
project = os.path.join(WORK, "image.vproj")

# The pictures as written.
pic = np.asarray(Image.open(os.path.join(WORK, "pic.png")).convert("RGBA"))
check(pic.shape == (100, 200, 4), "pic.png size %s" % (pic.shape,))
check((pic[:, :100] == [255, 0, 0, 255]).all() and (pic[:, 100:] == [0, 0, 255, 255]).all(),
      "pic.png halves")
alpha = np.asarray(Image.open(os.path.join(WORK, "alpha.png")).convert("RGBA"))
check((alpha[..., :3] == 255).all(), "alpha.png white")
check((alpha[:, :, 3] == (255 * np.arange(64) // 63)[None, :]).all(), "alpha.png ramp")

# 1:1: the decoded picture itself.
p, x, y = picture(project, plain)
check((x, y) == (10, 10), "1:1 placed at %s" % ((x, y),))
check(p.shape == (100, 200, 4) and np.array_equal(p, bgra(pic)), "1:1 differs from Pillow")

# Fitted into the square: the 160 x 80 band from row 40, as ImageMagick resizes it.
p, x, y = picture(project, fitted)
check((x, y, p.shape[1], p.shape[0]) == (230, 50, 160, 80), "fitted band %s" % ((x, y, p.shape),))
check((p[..., 3] == 255).all(), "fitted band not opaque")
im = tool_png(["convert", os.path.join(WORK, "pic.png"), "-resize", "160x80!", "png:-"])
if p.shape == (80, 160, 4):
    delta = np.abs(p[..., :3].astype(int) - bgra(im)[..., :3].astype(int))
    print("fitted: mean |d| %.3f" % delta.mean())
    check(delta.mean() <= 2, "fitted mean |d| %.3f" % delta.mean())

# The SVG cut by 10 on each side: a 160 x 160 window of the drawing at 200 x 200.
p, x, y = picture(project, svg)
check((x, y, p.shape[1], p.shape[0]) == (410, 10, 160, 160), "svg placement %s" % ((x, y, p.shape),))
rsvg = subprocess.run(["rsvg-convert", "-w", "200", "-h", "200", os.path.join(WORK, "pic.svg")],
                      check=True, capture_output=True).stdout
ref = np.asarray(Image.open(io.BytesIO(rsvg)).convert("RGBA"))[20:180, 20:180]
if p.shape == (160, 160, 4):
    delta = np.abs(p.astype(int) - bgra(ref).astype(int))
    within = (delta.max(axis=2) <= 8).mean()
    print("svg: mean |d| %.3f, within 8: %.4f" % (delta.mean(), within))
    check(delta.mean() <= 2, "svg mean |d| %.3f" % delta.mean())
    check(within >= 0.99, "svg within 8: %.4f" % within)

# Stretched with straight alpha: white wherever anything shows.
p, x, y = picture(project, stretched)
check((x, y, p.shape[1], p.shape[0]) == (10, 200, 320, 150), "stretched %s" % ((x, y, p.shape),))
shown = p[..., 3] > 0
check(shown.any() and (p[shown][:, :3] == 255).all(), "stretched colour not white under alpha")
check(p[:, 0, 3].max() <= 8 and p[:, -1, 3].min() >= 247, "stretched alpha ramp ends")

# Storage.
resaved = os.path.join(WORK, "B.vproj")
run("resave", project, resaved)


def objects(path):
    return [line for line in run("dump", path).split("\n") if line.startswith("Scene0/Object")]


check(objects(project) == objects(resaved), "resave changes the objects' storages")
sections = {}
for storage in sorted({"/".join(line.split()[0].split("/")[:2]) for line in objects(project)}):
    out = subprocess.run(["/usr/bin/python3", PROPSETDUMP, project, IMAGE, storage],
                         capture_output=True, text=True)
    if out.returncode == 0:
        rows = {}
        for line in out.stdout.split("\n"):
            if line.startswith("  "):
                fields = line.split(None, 3)
                rows[fields[1]] = fields[-1]
        sections[storage] = rows
check(len(sections) == 4, "image sections: %d" % len(sections))
plain_keys = ["StretchImage", "FillBackground", "BackgroundColor", "Mode", "LockResize", "ObjectID"]
for storage, rows in sections.items():
    keys = list(rows)
    expected = plain_keys[:5] + (["CuttedBordersLeft", "CuttedBordersTop", "CuttedBordersRight",
                                  "CuttedBordersBottom"] if "CuttedBordersLeft" in rows else []) + \
        ["ObjectID"]
    check(keys == expected, "%s keys %s" % (storage, keys))
    check(rows.get("Mode", "").endswith("4"), "%s Mode %s" % (storage, rows.get("Mode")))
    check(not any(k.startswith("Blur") for k in keys), "%s blur keys written" % storage)
check(sum("CuttedBordersLeft" in rows for rows in sections.values()) == 1, "one cut object")
print("FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
