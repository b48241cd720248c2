#!/bin/bash
# Subtitles in the running program under Xvfb: the subtitle object of three items (one of them
# empty) is converted to text objects through its "Convert to text" row in the properties window;
# the two texts arrive together on a new layer with the items' texts, and undo takes them away.
#
# usage: subtitles.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture subs-3 "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/subs-3.vproj"
drive settle >/dev/null
MODEL=$(drive dump model)
ID=$(echo "$MODEL" | json '.objects[] | select(.class == 37) | .id')
check "one subtitle object" test -n "$ID"
LAYERS=$(echo "$MODEL" | json '.container.layers | length')
texts() { drive dump model | json '[.objects[] | select(.class == 36) | .text] | join("|")'; }
check_eq "no text objects yet" "" "$(texts)"

drive select "$ID" >/dev/null || fail "select"
drive settle >/dev/null
check "converted" test "$(drive grid button '"Subtitle object settings/Convert to text"' 1 |
    json .ok)" = true
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "two text objects with the items' texts" "One|Three" "$(texts)"
check_eq "one layer more" "$((LAYERS + 1))" "$(echo "$MODEL" | json '.container.layers | length')"
TEXT_IDS=$(echo "$MODEL" | json '[.objects[] | select(.class == 36) | .id] | sort | map(tostring) | join(" ")')
check_eq "both on the new layer" "$TEXT_IDS" "$(echo "$MODEL" | json \
    '[.container.layers[] | select(.objects | length > 0) | select(.objects | index('"$ID"') | not) | .objects[]] | sort | map(tostring) | join(" ")')"
check_eq "the subtitles stay" 1 "$(echo "$MODEL" | json '[.objects[] | select(.class == 37)] | length')"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "undone: no text objects" "" "$(texts)"
check_eq "undone: the layers as before" "$LAYERS" "$(drive dump model | json '.container.layers | length')"
screen
quit
scenario_end subtitles
