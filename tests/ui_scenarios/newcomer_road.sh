#!/bin/bash
# A new user's road through the running program under Xvfb, checked against outside tools: two
# clips and a picture imported through the resources pane and each dragged with Ctrl onto a row at
# a time (the object starts at the frame under the drop point, on that row's layer); a text
# coloured orange from the ribbon's drop-down; a chart; the player window and the export. The
# exported frame shows the text in orange; the chart's bars in the export, and in the reopened
# project, stand as high as in the canvas's first drawing; the player's frame is the canvas's frame
# at the same time; the trace holds no error line.
#
# usage: newcomer_road.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
export SDL_AUDIODRIVER=dummy
D=$WORK/data
# The first clip in grey, so that no orange of its own is taken for the text's.
for spec in "a testsrc2 4 hue=s=0" "b testsrc 3 null"; do
    set -- $spec
    ffmpeg -v error -y -f lavfi -i "$2=size=640x360:rate=25:duration=$3" -vf "$4" -c:v libx264 \
        -pix_fmt yuv420p "$D/$1.mp4" || fail "clip $1"
done
ffmpeg -v error -y -f lavfi -i "color=c=0x3060C0:s=640x360" -frames:v 1 "$D/picture.png" ||
    fail "picture"
model() { drive dump model; }
objects() { model | json "[.objects[] | select($1)]"; }
ui() { drive dump ui; }

start
drive settle >/dev/null
drive answer modal CWizardProjectSettingsDlg 1 >/dev/null
drive command 22012 >/dev/null
drive settle >/dev/null
check_eq "a new project" 1 "$(model | json '.projects | length')"
drive grid set '"Project settings/Scene'"'"'s size"' "HD 1280x720 pixels (16:9)" >/dev/null
drive grid set '"Project settings/Frame rate"' "25 fps" >/dev/null
drive settle >/dev/null
check_eq "1280 x 720 at 25 fps" "1280 720 25" "$(model | json '.scenes[0] | "\(.size[0]) \(.size[1]) \(.rate)"')"

# ---- import through the resources pane
drive pane 113 show >/dev/null
drive settle >/dev/null
PANE=$(ui | json .resources_pane.window)
drive answer file "$D/a.mp4" "$D/b.mp4" >/dev/null
drive command 35020 to "$PANE" >/dev/null || fail "add videos"
drive settle >/dev/null
drive answer file "$D/picture.png" >/dev/null
drive command 35010 to "$PANE" >/dev/null || fail "add pictures"
drive settle >/dev/null
for i in $(seq 1 100); do
    [ "$(ui | jq '[.resources_pane.groups[].rows[]] | length')" = 3 ] && break
    drive settle >/dev/null
done
check_eq "three resources" 3 "$(ui | jq '[.resources_pane.groups[].rows[]] | length')"

# ---- each resource dragged with Ctrl onto a row, at a frame of its own: the first onto the empty
# track area (it makes the first row), the others onto that row
TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
check_eq "a new project has no rows" 0 "$(echo "$TL" | json '.timeline.rows | length')"
ROW_Y=$(echo "$TL" | json '.timeline.trackRect[1] + 10')
LAYER=
frame_x() { # the track window's x of a frame
    drive dump timeline | json ".timeline | .trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5 | floor"
}
UI=$(ui)
LIST=$(echo "$UI" | json .resources_pane.list)
read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
# drag_resource GROUP INDEX FRAME: the row of the group's resource dragged to the frame on the row
drag_resource() {
    local rect x y
    rect=$(ui | jq -c --arg g "$1" ".resources_pane.groups[] | select(.caption == \$g) | .rows[$2].rect")
    x=$(echo "$rect" | json "((.[0] + .[2]) / 2 | floor) - $OX + 60")
    y=$(echo "$rect" | json "((.[1] + .[3]) / 2 | floor) - $OY")
    drive drag-drop "$LIST" "$x" "$y" "$TRACK" "$(frame_x "$3")" "$ROW_Y" ctrl | json .effect
}
within_one() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a - b <= 1 && b - a <= 1) }'; }
for spec in "Videos 0 10" "Videos 1 130" "Images 0 220"; do
    set -- $spec
    BEFORE=$(model | jq '[.objects[].id] | max // 0')
    check "$1 $2 dropped" test "$(drag_resource "$1" "$2" "$3")" != 0
    drive settle >/dev/null
    NEW=$(objects ".id > $BEFORE and .parent == null")
    check_eq "$1 $2: one object" 1 "$(echo "$NEW" | jq length)"
    START=$(echo "$NEW" | json '.[0].start')
    check "$1 $2 starts at the drop point $3 ($START)" within_one "$START" "$3"
    ID=$(echo "$NEW" | json '.[0].id')
    ON=$(model | json "[.container.layers[] | select(.objects | index($ID)) | .id][0]")
    if [ -z "$LAYER" ]; then
        # The first drop made the row the others go to.
        ROW=$(drive dump timeline | jq -c '.timeline.rows[0]')
        LAYER=$(echo "$ROW" | json .layer)
        ROW_Y=$(echo "$ROW" | json '(.rect[1] + .rect[3]) / 2 | floor')
    fi
    check_eq "$1 $2 on the row's layer" "$LAYER" "$ON"
