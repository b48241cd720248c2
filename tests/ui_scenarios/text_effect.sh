#!/bin/bash
# A recolouring text effect in the running program under Xvfb: on the text-abc fixture with the
# transition held at 50 %, the canvas shows the text object's first five letters and none of the
# last five (tesseract reads "ABCDE"); selected, the effect shows its settings (the map button and
# the symbol run hidden until a random order or a run is chosen), and its level set to 100 %
# through the properties window brings the whole text back.
#
# usage: text_effect.sh QUILLCUT QCDRIVE QCFX QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$QCSCENE" make-fixture text-abc "$WORK/data" >/dev/null || fail "fixture"
MADE=$("$QCFX" make --in "$WORK/data/text-abc.vproj" --object 1 --effect CRecoloringTextEffect \
    --set Levels=50 --out "$WORK/data/abc.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/abc.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
check "the text object is on the canvas" \
    test "$(echo "$CANVAS" | json '[.canvas.objects[] | select(.id == 1)] | length')" = 1
read -r L T R B < <(echo "$CANVAS" | jq -r \
    '.canvas.objects[] | select(.id == 1) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
# ocr PNG: the text read from the object's client rectangle of a canvas rendering, grown by a
# margin of white so that tesseract finds the line; only capitals count (the selection frame of
# the selected effect reads as marks).
ocr() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((R - L + 20))x$((B - T + 20))+$((L - 10))+$((T - 10))" \
        +repage -resize 200% "$1"
    OMP_THREAD_LIMIT=1 tesseract "$1" - --psm 7 2>/dev/null | tr -cd 'A-Z'
}
HALF=$(ocr "$WORK/half.png")
check "half the text is shown ($HALF)" test "$HALF" = "ABCDE"

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check "the effect's settings are shown" grep -q "Recoloring text effect settings" \
    <(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
row() { # row CAPTION FIELD: the field of the grid row with that caption
    drive dump grid | jq -r --arg c "$1" "[.. | objects | select(.caption? == \$c) | .$2][0]"
}
check_eq "no new map while the order is forward" true "$(row "Generate another map" hidden)"
check_eq "no run while all symbols count" true "$(row "Start from" hidden)"
check "random order set" test "$(drive grid set '"Recoloring text effect settings/Symbols order"' \
    Random | json .ok)" = true
drive settle >/dev/null
check_eq "a new map can be drawn" false "$(row "Generate another map" hidden)"
check_eq "the shared seed can be chosen" false "$(row "Use shared seed" readOnly)"
check "level set" test "$(drive grid set '"Recoloring text effect settings/Transition levels"' 100 \
    | json .ok)" = true
drive settle >/dev/null
FULL=$(ocr "$WORK/full.png")
check "the whole text is shown ($FULL)" test "$FULL" = "ABCDEFGHIJ"
# The ribbon's "Shift position" on the selected text object adds a shift effect: lasting as long as
# the text, at its first frame every character waits outside the box.
drive select 1 >/dev/null || fail "select the text"
drive settle >/dev/null
check "shift position added" test "$(drive command 35215 | json .ok)" = true
drive settle >/dev/null
check_eq "the text object holds two text effects" 2 "$(drive dump model | jq \
    '[.. | objects | select(.class? == 4000 or .class? == 4001)] | length')"
# An appearing text effect is placed as a transition, at its parent's end for the default
# transition length; moved to the start and stretched over the text, it covers the first frame.
check "start set" test "$(drive grid set \
    '"Common settings/Object creation time/Time (frame)"' 0 | json .ok)" = true
drive settle >/dev/null
check "duration set" test "$(drive grid set \
    '"Common settings/Object drawing duration/Duration (frames)"' 101 | json .ok)" = true
drive settle >/dev/null
GONE=$(ocr "$WORK/gone.png")
check "no letter stays in the box ($GONE)" test -z "$GONE"
screen
quit
scenario_end text_effect
