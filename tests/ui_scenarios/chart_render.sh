#!/bin/bash
# "Add chart" draws the chart on the canvas at once: its ten bars, axes, labels and legend over
# the paper. Set through the grid to three bars (25, 50, 100 at arguments 0, 1, 2) on a Y axis of
# 0 to 100 over a plot of its own colour, the drawn bars agree with the same bars drawn by
# matplotlib into a figure of the plot's size (numpy finds the plot by its colour); point 3 set to
# 75 moves the third top to the row the axis gives, and undo moves it back.
#
# usage: chart_render.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

PY=/usr/bin/python3
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
WND=$(drive dump canvas | json .canvas.window)
drive render "$WND" "$WORK/paper.png" >/dev/null || fail "render the paper"
drive command 22166 >/dev/null || fail "add chart"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
CHART=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 35) | .id][0]')
DIAGRAM=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 3000) | .id][0]')
SERIES=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 3001) | .id][0]')
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$CHART" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
check "a chart with its diagram and series" test -n "$CHART" -a -n "$DIAGRAM" -a -n "$SERIES"
# The crop over the new chart against the same crop of the empty paper.
cut() { convert "$1" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$2"; }
drive render "$WND" "$WORK/added.png" >/dev/null || fail "render the chart"
cut "$WORK/paper.png" "$WORK/paper_crop.png"
cut "$WORK/added.png" "$WORK/chart_new.png"
DIFF=$(compare -metric AE -fuzz 5% "$WORK/paper_crop.png" "$WORK/chart_new.png" null: 2>&1)
check "the new chart is drawn over the paper ($DIFF pixels differ)" above "${DIFF%% *}" 20000
check "the new chart is not a blank box" above "$(deviation "$WORK/chart_new.png")" 0.1

# gset PATH VALUE: one grid row of the selected object.
gset() {
    local reply
    reply=$(drive grid set "\"$1\"" "$2")
    [ "$(echo "$reply" | json .ok)" = true ] || fail "grid set $1 = $2: $reply"
}
drive select "$SERIES" >/dev/null || fail "select the series"
drive settle >/dev/null
gset "Series properties/Range/Min value" 0
gset "Series properties/Range/Range size" 3
gset "Series properties/Style/Label/Visible" 0
for n in 1 2 3; do
    gset "Series properties/Point $n/Argument" $((n - 1))
done
gset "Series properties/Point 1/Value 1" 25
gset "Series properties/Point 2/Value 1" 50
gset "Series properties/Point 3/Value 1" 100
drive select "$DIAGRAM" >/dev/null || fail "select the diagram"
drive settle >/dev/null
gset "AxisY/Range/Auto range" 0
gset "AxisY/Range/Min value" 0
gset "AxisY/Range/Range size" 100
gset "AxisY/Grid lines/Visible" 0
gset "AxisX/Interlaced" 0
gset "AxisX/Grid lines/Visible" 0
drive select "$CHART" >/dev/null || fail "select the chart"
drive settle >/dev/null
gset "Chart object's colors/2D diagrams appearance/Background color" "255; 0; 255"
gset "Chart object's colors/2D diagrams appearance/Background fill style" "Solid"
drive settle >/dev/null
drive render "$WND" "$WORK/set.png" >/dev/null || fail "render the set chart"
cut "$WORK/set.png" "$WORK/chart_set.png"

# The plot found by its colour, the bars inside it against matplotlib's: sets TOP3 (the third
# bar's top row in the crop) and writes the comparison figure.
bars() { # bars CROP.png VALUE3 -> prints "iou1 iou2 iou3 top3 predicted3"
    "$PY" - "$1" "$2" "$WORK/matplotlib.png" <<'PY'
import sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.image as mpimg

crop = (mpimg.imread(sys.argv[1])[:, :, :3] * 255).round().astype(int)
third = float(sys.argv[2])
ground = (np.abs(crop - [255, 0, 255]) <= 40).all(axis=2)
ys, xs = np.nonzero(ground)
if len(xs) < 100:
    print("no plot"); sys.exit(1)
y0, y1, x0, x1 = ys.min(), ys.max() + 1, xs.min(), xs.max() + 1
plot = crop[y0:y1, x0:x1]
drawn = ~(np.abs(plot - [255, 0, 255]) <= 60).all(axis=2)
h, w = drawn.shape
fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)
ax = fig.add_axes([0, 0, 1, 1])
ax.set_axis_off()
ax.set_xlim(-0.5, 2.5)
ax.set_ylim(0, 100)
ax.bar([0, 1, 2], [25, 50, third], width=0.6, color="black")
fig.savefig(sys.argv[3], dpi=100, facecolor="white")
model = mpimg.imread(sys.argv[3])[:h, :w, :3].mean(axis=2) < 0.5
out = []
tops = []
for i in range(3):
    left, right = int(w * (i + 0.5 - 0.3 - 0.05) / 3), int(w * (i + 0.5 + 0.3 + 0.05) / 3)
    a, b = drawn[:, left:right], model[:, left:right]
    union = (a | b).sum()
    out.append("%.3f" % ((a & b).sum() / union if union else 0))
    centre = a[:, a.shape[1] // 2]
    tops.append(int(np.argmax(centre)) if centre.any() else h)
predicted = round(h * (1 - third / 100))
print(" ".join(out), tops[2] + y0, predicted + y0, abs(tops[2] - predicted))
PY
}
read -r I1 I2 I3 TOP PRED OFF < <(bars "$WORK/chart_set.png" 100)
for i in "$I1" "$I2" "$I3"; do
    check "a bar agrees with matplotlib's (IoU $i)" above "$i" 0.95
done
check "the third top where the axis puts 100 (row $TOP, predicted $PRED)" test "${OFF:-99}" -le 2
drive select "$SERIES" >/dev/null
drive settle >/dev/null
gset "Series properties/Point 3/Value 1" 75
drive settle >/dev/null
drive render "$WND" "$WORK/seventy_five.png" >/dev/null
cut "$WORK/seventy_five.png" "$WORK/chart_75.png"
read -r I1 I2 I3 TOP75 PRED75 OFF < <(bars "$WORK/chart_75.png" 75)
check "75 moves the third top to row $PRED75 (drawn $TOP75)" test "${OFF:-99}" -le 2
check "the third bar at 75 agrees with matplotlib's (IoU $I3)" above "$I3" 0.95
drive command 22060 >/dev/null || fail "undo"
drive settle >/dev/null
drive render "$WND" "$WORK/undone.png" >/dev/null
cut "$WORK/undone.png" "$WORK/chart_undone.png"
read -r I1 I2 I3 TOPU PREDU OFF < <(bars "$WORK/chart_undone.png" 100)
check "undo puts the third top back (row $TOPU, predicted $PREDU)" test "${OFF:-99}" -le 2
MODEL=$(drive dump model)
check_eq "one chart in the model" 1 "$(echo "$MODEL" | json '[.objects[] | select(.class == 35)] | length')"
screen
quit
scenario_end chart_render
