#!/bin/bash
# Polylines in the running program under Xvfb: the zig-zag shows its pen rows in the properties
# window; a wider pen set there covers more of the canvas in red, and undo gives back the same
# pixels.
#
# usage: polyline.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture polyline "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/polyline.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers ($CANVAS)" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
ZIGZAG=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.rect[0] == 20 and .rect[2] == 260)][0].id')
check "the zig-zag is on the canvas ($ZIGZAG)" test -n "$ZIGZAG" -a "$ZIGZAG" != null
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$ZIGZAG" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
# red FILE: the share of red pixels in the canvas rendering over the zig-zag.
red() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((R - L + 40))x$((B - T + 40))+$((L - 20))+$((T - 20))" \
        +repage "$1"
    convert "$1" -fill black +opaque red -fill white -opaque red -colorspace gray \
        -format "%[fx:mean]" info:
}
drive select "$ZIGZAG" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
CAPTIONS=$(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption? // empty] | join("|")')
for caption in Pen Thickness "Start color" "Gradient settings..." Image; do
    case "|$CAPTIONS|" in
    *"|$caption|"*) ;;
    *) fail "the grid lists no \"$caption\" ($CAPTIONS)" ;;
    esac
done
BEFORE=$(red "$WORK/before.png")
check "the thickness is set" \
    test "$(drive grid set '".../Pen/Thickness"' 20 | json .ok)" = true
drive settle >/dev/null
AFTER=$(red "$WORK/after.png")
check "a wider pen covers more red ($BEFORE → $AFTER)" \
    awk -v a="$AFTER" -v b="$BEFORE" 'BEGIN { exit !(a > b * 1.5) }'
drive command 22060 >/dev/null
drive settle >/dev/null
red "$WORK/undone.png" >/dev/null
check_eq "undo gives back the first pixels" 0 \
    "$(compare -metric AE "$WORK/before.png" "$WORK/undone.png" null: 2>&1 | cut -d' ' -f1)"
screen
quit
scenario_end polyline
