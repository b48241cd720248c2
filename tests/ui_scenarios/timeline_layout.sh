#!/bin/bash
# The timeline window's layout under Xvfb: the four bar strips along its top, the level tabs, the
# tracks and the scroll bar below them without overlap, the level meter beside the tracks; the
# zoom slider at 0 for the whole range, a click near its right end narrowing the view, and the
# slider following the view when the zoom keys change it; the key editor's welcome page.
#
# usage: timeline_layout.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"

ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 100 -c:v mpeg4 \
    "$WORK/data/a.mkv" || fail "a.mkv"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [
  {"title": "Layer 1", "objects": [{"id": "a", "title": "a", "clip": "a.mkv", "start": 0, "duration": 100}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/tl.vproj" || fail "make-project"
start "$WORK/data/tl.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
tl() { echo "$TL" | json "$1"; }
WINDOW=$(tl .timeline.window)
TRACK=$(tl .timeline.track)
UI=$(drive dump ui)
# Screen rectangles of the timeline window's children: child CTRL-ID or CLASS.
rect() {
    echo "$UI" | json "[.. | objects | select(.id? == $WINDOW) | .children[] | select($1) |
        .rect | map(tostring) | join(\" \")] | .[0]"
}
read -r WL WT WR WB < <(echo "$UI" | json ".. | objects | select(.id? == $WINDOW) |
    .rect | map(tostring) | join(\" \")" | head -1)
STRIPS_BOTTOM=$(echo "$UI" | json "[.. | objects | select(.id? == $WINDOW) | .children[] |
    select(.class == \"SceneToolBar\") | .rect[3]] | max")
STRIPS_TOP=$(echo "$UI" | json "[.. | objects | select(.id? == $WINDOW) | .children[] |
    select(.class == \"SceneToolBar\") | .rect[1]] | min")
read -r TABL TABT TABR TABB < <(rect '.ctrl == 2015')
read -r TRL TRT TRR TRB < <(rect '.ctrl == 100')
read -r SBL SBT SBR SBB < <(rect '.ctrl == 2294')
read -r VML VMT VMR VMB < <(rect '.ctrl == 583')
check_eq "strips start at the window's top" "$WT" "$STRIPS_TOP"
check_eq "the bars' room is what the strips take" "$((STRIPS_BOTTOM - WT))" "$(tl '.timeline.barBorders[1]')"
check_eq "tabs right below the strips" "$STRIPS_BOTTOM" "$TABT"
check_eq "tracks right below the tabs" "$TABB" "$TRT"
check_eq "scroll bar below the tracks" "$TRB" "$SBT"
check_eq "scroll bar at the window's bottom" "$WB" "$SBB"
check "the level meter is beside the tracks ($VML >= $TRR)" test "$VML" -ge "$TRR"
check "the level meter starts below the strips ($VMT >= $STRIPS_BOTTOM)" test "$VMT" -ge "$STRIPS_BOTTOM"
screen
crop "$WORK/timeline.png" "$WL" "$WT" $((WR - WL)) $((WB - WT))
# The tab row under the strips is drawn (not covered by a strip or left blank).
crop "$WORK/tabs.png" "$TABL" "$TABT" $((TABR - TABL)) $((TABB - TABT))
check "the tab row is drawn" above "$(deviation "$WORK/tabs.png")" 0.01

# The zoom slider: 0 for the whole range; a click near the right end of its strip narrows the
# view, and the slider then shows the view it made.
check_eq "whole range: slider at 0" 0 "$(tl .timeline.zoomSlider)"
read -r ZL ZT ZR ZB < <(rect '.class == "SceneToolBar" and .ctrl == 7000')
RANGE=$(tl '.timeline.range[1] - .timeline.range[0]')
drive click "$(echo "$UI" | json "[.. | objects | select(.id? == $WINDOW) | .children[] |
    select(.class == \"SceneToolBar\" and .ctrl == 7000) | .id][0]")" \
    $((ZR - ZL - 8)) $(((ZB - ZT) / 2)) >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
WIDTH=$(tl '(.timeline.view[1] | floor) - (.timeline.view[0] | floor)')
check "the slider narrows the view ($WIDTH of $RANGE)" test "$WIDTH" -lt $((RANGE / 2))
check_eq "the slider shows the view" $((1000 - WIDTH * 1000 / RANGE)) "$(tl .timeline.zoomSlider)"
screen
crop "$WORK/zoomed.png" "$WL" "$WT" $((WR - WL)) $((WB - WT))
# Keypad minus widens the view: the slider moves back towards 0.
BEFORE=$(tl .timeline.zoomSlider)
drive key 0x6D to "$TRACK" >/dev/null
TL=$(drive dump timeline)
WIDTH=$(tl '(.timeline.view[1] | floor) - (.timeline.view[0] | floor)')
check_eq "the slider follows the zoom keys" $((1000 - WIDTH * 1000 / RANGE)) "$(tl .timeline.zoomSlider)"
check "and moved back ($BEFORE -> $(tl .timeline.zoomSlider))" above "$BEFORE" "$(tl .timeline.zoomSlider)"

# The key editor's pane with no parameter open shows its welcome page.
drive pane 120 show >/dev/null || fail "pane 120 show"
drive settle >/dev/null
PANE=$(drive dump ui | json '.docking[] | select(.id == 120)')
check_eq "key editor pane shown" docked "$(echo "$PANE" | json .state)"
read -r X1 Y1 X2 Y2 < <(echo "$PANE" | json '.rect | map(tostring) | join(" ")')
screen
crop "$WORK/welcome.png" "$X1" "$Y1" $((X2 - X1)) $((Y2 - Y1))
convert "$WORK/welcome.png" -resize 200% "$WORK/welcome2.png"
TEXT=$(OMP_THREAD_LIMIT=1 tesseract "$WORK/welcome2.png" - 2>/dev/null | tr '\n' ' ')
check "the welcome page tells how to open a parameter ($TEXT)" grep -q "access the editor" <<<"$TEXT"
# A right click on the page offers the caption switch: chosen, the pane's caption goes, chosen
# again it comes back.
UI=$(drive dump ui)
# The page inside the key editor's pane (other pages hold a control 2358 too).
WELCOME=$(echo "$UI" | jq -r --argjson x1 "$X1" --argjson y1 "$Y1" --argjson x2 "$X2" --argjson y2 "$Y2" \
    '[.. | objects | select(.children? and any(.children[]?; .ctrl? == 2358) and .rect? and
        .rect[0] >= $x1 and .rect[1] >= $y1 and .rect[2] <= $x2 and .rect[3] <= $y2) | .id][0]')
CAPTION=$(echo "$UI" | json '.docking[] | select(.id == 120) | .caption')
for EXPECTED in $([ "$CAPTION" = true ] && echo "false true" || echo "true false"); do
    drive answer menu 22141 >/dev/null
    drive click "$WELCOME" 10 10 right >/dev/null
    drive settle >/dev/null
    check_eq "the caption switched" "$EXPECTED" \
        "$(drive dump ui | json '.docking[] | select(.id == 120) | .caption')"
done
quit

scenario_end timeline_layout
