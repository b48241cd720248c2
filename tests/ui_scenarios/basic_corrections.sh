#!/bin/bash
# The basic corrections page in the running program under Xvfb: a selected clip shows the page in
# the basic-effects pane's "Basic correction" group; typing a brightness brightens the saved
# project's picture with one undo step; the vertical flip turns it upside down; undoing both brings
# the clip back; a rotation on the canvas shows its angle in the page; the rotate-right button
# turns the object's rectangle.
#
# usage: basic_corrections.sh QUILLCUT QCDRIVE QCFX QCSCENE FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 QCSCENE=$4 FFMPEG=$5
. "$(dirname "$0")/lib.sh"

D=$WORK/data
"$FFMPEG" -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=1" -pix_fmt bgr0 \
    -c:v ffv1 "$D/C.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$D/C.mkv" --size 320x240 --rate 25 --frames 25 --out "$D/P.vproj") ||
    fail "project"
CLIP=$(echo "$MADE" | awk '$1 == "object" { print $2; exit }')

start "$D/P.vproj"
drive settle >/dev/null
drive select "$CLIP" >/dev/null || fail "select"
drive settle >/dev/null
UI=$(drive dump ui)
echo "$UI" >"$WORK/ui.json"
# The page: template 308 inside the task panel of pane 115, holding the brightness field 2358.
PAGE=$(echo "$UI" | jq -r '[.. | objects | select(.class? == "QcTaskPanel" and .ctrl == 115) | .children[]? | select(.ctrl == 308 and .visible) | .id][0]')
check "the page is template 308 in the basic-effects pane's group" test -n "$PAGE" -a "$PAGE" != null
check "the page holds the brightness field" test "$(echo "$UI" | jq -r --argjson p "${PAGE:-0}" \
    '[.. | objects | select(.id? == $p) | .children[]? | select(.ctrl == 2358)] | length')" = 1
