#!/bin/bash
# Audio visualisations in the running program under Xvfb: a sound chosen through "Add audio
# spectrum" becomes a spectrum object (class 39) whose bars show on the paper while the cursor is
# inside the sound; "Add audio abstraction" adds an abstraction object (class 40); both last the
# scene, as a new object does with no work area.
#
# usage: audio_visualization.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
crop_rect() { read -r L T R B < <(echo "$2" | json '"\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    crop "$1" "$L" "$T" "$((R - L))" "$((B - T))"; }
count() { drive dump model | json "[.objects[] | select(.class == $1)] | length"; }

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
ffmpeg -loglevel error -f lavfi -i sine=f=2756.25:r=44100:d=3 -ac 2 "$WORK/tone.wav" ||
    fail "ffmpeg"
start "$WORK/data/background.vproj"
drive settle >/dev/null
PAPER=$(drive dump ui | json '.scene_window.paper')
screen
crop_rect "$WORK/paper_empty.png" "$PAPER"

CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
# The tool takes the sound from the open-file dialog; the object is drawn on the paper.
drive answer file "$WORK/tone.wav" >/dev/null
# The position wizard places it over the whole scene.
drive answer modal CObjectPositionWizard 1 '{"rule":"Whole parent duration"}' >/dev/null
drive command 22172 >/dev/null
drive settle >/dev/null
drive drag "$WND" $((OX + 20)) $((OY + 20)) $((OX + 300)) $((OY + 200)) >/dev/null
drive settle >/dev/null
check_eq "one spectrum object" 1 "$(count 39)"
SPECTRUM=$(drive dump model | json '[.objects[] | select(.class == 39)][0]')
check_eq "its resource is the sound" "$WORK/tone.wav" "$(echo "$SPECTRUM" | json .resource)"
# It lasts the whole scene, up to its end marker.
END=$(drive dump timeline | json .timeline.endMarker.position)
check "the scene has an end ($END)" test "$END" -gt 1
check_eq "the spectrum starts at the cursor" 0 "$(echo "$SPECTRUM" | json .start)"
check_eq "the spectrum lasts the scene" "$END" "$(echo "$SPECTRUM" | json .duration)"
screen
crop_rect "$WORK/paper_spectrum.png" "$PAPER"
DIFF=$(compare -metric AE -fuzz 10% "$WORK/paper_empty.png" "$WORK/paper_spectrum.png" null: 2>&1 |
    cut -d' ' -f1)
check "the paper shows the spectrum object ($DIFF pixels differ)" above "$DIFF" 500

drive answer file "$WORK/tone.wav" >/dev/null
drive answer modal CObjectPositionWizard 1 '{"rule":"Whole parent duration"}' >/dev/null
drive command 22173 >/dev/null
drive settle >/dev/null
drive drag "$WND" $((OX + 40)) $((OY + 40)) $((OX + 200)) $((OY + 150)) >/dev/null
drive settle >/dev/null
check_eq "one abstraction object" 1 "$(count 40)"
check_eq "the abstraction lasts the scene" "$END" \
    "$(drive dump model | json '[.objects[] | select(.class == 40)][0].duration')"
screen
quit
scenario_end audio_visualization
