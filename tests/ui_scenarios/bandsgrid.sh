#!/bin/bash
# The spectrum object's categories in the properties window under Xvfb: a spectrum object made
# over a sound shows "Audio object settings" and "Audio spectrum object settings"; a start trim
# of 25 frames set through its row moves its start and keeps its end; the type "Peaks" hides the
# gradient rows; the pane reads "Audio object" and "Peaks".
#
# usage: bandsgrid.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
ffmpeg -loglevel error -f lavfi -i sine=f=440:r=44100:d=4 -ac 2 "$WORK/tone.wav" || fail "ffmpeg"
start "$WORK/data/background.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
# "Add audio spectrum" takes the sound from the open-file dialog; the object is drawn on the paper.
drive answer file "$WORK/tone.wav" >/dev/null
drive command 22172 >/dev/null
drive settle >/dev/null
drive drag "$WND" $((OX + 20)) $((OY + 20)) $((OX + 300)) $((OY + 200)) >/dev/null
drive settle >/dev/null
SPECTRUM=$(drive dump model | json '[.objects[] | select(.class == 39)][0].id')
check "a spectrum object ($SPECTRUM)" test -n "$SPECTRUM" -a "$SPECTRUM" != null
field() { drive dump model | json ".objects[] | select(.id == $SPECTRUM) | .$1"; }
drive select "$SPECTRUM" >/dev/null || fail "select"
drive settle >/dev/null
categories() { drive dump grid | json '[.grid.rows[] | select(.category) | .caption] | join("|")'; }
CATS=$(categories)
check "the audio category ($CATS)" grep -q "Audio object settings" <<<"$CATS"
check "the spectrum category ($CATS)" grep -q "Audio spectrum object settings" <<<"$CATS"
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
check_eq "the gradient button shows for gradient peaks" false "$(row "Gradient settings..." .hidden)"

# "Set the source duration": as long as the sound (4 s).
FPS=$(drive dump model | json '[.scenes[] | select(.current)][0].rate')
check "source duration pressed" \
    test "$(drive grid button '".../Set the source duration"' 0 | json .ok)" = true
drive settle >/dev/null
START=$(field start)
DURATION=$(field duration)
check "it lasts as long as the sound ($DURATION frames)" test "$DURATION" -gt 30
check_eq "4 s at $FPS fps" "$(awk -v r="$FPS" 'BEGIN { printf "%d", r * 4 + 0.999 }')" "$DURATION"

# The start trim in frames: the object starts 25 frames later and ends where it did.
check "start trim set" test "$(drive grid set \
    '".../Trimmed area at the start/Trimmed area (frames)"' 25 | json .ok)" = true
drive settle >/dev/null
check_eq "start moved" $((START + 25)) "$(field start)"
check_eq "end kept" $((START + DURATION)) $(($(field start) + $(field duration)))

# The type "Peaks" hides the gradient rows.
check "type set" test "$(drive grid set '"Audio spectrum object settings/Type"' Peaks |
    json .ok)" = true
drive settle >/dev/null
check_eq "the gradient button hidden" true "$(row "Gradient settings..." .hidden)"
check_eq "the end colour hidden" true "$(row "End color" .hidden)"
check_eq "the bar width shown" false "$(row "Bar width" .hidden)"

UI=$(drive dump ui)
read -r X1 Y1 X2 Y2 < <(echo "$UI" | json '.docking[] | select(.id == 112) | .rect | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/bandsgrid.png"
crop "$WORK/pane.png" "$X1" "$Y1" $((X2 - X1)) $((Y2 - Y1))
convert "$WORK/pane.png" -resize 300% "$WORK/pane3.png"
OCR=$(OMP_THREAD_LIMIT=1 tesseract "$WORK/pane3.png" - 2>/dev/null)
check "the pane reads Audio object" grep -qi "audio object" <<<"$OCR"
check "the pane reads Peaks" grep -qi "peaks" <<<"$OCR"
quit
scenario_end bandsgrid
