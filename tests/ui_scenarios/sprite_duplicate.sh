#!/bin/bash
# Sprites, duplicates and animation objects in the running program under Xvfb: the fixture's
# objects are on the canvas, the duplicate shows its settings in the properties window, becoming an
# object duplicate and doubling its speed halves its duration, and two undo steps bring the
# duration and the source type back; the composed sprite and the green duplicate are seen on the
# canvas.
#
# usage: sprite_duplicate.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture sprite "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/sprite.vproj"
drive settle >/dev/null
MODEL=$(drive dump model)
check "dump model answers" test "$(echo "$MODEL" | json .ok)" = true
check_eq "classes" "1 2 11 34" \
    "$(echo "$MODEL" | json '[.objects[] | .class] | unique | map(tostring) | join(" ")')"
DUP=$(echo "$MODEL" | json '.objects[] | select(.class == 2) | .id')
check "the duplicate is there" test -n "$DUP"
field() { drive dump model | json ".objects[] | select(.id == $DUP) | $1"; }
check_eq "duplicate duration" 50 "$(field .duration)"

CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$DUP" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$WND" "$WORK/canvas.png" >/dev/null
convert "$WORK/canvas.png" -crop "$((R - L - 4))x$((B - T - 4))+$((L + 2))+$((T + 2))" +repage \
    "$WORK/duplicate.png"
GREEN=$(near "$WORK/duplicate.png" '#00ff00' 10%)
TOTAL=$(((R - L - 4) * (B - T - 4)))
check "the duplicate is green on the canvas ($GREEN of $TOTAL px)" test "$GREEN" -ge "$((TOTAL * 95 / 100))"

drive select "$DUP" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check_eq "grid categories" "Common settings|Duplicate object settings" \
    "$(echo "$GRID" | json '[.grid.rows[] | select(.category) | .caption] | join("|")')"
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
check_eq "source type" "Object's image duplicate" "$(row "Source type" .value)"
check "object duplicate chosen" \
    test "$(drive grid set '"Duplicate object settings/Source type"' 'Object duplicate' | json .ok)" = true
drive settle >/dev/null
check_eq "source type now" "Object duplicate" "$(row "Source type" .value)"
check "speed set" \
    test "$(drive grid set '"Duplicate object settings/Speed (%)"' 200 | json .ok)" = true
drive settle >/dev/null
check_eq "duration halved" 25 "$(field .duration)"
screen
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "duration back" 50 "$(field .duration)"
drive command 22060 >/dev/null
drive settle >/dev/null
drive select "$DUP" >/dev/null
drive settle >/dev/null
check_eq "source type back" "Object's image duplicate" "$(row "Source type" .value)"
quit
scenario_end sprite_duplicate
