#!/bin/bash
# The frame line on the real toolkit under Xvfb, through qcui: eleven pictures made by ImageMagick
# and one clip made by ffmpeg. The capture shows a thumbnail in each of the twelve cells (none in
# the empty-frame colour, none left white), the add cell's words by OCR, and a drag of frame 3
# onto frame 7 through the window kit reports the move to the owner.
#
# usage: frame_line.sh QCUI FFMPEG
QCUI=$1
FFMPEG=$2
. "$(dirname "$0")/lib.sh"
touch "$WORK/out.log"

for i in $(seq 0 10); do
    convert -size 160x90 "xc:hsl($((i * 30)),80%,45%)" -fill white -draw "circle 80,45 80,22" \
        "$WORK/p$i.png" || fail "picture $i"
done
"$FFMPEG" -v error -f lavfi -i testsrc2=size=160x90:rate=25 -t 1 -y "$WORK/clip.mp4" \
    >>"$WORK/out.log" 2>&1 || fail "clip"
ITEMS=""
for i in $(seq 0 10); do ITEMS="$ITEMS{\"kind\":\"image\",\"path\":\"$WORK/p$i.png\"},"; done
ITEMS="$ITEMS{\"kind\":\"video\",\"path\":\"$WORK/clip.mp4\",\"title\":\"clip.mp4\"}"

"$QCUI" run FrameLine --wx --args "{\"items\":[$ITEMS],\"width\":640,\"height\":560,\"png\":\"$WORK/line.png\"}" \
    --dump >"$WORK/line.json" 2>>"$WORK/out.log" || fail "qcui FrameLine"
check_eq "strip captured" true "$(json .members.png <"$WORK/line.json")"
check_eq "twelve cells" 12 "$(json '.members.cells | length' <"$WORK/line.json")"

pixel() { # pixel IMAGE X Y -> "R G B"
    convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}
# The empty-frame colour: inside the first empty cell after the add cell.
COUNT=12
read -r EL ET < <(json ".members.add | \"\(.[0]) \(.[1])\"" <"$WORK/line.json")
read -r FL FT FR FB < <(json ".members.cells[1] | \"\(.[0]) \(.[1]) \(.[2]) \(.[3])\"" <"$WORK/line.json")
PITCH=$((FL - $(json '.members.cells[0][0]' <"$WORK/line.json")))
EMPTY=$(pixel "$WORK/line.png" $((EL + PITCH + 20)) $((ET + 20)))
check "an empty cell is not white ($EMPTY)" test "$EMPTY" != "255 255 255"
for i in $(seq 0 $((COUNT - 1))); do
    read -r L T R B < <(json ".members.cells[$i] | \"\(.[0]) \(.[1]) \(.[2]) \(.[3])\"" <"$WORK/line.json")
    CELL=$(pixel "$WORK/line.png" $((L + 15)) $(((T + B) / 2)))
    check "cell $i is not an empty frame ($CELL)" test "$CELL" != "$EMPTY"
    check "cell $i shows its picture ($CELL)" test "$CELL" != "255 255 255"
done

# The add cell's words inside its dashed border, enlarged three times.
convert "$WORK/line.png" -crop "$((FR - FL - 12))x$((FB - FT - 12))+$((EL + 6))+$((ET + 6))" +repage -resize 300% \
    -bordercolor white -border 20 "$WORK/add.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/add.png" - --psm 6 2>/dev/null >"$WORK/add.txt"
check "add cell reads Drag and drop" grep -qi "drag and drop" "$WORK/add.txt"
check "add cell reads media files here" grep -qi "media files here" "$WORK/add.txt"

# A drag of frame 3 onto frame 7 (pointer messages through the window kit).
"$QCUI" run FrameLine --wx --args "{\"items\":[$ITEMS],\"width\":640,\"height\":560,\"drag\":[3,7]}" \
    --dump >"$WORK/drag.json" 2>>"$WORK/out.log" || fail "qcui FrameLine drag"
check_eq "press selects frame 3" '["framesSelectionChanged",3]' "$(jq -c '.members.events[0]' <"$WORK/drag.json")"
check_eq "release on frame 7 moves" '["moveFrames",7]' "$(jq -c '.members.events[-1]' <"$WORK/drag.json")"
check_eq "selection kept for the owner" '[3]' "$(jq -c '.members.selected' <"$WORK/drag.json")"
scenario_end frame_line
