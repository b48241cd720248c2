#!/bin/bash
# Editing on the scene canvas under Xvfb: a click selects the small clip and draws its markers, a
# drag moves it and Ctrl+Z takes the move back, a drag snaps it onto the full-frame clip's edge,
# the arrow keys move it by one unit and by a grid step, and Ctrl with the wheel zooms about the
# mouse.
#
# usage: canvas_edit.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
# The colour of a pixel of an image.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/objects.vproj"
canvas_at_full_size
SMALL=$(echo "$CANVAS" | json '.canvas.objects[] | select(.rect == [80,60,240,180]) | .id')
check "small clip found" test -n "$SMALL"
# The small clip's rectangle in the model.
rect() { drive dump model | jq -r --argjson id "$SMALL" \
    '.objects[] | select(.id == $id) | .rect | map(tostring) | join(" ")'; }
# Client point of a canvas point at zoom 1.
CX=$((OX + 160)) CY=$((OY + 120))

drive render "$WND" "$WORK/before.png" >/dev/null || fail "render before"
drive click "$WND" "$CX" "$CY" >/dev/null
check_eq "click selects the small clip" "$SMALL" \
    "$(drive dump canvas | json '.canvas.selection | join(",")')"
drive render "$WND" "$WORK/after.png" >/dev/null || fail "render after"
# Just outside the clip's corner, inside its top-left marker.
MX=$((OX + 78)) MY=$((OY + 58))
check "the top-left marker is drawn" test "$(pixel "$WORK/before.png" $MX $MY)" != \
    "$(pixel "$WORK/after.png" $MX $MY)"
check_eq "20 px outside the clip unchanged" "$(pixel "$WORK/before.png" $((OX + 60)) $((OY + 200)))" \
    "$(pixel "$WORK/after.png" $((OX + 60)) $((OY + 200)))"

drive drag "$WND" "$CX" "$CY" $((CX + 40)) $((CY + 20)) >/dev/null
check_eq "moved by (40, 20)" "120 80 280 200" "$(rect)"
drive key 0x5A ctrl >/dev/null
check_eq "Ctrl+Z takes the move back" "80 60 240 180" "$(rect)"

drive drag "$WND" "$CX" "$CY" $((CX - 70)) "$CY" >/dev/null
check_eq "snapped onto the paper's left edge" "0 60 160 180" "$(rect)"
drive key 0x27 >/dev/null
check_eq "Right moves by one unit" "1 60 161 180" "$(rect)"
drive key 0x27 ctrl >/dev/null
check_eq "Ctrl+Right moves to the next grid step" "21 60 181 180" "$(rect)"
screen

# Ctrl+wheel over the clip's centre: the canvas point under the mouse stays there.
read -r L T R B < <(drive dump canvas | jq -r --argjson id "$SMALL" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
MX=$(((L + R) / 2)) MY=$(((T + B) / 2))
under() { drive dump canvas | jq -r --argjson x "$MX" --argjson y "$MY" \
    '.canvas | "\(($x - .paper_origin[0]) / .zoom) \(($y - .paper_origin[1]) / .zoom)"'; }
read -r U0 V0 < <(under)
drive wheel "$WND" "$MX" "$MY" 120 ctrl >/dev/null
drive settle >/dev/null
Z=$(drive dump canvas | json .canvas.zoom)
check "wheel zoomed in ($Z)" above "$Z" 1
read -r U1 V1 < <(under)
check "canvas point under the mouse kept ($U0,$V0 -> $U1,$V1)" awk -v a="$U0" -v b="$V0" \
    -v c="$U1" -v d="$V1" -v z="$Z" \
    'BEGIN { dx = (a - c) * z; dy = (b - d) * z; exit !(dx * dx <= 1 && dy * dy <= 1) }'
import -window root "$WORK/wheel.png"
quit
scenario_end canvas_edit