done
model | jq -c '[.objects[] | {id,class,title,start,duration}], .container.layers' >"$WORK/after_drops.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/after_drops.json" "$SCENARIO_KEEP/"

ruler_click() { # the cursor to a frame, as a click on the ruler
    local tl x y
    tl=$(drive dump timeline)
    x=$(echo "$tl" | json ".timeline | .trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5 | floor")
    y=$(echo "$tl" | json '.timeline | (.rulerRect[1] + .rulerRect[3]) / 2 | floor')
    drive click "$TRACK" "$x" "$y" >/dev/null
    drive idle-timers "$(echo "$tl" | json .timeline.window)" >/dev/null
    drive settle >/dev/null
}

# ---- a text at the start, coloured orange from the ribbon's drop-down
ruler_click 0
CANVAS=$(drive dump canvas | json .canvas.window)
read -r OX0 OY0 < <(drive dump canvas | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
drive command 22160 >/dev/null
drive drag "$CANVAS" $((OX0 + 20)) $((OY0 + 20)) $((OX0 + 520)) $((OY0 + 200)) steps 4 >/dev/null
for key in "0x48 shift" 0x45 0x4C 0x4C 0x4F; do
    drive key $key to "$CANVAS" >/dev/null
done
drive key 0x1B to "$CANVAS" >/dev/null
drive settle >/dev/null
TEXT=$(objects '.class == 36' | json '.[0].id')
check_eq "the text typed" "Hello" "$(objects '.class == 36' | json '.[0].text')"
# Large letters: their strokes are wider than the export's halved colour planes smear.
drive control 28011 set-text 120 >/dev/null
drive settle >/dev/null
check_eq "the text colour's state as the ribbon draws it" \
    "$(ui | jq -c '[.ribbon.tabs[].groups[]?.controls[]? | select(.id == 182) | .enabled][0]')" \
    "$(drive update 182 | json .enabled)"
check_eq "its drop-down opens" 34895 \
    "$(drive control 182 execute | json '[.dropDown.rows[] | select(.caption == "Standard foreground colors") | .id][0]')"
check_eq "the standard colours' fourth is orange" Orange \
    "$(drive control 34895 get | json '.control.items[3].caption')"
drive control 34895 select 3 >/dev/null
drive settle >/dev/null
check_eq "the choice closed the drop-down" null "$(ui | json '.ribbon.dropDown')"
read -r TL_ TT_ TR_ TB_ < <(drive dump canvas | jq -r --argjson id "$TEXT" \
    '.canvas.objects[] | select(.id == $id) | .rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')

# ---- a chart over the second clip
ruler_click 130
drive command 22166 >/dev/null
drive settle >/dev/null
CHART=$(objects '.class == 35' | json '.[0].id')
check "a chart" test -n "$CHART" -a "$CHART" != null
check_eq "the chart starts at the cursor" 130 "$(objects '.class == 35' | json '.[0].start')"

# The canvas's drawing of a frame, cut to the paper: canvas_frame FRAME PNG
canvas_frame() {
    ruler_click "$1"
    # Nothing selected (a click beside the paper): no handles over the drawing.
    drive click "$CANVAS" 3 3 >/dev/null
    drive settle >/dev/null
    local sw
    drive render "$CANVAS" "$WORK/canvas_full.png" >/dev/null
    # The paper's rectangle in the canvas window (both on the screen in the scene window's dump).
    sw=$(ui | jq -c .scene_window)
    read -r PX PY PW PH < <(echo "$sw" | json '"\(.paper[0] - .canvas[0]) \(.paper[1] - .canvas[1]) \(.paper[2] - .paper[0]) \(.paper[3] - .paper[1])"')
    convert "$WORK/canvas_full.png" -crop "${PW}x${PH}+$PX+$PY" +repage -alpha off "$2"
}
canvas_frame 150 "$WORK/canvas_chart.png"
drive dump canvas | jq -c .canvas >"$WORK/canvas.json"
canvas_frame 50 "$WORK/canvas_text.png"
PY3=/usr/bin/python3

# ---- the player window: its frame is the canvas's frame at the same time
drive command 22023 >"$WORK/preview.json" &
OPENER=$!
for i in $(seq 1 100); do
    P=$(ui | json '.player_window.id // empty')
    [ -n "$P" ] && break
done
check "the player window opens" test -n "$P"
# Each wait answers after ten seconds at most; a loaded machine may need more than one.
REACHED=
for n in 1 2 3 4; do
    drive player wait 6000 >/dev/null && REACHED=1 && break
    [ "$(drive player state | json .state)" = 1 ] || break
done
check "the player reached 6 s" test -n "$REACHED"
drive player pause >/dev/null
drive settle >/dev/null
PMS=$(drive player state | json .presentedMs)
VIEW=$(ui | json .player_window.video_page)
drive render "$VIEW" "$WORK/player_page.png" >/dev/null || fail "render of the video page"
drive command 34829 to "$P" >/dev/null
wait "$OPENER"
check_eq "the player window closed" "" "$(ui | json '.player_window.id // empty')"
PF=$(awk -v p="$PMS" 'BEGIN { printf "%d", int(p * 25 / 1000 + 0.5) }')
canvas_frame "$PF" "$WORK/canvas_player.png"
# The player's frame fitted into its page, centred; both compared at 640 x 360.
read -r VW VH < <(identify -format "%w %h" "$WORK/player_page.png")
read -r CW CH CX CY < <(awk -v vw="$VW" -v vh="$VH" 'BEGIN { s = vw / 1280; if (vh / 720 < s) s = vh / 720
    w = int(1280 * s + 0.5); h = int(720 * s + 0.5); printf "%d %d %d %d", w, h, int((vw - w) / 2), int((vh - h) / 2) }')
# The player's frame brought to the size of the canvas's drawing; the paper's frame line (two
# pixels round the canvas's crop) left out of both.
read -r KW KH < <(identify -format "%w %h" "$WORK/canvas_player.png")
convert "$WORK/player_page.png" -crop "${CW}x${CH}+$CX+$CY" +repage -alpha off \
    -resize "${KW}x${KH}!" -shave 2x2 -resize 640x360! "$WORK/player_frame.png"
convert "$WORK/canvas_player.png" -shave 2x2 -resize 640x360! "$WORK/canvas_player_640.png"
PSNR=$(compare -metric PSNR "$WORK/player_frame.png" "$WORK/canvas_player_640.png" null: 2>&1 | awk '{ print $1 }')
[ "$PSNR" = inf ] && PSNR=100
check "the player's frame $PF is the canvas's (PSNR $PSNR dB)" above "$PSNR" 35

# ---- the export: saved first, then Export project once the list is there
drive tab 22019 >/dev/null
drive answer task 6 >/dev/null                # save before the export: Yes
drive answer file "$WORK/road.vproj" >/dev/null
drive answer task 1 >/dev/null                # "Conversion was completed"
drive command 25036 >/dev/null
# A press that came before the list starts the export once the list is there: it runs, then ends.
drive converter wait running 60000 >/dev/null || fail "the export did not start"
drive converter wait idle >"$WORK/export.json" || fail "converter wait idle"
OUT=$(json '.converter.run.written[0] // empty' <"$WORK/export.json")
check "an export written ($OUT)" test -n "$OUT" -a -f "$OUT"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$OUT" "$SCENARIO_KEEP/road.mp4"
IFS=, read -r EW EH < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
    -of csv=p=0 "$OUT")
