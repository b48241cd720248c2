#!/bin/bash
# The text conversion window in the running program under Xvfb: "Text conversion settings" for a
# text shown unanswered lists its page (split, fades, "Hide text afterwards", "Move to sprite")
# beside the preview pane; Preview draws the converted letters there and plays them while the user's scene stays
# as it was; Escape closes it and changes nothing. Answered with OK the text becomes one free
# shape per letter in one undo step, and "Hide text afterwards" hides the text's layer. "Add
# telemetry widget" opens "Telemetry templates", which Cancel leaves without a change.
#
# usage: text_conversion.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture text-hello "$WORK/data" >/dev/null || fail "text fixture"
start "$WORK/data/text-hello.vproj"
drive settle >/dev/null
count() { drive dump model | json "[.objects[] | select(.class == $1)] | length"; }
model() { drive dump model | jq -S '{objects: [.objects[] | del(.selected)], resources, undo: .container.undoCount}'; }
TEXT=$(drive dump model | json '[.objects[] | select(.class == 36)][0].id')
check "the text is on the canvas ($TEXT)" test -n "$TEXT" -a "$TEXT" != null
drive select "$TEXT" >/dev/null || fail "select the text"
drive settle >/dev/null
model >"$WORK/model_before.json"

# Shown unanswered: the window, its page and its preview pane.
drive command 35704 >/dev/null || fail "text to free shapes (shown)"
drive settle >/dev/null
CAPTION="Text conversion settings: Free shape mode"
check "the window is on the X server" grep -q "\"$CAPTION\"" <(xwininfo -root -tree)
read -r X Y W H < <(window_rect "$CAPTION")
drive dump ui >"$WORK/ui.json"
check_eq "one modal: the text conversion window" qc::ui::CText2Movement \
    "$(jq -r '.modals[-1].class' "$WORK/ui.json")"
# The page is the window holding the Preview button (2614); its left part is the settings.
PAGE=$(jq -r '[.. | objects | select(.children? and ([.children[]? | .ctrl] | index(2614)))][0].id' "$WORK/ui.json")
check "the settings page is listed ($PAGE)" test -n "$PAGE" -a "$PAGE" != null
screen
cp "$WORK/screen.png" "$WORK/conversion_window.png"
crop "$WORK/conversion_window.png" "$X" "$Y" "$W" "$H"
read -r PL PR < <(jq -r --argjson id "$PAGE" '.. | objects | select(.id? == $id) | .rect | "\(.[0]) \(.[2])"' "$WORK/ui.json" | head -1)
PL=$((PL - X)) PR=$((PR - X)) PW=$((PR - PL))
convert "$WORK/conversion_window.png" -crop "${PW}x${H}+${PL}+0" +repage -resize 200% "$WORK/page_big.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/page_big.png" - 2>/dev/null >"$WORK/page_ocr.txt"
check "the page reads \"Hide text afterwards\" ($(tr '\n' ' ' <"$WORK/page_ocr.txt"))" \
    grep -q "Hide text afterwards" "$WORK/page_ocr.txt"
check "the page reads \"Move to sprite\"" grep -q "Move to sprite" "$WORK/page_ocr.txt"
# The first opening: the templates pane docked at the page's left, the preview pane floating in
# its frame ("Sources") beside the window's right edge, as high as the window; both centred.
check "the preview pane floats in its own frame" grep -q '"Sources"' <(xwininfo -root -tree)
read -r SX SY SW SH < <(window_rect "Sources")
check_eq "it lies beside the window's right edge" "$((X + W))" "$SX"
check_eq "as high as the window" "$H" "$SH"
check "the two are centred on the screen ($X + $W + $SW)" test $(((X + SX + SW) / 2 - 960)) -le 20 -a $(((X + SX + SW) / 2 - 960)) -ge -20
check "the templates pane is docked at the left of the page" test "$PL" -gt 100
PREVIEW_W=$SW
preview_crop() { convert "$1" -crop "$((SW - 20))x$((SH / 2))+$((SX + 10))+$((SY + 20))" +repage "$2"; }
preview_crop "$WORK/screen.png" "$WORK/preview_before.png"
# Preview with the values shown.
drive command 2614 to "$PAGE" >/dev/null || fail "preview"
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/conversion_preview.png"
preview_crop "$WORK/screen.png" "$WORK/preview_after.png"
check "the preview shows a picture ($(deviation "$WORK/preview_after.png"))" \
    above "$(deviation "$WORK/preview_after.png")" 0.02
