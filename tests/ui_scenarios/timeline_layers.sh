#!/bin/bash
# A layer's switches and the markers from the timeline under Xvfb: hiding layer 2 from its
# visibility cell shows layer 1's clip through the paper (one undo step, Ctrl+Z shows it again),
# the marker dialog cancelled makes nothing, quick markers at the cursor, and the markers kept
# through save, quit and a new start.
#
# usage: timeline_layers.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"

ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 100 -c:v mpeg4 -q:v 2 \
    "$WORK/data/a.mkv" || fail "a.mkv"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 100 -c:v mpeg4 -q:v 2 \
    "$WORK/data/b.mkv" || fail "b.mkv"
# A clip with sound for the joint of two mixed clips.
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440 \
    -frames:v 100 -t 4 -c:v mpeg4 -c:a pcm_s16le "$WORK/data/s.mkv" || fail "s.mkv"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [
  {"title": "A", "objects": [
    {"id": "A", "title": "A", "clip": "a.mkv", "start": 0, "duration": 100}]},
  {"title": "B", "objects": [
    {"id": "B", "title": "B", "clip": "b.mkv", "start": 0, "duration": 100,
     "rect": [80, 60, 240, 180]}]},
  {"title": "J", "objects": [
    {"id": "P", "title": "P", "clip": "s.mkv", "start": 0, "duration": 60, "mixOut": 10,
     "rect": [0, 0, 60, 40]},
    {"id": "Q", "title": "Q", "clip": "s.mkv", "start": 50, "duration": 50, "mixIn": 10,
     "rect": [0, 0, 60, 40]}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/layers.vproj" || fail "make-project"
# Frame 30 of a.mkv as ffmpeg decodes it.
ffmpeg -v error -y -ss 1.2 -i "$WORK/data/a.mkv" -frames:v 1 "$WORK/a30.png" || fail "a30"
# pixel FILE X Y: "r g b"
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 |
        sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d", $1, $2, $3}'
}
# near "r g b" "r g b" TOLERANCE: every channel within the tolerance
near() {
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { split(a, x, " "); split(b, y, " ");
        for (i = 1; i <= 3; i++) { d = x[i] - y[i]; if (d < 0) d = -d; if (d > t) exit 1 } }'
}

start "$WORK/data/layers.vproj"
drive control 22112 set-pos 500 >/dev/null || fail "zoom 100 %"
drive settle >/dev/null
TL=$(drive dump timeline)
tl() { echo "$TL" | json "$1"; }
TRACK=$(tl .timeline.track)
WINDOW=$(tl .timeline.window)
undos() { drive dump model | json .container.undoCount; }
layer() { drive dump model | json ".container.layers[] | select(.title == \"$1\") | $2"; }
check_eq "two layers shown" "true true" "$(layer A .visible) $(layer B .visible)"

# The cursor to 30 from the ruler.
read -r X Y < <(echo "$TL" | json '.timeline | "\(.trackRect[0] + (30 - .view[0]) * .pixelsPerFrame + 0.5 | floor) \((.rulerRect[1] + .rulerRect[3]) / 2 | floor)"')
drive click "$TRACK" "$X" "$Y" >/dev/null
drive idle-timers "$WINDOW" >/dev/null
drive settle >/dev/null
check_eq "cursor at 30" 30 "$(drive dump timeline | json .timeline.cursor)"

# The paper's pixel (160, 120) in the canvas window.
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
check_eq "zoom 1" 1 "$(echo "$CANVAS" | json .canvas.zoom)"
read -r PX PY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0] + 160) \(.[1] + 120)"')
paper_pixel() {
    drive render "$WND" "$WORK/$1.png" >/dev/null || fail "render $1"
    pixel "$WORK/$1.png" "$PX" "$PY"
}
SHOWN=$(paper_pixel shown)
A30=$(pixel "$WORK/a30.png" 160 120)
check "B covers the paper's centre ($SHOWN, a.mkv $A30)" test "$SHOWN" != "$A30"

# B's visibility cell: the layer hidden, a.mkv's frame 30 shows through, one undo step.
cell() {
    echo "$TL" | json ".timeline as \$t | .timeline.rows[] | select(.name == \"$1\") |
        \"\((((\$t.columns.$2[0] + \$t.columns.$2[1]) / 2) | floor)) \((((.rect[1] + .rect[3]) / 2) | floor))\""
}
TL=$(drive dump timeline)
U0=$(undos)
read -r VX VY < <(cell B visibility)
drive click "$TRACK" "$VX" "$VY" >/dev/null
drive settle >/dev/null
check_eq "B's layer hidden" false "$(layer B .visible)"
check_eq "one undo step" $((U0 + 1)) "$(undos)"
check_eq "B's cell shows icon 101" 101 \
    "$(drive dump timeline | json '.timeline.rows[] | select(.name == "B") | .switches.visibility')"
