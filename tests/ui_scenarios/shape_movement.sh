#!/bin/bash
# A shape's path turned into a movement in the running program under Xvfb: with the triangle
# selected, "Convert to movement path" opens "Freeshape conversion settings"; answered with the
# whole path, a tracking point appears with a trajectory and one movement point per corner, at
# the triangle's corners (selected, it shows its square), in one undo step that undo takes back;
# answered with Cancel, nothing stays and no undo step is left.
#
# usage: shape_movement.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture shapes "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/shapes.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
TRIANGLE=$(echo "$CANVAS" | json '.canvas.objects[] | select(.rect == [20,130,140,225]) | .id')
check "the fixture's triangle is on the canvas ($TRIANGLE)" test -n "$TRIANGLE"
count() { drive dump canvas | json "[.canvas.objects[] | select(.class == $1)] | length"; }
UNDO=$(drive dump model | json .container.undoCount)

# Cancelled: the tracking point goes again.
drive select "$TRIANGLE" >/dev/null || fail "select"
drive settle >/dev/null
drive answer modal CConvertToMovement 2 >/dev/null || fail "answer cancel"
drive command 24607 >/dev/null || fail "convert (cancelled)"
drive settle >/dev/null
check_eq "cancelled: no tracking point" 0 "$(count 102)"
check_eq "cancelled: no undo step" "$UNDO" "$(drive dump model | json .container.undoCount)"

# The whole path, forwards.
drive select "$TRIANGLE" >/dev/null
drive settle >/dev/null
drive answer modal CConvertToMovement 1 '{"path": 0, "start": 0, "end": 100, "opposite": 0}' \
    >/dev/null || fail "answer ok"
drive command 24607 >/dev/null || fail "convert"
drive settle >/dev/null
check_eq "one tracking point" 1 "$(count 102)"
check_eq "one trajectory" 1 "$(count 1002)"
POINTS=$(drive dump canvas | jq -c '[.canvas.objects[] | select(.class == 1003) | .rect[2:4]]')
echo "movement points: $POINTS"
check_eq "a point per corner" 3 "$(echo "$POINTS" | jq length)"
# Every movement point lies on one of the triangle's control points.
CORNERS=$(drive dump canvas | jq -c --argjson id "$TRIANGLE" \
    '[.canvas.objects[] | select(.parent == $id and .class == 101) | .rect[0:2]]')
echo "corners: $CORNERS"
check_eq "the points sit on the corners" 0 "$(jq -n --argjson p "$POINTS" --argjson c "$CORNERS" \
    '[$p[] | select(. as $q | $c | index([$q]) | not)] | length')"
check_eq "one undo step" "$((UNDO + 1))" "$(drive dump model | json .container.undoCount)"
# The tracking point selected shows its selection square where it is drawn (its white corners
# 4 px from it, around its dot).
TRACKER=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 102) | .id][0]')
square_sides() {
    local pl pt
    read -r pl pt < <(drive dump canvas | jq -r --argjson p "$TRACKER" \
        '.canvas.objects[] | select(.id == $p) | .client | "\(.[0]) \(.[1])"')
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    for at in "$((pl - 4)),$((pt - 4))" "$((pl + 4)),$((pt - 4))" "$((pl - 4)),$((pt + 4))" \
        "$((pl + 4)),$((pt + 4))"; do
        convert "$WORK/canvas.png" -format "%[pixel:p{$at}] " info:
    done
}
WHITE4="srgb(255,255,255) srgb(255,255,255) srgb(255,255,255) srgb(255,255,255) "
drive select "$TRACKER" >/dev/null || fail "select the tracking point"
drive settle >/dev/null
check_eq "the selected tracking point shows its square" "$WHITE4" "$(square_sides)"
cp "$WORK/canvas.png" "$WORK/tracker_square.png"
drive select "$TRIANGLE" >/dev/null
drive settle >/dev/null
check "no square once it is not selected" test "$(square_sides)" != "$WHITE4"
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "undo removes the tracking point" 0 "$(count 102)"

# Unanswered, the dialog shows its path line and the live result; Escape cancels it.
drive select "$TRIANGLE" >/dev/null
drive settle >/dev/null
drive command 24607 >/dev/null || fail "convert (shown)"
drive settle >/dev/null
check "the dialog is on the X server" grep -q '"Freeshape conversion settings"' <(xwininfo -root -tree)
check_eq "the live result while it is open" 3 "$(count 1003)"
read -r X Y W H < <(xwininfo -root -tree | sed -nE \
    's/.*"Freeshape conversion settings".* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\3 \4 \1 \2/p' | head -1)
# A loaded machine may map the dialog before it has painted it: read again until its text shows.
for attempt in $(seq 1 20); do
    screen
    cp "$WORK/screen.png" "$WORK/dialog.png"
    crop "$WORK/dialog.png" "$X" "$Y" "$W" "$H"
    ocr_text "$WORK/dialog.png" >"$WORK/ocr.txt"
    grep -q "path 1" "$WORK/ocr.txt" && break
    drive settle >/dev/null
done
check "the path line is read ($(tr '\n' ' ' <"$WORK/ocr.txt"))" grep -q "path 1" "$WORK/ocr.txt"
check "the end point reads 100 %" grep -q "100" "$WORK/ocr.txt"
drive key 27 >/dev/null
drive settle >/dev/null
check "the dialog closed" test -z "$(xwininfo -root -tree | grep '"Freeshape conversion settings"')"
check_eq "Escape cancels: no tracking point" 0 "$(count 102)"
quit
scenario_end shape_movement
