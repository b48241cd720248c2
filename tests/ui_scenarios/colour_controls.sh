#!/bin/bash
# The colour pages' sliders on the real toolkit under Xvfb, through qcui: a drag on the hue slider
# moves its value by the automatic drag factor (one unit per about ten pixels), the pointer comes
# back on the thumb, and the capture shows the hue ramp with the thumb where the value says; the
# vertical band slider in the dark theme covers what lies above its value and shows the ramp below;
# the cyclic range slider shows its value tip beside the thumb under the pointer (read by OCR) and
# covers the stretch between its wrapped thumbs; a band drag moves both ends; the colour wheel's
# ring runs red, green, blue and a puck drag reports through the signal; the jog wheel reports
# deltas a hundredth of the stripes' shift; the gradient strip starts each segment on its colour.
#
# In the running program the normalize dialog's level field (80) drags like a slider: 20 px to the
# right raise it by half a step a pixel, and Escape leaves the project unchanged.
#
# usage: colour_controls.sh QUILLCUT QCDRIVE QCEXPORT QCUI
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCUI=$4
. "$(dirname "$0")/lib.sh"
touch "$WORK/out.log"

# ---- quillcut: the normalize dialog's level field (2246) ----
mkdir -p "$WORK/data"
# The audio fixture's sound file, here a sine tone.
ffmpeg -loglevel error -f lavfi -i sine=f=440:r=44100:d=4 -ac 2 "$WORK/data/noise.wav" || fail "ffmpeg"
"$QCEXPORT" --make-fixture audio "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/audio.vproj"
drive settle >/dev/null
AUDIO=$(drive dump model | json '[.objects[] | select(.class == 32)][0].id')
check "the audio clip found ($AUDIO)" test -n "$AUDIO"
drive select "$AUDIO" >/dev/null || fail "select"
drive settle >/dev/null
drive dump model | jq -S '{objects: [.objects[] | del(.selected)], resources}' >"$WORK/model_before.json"
drive command 35504 >/dev/null || fail "Normalize audio command"
drive settle >/dev/null
field() { drive dump ui | jq -c '[.windows[] | select(.text == "Sound normalization parameters") | .. | objects | select(.ctrl? == 2246)][0]'; }
FIELD=$(field)
check_eq "level field reads 80" 80 "$(echo "$FIELD" | json .text)"
# The field drags while it does not have the focus: a Shift key press on the filters check box
# (2020) takes the focus there.
CHECKBOX=$(drive dump ui | jq -r '[.windows[] | select(.text == "Sound normalization parameters") | .. | objects | select(.ctrl? == 2020)][0].id')
drive key 0x10 to "$CHECKBOX" >/dev/null
drive settle >/dev/null
drive drag "$(echo "$FIELD" | json .id)" 20 8 40 8 steps 1 >/dev/null || fail "drag on the level field"
drive settle >/dev/null
check_eq "20 px to the right: 80 + 20 x 0.5" 90 "$(field | json .text)"
drive key 27 >/dev/null
drive settle >/dev/null
check_eq "dialog closed by Escape" null "$(field | json .text)"
drive dump model | jq -S '{objects: [.objects[] | del(.selected)], resources}' >"$WORK/model_after.json"
check "Escape: the project is unchanged" cmp -s "$WORK/model_before.json" "$WORK/model_after.json"
quit

pixel() { # pixel PNG X Y -> "R G B"
    convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}

# ---- the gradient slider: 200 px over 0..100, ten moves of 10 px ----
"$QCUI" run GradientSlider --wx --args "{\"case\":\"hue\",\"pos\":30,\"drag\":[10,10,10,10,10,10,10,10,10,10],\"png\":\"$WORK/hue.png\"}" \
    --dump >"$WORK/hue.json" 2>>"$WORK/out.log" || fail "qcui GradientSlider"