check_eq "the export's frame size" "1280 720" "$EW $EH"
ffmpeg -v error -y -i "$OUT" -vf "select=eq(n\,50)" -frames:v 1 "$WORK/export_text.png" || fail "frame 50"
ffmpeg -v error -y -i "$OUT" -vf "select=eq(n\,150)" -frames:v 1 "$WORK/export_chart.png" || fail "frame 150"

# The text's pixels: orange (255, 192, 0) within 10 levels, in the text's box.
read -r TX TY TW TH < <(drive dump canvas | jq -r --argjson id "$TEXT" \
    '.canvas.objects[] | select(.id == $id) | .rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
convert "$WORK/export_text.png" -crop "${TW}x${TH}+$TX+$TY" +repage "$WORK/export_text_box.png"
# The letters' pixels (the box's saturated bright ones; the first clip is grey): their median.
read -r LETTERS LR LG LB < <("$PY3" - "$WORK/export_text_box.png" <<'PY'
import sys
import numpy as np
import matplotlib.image as mpimg
from matplotlib.colors import rgb_to_hsv
img = mpimg.imread(sys.argv[1])[:, :, :3].astype(float)
if img.max() <= 1.5:
    img *= 255
hsv = rgb_to_hsv(img / 255)
px = img[(hsv[:, :, 1] > 0.6) & (hsv[:, :, 2] > 0.6)]
m = np.median(px, axis=0) if len(px) else [0, 0, 0]
print(len(px), *(int(round(v)) for v in m))
PY
)
check "the text's letters in the export ($LETTERS pixels)" above "${LETTERS:-0}" 2000
close10() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a - b <= 10 && b - a <= 10) }'; }
check "the letters are orange within 10 levels ($LR $LG $LB)" \
    eval 'close10 "$LR" 255 && close10 "$LG" 192 && close10 "$LB" 0'

