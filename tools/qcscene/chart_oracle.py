#!/usr/bin/python3
"""Checks a drawn chart picture against the renderer's layout (qcscene chart-layout).
  chart_oracle.py KIND PICTURE.bgra WIDTH HEIGHT LAYOUT.json
KIND: bar3 (bar heights 1:2:4 and tops where the axis puts them), line (markers where the axis
range puts them), stacked (segments add up to the stack), legend (one swatch per series in its
colour), pie (each slice against matplotlib's pie at the layout's centre and radius, and its
share), labels (tesseract reads each tick value of the Y axis from a crop of its label),
pointlabels (the same for the first series' point labels).
Prints what disagrees; exit status 1 then."""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

PLOT = (255, 224, 240)  # the fixtures' plot ground (R, G, B)


def load(path, w, h):
    a = np.fromfile(path, dtype=np.uint8).reshape(h, w, 4)
    return a[:, :, [2, 1, 0]].astype(int)  # R, G, B


def is_plot(px):
    return all(abs(int(px[i]) - PLOT[i]) <= 2 for i in range(3))


def run_height(img, plot, x):
    """The run of non-plot pixels up from the plot's bottom row in column x."""
    y = int(plot[1] + plot[3]) - 1
    h = 0
    while y >= int(plot[1]) and not is_plot(img[y, x]):
        h += 1
        y -= 1
    return h


def axis(layout, name):
    return next((a for a in layout["axes"] if a["name"] == name), {"min": 0, "max": 1})


