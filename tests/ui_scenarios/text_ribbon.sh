#!/bin/bash
# The ribbon's Font and Paragraph groups on a selected text in the running program under Xvfb: the
# boxes show the text's font, size and tracking; a typed size, faux bold, right alignment and a
# contour width reach the text in one undo step each and show on the canvas (the glyph heights
# against pango's own layout of the font); undo and redo take them back and forth.
#
# Saved and exported from the editor, the first frame shows the text as qcexport's export of the
# saved project does.
#
# usage: text_ribbon.sh QUILLCUT QCDRIVE QCSCENE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3 QCEXPORT=$4
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture text-hello "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/text-hello.vproj"
drive settle >/dev/null
MODEL=$(drive dump model)
ID=$(echo "$MODEL" | json '.objects[] | select(.class == 36) | .id')
check "one text object" test -n "$ID"
format() { drive dump model | json ".objects[] | select(.id == ${ID:-0}) | .format$1"; }
undos() { drive dump model | json '.scenes[0].container.undoCount // .container.undoCount // 0'; }
control() { drive dump ui | json "[.ribbon.tabs[].groups[].controls[] | select(.id == $1)][0]$2"; }

# A click on the text selects it, as a user does.
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "${ID:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive click "$WND" "$(((L + R) / 2))" "$(((T + B) / 2))" >/dev/null || fail "click"
drive settle >/dev/null
check_eq "the text is selected" true \
    "$(drive dump canvas | json ".canvas.objects[] | select(.id == ${ID:-0}) | .selected")"
check_eq "the Font group is shown" true \
    "$(drive dump ui | json '[.ribbon.tabs[].groups[] | select(.id == 22056)][0].visible')"
check_eq "family box" "Liberation Sans" "$(control 28010 .text)"
check_eq "size box" "36 pt" "$(control 28011 .text)"
check_eq "tracking box" "0 px" "$(control 28016 .text)"
check_eq "underline off" 0 "$(control 28026 .check)"
check_eq "model height" 48 "$(format .heightPx)"

# The ribbon band, three times as large, reads the boxes.
screen
UI=$(drive dump ui)
read -r RX RY RW < <(echo "$UI" | json '.ribbon.tabRowRect | "\(.[0]) \(.[1]) \(.[2] - .[0])"')
RH=$(echo "$UI" | json '.ribbon.height')
crop "$WORK/ribbon.png" "$RX" "$RY" "$RW" "$RH"
convert "$WORK/ribbon.png" -resize 300% "$WORK/ribbon3x.png"
OCR=$(tesseract "$WORK/ribbon3x.png" - 2>/dev/null)
check "the size box reads 36" grep -q "36" <<<"$OCR"
check "the family box reads Liberation" grep -q "Liberation" <<<"$OCR"

