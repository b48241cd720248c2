#!/bin/bash
# The settings dialogs behind the objects' buttons in the running program under Xvfb: a
# rectangle's "Gradient settings..." answered with a red-to-blue pair of stops paints the
# rectangle red at its left and blue at its right; unanswered, the dialog is on the X server
# (OCR of its fields and buttons) and Escape leaves the stops as they were; "default.grd" is
# written in the user's gradient folder. An image's "Crop tools..." answered with a crop gives
# the object those borders and shows only the cropped part; a twist effect's settings answered
# with red and blue swapped swap them in the rendering; the equalizer's button answered with a
# preset gives the effect the preset's gains; the animation object's "Edit animation object"
# unanswered shows the frames editor (OCR of its frame rows and commands), and answered with the
# second frame moved up starts the animation with that frame.
#
# usage: object_editors.sh QUILLCUT QCDRIVE QCSCENE QCEXPORT QCFX
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3 QCEXPORT=$4 QCFX=$5
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture shapes "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/shapes.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
# The gradient ramp: the rectangle at (160, 180, 300, 230).
RAMP=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.rect[0] == 160 and .rect[1] == 180)][0].id')
check "the ramp is on the canvas ($RAMP)" test -n "$RAMP" -a "$RAMP" != null
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$RAMP" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive select "$RAMP" >/dev/null || fail "select"
drive settle >/dev/null
# hue X Y: "red", "blue" or "other" for the canvas rendering's colour at a client point
hue() {
    convert "$WORK/canvas.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info: |
        awk '{ if ($1 > 200 && $2 < 60 && $3 < 80) print "red"; else if ($3 > 200 && $1 < 80 && $2 < 60) print "blue"; else print "other" }'
}
# Inside the ramp, clear of the selection handles and the vector line.
LX=$((L + 8)) RX=$((R - 8)) TY=$((T + (B - T) / 4 * 3)) BY=$((T + (B - T) / 4))
drive render "$WND" "$WORK/canvas.png" >/dev/null
BEFORE_LEFT=$(hue $LX $TY)

# ---- answered: red at 0, blue at 10000 (colours are 0xBBGGRR)
drive answer modal CGradientSettings 1 '{"stops":[[0,255],[10000,16711680]]}' >/dev/null
check "the gradient button answers" \
    test "$(drive grid button '".../Gradient settings..."' 0 | json .ok)" = true
drive settle >/dev/null
drive render "$WND" "$WORK/canvas.png" >/dev/null
cp "$WORK/canvas.png" "$WORK/gradient.png"
check_eq "red at the left edge (was $BEFORE_LEFT)" red "$(hue $LX $TY)"
check_eq "blue at the right edge" blue "$(hue $RX $BY)"
GRD=$XDG_DATA_HOME/Tolvane/Quillcut/Templates/Gradients/default.grd
check "default.grd written" test -s "$GRD"
if python3 -c 'import olefile' 2>/dev/null; then
    check "default.grd is a compound file" python3 -c "import olefile,sys; sys.exit(0 if olefile.isOleFile('$GRD') else 1)"
fi

# ---- unanswered: the dialog on the X server, Escape keeps the stops
drive answer clear >/dev/null
drive answer modal CObjectPositionWizard 1 --standing >/dev/null
drive grid button '".../Gradient settings..."' 0 >/dev/null &
BUTTON=$!
check "OCR finds its fields" seen "Aspect scaling" "Gradient settings" "$WORK/dialog.png"
check "the dialog is on the X server" grep -q '"Gradient settings"' <(xwininfo -root -tree)
check "and its preset buttons" grep -q "Load" "$WORK/ocr.txt"
drive key 27 >/dev/null
wait "$BUTTON"
drive settle >/dev/null
check "Escape closed the dialog" test -z "$(xwininfo -root -tree | grep '"Gradient settings"')"
drive render "$WND" "$WORK/canvas.png" >/dev/null
check_eq "the stops are kept: red at the left" red "$(hue $LX $TY)"
check_eq "and blue at the right" blue "$(hue $RX $BY)"
cp "$WORK/screen.png" "$WORK/gradient_screen.png" 2>/dev/null
quit

# ---- an image cropped to its right half (pic.png: left half red, right half blue)
"$QCSCENE" make-fixture image "$WORK/data" >/dev/null || fail "image fixture"
start "$WORK/data/image.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
PIC=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.rect == [10,10,210,110])][0].id')
check "the picture is on the canvas ($PIC)" test -n "$PIC" -a "$PIC" != null
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$PIC" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive select "$PIC" >/dev/null
drive settle >/dev/null
drive answer modal CCroppingEditor 1 '{"crop":[100,0,200,100]}' >/dev/null
check "crop tools answer" test "$(drive grid button '".../Crop tools..."' 0 | json .ok)" = true
drive settle >/dev/null
BORDERS=$(drive dump grid | jq -c '[.grid.rows[] | .. | objects | select((.caption? // "") | test("borders"; "i"))][0] | .value')
check "the grid shows the borders ($BORDERS)" grep -q "100" <<<"$BORDERS"
drive render "$WND" "$WORK/canvas.png" >/dev/null
cp "$WORK/canvas.png" "$WORK/cropped.png"
check_eq "the cropped picture shows its blue half" blue "$(hue $(((L + R) / 2)) $(((T + B) / 2)))"
quit

