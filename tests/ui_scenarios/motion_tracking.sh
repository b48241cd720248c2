#!/bin/bash
# Motion tracking in the running program under Xvfb: a clip of a white square moving right is
# selected on the canvas and "Create movement map" (answered with a file) opens its map project
# in tracking mode (Tracking tab shown and selected, Export hidden); "Add keyframe" adds a region,
# whose corners are dragged over the square; "Analyze forward" runs while replies keep coming and
# fills one record per frame that follows the square; "Apply editing" brings the editor project
# back with the map resource, whose points follow the square's centre.
#
# usage: motion_tracking.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
# A 40x40 white square at x = 20 + 2 * frame, y = 100 (the overlay counts frames in n).
"$FFMPEG" -v error -y -f lavfi -i "color=c=black:s=320x240:r=25:d=2" \
    -f lavfi -i "color=c=white:s=40x40:r=25:d=2" -filter_complex "[0][1]overlay=x='20+2*n':y=100" \
    -frames:v 50 -pix_fmt bgr0 -c:v ffv1 "$WORK/data/sq.mkv" || fail "clip"
"$QCFX" make --clip "$WORK/data/sq.mkv" --size 320x240 --rate 25 --frames 50 \
    --out "$WORK/data/P.vproj" >/dev/null || fail "project"
start "$WORK/data/P.vproj"
drive settle >/dev/null
CLIP=$(drive dump model | json '[.objects[] | select(.class == 33)][0].id')
check "the clip is in the scene" test -n "$CLIP"
drive select "$CLIP" >/dev/null || fail "select"
drive answer file "$WORK/sq.mproj" >/dev/null
drive command 35660 >/dev/null || fail "create movement map"
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "tracking mode" true "$(echo "$UI" | json '[.. | objects | select(has("trackingMode")) | .trackingMode][0]')"
check_eq "the Tracking tab is selected" true \
    "$(echo "$UI" | json '[.. | .tabs? // empty | .[] | select(.id == 22318)][0].selected')"
check_eq "the Export tab is hidden" false \
    "$(echo "$UI" | json '[.. | .tabs? // empty | .[] | select(.id == 22019)][0].visible')"
check "the map project was saved" test -s "$WORK/sq.mproj"
screen
cp "$WORK/screen.png" "$WORK/tracking.png"
# The ribbon's tab row, enlarged for the reader.
check "Tracking on the tab row" grep -q Tracking \
    <(ocr_text "$WORK/tracking.png" -crop 1920x60+0+70 +repage -resize 300% -colorspace gray)

drive command 22312 >/dev/null || fail "add keyframe"
drive settle >/dev/null
REGIONS=$(drive dump model | json '.container.tracking | length')
check "a region was added" test "${REGIONS:-0}" -ge 1
# The region over the square at frame 0 (x 20..60, y 100..140), its corners dragged on the canvas
# (the properties window takes no edits while a movement map is edited).
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
ZOOM=$(echo "$CANVAS" | json .canvas.zoom)
at() { awk -v o="$1" -v v="$2" -v z="$ZOOM" 'BEGIN { printf "%d", o + v * z + 0.5 }'; }
region_client() {
    drive dump canvas | json "[.canvas.objects[] | select(.class == 13)][0].client | \"\(.[0]) \(.[1]) \(.[2]) \(.[3])\""
}
read -r L T R B < <(region_client)
drive drag "$WND" "$L" "$T" "$(at "$OX" 20)" "$(at "$OY" 100)" steps 4 >/dev/null || fail "drag a corner"
drive settle >/dev/null
read -r L T R B < <(region_client)
drive drag "$WND" "$R" "$B" "$(at "$OX" 60)" "$(at "$OY" 140)" steps 4 >/dev/null || fail "drag a corner"
drive settle >/dev/null
drive dump model >"$WORK/before.json"
check_eq "the region is over the square" "[20,100,60,140]" \
    "$(jq -c '[.objects[] | select(.class == 13)][0].rect | map(round)' <"$WORK/before.json")"
# The keyframe again: the region's record at frame 0 takes the rectangle.
drive command 22312 >/dev/null || fail "add keyframe again"
drive settle >/dev/null
drive control 22343 set-text 5 >/dev/null
drive control 22343 execute >/dev/null
# The analysis commands read their captions from the string table.
check_eq "22347 reads its caption" "Analyze forward" "$(drive update 22347 | json .text)"
check_eq "22315 is disabled while nothing runs" false "$(drive update 22315 | json .enabled)"
drive command 22347 >/dev/null || fail "analyze forward"
for _ in $(seq 1 60); do
    [ "$(drive dump ui | json '[.. | objects | select(has("trackingRunning")) | .trackingRunning][0]')" = false ] && break
    drive settle >/dev/null
done
check_eq "the run ended" false "$(drive dump ui | json '[.. | objects | select(has("trackingRunning")) | .trackingRunning][0]')"
# After the run the command that started it reads its own caption again.
check_eq "22347 reads its own caption after the run" "Analyze forward" "$(drive update 22347 | json .text)"
check_eq "22313 reads its caption" "Start analysis" "$(drive update 22313 | json .text)"
drive dump model >"$WORK/model.json"
RECORDS=$(json '[.container.tracking[0].records[] | select(.state == 1)] | length' <"$WORK/model.json")
check_eq "one tracked record per frame" 50 "$RECORDS"
# The region follows the square: x1 within 3 pixels of 20 + 2 * frame on every frame.
OFF=$(json '[.container.tracking[0].records | to_entries[] | select((.value.rect[0] - 20 - 2 * .key) | fabs > 3)] | length' <"$WORK/model.json")
check_eq "every record follows the square" 0 "$OFF"
screen
cp "$WORK/screen.png" "$WORK/tracked.png"

drive answer task 6 >/dev/null
drive command 22317 >/dev/null || fail "apply editing"
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "tracking mode ended" false "$(echo "$UI" | json '[.. | objects | select(has("trackingMode")) | .trackingMode][0]')"
check_eq "the Export tab is back" true \
    "$(echo "$UI" | json '[.. | .tabs? // empty | .[] | select(.id == 22019)][0].visible')"
check_eq "the Tracking tab is hidden" false \
    "$(echo "$UI" | json '[.. | .tabs? // empty | .[] | select(.id == 22318)][0].visible')"
drive dump model >"$WORK/applied.json"
MAPS=$(json '[.resources[] | select(.kind == 4)] | length' <"$WORK/applied.json")
check "the project holds the movement map ($MAPS)" test "${MAPS:-0}" -ge 1
# The map's points are the region's centres: x within 3 pixels of 40 + 2 * frame.
POINTS=$(json '[.resources[] | select(.points)][0].points' <"$WORK/applied.json")
check_eq "the map has a point per frame" 50 "$(echo "$POINTS" | json 'length')"
check_eq "the map starts at the clip's first frame" 0 \
    "$(json '[.resources[] | select(.points)][0].firstFrame' <"$WORK/applied.json")"
check_eq "the points follow the square" 0 \
    "$(echo "$POINTS" | json '[to_entries[] | select((.value[0] - 40 - 2 * .key) | fabs > 3)] | length')"
screen
quit
scenario_end motion_tracking
