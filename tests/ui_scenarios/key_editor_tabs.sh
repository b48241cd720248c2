#!/bin/bash
# The key editor pane (120) under Xvfb: the "..." button of a crop effect's "Left" row opens the
# pane with a tab of that parameter showing its page; the same button again adds no second tab; the
# curve's two mirror items follow the change kind of the trajectory's end; a right click on the
# tab row opens the parameters menu, whose "Rename tab" renames the tab.
#
# usage: key_editor_tabs.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=red:s=320x180:r=25:d=4" -pix_fmt bgr0 -c:v ffv1 \
    "$WORK/data/red.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/red.mkv" --size 320x180 --frames 100 \
    --effect CCropEffect --set CropMode=1 --set LeftX=25000 --set RightX=75000 \
    --out "$WORK/data/crop.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/crop.vproj"
drive settle >/dev/null
drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
LEFT='".../Left"'
pane() { drive dump ui | json '.docking[] | select(.id == 120)'; }
check_eq "key editor pane hidden at first" false "$(pane | json '.state == "docked"')"
REPLY=$(drive grid button "$LEFT" 2)
check_eq "the \"...\" button pressed ($REPLY)" true "$(echo "$REPLY" | json .ok)"
drive settle >/dev/null
PANE=$(pane)
check_eq "key editor pane docked" docked "$(echo "$PANE" | json .state)"
read -r X1 Y1 X2 Y2 < <(echo "$PANE" | json '.rect | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/key_editor.png"
crop "$WORK/pane.png" "$X1" "$Y1" $((X2 - X1)) $((Y2 - Y1))
# The tab row: the top 24 px of the pane (the key ruler below it is dark in the default style).
crop "$WORK/tabs.png" "$X1" "$Y1" $((X2 - X1)) 24
convert "$WORK/tabs.png" -resize 300% "$WORK/tabs3.png"
TABS=$(tesseract "$WORK/tabs3.png" - 2>/dev/null)
check "the tab row reads Left ($TABS)" grep -q "Left" <<<"$TABS"
check "the page draws something" test "$(deviation "$WORK/pane.png")" != 0
# The same parameter again selects its tab instead of opening another.
drive grid button "$LEFT" 2 >/dev/null
drive settle >/dev/null
screen
crop "$WORK/tabs_again.png" "$X1" "$Y1" $((X2 - X1)) 24
convert "$WORK/tabs_again.png" -resize 300% "$WORK/tabs_again3.png"
COUNT=$(tesseract "$WORK/tabs_again3.png" - 2>/dev/null | grep -o "Left" | wc -l)
check_eq "one Left tab" 1 "$COUNT"

# The curve's "Path properties": with a point inserted a second on and the Bezier mode chosen, the
# two mirror items (7248, 7249) follow the change kind of the trajectory's end at or before the
# point: off once that point ends its trajectory as a linear change, on again as a curve.
PAGE=$(drive dump ui | jq -r '[.. | objects | select(.class? == "CParameterSettings" and .visible)][0].id')
mirrors() { echo "$(drive update 7248 to "$PAGE" | json .enabled) $(drive update 7249 to "$PAGE" | json .enabled)"; }
check_eq "no mirroring in the constant mode" "false false" "$(mirrors)"
for id in 7244 7220 7247; do
    drive command "$id" to "$PAGE" >/dev/null || fail "page command $id"
done
drive settle >/dev/null
check_eq "a curve key in the Bezier mode mirrors" "true true" "$(mirrors)"
drive command 7116 to "$PAGE" >/dev/null
drive command 7119 to "$PAGE" >/dev/null
drive settle >/dev/null
check_eq "the trajectory's end linear: nothing to mirror" "false false" "$(mirrors)"
drive command 7118 to "$PAGE" >/dev/null
drive settle >/dev/null
check_eq "a curve again: both items on" "true true" "$(mirrors)"

# A right click on the tab row opens the parameters menu; "Rename tab" answered "Gain" renames it.
TABS_WND=$(drive dump ui | jq -r --argjson x1 "$X1" --argjson y1 "$Y1" --argjson x2 "$X2" \
    --argjson y2 "$Y2" '[.. | objects | select(.class? == "QcTabControl" and .visible and
    .rect[0] >= $x1 and .rect[1] >= $y1 and .rect[2] <= $x2 and .rect[3] <= $y2)][0].id')
check "the key editor's tab row found ($TABS_WND)" test "$TABS_WND" != null
drive answer menu 35607 >/dev/null
drive answer task 1 Gain >/dev/null
drive click "$TABS_WND" 20 10 right >/dev/null || fail "right click"
drive settle >/dev/null
# The renamed tab may be painted late on a busy machine: read until it shows, at most 20 times.
for attempt in $(seq 1 20); do
    screen
    crop "$WORK/tabs_renamed.png" "$X1" "$Y1" $((X2 - X1)) 24
    convert "$WORK/tabs_renamed.png" -resize 300% "$WORK/tabs_renamed3.png"
    RENAMED=$(tesseract "$WORK/tabs_renamed3.png" - 2>/dev/null)
    grep -q "Gain" <<<"$RENAMED" && break
done
check "the tab reads Gain ($RENAMED)" grep -q "Gain" <<<"$RENAMED"
quit
scenario_end key_editor_tabs
