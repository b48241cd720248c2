#!/bin/bash
# Chart editing in the properties window: a palette entry's remove button makes the palette
# custom; the chart's "Add title" makes "Title 1" with its move
# and remove buttons, its remove button takes it away, "Remove all titles" answered No keeps the
# titles and Yes removes them; an axis's constant line gets its own ids; the diagram's style shows the axes its kind uses; the series' style "Pie" shows the pie rows and hides the bar width, undo brings the
# bars back; "Set values..." opens the values menu: "Reset values 1" leaves no bar in the plot,
# "Export to Excel" writes a workbook that olefile (and xlrd when installed) reads as ten points
# of value 0, and a workbook of three points (25, 50, 100) imported with "Import from Excel"
# gives three points whose bars stand where matplotlib puts them; "Set arguments..." numbers them.
#
# usage: chart_editing.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

PY=/usr/bin/python3
BIFF="$(dirname "$0")/../../tools/qcworkbook/biffcheck.py"
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
WND=$(drive dump canvas | json .canvas.window)
drive command 22166 >/dev/null || fail "add chart"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
CHART=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 35) | .id][0]')
DIAGRAM=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 3000) | .id][0]')
SERIES=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 3001) | .id][0]')
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$CHART" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
cut() { convert "$1" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$2"; }
gset() {
    local reply
    reply=$(drive grid set "\"$1\"" "$2")
    [ "$(echo "$reply" | json .ok)" = true ] || fail "grid set $1 = $2: $reply"
}
press() { # press PATH ID
    local reply
    reply=$(drive grid button "\"$1\"" "$2")
    [ "$(echo "$reply" | json .ok)" = true ] || fail "grid button $1 $2: $reply"
    drive settle >/dev/null
}
# row CAPTION FIELD: the first row of that caption anywhere in the grid (null when none).
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }

# ---- the chart's titles ----
drive select "$CHART" >/dev/null || fail "select the chart"
drive settle >/dev/null
check_eq "the chart's grid has Titles with Add title" '"Add title"' \
    "$(drive dump grid | jq -c '[.grid.rows[] | select(.caption == "Titles") | .children[].caption][0]')"
press "Titles/Add title" 0
check_eq "Title 1 has its move up, move down and remove buttons" "[1003,1004,1005]" \
    "$(row "Title 1" '[.buttons[].id]' | jq -c .)"
press "Titles/Title 1" 1005
check_eq "the remove button takes the title away" null "$(row "Title 1" .caption)"
press "Titles/Add title" 0
drive answer task 7 >/dev/null
press "Titles/Remove all titles" 0
check_eq "Remove all answered No keeps the title" '"Title 1"' "$(row "Title 1" .caption | jq -R .)"
press "Titles/Add title" 0
drive answer task 6 >/dev/null
press "Titles/Remove all titles" 0
check_eq "Remove all answered Yes removes both titles" "null null" \
    "$(row "Title 1" .caption) $(row "Title 2" .caption)"
press "Titles/Add title" 0
# Palette entries: their buttons, and a removed entry makes the palette custom.
ENTRIES=$(drive dump grid | jq '[.grid.rows[] | select(.caption == "Palette") | .children[] | select(.caption | startswith("Entry "))] | length')
check "the starting palette has entries ($ENTRIES)" above "${ENTRIES:-0}" 1
check_eq "Entry 2 has its three buttons" "[100006,100007,100008]" \
    "$(row "Entry 2" '[.buttons[].id]' | jq -c .)"
press "Palette/Entry 2" 100008
check_eq "the remove button takes one entry away" "$((ENTRIES - 1))" \
    "$(drive dump grid | jq '[.grid.rows[] | select(.caption == "Palette") | .children[] | select(.caption | startswith("Entry "))] | length')"
check_eq "the palette is custom now" Custom "$(row "Palette's presets" .value)"
gset "Chart object's colors/2D diagrams appearance/Background color" "255; 0; 255"
gset "Chart object's colors/2D diagrams appearance/Background fill style" "Solid"

# ---- the diagram: the axes its kind uses; then a Y axis of 0 to 100, no grid lines ----
drive select "$DIAGRAM" >/dev/null || fail "select the diagram"
drive settle >/dev/null
shown() { drive dump grid | json "[.grid.rows[] | select(.caption == \"$1\") | .hidden][0]"; }
check_eq "a bar series' diagram shows AxisX, SecondaryAxisY and Rotated" "false false false" \
    "$(shown AxisX) $(shown "Secondary AxisY") $(row Rotated .hidden)"
gset "Diagram properties/Style" "Radar"
drive settle >/dev/null
check_eq "a radar diagram shows AxisY only among the axes" "false true true" \
    "$(shown AxisY) $(shown "Secondary AxisX") $(row Rotated .hidden)"
gset "Diagram properties/Style" "Pie"
drive settle >/dev/null
check_eq "a pie diagram hides every axis" "true true" "$(shown AxisX) $(shown AxisY)"
gset "Diagram properties/Style" "Detect by series"
drive settle >/dev/null
check_eq "detected from the bar series: the axes again" "false false" \
    "$(shown AxisX) $(shown "Secondary AxisX")"
