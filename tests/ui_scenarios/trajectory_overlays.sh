#!/bin/bash
# A trajectory in the running program under Xvfb: its path shows over the canvas only once the
# moved clip is selected; a selected point shows its marker, and a Ctrl-drag from it pulls out both
# Bezier handles (red and green squares on their lines) and bends the path; the point's settings
# rows are in the properties window, and "Linear movement" there takes the handles away.
#
# usage: trajectory_overlays.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

"$FFMPEG" -v error -y -f lavfi -i "color=c=0x2040a0:s=320x180:r=25:d=4" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/blue.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/blue.mkv" --size 320x180 --frames 100 \
    --trajectory "60,90@0:4;260,90@99:4" --out "$WORK/data/path.vproj") || fail "project"
POINT=$(echo "$MADE" | awk '$1 == "point" { print $2; exit }')
check "the trajectory's first point ($POINT)" test -n "$POINT"
start "$WORK/data/path.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
CLIP=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 33) | .id][0]')
check "the clip is on the canvas ($CLIP)" test -n "$CLIP" -a "$CLIP" != null
# The path colour over the canvas's black background: 0x9F9F5F itself.
path() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    cp "$WORK/canvas.png" "$1"
    near "$1" '#5f9f9f' 6%
}
BEFORE=$(path "$WORK/unselected.png")
check "no path while nothing is selected ($BEFORE px)" test "$BEFORE" -lt 20
drive select "$CLIP" >/dev/null || fail "select the clip"
drive settle >/dev/null
SHOWN=$(path "$WORK/path.png")
check "the path is drawn once the clip is selected ($SHOWN px)" above "$SHOWN" 150

# The first point selected: its marker; with Ctrl a drag from it pulls out both handles.
drive select "$POINT" >/dev/null || fail "select the point"
drive settle >/dev/null
read -r PX PY < <(drive dump canvas | jq -r --argjson id "$POINT" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[2]) \(.[3])"')
check "the point's place on the canvas ($PX,$PY)" test -n "$PX" -a "$PX" != null
# Pixels of the two handle colours in a canvas rendering, and of the path colour in a strip
# below the straight line between the points (where a bent span passes).
handles() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    cp "$WORK/canvas.png" "$1"
    echo "$(near "$1" '#cd4747' 8%) $(near "$1" '#47cd47' 8%)"
}
bent() {
    convert "$1" -crop "150x60+$((PX + 60))+$((PY + 8))" +repage "$WORK/strip.png"
    near "$WORK/strip.png" '#5f9f9f' 6%
}
handle_box() { # the handles of a point with none sit on it: colours only near the point
    convert "$1" -crop "16x16+$((PX - 8))+$((PY - 8))" +repage "$WORK/box.png"
    echo "$(near "$WORK/box.png" '#cd4747' 8%) $(near "$WORK/box.png" '#47cd47' 8%)"
}
read -r RED GREEN < <(handles "$WORK/point.png")
read -r RED0 GREEN0 < <(handle_box "$WORK/point.png")
check "both handles sit on the new point ($RED, $GREEN px; $RED0, $GREEN0 at it)" \
    test "$RED" = "$RED0" -a "$GREEN" = "$GREEN0"
SHOWN=$(near "$WORK/point.png" '#5f9f9f' 6%)
check "the path stays shown while its point is selected ($SHOWN px)" above "$SHOWN" 150
BENT0=$(bent "$WORK/point.png")
drive drag "$WND" "$PX" "$PY" "$((PX + 40))" "$((PY + 40))" steps 8 ctrl >/dev/null ||
    fail "Ctrl-drag from the point"
drive settle >/dev/null
read -r RED GREEN < <(handles "$WORK/handles.png")
check "the first handle in red ($RED px)" above "$RED" 20
check "the second handle in green ($GREEN px)" above "$GREEN" 20
BENT=$(bent "$WORK/handles.png")
check "the path bends below the straight line ($BENT0, then $BENT px)" above "$BENT" "$((BENT0 + 20))"

GRID=$(drive dump grid)
echo "$GRID" > "$WORK/grid.json"; [ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/grid.json" "$SCENARIO_KEEP/"
CAPTIONS=$(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
for row in "Point settings" "Path's start point" "Start speed (%)" "Mode" "Duration (frames)"; do
    check "the point's row \"$row\"" grep -qF "$row" <<<"$CAPTIONS"
done
check "linear movement set" \
    test "$(drive grid set '"Point settings/Mode"' Linear movement | json .ok)" = true
drive settle >/dev/null
read -r RED GREEN < <(handles "$WORK/linear.png")
check "a straight span shows no handles ($RED, $GREEN px)" test "$RED" -lt 5 -a "$GREEN" -lt 5
check "the span is straight again" test "$(bent "$WORK/linear.png")" -le "$((BENT0 + 5))"
screen
quit
scenario_end trajectory_overlays
