#!/bin/bash
# The scopes pane under Xvfb over a coloured clip: the selected video object feeds the pane; each
# of the four kinds (RGB histogram, parade, waveform, vectorscope) shows its traces, and they
# change with the frame as the cursor moves; the histogram's curves stand where numpy's
# per-channel histogram of the frame puts them, and the luma waveform peaks at each colour bar's
# luma; the vectorscope's toggles and graticule menu, the image's smoothing item; "Scene" from the
# source button's menu makes the pane watch the whole scene (-1); the settings are saved at once.
#
# usage: scopes_pane.sh QUILLCUT QCDRIVE QCFX QCSCENE FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 QCSCENE=$4 FFMPEG=$5
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
# Exact RGB: ffv1 in bgr0.
"$FFMPEG" -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/clip.mkv" || fail "clip"
"$QCFX" make --clip "$WORK/data/clip.mkv" --size 320x240 --frames 100 \
    --out "$WORK/data/scopes.vproj" >/dev/null || fail "project"
start "$WORK/data/scopes.vproj"
drive settle >/dev/null
# At 100 % the object's picture is the frame itself.
drive control 22112 set-pos 500 >/dev/null || fail "zoom 100 %"
drive pane 117 show >/dev/null || fail "pane 117 show"
drive settle >/dev/null
scopes() { drive dump ui | jq -c ".scopes_pane | $1"; }
check_eq "the pane describes itself" true "$(scopes '.window != null')"
check_eq "nothing watched yet" -1 "$(scopes .watched)"
check_eq "source caption" '"Selected object"' "$(scopes .source)"
IMG=$(scopes .image.window)
ID=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 33) | .id][0]')
check "the clip is on the canvas" test -n "$ID"

# Waits (through settle round trips) until the pane shows a picture drawn from data.
drawn() {
    local i
    for i in $(seq 300); do
        [ "$(scopes '.state == 1 and .has_result')" = true ] && return 0
        drive settle >/dev/null
    done
    return 1
}
# Renders the image window until it shows data that differs from the picture given (the next
# frame's data; a frame not decoded yet gives an empty result, and the empty scope, first).
render_changed() { # render_changed OUT PREVIOUS
    local i
    for i in $(seq 300); do
        if [ "$(scopes '.state == 1 and .has_result')" = true ]; then
            drive render "$IMG" "$1" >/dev/null
            [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ] && return 0
        fi
        drive settle >/dev/null
    done
    return 1
}
TRACK=$(drive dump timeline | json .timeline.track)
frame() { # frame 0|50: Home, or Home then two Ctrl+Right steps of 25 frames
    drive key 0x24 to "$TRACK" >/dev/null
    [ "$1" = 50 ] && drive key 0x27 ctrl to "$TRACK" >/dev/null && drive key 0x27 ctrl to "$TRACK" >/dev/null
    check_eq "cursor at $1" "$1" "$(drive dump model | json .container.currentTime)"
}

drive select "$ID" >/dev/null || fail "select"
drive settle >/dev/null
check_eq "the selected object is watched" "$ID" "$(scopes .watched)"
drive control 2487 select 0 >/dev/null || fail "RGB histogram"
check "RGB histogram drawn from data" drawn
check_eq "RGB histogram kind" 0 "$(scopes .kind)"
drive render "$IMG" "$WORK/rgb_0.png" >/dev/null

# The oracle: numpy's histogram of the frame, drawn by the rule of the scope (log2 heights against
# each channel's reference level) at the pane's layout; the local peaks of each channel's curve
# stand where the model's are (within a pixel, and the stroke's join above a peak).
"$QCSCENE" render --project "$WORK/data/scopes.vproj" --frame 0 --picture "$ID" \
    --out "$WORK/frame0.png" >/dev/null || fail "qcscene render"
