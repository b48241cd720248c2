#!/bin/bash
# A crop effect in the running program under Xvfb: "Crop borders" 25..75 % of a red clip leaves the
# middle half of the object red on the canvas; the effect selected shows its settings in the
# properties window, and the left border set through its row widens the red area to three
# quarters.
#
# usage: crop_effect.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=red:s=320x180:r=25:d=4" -pix_fmt bgr0 -c:v ffv1 \
    "$WORK/data/red.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/red.mkv" --size 320x180 --frames 100 \
    --effect CCropEffect --set CropMode=1 --set LeftX=25000 --set RightX=75000 \
    --out "$WORK/data/crop.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/crop.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
# The clip (its crop effect shares the rectangle).
ID=$(echo "$CANVAS" | json "[.canvas.objects[] | select(.rect == [0,0,320,180] and .id != ${EFFECT:-0}) | .id][0]")
check "the clip is on the canvas" test -n "$ID"
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "${ID:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
AREA=$(((R - L) * (B - T)))
# red PNG: the red pixels inside the object's client rectangle of a canvas rendering.
red() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$1"
    near "$1" '#ff0000' 20%
}
HALF=$(red "$WORK/cropped.png")
check "the middle half is red ($HALF of $AREA px)" \
    awk -v r="$HALF" -v a="$AREA" 'BEGIN { exit !(r > 0.45 * a && r < 0.55 * a) }'

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check "the effect's settings are shown" \
    grep -q "Crop effect settings" <(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
check "left border set" \
    test "$(drive grid set '"Crop effect settings/Cropped borders/Left"' 0 | json .ok)" = true
drive settle >/dev/null
WIDE=$(red "$WORK/widened.png")
check "three quarters are red ($WIDE of $AREA px)" \
    awk -v r="$WIDE" -v a="$AREA" 'BEGIN { exit !(r > 0.70 * a && r < 0.80 * a) }'

# The left border's changing-mode button set to "Linear parameter change": the four borders
# share one value type, so all four mode buttons show the new mode.
modes() { drive dump grid | jq -r '[.grid.rows[] | .. | objects |
    select(.caption? == "Left" or .caption? == "Top" or .caption? == "Right" or .caption? == "Bottom") |
    "\(.caption)=\([.buttons[]? | select(.id == 1) | .icon][0])"] | join(" ")'; }
echo "modes before: $(modes)"
drive answer menu 101 >/dev/null
check "the left border's mode button pressed" \
    test "$(drive grid button '"Crop effect settings/Cropped borders/Left"' 1 | json .ok)" = true
drive settle >/dev/null
check_eq "all four borders switched" "Left=101 Top=101 Right=101 Bottom=101" "$(modes)"
screen
quit
scenario_end crop_effect
