#!/bin/bash
# Two plain text objects in the running program under Xvfb: the project opens with both (class 20
# made from the stored records), their rectangles are those stored, and both can be selected
# together through the automation channel, and the properties window shows their settings.
#
# usage: plain_text_group.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture plain-two "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/plain-two.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers ($CANVAS)" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
check_eq "two objects" 2 "$(echo "$CANVAS" | json '.canvas.objects | length')"
IDS=$(echo "$CANVAS" | json '[.canvas.objects[].id] | join(" ")')
check_eq "stored rectangles" "[10,10,150,70] [170,10,310,70]" \
    "$(echo "$CANVAS" | json '[.canvas.objects[].rect | tostring] | sort | join(" ")')"
# shellcheck disable=SC2086
drive select $IDS >/dev/null || fail "select both"
check_eq "both selected" "$(echo "$IDS" | tr ' ' '\n' | sort -n | tr '\n' ' ')" \
    "$(drive dump canvas | json '.canvas.selection | join(" ")' | tr ' ' '\n' | sort -n | tr '\n' ' ')"
drive settle >/dev/null
# The properties window shows the pair's common items and their text settings.
GRID=$(drive dump grid)
check_eq "grid categories" "Common settings|Text object settings" \
    "$(echo "$GRID" | json '[.grid.rows[] | select(.category) | .caption] | join("|")')"
check "canvas rendered" test "$(drive render "$WND" "$WORK/canvas.png" | json .ok)" = true
# Each text draws its glyphs in its own colour: red "Left", blue "Right".
RED=$(near "$WORK/canvas.png" '#ff0000' 25%)
BLUE=$(near "$WORK/canvas.png" '#0000ff' 25%)
check "red glyphs on the canvas ($RED px)" above "$RED" 40
check "blue glyphs on the canvas ($BLUE px)" above "$BLUE" 40
screen
quit
scenario_end plain_text_group
