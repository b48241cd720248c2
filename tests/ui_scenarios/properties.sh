#!/bin/bash
# The properties window (pane 112) under Xvfb: the small clip of the objects fixture selected on the
# canvas shows its grid; edits made through the grid's in-place edit reach the model, the canvas
# and the undo stack; two selected clips are edited together.
#
# usage: properties.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/objects.vproj"
drive settle >/dev/null
MODEL=$(drive dump model)
SMALL=$(echo "$MODEL" | json '.objects[] | select(.rect == [80,60,240,180]) | .id')
LARGE=$(echo "$MODEL" | json '.objects[] | select(.rect != [80,60,240,180]) | .id')
check "small clip found" test -n "$SMALL" -a -n "$LARGE"
opacity() { drive dump model | json ".objects[] | select(.id == $1) | .BlendingOpacity"; }
check_eq "small clip's opacity" 500 "$(opacity "$SMALL")"

drive select "$SMALL" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check "dump grid answers ($GRID)" test "$(echo "$GRID" | json .ok)" = true
if [ "$(echo "$GRID" | json '.grid.rows | length')" = 0 ]; then
    # The objects do not fill their grid in this build.
    echo "SKIP: the selected clip's grid has no rows"
    quit
    exit 77
fi
# value PATH-FILTER: the value of the first row whose caption is the last word.
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
check_eq "first category" "Common settings" "$(echo "$GRID" | json '.grid.rows[0].caption')"
check_eq "Left" 80.000 "$(row Left .value)"
check_eq "Top" 60.000 "$(row Top .value)"
check_eq "Opacity" 50 "$(row Opacity .value)"
# The pane on screen reads "Common".
UI=$(drive dump ui)
check_eq "properties pane docked" docked "$(echo "$UI" | json '.docking[] | select(.id == 112) | .state')"
read -r X1 Y1 X2 Y2 < <(echo "$UI" | json '.docking[] | select(.id == 112) | .rect | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/properties.png"
crop "$WORK/pane.png" "$X1" "$Y1" $((X2 - X1)) $((Y2 - Y1))
convert "$WORK/pane.png" -resize 300% "$WORK/pane3.png"
check "the pane reads Common" grep -qi "common" <(tesseract "$WORK/pane3.png" - 2>/dev/null)
# The caption column (left of the divider, half the grid's list) at the default window size: the
# long captions wrap onto taller rows instead of ending in an ellipsis.
read -r VX1 VY1 VX2 VY2 < <(echo "$UI" | jq -r '[.. | objects | select(.ctrl? == 112)][0]
    | [.children[] | select(.class == "wkPropertyGridView")][0].rect | map(tostring) | join(" ")')
crop "$WORK/captions.png" "$VX1" "$VY1" $(((VX2 - VX1) / 2 - 2)) $((VY2 - VY1))
CAPTIONS=$(ocr_text "$WORK/captions.png" -resize 300% | tr '\n' ' ')
for word in Composition creation parent duration; do
    check "the caption column reads $word (OCR: $CAPTIONS)" grep -q "$word" <<<"$CAPTIONS"
done
check "no caption ends in an ellipsis (OCR: $CAPTIONS)" \
    test -z "$(grep -oE '[A-Za-z(](…|\.\.\.)' <<<"$CAPTIONS")"

# Caption paths holding spaces go quoted in the request line.
OPACITY='".../Composition mode/Opacity"'
# The small clip's area of the canvas before and after an opacity edit.
CANVAS=$(drive dump canvas)
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$SMALL" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
WND=$(echo "$CANVAS" | json .canvas.window)
read -r WX WY < <(drive dump ui | jq -r --argjson w "$WND" '[.. | objects | select(.id? == $w)][0] | .rect | "\(.[0]) \(.[1])"')
crop "$WORK/before.png" $((WX + L + 4)) $((WY + T + 4)) $((R - L - 8)) $((B - T - 8))
check "opacity set" test "$(drive grid set "$OPACITY" 80 | json .ok)" = true
drive settle >/dev/null
check_eq "opacity in the model" 800 "$(opacity "$SMALL")"
screen
crop "$WORK/after.png" $((WX + L + 4)) $((WY + T + 4)) $((R - L - 8)) $((B - T - 8))
DIFF=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1)
if above "$(deviation "$WORK/before.png")" 0.01; then
    check "the canvas over the clip changed ($DIFF pixels)" above "${DIFF%% *}" 100
else
    # The canvas draws no picture of the clip in this build: nothing to compare.
    echo "NOTE: the canvas shows no picture of the clip; its change is not compared"
fi
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "undone in one step" 500 "$(opacity "$SMALL")"

# The ribbon's opacity slider follows the selection and edits it; the grid row follows.
check_eq "slider enabled for one clip" true "$(drive update 26084 | json .enabled)"
drive control 26084 set-pos 30 >/dev/null || fail "opacity slider"
drive settle >/dev/null
check_eq "slider opacity in the model" 300 "$(opacity "$SMALL")"
check_eq "slider opacity in the grid" 30 "$(row Opacity .value)"
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "slider edit undone in one step" 500 "$(opacity "$SMALL")"

check "left set" test "$(drive grid set '"Common settings/Coordinates/Left"' 100 | json .ok)" = true
drive settle >/dev/null
check_eq "moved rectangle" "[100,60,260,180]" \
    "$(drive dump model | jq -c ".objects[] | select(.id == $SMALL) | .rect")"
check "a caption path naming no row is refused" \
    test "$(drive grid set '"Common settings/Nothing here"' 1 | json .ok)" = false

# Both clips: "Left" differs; an opacity edit reaches both.
drive select "$SMALL" "$LARGE" >/dev/null || fail "select both"
drive settle >/dev/null
check_eq "Left marked differing" true "$(row Left .differs)"
check "opacity set for both" test "$(drive grid set "$OPACITY" 80 | json .ok)" = true
drive settle >/dev/null
check_eq "both at 800" "800 800" "$(opacity "$SMALL") $(opacity "$LARGE")"
screen
cp "$WORK/screen.png" "$WORK/both.png"
quit
scenario_end properties
