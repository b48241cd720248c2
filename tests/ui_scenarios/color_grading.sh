#!/bin/bash
# The colour grading pane under Xvfb over a coloured clip: the selected video object is the pane's;
# the toolbar switches to the RGB and then the HSL curves page; the HSL page's saturation field
# raises the object's saturation, which the saved project's rendered frame shows (numpy's mean HSL
# saturation above the unedited frame's); "Convert to effect" moves the grading into a grading
# effect inside the object; "Color ranges" shows page 2; the LUT page bakes a dragged colour-web
# point into the object's LUT, keys move the web's selection and its lightness strip restricts
# and resets the range; the basic corrections page's hidden LUT row chooses the LUT through the
# same chooser; the ranges page's qualifier reaches the colour web; the page choice is saved in
# the hive.
#
# usage: color_grading.sh QUILLCUT QCDRIVE QCFX QCSCENE FFMPEG [QCUI]
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 QCSCENE=$4 FFMPEG=$5 QCUI=${6:-}
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/clip.mkv" || fail "clip"
"$QCFX" make --clip "$WORK/data/clip.mkv" --size 320x240 --frames 100 \
    --out "$WORK/data/plain.vproj" >/dev/null || fail "project"
# The page choice with bit 31 (the wheels page's own) set: the pane keeps it.
mkdir -p "$(dirname "$HIVE")"
echo '{"format":"quillcut-registry-1","keys":{"Software\\Tolvane\\Quillcut":{"LGGTabAndWheel":{"type":"REG_DWORD","data":2147483648}}}}' >"$HIVE"
start "$WORK/data/plain.vproj"
drive settle >/dev/null
drive pane 118 show >/dev/null || fail "pane 118 show"
drive settle >/dev/null
grading() { drive dump ui | jq -c ".grading_pane | $1"; }
check_eq "the pane describes itself" true "$(grading '.window != null and .window != 0')"
check_eq "no object yet" -1 "$(grading .object)"
ID=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 33) | .id][0]')
check "the clip is on the canvas" test -n "$ID"
drive select "$ID" >/dev/null || fail "select"
drive settle >/dev/null
check_eq "the selected object is the pane's" "$ID" "$(grading .object)"

# A toolbar button by id: the left one, or in the wide layout the right toolbar's of that page.
WIDE=$(grading .wide)
button() { grading "[.buttons[] | select(.id == $1)][0].window"; }
press() { # press LEFT-ID RIGHT-ID
    local id=$1
    [ "$WIDE" = true ] && [ -n "$2" ] && id=$2
    drive click "$(button "$id")" 5 5 >/dev/null || fail "click $id"
    drive settle >/dev/null
}
shown() { grading "[.pages[] | select(.visible) | .index] | join(\",\")"; }
press 2562 2564
case "$(shown)" in *3*) ;; *) fail "RGB curves page not shown: $(shown)" ;; esac
drive render "$(grading .window)" "$WORK/grading_rgb.png" >/dev/null || fail "render the RGB page"
check "the RGB page draws its curve view" above "$(deviation "$WORK/grading_rgb.png")" 0.05
press 2566 2568
case "$(shown)" in *5*) ;; *) fail "HSL curves page not shown: $(shown)" ;; esac
check_eq "the RGB page is hidden again" "" "$(shown | grep 3)"
choice() { jq -r '.keys["Software\\Tolvane\\Quillcut"].LGGTabAndWheel.data // 0' "$HIVE"; }
check_eq "bit 31 kept" 1 "$((($(choice) >> 31) & 1))"
if [ "$WIDE" = true ]; then
    check_eq "right page 3 (HSL) saved in bits 8-15" 3 "$((($(choice) >> 8) & 255))"
else
    check_eq "left page 5 (HSL) saved in bits 0-7" 5 "$(($(choice) & 255))"
fi