# The chart's bars: per pixel column, how many pixels of the plot are a bar's (saturated), in the
# export and in the canvas's drawing brought to one size; the columns agree.
read -r KW KH < <(identify -format "%w %h" "$WORK/canvas_chart.png")
convert "$WORK/export_chart.png" -resize "${KW}x${KH}!" -shave 2x2 "$WORK/export_chart_k.png"
convert "$WORK/canvas_chart.png" -shave 2x2 "$WORK/canvas_chart_k.png"
cat >"$WORK/bars.py" <<'PY'
import sys
import numpy as np
import matplotlib.image as mpimg
from matplotlib.colors import rgb_to_hsv
def profile(path, width=640, height=360):
    img = mpimg.imread(path)[:, :, :3].astype(float)
    if img.max() > 1.5:
        img /= 255.0
    h, w = img.shape[:2]
    ys = (np.arange(height) * h / height).astype(int)
    xs = (np.arange(width) * w / width).astype(int)
    img = img[ys][:, xs]
    hsv = rgb_to_hsv(img)
    bar = (hsv[:, :, 1] > 0.25) & (hsv[:, :, 2] > 0.2)
    # The legend (right fifth) left out.
    return bar[:, : int(width * 0.8)].sum(axis=0)
a, b = profile(sys.argv[1]), profile(sys.argv[2])
diff = np.abs(a - b)
print("%d %.2f" % (int(np.percentile(diff, 95)), float(a.max())))
PY
BARS=$("$PY3" "$WORK/bars.py" "$WORK/export_chart_k.png" "$WORK/canvas_chart_k.png")
read -r BAR95 BARMAX <<<"$BARS"
check "the bars stand in the canvas's drawing ($BARMAX)" above "$BARMAX" 40
check "the export's bars are the canvas's (95% of columns within $BAR95 of 360 rows)" test "${BAR95:-99}" -le 6

# ---- closed and reopened: the chart draws the values it was made with
drive tab 22050 >/dev/null
drive settle >/dev/null
[ "$(model | json '.projects[0].modified')" = true ] && drive answer task 7 >/dev/null # keep it
drive command 22014 >/dev/null
drive settle >/dev/null
check_eq "closed" 0 "$(model | json '.projects | length')"
drive answer file "$WORK/road.vproj" >/dev/null
drive command 22013 >/dev/null
drive settle >/dev/null
check_eq "reopened with its chart" 1 "$(objects '.class == 35' | json 'length')"
CANVAS=$(drive dump canvas | json .canvas.window)
TRACK=$(drive dump timeline | json .timeline.track)
canvas_frame 150 "$WORK/reopened_chart.png"
convert "$WORK/reopened_chart.png" -resize "${KW}x${KH}!" -shave 2x2 "$WORK/reopened_chart_k.png"
read -r REOPEN95 REOPENMAX <<<"$("$PY3" "$WORK/bars.py" "$WORK/reopened_chart_k.png" "$WORK/canvas_chart_k.png")"
check "the reopened chart's bars stand ($REOPENMAX)" above "$REOPENMAX" 40
check "the reopened chart's bars are the first drawing's (within $REOPEN95 of 360 rows)" \
    test "${REOPEN95:-99}" -le 3

echo "figures: player PSNR $PSNR dB; letters $LETTERS pixels, median $LR $LG $LB; bars within $BAR95 rows, reopened within $REOPEN95"
ERRORS=$(grep -a -h -E '^[0-9-]+ [0-9:.]+ [45] \[' "$LOGS"/*.trace)
check "no error line in the trace ($(echo "$ERRORS" | head -3))" test -z "$ERRORS"
quit
scenario_end newcomer_road
