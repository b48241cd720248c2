#!/bin/bash
# Key-point templates from the key editor under Xvfb: on a crop effect's "Left" tab, "Sinusoid"
# (22407) answered with levels 20 to 80 regenerates the parameter's keys, which the model dump
# lists spanning those levels and repeating; one Ctrl+Z on the canvas brings the keys back. Then
# "Edit the beat" over a dropped sox click track makes one key per click, OK adds no second run,
# and one Ctrl+Z removes them.
#
# usage: key_templates.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=red:s=320x180:r=25:d=20" -pix_fmt bgr0 -c:v ffv1 \
    "$WORK/data/red.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/red.mkv" --size 320x180 --frames 500 \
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

# Unanswered, the dialog shows over the program; Escape cancels it and leaves the keys.
drive command 22409 to "$PAGE" >/dev/null &
OPENER=$!
for _ in $(seq 100); do
    SINE=$(drive dump ui | jq -r '[.. | objects | select(.text? == "Template settings" and .visible)][0].id')
    [ "$SINE" != null ] && break
    drive settle >/dev/null
done
check "the fading sine settings are open ($SINE)" test "$SINE" != null
screen
cp "$WORK/screen.png" "$WORK/sine.png"
[ -n "${KEEP_SCREENS:-}" ] && cp "$WORK/screen.png" "$KEEP_SCREENS/sine.png"
drive key 0x1B to "$SINE" >/dev/null
wait "$OPENER"
drive settle >/dev/null
check_eq "cancelled: no inner keys" 0 "$(drive dump model | jq --argjson e "$EFFECT" \
    '[.container.keyedParameters[] | select(.object == $e)] | length')"
check_eq "cancelled: no undo step" "$UNDO" "$(drive dump model | json .container.undoCount)"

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

# "Edit the beat" (22408) opens the beat settings beside the program; an audio object over a sox
# click track (a 5 ms tone every 500 ms, 40 of them) chosen and "Create points" (3) pressed.
sox -n -r 44100 -c 1 -b 16 "$WORK/data/clicks.wav" synth 0.005 sine 2000 pad 0 0.495 repeat 39 ||
    fail "sox"
DROPPED=$(drive drop "$CANVAS" 100 100 "file://$WORK/data/clicks.wav")
check_eq "the click track dropped ($DROPPED)" true "$(echo "$DROPPED" | json .ok)"
drive settle >/dev/null
drive select "$EFFECT" >/dev/null
drive settle >/dev/null
REPLY=$(drive command 22408 to "$PAGE")
check_eq "Edit the beat ($REPLY)" true "$(echo "$REPLY" | json .ok)"
drive settle >/dev/null
BEAT=$(drive dump ui | jq -r '[.. | objects | select(.text? == "Edit the Beat settings" and .visible)][0].id')
check "the beat settings are open ($BEAT)" test "$BEAT" != null
REPLY=$(drive control 2379 get)
check_eq "the audio object is offered ($REPLY)" 0 "$(echo "$REPLY" | json .sel)"
# The whole owner, not the key editor's selection.
drive control 2406 execute >/dev/null
check_eq "Selected area only cleared" 0 "$(drive control 2406 get | json .check)"
UNDO=$(drive dump model | json .container.undoCount)
REPLY=$(drive control 3 execute)
[ -n "${KEEP_SCREENS:-}" ] && { echo "$REPLY"; drive control 2379 get; drive control 3 get; } > "$KEEP_SCREENS/ctl.txt"
check_eq "Create points ($REPLY)" true "$(echo "$REPLY" | json .ok)"
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/beat.png"
[ -n "${KEEP_SCREENS:-}" ] && cp "$WORK/screen.png" "$KEEP_SCREENS/beat.png"
MODEL=$(drive dump model)
[ -n "${KEEP_SCREENS:-}" ] && echo "$MODEL" > "$KEEP_SCREENS/model_beat.json"
KEYS=$(echo "$MODEL" | jq -c --argjson e "$EFFECT" '.container.keyedParameters[] | select(.object == $e and .name == "LeftX") | .keys')
check_eq "one undo step for the run" $((UNDO + 1)) "$(echo "$MODEL" | json .container.undoCount)"
# The owner lasts 500 frames (e = 499 / 25 s): the click at 0 ms lies within the minimum time of
# the start; one key per later click, each within a frame (40 ms) of 500·k ms, then the silence
# key after the last beat and the last key.
check_eq "one key per click after the start" 39 "$(echo "$KEYS" | jq '.[1:40] | length')"
check_eq "each within a frame of 500 k ms" 0 "$(echo "$KEYS" | jq '[.[1:40] | to_entries[] |
    select((.value[0] * 19960 - 500 * (.key + 1)) | fabs > 40)] | length')"
check_eq "then the silence key and the last" 42 "$(echo "$KEYS" | jq length)"
cp "$WORK/beat.png" "$WORK/beat_keys.png"
REPLY=$(drive control 1 execute)
check_eq "OK ($REPLY)" true "$(echo "$REPLY" | json .ok)"
drive settle >/dev/null
check_eq "OK right after adds no second run" $((UNDO + 1)) "$(drive dump model | json .container.undoCount)"
drive key 0x5A ctrl to "$CANVAS" >/dev/null
drive settle >/dev/null
check_eq "one Ctrl+Z removes the beat keys" 0 "$(drive dump model | jq --argjson e "$EFFECT" \
    '[.container.keyedParameters[] | select(.object == $e)] | length')"
quit
scenario_end key_templates