ORACLE=$(/usr/bin/python3 - "$WORK/frame0.png" "$WORK/rgb_0.png" <<'PY'
import math, subprocess, sys
import numpy as np
def load(path):
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", path]).split())
    raw = subprocess.check_output(["convert", path, "-depth", "8", "rgb:-"])
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3)
frame, scope = load(sys.argv[1]), load(sys.argv[2])
H, W = scope.shape[:2]
f, L, T = 10, 4, 10
PW, PH = W - L - 4, H - T - 4
BH = (PH - 2 * 2) / 3.0
hist = [np.bincount(frame[:, :, c].ravel(), minlength=256) for c in range(3)]
M = max(int(h.max()) for h in hist)
grid = [L + k * PW / 10 for k in range(11)]
checked = good = 0
for c in range(3):
    h = hist[c]
    Mc = int(h.max())
    R = Mc + (M - Mc) // max(1, int(math.log(M))) if M else 0
    S = 1 / math.log2(R + 1) if R else 1
    top = T + c * (BH + 2)
    bottom = top + BH
    for i in range(1, 255):
        if h[i] == 0 or h[i] < h[i - 1] or h[i] < h[i + 1]:
            continue
        x = L + (i + 1) * PW / 256
        if min(abs(x - g) for g in grid) < 3:
            continue
        y = bottom - math.log2(h[i] + 1) * BH * S
        # Below the ruler and its ticks along the top of the plot.
        start = max(int(math.ceil(top)), T + 1 + f // 2 + 2)
        if y < start + 1:
            continue
        col = scope[start:int(bottom) + 1, int(x), c]
        ink = np.nonzero(col >= 60)[0]
        checked += 1
        # The 1-pixel stroke's first inked row: within a pixel of the vertex, or up to the reach
        # of the stroke's join above a peak (half the width times the miter).
        if len(ink) and -2.5 <= start + ink[0] - y <= 1:
            good += 1
print(checked, good)
PY
)
read -r CHECKED GOOD <<<"$ORACLE"
check "histogram peaks checked ($ORACLE)" above "${CHECKED:-0}" 10
check "histogram peaks where numpy puts them ($GOOD of $CHECKED)" \
    awk -v g="${GOOD:-0}" -v c="${CHECKED:-1}" 'BEGIN { exit !(g >= 0.95 * c) }'

# The waveform in luma mode: in every column of a colour bar the trace peaks at the row of the
# bar's luma (BT.601), the column's most frequent luma in numpy's model of the same frame.
drive control 2487 select 2 >/dev/null || fail "waveform"
check "waveform drawn from data" drawn
drive click "$(scopes '.buttons[3].window')" 5 5 >/dev/null || fail "luma toggle"
drive settle >/dev/null
check_eq "luma mode" "[false,false,false,true]" "$(scopes '.toggles[2]')"
drive render "$IMG" "$WORK/luma_0.png" >/dev/null
LUMA=$(/usr/bin/python3 - "$WORK/frame0.png" "$WORK/luma_0.png" <<'PY'
import subprocess, sys
import numpy as np
def load(path):
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", path]).split())
    raw = subprocess.check_output(["convert", path, "-depth", "8", "rgb:-"])
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(np.float64)
frame, scope = load(sys.argv[1]), load(sys.argv[2])
H, W = scope.shape[:2]
FH, FW = frame.shape[:2]
f = 10
L, T = min(3 * f - f // 2, W // 4), min(f + f // 2, H // 4)
PW, BH = W - L - 4, H - 2 * T
luma = np.rint(0.299 * frame[:, :, 0] + 0.587 * frame[:, :, 1] + 0.114 * frame[:, :, 2])
modes = []
for c in range(FW):
    values, counts = np.unique(luma[:, c], return_counts=True)
    modes.append((values[np.argmax(counts)], counts.max() / FH))
checked = good = 0
for x in range(L + 2, L + PW - 2):
    c = int(round((x - L + 0.5) * FW / PW - 0.5))
    near = [modes[k][0] for k in range(max(0, c - 3), min(FW, c + 4))]
    if modes[c][1] < 0.5 or max(near) != min(near):
        continue  # not inside one bar
    column = scope[T:T + BH, x, 2]  # blue: the grid has none
    # The model's row (value 0 at the bottom); the column's brightest ink stands there (other
    # features of the frame may saturate as well, elsewhere).
    p = int(round((255 - modes[c][0] + 0.5) * BH / 256 - 0.5))
    checked += 1
    good += column[max(0, p - 1):p + 2].max() >= max(200, column.max() - 8)
print(checked, good)
PY
)
read -r CHECKED GOOD <<<"$LUMA"
check "bar columns checked ($LUMA)" above "${CHECKED:-0}" 100
check "luma peaks at the bars' luma ($GOOD of $CHECKED)" \
    awk -v g="${GOOD:-0}" -v c="${CHECKED:-1}" 'BEGIN { exit !(g >= 0.95 * c) }'
drive click "$(scopes '.buttons[3].window')" 5 5 >/dev/null || fail "luma toggle off"
drive settle >/dev/null
check_eq "colour mode again" "[true,true,true,false]" "$(scopes '.toggles[2]')"
drive control 2487 select 0 >/dev/null || fail "RGB histogram again"
check "RGB histogram drawn again" drawn
drive render "$IMG" "$WORK/rgb_0.png" >/dev/null

# The traces follow the frame, in every kind; each shows coloured traces, not only its scales.
# trace PNG: pixels of strong colour (one channel far above another), the traces' own.
trace() { convert "$1" -fx '(max(r,max(g,b)) - min(r,min(g,b))) > 0.35 && abs(r-g) > 0.2 ? 1 : 0' \
    -format "%[fx:int(mean*w*h)]" info:; }
frame 50
check "histogram follows the frame" render_changed "$WORK/rgb_50.png" "$WORK/rgb_0.png"
check "histogram traces ($(trace "$WORK/rgb_50.png") px)" above "$(trace "$WORK/rgb_50.png")" 500
for kind in "1 parade" "2 waveform" "3 vectorscope"; do
    set -- $kind
    drive control 2487 select "$1" >/dev/null || fail "$2"
    check "$2 drawn from data" drawn
    check_eq "$2 kind" "$1" "$(scopes .kind)"
    drive render "$IMG" "$WORK/${2}_50.png" >/dev/null
    if [ "$1" != 3 ]; then # the vectorscope's own below, without its labels
        PX=$(trace "$WORK/${2}_50.png")
        check "$2 traces ($PX px)" above "$PX" 300
    fi
    frame 0
    check "$2 follows the frame" render_changed "$WORK/${2}_0.png" "$WORK/${2}_50.png"
    frame 50
    render_changed "$WORK/${2}_back.png" "$WORK/${2}_0.png" >/dev/null
done
screen
cp "$WORK/screen.png" "$WORK/scopes_vectorscope.png"
check_eq "the kind is saved at once" 3 \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].HistogramType.data' "$HIVE")"

