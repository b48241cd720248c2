#!/bin/bash
# The scene canvas under Xvfb: the paper shows the composed scene (frame 0 of the joined export,
# within one level per channel), "Left align" and "Horizontal align center" move the small clip,
# and Delete from the canvas's context menu removes it until Ctrl+Z brings it back.
#
# usage: scene_canvas.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)

"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
"$QCEXPORT" --project "$WORK/data/objects.vproj" --join \
    --profile "$ROOT/tools/qcexport/fixtures/ffv1-flac-25.xml" --out-folder "$WORK/out" \
    >/dev/null || fail "export"
EXPORTED=$(ls "$WORK"/out/* 2>/dev/null | head -1)
ffmpeg -v error -i "$EXPORTED" -frames:v 1 "$WORK/frame0.png" || fail "frame 0"

start "$WORK/data/objects.vproj"
drive control 22112 set-pos 500 >/dev/null || fail "zoom 100 %"
# The margin frame (all margins 0) lies on the paper's edge: off for the comparison.
read -r BAR BX BY < <(drive dump ui | json '.scene_window.toolbars[] | select(.buttons | index(22087)) |
    (.buttons | index(22087)) as $i | "\(.window) \((.rects[$i][0] + .rects[$i][2]) / 2 | floor) \((.rects[$i][1] + .rects[$i][3]) / 2 | floor)"')
drive click "$BAR" "$BX" "$BY" >/dev/null || fail "margins off"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check_eq "zoom 1" 1 "$(echo "$CANVAS" | json .canvas.zoom)"
check_eq "nothing selected" 0 "$(echo "$CANVAS" | json '.canvas.selection | length')"
WND=$(echo "$CANVAS" | json .canvas.window)
# The canvas sits in the view that hosts it, beside the view's two bars and scroll-mode button.
VIEW=$(drive dump ui | jq -c --argjson w "$WND" \
    '[.. | objects | select(.children? and any(.children[]; .id == $w))][0]')
check_eq "the canvas's host" CEditorView "$(echo "$VIEW" | jq -r .class)"
check_eq "the host's id" 2010 "$(echo "$VIEW" | jq -r .ctrl)"
check_eq "the host's bars and button" "100 100 101" \
    "$(echo "$VIEW" | jq -r '[.children[] | select(.id != '"$WND"') | .ctrl] | sort | map(tostring) | join(" ")')"
check_eq "the scroll-mode button shown" true \
    "$(echo "$VIEW" | jq -r '.children[] | select(.ctrl == 101) | .visible')"
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
drive render "$WND" "$WORK/canvas.png" >/dev/null || fail "render"
convert "$WORK/canvas.png" -crop "320x240+$OX+$OY" +repage -alpha off "$WORK/paper.png"
AE=$(compare -metric AE -fuzz 1% "$WORK/paper.png" "$WORK/frame0.png" null: 2>&1)
check_eq "the paper shows the composed frame" 0 "$AE"

SMALL=$(echo "$CANVAS" | json '.canvas.objects[] | select(.rect == [80,60,240,180]) | .id')
LARGE=$(echo "$CANVAS" | json '.canvas.objects[] | select(.id != '"${SMALL:-0}"') | .id')
check "small clip found" test -n "$SMALL"
rect() { drive dump model | jq -r --argjson id "$1" \
    '.objects[] | select(.id == $id) | .rect | map(tostring) | join(" ")'; }
LARGE_RECT=$(rect "$LARGE")
check_eq "left align disabled with nothing selected" false "$(drive update 22073 | json .enabled)"
# Client points: the large clip's top-left area, the small clip's centre.
drive click "$WND" $((OX + 20)) $((OY + 20)) >/dev/null
drive click "$WND" $((OX + 160)) $((OY + 120)) ctrl >/dev/null
check_eq "both selected" 2 "$(drive dump canvas | json '.canvas.selection | length')"
check_eq "left align enabled by the canvas's rules" true "$(drive update 22073 | json .enabled)"
drive command 22073 >/dev/null
check_eq "left align: the small clip at the large one's left edge" "0 60 160 180" "$(rect "$SMALL")"
check_eq "left align: the large clip stays" "$LARGE_RECT" "$(rect "$LARGE")"
drive select "$SMALL" >/dev/null
drive command 22097 >/dev/null
check_eq "horizontal centre in the scene" "80 60 240 180" "$(rect "$SMALL")"

# Delete from the context menu of the canvas, then Ctrl+Z.
drive click "$WND" $((OX + 160)) $((OY + 120)) >/dev/null
LAYER=$(drive dump model | jq -r --argjson id "$SMALL" '.objects[] | select(.id == $id) | .layer')
drive answer menu 22065 >/dev/null
drive click "$WND" $((OX + 160)) $((OY + 120)) right >/dev/null
drive settle >/dev/null
check_eq "deleted" "" "$(rect "$SMALL")"
drive key 0x5A ctrl >/dev/null
check_eq "back with its rect" "80 60 240 180" "$(rect "$SMALL")"
check_eq "back on its layer" "$LAYER" \
    "$(drive dump model | jq -r --argjson id "$SMALL" '.objects[] | select(.id == $id) | .layer')"

# A free shape drawn by clicks: the first point brings its shape into the scene, the others join
# it; the shape spans its points.
drive command 22171 >/dev/null
for P in "40 40" "120 40" "80 100"; do
    read -r PX PY <<<"$P"
    drive click "$WND" $((OX + PX)) $((OY + PY)) >/dev/null
done
drive key 0x1B >/dev/null
drive settle >/dev/null
CANVAS=$(drive dump canvas)
SHAPE=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 13)] | if length == 1 then .[0].id else "" end')
check "one free shape drawn" test -n "$SHAPE"
check_eq "its three points" 3 \
    "$(echo "$CANVAS" | json "[.canvas.objects[] | select(.class == 101 and .parent == $SHAPE)] | length")"
check_eq "no point outside it" 0 \
    "$(echo "$CANVAS" | json "[.canvas.objects[] | select(.class == 101 and .parent != $SHAPE)] | length")"
check_eq "the shape spans its points" "40 40 120 100" \
    "$(echo "$CANVAS" | json ".canvas.objects[] | select(.id == $SHAPE) | .rect | map(floor | tostring) | join(\" \")")"
screen

# The scroll-mode button switches the ranges to the shown objects: its picture changes, and the
# setting is stored at the close.
read -r BTN BX1 BY1 BX2 BY2 < <(drive dump ui | jq -r --argjson w "$WND" \
    '[.. | objects | select(.children? and any(.children[]; .id == $w))][0] | .children[] |
        select(.ctrl == 101) | "\(.id) \(.rect | map(tostring) | join(" "))"')
crop "$WORK/button_all.png" "$BX1" "$BY1" $((BX2 - BX1)) $((BY2 - BY1))
drive click "$BTN" 5 5 >/dev/null
drive settle >/dev/null
screen
crop "$WORK/button_shown.png" "$BX1" "$BY1" $((BX2 - BX1)) $((BY2 - BY1))
BUTTON_AE=$(compare -metric AE "$WORK/button_all.png" "$WORK/button_shown.png" null: 2>&1)
check "the button shows the other mode ($BUTTON_AE pixels)" above "${BUTTON_AE%% *}" 10
quit
check_eq "EditorScrollMode stored" 1 \
    "$(jq -r '[.. | objects | .EditorScrollMode? // empty][0].data' "$HIVE")"
scenario_end scene_canvas