# The HSL page as the user sees it.
PANE=$(grading .window)
drive render "$PANE" "$WORK/grading_hsl.png" >/dev/null || fail "render the pane"
drive render "$(grading '.pages[5].window')" "$WORK/hsl_page.png" >/dev/null || fail "render the HSL page"
convert "$WORK/hsl_page.png" -resize 200% "$WORK/ocr.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/ocr.png" - --psm 11 2>/dev/null >"$WORK/ocr.txt"
check "the HSL page's labels (OCR: $(tr '\n' ' ' <"$WORK/ocr.txt"))" grep -q "Angle" "$WORK/ocr.txt"

drive control 2580 set-text 150 >/dev/null || fail "saturation 150"
drive settle >/dev/null
check_eq "the HSL marker" true "$(grading '.pages[5].marker')"
drive answer file "$WORK/data/Q.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
check "saved" test -s "$WORK/data/Q.vproj"
"$QCSCENE" render --project "$WORK/data/plain.vproj" --frame 0 --out "$WORK/plain.png" \
    >/dev/null || fail "render plain"
"$QCSCENE" render --project "$WORK/data/Q.vproj" --frame 0 --out "$WORK/graded.png" \
    >/dev/null || fail "render graded"
saturation() { # saturation PNG: numpy's mean HSL saturation
    /usr/bin/python3 - "$1" <<'PY'
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=np.float64) / 255
mx, mn = a.max(axis=2), a.min(axis=2)
l = (mx + mn) / 2
d = mx - mn
s = np.where(d == 0, 0, d / np.where(l <= 0.5, mx + mn, 2 - mx - mn + 1e-12))
print("%.4f" % s.mean())
PY
}
PLAIN=$(saturation "$WORK/plain.png")
GRADED=$(saturation "$WORK/graded.png")
check "mean HSL saturation rises ($PLAIN -> $GRADED)" above "$GRADED" "$PLAIN"

# Convert to effect: the grading moves into a class-1128 effect inside the object.
drive click "$(button 2610)" 5 5 >/dev/null || fail "convert"
drive settle >/dev/null
EFFECTS=$(drive dump model | jq --argjson id "$ID" '[.objects[] | select(.class == 1128 and .parent == $id)] | length')
check_eq "a grading effect inside the clip" 1 "$EFFECTS"
EFFECT=$(drive dump model | jq --argjson id "$ID" '[.objects[] | select(.class == 1128 and .parent == $id) | .id][0]')
check_eq "the new effect is the pane's" "$EFFECT" "$(grading .object)"
check_eq "the convert button hides for an effect" false "$(grading '[.buttons[] | select(.id == 2610)][0].visible')"
# "Edit settings..." of the effect brings the hidden pane forward with the effect.
dock() { drive dump ui | json '.docking[] | select(.id == 118) | .state'; }
drive pane 118 hide >/dev/null || fail "pane 118 hide"
drive settle >/dev/null
HIDDEN=$(dock)
check "Edit settings... pressed" test "$(drive grid button '".../Edit settings..."' 0 | json .ok)" = true
drive settle >/dev/null
check "the pane is shown again (state $HIDDEN -> $(dock))" test "$(dock)" != "$HIDDEN"
check_eq "with the effect" "$EFFECT" "$(grading .object)"
# The grading now lives in the effect: the saved frame is as saturated as before the conversion.
drive answer file "$WORK/data/C.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as after converting"
drive settle >/dev/null
"$QCSCENE" render --project "$WORK/data/C.vproj" --frame 0 --out "$WORK/converted.png" \
    >/dev/null || fail "render converted"
CONVERTED=$(saturation "$WORK/converted.png")
echo "mean HSL saturation: plain $PLAIN, graded $GRADED, converted $CONVERTED"
check "the effect grades as the object did ($GRADED vs $CONVERTED)" \
    awk -v a="$GRADED" -v b="$CONVERTED" 'BEGIN { exit !(a - b < 0.01 && b - a < 0.01) }'

