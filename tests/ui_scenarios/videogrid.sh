#!/bin/bash
# The video object's category in the properties window under Xvfb: both clips of the objects
# fixture selected show "Video object settings" with their differing frame sizes marked and no
# single-object rows; a speed edit halves both durations; the small clip alone, cropped on the
# left and set to its original size, keeps its centre.
#
# usage: videogrid.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/objects.vproj"
drive settle >/dev/null
MODEL=$(drive dump model)
SMALL=$(echo "$MODEL" | json '.objects[] | select(.rect == [80,60,240,180]) | .id')
LARGE=$(echo "$MODEL" | json '.objects[] | select(.rect != [80,60,240,180]) | .id')
check "both clips found ($SMALL, $LARGE)" test -n "$SMALL" -a -n "$LARGE"
duration() { drive dump model | json ".objects[] | select(.id == $1) | .duration"; }
check_eq "durations before" "50 50" "$(duration "$SMALL") $(duration "$LARGE")"

drive select "$LARGE" "$SMALL" >/dev/null || fail "select both"
drive settle >/dev/null
GRID=$(drive dump grid)
check_eq "grid categories" "Common settings|Video object settings" \
    "$(echo "$GRID" | json '[.grid.rows[] | select(.category) | .caption] | join("|")')"
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
check_eq "Resolution marked" true "$(row Resolution .differs)"
check_eq "no Cutting and splitting" null "$(row "Cutting and splitting" .caption)"
check "speed set" \
    test "$(drive grid set '"Video object settings/Speed (%)"' 200 | json .ok)" = true
drive settle >/dev/null
check_eq "durations after the speed edit" "25 25" "$(duration "$SMALL") $(duration "$LARGE")"
screen
cp "$WORK/screen.png" "$WORK/both.png"

drive select "$SMALL" >/dev/null || fail "select the small clip"
drive settle >/dev/null
check_eq "Resolution of the small clip" "160; 120" "$(row Resolution .value)"
check "left border set" \
    test "$(drive grid set '".../Cropped borders/Left"' 40 | json .ok)" = true
drive settle >/dev/null
check_eq "borders shown" "40; 0; 0; 0" "$(row "Cropped borders" .value)"
check "original size" \
    test "$(drive grid button '".../Resolution"' 1006 | json .ok)" = true
drive settle >/dev/null
check_eq "120 x 120 around the same centre" "[100,60,220,180]" \
    "$(drive dump model | jq -c ".objects[] | select(.id == $SMALL) | .rect")"

# "Browse" answered with the other clip: the small clip plays it, re-timed at its speed of 200 %.
resource() { drive dump model | json ".objects[] | select(.id == $SMALL) | .resource"; }
drive answer file "$WORK/data/a.mkv" >/dev/null
check "browse clicked" test "$(drive grid button '".../Video"' 1002 | json .ok)" = true
drive settle >/dev/null
check_eq "the small clip plays a.mkv" "a.mkv" "$(basename "$(resource)")"
check_eq "re-timed from the source" 25 "$(duration "$SMALL")"

# Both selected, b.mkv browsed: each takes it.
drive select "$LARGE" "$SMALL" >/dev/null || fail "select both again"
drive settle >/dev/null
drive answer file "$WORK/data/b.mkv" >/dev/null
check "browse clicked for both" test "$(drive grid button '".../Video"' 1002 | json .ok)" = true
drive settle >/dev/null
check_eq "both play b.mkv" "b.mkv b.mkv" "$(drive dump model | jq -r '[.objects[].resource | split("/") | last] | join(" ")')"
drive select "$SMALL" >/dev/null
drive settle >/dev/null

# The pane on screen reads "Video object".
UI=$(drive dump ui)
read -r X1 Y1 X2 Y2 < <(echo "$UI" | json '.docking[] | select(.id == 112) | .rect | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/videogrid.png"
crop "$WORK/pane.png" "$X1" "$Y1" $((X2 - X1)) $((Y2 - Y1))
convert "$WORK/pane.png" -resize 300% "$WORK/pane3.png"
check "the pane reads Video object" grep -qi "video object" \
    <(OMP_THREAD_LIMIT=1 tesseract "$WORK/pane3.png" - 2>/dev/null)
quit
scenario_end videogrid