# ---- a clip with a colour twist effect: red and blue swapped
ffmpeg -v error -y -f lavfi -i color=c=red:size=160x90:rate=25:duration=2 -c:v ffv1 -pix_fmt bgra \
    "$WORK/data/red.mkv" || fail "red clip"
MADE=$("$QCFX" make --clip "$WORK/data/red.mkv" --size 160x90 --rate 25 --frames 50 \
    --out "$WORK/data/twist.vproj" --effect CColorTwistEffect) || fail "twist project"
TWIST=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/twist.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
CLIP=$(echo "$CANVAS" | json "[.canvas.objects[] | select(.id != ${TWIST:-0}) | .id][0]")
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$CLIP" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$WND" "$WORK/canvas.png" >/dev/null
check_eq "the clip is red first" red "$(hue $(((L + R) / 2)) $(((T + B) / 2)))"
check "the twist effect was made ($TWIST)" test -n "$TWIST"
drive select "$TWIST" >/dev/null
drive settle >/dev/null
drive answer modal CTwistSettings 1 '{"matrix":[0,0,1,0, 0,1,0,0, 1,0,0,0]}' >/dev/null
check "the twist settings answer" \
    test "$(drive grid button '".../Set parameters"' 0 | json .ok)" = true
drive settle >/dev/null
drive render "$WND" "$WORK/canvas.png" >/dev/null
cp "$WORK/canvas.png" "$WORK/twisted.png"
check_eq "the twist swaps red into blue" blue "$(hue $(((L + R) / 2)) $(((T + B) / 2)))"
quit

# ---- the equalizer answered with a preset
ffmpeg -v error -y -f lavfi -i sine=frequency=1000:duration=3:sample_rate=44100 -ac 2 \
    "$WORK/data/tone.wav" || fail "tone"
"$QCEXPORT" --make-fixture audio-eq "$WORK/data" >/dev/null || fail "equalizer fixture"
start "$WORK/data/audio-eq.vproj"
drive settle >/dev/null
EQ=$(drive dump model | json '[.objects[] | select(.class == 2006)][0].id')
check "the equalizer is in the model ($EQ)" test -n "$EQ" -a "$EQ" != null
drive select "$EQ" >/dev/null
drive settle >/dev/null
drive answer modal CAudioEqualizerSettingsDlg 1 '{"preset":"Rock"}' >/dev/null
check "the equalizer answer" \
    test "$(drive grid button '".../Equalizer settings..."' 0 | json .ok)" = true
drive settle >/dev/null
GAINS=$(drive dump grid | jq -c '[.grid.rows[] | .. | objects | select((.caption? // "") | test("Hz \\(dB\\)$")) | .value]')
check_eq "the grid shows Rock's gains" \
    '["4.5","2.6","-3.8","-5.3","-2.6","2.3","5.3","6.4","6.4","6.4"]' "$GAINS"
quit

# ---- the animation of red, green and blue pictures (10 frames each)
"$QCSCENE" make-fixture sprite "$WORK/data" >/dev/null || fail "sprite fixture"
start "$WORK/data/sprite.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
ANIM=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.rect == [10,180,74,228])][0].id')
check "the animation is on the canvas ($ANIM)" test -n "$ANIM" -a "$ANIM" != null
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$ANIM" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive select "$ANIM" >/dev/null
drive settle >/dev/null
drive answer clear >/dev/null
drive answer modal CObjectPositionWizard 1 --standing >/dev/null
drive grid button '".../Edit animation object"' 0 >/dev/null &
BUTTON=$!
# The editor's title is the resource's name with its id.
FOUND=
for i in $(seq 1 30); do
    TITLE=$(xwininfo -root -tree | grep -o '"[^"]*ID=[0-9]*"' | head -1 | tr -d '"')
    if [ -n "$TITLE" ] && seen "green.png" "$TITLE" "$WORK/animation.png"; then
        FOUND=1
        break
    fi
done
check "OCR finds the frame rows of the editor ($TITLE)" test -n "$FOUND"
check "and its commands" grep -q "Add images" "$WORK/ocr.txt"
drive key 27 >/dev/null
wait "$BUTTON"
drive settle >/dev/null
drive render "$WND" "$WORK/canvas.png" >/dev/null
check_eq "the animation starts red" red "$(hue $(((L + R) / 2)) $(((T + B) / 2)))"
drive answer modal CCroppingEditor 1 '{"select":[2],"commands":[22078]}' >/dev/null
check "the animation editor answers" \
    test "$(drive grid button '".../Edit animation object"' 0 | json .ok)" = true
drive settle >/dev/null
drive answer task 7 >/dev/null
drive render "$WND" "$WORK/canvas.png" >/dev/null
cp "$WORK/canvas.png" "$WORK/animation_canvas.png"
convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$WORK/animation_object.png"
GREEN=$(near "$WORK/animation_object.png" '#00ff00' 20%)
RED=$(near "$WORK/animation_object.png" '#ff0000' 20%)
check "the animation starts with the green frame ($GREEN green, $RED red px)" \
    test "${GREEN:-0}" -gt 0 -a "${RED:-1}" = 0
quit
scenario_end object_editors
