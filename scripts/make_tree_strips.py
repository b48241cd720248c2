#!/usr/bin/env python3
"""Draws the timeline's image strips into resources/PNG.

Each strip is one row of square pictures, left to right in the order of the ids the program gives
it: "TREE_EFFECTS" (11), "TREE_EDITOR" (28), "TREE_MOREEFFECTS" (15) at 16 pixels,
"TREE_LIBRARY16"/"TREE_LIBRARY32" (10) and "TREE_TEMPLATE_STATES16"/"TREE_TEMPLATE_STATES32" (16)
at 16 and 32 pixels. A picture is a coloured tile (the kind's family) with a white mark drawn
from a few shapes, on a transparent ground, anti-aliased by 4 x 4 supersampling.
"""
import math
import os
import sys

from pngfile import png_rows

SS = 4  # supersampling


# Shapes in a unit square (0..1), tested per sample point.
def in_rect(x, y, a, b, c, d):
    return a <= x <= c and b <= y <= d


def in_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_ring(x, y, cx, cy, r, w):
    d = math.hypot(x - cx, y - cy)
    return r - w <= d <= r


def near_segment(x, y, x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


W = 0.11  # stroke width


def polyline(pts, w=W):
    return lambda x, y: any(near_segment(x, y, *pts[i], *pts[i + 1], w)
                            for i in range(len(pts) - 1))


def wave(x0, x1, cy, amp, periods, w=W):
    pts = [(x0 + (x1 - x0) * i / 24,
            cy - amp * math.sin(2 * math.pi * periods * i / 24)) for i in range(25)]
    return polyline(pts, w)


# Marks by name.
MARKS = {
    "film": lambda x, y: (in_rect(x, y, .22, .25, .78, .75) and not in_rect(x, y, .34, .33, .66, .67)
                          or in_rect(x, y, .22, .25, .78, .75) and (in_rect(x, y, .22, .25, .3, .75))),
    "speaker": lambda x, y: in_polygon(x, y, [(.2, .4), (.36, .4), (.55, .22), (.55, .78), (.36, .6),
                                              (.2, .6)]) or in_ring(x, y, .55, .5, .3, .08)
    and x > .62,
    "picture": lambda x, y: in_polygon(x, y, [(.18, .76), (.42, .4), (.58, .6), (.68, .5),
                                              (.84, .76)]) or in_circle(x, y, .68, .3, .09),
    "letterT": lambda x, y: in_rect(x, y, .22, .2, .78, .32) or in_rect(x, y, .44, .2, .56, .8),
    "lines": lambda x, y: any(in_rect(x, y, .2, t, .8, t + .1) for t in (.25, .45, .65)),
    "rect": lambda x, y: in_rect(x, y, .22, .28, .78, .72) and not in_rect(x, y, .32, .38, .68, .62),
    "ellipse": lambda x, y: ((x - .5) / .3) ** 2 + ((y - .5) / .22) ** 2 <= 1 and
    ((x - .5) / .2) ** 2 + ((y - .5) / .12) ** 2 > 1,
    "diagonal": polyline([(.22, .78), (.78, .22)], .14),
    "bubble": lambda x, y: in_rect(x, y, .18, .22, .82, .62) or in_polygon(
        x, y, [(.3, .6), (.46, .6), (.3, .8)]),
    "bars": lambda x, y: in_rect(x, y, .2, .55, .34, .8) or in_rect(x, y, .43, .35, .57, .8)
    or in_rect(x, y, .66, .2, .8, .8),
    "frames": lambda x, y: in_rect(x, y, .18, .3, .52, .7) or in_rect(x, y, .48, .22, .82, .62),
    "copy": lambda x, y: (in_rect(x, y, .18, .18, .6, .6) and not in_rect(x, y, .28, .28, .5, .5))
    or in_rect(x, y, .42, .42, .82, .82),
    "path": polyline([(.18, .78), (.36, .4), (.58, .62), (.82, .22)]),
    "digits": lambda x, y: in_ring(x, y, .36, .5, .2, .09) or in_rect(x, y, .62, .28, .73, .74),
    "shape": lambda x, y: in_polygon(x, y, [(.2, .7), (.3, .25), (.55, .4), (.8, .2), (.72, .78)]),
    "points": lambda x, y: any(in_circle(x, y, a, b, .1) for a, b in ((.28, .3), (.7, .35),
                                                                        (.45, .72))),
    "wave": wave(.16, .84, .5, .2, 2),
    "target": lambda x, y: in_ring(x, y, .5, .5, .32, .08) or in_circle(x, y, .5, .5, .09),
    "pin": lambda x, y: in_ring(x, y, .5, .4, .24, .09) or in_polygon(x, y, [(.34, .54),
                                                                             (.66, .54), (.5, .84)]),
    "gauge": lambda x, y: (in_ring(x, y, .5, .62, .34, .09) and y < .62) or near_segment(
        x, y, .5, .62, .7, .36, .1),
    "curve": lambda x, y: any(near_segment(x, y, *p, *q, W) for p, q in zip(
        [(.18 + .64 * i / 16, .75 - .5 * (i / 16) ** 2) for i in range(16)],
        [(.18 + .64 * (i + 1) / 16, .75 - .5 * ((i + 1) / 16) ** 2) for i in range(16)])),
    "sliders": lambda x, y: (in_rect(x, y, .2, .3, .8, .36) or in_rect(x, y, .2, .64, .8, .7)
                             or in_rect(x, y, .34, .2, .46, .46) or in_rect(x, y, .56, .54, .68, .8)),
    "blur": lambda x, y: in_circle(x, y, .5, .5, .26) and ((x * 10) % 2 < 1.2),
    "star": lambda x, y: in_polygon(x, y, [(.5 + .32 * math.sin(a * math.pi / 5) * (1 if a % 2 == 0
                                                                                   else .45),
                                            .52 - .32 * math.cos(a * math.pi / 5) * (1 if a % 2 == 0
                                                                                    else .45))
                                           for a in range(10)]),
    "square": lambda x, y: in_rect(x, y, .3, .3, .7, .7),
    "flip": lambda x, y: in_polygon(x, y, [(.18, .75), (.44, .25), (.44, .75)]) or
    (in_polygon(x, y, [(.82, .75), (.56, .25), (.56, .75)]) and not in_polygon(
        x, y, [(.74, .68), (.62, .45), (.62, .68)])),
    "persp": lambda x, y: in_polygon(x, y, [(.3, .25), (.7, .25), (.84, .75), (.16, .75)]) and
    not in_polygon(x, y, [(.37, .35), (.63, .35), (.72, .65), (.28, .65)]),
    "skew": lambda x, y: in_polygon(x, y, [(.36, .25), (.84, .25), (.64, .75), (.16, .75)]),
    "arrows": lambda x, y: near_segment(x, y, .18, .5, .82, .5, .12) or in_polygon(
        x, y, [(.82, .5), (.64, .32), (.64, .68)]) or in_polygon(x, y, [(.18, .5), (.36, .32),
                                                                        (.36, .68)]),
    "rotate": lambda x, y: (in_ring(x, y, .5, .5, .3, .1) and not (x > .5 and y < .5)) or
    in_polygon(x, y, [(.5, .1), (.5, .34), (.7, .22)]),
    "grid": lambda x, y: any(in_rect(x, y, a, b, a + .16, b + .16) for a in (.2, .42, .64)
                             for b in (.2, .42, .64)),
    "zoom": lambda x, y: in_ring(x, y, .43, .43, .24, .09) or near_segment(x, y, .6, .6, .8, .8, .14),
    "mirror": lambda x, y: in_rect(x, y, .47, .15, .53, .85) or in_polygon(
        x, y, [(.2, .3), (.4, .5), (.2, .7)]) or in_polygon(x, y, [(.8, .3), (.6, .5), (.8, .7)]),
    "globe": lambda x, y: in_ring(x, y, .5, .5, .32, .08) or (
        ((x - .5) / .14) ** 2 + ((y - .5) / .32) ** 2 <= 1 and ((x - .5) / .07) ** 2 +
        ((y - .5) / .26) ** 2 > 1) or in_rect(x, y, .18, .47, .82, .53),
    "cube": lambda x, y: in_polygon(x, y, [(.5, .16), (.82, .32), (.82, .7), (.5, .86), (.18, .7),
                                           (.18, .32)]) and not in_polygon(
        x, y, [(.5, .26), (.72, .38), (.5, .5), (.28, .38)]),
    "crop": polyline([(.3, .12), (.3, .7), (.88, .7)], .12),
    "distort": wave(.16, .84, .4, .12, 1.5, .12),
    "lens": lambda x, y: in_ring(x, y, .5, .5, .32, .1) or in_ring(x, y, .5, .5, .14, .07),
    "folder": lambda x, y: in_rect(x, y, .16, .34, .84, .76) or in_rect(x, y, .16, .26, .44, .36),
    "note": lambda x, y: in_circle(x, y, .38, .7, .12) or in_rect(x, y, .46, .2, .54, .7)
    or in_rect(x, y, .46, .2, .74, .3),
    "check": polyline([(.22, .52), (.42, .72), (.78, .3)], .14),
    "cross": lambda x, y: near_segment(x, y, .28, .28, .72, .72, .14) or near_segment(
        x, y, .72, .28, .28, .72, .14),
    "down": lambda x, y: in_rect(x, y, .42, .18, .58, .52) or in_polygon(
        x, y, [(.24, .5), (.76, .5), (.5, .8)]),
    "clock": lambda x, y: in_ring(x, y, .5, .5, .32, .08) or in_rect(x, y, .46, .28, .54, .54)
    or in_rect(x, y, .46, .48, .68, .56),
    "lock": lambda x, y: in_rect(x, y, .26, .46, .74, .8) or (in_ring(x, y, .5, .46, .2, .08)
                                                              and y < .46),
    "plus": lambda x, y: in_rect(x, y, .42, .2, .58, .8) or in_rect(x, y, .2, .42, .8, .58),
    "dot": lambda x, y: in_circle(x, y, .5, .5, .18),
}

# Family colours.
COLOUR = {
    "adjust": (64, 136, 214), "filter": (106, 90, 205), "fx": (214, 112, 48),
    "audio": (46, 160, 96), "special": (196, 64, 96), "chart": (80, 150, 170),
    "object": (86, 110, 140), "media": (52, 120, 200), "motion": (200, 150, 40),
    "telemetry": (40, 150, 150), "transform": (130, 100, 170), "library": (96, 120, 150),
    "state": (120, 120, 120), "ok": (46, 150, 80), "warn": (210, 140, 30), "bad": (190, 60, 60),
}

EFFECTS = [  # ids 0..10
    ("adjust", "star"), ("adjust", "sliders"), ("adjust", "sliders"), ("filter", "blur"),
    ("filter", "cross"), ("fx", "frames"), ("audio", "wave"), ("special", "star"),
    ("chart", "bars"), ("chart", "lines"), ("adjust", "square"),
]
EDITOR = [  # ids 11..38
    ("object", "square"), ("object", "frames"), ("object", "copy"), ("object", "diagonal"),
    ("object", "rect"), ("object", "ellipse"), ("object", "letterT"), ("object", "lines"),
    ("object", "bubble"), ("object", "dot"), ("chart", "bars"), ("media", "frames"),
    ("media", "picture"), ("audio", "speaker"), ("media", "film"), ("motion", "path"),
    ("object", "digits"), ("object", "plus"), ("object", "shape"), ("motion", "points"),
    ("audio", "bars"), ("audio", "wave"), ("motion", "target"), ("motion", "grid"),
    ("telemetry", "pin"), ("telemetry", "gauge"), ("telemetry", "letterT"), ("object", "curve"),
]
MORE = [  # ids 50..64
    ("transform", "flip"), ("transform", "persp"), ("transform", "skew"), ("transform", "arrows"),
    ("transform", "rotate"), ("transform", "grid"), ("transform", "zoom"), ("transform", "mirror"),
    ("transform", "square"), ("transform", "globe"), ("transform", "cube"), ("transform", "crop"),
    ("transform", "distort"), ("transform", "lens"), ("transform", "blur"),
]
# In strip order: 1006, 1000, 1002, 1003, 1004, 1007, 1008, 1005, 1009, 1001.
LIBRARY = [
    ("library", "folder"), ("media", "film"), ("audio", "note"), ("media", "picture"),
    ("media", "frames"), ("motion", "grid"), ("object", "letterT"), ("motion", "path"),
    ("library", "copy"), ("library", "plus"),
]
STATES = [  # ids 1100..1115
    ("ok", "check"), ("state", "down"), ("warn", "clock"), ("bad", "cross"), ("state", "lock"),
    ("ok", "down"), ("warn", "down"), ("state", "dot"), ("ok", "star"), ("state", "star"),
    ("warn", "plus"), ("bad", "lock"), ("ok", "folder"), ("state", "folder"), ("ok", "dot"),
    ("bad", "dot"),
]


def draw(entries, side):
    rows = [bytearray(side * len(entries) * 4) for _ in range(side)]
    for n, (family, mark) in enumerate(entries):
        colour = COLOUR[family]
        test = MARKS[mark]
        margin = 0.5 / side * 2
        for py in range(side):
            for px in range(side):
                tile = 0
                white = 0
                for sy in range(SS):
                    for sx in range(SS):
                        x = (px + (sx + .5) / SS) / side
                        y = (py + (sy + .5) / SS) / side
                        # A tile with rounded corners.
                        r = .18
                        cx = min(max(x, r + margin), 1 - r - margin)
                        cy = min(max(y, r + margin), 1 - r - margin)
                        if math.hypot(x - cx, y - cy) <= r:
                            tile += 1
                            if test(x, y):
                                white += 1
                a = tile / (SS * SS)
                if a == 0:
                    continue
                w = white / max(1, tile)
                rgb = [int(round(c * (1 - w) + 255 * w)) for c in colour]
                o = (n * side + px) * 4
                rows[py][o:o + 4] = bytes(rgb + [int(round(255 * a))])
    return png_rows(side * len(entries), side, rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "resources", "PNG")
    strips = [("TREE_EFFECTS", EFFECTS, 16), ("TREE_EDITOR", EDITOR, 16),
              ("TREE_MOREEFFECTS", MORE, 16), ("TREE_LIBRARY16", LIBRARY, 16),
              ("TREE_LIBRARY32", LIBRARY, 32), ("TREE_TEMPLATE_STATES16", STATES, 16),
              ("TREE_TEMPLATE_STATES32", STATES, 32)]
    for name, entries, side in strips:
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw(entries, side))


if __name__ == "__main__":
    main()
