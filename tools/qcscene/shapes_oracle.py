#!/usr/bin/python3
"""Checks the "shapes" fixture against independent tools.

Usage: shapes_oracle.py QCSCENE PROPSETDUMP WORKDIR
Pictures: each object's picture from `qcscene render --picture` against cairo drawing the same
geometry (IoU of the alpha >= 128 masks >= 0.99 away from half-covered edge pixels, equal colours
where both are opaque away from the edge between fill and pen); the
gradient rectangle against a numpy ramp along its default vector; the frame against numpy's
"over" of the pictures. Storage: `qcscene resave` keeps every object's storage as `qcscene dump`
lists it; olefile finds each shape's section with its keys in order. Prints "ok" at the end.
"""
import os
import subprocess
import sys

import cairo
import numpy as np
import olefile

QCSCENE, PROPSETDUMP, WORK = sys.argv[1:4]
RECTANGLE = "{CB08FBF9-B0F3-4B93-820E-1FD6753D74F1}"
ELLIPSE = "{7A7D3A8D-E5CE-4203-985A-B649500A0B3A}"
LINE = "{D8360C40-2DFB-4727-8754-831783865F22}"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(*args):
    return subprocess.run([QCSCENE, *args], check=True, capture_output=True, text=True).stdout


def picture(project, object_id=None):
    out = os.path.join(WORK, "p%s.bgra" % object_id)
    args = ["render", "--project", project, "--frame", "10", "--out", out]
    if object_id is not None:
        args += ["--picture", str(object_id)]
    w, h, x, y = map(int, run(*args).split())
    pixels = np.fromfile(out, dtype=np.uint8).reshape(h, w, 4)
    return pixels, x / 4096.0, y / 4096.0


