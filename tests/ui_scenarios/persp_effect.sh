#!/bin/bash
# A perspective effect in the running program under Xvfb: turned by 30 degrees about its vertical
# middle, a red clip covers a trapezoid of the object on the canvas (its left edge shorter than its
# right); the effect selected shows its settings, and its mode set to "Vertical" through the
# properties window turns it about its horizontal middle instead (its sides alike, one of its top
# and bottom edges shorter).
#
# usage: persp_effect.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=red:s=320x180:r=25:d=4" -pix_fmt bgr0 -c:v ffv1 \
    "$WORK/data/red.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/red.mkv" --size 320x180 --frames 100 \
    --effect CPerspectiveEffect --out "$WORK/data/perspective.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/perspective.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
ID=$(echo "$CANVAS" | json "[.canvas.objects[] | select(.rect == [0,0,320,180] and .id != ${EFFECT:-0}) | .id][0]")
check "the clip is on the canvas" test -n "$ID"
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "${ID:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
W=$((R - L)) H=$((B - T))
# The red pixels of a column or a row of the object's client rectangle.
column() { convert "$1" -crop "1x${H}+$((L + $2))+$T" +repage png:- | near - '#ff0000' 20%; }
row() { convert "$1" -crop "${W}x1+$L+$((T + $2))" +repage png:- | near - '#ff0000' 20%; }
drive render "$WND" "$WORK/turned.png" >/dev/null
LEFT=$(column "$WORK/turned.png" $((W * 30 / 100)))
RIGHT=$(column "$WORK/turned.png" $((W * 70 / 100)))
MIDDLE=$(row "$WORK/turned.png" $((H / 2)))
check "the left edge is the short one ($LEFT < $RIGHT of $H px)" test "$LEFT" -lt "$RIGHT"
check "the right edge spans the height ($RIGHT of $H px)" test "$RIGHT" -ge $((H * 95 / 100))
check "the sides are pulled in ($MIDDLE of $W px)" \
    awk -v m="$MIDDLE" -v w="$W" 'BEGIN { exit !(m > 0.55 * w && m < 0.8 * w) }'

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check "the effect's settings are shown" \
    grep -q "Perspective settings" <(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
check "mode set to vertical" \
    test "$(drive grid set '"Perspective settings/Mode"' Vertical | json .ok)" = true
drive settle >/dev/null
drive render "$WND" "$WORK/vertical.png" >/dev/null
TOP=$(row "$WORK/vertical.png" $((H * 30 / 100)))
BOTTOM=$(row "$WORK/vertical.png" $((H * 70 / 100)))
check "now one of the top and bottom edges is the short one ($TOP, $BOTTOM of $W px)" \
    awk -v a="$TOP" -v b="$BOTTOM" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d > 20) }'
LEFT=$(column "$WORK/vertical.png" $((W * 30 / 100)))
RIGHT=$(column "$WORK/vertical.png" $((W * 70 / 100)))
check "and the sides are alike ($LEFT, $RIGHT of $H px)" \
    awk -v a="$LEFT" -v b="$RIGHT" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 2) }'
screen
quit
scenario_end persp_effect
