#!/usr/bin/env python3
"""Checks the text fixtures of qcscene against independent tools.

text-hello: the ink box of the rendered frame (ImageMagick's trim) has the width and height of
pango-view's rendering of the same text, +-1 px; a resaved project renders the same bytes.
text-bg: the text object's own picture reads opaque red (ARGB 0xFFFF0000) away from the glyphs.
text-path: the picture of the text bound to the arc is the arc's box grown by the same margin on
every side, and it holds ink.
counter-250: the counter's last frame (249, "00:00:09.960") has the ink box of pango-view's rendering
of that text, +-1 px; its first frame differs; a resaved project renders frames 0 and 249 to the
same bytes. counter-pattern: frame 37 ("%S.%2f", 1.12) has the ink box of pango-view's "1.12".
subs-3: at frame 10 the subtitle object's box is red (the brush) with green contour pixels around
the white glyphs; frame 30 lies between items and shows only the white scene; a resaved project
renders frames 10 and 30 to the same bytes.

usage: text_oracle.py QCSCENE DIR
"""
import os
import subprocess
import sys


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def ink_box(png, fuzz="1%"):
    out = run("convert", png, "-fuzz", fuzz, "-trim", "-format", "%@", "info:")
    size = out.split("+")[0]
    w, h = size.split("x")
    return int(w), int(h)


def main():
    qcscene, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    ids = {}
    for name in ("text-hello", "text-bg", "text-path"):
        for line in run(qcscene, "make-fixture", name, folder).splitlines():
            object_id, class_id = line.split()[:2]
            if class_id == "36":
                ids[name] = object_id
    p = lambda n: os.path.join(folder, n)

    run(qcscene, "render", "--project", p("text-hello.vproj"), "--frame", "0", "--out", p("o.png"))
    ours = ink_box(p("o.png"))
    run("pango-view", "--pixels", "--hinting=none", "--hint-metrics=off", "--subpixel-positions",
        "--font=Liberation Sans 48", "--markup", "-t",
        '<span font_features="kern 0">Hello</span>', "-q", "-o", p("pango.png"))
    theirs = ink_box(p("pango.png"))
    assert abs(ours[0] - theirs[0]) <= 1 and abs(ours[1] - theirs[1]) <= 1, (ours, theirs)

    run(qcscene, "resave", p("text-hello.vproj"), p("re.vproj"))
    run(qcscene, "render", "--project", p("text-hello.vproj"), "--frame", "0", "--out", p("a.bgra"))
    run(qcscene, "render", "--project", p("re.vproj"), "--frame", "0", "--out", p("b.bgra"))
    assert open(p("a.bgra"), "rb").read() == open(p("b.bgra"), "rb").read(), "resave changed pixels"

    out = run(qcscene, "render", "--project", p("text-bg.vproj"), "--frame", "0", "--picture",
              ids["text-bg"], "--out", p("bg.bgra"))
    w, h = (int(v) for v in out.split()[:2])
    pixels = open(p("bg.bgra"), "rb").read()
    red = sum(1 for i in range(0, len(pixels), 4) if pixels[i:i + 4] == b"\x00\x00\xff\xff")
    for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        assert pixels[(y * w + x) * 4:(y * w + x) * 4 + 4] == b"\x00\x00\xff\xff", (x, y)
    assert red > w * h // 2, (red, w * h)

    out = run(qcscene, "render", "--project", p("text-path.vproj"), "--frame", "0", "--picture",
              ids["text-path"], "--out", p("path.bgra"))
    w, h, x, y = (int(v) for v in out.split()[:4])
    # The arc's box: x 40 to 280, y 110 to 230.
    margin_x = (w - 240) / 2
    margin_y = (h - 120) / 2
    assert margin_x == margin_y and margin_x > 1, (w, h)
    assert x == round((40 - margin_x) * 4096) and y == round((110 - margin_y) * 4096), (x, y)
    pixels = open(p("path.bgra"), "rb").read()
    assert any(pixels[i + 3] for i in range(0, len(pixels), 4)), "no ink along the path"

    def pango_box(text, png):
        run("pango-view", "--pixels", "--hinting=none", "--hint-metrics=off",
            "--subpixel-positions", "--font=Liberation Sans 48", "--markup", "-t",
            '<span font_features="kern 0">%s</span>' % text, "-q", "-o", p(png))
        return ink_box(p(png))

    for name in ("counter-250", "counter-pattern"):
        run(qcscene, "make-fixture", name, folder)
    for project, frame, text in (("counter-250", 249, "00:00:09.960"),
                                 ("counter-pattern", 37, "1.12")):
        run(qcscene, "render", "--project", p(project + ".vproj"), "--frame", str(frame), "--out",
            p("c.png"))
        ours, theirs = ink_box(p("c.png")), pango_box(text, "cp.png")
        assert abs(ours[0] - theirs[0]) <= 1 and abs(ours[1] - theirs[1]) <= 1, (text, ours, theirs)
    run(qcscene, "resave", p("counter-250.vproj"), p("cre.vproj"))
    frames = {}
    for frame in ("0", "249"):
        run(qcscene, "render", "--project", p("counter-250.vproj"), "--frame", frame, "--out",
            p("ca.bgra"))
        run(qcscene, "render", "--project", p("cre.vproj"), "--frame", frame, "--out", p("cb.bgra"))
        a, b = open(p("ca.bgra"), "rb").read(), open(p("cb.bgra"), "rb").read()
        assert a == b, "resave changed the counter's pixels at frame " + frame
        frames[frame] = a
    assert frames["0"] != frames["249"], "the counter did not count"

    def rgb(png):
        data = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True,
                              capture_output=True).stdout
        return lambda x, y: tuple(data[(y * 320 + x) * 3:(y * 320 + x) * 3 + 3])

    run(qcscene, "make-fixture", "subs-3", folder)
    for frame in ("10", "30"):
        run(qcscene, "render", "--project", p("subs-3.vproj"), "--frame", frame, "--out",
            p("s%s.png" % frame))
    at = rgb(p("s10.png"))
    assert at(290, 210) == (255, 0, 0), ("brush", at(290, 210))
    greens = sum(1 for y in range(140, 220) for x in range(20, 300)
                 if at(x, y)[1] > 200 and at(x, y)[0] < 80 and at(x, y)[2] < 80)
    whites = sum(1 for y in range(140, 220) for x in range(20, 300) if at(x, y) == (255, 255, 255))
    assert greens > 20 and whites > 20, ("contour and glyphs", greens, whites)
    at = rgb(p("s30.png"))
    assert all(at(x, y) == (255, 255, 255) for y in range(0, 240, 3) for x in range(0, 320, 3)), \
        "frame 30 lies between items"
    run(qcscene, "resave", p("subs-3.vproj"), p("sre.vproj"))
    for frame in ("10", "30"):
        run(qcscene, "render", "--project", p("subs-3.vproj"), "--frame", frame, "--out",
            p("sa.bgra"))
        run(qcscene, "render", "--project", p("sre.vproj"), "--frame", frame, "--out", p("sb.bgra"))
        a, b = open(p("sa.bgra"), "rb").read(), open(p("sb.bgra"), "rb").read()
        assert a == b, "resave changed the subtitles' pixels at frame " + frame
    print("ok")


if __name__ == "__main__":
    main()