# A constant line of AxisY carries the ids of AxisY's line list (5000 + 3n ..), its remove
# button takes it away again.
press "AxisY/Constant lines/Add line" 0
check_eq "AxisY's line 1 has its buttons" "[5003,5004,5005]" "$(row "Line 1" '[.buttons[].id]' | jq -c .)"
press "AxisY/Constant lines/Line 1" 5005
check_eq "its remove button takes it away" null "$(row "Line 1" .caption)"
gset "AxisY/Range/Auto range" 0
gset "AxisY/Range/Min value" 0
gset "AxisY/Range/Range size" 100
gset "AxisY/Grid lines/Visible" 0
gset "AxisX/Interlaced" 0
gset "AxisX/Grid lines/Visible" 0

# ---- the series: rows by style ----
drive select "$SERIES" >/dev/null || fail "select the series"
drive settle >/dev/null
gset "Series properties/Style/Label/Visible" 0
check_eq "bars show their width" false "$(row "Bar width" .hidden)"
gset "Series properties/Style" "Pie"
drive settle >/dev/null
check_eq "a pie shows the hole percent" false "$(row "Whole percent" .hidden)"
check_eq "a pie hides the bar width" true "$(row "Bar width" .hidden)"
drive command 22060 >/dev/null || fail "undo"
drive settle >/dev/null
drive select "$SERIES" >/dev/null
drive settle >/dev/null
check_eq "undo brings the bars back" Bar "$(row "Style" .value)"
check_eq "and their width" false "$(row "Bar width" .hidden)"

