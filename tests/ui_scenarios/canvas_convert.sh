#!/bin/bash
# The canvas's conversion commands in the running program under Xvfb: a clip with a camera GPS
# data track dropped on the canvas becomes a video object; "Import telemetry" with it selected
# adds one telemetry resource of that clip to the library, a second time none; "Convert to
# movement path" with only the video selected changes nothing and records no undo step. A text
# turned into moving free shapes through "Text conversion settings": answered with Cancel the
# scene stays as it was; answered with OK, split by characters and the text hidden, one free shape
# per letter in one undo step, drawn where the text was; undo brings the scene back.
#
# usage: canvas_convert.sh QUILLCUT QCDRIVE QCEXPORT QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
# GPMF: one device with one GPS stream of a few samples.
python3 - "$WORK/gps.gpmf" <<'PY' || fail "gpmf"
import struct, sys
def el(key, typ, size, repeat, payload):
    payload += b"\0" * ((4 - len(payload) % 4) % 4)
    return key + typ + bytes([size]) + struct.pack(">H", repeat) + payload
def nest(key, body):
    return key + b"\0\x01" + struct.pack(">H", len(body)) + body
rows = [(515000000 + 1000 * i, -1000000 + 700 * i, 12000 + 10 * i, 2000 + i, 300 + 7 * i)
        for i in range(12)]
strm = (el(b"GPSU", b"U", 16, 1, b"190101123456.000") + el(b"GPSF", b"L", 4, 1, struct.pack(">L", 3))
        + el(b"GPSP", b"S", 2, 1, struct.pack(">H", 150))
        + el(b"SCAL", b"l", 4, 5, struct.pack(">5l", 10000000, 10000000, 1000, 1000, 100))
        + el(b"GPS5", b"l", 20, len(rows), b"".join(struct.pack(">5l", *r) for r in rows)))
out = nest(b"DEVC", el(b"DVID", b"L", 4, 1, struct.pack(">L", 1))
           + el(b"DVNM", b"c", 6, 1, b"Hero 7") + nest(b"STRM", strm))
open(sys.argv[1], "wb").write(out)
PY
ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -preset ultrafast \
    "$WORK/plain.mp4" || fail "ffmpeg clip"
ffmpeg -v error -y -i "$WORK/plain.mp4" -f data -i "$WORK/gps.gpmf" -map 0:v -map 1:0 -c copy \
    -tag:d:0 gpmd -f mov "$WORK/gopro.mp4" || fail "ffmpeg mux"

start "$WORK/data/background.vproj"
drive settle >/dev/null
videos() { drive dump model | json '[.objects[] | select(.class == 33)] | length'; }
BEFORE=$(videos)
RES0=$(drive dump model | json '.resources | length')
CANVAS=$(drive dump canvas | json .canvas.window)
# The dropped clip carries camera telemetry: the offer to add it is answered No here (the
# "Import telemetry" command below adds it).
drive answer task 7 >/dev/null
DROPPED=$(drive drop "$CANVAS" 100 100 "file://$WORK/gopro.mp4")
check "drop taken ($DROPPED)" test "$(echo "$DROPPED" | json .effect)" = 1
drive settle >/dev/null
check_eq "dropped clip is a video object" "$((BEFORE + 1))" "$(videos)"
check_eq "the offer was answered" 0 "$(drive dump ui | json '.modals | length')"
RES1=$(drive dump model | json '.resources | length')

