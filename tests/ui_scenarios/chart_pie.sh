#!/bin/bash
# A new chart's series set to three points (1, 1, 2) and the style "Pie" through the grid draws a
# pie on the canvas: numpy measures its disc, the three wedges cover 25 %, 25 % and 50 % of it,
# and their masks agree with matplotlib's pie drawn at the measured centre and radius; "Whole
# percent" 50 empties the centre, and undo brings the full pie back. A second diagram with a series
# of three bars takes a panel of its own: side by side, then one below the other.
#
# usage: chart_pie.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

PY=/usr/bin/python3
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
WND=$(drive dump canvas | json .canvas.window)
drive command 22166 >/dev/null || fail "add chart"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
CHART=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 35) | .id][0]')
SERIES=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 3001) | .id][0]')
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$CHART" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
cut() { convert "$1" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$2"; }
gset() {
    local reply
    reply=$(drive grid set "\"$1\"" "$2")
    [ "$(echo "$reply" | json .ok)" = true ] || fail "grid set $1 = $2: $reply"
}
drive select "$SERIES" >/dev/null || fail "select the series"
drive settle >/dev/null
gset "Series properties/Range/Min value" 0
gset "Series properties/Range/Range size" 3
gset "Series properties/Point 1/Value 1" 1
gset "Series properties/Point 2/Value 1" 1
gset "Series properties/Point 3/Value 1" 2
gset "Series properties/Style" "Pie"
drive settle >/dev/null
gset "Series properties/Style/Label/Visible" 0
gset "Series properties/Style/Exploded distance percent" 0
drive settle >/dev/null
drive render "$WND" "$WORK/pie_full.png" >/dev/null || fail "render"
cut "$WORK/pie_full.png" "$WORK/pie.png"

# pie CROP.png -> "share1 share2 share3 iou1 iou2 iou3 centre-is-background"
pie() {
    "$PY" - "$1" "$WORK/matplotlib_pie.png" <<'PY'
import sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.image as mpimg

crop = (mpimg.imread(sys.argv[1])[:, :, :3] * 255).round().astype(int)
h, w, _ = crop.shape
# The disc: the chart's saturated pixels (the wedges) left of the legend and inside the
# selection frame; its centre and radius
# from their extent.
sat = crop.max(axis=2) - crop.min(axis=2)
disc = sat > 70  # the wedges' own colours, not their blends with the ground
disc[:, int(w * 0.85):] = False
disc[:4, :] = disc[-4:, :] = disc[:, :4] = False  # the selection frame
ys, xs = np.nonzero(disc)
cx, cy = (xs.min() + xs.max()) / 2, (ys.min() + ys.max()) / 2
r = (xs.max() - xs.min() + 1) / 2
inside = (np.hypot(np.arange(w)[None, :] - cx, np.arange(h)[:, None] - cy) <= r)
# Each wedge pixel goes to the nearest of the wedges' colours, read at three quarters of the radius on each
# wedge's bisector (45, 135 and 270 degrees); the light lines between the wedges count for none.
def at(deg):
    a = np.radians(deg)
    return crop[int(round(cy - 0.75 * r * np.sin(a))), int(round(cx + 0.75 * r * np.cos(a)))]
colours = np.array([at(45), at(135), at(270)])
nearest = np.abs(crop[:, :, None, :] - colours[None, None, :, :]).sum(axis=3).argmin(axis=2)
masks = [disc & (nearest == i) for i in range(3)]
area = disc.sum()
shares = [m.sum() / area for m in masks]
fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)
ax = fig.add_axes([0, 0, 1, 1])
ax.pie([1, 1, 2], startangle=0, counterclock=True, center=(cx, h - cy), radius=r,
       colors=["#ff0000", "#00ff00", "#0000ff"])
ax.set_xlim(0, w)
ax.set_ylim(0, h)
ax.set_aspect("auto")
ax.set_axis_off()
fig.savefig(sys.argv[2], dpi=100, facecolor="white")
model = (mpimg.imread(sys.argv[2])[:h, :w, :3] * 255).round().astype(int)
ious = []
for c, m in zip([(255, 0, 0), (0, 255, 0), (0, 0, 255)], masks):
    ref = (np.abs(model - c).max(axis=2) <= 60) & disc
    union = (ref | m).sum()
    ious.append((ref & m).sum() / union if union else 0)
centre = sat[int(round(cy)), int(round(cx))]
print(" ".join("%.3f" % v for v in shares + ious), int(centre < 20))
PY
}
read -r S1 S2 S3 I1 I2 I3 EMPTY < <(pie "$WORK/pie.png")
check "the first wedge covers a quarter ($S1)" awk -v s="${S1:-0}" 'BEGIN { exit !(s > 0.23 && s < 0.27) }'
check "the second wedge covers a quarter ($S2)" awk -v s="${S2:-0}" 'BEGIN { exit !(s > 0.23 && s < 0.27) }'
check "the third wedge covers a half ($S3)" awk -v s="${S3:-0}" 'BEGIN { exit !(s > 0.48 && s < 0.52) }'
for i in "$I1" "$I2" "$I3"; do
    check "a wedge agrees with matplotlib's (IoU $i)" above "${i:-0}" 0.95