# The preview plays from its first frame: the track strip under the picture (the window's
# bottom 100 pixels of the pane) changes as its cursor moves, watched until it does.
TRACK_GEOM="$((SW - 20))x60+$((SX + 10))+$((SY + SH - 100))"
convert "$WORK/screen.png" -crop "$TRACK_GEOM" +repage "$WORK/track_0.png"
MOVED=
for i in $(seq 1 100); do
    drive settle >/dev/null
    import -window root -crop "$TRACK_GEOM" +repage "$WORK/track_n.png"
    if [ "$(compare -metric AE "$WORK/track_0.png" "$WORK/track_n.png" null: 2>&1 | cut -d' ' -f1)" != 0 ]; then
        MOVED=1
        break
    fi
done
check "the preview plays (its cursor moves)" test -n "$MOVED"
model >"$WORK/model_previewed.json"
check "a preview leaves the scene as it was" cmp -s "$WORK/model_before.json" "$WORK/model_previewed.json"
drive key 27 >/dev/null
drive settle >/dev/null
check "Escape closed the window" test -z "$(xwininfo -root -tree | grep '"Text conversion settings')"
model >"$WORK/model_escaped.json"
check "Escape changes nothing" cmp -s "$WORK/model_before.json" "$WORK/model_escaped.json"
check "the preview's frame went with it" test -z "$(xwininfo -root -tree | grep '"Sources"')"

# Answered: split by characters, one undo step.
UNDO=$(drive dump model | json .container.undoCount)
drive answer modal CText2Movement 1 '{"TextConvertSplitMode": 1, "TextConvertHideText": 1}' \
    >/dev/null || fail "answer ok"
layer_of_text() { drive dump model | jq -r --argjson t "$TEXT" \
    '[.container.layers[] | select(.objects | index($t))][0].visible'; }
check_eq "the text's layer is shown at first" true "$(layer_of_text)"
drive command 35704 >/dev/null || fail "text to free shapes"
drive settle >/dev/null
check_eq "one free shape per letter" 5 "$(count 13)"
check_eq "one undo step" "$((UNDO + 1))" "$(drive dump model | json .container.undoCount)"
# "Hide text afterwards": the layer that holds the text is hidden (and the text with it).
check_eq "the text's layer is hidden" false "$(layer_of_text)"
check_eq "the text with it" false \
    "$(drive dump model | jq -r --argjson t "$TEXT" '[.objects[] | select(.id == $t)][0].visible')"

# "Add telemetry widget": the chooser opens; Cancel adds nothing.
OBJECTS=$(drive dump model | json '.objects | length')
drive command 22485 >/dev/null || fail "add telemetry widget"
drive settle >/dev/null
check "the chooser is on the X server" grep -q '"Telemetry templates"' <(xwininfo -root -tree)
read -r X Y W H < <(window_rect "Telemetry templates")
screen
cp "$WORK/screen.png" "$WORK/telemetry_select.png"
crop "$WORK/telemetry_select.png" "$X" "$Y" "$W" "$H"
check_eq "the chooser is the open modal" qc::ui::CTelemetrySelect "$(drive dump ui | json '.modals[-1].class')"
drive key 27 >/dev/null
drive settle >/dev/null
check "the chooser closed" test -z "$(xwininfo -root -tree | grep '"Telemetry templates"')"
check_eq "Cancel adds no object" "$OBJECTS" "$(drive dump model | json '.objects | length')"
quit
# The panes' layout and the window's placement are kept for the kind.
check "the free shapes' pane layout is saved" grep -q "111" <(jq -r '.keys | to_entries[] | select(.key | endswith("\\TextConversionLayout_0")) | .value.Layout.data // empty' "$HIVE")
check "and the placement per kind and language" test -n "$(jq -r '.keys | to_entries[] | select(.key | test("CText2MovementDlg_0[0-9]+$")) | .value.WindowPlacement.data // empty' "$HIVE")"
scenario_end text_conversion
