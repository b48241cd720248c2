#!/bin/bash
# A god-ray light on a clip in the running program under Xvfb: selected, the effect's centre
# (80 %, 20 % of the clip) is dragged with the mouse to the middle of the clip; its grid rows then
# read 50 % and 50 %, its ring is drawn there, the drag is one undo step and undo puts the centre
# back at 80 %, 20 %.
#
# usage: light_centre.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=black:s=320x180:r=25:d=4" -pix_fmt bgr0 -c:v ffv1 \
    "$WORK/data/black.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/black.mkv" --size 320x180 --frames 100 \
    --effect CGGodraysEffect --out "$WORK/data/rays.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/rays.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "${EFFECT:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
check "the effect has a rectangle on the canvas" test -n "$B"

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | .value"; }
undos() { drive dump model | json .container.undoCount; }
check_eq "centre X before" "80 %" "$(row "Center light X")"
check_eq "centre Y before" "20 %" "$(row "Center light Y")"
UNDO=$(undos)
CX=$((L + (R - L) * 8 / 10)) CY=$((T + (B - T) * 2 / 10))
MX=$(((L + R) / 2)) MY=$(((T + B) / 2))
drive drag "$WND" "$CX" "$CY" "$MX" "$MY" steps 6 >/dev/null || fail "drag"
drive settle >/dev/null
drive render "$WND" "$WORK/dragged.png" >/dev/null
within() { awk -v v="$1" -v w="$2" 'BEGIN { exit !(v >= w - 1.5 && v <= w + 1.5) }'; }
X=$(row "Center light X" | tr -d " %") Y=$(row "Center light Y" | tr -d " %")
check "centre X in the middle ($X)" within "$X" 50
check "centre Y in the middle ($Y)" within "$Y" 50
# The centre's white ring is drawn where it was dropped (the clip is black), none where it was.
ring() { # ring X Y: white pixels in the 16 x 16 square about (X, Y) of the rendering
    convert "$WORK/dragged.png" -crop "16x16+$(($1 - 8))+$(($2 - 8))" +repage "$WORK/ring.png"
    near "$WORK/ring.png" '#ffffff' 25%
}
check "the ring at the new centre ($(ring "$MX" "$MY") px)" above "$(ring "$MX" "$MY")" 5
check_eq "no ring at the old centre" 0 "$(ring "$CX" "$CY")"
check_eq "one undo step for the drag" $((UNDO + 1)) "$(undos)"
check_eq "the clip did not move" "$L $T $R $B" "$(drive dump canvas | jq -r --argjson id "${EFFECT:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')"
drive command 22060 >/dev/null
drive settle >/dev/null
drive select "$EFFECT" >/dev/null || fail "select again"
drive settle >/dev/null
check_eq "undone: centre X" "80 %" "$(row "Center light X")"
check_eq "undone: centre Y" "20 %" "$(row "Center light Y")"
screen
quit
scenario_end light_centre