# The lift/gamma/gain wheels page (page 0) and the colour twist page (page 1) on the clip again.
drive select "$ID" >/dev/null
drive settle >/dev/null
ocr() { # ocr PNG: the words tesseract reads in the picture at twice its size
    convert "$1" -resize 200% "$WORK/ocr.png"
    OMP_THREAD_LIMIT=1 tesseract "$WORK/ocr.png" - 2>/dev/null | tr '\n' ' '
}
drive click "$(button 2558)" 5 5 >/dev/null
drive settle >/dev/null
check_eq "the wheels page is shown" true "$(grading '.pages[0].visible')"
drive render "$PANE" "$WORK/grading_wheels.png" >/dev/null || fail "render the wheels page"
TEXT=$(ocr "$WORK/grading_wheels.png")
check "the wheels page's labels (OCR: $TEXT)" grep -q "tone pivot" <<<"$TEXT"
check_eq "no wheel marker yet" false "$(grading '.pages[0].marker')"
WHEELS=$(grading '.pages[0].window')
# The basic corrections row at the top of the page: every caption whole, none cut to an ellipsis.
drive render "$WHEELS" "$WORK/wheels_page.png" >/dev/null || fail "render the wheels page alone"
convert "$WORK/wheels_page.png" -crop x26+0+0 +repage "$WORK/wheels_top.png"
TOP=$(ocr_text "$WORK/wheels_top.png" -resize 300% | tr '\n' ' ')
for caption in Temp Tint Contrast Brightness Gamma Hue Sat; do
    check "the top row reads $caption: (OCR: $TOP)" grep -q "$caption:" <<<"$TOP"
done
check "no caption of the top row ends in an ellipsis (OCR: $TOP)" \
    test -z "$(grep -oE '[A-Za-z](…|\.\.\.)' <<<"$TOP")"
drive control 2513 set-text 0.3 to "$WHEELS" >/dev/null || fail "lift red"
# The page reports a burst of typing 250 ms after its last change: asked again until it did.
for _ in $(seq 200); do [ "$(grading '.pages[0].marker')" = true ] && break; done
check_eq "the lift value reached the object (marker)" true "$(grading '.pages[0].marker')"
check "the convert button is available" test "$(grading .convert)" = true
drive click "$(button 2560)" 5 5 >/dev/null
drive settle >/dev/null
check_eq "the twist page is shown" true "$(grading '.pages[1].visible')"
drive render "$PANE" "$WORK/grading_twist.png" >/dev/null || fail "render the twist page"
check_eq "no twist marker yet" false "$(grading '.pages[1].marker')"
drive control 2246 set-text 1.5 to "$(grading '.pages[1].window')" >/dev/null || fail "twist"
drive settle >/dev/null
check_eq "the twist matrix reached the object (marker)" true "$(grading '.pages[1].marker')"

# Color ranges: page 2, the embedded coefficients page with "Show corrected area".
press 2559 2561
case "$(shown)" in *2*) ;; *) fail "Color ranges page not shown: $(shown)" ;; esac
drive render "$PANE" "$WORK/grading_ranges.png" >/dev/null
TEXT=$(ocr "$WORK/grading_ranges.png")
check "the ranges page's check box (OCR: $TEXT)" grep -q "corrected" <<<"$TEXT"
check_eq "no ranges marker yet" false "$(grading '.pages[2].marker')"
drive control 2453 set-text 20 to "$(grading '.pages[2].window')" >/dev/null || fail "saturation low"
drive settle >/dev/null
check_eq "the saturation range reached the object (marker)" true "$(grading '.pages[2].marker')"