HIDDEN=$(paper_pixel hidden)
check "a.mkv's frame 30 at the paper's centre ($HIDDEN, ffmpeg $A30)" near "$HIDDEN" "$A30" 1
screen
cp "$WORK/screen.png" "$WORK/hidden_screen.png"

# Ctrl+Z (the timeline has the keyboard after the click): shown again, the pixel as before.
drive key 0x5A ctrl >/dev/null || fail "Ctrl+Z"
drive settle >/dev/null
check_eq "B's layer shown after Ctrl+Z" true "$(layer B .visible)"
check_eq "the pixel as before" "$SHOWN" "$(paper_pixel undone)"

# The marker dialog cancelled makes nothing; two markers at the cursor.
TL=$(drive dump timeline)
drive answer modal CMarkerSettingsDlg 2 >/dev/null
drive command 7022 >/dev/null
drive settle >/dev/null
check_eq "no marker after Cancel" 0 "$(drive dump model | json '.container.markers | length')"
grep -q "CMarkerSettingsDlg answered with 2" "$LOGS"/* || fail "the marker dialog was not shown"
# (A marker command right after another is taken for a repeat and dropped: wait that out.)
drive idle-timers "$WINDOW" >/dev/null
drive command 35008 >/dev/null
drive idle-timers "$WINDOW" >/dev/null
drive command 35008 >/dev/null
drive settle >/dev/null
markers='[.timeline.markers[] | "\(.caption)@\(.position)"] | sort | join("|")'
check_eq "two markers at 30" "Marker #1@30|Marker #2@30" "$(drive dump timeline | json "$markers")"
model_markers='[.container.markers[] | "\(.name)@\(.time)"] | sort | join("|")'
check_eq "two scene markers" "Marker #1@30|Marker #2@30" "$(drive dump model | json "$model_markers")"
screen
cp "$WORK/screen.png" "$WORK/markers_screen.png"

# The marker menu of the ruler's marker: "Edit marker" opens the marker dialog (answered with a
# new name); "Hide markers out of duration limits" clears the option in the hive.
read -r MX MY < <(drive dump timeline | json '[.timeline.markers[] | select(.position == 30)][0].rect |
    "\(((.[0] + .[2]) / 2) | floor) \(((.[1] + .[3]) / 2) | floor)"')
U2=$(undos)
drive answer menu 1 >/dev/null
drive answer modal CMarkerSettingsDlg 1 '{"name": "Intro"}' >/dev/null
drive click "$TRACK" "$MX" "$MY" right >/dev/null || fail "right click on the marker"
drive settle >/dev/null
NAMES=$(drive dump timeline | json "$markers")
check "a marker renamed ($NAMES)" test "$(echo "$NAMES" | grep -c 'Intro@30')" = 1
check_eq "the dialog's step" $((U2 + 1)) "$(undos)"
check_eq "the model's names" "$NAMES" "$(drive dump model | json "$model_markers")"
drive answer menu 4 >/dev/null
drive click "$TRACK" "$MX" "$MY" right >/dev/null
drive settle >/dev/null
check_eq "HideMarkersOutOfDuration cleared in the hive" 0 \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].HideMarkersOutOfDuration.data' "$HIVE")"

# The joint of P and Q: a right click opens the transition menu; "Use Fade Out and Fade In" sets
# P's fade-out and Q's fade-in with one step, a second time clears both.
TL=$(drive dump timeline)
id_of() { echo "$TL" | json ".timeline.rows[].blocks[] | select(.title == \"$1\") | .object"; }
flags() { drive dump model | json "[.objects[] | select(.id == $(id_of P) or .id == $(id_of Q)) | .flagsMix] | join(\" \")"; }
read -r JX JY < <(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "J") |
    "\(($t.trackRect[0] + (55 - $t.view[0]) * $t.pixelsPerFrame) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)"')
check_eq "no fades" "0 0" "$(flags)"
U1=$(undos)
drive answer menu 35738 >/dev/null
drive click "$TRACK" "$JX" "$JY" right >/dev/null
drive settle >/dev/null
check_eq "fade-out and fade-in" "2 1" "$(flags)"
check_eq "one step for the fades" $((U1 + 1)) "$(undos)"
drive answer menu 35738 >/dev/null
drive click "$TRACK" "$JX" "$JY" right >/dev/null
drive settle >/dev/null
check_eq "fades cleared" "0 0" "$(flags)"
screen
cp "$WORK/screen.png" "$WORK/joint_screen.png"

# Saved, closed and opened again.
drive command 22016 >/dev/null
drive settle >/dev/null
quit
start "$WORK/data/layers.vproj"
drive settle >/dev/null
check_eq "markers after reopening (timeline)" "$NAMES" "$(drive dump timeline | json "$markers")"
check_eq "markers after reopening (model)" "$NAMES" "$(drive dump model | json "$model_markers")"
quit
scenario_end timeline_layers