# Select the new video by clicking its centre on the canvas.
VIDEO=$(drive dump model | json '[.objects[] | select(.class == 33)][-1].id')
read -r L T R B < <(drive dump canvas | jq -r --argjson id "$VIDEO" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive click "$CANVAS" $(((L + R) / 2)) $(((T + B) / 2)) >/dev/null
drive settle >/dev/null
check_eq "the video is selected" "$VIDEO" "$(drive dump canvas | json '.canvas.selection | join(",")')"

drive command 35759 >/dev/null || fail "import telemetry"
drive settle >/dev/null
check_eq "one resource more" "$((RES1 + 1))" "$(drive dump model | json '.resources | length')"
drive command 35759 >/dev/null || fail "import telemetry again"
drive settle >/dev/null
check_eq "a second import adds none" "$((RES1 + 1))" "$(drive dump model | json '.resources | length')"

UNDO=$(drive dump model | json .container.undoCount)
OBJECTS=$(drive dump model | json '.objects | length')
drive command 24607 >/dev/null || fail "movement path"
drive settle >/dev/null
check_eq "no shape selected: no undo step" "$UNDO" "$(drive dump model | json .container.undoCount)"
check_eq "no shape selected: no object" "$OBJECTS" "$(drive dump model | json '.objects | length')"
screen
stop

# Text to movement: "Hello" on the canvas of its own scene.
"$QCSCENE" make-fixture text-hello "$WORK/data" >/dev/null || fail "text fixture"
start "$WORK/data/text-hello.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas | json .canvas.window)
count() { drive dump model | json "[.objects[] | select(.class == $1)] | length"; }
TEXT=$(drive dump model | json '[.objects[] | select(.class == 36)][0].id')
check "the text is on the canvas ($TEXT)" test -n "$TEXT" -a "$TEXT" != null
drive select "$TEXT" >/dev/null || fail "select the text"
drive settle >/dev/null
drive dump model | jq -S '{objects: [.objects[] | del(.selected)], resources}' >"$WORK/model_before.json"
UNDO=$(drive dump model | json .container.undoCount)
drive answer modal CText2Movement 2 '{"TextConvertSplitMode": 1}' >/dev/null || fail "answer cancel"
drive command 35704 >/dev/null || fail "text to movement (cancelled)"
drive settle >/dev/null
drive dump model | jq -S '{objects: [.objects[] | del(.selected)], resources}' >"$WORK/model_cancelled.json"
check "cancelled: the scene is unchanged" cmp -s "$WORK/model_before.json" "$WORK/model_cancelled.json"
check_eq "cancelled: no undo step" "$UNDO" "$(drive dump model | json .container.undoCount)"
drive render "$CANVAS" "$WORK/text_before.png" >/dev/null || fail "render before"

drive answer modal CText2Movement 1 \
    '{"TextConvertSplitMode": 1, "TextConvertHideText": 1}' \
    >/dev/null || fail "answer ok"
drive command 35704 >/dev/null || fail "text to movement"
drive settle >/dev/null
check_eq "one free shape per letter" 5 "$(count 13)"
check_eq "one undo step" "$((UNDO + 1))" "$(drive dump model | json .container.undoCount)"
check_eq "the text is hidden" false \
    "$(drive dump canvas | jq -r --argjson id "$TEXT" '.canvas.objects[] | select(.id == $id) | .visible')"
TSTART=$(drive dump model | jq -r --argjson id "$TEXT" '.objects[] | select(.id == $id) | .start')
check_eq "the letters appear together with the text" "$TSTART" \
    "$(drive dump model | json '[.objects[] | select(.class == 13) | .start] | unique | join(",")')"
# The letters are drawn where the text was: the same ink in the text's place.
read -r L T R B < <(drive dump canvas | jq -r --argjson id "$TEXT" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$CANVAS" "$WORK/text_shapes.png" >/dev/null || fail "render after"
ink() { convert "$1" -crop "$((R - L))x$((B - T))+$L+$T" +repage -colorspace gray -format "%[fx:mean]" info:; }
check "the shapes are drawn where the text was ($(ink "$WORK/text_before.png") / $(ink "$WORK/text_shapes.png"))" \
    test "$(echo "$(ink "$WORK/text_shapes.png") < 0.97" | bc)" = 1
drive command 22060 >/dev/null
drive settle >/dev/null
drive dump model | jq -S '{objects: [.objects[] | del(.selected)], resources}' >"$WORK/model_undone.json"
check_eq "undo removes the shapes" 0 "$(count 13)"
check "undo brings the text back as it was" cmp -s "$WORK/model_before.json" "$WORK/model_undone.json"

# Unanswered, the dialog shows its caption and controls; Escape cancels it.
drive select "$TEXT" >/dev/null
drive settle >/dev/null
drive command 35706 >/dev/null || fail "text to tracking points (shown)"
drive settle >/dev/null
check "the dialog is on the X server" grep -q '"Text conversion settings: TrackingPoint mode"' <(xwininfo -root -tree)
read -r X Y W H < <(xwininfo -root -tree | sed -nE \
    's/.*"Text conversion settings: TrackingPoint mode".* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\3 \4 \1 \2/p' | head -1)
screen
cp "$WORK/screen.png" "$WORK/text_dialog.png"
crop "$WORK/text_dialog.png" "$X" "$Y" "$W" "$H"
# The fade lists as the dialog holds them: shown, their rows, the first chosen.
DLGUI=$(drive dump ui | jq -c '[.windows[] | select(.text == "Text conversion settings: TrackingPoint mode")][0]')
fade_list() { # fade_list CTRL -> "visible sel rows"
    echo "$DLGUI" | jq -r --argjson c "$1" \
        '[.. | objects | select(.ctrl? == $c and .class? == "ComboBox")][0] | "\(.visible) \(.sel) \(.rows | join("|"))"'
}
FADE_ROWS="true 0 None|One by one|One by one reversed|Random"
check_eq "the fade-in list's rows" "$FADE_ROWS" "$(fade_list 2253)"
check_eq "the fade-out list's rows" "$FADE_ROWS" "$(fade_list 2254)"
# And as the screen shows them: the fade-out row (its label and its list) cropped from a
# screenshot, scaled and read as one line, the screenshot taken again while it is still being
# painted or placed (the row's place asked again each time, once the program's queue is handled).
for _ in $(seq 1 20); do
    drive settle >/dev/null
    read -r FL FT FR FB < <(drive dump ui | jq -r '[.windows[] | select(.text == "Text conversion settings: TrackingPoint mode")][0]
        | [.. | objects | select(.ctrl? == 2362 or .ctrl? == 2254) | .rect]
        | "\(map(.[0]) | min - 4) \(map(.[1]) | min - 4) \(map(.[2]) | max + 4) \(map(.[3]) | max + 4)"')
    screen
    crop "$WORK/text_fade_row.png" "$FL" "$FT" $((FR - FL)) $((FB - FT))
    convert "$WORK/text_fade_row.png" -colorspace gray -resize 300% "$WORK/text_fade_row_big.png"
    OMP_THREAD_LIMIT=1 tesseract "$WORK/text_fade_row_big.png" - --psm 7 2>/dev/null >"$WORK/text_ocr.txt"
    grep -q "Fade-out.*None" "$WORK/text_ocr.txt" && break
done
check "the fade lists are read ($(tr '\n' ' ' <"$WORK/text_ocr.txt"))" grep -q "Fade-out.*None" "$WORK/text_ocr.txt"
# Preview: the floating preview plays the text's own scene, black "Hello" on the scene's white.
UI=$(drive dump ui)
PREVIEW=$(echo "$UI" | jq -r '[.. | objects | select(.text? == "Preview" and .class? == "Button")][0].id')
drive click "$PREVIEW" 10 10 >/dev/null || fail "preview button"
drive settle >/dev/null
read -r PX PY PR PB < <(echo "$UI" | jq -r '[.. | objects | select(.text? == "Sources" and .class? == "QcDockingFrame")][0].rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
screen
# The pane's canvas, above its dark transport strip.
crop "$WORK/text_preview.png" "$PX" "$PY" $((PR - PX)) $(((PB - PY) * 3 / 4))
PAPER=$(near "$WORK/text_preview.png" '#ffffff' 5%)
INK=$(near "$WORK/text_preview.png" '#000000' 20%)
check "the preview shows the scene's white paper ($PAPER px)" above "$PAPER" 1500
check "and the text's dark ink on it ($INK px)" above "$INK" 300
drive key 27 >/dev/null
drive settle >/dev/null
check "the dialog closed" test -z "$(xwininfo -root -tree | grep '"Text conversion settings')"
check_eq "Escape cancels: no tracking point" 0 "$(count 102)"
quit
scenario_end canvas_convert
