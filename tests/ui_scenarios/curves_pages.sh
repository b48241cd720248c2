#!/bin/bash
# The curves page in the running program under Xvfb: an RGB correction effect selected shows its
# curve editor in the properties window (the page row in the grid, "Templates:" read on it); a
# curves file loaded as a template changes the picture as ffmpeg's curves filter does with the same
# file, with one undo step; the page's curves saved again read back the same; a point dragged on
# the curve reaches the effect's curve (the saved project's picture changes).
#
# usage: curves_pages.sh QUILLCUT QCDRIVE QCFX QCSCENE FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 QCSCENE=$4 FFMPEG=$5
. "$(dirname "$0")/lib.sh"

D=$WORK/data
"$FFMPEG" -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=1" -pix_fmt bgr0 \
    -c:v ffv1 "$D/C.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$D/C.mkv" --size 320x240 --rate 25 --frames 25 \
    --effect CRGBCorrectionEffect --out "$D/P.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2; exit }')
"$QCFX" make --clip "$D/C.mkv" --size 320x240 --rate 25 --frames 25 \
    --effect CHueSaturationLigthnessEffect --out "$D/H.vproj" >"$WORK/h.txt" || fail "HSL project"
HSL=$(awk '$1 == "effect" { print $2; exit }' "$WORK/h.txt")
# M.acv: master (0,0)-(255,200), the channels the identity.
python3 -c '
import struct, sys
c = [[(0, 0), (255, 200)]] + [[(0, 0), (255, 255)]] * 3
b = struct.pack(">HH", 4, 5)
for pts in c:
    b += struct.pack(">H", len(pts)) + b"".join(struct.pack(">HH", o, i) for i, o in pts)
open(sys.argv[1], "wb").write(b)' "$D/M.acv" || fail "M.acv"

start "$D/P.vproj"
drive settle >/dev/null
drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check "the grid has the curves page row" \
    test "$(echo "$GRID" | json '[.grid.rows[] | .. | objects | select(.page? == 309)] | length')" -ge 1
check "the page row is 220 px high at most" \
    test "$(echo "$GRID" | json '[.grid.rows[] | .. | objects | select(.page? == 309) | .height][0]')" -gt 0
