#!/bin/bash
# Layer order, rotation and snapshots through the editor context under Xvfb: "One layer up" puts
# the lower clip's row above the upper one's and the lower clip then covers the upper one on the
# canvas, Ctrl+Z takes it back; "Add layer" adds a row at the top; Ctrl+R rotates the small clip;
# two snapshots of it go into the library under numbered names and show the resources pane.
#
# usage: editor_layers.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

objects_fixture
start "$WORK/data/objects.vproj"
drive control 22112 set-pos 500 >/dev/null || fail "zoom 100 %"
drive settle >/dev/null

CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
A=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 33)] | max_by((.rect[2] - .rect[0]) * (.rect[3] - .rect[1])) | .id')
B=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 33)] | min_by((.rect[2] - .rect[0]) * (.rect[3] - .rect[1])) | .id')
check "two clips found ($A, $B)" test -n "$A" -a -n "$B" -a "$A" != "$B"
# The row of an object in the timeline (0 at the top), and the number of rows.
row_of() { drive dump timeline | jq -r --argjson id "$1" \
    '.timeline.rows | map([.blocks[]? | .object] | index($id) != null) | index(true)'; }
rows() { drive dump timeline | json '.timeline.rows | length'; }
# b's client rectangle in a rendering of the canvas.
read -r L T R BO < <(echo "$CANVAS" | jq -r --argjson id "$B" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
crop_b() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null || fail "render"
    convert "$WORK/canvas.png" -crop "$((R - L))x$((BO - T))+$L+$T" +repage "$1"
}
differ() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'; }

check "b's row above a's" test "$(row_of "$B")" -lt "$(row_of "$A")"
crop_b "$WORK/b_before.png"

# One layer up on a: a's row goes above b's and a now covers b.
drive select "$A" >/dev/null
drive settle >/dev/null
drive command 22078 >/dev/null || fail "one layer up"
drive settle >/dev/null
check "a's row above b's" test "$(row_of "$A")" -lt "$(row_of "$B")"
crop_b "$WORK/b_covered.png"
check "a covers b ($(differ "$WORK/b_before.png" "$WORK/b_covered.png") pixels changed)" \
    above "$(differ "$WORK/b_before.png" "$WORK/b_covered.png")" 1000
screen
cp "$WORK/screen.png" "$WORK/layer_up.png"
drive click "$WND" 2 2 >/dev/null
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check "Ctrl+Z: b's row above a's again" test "$(row_of "$B")" -lt "$(row_of "$A")"

# Add layer: one more row at the top.
ROWS=$(rows)
LAYERS=$(drive dump model | json '.container.layers | length')
drive command 22001 >/dev/null || fail "add layer"
drive settle >/dev/null
check_eq "one more row" $((ROWS + 1)) "$(rows)"
check_eq "one more layer, last in the list and empty" "$((LAYERS + 1)) 0" \
    "$(drive dump model | json '.container.layers | "\(length) \(.[-1].objects | length)"')"
check_eq "the new row on top holds nothing" 0 \
    "$(drive dump timeline | json '[.timeline.rows[0].blocks[]? | select(.markerType == 0)] | length')"

# Rotate b by 90 degrees.
crop_b "$WORK/b_straight.png"
drive select "$B" >/dev/null
drive settle >/dev/null
drive command 26615 >/dev/null || fail "rotate"
drive settle >/dev/null
check_eq "b rotated" 9000 \
    "$(drive dump model | jq -r --argjson id "$B" '.objects[] | select(.id == $id) | .RotateAngle')"
crop_b "$WORK/b_rotated.png"
check "the canvas around b changed" above "$(differ "$WORK/b_straight.png" "$WORK/b_rotated.png")" 100
screen
cp "$WORK/screen.png" "$WORK/rotated.png"

# Two snapshots of b, each question answered Yes.
TITLE=$(drive dump timeline | jq -r --argjson id "$B" '.timeline.rows[].blocks[]? | select(.object == $id) | .title' | head -1)
drive select "$B" >/dev/null
drive settle >/dev/null
for i in 1 2; do
    drive answer task 6 >/dev/null
    drive command 22069 >/dev/null || fail "snapshot $i"
    drive settle >/dev/null
done
NAMES=$(drive dump model | json '[.resources[] | select(.kind == 0) | .name] | join("|")')
check "first snapshot of '$TITLE' ($NAMES)" grep -qE "(^|\|)$TITLE \([0-9.]+\)\.png(\||$)" <<<"$NAMES"
check "second snapshot numbered ($NAMES)" grep -qE "(^|\|)$TITLE \([0-9.]+\) 2\.png(\||$)" <<<"$NAMES"
check "no ':' in the names" test -z "$(grep ':' <<<"$NAMES")"
check_eq "resources pane in front" "docked true" \
    "$(drive dump ui | json '.docking[] | select(.id == 113) | "\(.state) \(.front)"')"
screen
cp "$WORK/screen.png" "$WORK/snapshots.png"
quit
scenario_end editor_layers
