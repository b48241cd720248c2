#!/bin/bash
# The colour pages' sliders on the real toolkit under Xvfb, through qcui: a drag on the hue slider
# moves its value by the automatic drag factor (one unit per about ten pixels), the pointer comes
# back on the thumb, and the capture shows the hue ramp with the thumb where the value says; the
# vertical band slider in the dark theme covers what lies above its value and shows the ramp below.
#
# usage: colour_controls.sh QCUI
QCUI=$1
. "$(dirname "$0")/lib.sh"
touch "$WORK/out.log"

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
scenario_end colour_controls
