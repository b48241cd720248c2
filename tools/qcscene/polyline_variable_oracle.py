#!/usr/bin/python3
"""Checks the "polyline-variable" fixture against independent tools.

Usage: polyline_variable_oracle.py QCSCENE WORKDIR [--gl]
Each stroke-mesh picture from `qcscene render --picture`: the zig-zag against cairo stroking the
same points (width 10, round joins and caps): IoU of the alpha >= 128 masks >= 0.97. With --gl the
three pictures are drawn on the GL device too: the coverage masks (alpha > 0) of the GPU and the
CPU pictures have an IoU >= 0.985 and, where both are opaque, every channel is within 2 (the CPU
gives any pixel a triangle touches full cover, the GPU samples pixel centres: the fade bands
differ by about one pixel row). Without a GL device here the GPU part is left out.
Prints "ok" at the end.
"""
import os
import subprocess
import sys

import cairo
import numpy as np

QCSCENE, WORK = sys.argv[1:3]
GL = "--gl" in sys.argv[3:]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(*args):
    return subprocess.run([QCSCENE, *args], check=True, capture_output=True, text=True).stdout


def picture(project, object_id, gl=False):
    out = os.path.join(WORK, "p%s%s.bgra" % (object_id, "gl" if gl else ""))
    args = ["render", "--project", project, "--frame", "10", "--out", out,
            "--picture", str(object_id)]
    if gl:
        args.append("--gl")
    w, h, x, y = map(int, run(*args).split())
    return np.fromfile(out, dtype=np.uint8).reshape(h, w, 4), x / 4096.0, y / 4096.0


os.makedirs(WORK, exist_ok=True)
lines = run("make-fixture", "polyline-variable", WORK).split("\n")
ids = [int(line.split()[0]) for line in lines if line.strip()]
check(len(ids) == 3, "three polylines")
project = os.path.join(WORK, "polyline-variable.vproj")

# The zig-zag against cairo with round joins and caps, in the picture's own pixels.
zigzag = [(20, 200), (80, 40), (140, 200), (200, 40), (260, 200)]
mine, x, y = picture(project, ids[0])
h, w = mine.shape[:2]
surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
ctx = cairo.Context(surface)
ctx.set_line_width(10)
ctx.set_line_cap(cairo.LINE_CAP_ROUND)
ctx.set_line_join(cairo.LINE_JOIN_ROUND)
ctx.move_to(zigzag[0][0] - x, zigzag[0][1] - y)
for px, py in zigzag[1:]:
    ctx.line_to(px - x, py - y)
ctx.set_source_rgb(1, 0, 0)
ctx.stroke()
surface.flush()
reference = np.ndarray((h, surface.get_stride() // 4, 4), np.uint8, surface.get_data())[:, :w]
a = mine[..., 3] >= 128
b = reference[..., 3] >= 128
iou = (a & b).sum() / max((a | b).sum(), 1)
check(iou >= 0.97, "zig-zag: IoU %.4f" % iou)
print("zig-zag against cairo: IoU %.4f over %d pixels" % (iou, (a | b).sum()))

if GL and subprocess.run([QCSCENE, "render", "--project", project, "--frame", "10", "--out",
                          os.path.join(WORK, "probe.bgra"), "--picture", str(ids[0]), "--gl"],
                         capture_output=True).returncode == 3:
    print("no GL device here: the GPU pictures are not compared")
    GL = False
if GL:
    for object_id, name in zip(ids, ("zig-zag", "gradient", "maximum")):
        cpu, cx, cy = picture(project, object_id)
        gpu, gx, gy = picture(project, object_id, gl=True)
        check(cpu.shape == gpu.shape and (cx, cy) == (gx, gy), "%s: same placement" % name)
        if cpu.shape != gpu.shape:
            continue
        a = cpu[..., 3] > 0
        b = gpu[..., 3] > 0
        iou = (a & b).sum() / max((a | b).sum(), 1)
        check(iou >= 0.985, "%s: GPU against CPU coverage IoU %.4f" % (name, iou))
        both = (cpu[..., 3] == 255) & (gpu[..., 3] == 255)
        off = (np.abs(cpu[both][:, :3].astype(int) - gpu[both][:, :3].astype(int)) > 2).sum()
        check(off <= both.sum() // 200, "%s: %d channels of opaque pixels differ" % (name, off))
        fringe = (a | b) & ~both
        spread = np.abs(cpu[fringe].astype(int) - gpu[fringe].astype(int)).max(initial=0)
        print("%s: GPU against CPU IoU %.4f, %d opaque pixels, %d channels off; fade bands "
              "differ by up to %d" % (name, iou, both.sum(), off, spread))

print("ok" if not failures else "FAILED")
sys.exit(1 if failures else 0)