def main():
    kind, path, w, h, layout_path = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    img = load(path, w, h)
    layout = json.load(open(layout_path))
    plot = layout["plot"]
    y_axis = axis(layout, "AxisY")
    x_axis = axis(layout, "AxisX")
    bad = []

    def y_of(v):
        return plot[1] + plot[3] * (1 - (v - y_axis["min"]) / (y_axis["max"] - y_axis["min"]))

    def x_of(v):
        return plot[0] + plot[2] * (v - x_axis["min"]) / (x_axis["max"] - x_axis["min"])

    if kind == "bar3":
        bars = layout["series"][0]["bars"]
        heights = [run_height(img, plot, int(b[0] + b[2] / 2)) for b in bars]
        for value, height in zip((1, 2, 4), heights):
            top = plot[1] + plot[3] - height
            if abs(top - y_of(value)) > 1:
                bad.append("bar %g: top at %d, the axis puts it at %.1f" % (value, top, y_of(value)))
        if abs(heights[1] - 2 * heights[0]) > 1 or abs(heights[2] - 4 * heights[0]) > 1:
            bad.append("bar heights %s are not 1:2:4" % heights)
    elif kind == "line":
        values = (1, 3, 2, 4)
        for i, m in enumerate(layout["series"][0]["markers"]):
            x, y = x_of(i), y_of(values[i])
            if abs(m[0] - x) > 1 or abs(m[1] - y) > 1:
                bad.append("marker %d at %s, the axes put it at (%.1f, %.1f)" % (i, m[:2], x, y))
            if is_plot(img[int(round(y)), int(round(x))]):
                bad.append("nothing drawn at marker %d" % i)
    elif kind == "stacked":
        low, high = layout["series"][0]["bars"], layout["series"][1]["bars"]
        for i, (a, b) in enumerate(zip(low, high)):
            total = run_height(img, plot, int(a[0] + a[2] / 2))
            if abs(a[3] + b[3] - total) > 1:
                bad.append("stack %d: segments %g + %g, drawn %d" % (i, a[3], b[3], total))
    elif kind == "legend":
        swatches = [s for s in layout["legend"] if s["box"][2] > 0]
        if len(swatches) != len(layout["series"]):
            bad.append("%d swatches for %d series" % (len(swatches), len(layout["series"])))
        for s, series in zip(swatches, layout["series"]):
            bx = s["box"]
            px = img[int(bx[1] + bx[3] / 2), int(bx[0] + bx[2] / 2)]
            c = int(series["color"], 16)
            want = ((c >> 16) & 255, (c >> 8) & 255, c & 255)
            if any(abs(int(px[i]) - want[i]) > 1 for i in range(3)):
                bad.append("swatch of %s shows %s, its colour is %s" % (series["name"], list(px), want))
    elif kind == "labels" or kind == "pointlabels":
        # Each label's box, cut out, enlarged and framed, read as one line.
        got, want = [], []
        with tempfile.TemporaryDirectory() as tmp:
            chosen = y_axis["labels"] if kind == "labels" else layout["series"][0]["labels"]
            if not chosen:
                bad.append("no labels in the layout")
            for n, label in enumerate(chosen):
                b = label["box"]
                if kind == "labels":
                    x0, y0 = max(0, int(b[0]) - 2), max(0, int(b[1]) - 2)
                    x1, y1 = min(w, int(b[0] + b[2]) + 3), min(h, int(b[1] + b[3]) + 3)
                else:  # inside the label's frame
                    x0, y0 = max(0, int(np.ceil(b[0])) + 1), max(0, int(np.ceil(b[1])) + 1)
                    x1, y1 = min(w, int(b[0] + b[2]) - 1), min(h, int(b[1] + b[3]) - 1)
                gray = img[y0:y1, x0:x1].mean(axis=2).astype(np.uint8)
                gray = np.repeat(np.repeat(gray, 4, axis=0), 4, axis=1)
                gray = np.pad(gray, 16, constant_values=255)
                crop = os.path.join(tmp, "label%d.pgm" % n)
                with open(crop, "wb") as f:
                    f.write(b"P5 %d %d 255\n" % (gray.shape[1], gray.shape[0]))
                    f.write(gray.tobytes())
                read = subprocess.run(["tesseract", crop, "-", "--psm", "7", "-c",
                                       "tessedit_char_whitelist=0123456789.,-"],
                                      capture_output=True, text=True).stdout
                got.append(read.strip())
                want.append(label["text"])
        if got != want:
            bad.append("tesseract read %s, the layout lists %s" % (got, want))
    elif kind == "pie":
        # matplotlib's pie of the slices' values at the layout's centre, radius, start and hole;
        # each drawn slice (pixels nearest its colour) against its wedge.
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        slices = layout["series"][0]["slices"]
        cx, cy, r, hole, start = slices[0][0], slices[0][1], slices[0][2], slices[0][3], slices[0][4]
        sweeps = [sl[5] for sl in slices]
        colours = np.array([[(int(sl[7], 16) >> k) & 255 for k in (16, 8, 0)] for sl in slices])
        sat = img.max(axis=2) - img.min(axis=2)
        own = (np.abs(img[:, :, None, :] - colours[None, None, :, :]).max(axis=3) <= 6)
        # Only the pie's disc (the legend's swatches have the slices' colours too).
        yy, xx = np.mgrid[0:h, 0:w]
        own &= (np.hypot(xx + 0.5 - cx, yy + 0.5 - cy) <= r + 2)[:, :, None]
        fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)
        ax = fig.add_axes([0, 0, 1, 1])
        ax.pie(sweeps, startangle=start, counterclock=True, center=(cx, h - cy), radius=r,
               colors=["#%02x%02x%02x" % tuple(c) for c in colours],
               wedgeprops={"width": r - hole} if hole > 0 else None)
        ax.set_xlim(0, w)
        ax.set_ylim(0, h)
        ax.set_aspect("auto")
        ax.set_axis_off()
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "pie.png")
            fig.savefig(path, dpi=100, facecolor="white")
            import matplotlib.image as mpimg
            model = (mpimg.imread(path)[:h, :w, :3] * 255).round().astype(int)
        total = own.sum()
        # Pixels of the picture that are a slice's own colour or the chart's white ground: the
        # light lines between the slices and the antialiased rims count for neither.
        clean = own.any(axis=2) | (img.min(axis=2) >= 250)
        for i, sweep in enumerate(sweeps):
            drawn = own[:, :, i]
            ref = (np.abs(model - colours[i]).max(axis=2) <= 6) & clean
            union = (drawn | ref).sum()
            iou = (drawn & ref).sum() / union if union else 0
            if iou < 0.95:
                bad.append("slice %d: IoU %.3f with matplotlib's wedge" % (i, iou))
            if abs(drawn.sum() / total - sweep / 360) > 0.02:
                bad.append("slice %d covers %.3f of the pie, its value %.3f" % (i, drawn.sum() / total, sweep / 360))
        if hole > 0 and not is_plot(img[int(cy), int(cx)]) and sat[int(cy), int(cx)] > 10:
            bad.append("the hole's centre is drawn")
    for line in bad:
        print(line)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
