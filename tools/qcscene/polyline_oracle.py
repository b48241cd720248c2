#!/usr/bin/python3
"""Checks the "polyline" fixture against independent tools.

Usage: polyline_oracle.py QCSCENE PROPSETDUMP WORKDIR
The solid zig-zag's picture from `qcscene render --picture` against cairo stroking the same
points (width 8, butt caps, mitre joins): IoU of the alpha >= 128 masks >= 0.97 and every opaque
pixel red. The gradient polyline: sampled every 2 px of arc length, its red share falls and its blue share
grows, with the end samples within 4 of the stops. The span triangle: along its centre line only the middle half of the perimeter is
drawn (6 px past either end of the span stays transparent). Storage: `qcscene resave` keeps every
object's storage as `qcscene dump` lists it; propsetdump shows the default stops, no
"InvertPenColors" and "LPatternID" -1. Prints "ok" at the end.
"""
import os
import subprocess
import sys

import cairo
import numpy as np

QCSCENE, PROPSETDUMP, WORK = sys.argv[1:4]
FREESHAPE = "{CB08FBF9-B0F3-4B93-820E-1FD6753D74F1}"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(*args):
    return subprocess.run([QCSCENE, *args], check=True, capture_output=True, text=True).stdout


def picture(project, object_id):
    out = os.path.join(WORK, "p%s.bgra" % object_id)
    w, h, x, y = map(int, run("render", "--project", project, "--frame", "10", "--out", out,
                              "--picture", str(object_id)).split())
    return np.fromfile(out, dtype=np.uint8).reshape(h, w, 4), x / 4096.0, y / 4096.0


os.makedirs(WORK, exist_ok=True)
lines = run("make-fixture", "polyline", WORK).split("\n")
ids = [int(line.split()[0]) for line in lines if line.strip()]
check(len(ids) == 3, "three polylines")
project = os.path.join(WORK, "polyline.vproj")

# The zig-zag against cairo.
zigzag = [(20, 200), (80, 40), (140, 200), (200, 40), (260, 200)]
p, x, y = picture(project, ids[0])
h, w = p.shape[:2]
surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
ctx = cairo.Context(surface)
ctx.set_line_width(8)
ctx.set_line_cap(cairo.LINE_CAP_BUTT)
ctx.set_line_join(cairo.LINE_JOIN_MITER)
ctx.set_miter_limit(4)
ctx.move_to(zigzag[0][0] - x, zigzag[0][1] - y)
for px, py in zigzag[1:]:
    ctx.line_to(px - x, py - y)
ctx.set_source_rgb(1, 0, 0)
ctx.stroke()
surface.flush()
reference = np.ndarray((h, surface.get_stride() // 4, 4), np.uint8, surface.get_data())[:, :w]
a = p[..., 3] >= 128
b = reference[..., 3] >= 128
iou = (a & b).sum() / max((a | b).sum(), 1)
check(iou >= 0.97, "zig-zag: IoU %.4f" % iou)
opaque = p[..., 3] == 255
wrong = (p[opaque][:, :3] != [0, 0, 255]).any(axis=1).sum()
check(wrong == 0, "zig-zag: %d opaque pixels not red" % wrong)
print("zig-zag: IoU %.4f over %d pixels" % (iou, (a | b).sum()))

# The gradient polyline: red falls and blue grows along the measured path, ends at the stops.
path = np.array([(20, 20), (300, 20), (300, 120)], float)
p, x, y = picture(project, ids[1])
h, w = p.shape[:2]
legs = [(path[i], path[i + 1]) for i in range(len(path) - 1)]
leg_lengths = [np.hypot(*(e - s)) for s, e in legs]
samples = []
for arc in np.arange(1.0, sum(leg_lengths) - 0.5, 2.0):
    before = 0.0
    for (s, e), length in zip(legs, leg_lengths):
        if arc <= before + length:
            point = s + (e - s) * (arc - before) / length
            break
        before += length
    ix, iy = int(np.floor(point[0] - x)), int(np.floor(point[1] - y))
    samples.append(p[iy, ix, :3].astype(int))  # B, G, R
samples = np.array(samples)
reds, blues = samples[:, 2], samples[:, 0]
check(np.all(np.diff(reds) <= 1), "gradient: red share does not fall monotonically")
check(np.all(np.diff(blues) >= -1), "gradient: blue share does not grow monotonically")
check(abs(reds[0] - 255) <= 4 and blues[0] <= 4, "gradient: start %s" % samples[0])
check(reds[-1] <= 4 and abs(blues[-1] - 255) <= 4, "gradient: end %s" % samples[-1])
print("gradient: %d samples from %s to %s" % (len(samples), samples[0], samples[-1]))

# The span triangle: sample the centre line every pixel of arc length.
corners = np.array([(40, 60), (160, 60), (100, 160)], float)
sides = [(corners[i], corners[(i + 1) % 3]) for i in range(3)]
lengths = [np.hypot(*(e - s)) for s, e in sides]
total = sum(lengths)
start, end = 0.25 * total, 0.75 * total
p, x, y = picture(project, ids[2])
h, w = p.shape[:2]


def alpha_at(point):
    ix, iy = int(np.floor(point[0] - x)), int(np.floor(point[1] - y))
    if 0 <= ix < w and 0 <= iy < h:
        return int(p[iy, ix, 3])
    return 0


shown, hidden = 0, 0
for arc in np.arange(0, total, 1.0):
    before = 0.0
    for (s, e), length in zip(sides, lengths):
        if arc < before + length:
            point = s + (e - s) * (arc - before) / length
            break
        before += length
    # Corners are shared by two sides: only samples 6 px from every corner count.
    if min(np.hypot(*(point - c)) for c in corners) < 6:
        continue
    if arc < start - 6 or arc > end + 6:
        hidden += 1
        check(alpha_at(point) == 0, "triangle: drawn at arc %.1f outside the span" % arc)
    elif start + 6 < arc < end - 6:
        shown += 1
        check(alpha_at(point) == 255, "triangle: missing at arc %.1f inside the span" % arc)
print("triangle: %d samples inside, %d outside" % (shown, hidden))

# Storage.
resaved = os.path.join(WORK, "B.vproj")
run("resave", project, resaved)


def objects(path):
    return [line for line in run("dump", path).split("\n") if line.startswith("Scene0/Object")]


check(objects(project) == objects(resaved), "resave changes the objects' storages")
dumps = []
for storage in sorted({line.split()[0].split("/")[0] + "/" + line.split()[0].split("/")[1]
                       for line in objects(project) if line.count("/") >= 1}):
    out = subprocess.run(["/usr/bin/python3", PROPSETDUMP, project, FREESHAPE, storage],
                         capture_output=True, text=True)
    if out.returncode == 0:
        dumps.append(out.stdout)
check(len(dumps) == 3, "free-shape sections: %d" % len(dumps))
for text in dumps:
    rows = {}
    for line in text.split("\n"):
        if line.startswith("  "):
            fields = line.split(None, 3)
            rows[fields[1]] = fields[-1]
    keys = list(rows)
    check(keys[:4] == ["AproximationPtCount", "DrawPath", "ClipBorders", "PolyGradientCount"],
          "section head %s" % keys[:4])
    check(rows.get("PolyGradientCount", "").endswith("2"), "two colour stops")
    check(rows.get("PolyColorSrc1", "").endswith("2"), "second stop from the end colour")
    check("InvertPenColors" not in rows, "InvertPenColors written at 0")
    check(rows.get("LPatternID", "").endswith("-1"), "LPatternID %s" % rows.get("LPatternID"))
print("FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
