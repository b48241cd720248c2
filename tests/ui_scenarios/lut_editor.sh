#!/bin/bash
# The LUT settings dialog under Xvfb: an empty LUT made in the resources pane ("Create LUT") is
# opened with "Settings..."; "+" adds a second stage, a range edited in the coefficients pane is
# one undo step, the brightness bar moves the exported 64-node ".cube" (read by ociobakelut) off
# the identity, OK stores the record, and the saved project holds the LUT's two stages
# (python3-olefile with the property-set decoder); the panes sit in the pane manager beside the
# scopes, Export's drop-down exports the source file, and "Edit LUT..." of a LUT effect whose grid
# chose that LUT opens the dialog on it, where the clip's colours show on the colour web and the
# web pane's lightness strip restricts the exported table; the panes' arrangement is kept as
# "LUTLayout".
#
# usage: lut_editor.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=2" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/clip.mkv" || fail "clip"
"$QCFX" make --clip "$WORK/data/clip.mkv" --size 320x240 --frames 50 \
    --out "$WORK/data/plain.vproj" --effect CLUTEffect2 >/dev/null || fail "project"
modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        [ "$(modals | json '.[-1].kind // empty')" = "$1" ] && return 0
    done
    return 1
}
rows() { drive dump ui | jq -c '[.resources_pane.groups[].rows[]]'; }