# plot CROP.png -> the share of the plot's pixels that are not its colour
plot_share() {
    "$PY" - "$1" <<'PY'
import sys
import numpy as np
import matplotlib.image as mpimg
crop = (mpimg.imread(sys.argv[1])[:, :, :3] * 255).round().astype(int)
ground = (np.abs(crop - [255, 0, 255]) <= 40).all(axis=2)
ys, xs = np.nonzero(ground)
plot = crop[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
print("%.4f" % (~(np.abs(plot - [255, 0, 255]) <= 60).all(axis=2)).mean())
PY
}
drive render "$WND" "$WORK/bars.png" >/dev/null || fail "render"
cut "$WORK/bars.png" "$WORK/bars_crop.png"
check "ten bars stand in the plot ($(plot_share "$WORK/bars_crop.png"))" \
    above "$(plot_share "$WORK/bars_crop.png")" 0.05

# ---- the values menu ----
drive answer menu 35601 >/dev/null
press "Series properties/Set values..." 0
drive render "$WND" "$WORK/reset.png" >/dev/null
cut "$WORK/reset.png" "$WORK/reset_crop.png"
check "Reset values 1 leaves no bar in the plot ($(plot_share "$WORK/reset_crop.png"))" \
    test "$(awk -v s="$(plot_share "$WORK/reset_crop.png")" 'BEGIN { print (s < 0.01) }')" = 1
drive answer file "$WORK/p.xls" >/dev/null
drive answer menu 35606 >/dev/null
press "Series properties/Set values..." 0
check "Export to Excel writes p.xls" test -s "$WORK/p.xls"
OWN=$("$PY" "$BIFF" "$WORK/p.xls") || fail "olefile reads p.xls"
check_eq "olefile: ten point rows below the header" 10 \
    "$(echo "$OWN" | jq '[.cells | keys[] | select(endswith(",1"))] | length - 1')"
check_eq "olefile: every value 1 is 0" "[0]" \
    "$(echo "$OWN" | jq -c '[.cells | to_entries[] | select(.key | endswith(",1")) | select(.key != "0,1") | .value.value] | unique')"
check_eq "olefile: a bold Arial header of 200 twips" "[200,700,\"Arial\"]" \
    "$(echo "$OWN" | jq -c '.cells["0,0"].font | [.height, .weight, .name]')"
if "$PY" -c "import xlrd" 2>/dev/null; then
    check_eq "xlrd reads eleven rows" 11 "$("$PY" "$BIFF" --xlrd "$WORK/p.xls" | json .rows)"
fi

# q.xls: three points (0, 25), (1, 50), (2, 100) - written by xlwt when installed, else p.xls
# rewritten by olefile: the first three rows' numbers changed, row 4's argument record voided
# so that the import ends there.
if "$PY" -c "import xlwt" 2>/dev/null; then
    "$PY" - "$WORK/q.xls" <<'PY' || fail "xlwt"
import sys, xlwt
b = xlwt.Workbook(); s = b.add_sheet("Sheet1")
for c, t in enumerate(["Argument", "Value 1"]): s.write(0, c, t)
for r, v in enumerate([25, 50, 100]): s.write(r + 1, 0, r); s.write(r + 1, 1, v)
b.save(sys.argv[1])
PY
else
    cp "$WORK/p.xls" "$WORK/q.xls"
    "$PY" - "$WORK/q.xls" <<'PY' || fail "olefile rewrite"
import struct, sys, olefile
ole = olefile.OleFileIO(sys.argv[1], write_mode=True)
data = bytearray(ole.openstream("Workbook").read())
values = {(1, 0): 0, (1, 1): 25, (2, 0): 1, (2, 1): 50, (3, 0): 2, (3, 1): 100}
at, sheet = 0, False
while at + 4 <= len(data):
    rid, n = struct.unpack_from("<HH", data, at)
    if rid == 0x0809:
        sheet = struct.unpack_from("<H", data, at + 6)[0] == 0x10
    if sheet and rid == 0x0203:
        r, c = struct.unpack_from("<HH", data, at + 4)
        if (r, c) in values:
            struct.pack_into("<d", data, at + 10, values[(r, c)])
        elif r == 4 and c == 0:
            struct.pack_into("<H", data, at, 0x0000)
    at += 4 + n
ole.write_stream("Workbook", bytes(data))
ole.close()
PY
fi
drive answer file "$WORK/q.xls" >/dev/null
drive answer menu 35605 >/dev/null
press "Series properties/Set values..." 0
drive select "$SERIES" >/dev/null
drive settle >/dev/null
check_eq "the import made three points" '"Point 3"' "$(row "Point 3" .caption | jq -R .)"
check_eq "and no fourth" null "$(row "Point 4" .caption)"
check_eq "point 3's text" "2.00 - 100.00" "$(row "Point 3" .value)"
gset "Series properties/Range/Min value" 0
gset "Series properties/Range/Range size" 3
drive settle >/dev/null
drive render "$WND" "$WORK/imported.png" >/dev/null
cut "$WORK/imported.png" "$WORK/imported_crop.png"
read -r I1 I2 I3 OFF < <("$PY" - "$WORK/imported_crop.png" "$WORK/matplotlib.png" <<'PY'
import sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.image as mpimg
crop = (mpimg.imread(sys.argv[1])[:, :, :3] * 255).round().astype(int)
ground = (np.abs(crop - [255, 0, 255]) <= 40).all(axis=2)
ys, xs = np.nonzero(ground)
plot = crop[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
drawn = ~(np.abs(plot - [255, 0, 255]) <= 60).all(axis=2)
h, w = drawn.shape
fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)
ax = fig.add_axes([0, 0, 1, 1])
ax.set_axis_off()
ax.set_xlim(-0.5, 2.5)
ax.set_ylim(0, 100)
ax.bar([0, 1, 2], [25, 50, 100], width=0.6, color="black")
fig.savefig(sys.argv[2], dpi=100, facecolor="white")
model = mpimg.imread(sys.argv[2])[:h, :w, :3].mean(axis=2) < 0.5
out, worst = [], 0
for i, v in enumerate([25, 50, 100]):
    left, right = int(w * (i + 0.5 - 0.35) / 3), int(w * (i + 0.5 + 0.35) / 3)
    a, b = drawn[:, left:right], model[:, left:right]
    union = (a | b).sum()
    out.append("%.3f" % ((a & b).sum() / union if union else 0))
    centre = a[:, a.shape[1] // 2]
    top = int(np.argmax(centre)) if centre.any() else h
    worst = max(worst, abs(top - round(h * (1 - v / 100))))
print(" ".join(out), worst)
PY
)
for i in "$I1" "$I2" "$I3"; do
    check "an imported bar agrees with matplotlib's (IoU $i)" above "${i:-0}" 0.95
done
check "the imported bar tops stand where the axis puts them (worst $OFF px)" test "${OFF:-99}" -le 2
# "Set arguments...": the dialog numbers the arguments from 5.00 in steps of 2.50.
drive answer modal CPointArgumentsSettings 2 '{"initial": 500, "step": 250, "process": 1}' \
    >/dev/null || fail "answer the arguments dialog"
drive answer menu 35596 >/dev/null
press "Series properties/Set values..." 0
drive select "$SERIES" >/dev/null
drive settle >/dev/null
check_eq "Set arguments numbers the points (point 3)" "10.00 - 100.00" "$(row "Point 3" .value)"
check_eq "Set arguments numbers the points (point 1)" "5.00 - 25.00" "$(row "Point 1" .value)"
screen
cp "$WORK/screen.png" "$WORK/chart_editing.png"
# The title added through the grid is drawn: tesseract reads it from the chart.
drive render "$WND" "$WORK/titled.png" >/dev/null
cut "$WORK/titled.png" "$WORK/titled_crop.png"
convert "$WORK/titled_crop.png" -crop "100%x20%+0+0" +repage -resize 300% "$WORK/title3.png"
TEXT=$(tesseract "$WORK/title3.png" - 2>/dev/null)
check "the chart draws the title added in the grid (tesseract: $(echo $TEXT))" grep -q "Chart 1" <<<"$TEXT"
quit
scenario_end chart_editing