# The vectorscope's first toggle takes the target labels and boxes away; the picture loses ink.
drive render "$IMG" "$WORK/labels_on.png" >/dev/null
LABELS=$(scopes '.buttons[0].window')
drive click "$LABELS" 5 5 >/dev/null || fail "labels toggle"
drive settle >/dev/null
check_eq "labels off" false "$(scopes '.toggles[3][0]')"
check_eq "its button unchecked" false "$(scopes '.buttons[0].checked')"
drive render "$IMG" "$WORK/labels_off.png" >/dev/null
ON=$(trace "$WORK/labels_on.png") OFF=$(trace "$WORK/labels_off.png")
check "fewer coloured pixels without the labels ($ON, then $OFF)" above "$ON" "$OFF"
# The image's context menu: "Histogram smoothing" turns the editor's setting off, saved at once.
drive answer menu 1 >/dev/null
drive click "$IMG" 40 40 right >/dev/null || fail "right click"
drive settle >/dev/null
check_eq "smoothing saved off" 0 \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].HistogramSmooth.data' "$HIVE")"
# The skin-tone line off, and the graticule hidden through its menu: what is left is the
# frame's own density.
drive click "$(scopes '.buttons[2].window')" 5 5 >/dev/null || fail "skin toggle"
drive answer menu 3 >/dev/null
drive click "$(scopes '.buttons[3].window')" 5 5 >/dev/null || fail "graticule toggle"
drive settle >/dev/null
check_eq "labels and skin line off, graticule hidden" "[false,true,false,false]" \
    "$(scopes '.toggles[3]')"
nonblack() { convert "$1" -fx 'max(r,max(g,b)) > 0.1 ? 1 : 0' -format "%[fx:int(mean*w*h)]" info:; }
drive render "$IMG" "$WORK/density.png" >/dev/null
PX=$(nonblack "$WORK/density.png")
check "vectorscope density of the clip ($PX px)" above "$PX" 100

# "Scene" from the source button's drop-down part: the whole scene, pinned.
read -r SL ST SR SB < <(drive dump ui | json '.scopes_pane.source_rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
SRC=$(scopes .source_button)
drive answer menu 2 >/dev/null
drive click "$SRC" $((SR - SL - 5)) $(((SB - ST) / 2)) >/dev/null || fail "drop-down click"
drive settle >/dev/null
check_eq "the scene is watched" -1 "$(scopes .watched)"
check_eq "scene mode" 2 "$(scopes .source_mode)"
check_eq "pinned" true "$(scopes .pinned)"
check_eq "scene caption" '"Scene"' "$(scopes .source)"
check "the scene's scope drawn" drawn
drive render "$IMG" "$WORK/scene.png" >/dev/null
PX=$(nonblack "$WORK/scene.png")
check "vectorscope density of the scene ($PX px)" above "$PX" 100
# The main part unpins: back to the selected object.
drive click "$SRC" 10 $(((SB - ST) / 2)) >/dev/null || fail "main click"
drive settle >/dev/null
check_eq "unpinned" false "$(scopes .pinned)"
check_eq "the object again" "$ID" "$(scopes .watched)"
screen
cp "$WORK/screen.png" "$WORK/scopes_pane.png"
quit
scenario_end scopes_pane