# The LUT page (page 6): an empty LUT made in the resources pane is chosen in the page's combo,
# the red ray's point at saturation 1 dragged inward on the colour web; 250 ms later the web is
# baked into the LUT and the saved frame's reds change (the clip's grading effect, which raises
# saturation, still follows the LUT) while its other colours stay.
undo() { drive dump model | json '[.. | objects | .undoCount? | select(. != null)][0]'; }
drive pane 113 show >/dev/null || fail "pane 113 show"
drive settle >/dev/null
drive command 35679 to "$(drive dump ui | json .resources_pane.window)" >/dev/null || fail "Create LUT"
drive settle >/dev/null
drive select "$ID" >/dev/null
drive settle >/dev/null
press 2567 2569
case "$(shown)" in *6*) ;; *) fail "LUT page not shown: $(shown)" ;; esac
LUTPAGE=$(grading '.pages[6].window')
check_eq "the web is off without a LUT" false "$(grading .lut.enabled)"
# A drag on the switched-off web moves and selects nothing and records no undo step; the press
# says to choose a LUT or "Create LUT..." first (a popup over the main window).
WEB=$(grading .lut.web)
read -r RX RY < <(grading '.lut.red | "\(.[0]) \(.[1])"' | tr -d '"')
UNDO=$(undo)
drive drag "$WEB" "$RX" "$RY" "$RX" "$((RY + 30))" steps 6 >/dev/null || fail "drag without a LUT"
drive settle >/dev/null
check_eq "the red point stays without a LUT" "[$RX,$RY]" "$(grading .lut.red)"
check_eq "nothing selected without a LUT" "[]" "$(grading .lut.selection)"
check_eq "no undo step without a LUT" "$UNDO" "$(undo)"
# The popups shown so far, counted by the one shown here to read them.
drive show popup 100 0 0 "x|y" >/dev/null || fail "show popup"
HINT=$(drive dump ui | jq -r '[.popups.open[] | .text // empty] | join(" ")')
check "the press says what to choose first ($HINT)" grep -q "Create LUT..." <<<"$HINT"
screen
cp "$WORK/screen.png" "$WORK/lut_hint.png"
check_eq "the combo lists \"Don't use LUT\" and the new LUT" 2 "$(grading .lut.choices)"
drive control 2567 select 1 to "$LUTPAGE" >/dev/null || fail "choose the LUT"
drive settle >/dev/null
check_eq "the LUT is the object's" 1 "$(grading .lut.choice)"
check_eq "the web is on with a LUT" true "$(grading .lut.enabled)"
check_eq "a 6 x 6 web" 37 "$(grading .lut.points)"
drive render "$PANE" "$WORK/grading_lut.png" >/dev/null || fail "render the LUT page"
# The page's fields column (the pane's right edge) read alone.
convert "$WORK/grading_lut.png" -gravity East -crop 22%x100%+0+0 +repage "$WORK/grading_lut_fields.png"
TEXT=$(ocr "$WORK/grading_lut_fields.png")
check "the LUT page's labels (OCR: $TEXT)" grep -q "Lightness" <<<"$TEXT"
drive answer file "$WORK/data/B.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as before the web edit"
drive settle >/dev/null
WEB=$(grading .lut.web)
read -r RX RY < <(grading '.lut.red | "\(.[0]) \(.[1])"' | tr -d '"')
UNDO=$(undo)
drive drag "$WEB" "$RX" "$RY" "$RX" "$((RY + 30))" steps 6 >/dev/null || fail "drag the red point"
for _ in $(seq 200); do [ "$(grading .lut.rebuilds)" -gt 0 ] && break; done
check "the web was baked ($(grading .lut.rebuilds) rebuilds)" test "$(grading .lut.rebuilds)" -gt 0
check "the web record holds moved points ($(grading .lut.changed))" test "$(grading .lut.changed)" -gt 0
check_eq "one undo step for the drag" $((UNDO + 1)) "$(undo)"
check_eq "the LUT marker" true "$(grading '.pages[6].marker')"
drive render "$PANE" "$WORK/grading_lut_dragged.png" >/dev/null || fail "render the dragged web"
drive answer file "$WORK/data/L.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as after the web edit"
drive settle >/dev/null
"$QCSCENE" render --project "$WORK/data/B.vproj" --frame 0 --out "$WORK/before_lut.png" \
    >/dev/null || fail "render before"
"$QCSCENE" render --project "$WORK/data/L.vproj" --frame 0 --out "$WORK/after_lut.png" \
    >/dev/null || fail "render after"