check_eq "hue slider captured" true "$(json .members.png <"$WORK/hue.json")"
# 10 px x 100 / 192 x (200 x 0.1 / 100) = 1.04 units a move.
check_eq "ten moves of 10 px gave ten units" 40 "$(json .members.pos <"$WORK/hue.json")"
check_eq "the last report is the drag's end" dragend "$(json '.members.events[-1][0]' <"$WORK/hue.json")"
check_eq "every unit was reported" 10 "$(json '[.members.events[] | select(.[0] == "changed")] | length' <"$WORK/hue.json")"
# The slider sits at (10, 10) of the frame; the ramp's red at its start, blue at two thirds.
read -r R G B < <(pixel "$WORK/hue.png" 14 20)
check "ramp starts red ($R $G $B)" test "$R" -ge 240 -a "$G" -le 40 -a "$B" -le 40
read -r R G B < <(pixel "$WORK/hue.png" $((10 + 133)) 20)
check "ramp blue at two thirds ($R $G $B)" test "$B" -ge 220 -a "$R" -le 60 -a "$G" -le 60
read -r TL TT TR TB < <(json '.members.thumb | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"' <"$WORK/hue.json")
read -r R G B < <(pixel "$WORK/hue.png" $((10 + (TL + TR) / 2)) $((10 + (TT + TB) / 2)))
check "thumb drawn hot yellow at the value ($R $G $B)" test "$R" -ge 220 -a "$G" -ge 220 -a "$B" -le 40

# ---- the band slider, vertical, dark theme ----
"$QCUI" run BandSlider --wx --args "{\"vertical\":true,\"theme\":\"dark\",\"case\":\"hue\",\"pos\":40,\"drag\":[5,10,10],\"png\":\"$WORK/band.png\"}" \
    --dump >"$WORK/band.json" 2>>"$WORK/out.log" || fail "qcui BandSlider"
check_eq "band slider captured" true "$(json .members.png <"$WORK/band.json")"
check_eq "upward drag raised the value" 42 "$(json .members.pos <"$WORK/band.json")"
check_eq "the drag began with its own report" dragbegin "$(json '.members.events[0][0]' <"$WORK/band.json")"
read -r R G B < <(pixel "$WORK/band.png" 22 30)
check_eq "above the value: the dark background" "45 45 48" "$R $G $B"
read -r R G B < <(pixel "$WORK/band.png" 22 160)
check "below the value: the ramp ($R $G $B)" test "$R" -ge 200 -a "$B" -le 120

# ---- the range slider, cyclic, the pointer resting on the low thumb ----
"$QCUI" run RangeSlider --wx --args "{\"cyclic\":true,\"low\":800,\"high\":300,\"softness\":[0.1,0.5],\"hover\":\"low\",\"png\":\"$WORK/range.png\",\"tipPng\":\"$WORK/tip.png\"}" \
    --dump >"$WORK/range.json" 2>>"$WORK/out.log" || fail "qcui RangeSlider"
check_eq "tip text" "80.0%
Hue" "$(json .members.tip <"$WORK/range.json")"
check_eq "tip captured" true "$(json .members.tipPng <"$WORK/range.json")"
convert "$WORK/tip.png" -resize 300% "$WORK/tip3.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/tip3.png" - --psm 6 2>/dev/null >"$WORK/tip.txt"
check "tip value with % read ($(tr '\n' ' ' <"$WORK/tip.txt"))" grep -q "80.0%" "$WORK/tip.txt"
# Wrapped: the stretch between the thumbs (200 - 30 - 6 .. 200 - 80) is covered, the outer ones
# show the ramp. The slider sits at (110, 10) of the frame.
read -r R G B < <(pixel "$WORK/range.png" 130 $((10 + 100)))
check_eq "between the thumbs covered" "0 0 0" "$R $G $B"
read -r R G B < <(pixel "$WORK/range.png" 130 $((10 + 190)))
check "outer stretch shows the ramp ($R $G $B)" test "$R" -ge 200 -a "$B" -le 80

# ---- the range slider, horizontal, the band dragged ----
"$QCUI" run RangeSlider --wx --args "{\"vertical\":false,\"softness\":[0.1,0.1],\"drag\":{\"part\":\"band\",\"moves\":[10,20,30]},\"png\":\"$WORK/rangeh.png\"}" \
    --dump >"$WORK/rangeh.json" 2>>"$WORK/out.log" || fail "qcui RangeSlider horizontal"