done
check_eq "the full pie covers its centre" 0 "$EMPTY"
gset "Series properties/Style/Whole percent" 50
drive settle >/dev/null
drive render "$WND" "$WORK/ring_full.png" >/dev/null
cut "$WORK/ring_full.png" "$WORK/ring.png"
read -r S1 S2 S3 I1 I2 I3 EMPTY < <(pie "$WORK/ring.png")
check_eq "a hole of 50 % leaves the centre empty" 1 "$EMPTY"
drive command 22060 >/dev/null || fail "undo"
drive settle >/dev/null
drive render "$WND" "$WORK/back_full.png" >/dev/null
cut "$WORK/back_full.png" "$WORK/back.png"
read -r S1 S2 S3 I1 I2 I3 EMPTY < <(pie "$WORK/back.png")
check_eq "undo brings the full pie back" 0 "$EMPTY"

# ---- a second diagram: each diagram in a panel of its own ----
# The chart's level (its tab) takes "Diagram", the new diagram's level "Series".
# The 3-D pie: its front wall (all of the third slice, 180 to 360 degrees) lit from the light
# position of the chart's 3-D appearance: a light to the right makes the right half of the wall
# brighter than the left, a light straight above leaves the two halves alike.
gset "Series properties/Style" "Pie 3D"
drive settle >/dev/null
gset "Series properties/Style/Depth" 100
drive settle >/dev/null
walls() {
    "$PY" - "$1" <<'PY'
import sys
import numpy as np
import matplotlib.image as mpimg
crop = (mpimg.imread(sys.argv[1])[:, :, :3] * 255).round().astype(int)
h, w, _ = crop.shape
ink = crop.min(axis=2) < 200  # the pie and its dark walls, not the white paper
ink[:, int(w * 0.85):] = False
ink[:4, :] = ink[-4:, :] = ink[:, :4] = False
xs = np.nonzero(ink.any(axis=0))[0]
left, right = xs.min(), xs.max()
span = right - left
def wall(a, b):
    # Five pixels in the middle of each column's wall (the deep wall is some 30 pixels high).
    values = []
    for x in range(int(left + a * span), int(left + b * span)):
        ys = np.nonzero(ink[:, x])[0]
        if len(ys):
            values.append(crop[ys.max() - 12:ys.max() - 7, x].sum(axis=1).mean())
    return np.mean(values)
print("%.1f %.1f" % (wall(0.15, 0.35), wall(0.65, 0.85)))
PY
}
drive select "$CHART" >/dev/null || fail "select the chart"
drive settle >/dev/null
shade() { # shade X -> "left right" of the front wall with the light at (X, 100, 100)
    gset "Chart object's colors/3D diagrams appearance/Light position X" "$1"
    drive settle >/dev/null
    drive render "$WND" "$WORK/pie3d_full.png" >/dev/null || fail "render the 3-D pie"
    cut "$WORK/pie3d_full.png" "$WORK/pie3d_$1.png"
    walls "$WORK/pie3d_$1.png"
}
read -r WL WR < <(shade 100)
check "a light to the right brightens the right of the wall ($WL, $WR)" \
    awk -v l="${WL:-0}" -v r="${WR:-0}" 'BEGIN { exit !(r > l + 20) }'
read -r WL WR < <(shade 0)
check "a light above leaves the wall's halves alike ($WL, $WR)" \
    awk -v l="${WL:-0}" -v r="${WR:-0}" 'BEGIN { d = r - l; exit !(d < 12 && d > -12) }'
drive select "$SERIES" >/dev/null || fail "select the series"
drive settle >/dev/null
gset "Series properties/Style" "Pie"
drive settle >/dev/null

# open_level ID TAB: the object selected and its level opened through the timeline's tabs.
open_level() {
    drive select "$1" >/dev/null || fail "select $1"
    drive settle >/dev/null
    drive tab 2015 "$2" >/dev/null || fail "open the level of $1"
    drive settle >/dev/null
}
open_level "$CHART" 1
drive command 35300 >/dev/null || fail "add a diagram"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check_eq "the chart holds two diagrams" 2 \
    "$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 3000)] | length')"