REDS=$(/usr/bin/python3 - "$WORK/before_lut.png" "$WORK/after_lut.png" <<'PY'
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=np.float64) / 255
b = np.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=np.float64) / 255
red = (a[..., 0] > 0.8) & (a[..., 1] < 0.2) & (a[..., 2] < 0.2)
green = (a[..., 1] > 0.4) & (a[..., 0] < 0.6) & (a[..., 2] < 0.2)
diff = np.abs(b - a).mean(axis=2)
print("%d %.4f %.4f" % (red.sum(), diff[red].mean(), diff[green].mean()))
PY
)
read -r NRED DRED DGREEN <<<"$REDS"
echo "red pixels $NRED: mean change $DRED (greens $DGREEN)"
check "the frame has reds" test "$NRED" -gt 100
check "the reds change with the web edit ($DRED)" above "$DRED" 0.02
check "the greens stay ($DGREEN)" above 0.005 "$DGREEN"
# The interpolation menu's "Create LUT...": a new empty LUT, listed and chosen, with a fresh web.
drive answer menu 102 >/dev/null || fail "answer menu"
drive control 2568 execute to "$LUTPAGE" >/dev/null || fail "the interpolation menu"
drive settle >/dev/null
check_eq "a third LUT entry" 3 "$(grading .lut.choices)"
check_eq "the new LUT is chosen" 2 "$(grading .lut.choice)"
check_eq "its web is untouched" 0 "$(grading .lut.changed)"
# Keys on the web: a click selects the red point (ray 0, ring 4); Shift+Right turns the selection
# to the next ray, Shift+Down moves it a ring in, Shift+Up out again; Ctrl+A selects the whole web.
UNDO=$(undo)
read -r RX RY < <(grading '.lut.red | "\(.[0]) \(.[1])"' | tr -d '"')
drive click "$WEB" "$RX" "$RY" >/dev/null || fail "click the red point"
drive settle >/dev/null
check_eq "the red point is selected" "[4]" "$(grading .lut.selection)"
drive key 39 shift to "$WEB" >/dev/null || fail "Shift+Right"
check_eq "Shift+Right turns the selection a ray on" "[104]" "$(grading .lut.selection)"
drive key 40 shift to "$WEB" >/dev/null || fail "Shift+Down"
check_eq "Shift+Down moves it a ring in" "[103]" "$(grading .lut.selection)"
drive key 38 shift to "$WEB" >/dev/null || fail "Shift+Up"
check_eq "Shift+Up moves it out again" "[104]" "$(grading .lut.selection)"
drive key 65 ctrl to "$WEB" >/dev/null || fail "Ctrl+A"
check_eq "Ctrl+A selects the whole web" 37 "$(grading .lut.selected)"
check_eq "selecting records no undo step" "$UNDO" "$(undo)"
# The hue slider beside the fields, with the whole (mixed) web selected, turns every point by its
# drag from the middle: one undo step, baked into the LUT.
SLIDER=$(drive dump ui | jq -r --argjson p "$LUTPAGE" '[.. | objects | select(.id? == $p) | .. | objects | select(.ctrl? == 2437) | .id][0]')
read -r SL ST SR SB < <(drive dump ui | jq -r --argjson s "$SLIDER" '[.. | objects | select(.id? == $s) | .rect][0] | map(tostring) | join(" ")')
REBUILDS=$(grading .lut.rebuilds)
SX=$(((SR - SL) / 2)) SY=$(((SB - ST) / 2))
drive drag "$SLIDER" "$SX" "$SY" "$((SX + 30))" "$SY" steps 6 >/dev/null || fail "drag the hue slider"
for _ in $(seq 200); do [ "$(grading .lut.rebuilds)" -gt "$REBUILDS" ] && break; done
check "the slider's change was baked" test "$(grading .lut.rebuilds)" -gt "$REBUILDS"
check "the slider turned the web's points ($(grading .lut.changed) changed)" test "$(grading .lut.changed)" -gt 30
check_eq "one undo step for the slider drag" $((UNDO + 1)) "$(undo)"
UNDO=$(undo)
# The lightness range strip under the fields: its high end dragged to the middle restricts the
# web's lightness range, with one undo step.
STRIP=$(drive dump ui | jq -r --argjson p "$LUTPAGE" '[.. | objects | select(.id? == $p) | .. | objects | select(.ctrl? == 2469) | .id][0]')
read -r SL ST SR SB < <(drive dump ui | jq -r --argjson s "$STRIP" '[.. | objects | select(.id? == $s) | .rect][0] | map(tostring) | join(" ")')
drive drag "$STRIP" $((SR - SL - 3)) $(((SB - ST) / 2)) $(((SR - SL) / 3)) $(((SB - ST) / 2)) steps 6 >/dev/null ||
    fail "drag the lightness strip"