start "$WORK/data/plain.vproj"
drive settle >/dev/null
drive pane 113 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump ui | json .resources_pane.window)
LIST=$(drive dump ui | json .resources_pane.list)
BEFORE=$(rows | jq length)
drive command 35679 to "$PANE" >/dev/null || fail "Create LUT"
drive settle >/dev/null
check_eq "a LUT row" $((BEFORE + 1)) "$(rows | jq length)"
LUTNAME=$(drive dump model | json '[.resources[] | select(.kind == 5)][0].name')
check "the LUT resource ($LUTNAME)" test -n "$LUTNAME"
# Select its row with a click in the middle of its Title cell.
UI=$(drive dump ui)
read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
read -r X Y < <(echo "$UI" | json '[.resources_pane.groups[].rows[] | select(.kind == 5)][0].rect | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
drive click "$LIST" $((X - OX)) $((Y - OY)) >/dev/null
drive settle >/dev/null

drive command 35678 to "$PANE" >"$WORK/settings.json" &
OPENER=$!
check "the LUT settings dialog" wait_modal dialog
check "it is the LUT dialog ($(modals | json '.[-1].class'))" grep -q CLUTSettingsDlg <<<"$(modals | json '.[-1].class')"
DIALOG=$(drive dump ui | json '[.windows[] | select(.text == "LUT settings")][0].id')
# control ID: the dialog's control of that id (the window tree's entry).
control() { drive dump ui | jq -c "[.windows[] | select(.id == $DIALOG) | .. | objects | select(.ctrl? == $1)][0]"; }
# button ID: the window of the dialog's button of that id (the panes inside reuse some ids).
button() { drive dump ui | jq "[.windows[] | select(.id == $DIALOG) | .. | objects | select(.ctrl? == $1 and .class == \"Button\")][0].id"; }
check_eq "one stage" '"Stage 1"' "$(control 2507 | jq .text)"
check_eq "nothing to undo" false "$(control 2467 | jq .enabled)"
drive click "$(button 2505)" 5 5 >/dev/null || fail "+"
drive settle >/dev/null
check_eq "the second stage is current" '"Stage 2"' "$(control 2507 | jq .text)"
check_eq "+ and - both available" "true true" "$(control 2505 | jq .enabled) $(control 2506 | jq .enabled)"
check_eq "Undo available" true "$(control 2467 | jq .enabled)"
drive control 2451 set-text 60 to "$DIALOG" >/dev/null || fail "saturation high"
drive settle >/dev/null
# The brightness bar of the adjustments pane: the web's global coefficients.
drive control 2490 set-pos 60 to "$DIALOG" >/dev/null || fail "brightness"
drive settle >/dev/null
LABEL=$(drive dump ui | jq -c "[.windows[] | select(.id == $DIALOG) | .. | objects | select(.ctrl? == 2491 and .class == \"Static\")][0].text")
check_eq "the brightness label" '"60"' "$LABEL"
check "the saturation high field ($(control 2451 | jq .text))" grep -q '^"60' <<<"$(control 2451 | jq .text)"
# The colour web pane: the red ray's point at saturation 1 dragged towards the centre. The web
# hands its points to the dialog once it rested 250 ms; exports are asked for until one differs
# from the export without the web edit.
WEBJSON=$(drive dump ui | jq -c "[.windows[] | select(.id == $DIALOG) | .. | objects | select(.class? == \"CSpiderwebControl\")][0]")
WEB=$(jq .id <<<"$WEBJSON")
check "the colour web is in the dialog" test "${WEB:-null}" != null
read -r PX PY < <(jq -r '.rect | ((.[2] - .[0]) / 2 | floor) as $cx | ((.[3] - .[1]) / 2 | floor) as $cy
    | ([$cx, $cy] | min) as $m | ([1, ($m * 0.8333333333333334 - 3 | floor)] | max) as $r
    | "\($cx) \($cy - $r)"' <<<"$WEBJSON")
drive answer file "$WORK/plain.cube" >/dev/null
drive control 2253 execute >/dev/null || fail "Export before the web edit"
drive settle >/dev/null
drive drag "$WEB" "$PX" "$PY" "$PX" "$((PY + 40))" steps 6 >/dev/null || fail "drag a web point"
WEBBED=false
for _ in $(seq 30); do
    drive answer file "$WORK/web.cube" >/dev/null
    drive control 2253 execute >/dev/null || fail "Export after the web edit"
    drive settle >/dev/null
    if ! cmp -s "$WORK/plain.cube" "$WORK/web.cube"; then WEBBED=true; break; fi
done
check_eq "the web edit reaches the exported LUT" true "$WEBBED"
screen
cp "$WORK/screen.png" "$WORK/lut_dialog.png"
# The dialog's own picture (the panes docked in one group beside the scopes), and the web alone:
# no object uses this LUT yet, so the wheel has no picture's colours on it.
drive render "$DIALOG" "$WORK/lut_dialog_window.png" >/dev/null || fail "render the dialog"
drive render "$WEB" "$WORK/web_plain.png" >/dev/null || fail "render the web"
# The dialog's panes in the window tree: the pane manager's docking frame with the tabs of its
# three panes (the colour web, the coefficients' strips, the adjustments' bars) and the scopes'
# image.
TREE=$(drive dump ui | jq -c "[.windows[] | select(.id == $DIALOG)][0]")
for CLASS in QcDockingFrame QcTabControl CSpiderwebControl CSliderScrollBarCtrl CImageWnd; do
    check "$CLASS in the dialog" grep -q "$CLASS" <<<"$TREE"
done
# Export's drop-down (menu 266): "Export source LUT" exports through the resources pane.
EXPORTBTN=$(button 2253)
read -r EW EH < <(drive dump ui | jq -r "[.. | objects | select(.id? == $EXPORTBTN)][0].rect | \"\(.[2] - .[0]) \(.[3] - .[1])\"")
drive answer menu 2261 >/dev/null
drive answer file "$WORK/source.cube" >/dev/null
drive click "$EXPORTBTN" $((EW - 4)) $((EH / 2)) >/dev/null || fail "Export's drop-down"
drive settle >/dev/null
check "Export source LUT wrote source.cube" test -s "$WORK/source.cube"
drive answer file "$WORK/L.cube" >/dev/null
drive control 2253 execute >/dev/null || fail "Export"
drive settle >/dev/null
check "L.cube written" test -s "$WORK/L.cube"
check_eq "64 nodes" "LUT_3D_SIZE 64" "$(grep LUT_3D_SIZE "$WORK/L.cube")"
check "ociobakelut reads L.cube" ociobakelut --lut "$WORK/L.cube" --format iridas_cube \
    --cubesize 5 "$WORK/back.cube"
OFF=$(/usr/bin/python3 - "$WORK/back.cube" <<'PY'
import sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if len(l.split()) == 3 and l[0] in "0123456789.-"]
n = round(len(rows) ** (1 / 3))
off = 0
for i, (r, g, b) in enumerate(rows):
    ideal = (i % n / (n - 1), i // n % n / (n - 1), i // (n * n) / (n - 1))
    off += any(abs(a - e) > 0.01 for a, e in zip((r, g, b), ideal))
print(off)
PY
)
check "nodes off the identity ($OFF)" test "${OFF:-0}" -gt 0
UNDOS=$(drive dump model | json .container.undoCount)
drive click "$(button 2453)" 5 5 >/dev/null || fail "OK"
wait "$OPENER"
drive settle >/dev/null
check_eq "the dialog closed" 0 "$(modals | jq length)"
check_eq "OK is one step of the scene's history" $((UNDOS + 1)) "$(drive dump model | json .container.undoCount)"

drive answer file "$WORK/data/Q.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
check "saved" test -s "$WORK/data/Q.vproj"
# The LUT's section in the saved project: its stage count.
STAGES=$(/usr/bin/python3 - "$WORK/data/Q.vproj" "$(dirname "$0")/../../tools/qcstore/propsetdump.py" <<'PY'
import subprocess, sys
import olefile
path, dump = sys.argv[1], sys.argv[2]
fmtid = "{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}"
ole = olefile.OleFileIO(path)
storages = {"/".join(e[:-1]) for e in ole.listdir(streams=True, storages=False) if len(e) > 1}
for storage in sorted(storages | {""}):
    args = ["/usr/bin/python3", dump, path, fmtid] + ([storage] if storage else [])
    out = subprocess.run(args, capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 4 and parts[1] == "LUTStages":
            print(parts[3])
            sys.exit(0)
PY
)
check_eq "LUTStages under the LUT resource" 2 "$STAGES"

# The LUT effect on the clip: that LUT chosen in its grid, "Edit LUT..." opens the dialog on it.
EFFECT=$(drive dump model | json '[.objects[] | select(.class == 1126)][0].id')
check "the LUT effect ($EFFECT)" test -n "$EFFECT"
drive select "$EFFECT" >/dev/null
drive settle >/dev/null
CHOICE=$(drive dump grid | jq -r '[.. | objects | select(.caption? == "LUT")][0].choices | map(select(startswith("Empty lut")))[0]')
check "the LUT in the effect's list ($CHOICE)" test "$(drive grid set '".../LUT"' "$CHOICE" | json .ok)" = true
drive settle >/dev/null
drive grid button '".../Edit LUT..."' 0 >"$WORK/edit.json" &
EDITOR=$!
check "Edit LUT... opens the dialog" wait_modal dialog
check "the LUT dialog again ($(modals | json '.[-1].class'))" grep -q CLUTSettingsDlg <<<"$(modals | json '.[-1].class')"
DIALOG=$(drive dump ui | json '[.windows[] | select(.text == "LUT settings")][0].id')
check_eq "on the edited LUT (its second stage current)" '"Stage 2"' "$(control 2507 | jq .text)"
# The effect uses the LUT now: its frames are the sample. The web shows where their colours lie
# (the wheel turns white there), and its edits are previewed on the canvas at once.
WEBJSON=$(drive dump ui | jq -c "[.windows[] | select(.id == $DIALOG) | .. | objects | select(.class? == \"CSpiderwebControl\")][0]")
WEB=$(jq .id <<<"$WEBJSON")
# The cyan ray's point at saturation 1 (the red one was moved above).
read -r PX PY < <(jq -r '.rect | ((.[2] - .[0]) / 2 | floor) as $cx | ((.[3] - .[1]) / 2 | floor) as $cy
    | ([$cx, $cy] | min) as $m | ([1, ($m * 0.8333333333333334 - 3 | floor)] | max) as $r
    | "\($cx) \($cy + $r)"' <<<"$WEBJSON")
# whites PNG: pixels of the wheel's inner half that are nearly white.
whites() {
    convert "$1" -depth 8 rgb:- | /usr/bin/python3 -c '
import sys
w, h = map(int, sys.argv[1:3]); d = sys.stdin.buffer.read(); n = 0
r = max(1, int(min(w, h) / 2 * 0.8333 - 3)) * 0.5
for y in range(h):
    for x in range(w):
        if (x - w / 2) ** 2 + (y - h / 2) ** 2 < r * r:
            i = 3 * (y * w + x); n += min(d[i:i + 3]) > 100
print(n)' $(identify -format "%w %h" "$1")
}
SAMPLED=0
for _ in $(seq 40); do
    drive settle >/dev/null
    drive render "$WEB" "$WORK/web_sampled.png" >/dev/null || fail "render the web"
    SAMPLED=$(whites "$WORK/web_sampled.png")
    [ "$SAMPLED" -gt "$(( $(whites "$WORK/web_plain.png") + 50 ))" ] && break
done
check "the clip's colours whiten the wheel ($SAMPLED against $(whites "$WORK/web_plain.png") pixels)" \
    test "$SAMPLED" -gt "$(( $(whites "$WORK/web_plain.png") + 50 ))"
SAMPLE=$(control 2632 | jq -r .text)
check "the sample object is the LUT effect ($SAMPLE)" grep -q "LUT" <<<"$SAMPLE"
# The time slider over the effect's span moves the timeline's cursor (the scene's time units);
# Cancel puts it back.
check_eq "the time slider is shown" true "$(control 1089 | jq .visible)"
drive control 1089 set-pos 500 to "$DIALOG" >/dev/null || fail "time slider"
drive settle >/dev/null
CURSOR=$(drive dump timeline | json .timeline.cursor)
# Half way through the clip's 50 frames.
check "the cursor moved to the clip's middle ($CURSOR)" test "${CURSOR:-0}" -ge 20 -a "${CURSOR:-0}" -le 30
# The web's size: 12 rays, and the locked rings follow (37 points become 12 × 12 + 1).
drive control 2636 select 2 to "$DIALOG" >/dev/null || fail "12 rays"
drive settle >/dev/null
check_eq "the rings follow the rays" '"12" "12"' "$(control 2636 | jq .text) $(control 2637 | jq .text)"
drive control 2636 select 0 to "$DIALOG" >/dev/null || fail "6 rays"
drive settle >/dev/null
# The clip's top rows stay visible above the dialog: the canvas is compared there.
CANVASWND=$(drive dump canvas | json .canvas.window)
read -r CL CT CR CB < <(drive dump canvas | json '.canvas.objects[0].client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
strip() {
    drive render "$CANVASWND" "$WORK/canvas_full.png" >/dev/null || fail "render the canvas"
    convert "$WORK/canvas_full.png" -crop "$((CR - CL - 8))x16+$((CL + 4))+$((CT + 4))" +repage "$1"
}
# mean_diff A B: the mean absolute difference of two pictures of one size (0..255).
mean_diff() { compare -metric MAE "$1" "$2" null: 2>&1 | sed -E 's/.*\(([0-9.e-]+)\).*/\1/' | awk '{printf "%.4f", $1 * 255}'; }
strip "$WORK/canvas_before.png"
# Every point of the web 50 % lighter: previewed on the canvas while the dialog is open.
drive control 2626 execute to "$DIALOG" >/dev/null || fail "select all points"
drive control 2625 set-text 50 to "$DIALOG" >/dev/null || fail "lightness"
PREVIEW=0
for _ in $(seq 40); do
    drive settle >/dev/null
    strip "$WORK/canvas_preview.png"
    PREVIEW=$(mean_diff "$WORK/canvas_before.png" "$WORK/canvas_preview.png")
    awk "BEGIN { exit !($PREVIEW > 1) }" && break
done
check "the edit is previewed on the canvas (mean change $PREVIEW)" awk "BEGIN { exit !($PREVIEW > 1) }"
# A point dragged with the sample in view (the dialog picture is looked at).
drive drag "$WEB" "$PX" "$PY" "$PX" "$((PY - 60))" steps 6 >/dev/null || fail "drag a web point"
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/lut_preview.png"
drive render "$DIALOG" "$WORK/lut_dialog_sampled.png" >/dev/null || fail "render the dialog"
# The web pane's upright lightness strip: its top thumb dragged down restricts the lightness
# range of the stage at once, so the exported table changes.
LSTRIP=$(control 2655 | jq .id)
read -r SW SH < <(control 2655 | jq -r '.rect | "\(.[2] - .[0]) \(.[3] - .[1])"')
drive answer file "$WORK/full_range.cube" >/dev/null
drive control 2253 execute >/dev/null || fail "Export before the strip"
drive settle >/dev/null
drive drag "$LSTRIP" $((SW / 2)) 2 $((SW / 2)) $((SH / 3)) steps 6 >/dev/null || fail "drag the lightness strip"
drive settle >/dev/null
drive answer file "$WORK/restricted.cube" >/dev/null
drive control 2253 execute >/dev/null || fail "Export after the strip"
drive settle >/dev/null
check "both exported" test -s "$WORK/full_range.cube" -a -s "$WORK/restricted.cube"
check "the strip's range reaches the exported table" \
    sh -c '! cmp -s "$1" "$2"' - "$WORK/full_range.cube" "$WORK/restricted.cube"
drive render "$DIALOG" "$WORK/lut_dialog_strip.png" >/dev/null || fail "render the dialog"
drive click "$(button 2)" 5 5 >/dev/null || fail "Cancel"
wait "$EDITOR"
drive settle >/dev/null
check_eq "closed" 0 "$(modals | jq length)"
check_eq "the cursor is back" 0 "$(drive dump timeline | json .timeline.cursor)"
# Cancel takes the preview back: the canvas shows the LUT as it was stored.
BACK=99
for _ in $(seq 20); do
    drive settle >/dev/null
    strip "$WORK/canvas_after.png"
    BACK=$(mean_diff "$WORK/canvas_before.png" "$WORK/canvas_after.png")
    awk "BEGIN { exit !($BACK < 0.6) }" && break
done
check "Cancel restores the canvas (mean change $BACK)" awk "BEGIN { exit !($BACK < 0.6) }"
quit
check "the dialog's placement kept (jq)" test -n "$(jq -r '.keys | to_entries[] | select(.key | endswith("\\CLUTSettingsDlg_0")) | .value.WindowPlacement.data // empty' "$HIVE")"
check "the panes' arrangement kept as LUTLayout (jq)" test -n "$(jq -r '.keys | to_entries[] | select(.key | endswith("\\DockingPaneLayouts")) | .value.LUTLayout.data // .value.LUTLayout // empty' "$HIVE")"
scenario_end lut_editor