DIAGRAM2=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 3000) | .id] | max')
open_level "$DIAGRAM2" 2
drive command 35301 >/dev/null || fail "add a series to the second diagram"
drive settle >/dev/null
SERIES2=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 3001) | .id] | max')
check "the second diagram has a series" test "$SERIES2" != null -a "$SERIES2" != "$SERIES"
drive select "$SERIES2" >/dev/null || fail "select the second series"
drive settle >/dev/null
for n in 1 2 3; do
    reply=$(drive grid button '"Series properties/Add point"' 0)
    [ "$(echo "$reply" | json .ok)" = true ] || fail "add point $n: $reply"
    drive settle >/dev/null
done
gset "Series properties/Point 1/Value 1" 1
gset "Series properties/Point 2/Value 1" 2
gset "Series properties/Point 3/Value 1" 3
gset "Series properties/Style/Label/Visible" 0
drive tab 2015 0 >/dev/null || fail "back to the scene"
drive settle >/dev/null
drive render "$WND" "$WORK/two_full.png" >/dev/null || fail "render"
cut "$WORK/two_full.png" "$WORK/two.png"

# panels CROP.png side|stacked -> "apart round bars ratio1 ratio2 ratio3": whether the pie and the
# bars lie in their own halves, whether the pie is round, the bar count and the bars' heights
# against the tallest.
panels() {
    "$PY" - "$1" "$2" <<'PY'
import sys
import numpy as np
import matplotlib.image as mpimg
crop = (mpimg.imread(sys.argv[1])[:, :, :3] * 255).round().astype(int)
mode = sys.argv[2]
h, w, _ = crop.shape
sat = crop.max(axis=2) - crop.min(axis=2)
ink = sat > 30
ink[:, int(w * 0.85):] = False
ink[:4, :] = ink[-4:, :] = ink[:, :4] = False
def runs(flags):
    out, start = [], None
    for i, f in enumerate(list(flags) + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            if i - start >= 10:
                out.append((start, i))
            start = None
    return out
if mode == "side":
    cols = runs(ink.sum(axis=0) >= 8)
    pie, bars = cols[0], cols[1:]
    rows = runs(ink[:, pie[0]:pie[1]].any(axis=1))
    pie_h = rows[0][1] - rows[0][0]
    split = pie[1] < w / 2 and all(b[0] > w / 2 for b in bars)
else:
    rows = runs(ink.sum(axis=1) >= 8)
    pie_rows, bar_rows = rows[0], rows[-1]
    cols = runs(ink[pie_rows[0]:pie_rows[1]].any(axis=0))
    pie = cols[0]
    pie_h = pie_rows[1] - pie_rows[0]
    bars = runs(ink[bar_rows[0]:bar_rows[1]].sum(axis=0) >= 8)
    split = pie_rows[1] < h / 2 and bar_rows[0] > h / 2
heights = []
for b in bars:
    full = ink[:, b[0]:b[1]].sum(axis=1) >= (b[1] - b[0]) / 2
    if mode != "side":
        full[: int(h / 2)] = False
    body = max(runs(full), key=lambda r: r[1] - r[0])  # the bar, not the lines across it
    heights.append(body[1] - body[0])
round_ = abs((pie[1] - pie[0]) - pie_h) <= 4
ratios = [hh / heights[-1] for hh in heights] if heights else []
print(int(split), int(round_), len(bars), " ".join("%.3f" % r for r in ratios))
PY
}
read -r APART ROUND BARS R1 R2 R3 < <(panels "$WORK/two.png" side)
check_eq "side by side: the pie in the left panel, the bars in the right one" 1 "$APART"
check_eq "the pie keeps its round disc" 1 "$ROUND"
check_eq "the second diagram draws three bars" 3 "$BARS"
check "its bars stand 1 : 2 : 3 ($R1 $R2 $R3)" awk -v a="${R1:-0}" -v b="${R2:-0}" \
    'BEGIN { exit !(a > 0.31 && a < 0.36 && b > 0.64 && b < 0.69) }'
drive select "$CHART" >/dev/null || fail "select the chart"
drive settle >/dev/null
gset "Behavior/Panel direction" "Vertical"
drive settle >/dev/null
drive render "$WND" "$WORK/stacked_full.png" >/dev/null || fail "render"
cut "$WORK/stacked_full.png" "$WORK/stacked.png"
read -r APART ROUND BARS R1 R2 R3 < <(panels "$WORK/stacked.png" stacked)
check_eq "stacked: the pie in the upper panel, the bars in the lower one" 1 "$APART"
check_eq "the stacked pie is round" 1 "$ROUND"
check_eq "three bars below" 3 "$BARS"
screen
quit
scenario_end chart_pie