drive settle >/dev/null
HIGH=$(grading '.lut.ranges[5]')
check "the strip restricted the lightness range (high $HIGH)" above 0.95 "$HIGH"
check_eq "one undo step for the strip drag" $((UNDO + 1)) "$(undo)"
# A double click resets it, as one more step.
drive click "$STRIP" $(((SR - SL) / 2)) $(((SB - ST) / 2)) double >/dev/null || fail "reset the strip"
drive settle >/dev/null
check_eq "the double click reset the lightness range" 1 "$(grading '.lut.ranges[5]')"
check_eq "one undo step for the reset" $((UNDO + 2)) "$(undo)"
UNDO=$(undo)
# "Pick color": the web picks the colour under the pointer (read from the screen); a click on
# the web's dark background selects the point standing for that colour and ends picking.
drive control 2455 execute to "$LUTPAGE" >/dev/null || fail "Pick color"
drive settle >/dev/null
check_eq "the web picks colours" true "$(grading .lut.picking)"
drive render "$PANE" "$WORK/grading_lut_picking.png" >/dev/null
drive click "$WEB" 12 12 >/dev/null || fail "click to pick"
drive settle >/dev/null
check_eq "picking ended with the click" false "$(grading .lut.picking)"
check_eq "one point picked" 1 "$(grading '.lut.selection | length')"
check_eq "picking records no undo step" "$UNDO" "$(undo)"
# The basic corrections page's "Move to separate color grading effect" (1271) converts through
# the pane: a second grading effect inside the clip.
drive pane 115 show >/dev/null || fail "pane 115 show"
drive settle >/dev/null
BASIC=$(drive dump ui | jq -r '[.. | objects | select(.class? == "QcTaskPanel" and .ctrl == 115) | .children[]? | select(.ctrl == 308 and .visible) | .id][0]')
check "the basic corrections page ($BASIC)" test -n "$BASIC" -a "$BASIC" != null
# Its LUT row (hidden, as the page keeps it) chooses through the LUT page's chooser: the clip's
# first LUT (the one with the dragged web) chosen there is the LUT page's choice at once, with one
# undo step; "Don't use LUT" takes the LUT away; the first LUT is chosen again for what follows.
UNDO=$(undo)
drive control 2249 select 1 to "$BASIC" >/dev/null || fail "choose the first LUT on the basic page"
drive settle >/dev/null
check_eq "the LUT page shows the first LUT" 1 "$(grading .lut.choice)"
check "its web is the dragged one ($(grading .lut.changed) changed points)" test "$(grading .lut.changed)" -gt 0
check_eq "one undo step for the choice" $((UNDO + 1)) "$(undo)"
drive control 2249 select 0 to "$BASIC" >/dev/null || fail "Don't use LUT on the basic page"
drive settle >/dev/null
check_eq "no LUT: the LUT page's choice" 0 "$(grading .lut.choice)"
check_eq "no LUT: the web is off and unlinked" "false false" "$(grading '.lut.enabled, .lut.linked' | tr '\n' ' ' | sed 's/ $//')"
drive control 2249 select 1 to "$BASIC" >/dev/null || fail "choose the first LUT again"
drive settle >/dev/null
check_eq "the first LUT again" "1 true" "$(grading '.lut.choice, .lut.linked' | tr '\n' ' ' | sed 's/ $//')"
drive answer file "$WORK/data/C.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as after the basic page's choice"
drive settle >/dev/null
"$QCSCENE" render --project "$WORK/data/C.vproj" --frame 0 --out "$WORK/chosen_lut.png" \
    >/dev/null || fail "render the chosen LUT"
