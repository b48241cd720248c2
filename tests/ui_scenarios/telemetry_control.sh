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
drive answer file "$WORK/saved.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
check "saved" test -s "$WORK/saved.vproj"
check "the saved widget names its resource" sh -c "'$QCSCENE' dump '$WORK/saved.vproj' | grep -q 'ResourceUID = \"..*\"'"
quit
scenario_end telemetry_control
