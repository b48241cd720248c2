#!/bin/bash
# "Telemetry widget" in the running program: added over the frame, given ride.gpx through its
# Browse button, speed in km/h on a solid 0x203040 background (every pixel of its client
# rectangle on the canvas); its maximum reads the file's fastest point in km/h; the saved project
# names the resource.
#
# usage: telemetry_control.sh QUILLCUT QCDRIVE QCEXPORT QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture telemetry "$WORK/data" >/dev/null || fail "telemetry fixture"
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
drive command 22483 >/dev/null || fail "add telemetry widget"
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "one telemetry widget" 1 "$(echo "$MODEL" | json '[.objects[] | select(.class == 43)] | length')"
CONTROL=$(echo "$MODEL" | json '[.objects[] | select(.class == 43)][0]')
check_eq "it covers the frame" "$(echo "$MODEL" | json '.project.width // 320')" \
    "$(echo "$CONTROL" | json '.rect[2]')"
ID=$(echo "$CONTROL" | json .id)
drive select "$ID" >/dev/null || fail "select"
drive settle >/dev/null
drive answer file "$WORK/data/ride.gpx" >/dev/null
check "Browse pressed" test "$(drive grid button '".../Telemetry resource"' 1002 | json .ok)" = true
drive settle >/dev/null
set_row() {
    local reply
    reply=$(drive grid set "\"$1\"" "$2")
    check "$1 set to $2 ($reply)" test "$(echo "$reply" | json .ok)" = true
    drive settle >/dev/null
}
row() {
    drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"
}
check "the resource is chosen" sh -c "echo '$(row "Telemetry resource" .value)' | grep -q ^ride"
set_row ".../Telemetry metric" Speed
set_row ".../Units" "Kilometers per hour (km/h)"
set_row ".../Brush" Solid
# The colour row edits through its "RGB value" sub-row (red first).
set_row "Telemetry control settings/Brush/Color/RGB value" "#203040"
MAX=$(/usr/bin/python3 - "$WORK/data/ride.gpx" <<'PY'
import sys, gpxpy
with open(sys.argv[1]) as f:
    pts = gpxpy.parse(f).tracks[0].segments[0].points
print("%.3f" % (max(float(p.extensions[0].text) for p in pts if p.time is not None) * 3.6))
PY
)
check_eq "the maximum in km/h" "$MAX" "$(row "Maximum data value" .value)"
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$ID" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$WND" "$WORK/canvas.png" >/dev/null
# Inside the selection frame and its handles.
convert "$WORK/canvas.png" -crop "$((R - L - 12))x$((B - T - 12))+$((L + 6))+$((T + 6))" +repage \
    "$WORK/widget.png"
check "every pixel of the widget is its background" /usr/bin/python3 - "$WORK/widget.png" <<'PY'
import sys, numpy
from PIL import Image
img = numpy.asarray(Image.open(sys.argv[1]).convert("RGB"))
bad = (img != numpy.array([0x20, 0x30, 0x40])).any(axis=2).sum()
sys.exit(f"{bad} of {img.shape[0] * img.shape[1]} pixels differ" if bad or img.size == 0 else 0)
PY
screen
cp "$WORK/screen.png" "$WORK/telemetry_control.png"

# Inside the widget: a telemetry text drawn by mouse is bound to it on the press.
drive tab 2015 1 >/dev/null || fail "open the widget"
drive settle >/dev/null
drive command 22484 >/dev/null || fail "telemetry text tool"
drive drag "$WND" $((L + 40)) $((T + 120)) $((L + 460)) $((T + 300)) >/dev/null
drive settle >/dev/null
MODEL=$(drive dump model)
TEXT=$(echo "$MODEL" | json '[.. | objects | select(.class? == 44)][0]')
check "a telemetry text drawn" test -n "$TEXT" -a "$TEXT" != null
TID=$(echo "$TEXT" | json .id)
drive select "$ID" >/dev/null
drive settle >/dev/null
check "Apply settings pressed" test "$(drive grid button '".../Apply settings"' 0 | json .ok)" = true
drive settle >/dev/null
drive select "$TID" >/dev/null
drive settle >/dev/null
TDUR=$(echo "$TEXT" | json '.duration // 25')
# The cursor on a frame of the opened level through the ruler.
cursor_at() {
    local tl x y
    tl=$(drive dump timeline)
    read -r x y < <(echo "$tl" | json ".timeline | \"\(.trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5 | floor) \((.rulerRect[1] + .rulerRect[3]) / 2 | floor)\"")
    drive click "$(echo "$tl" | json .timeline.track)" "$x" "$y" >/dev/null
    drive idle-timers "$(echo "$tl" | json .timeline.window)" >/dev/null
    drive settle >/dev/null
}
# The text's crop of the canvas, read by OCR: ocr_text NAME
ocr_text() {
    local canvas l t r b
    canvas=$(drive dump canvas)
    read -r l t r b < <(echo "$canvas" | jq -r --argjson id "$TID" \
        '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    # Inside the frame's handles.
    convert "$WORK/canvas.png" -crop "$((r - l - 12))x$((b - t - 12))+$((l + 6))+$((t + 6))" \
        +repage "$WORK/$1.png"
    convert "$WORK/$1.png" -bordercolor '#203040' -border 20 -resize 300% -colorspace gray \
        -normalize "$WORK/$1_ocr.png"
    # Digits, the point and the pattern's own characters.
    OMP_THREAD_LIMIT=1 tesseract "$WORK/$1_ocr.png" - --psm 7 -c tessedit_char_whitelist=0123456789.%ns \
        2>/dev/null | tr -d ' \n'
}
read -r FIRST LAST < <(/usr/bin/python3 - "$WORK/data/ride.gpx" <<'PY'
import sys, gpxpy
with open(sys.argv[1]) as f:
    pts = [p for p in gpxpy.parse(f).tracks[0].segments[0].points if p.time is not None]
v = [float(p.extensions[0].text) * 3.6 for p in pts]
print("%0.2f %0.2f" % (v[0], v[-1]))
PY
)
cursor_at 0
check_eq "the first frame reads the first speed" "$FIRST" "$(ocr_text text_first)"
cursor_at $((TDUR - 1))
check_eq "the last frame reads the last speed" "$LAST" "$(ocr_text text_last)"
set_row ".../Pattern" "%n%s"
check "still answering" test "$(drive ready | json .ok)" = true
check "the text is still there" test "$(drive dump model | json "[.. | objects | select(.id? == $TID)] | length")" -ge 1
check_eq "the pattern prints as it stands" "%n%s" "$(ocr_text text_pattern)"
drive command 22060 >/dev/null || fail "undo"
drive settle >/dev/null
check_eq "undo gives the number back" "$LAST" "$(ocr_text text_undo)"
drive tab 2015 0 >/dev/null
drive answer file "$WORK/saved.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
check "saved" test -s "$WORK/saved.vproj"
check "the saved widget names its resource" sh -c "'$QCSCENE' dump '$WORK/saved.vproj' | grep -q 'ResourceUID = \"..*\"'"
quit
scenario_end telemetry_control
