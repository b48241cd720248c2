#!/bin/bash
# Image objects in the running program under Xvfb: the picture placed 1:1 shows its settings in the
# properties window (picture size, resize mode); another picture chosen with "Browse" replaces it on
# the canvas and undo brings the first back; cut borders set through its row take the red half of
# the picture off the canvas.
#
# usage: image_object.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture image "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/image.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers ($CANVAS)" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
ID=$(echo "$CANVAS" | json '.canvas.objects[] | select(.rect == [10,10,210,110]) | .id')
check "the 1:1 picture is on the canvas" test -n "$ID"
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "${ID:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
# red PNG: red pixels inside the object's client rectangle of a canvas rendering.
red() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$1"
    near "$1" '#ff0000' 20%
}
BEFORE=$(red "$WORK/before.png")
check "the red half is drawn ($BEFORE px)" above "$BEFORE" 500

drive select "$ID" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check_eq "grid categories" "Common settings|Image object settings" \
    "$(echo "$GRID" | json '[.grid.rows[] | select(.category) | .caption] | join("|")')"
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
check_eq "picture size" "200 x 100" "$(row "Image size" .value)"
check_eq "resize mode" "Cubic interpolation" "$(row "Resize mode" .value)"
# "Browse" with the open-file dialog answered: the object shows alpha.png; undo restores pic.png.
resource() { drive dump model | json ".objects[] | select(.id == $ID) | .resource"; }
check_eq "first picture" "pic.png" "$(basename "$(resource)")"
red "$WORK/selected.png" >/dev/null
drive answer file "$WORK/data/alpha.png" >/dev/null
check "browse clicked" \
    test "$(drive grid button '"Image object settings/Image"' 1002 | json .ok)" = true
drive settle >/dev/null
check_eq "picture chosen" "alpha.png" "$(basename "$(resource)")"
red "$WORK/chosen.png" >/dev/null
DIFF=$(compare -metric AE "$WORK/selected.png" "$WORK/chosen.png" null: 2>&1)
check "the canvas shows the new picture ($DIFF px differ)" above "${DIFF%% *}" 1000
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "undone" "pic.png" "$(basename "$(resource)")"
red "$WORK/undone.png" >/dev/null
check_eq "the first picture again" 0 "$(compare -metric AE "$WORK/selected.png" "$WORK/undone.png" null: 2>&1)"

drive select "$ID" >/dev/null
drive settle >/dev/null
check "cut borders set" \
    test "$(drive grid set '"Image object settings/Cropped borders"' '100;0;0;0' | json .ok)" = true
drive settle >/dev/null
check_eq "cut borders shown" "100; 0; 0; 0" "$(row "Cropped borders" .value)"
AFTER=$(red "$WORK/after.png")
check "the red half is cut off ($AFTER px)" test "$AFTER" -lt 50
screen
quit
scenario_end image_object
