#!/bin/bash
# Key-point templates from the key editor under Xvfb: on a crop effect's "Left" tab, "Sinusoid"
# (22407) answered with levels 20 to 80 regenerates the parameter's keys, which the model dump
# lists spanning those levels and repeating; one Ctrl+Z on the canvas brings the keys back.
#
# usage: key_templates.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=red:s=320x180:r=25:d=4" -pix_fmt bgr0 -c:v ffv1 \
    "$WORK/data/red.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/red.mkv" --size 320x180 --frames 100 \
    --effect CCropEffect --set CropMode=1 --set LeftX=25000 --set RightX=75000 \
    --out "$WORK/data/crop.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/crop.vproj"
drive settle >/dev/null
drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
REPLY=$(drive grid button '".../Left"' 2)
check_eq "the \"...\" button pressed ($REPLY)" true "$(echo "$REPLY" | json .ok)"
drive settle >/dev/null
PAGE=$(drive dump ui | jq -r '[.. | objects | select(.class? == "CParameterSettings" and .visible)][0].id')
check "the key editor page found ($PAGE)" test "$PAGE" != null
UNDO=$(drive dump model | json .container.undoCount)

drive answer modal CParamTemplateSettings 1 '{"min": 20, "max": 80, "frequency": 4}' >/dev/null ||
    fail "answer"
REPLY=$(drive command 22407 to "$PAGE")
check_eq "Sinusoid applied ($REPLY)" true "$(echo "$REPLY" | json .ok)"
drive settle >/dev/null
MODEL=$(drive dump model)
[ -n "${KEEP_SCREENS:-}" ] && echo "$MODEL" > "$KEEP_SCREENS/model.json"
KEYS=$(echo "$MODEL" | jq -c --argjson e "$EFFECT" '.container.keyedParameters[] | select(.object == $e and .name == "LeftX") | .keys')
check "the Left keys are listed ($KEYS)" test -n "$KEYS"
# Stored values carry the parameter's divider (1000).
check_eq "lowest key 20" 20000 "$(echo "$KEYS" | jq 'map(.[1]) | min | round')"
check_eq "highest key 80" 80000 "$(echo "$KEYS" | jq 'map(.[1]) | max | round')"
# Four periods: each key a quarter later has the same value.
check_eq "the pattern repeats each quarter" 0 "$(echo "$KEYS" | jq '[.[] as $a | .[] as $b |
    select((($b[0] - $a[0]) - 0.25 | fabs) < 1e-9 and (($b[1] - $a[1]) | fabs) > 1e-6)] | length')"
check_eq "one undo step" $((UNDO + 1)) "$(echo "$MODEL" | json .container.undoCount)"
screen
cp "$WORK/screen.png" "$WORK/key_templates.png"
[ -n "${KEEP_SCREENS:-}" ] && cp "$WORK/screen.png" "$KEEP_SCREENS/key_templates.png"
check "the screen draws something" test "$(deviation "$WORK/screen.png")" != 0

CANVAS=$(drive dump ui | jq -r '[.. | objects | select(.class? == "CObjectsEditor" and .visible)][0].id')
drive key 0x5A ctrl to "$CANVAS" >/dev/null # Ctrl+Z on the canvas
drive settle >/dev/null
[ -n "${KEEP_SCREENS:-}" ] && drive dump model > "$KEEP_SCREENS/model_undo.json"
AFTER=$(drive dump model | jq -c --argjson e "$EFFECT" '[.container.keyedParameters[] | select(.object == $e)] | length')
check_eq "undo removes the generated keys" 0 "$AFTER"
quit
scenario_end key_templates