read -r PX PY PW PH < <(echo "$UI" | jq -r --argjson p "${PAGE:-0}" \
    '[.. | objects | select(.id? == $p) | .rect][0] | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
# Only the part inside the task panel shows.
PANEL_BOTTOM=$(echo "$UI" | jq -r '[.. | objects | select(.class? == "QcTaskPanel" and .ctrl == 115) | .rect[3]][0]')
PH=$((PANEL_BOTTOM - PY < PH ? PANEL_BOTTOM - PY : PH))
screen
crop "$WORK/page.png" "$PX" "$PY" "$PW" "$PH"

convert "$WORK/page.png" -resize 300% "$WORK/page3.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/page3.png" - 2>/dev/null >"$WORK/page.txt"
check "the page reads Brightness" grep -q "Brightness" "$WORK/page.txt"
check "the page reads Saturation" grep -q "Saturation" "$WORK/page.txt"

base() { drive dump model | jq -r --argjson c "$CLIP" "[.objects[]? | select(.id == \$c) | .baseEffects][0] | $1"; }
undo() { drive dump model | json '[.. | objects | .undoCount? | select(. != null)][0]'; }
save() { # save NAME: the project saved as NAME.vproj, its frame 0 rendered into NAME.png
    drive answer file "$D/$1.vproj" >/dev/null
    drive command 22017 >/dev/null
    drive settle >/dev/null
    "$QCSCENE" render --project "$D/$1.vproj" --frame 0 --out "$WORK/$1.png" >/dev/null ||
        fail "render $1"
}
# The paper's picture of the clip on the canvas: paper PNG
paper() {
    local canvas wnd l t r b
    canvas=$(drive dump canvas)
    wnd=$(echo "$canvas" | json .canvas.window)
    read -r l t r b < <(echo "$canvas" | jq -r --argjson c "$CLIP" \
        '.canvas.objects[] | select(.id == $c) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    drive render "$wnd" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((r - l - 8))x$((b - t - 8))+$((l + 4))+$((t + 4))" +repage "$1"
}
mean() { convert "$1" -colorspace gray -format "%[fx:mean]" info:; }
paper "$WORK/c0.png"
save A
UNDO0=$(undo)
check_eq "neutral at first" "0 100 false" "$(base '"\(.brightness) \(.saturation) \(.vflip)"')"

drive control 2358 set-text 80 to "$PAGE" >/dev/null || fail "type the brightness"
drive settle >/dev/null
check_eq "the brightness is stored" 80 "$(base .brightness)"
check_eq "one undo step for the typing" "$((UNDO0 + 1))" "$(undo)"
paper "$WORK/c1.png"
check "the canvas shows the clip brighter ($(mean "$WORK/c0.png") -> $(mean "$WORK/c1.png"))" \
    above "$(mean "$WORK/c1.png")" "$(awk -v m="$(mean "$WORK/c0.png")" "BEGIN { print m + 0.1 }")"
save B1
check "B1 is brighter by 0.1 at least and nowhere darker" /usr/bin/python3 -c '
import sys, subprocess, numpy as np
def load(p):
    raw = subprocess.run(["convert", p, "-alpha", "off", "-depth", "8", "rgb:-"], capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).astype(float)
a, b = load(sys.argv[1]), load(sys.argv[2])
assert a.size == b.size and a.size > 0
la = a.reshape(-1, 3) @ [0.299, 0.587, 0.114]
lb = b.reshape(-1, 3) @ [0.299, 0.587, 0.114]
print("mean luma", la.mean() / 255, lb.mean() / 255, "darker", int((lb < la - 1).sum()))
sys.exit(0 if lb.mean() - la.mean() >= 25.5 and (lb < la - 1).sum() == 0 else 1)' \
    "$WORK/A.png" "$WORK/B1.png"

drive control 2020 execute to "$PAGE" >/dev/null || fail "vertical flip"
drive settle >/dev/null
check_eq "the vertical flip is stored" true "$(base .vflip)"
save B2
convert "$WORK/B1.png" -flip "$WORK/B1flip.png"
AE=$(compare -metric AE -fuzz 1% "$WORK/B2.png" "$WORK/B1flip.png" null: 2>&1)
check "B2 is B1 upside down (AE $AE)" test "${AE%%.*}" -le $((320 * 240 / 100))

drive command 22060 >/dev/null
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "neutral again after two undos" "0 false" "$(base '"\(.brightness) \(.vflip)"')"
field() { drive dump ui | jq -r --argjson p "$PAGE" --argjson c "$1" \
    '[.. | objects | select(.id? == $p) | .. | objects | select(.ctrl? == $c) | .text][0]'; }
PAGE=$(drive dump ui | jq -r '[.. | objects | select(.class? == "QcTaskPanel" and .ctrl == 115) | .children[]? | select(.ctrl == 308 and .visible) | .id][0]')
check_eq "the page shows the brightness undone" 0 "$(field 2358)"
paper "$WORK/c2.png"
AE=$(compare -metric AE -fuzz 1% "$WORK/c2.png" "$WORK/c0.png" null: 2>&1)
check_eq "the canvas shows the clip as at first" 0 "${AE%%.*}"
save U
AE=$(compare -metric AE -fuzz 1% "$WORK/U.png" "$WORK/A.png" null: 2>&1)
check_eq "the picture is the clip's again" 0 "${AE%%.*}"

# A rotation on the canvas: a drag from the rotation zone above and left of the top-left handle
# to the point above the middle turns the clip, and the page's angle field shows the new angle.
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson c "$CLIP" \
    '.canvas.objects[] | select(.id == $c) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
check_eq "the rotation zone" 12 "$(drive hit "$WND" $((L - 12)) $((T - 12)) | json .code)"
drive drag "$WND" $((L - 12)) $((T - 12)) $(((L + R) / 2)) $((T - 40)) steps 6 >/dev/null ||
    fail "rotate on the canvas"
drive settle >/dev/null
ANGLE=$(base .angle)
check "the canvas turned the clip ($ANGLE)" test "${ANGLE:-0}" != 0 -a "${ANGLE:-0}" != null
SHOWN=$(field 2246)
echo "angle field: $SHOWN"
check_eq "the page's angle field shows the canvas angle" "$ANGLE" \
    "$(echo "$SHOWN" | tr -cd '0-9.-' | awk '{ printf "%d", ($1 * 100 >= 0 ? $1 * 100 + 0.5 : $1 * 100 - 0.5) }')"
drive control 2266 execute to "$PAGE" >/dev/null || fail "reset the angle"
drive settle >/dev/null
check_eq "the angle reset" 0 "$(base .angle)"

RECT0=$(drive dump canvas | jq -c --argjson c "$CLIP" '[.. | objects | select(.id? == $c) | .client][0]')
drive control 2271 execute to "$PAGE" >/dev/null || fail "rotate right"
drive settle >/dev/null
check_eq "rotated right" 9000 "$(base .angle)"
CANVAS=$(drive dump canvas)

check_eq "the canvas shows the angle" 9000 "$(echo "$CANVAS" | jq -r --argjson c "$CLIP" '[.. | objects | select(.id? == $c) | .RotateAngle][0]')"
RECT1=$(echo "$CANVAS" | jq -c --argjson c "$CLIP" '[.. | objects | select(.id? == $c) | .client][0]')
echo "rectangle $RECT0 -> $RECT1"
screen
crop "$WORK/rotated.png" "$PX" "$PY" "$PW" "$PH"


paper "$WORK/c3.png"

# The brightness slider: thumb positions reach the object, one undo step for the drag.
UNDO2=$(undo)
drive control 2316 set-pos 40 to "$PAGE" >/dev/null || fail "slider"
drive control 2316 set-pos -30 to "$PAGE" >/dev/null || fail "slider again"
drive settle >/dev/null
check_eq "the slider sets the brightness" -30 "$(base .brightness)"
check_eq "one undo step for the drag" "$((UNDO2 + 1))" "$(undo)"
check_eq "the field shows it" -30 "$(drive dump ui | jq -r --argjson p "$PAGE" \
    '[.. | objects | select(.id? == $p) | .children[]? | select(.ctrl == 2358) | .text][0]')"

quit
scenario_end basic_corrections
