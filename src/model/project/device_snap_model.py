#!/usr/bin/env python3
"""An independent model of fitting a frame size to a target device's presets, written from the
rule's description: read "device width height" lines on stdin, print "width height" per line."""
import sys

PRESETS = {
    2: [(1080, 1920), (1920, 1080), (1080, 1350), (1080, 1080), (1080, 608), (1920, 1080)],
    8: [(1024, 576), (768, 576), (854, 480), (640, 480), (512, 288), (384, 288), (426, 240),
        (320, 240), (854, 480)],
    9: [(1920, 1200), (1200, 1900), (1280, 720), (640, 360), (320, 180), (640, 640), (480, 480),
        (240, 240), (1280, 720)],
    10: [(1080, 1920), (1080, 1080), (1280, 720), (1200, 628), (500, 500), (1280, 720)],
    11: [(1080, 1920), (720, 1280)],
}


def aspect(w, h):
    return (100 * w) // h  # both positive


def snap(device, w, h):
    presets = PRESETS.get(device)
    if not presets or w <= 0 or h <= 0:
        return w, h
    if (w, h) in presets:
        return w, h
    a = aspect(w, h)
    for t in range(10):
        fits = [p for p in presets if abs(aspect(*p) - a) <= t]
        for test in (lambda p: p[0] == w and abs(p[1] - h) <= 39,
                     lambda p: p[1] == h and abs(p[0] - w) <= 39,
                     lambda p: abs(p[0] - w) <= 39 and abs(p[1] - h) <= 39):
            for p in fits:
                if test(p):
                    return p
    for t in range(10):
        for p in presets:
            if abs(aspect(*p) - a) <= t and abs(p[0] * p[1] - w * h) < 801:
                return p
    for p in presets:
        if p[0] * p[1] <= w * h:
            return p
    return presets[0]


out = []
for line in sys.stdin.read().splitlines():
    parts = line.split()
    if len(parts) == 3:
        d, w, h = map(int, parts)
        out.append("%d %d" % snap(d, w, h))
sys.stdout.write("\n".join(out) + "\n")
