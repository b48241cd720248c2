#!/bin/bash
# A movement map in the running program under Xvfb: the clip moved by a map shows the map's path
# over the canvas in green once the clip is selected; the map effect selected shows its square at
# its anchor and its settings,
# "Reframing" set to 200 % through its row changes the map's duration on the scene, its button
# makes the effect last that long (2 frames), the clip stays where the map's first point puts it,
# and the clip chosen as the mapped video hides the map's own scale and rate rows.
#
# usage: movement_map.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=0x2040a0:s=320x180:r=25:d=4" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/blue.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/blue.mkv" --size 320x180 --frames 100 \
    --move-map "0,0;40,0;80,20;120,40@25" --out "$WORK/data/map.vproj") || fail "project"
MAP=$(echo "$MADE" | awk '$1 == "map" { print $2 }')
check "the map effect has the map's 4 points" \
    test "$(echo "$MADE" | awk '$1 == "map" { print $5 }')" = 4
start "$WORK/data/map.vproj"
drive settle >/dev/null
canvas_clip "$MAP"
check "the clip is on the canvas" test -n "$OBJECT"
L0=$L T0=$T
green() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    cp "$WORK/canvas.png" "$1"
    near "$1" '#00ff00' 10%
}
BEFORE=$(green "$WORK/unselected.png")
check "no path while nothing is selected ($BEFORE px)" test "$BEFORE" -lt 5
drive select "$OBJECT" >/dev/null || fail "select the clip"
drive settle >/dev/null
PATHPX=$(green "$WORK/path.png")
check "the map's path is drawn in green ($PATHPX px)" above "$PATHPX" 40

# The map effect's frame: the handle square at its anchor (white sides 4 px from the corner
# around the anchor's dot), shown only while the effect is selected.
square_sides() {
    local ml mt mr mb
    read -r ml mt mr mb < <(drive dump canvas | jq -r --argjson m "$MAP" \
        '.canvas.objects[] | select(.id == $m) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    for at in "$((mr - 4)),$mb" "$((mr + 4)),$mb" "$mr,$((mb - 4))" "$mr,$((mb + 4))"; do
        convert "$WORK/canvas.png" -format "%[pixel:p{$at}] " info:
    done
}
WHITE4="srgb(255,255,255) srgb(255,255,255) srgb(255,255,255) srgb(255,255,255) "
check "no square while the clip is selected" test "$(square_sides)" != "$WHITE4"
drive select "$MAP" >/dev/null || fail "select the map effect"
drive settle >/dev/null
check_eq "the selected map effect shows its square" "$WHITE4" "$(square_sides)"
cp "$WORK/canvas.png" "$WORK/map_square.png"
GRID=$(drive dump grid)
CAPTIONS=$(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
check "the map's settings are shown" grep -q "Tracking map settings" <<<"$CAPTIONS"
check "the map's duration row is shown" grep -q "Map duration" <<<"$CAPTIONS"
check "the conversion button is shown" grep -q "Generate polyline or spline" <<<"$CAPTIONS"
duration() {
    drive dump grid | jq -r '[.grid.rows[] | .. | objects | select(.caption? == "Map duration") | .value][0]'
}
ONCE=$(duration)
check "reframing set" test "$(drive grid set '"Tracking map settings/Reframing"' 200 | json .ok)" = true
drive settle >/dev/null
TWICE=$(duration)
check "double rate changes the map's duration ($ONCE, then $TWICE)" test "$ONCE" != "$TWICE"
check "the map's duration button answers" \
    test "$(drive grid button '"Tracking map settings/Map duration"' 1007 | json .ok)" = true
drive settle >/dev/null
FRAMES=$(drive dump grid | jq -r '[.grid.rows[] | .. | objects | select(.caption? == "Duration (frames)") | .value][0]')
check_eq "the effect lasts the map's 4 points at double rate" 2 "$FRAMES"
canvas_clip "$MAP"
check "the clip stays at the map's first point" test "$L,$T" = "$L0,$T0"
# The clip as the mapped video: the map's own scales and rate are hidden, and back with "None".
hidden() {
    drive dump grid | jq -r --arg c "$1" '[.grid.rows[] | .. | objects | select(.caption? == $c) | .hidden][0]'
}
VIDEO=$(drive dump grid | jq -r '[.grid.rows[] | .. | objects | select(.caption? == "Mapped video") | .choices[]] | map(select(. != "None"))[0]')
check "the clip is a mapped video choice ($VIDEO)" grep -q "^Video: " <<<"$VIDEO"
check "mapped video set" test "$(drive grid set '"Tracking map settings/Mapped video"' "$VIDEO" | json .ok)" = true
drive settle >/dev/null
for row in "X scale" "Y scale" "Reframing"; do
    check_eq "$row hidden on a mapped video" true "$(hidden "$row")"
done
check "no mapped video set" test "$(drive grid set '"Tracking map settings/Mapped video"' None | json .ok)" = true
drive settle >/dev/null
check_eq "X scale shown again" false "$(hidden "X scale")"
screen
quit
scenario_end movement_map