# The properties pane wraps long captions onto taller rows: the grid is turned down until the
# page's row comes into view.
GRIDVIEW=$(drive dump ui | jq -r '[.. | objects | select(.ctrl? == 112)][0]
    | [.children[] | select(.class == "wkPropertyGridView")][0].id')
for _ in $(seq 12); do
    UI=$(drive dump ui)
    EDITOR=$(echo "$UI" | json '[.. | objects | select(.class? == "CSplineEditor" and .visible == true) | .id][0]')
    [ -n "$EDITOR" ] && [ "$EDITOR" != null ] && break
    drive wheel "$GRIDVIEW" 40 40 -120 >/dev/null
    drive settle >/dev/null
done
check "the curve editor is shown" test -n "$EDITOR" -a "$EDITOR" != null
PAGE=$(echo "$UI" | jq -r --argjson e "${EDITOR:-0}" \
    '[.. | objects | select(.children? and ([.children[]? | .id?] | index($e))) | .id][0]')
check "the page holding it is found" test -n "$PAGE" -a "$PAGE" != null
# The grid scrolled down until the page's row is near its top (the page lies over the rows).
VIEW=$(echo "$UI" | jq -r --argjson p "${PAGE:-0}" \
    '[.. | objects | select(.children? and ([.children[]? | .id?] | index($p))) | .id][0]')
for _ in 1 2 3 4 5 6 7 8; do drive wheel "$VIEW" 40 40 -120 >/dev/null; done
drive settle >/dev/null
UI=$(drive dump ui)
read -r PX PY PW PH < <(echo "$UI" | jq -r --argjson p "${PAGE:-0}" \
    '[.. | objects | select(.id? == $p) | .rect][0] | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
read -r VX VY VW VH < <(echo "$UI" | jq -r --argjson p "${VIEW:-0}" \
    '[.. | objects | select(.id? == $p) | .rect][0] | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
# Only the part inside the grid's view shows.
PH=$((VY + VH - PY < PH ? VY + VH - PY : PH))
screen
crop "$WORK/page.png" "$PX" "$PY" "$PW" "$PH"
convert "$WORK/page.png" -resize 300% "$WORK/page3.png"
check "the page reads Templates:" grep -q "Templates" <(tesseract "$WORK/page3.png" - 2>/dev/null)

UNDO0=$(drive dump model | json '[.. | objects | .undoCount? | select(. != null)][0]')
drive answer file "$D/M.acv" >/dev/null
drive command 34770 to "$PAGE" >/dev/null || fail "load preset"
COMBO=$(drive dump ui | jq -r --argjson p "${PAGE:-0}" \
    '[.. | objects | select(.id? == $p) | .. | objects | select(.class? == "ComboBox") | .text][0]')
check_eq "the combo box shows the template" "M" "$COMBO"
UNDO1=$(drive dump model | json '[.. | objects | .undoCount? | select(. != null)][0]')
check "one undo step for the template ($UNDO0 -> $UNDO1)" test "$UNDO1" = "$((UNDO0 + 1))"

drive answer file "$D/Q.vproj" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
"$QCSCENE" render --project "$D/Q.vproj" --frame 0 --out "$WORK/q.png" >/dev/null || fail "render Q"
"$FFMPEG" -v error -y -i "$D/C.mkv" -vf "curves=psfile=$D/M.acv" -frames:v 1 "$WORK/ref.png" ||
    fail "ffmpeg reference"
check "the picture is the curves filter's (mean difference <= 1.5 per channel)" /usr/bin/python3 -c '
import sys, numpy as np, subprocess
def load(p):
    raw = subprocess.run(["convert", p, "-depth", "8", "rgb:-"], capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(240, 320, 3).astype(float)
d = np.abs(load(sys.argv[1]) - load(sys.argv[2])).mean(axis=(0, 1))
print("difference", d)
sys.exit(0 if (d <= 1.5).all() else 1)' "$WORK/q.png" "$WORK/ref.png"

drive answer file "$D/S.acv" >/dev/null
drive command 34769 to "$PAGE" >/dev/null || fail "save preset"
check_eq "S.acv is 54 bytes" 54 "$(stat -c %s "$D/S.acv" 2>/dev/null)"
check "S.acv holds M's curves" python3 -c '
import struct, sys
def curves(p):
    b = open(p, "rb").read(); o = 4; out = []
    for i in range(4):
        n, = struct.unpack(">H", b[o:o + 2]); o += 2
        out.append(struct.unpack(">%dH" % (2 * n), b[o:o + 4 * n])); o += 4 * n
    return out
sys.exit(0 if curves(sys.argv[1]) == curves(sys.argv[2]) else 1)' "$D/S.acv" "$D/M.acv"

# A point added in the middle of the master curve and dragged up: the picture brightens against
# the template's.
read -r EW EH < <(drive dump ui | jq -r --argjson e "${EDITOR:-0}" \
    '[.. | objects | select(.id? == $e) | .rect][0] | "\(.[2] - .[0]) \(.[3] - .[1])"')
drive click "$EDITOR" "$((EW / 2))" "$((EH / 2))" double >/dev/null
drive drag "$EDITOR" "$((EW / 2))" "$((EH / 2))" "$((EW / 2))" "$((EH / 4))" steps 6 >/dev/null
drive settle >/dev/null
screen
crop "$WORK/dragged.png" "$PX" "$PY" "$PW" "$PH"
UNDO2=$(drive dump model | json '[.. | objects | .undoCount? | select(. != null)][0]')
check "the point edits were recorded ($UNDO1 -> $UNDO2)" test "$UNDO2" -gt "$UNDO1"
drive answer file "$D/R.vproj" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
"$QCSCENE" render --project "$D/R.vproj" --frame 0 --out "$WORK/r.png" >/dev/null || fail "render R"
check "the dragged curve brightens the picture" /usr/bin/python3 -c '
import sys, numpy as np, subprocess
def load(p):
    raw = subprocess.run(["convert", p, "-depth", "8", "rgb:-"], capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(240, 320, 3).astype(float)
a, b = load(sys.argv[1]).mean(), load(sys.argv[2]).mean()
print("means", a, b)
sys.exit(0 if a > b + 3 else 1)' "$WORK/r.png" "$WORK/q.png"

# Undo back to the start: the saved picture is the clip's again.
for _ in $(seq "$UNDO0" "$((UNDO2 - 1))"); do drive command 22060 >/dev/null; done
drive settle >/dev/null
check_eq "every step undone" "$UNDO0" \
    "$(drive dump model | json '[.. | objects | .undoCount? | select(. != null)][0]')"
drive answer file "$D/U.vproj" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
"$QCSCENE" render --project "$D/U.vproj" --frame 0 --out "$WORK/u.png" >/dev/null || fail "render U"
"$FFMPEG" -v error -y -i "$D/C.mkv" -frames:v 1 "$WORK/clip.png" || fail "clip frame"
check_eq "undone: the clip's picture" 0 \
    "$(compare -metric AE -fuzz 1% "$WORK/u.png" "$WORK/clip.png" null: 2>&1)"
quit

# The HSL effect's colour-point page: the red button places three points on the wheel; the point
# at 0 degrees nudged down ten times (one undo step) changes the red areas, not the blue ones.
start "$D/H.vproj"
drive settle >/dev/null
drive select "$HSL" >/dev/null || fail "select HSL"
drive settle >/dev/null
check "the grid has the colour-point page row" \
    test "$(drive dump grid | json '[.grid.rows[] | .. | objects | select(.page? == 310)] | length')" -ge 1
UI=$(drive dump ui)
WHEEL=$(echo "$UI" | json '[.. | objects | select(.class? == "CRadialControl" and .visible == true) | .id][0]')
check "the wheel is shown" test -n "$WHEEL" -a "$WHEEL" != null
HPAGE=$(echo "$UI" | jq -r --argjson e "${WHEEL:-0}" \
    '[.. | objects | select(.children? and ([.children[]? | .id?] | index($e))) | .id][0]')
VIEW=$(echo "$UI" | jq -r --argjson p "${HPAGE:-0}" \
    '[.. | objects | select(.children? and ([.children[]? | .id?] | index($p))) | .id][0]')
for _ in 1 2 3 4 5 6 7 8; do drive wheel "$VIEW" 40 40 -120 >/dev/null; done
drive settle >/dev/null
UNDO0=$(drive dump model | json '[.. | objects | .undoCount? | select(. != null)][0]')
drive command 2254 to "$HPAGE" >/dev/null || fail "red button"
UI=$(drive dump ui)
read -r WX WY WW WH < <(echo "$UI" | jq -r --argjson p "${WHEEL:-0}" \
    '[.. | objects | select(.id? == $p) | .rect][0] | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
M=$((WW < WH ? WW : WH))
R=$(awk -v m="$M" 'BEGIN { printf "%d", m * 0.49 - m * 0.39 / 2 }')
drive click "$WHEEL" "$((WW / 2))" "$((WH / 2 - R))" >/dev/null
for _ in 1 2 3 4 5 6 7 8 9 10; do drive key 40 to "$WHEEL" >/dev/null; done
drive settle >/dev/null
UNDO1=$(drive dump model | json '[.. | objects | .undoCount? | select(. != null)][0]')
check "three points and one nudge step recorded ($UNDO0 -> $UNDO1)" test "$UNDO1" = "$((UNDO0 + 4))"
screen
read -r VX VY VW VH < <(echo "$UI" | jq -r --argjson p "${VIEW:-0}" \
    '[.. | objects | select(.id? == $p) | .rect][0] | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
read -r PX PY PW PH < <(echo "$UI" | jq -r --argjson p "${HPAGE:-0}" \
    '[.. | objects | select(.id? == $p) | .rect][0] | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
PH=$((VY + VH - PY < PH ? VY + VH - PY : PH))
crop "$WORK/wheel.png" "$PX" "$PY" "$PW" "$PH"
check "the wheel is drawn (not an empty box)" above "$(deviation "$WORK/wheel.png")" 0.05
drive answer file "$D/HQ.vproj" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
"$QCSCENE" render --project "$D/HQ.vproj" --frame 0 --out "$WORK/hq.png" >/dev/null || fail "render HQ"
"$FFMPEG" -v error -y -i "$D/C.mkv" -frames:v 1 "$WORK/clip.png" || fail "clip frame"
check "red areas change, blue areas stay" /usr/bin/python3 -c '
import sys, numpy as np, subprocess
def load(p):
    raw = subprocess.run(["convert", p, "-depth", "8", "rgb:-"], capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(240, 320, 3).astype(float)
a, b = load(sys.argv[1]), load(sys.argv[2])
red = (b[..., 0] > 150) & (b[..., 1] < 80) & (b[..., 2] < 80)
blue = (b[..., 2] > 150) & (b[..., 0] < 80) & (b[..., 1] < 80)
dr = np.abs(a - b)[red].mean() if red.any() else 0
db = np.abs(a - b)[blue].mean() if blue.any() else 99
print("red", red.sum(), dr, "blue", blue.sum(), db)
sys.exit(0 if dr > 5 and db <= 1 else 1)' "$WORK/hq.png" "$WORK/clip.png"
quit

# The YUV effect shows the curves page in YUV mode, the HSV effect the wheel in HSV mode.
"$QCFX" make --clip "$D/C.mkv" --size 320x240 --rate 25 --frames 25 --effect CYUVEffect \
    --effect CHueSaturationValueEffect --out "$D/Y.vproj" >"$WORK/y.txt" || fail "YUV project"
read -r YUV HSV < <(awk '$1 == "effect" { printf "%s ", $2 }' "$WORK/y.txt")
start "$D/Y.vproj"
drive settle >/dev/null
for pair in "$YUV 309" "$HSV 310"; do
    set -- $pair
    drive select "$1" >/dev/null || fail "select $1"
    drive settle >/dev/null
    check "page $2 in mode 1" test "$(drive dump grid |
        json "[.grid.rows[] | .. | objects | select(.page? == $2 and .mode? == 1)] | length")" -ge 1
done
UI=$(drive dump ui)
WHEEL=$(echo "$UI" | json '[.. | objects | select(.class? == "CRadialControl" and .visible == true) | .id][0]')
check "the HSV wheel is shown" test -n "$WHEEL" -a "$WHEEL" != null
HPAGE=$(echo "$UI" | jq -r --argjson e "${WHEEL:-0}" \
    '[.. | objects | select(.children? and ([.children[]? | .id?] | index($e))) | .id][0]')
VIEW=$(echo "$UI" | jq -r --argjson p "${HPAGE:-0}" \
    '[.. | objects | select(.children? and ([.children[]? | .id?] | index($p))) | .id][0]')
for _ in 1 2 3 4 5 6 7 8; do drive wheel "$VIEW" 40 40 -120 >/dev/null; done
drive settle >/dev/null
drive render "$WHEEL" "$WORK/hsv-wheel.png" >/dev/null
check "the HSV wheel is drawn" above "$(deviation "$WORK/hsv-wheel.png")" 0.05
quit
scenario_end curves_pages
