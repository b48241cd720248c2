#!/bin/bash
# The timeline's sliders under Xvfb: a layer row's composition cell opens the composition menu as a
# drawn drop-down with its "Opacity" label and slider; moving the slider while it is open sets the
# layer's opacity (one undo step) and the canvas shows the clip fainter; Escape closes it. The
# waveform menu's height slider sets the layer's waveform height. The scroll bar under the tracks
# moves the view.
#
# usage: timeline_sliders.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"

ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 100 -c:v mpeg4 \
    "$WORK/data/a.mkv" || fail "a.mkv"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [
  {"title": "A", "objects": [
    {"id": "A", "title": "A", "clip": "a.mkv", "start": 0, "duration": 100}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/sl.vproj" || fail "make-project"
# pixel FILE X Y: "r g b"
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 |
        sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d", $1, $2, $3}'
}

start "$WORK/data/sl.vproj"
drive control 22112 set-pos 500 >/dev/null || fail "zoom 100 %"
drive settle >/dev/null
TL=$(drive dump timeline)
tl() { echo "$TL" | json "$1"; }
TRACK=$(tl .timeline.track)
layer() { drive dump model | json ".container.layers[] | select(.title == \"A\") | $1"; }
undos() { drive dump model | json .container.undoCount; }
check_eq "the layer starts opaque" 1000 "$(layer .opacity)"

# The paper's centre as the canvas draws it (the clip covers the paper).
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r PX PY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0] + 40) \(.[1] + 200)"')
paper_pixel() {
    drive render "$WND" "$WORK/$1.png" >/dev/null || fail "render $1"
    pixel "$WORK/$1.png" "$PX" "$PY"
}
OPAQUE=$(paper_pixel opaque)

# The composition cell of the row: the menu drops down with the label and the slider at 100.
read -r CX CY < <(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "A") |
    "\((($t.columns.composition[0] + $t.columns.composition[1]) / 2) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)"')
U0=$(undos)
drive click "$TRACK" "$CX" "$CY" >/dev/null || fail "click on the composition cell"
drive settle >/dev/null
D=$(drive dump ui | json '.ribbon.dropDown')
check "the composition menu drops down" test "$D" != null
check_eq "label then slider" "label slider" \
    "$(echo "$D" | json '[.rows[] | select(.id == 20328 or .id == 26084) | .kind] | join(" ")')"
check_eq "the label shows the opacity" "Opacity: 100%" \
    "$(echo "$D" | json '.rows[] | select(.id == 20328) | .caption')"
C=$(drive control 26084 get)
check_eq "slider at 100 of 0..100" "100 0 100 true" \
    "$(echo "$C" | json '.control | "\(.pos) \(.min) \(.max) \(.enabled)"')"
read -r X Y W H < <(echo "$D" | json '.rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
screen
crop "$WORK/menu.png" "$X" "$Y" "$W" "$H"
check "the drop-down is drawn" above "$(deviation "$WORK/menu.png")" 0.05
convert "$WORK/menu.png" -resize 300% "$WORK/menu3.png"
check "it reads Opacity" grep -qi "opacity" <(OMP_THREAD_LIMIT=1 tesseract "$WORK/menu3.png" - 2>/dev/null)

# Two moves of the slider while the menu is open: opacity 300, one undo step, the label follows.
drive control 26084 set-pos 60 >/dev/null || fail "slider to 60"
drive control 26084 set-pos 30 >/dev/null || fail "slider to 30"
drive settle >/dev/null
check_eq "the layer's opacity" 300 "$(layer .opacity)"
check_eq "one undo step" $((U0 + 1)) "$(undos)"
check_eq "the label follows" "Opacity: 30%" \
    "$(drive dump ui | json '.ribbon.dropDown.rows[] | select(.id == 20328) | .caption')"
screen
crop "$WORK/menu30.png" "$X" "$Y" "$W" "$H"
check "the thumb moved" test "$(compare -metric AE "$WORK/menu.png" "$WORK/menu30.png" null: 2>&1)" != 0

# Escape closes the menu; the canvas shows the clip fainter.
drive key 0x1B >/dev/null
drive settle >/dev/null
check_eq "the menu closed" null "$(drive dump ui | json '.ribbon.dropDown')"
FAINT=$(paper_pixel faint)
check "the clip is fainter ($OPAQUE -> $FAINT)" test "$FAINT" != "$OPAQUE"
# Over the black paper each channel is about 30 % of the opaque one.
thirty() {
    awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ");
        for (i = 1; i <= 3; i++) { d = y[i] - 0.3 * x[i]; if (d < 0) d = -d; if (d > 12) exit 1 } }'
}
check "30 % of the opaque pixel ($OPAQUE -> $FAINT)" thirty "$OPAQUE" "$FAINT"
check_eq "still one undo step" $((U0 + 1)) "$(undos)"

# A right click on the waveform cell drops down the waveform menu; its "Fixed height" slider at 60
# gives the row's clip and its layer the waveform height 600.
read -r WX WY < <(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "A") |
    "\((($t.columns.waveform[0] + $t.columns.waveform[1]) / 2) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)"')
drive click "$TRACK" "$WX" "$WY" right >/dev/null || fail "right click on the waveform cell"
drive settle >/dev/null
D=$(drive dump ui | json '.ribbon.dropDown')
check_eq "the waveform menu's slider and its label" "label slider" \
    "$(echo "$D" | json '[.rows[] | select(.kind == "label" or .kind == "slider") | .kind] | join(" ")')"
check_eq "the label shows the height" "Fixed height: 25%" \
    "$(echo "$D" | json '.rows[] | select(.kind == "label") | .caption')"
drive control 35695 set-pos 60 >/dev/null || fail "height slider"
drive key 0x1B >/dev/null
drive settle >/dev/null
check_eq "the waveform menu closed" null "$(drive dump ui | json '.ribbon.dropDown')"
check_eq "the layer's waveform height" 600 "$(layer .waveformHeight)"

# The scroll bar under the tracks: after zooming in, its thumb moved to frame 20 puts the view
# there with its width kept.
drive key 0x6B to "$TRACK" >/dev/null
drive key 0x6B to "$TRACK" >/dev/null
TL=$(drive dump timeline)
W=$(tl '(.timeline.view[1] - .timeline.view[0]) | floor')
check "zoomed in ($W frames)" above 100 "$W"
drive control 2294 set-pos 20 >/dev/null || fail "scroll bar"
TL=$(drive dump timeline)
check_eq "the view starts at 20" 20 "$(tl '.timeline.view[0] | floor')"
check_eq "its width kept" "$W" "$(tl '(.timeline.view[1] - .timeline.view[0]) | floor')"

quit
scenario_end timeline_sliders