def cairo_picture(w, h, draw):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surface)
    draw(ctx)
    surface.flush()
    data = np.ndarray((h, surface.get_stride() // 4, 4), np.uint8, surface.get_data())[:, :w]
    rgba = data.astype(np.float64)
    alpha = rgba[..., 3:4]
    # Cairo keeps premultiplied colour: straight colour where there is coverage.
    straight = np.where(alpha > 0, np.round(rgba[..., :3] * 255.0 / np.maximum(alpha, 1)), 0)
    return np.concatenate([straight, alpha], axis=2).astype(np.uint8)


def rounded(ctx, x0, y0, x1, y1, r):
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    ctx.new_sub_path()
    ctx.arc(x1 - r, y0 + r, r, -np.pi / 2, 0)
    ctx.arc(x1 - r, y1 - r, r, 0, np.pi / 2)
    ctx.arc(x0 + r, y1 - r, r, np.pi / 2, np.pi)
    ctx.arc(x0 + r, y0 + r, r, np.pi, 3 * np.pi / 2)
    ctx.close_path()


def one_colour(pixels):
    """Pixels whose 3 x 3 neighbourhood is opaque and of one colour (no edge runs through)."""
    p = np.pad(pixels.astype(int), ((1, 1), (1, 1), (0, 0)), mode="edge")
    h, w = pixels.shape[:2]
    same = np.ones((h, w), bool)
    for dy in range(3):
        for dx in range(3):
            n = p[dy:dy + h, dx:dx + w]
            same &= (n == pixels).all(axis=2)
    return same


def compare(name, ours, reference):
    # Edge pixels that cairo covers about half (alpha 128 +- 8) fall on either side of the
    # threshold with AGG's 1/256-pixel cells; they are left out of both masks.
    edge = (np.abs(ours[..., 3].astype(int) - 128) <= 8) | \
        (np.abs(reference[..., 3].astype(int) - 128) <= 8)
    a = (ours[..., 3] >= 128) & ~edge
    b = (reference[..., 3] >= 128) & ~edge
    iou = (a & b).sum() / max((a | b).sum(), 1)
    check(iou >= 0.99, "%s: IoU %.4f" % (name, iou))
    sa, sb = ours[..., 3] >= 128, reference[..., 3] >= 128
    print("%s: IoU with every edge pixel %.4f" % (name, (sa & sb).sum() / max((sa | sb).sum(), 1)))
    # Colours: where both are opaque and no edge between fill and pen runs through.
    both = (ours[..., 3] == 255) & (reference[..., 3] == 255) & one_colour(reference)
    differ = (ours[both][:, :3] != reference[both][:, :3]).any(axis=1).sum()
    check(differ == 0, "%s: %d opaque pixels of another colour" % (name, differ))
    print("%s: IoU %.4f, %d opaque in both" % (name, iou, both.sum()))


os.makedirs(WORK, exist_ok=True)
lines = run("make-fixture", "shapes", WORK).split("\n")
ids = [int(line.split()[0]) for line in lines if line.strip()]
check(len(ids) == 5, "five objects")
project = os.path.join(WORK, "shapes.vproj")

# The rounded rectangle: the fill inset by a quarter of the pen, the stroke by half of it.
p, x, y = picture(project, ids[0])
h, w = p.shape[:2]


def draw_rounded(ctx):
    ctx.set_source_rgb(1, 0, 0)
    rounded(ctx, 1.5, 1.5, w - 1.5, h - 1.5, 12)
    ctx.fill()
    ctx.set_source_rgb(0, 0, 0)
    ctx.set_line_width(6)
    rounded(ctx, 3, 3, w - 3, h - 3, 12)
    ctx.stroke()


compare("rectangle", p, cairo_picture(w, h, draw_rounded))

p, x, y = picture(project, ids[1])
h, w = p.shape[:2]


def draw_ellipse(ctx):
    ctx.set_source_rgb(0, 0, 1)
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.scale(w / 2, h / 2)
    ctx.arc(0, 0, 1, 0, 2 * np.pi)
    ctx.restore()
    ctx.fill()


compare("ellipse", p, cairo_picture(w, h, draw_ellipse))

p, x, y = picture(project, ids[2])
h, w = p.shape[:2]


def draw_triangle(ctx):
    ctx.set_source_rgb(0, 1, 0)
    ctx.move_to(20 - x, 130 - y)
    ctx.line_to(140 - x, 130 - y)
    ctx.line_to(80 - x, 225 - y)
    ctx.close_path()
    ctx.fill()


compare("free shape", p, cairo_picture(w, h, draw_triangle))

# The line: butt caps, from pixel centre to pixel centre, half the pen (rounded up) around it.
p, x, y = picture(project, ids[3])
h, w = p.shape[:2]


def draw_line(ctx):
    ctx.set_source_rgb(1, 1, 1)
    ctx.set_line_width(6)
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.move_to(3.5, 3.5)
    ctx.line_to(3.5 + 140, 3.5 + 40)
    ctx.stroke()


compare("line", p, cairo_picture(w, h, draw_line))

# The gradient rectangle: white to black along the default vector, top-left to bottom-right.
p, x, y = picture(project, ids[4])
h, w = p.shape[:2]
ys, xs = np.mgrid[0:h, 0:w] + 0.5
t = np.clip((xs * w + ys * h) / float(w * w + h * h), 0, 1)
ramp = 255.0 * (1 - t)
inner = p[1:-1, 1:-1, :3].astype(int)
worst = np.abs(inner - ramp[1:-1, 1:-1, None]).max()
check(worst <= 2, "gradient: off by %d" % worst)
check((p[1:-1, 1:-1, 3] == 255).all(), "gradient: opaque inside")
print("gradient: worst %d levels" % worst)

# The frame: numpy's "over" of the pictures on black, where each picture is opaque (and, for a
# picture at a fractional place, its neighbours too).
frame, _, _ = picture(project)
expected = np.zeros((240, 320, 3))
mask = np.zeros((240, 320), bool)
for object_id in ids:
    p, x, y = picture(project, object_id)
    h, w = p.shape[:2]
    ix, iy = int(np.floor(x)), int(np.floor(y))
    a = p[..., 3:4] / 255.0
    region = expected[iy:iy + h, ix:ix + w]
    expected[iy:iy + h, ix:ix + w] = p[..., :3] * a + region * (1 - a)
    opaque = p[..., 3] == 255
    if x != ix or y != iy:
        inner = np.zeros_like(opaque)
        inner[1:-1, 1:-1] = (opaque[1:-1, 1:-1] & opaque[:-2, 1:-1] & opaque[2:, 1:-1] &
                             opaque[1:-1, :-2] & opaque[1:-1, 2:])
        opaque = inner
    mask[iy:iy + h, ix:ix + w] |= opaque
worst = np.abs(frame[..., :3].astype(int) - np.round(expected).astype(int))[mask].max()
check(worst <= 1, "frame: off by %d" % worst)
print("frame: worst %d levels over %d pixels" % (worst, mask.sum()))

# Storage: the objects come back from a resave as they were written.
resaved = os.path.join(WORK, "B.vproj")
run("resave", project, resaved)


def objects(path):
    return [line for line in run("dump", path).split("\n") if line.startswith("Scene0/Object")]


check(objects(project) == objects(resaved), "resave changes the objects' storages")
ole = olefile.OleFileIO(project)
storages = sorted({"/".join(e[:2]) for e in ole.listdir(streams=True, storages=True)
                   if len(e) >= 2 and e[0] == "Scene0" and e[1].startswith("Object")})
sections = {RECTANGLE: [], ELLIPSE: [], LINE: []}
for storage in storages:
    for fmtid in sections:
        out = subprocess.run(["/usr/bin/python3", PROPSETDUMP, project, fmtid, storage],
                             capture_output=True, text=True)
        if out.returncode == 0:
            keys = [line.split()[1] for line in out.stdout.split("\n") if line.startswith("  ")]
            sections[fmtid].append(keys)
check(len(sections[RECTANGLE]) == 3, "rectangle sections: %d" % len(sections[RECTANGLE]))
check(len(sections[ELLIPSE]) == 1, "ellipse sections")
check(len(sections[LINE]) == 1, "line sections")
for keys in sections[RECTANGLE]:
    head = keys[:3]
    check(head in (["RoundCX", "RoundCY", "LineWidth"],
                   ["AproximationPtCount", "DrawPath", "ClipBorders"]), "section head %s" % head)
    check("BackgroundColor" in keys and "UseAntiAliasing" in keys, "shape settings follow")
print("FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
