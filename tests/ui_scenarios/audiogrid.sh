#!/bin/bash
# The audio object's category in the properties window under Xvfb: the fixture's audio object
# selected shows "Audio object settings"; a speed of 200 % with tempo change halves its duration;
# the "Cutting and splitting" button leaves its duration and source as they were.
#
# usage: audiogrid.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
ffmpeg -loglevel error -f lavfi -i anoisesrc=d=6:c=pink:r=44100:a=0.3 -ac 2 "$WORK/data/noise.wav" ||
    fail "ffmpeg"
"$QCEXPORT" --make-fixture audio "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/audio.vproj"
drive settle >/dev/null
MODEL=$(drive dump model)
AUDIO=$(echo "$MODEL" | json '.objects[] | select(.class == 32) | .id')
check "the audio object found ($AUDIO)" test -n "$AUDIO"
field() { drive dump model | json ".objects[] | select(.id == $AUDIO) | .$1"; }
check_eq "duration before" 150 "$(field duration)"
MEDIA=$(field media_ms)
check "media length known ($MEDIA)" test -n "$MEDIA" -a "$MEDIA" != null

drive select "$AUDIO" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check_eq "grid has the audio category" true \
    "$(echo "$GRID" | json '[.grid.rows[] | select(.category) | .caption] | index("Audio object settings") != null')"
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
check_eq "tempo change" "Tempo change" "$(row "Audio stretching mode" .value)"
check "speed set" \
    test "$(drive grid set '"Audio object settings/Speed (%)"' 200 | json .ok)" = true
drive settle >/dev/null
check_eq "duration halved" 75 "$(field duration)"

# The button opens the cutting panel; cancelled, it leaves the object as it was.
drive answer modal CTessalonQuillcut 2 >/dev/null
check "cutting pressed" \
    test "$(drive grid button '".../Cutting and splitting"' 0 | json .ok)" = true
drive settle >/dev/null
check_eq "duration kept" 75 "$(field duration)"
check_eq "media duration kept" "$MEDIA" "$(field media_ms)"

UI=$(drive dump ui)
read -r X1 Y1 X2 Y2 < <(echo "$UI" | json '.docking[] | select(.id == 112) | .rect | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/audiogrid.png"
crop "$WORK/pane.png" "$X1" "$Y1" $((X2 - X1)) $((Y2 - Y1))
convert "$WORK/pane.png" -resize 300% "$WORK/pane3.png"
check "the pane reads Audio object" grep -qi "audio object" \
    <(OMP_THREAD_LIMIT=1 tesseract "$WORK/pane3.png" - 2>/dev/null)
quit
scenario_end audiogrid