# The text's ink on the canvas: the box of its dark pixels inside the object's rectangle (canvas
# client coordinates) less the 4 pixels of the selection frame around it. objrect first.
objrect() {
    read -r OL OT OR OB < <(drive dump canvas | jq -r --argjson id "${ID:-0}" \
        '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
}
ink() {
    drive render "$WND" "$WORK/$1.png" >/dev/null
    convert "$WORK/$1.png" -crop "$((OR - OL - 8))x$((OB - OT - 8))+$((OL + 4))+$((OT + 4))" +repage \
        -alpha off -colorspace gray -threshold 50% -negate "$WORK/$1-ink.png"
    convert "$WORK/$1-ink.png" -format "%@" info: | tr 'x+' '  '
}
dark() { convert "$WORK/$1-ink.png" -format "%[fx:round(mean*w*h)]" info:; }
ZOOM=$(drive dump canvas | json .canvas.zoom)
objrect
read -r W0 H0 X0 Y0 < <(ink before)
U0=$(undos)
drive control 28011 set-text "24 pt" >/dev/null
drive settle >/dev/null
check_eq "24 pt stores 32 px" 32 "$(format .heightPx)"
check_eq "one undo step" "$((U0 + 1))" "$(undos)"
objrect
read -r W1 H1 X1 Y1 < <(ink size24)
check "the ink is 2/3 as high (${H0} -> ${H1})" test "$(( (H1 * 3 - H0 * 2) ))" -le 6 -a \
    "$(( (H0 * 2 - H1 * 3) ))" -le 6
# Pango's own layout of "Hello" at that size: its ink height.
PANGO_H=$(pango-view --pixels --no-display --font="Liberation Sans 32" --text=Hello \
    --output="$WORK/pango.png" 2>/dev/null && convert "$WORK/pango.png" -alpha off -colorspace gray \
    -threshold 50% -negate -format "%@" info: | sed 's/^[0-9]*x\([0-9]*\)+.*/\1/')
# At the canvas's zoom the ink is that many times as high.
check "ink height $H1 at zoom $ZOOM matches pango's $PANGO_H" \
    awk -v h="$H1" -v z="$ZOOM" -v p="$PANGO_H" 'BEGIN { d = h / z - p; exit !(d <= 1.5 && d >= -1.5) }'


DARK1=$(dark size24)
drive control 28020 execute >/dev/null
drive settle >/dev/null
check_eq "faux bold checked" 1 "$(drive update 28020 | json .checked)"
check_eq "thicken 200" 200 "$(format .thicken)"
objrect
read -r W2 H2 X2 Y2 < <(ink bold)
DARK2=$(dark bold)
check "bolder ink ($DARK1 -> $DARK2)" test "$((DARK2 * 10))" -ge "$((DARK1 * 11))"

drive control 28030 execute >/dev/null
drive settle >/dev/null
check_eq "right aligned" 2 "$(format .align)"
objrect
RIGHT_EDGE=$((OR - OL - 8))
read -r W3 H3 X3 Y3 < <(ink right)
check "ink ends near the box's right edge ($((X3 + W3)) vs $RIGHT_EDGE)" \
    test "$(( RIGHT_EDGE - (X3 + W3) ))" -le "$(awk -v z="$ZOOM" 'BEGIN { print int(3 * z + 4) }')"
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "undo: left again" 1 "$(format .align)"
check_eq "undo keeps bold" 200 "$(format .thicken)"
drive command 22061 >/dev/null
drive settle >/dev/null
check_eq "redo: right again" 2 "$(format .align)"

OUTLINE0=$(format .outline.width)
drive control 28050 set-text "1500 px" >/dev/null
drive settle >/dev/null
check_eq "contour box reads back 1000 px" "1000 px" "$(control 28050 .text)"
check_eq "contour width 1000" 1000 "$(format .outline.width)"
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "undo: the contour as it was" "$OUTLINE0" "$(format .outline.width)"

screen
cp "$WORK/screen.png" "$WORK/text_ribbon_screen.png"

# Saved as Q.vproj, then exported from the editor.
drive answer file "$WORK/Q.vproj" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
check "saved as Q.vproj" test -s "$WORK/Q.vproj"
PAPER_RIGHT=$(drive dump canvas | jq -r --argjson id "${ID:-0}" \
    '.canvas.objects[] | select(.id == $id) | .rect[2] | floor')
drive tab 22019 >/dev/null
drive settle >/dev/null
drive answer task 1 >/dev/null
# The export command can reach the export window before it takes commands (the run then never
# starts and the window answers idle at once): sent again until a run has written its file.
STARTED=false
for attempt in 1 2 3 4; do
    [ "$STARTED" = true ] || drive command 25036 >/dev/null
    drive converter wait idle >"$WORK/idle.json" || fail "converter wait idle: $(cat "$WORK/idle.json")"
    OUT=$(json '.converter.run.written[0] // empty' <"$WORK/idle.json")
    [ -n "$OUT" ] && break
    # A run that began is only waited for again.
    STARTED=$(json '.converter.run.finished or .converter.run.files > 0 or .converter.run.running' \
        <"$WORK/idle.json")
    drive settle >/dev/null
done
[ -n "$OUT" ] && [ -f "$OUT" ] || fail "no written file ($OUT)"
ffmpeg -v error -y -i "$OUT" -frames:v 1 "$WORK/frame0.png" || fail "frame 0"
convert "$WORK/frame0.png" -resize 300% "$WORK/frame0x3.png"
check "the exported frame reads Hello" grep -q "Hello" <<<"$(tesseract "$WORK/frame0x3.png" - 2>/dev/null)"
read -r FW FH FX FY < <(convert "$WORK/frame0.png" -alpha off -colorspace gray -threshold 50% \
    -negate -format "%@" info: | tr 'x+' '  ')
check "right aligned in the frame (ink ends at $((FX + FW)), box at $PAPER_RIGHT)" \
    test "$(( PAPER_RIGHT - (FX + FW) ))" -le 4 -a "$(( (FX + FW) - PAPER_RIGHT ))" -le 2
mkdir -p "$WORK/ref"
"$QCEXPORT" --project "$WORK/Q.vproj" --product Quillcut --group 0 --type 27 \
    --out-folder "$WORK/ref" >"$WORK/ref.txt" 2>"$WORK/ref.err" || fail "qcexport: $(cat "$WORK/ref.err")"
REF=$(head -1 "$WORK/ref.txt")
ffmpeg -v error -y -i "$REF" -frames:v 1 "$WORK/ref0.png" || fail "qcexport's frame 0"
PSNR=$(compare -metric PSNR "$WORK/frame0.png" "$WORK/ref0.png" null: 2>&1 | awk '{ print $1 }')
[ "$PSNR" = inf ] && PSNR=100
check "the editor's export equals qcexport's (PSNR $PSNR dB)" above "$PSNR" 40
stop
scenario_end text_ribbon