check_eq "band moved both ends alike" "256 756" "$(json '"\(.members.low) \(.members.high)"' <"$WORK/rangeh.json")"
check_eq "band drag reported" "dragbegin dragend" "$(json '"\(.members.events[0][0]) \(.members.events[-1][0])"' <"$WORK/rangeh.json")"
# ---- the colour wheel (offset: linked arcs) with a puck drag ----
"$QCUI" run ColourWheel --wx --args "{\"case\":\"offset\",\"arcs\":[-0.5,0.5],\"drag\":{\"part\":\"puck\",\"moves\":[[0,0],[10,0],[10,10]]},\"png\":\"$WORK/wheel.png\"}" \
    --dump >"$WORK/wheel.json" 2>>"$WORK/out.log" || fail "qcui ColourWheel"
check_eq "wheel captured" true "$(json .members.png <"$WORK/wheel.json")"
check_eq "wheel signal log" "5005 5004 5001 5001" "$(json '.members.signal | map(tostring) | join(" ")' <"$WORK/wheel.json")"
check "puck moved right and down" test "$(json '(.members.puck[0] > 0) and (.members.puck[1] > 0)' <"$WORK/wheel.json")" = true
# The ring at 0, 120 and 240 degrees counterclockwise from the red axis (up and to the left, where
# a red offset moves the puck): red, green, blue. The wheel sits at (10, 10) of the frame.
read -r CX CY RAD < <(json '"\((.members.wheel[0] + .members.wheel[2]) / 2 + 10) \((.members.wheel[1] + .members.wheel[3]) / 2 + 10) \(.members.radius)"' <"$WORK/wheel.json")
for SPEC in "red 240 1" "green 120 2" "blue 0 3"; do
    read -r NAME DEG CH <<<"$SPEC"
    X=$(python3 -c "import math; print(int($CX + $RAD * math.cos(math.radians($DEG))))")
    Y=$(python3 -c "import math; print(int($CY + $RAD * math.sin(math.radians($DEG))))")
    read -r R G B < <(pixel "$WORK/wheel.png" "$X" "$Y")
    set -- "$R" "$G" "$B"
    V=${!CH}
    check "ring $NAME at ($X, $Y): $R $G $B" test "$V" -ge "$R" -a "$V" -ge "$G" -a "$V" -ge "$B" -a "$V" -ge 150
done
# ---- the jog wheel: ten moves of 30 px report 0.003 each and shift the stripes 0.3 px each ----
"$QCUI" run JogWheel --wx --args '{"moves":[30,30,30,30,30,30,30,30,30,30]}' \
    --dump >"$WORK/jog.json" 2>>"$WORK/out.log" || fail "qcui JogWheel"
check_eq "jog sum of deltas" 0.03 "$(json '.members.sum * 100000 | round / 100000' <"$WORK/jog.json")"
check_eq "jog stripes shifted" 3 "$(json '.members.offset * 1000 | round / 1000' <"$WORK/jog.json")"
check_eq "jog change started once" 1 "$(json '[.members.signal[] | select(. == 5004)] | length' <"$WORK/jog.json")"

# ---- the gradient strip: six colours on 100 px, 20 px segments ----
"$QCUI" run GradientLine --wx --args "{\"colors\":[\"#ff0000\",\"#00ff00\",\"#0000ff\",\"#ffff00\",\"#00ffff\",\"#ff00ff\"],\"png\":\"$WORK/line.png\"}" \
    --dump >"$WORK/line.json" 2>>"$WORK/out.log" || fail "qcui GradientLine"
for SPEC in "0 255 0 0" "20 0 255 0" "40 0 0 255" "60 255 255 0" "80 0 255 255"; do
    read -r X ER EG EB <<<"$SPEC"
    read -r R G B < <(pixel "$WORK/line.png" $((10 + X)) 12)
    DR=$((R - ER)) DG=$((G - EG)) DB=$((B - EB))
    check "strip at $X px ($R $G $B)" test "${DR#-}" -le 16 -a "${DG#-}" -le 16 -a "${DB#-}" -le 16
done
scenario_end colour_controls