check "the frame with the LUT chosen on the basic page is the web-edited one" \
    test "$(compare -metric AE -fuzz 1% "$WORK/after_lut.png" "$WORK/chosen_lut.png" null: 2>&1)" -lt 200
# One qualifier: the colour ranges page's saturation low of 30 % reaches the web's first stage
# after the pane's apply timer.
press 2559 2561
drive control 2453 set-text 30 to "$(grading '.pages[2].window')" >/dev/null || fail "saturation low 30"
for _ in $(seq 200); do [ "$(grading '.lut.ranges[2]')" = 0.3 ] && break; done
check_eq "the web's saturation range follows the ranges page" 0.3 "$(grading '.lut.ranges[2]')"
drive control 1271 execute to "$BASIC" >/dev/null || fail "move to a grading effect"
drive settle >/dev/null
EFFECTS=$(drive dump model | jq --argjson id "$ID" '[.objects[] | select(.class == 1128 and .parent == $id)] | length')
check_eq "a second grading effect inside the clip" 2 "$EFFECTS"

quit
check_eq "bit 31 kept at the end" 1 "$((($(choice) >> 31) & 1))"
if [ "$WIDE" = true ]; then
    check_eq "right page 0 (color ranges) saved at the end" 0 "$((($(choice) >> 8) & 255))"
else
    check_eq "left page 2 (color ranges) saved at the end" 2 "$(($(choice) & 255))"
fi

# The LUT page on the toolkit alone (qcui over an object with an empty LUT and a swatch of six
# colours drawn through it): the red ray's point of an 8 x 8 web dragged inward through the kit;
# after the page's 250 ms bake the captured swatch's red is paler, the green stays, and the combo
# shows "Don't use LUT" (OCR).
if [ -n "$QCUI" ]; then
    # sample PNG X: the mean colour of the swatch cell around column X (0..1 each).
    sample() {
        convert "$1" -crop 20x16+"$2"+412 +repage -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:
    }
    "$QCUI" run LutPage --wx --args "{\"web\":8,\"png\":\"$WORK/lutpage_plain.png\"}" \
        >/dev/null || fail "qcui LutPage"
    "$QCUI" run LutPage --wx --dump --args "{\"web\":8,\"drag\":{\"ray\":0,\"point\":6,\"dx\":0,\"dy\":40},\"png\":\"$WORK/lutpage_dragged.png\"}" \
        >"$WORK/lutpage.json" || fail "qcui LutPage with a drag"
    check "the drag was baked" test "$(jq .members.rebuilds "$WORK/lutpage.json")" -ge 1
    read -r R0 G0 B0 < <(sample "$WORK/lutpage_plain.png" 50)
    read -r R1 G1 B1 < <(sample "$WORK/lutpage_dragged.png" 50)
    read -r GR GG GB < <(sample "$WORK/lutpage_dragged.png" 296)
    check "the plain swatch's red is pure ($R0 $G0 $B0)" above 0.05 "$G0"
    check "the dragged web pales the red ($R1 $G1 $B1)" above "$G1" 0.05
    check "the green stays ($GR $GG $GB)" above "$GG" 0.95
    convert "$WORK/lutpage_plain.png" -crop 330x30+410+0 +repage -resize 300% "$WORK/ocr.png"
    COMBO=$(OMP_THREAD_LIMIT=1 tesseract "$WORK/ocr.png" - 2>/dev/null | tr '\n' ' ')
    check "the LUT combo shows Don't use LUT (OCR: $COMBO)" grep -qi "use LUT" <<<"$COMBO"
fi
scenario_end color_grading
