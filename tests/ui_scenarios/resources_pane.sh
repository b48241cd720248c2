#!/bin/bash
# The resources pane under Xvfb: two clips imported through "Add videos" show as two rows of a
# "Videos" group with their resolution, frame rate and thumbnails; "Find in resources pane" selects
# the row of the selected object's clip; the search box filters the list; the list's layout is
# kept at the close.
#
# usage: resources_pane.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
crop_rect() { read -r L T R B < <(echo "$2" | json '"\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    crop "$1" "$L" "$T" "$((R - L))" "$((B - T))"; }

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
# Two clips of different content (the library takes a file of the same content once).
for n in "a null" "b negate"; do
    set -- $n
    ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25:duration=2 -vf "$2" \
        -c:v libx264 -pix_fmt yuv420p "$WORK/$1.mp4" || fail "ffmpeg $1"
done
read -r W H RATE < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate \
    -of csv=p=0 "$WORK/a.mp4" | tr ',' ' ')
FPS=$(awk -v r="$RATE" 'BEGIN { split(r, p, "/"); printf "%g", p[1] / p[2] }')

start "$WORK/data/background.vproj"
drive settle >/dev/null
drive pane 113 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump ui | json .resources_pane.window)
check "pane window ($PANE)" test "${PANE:-null}" != null
drive answer file "$WORK/a.mp4" "$WORK/b.mp4" >/dev/null
drive command 35020 to "$PANE" >/dev/null || fail "command 35020"
drive settle >/dev/null
# The import's progress window pumps messages: the reply can come before the second file is in.
for i in $(seq 1 100); do
    [ "$(drive dump ui | jq '[.resources_pane.groups[].rows[]] | length')" = 2 ] && break
    drive settle >/dev/null
done
UI=$(drive dump ui)
echo "$UI" | jq .resources_pane >"$WORK/pane.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/pane.json" "$SCENARIO_KEEP/"
VIDEOS=$(echo "$UI" | jq '.resources_pane.groups[] | select(.caption == "Videos")')
check_eq "two rows under Videos" 2 "$(echo "$VIDEOS" | jq '.rows | length')"
check_eq "resolution as ffprobe says" "${W}x${H}" "$(echo "$VIDEOS" | json '.rows[0].cells.Resolution')"
check_eq "frame rate as ffprobe says" "$FPS fps" "$(echo "$VIDEOS" | json '.rows[0].cells.Framerate')"
check "titles name the clips" grep -q "a.mp4" <<<"$(echo "$VIDEOS" | json '.rows[0].cells.Title')"
check_eq "both in the model as videos" 2 \
    "$(drive dump model | jq '[.resources[]? | select(.kind == 2)] | length')"
screen
cp "$WORK/screen.png" "$WORK/resources_pane.png"
for i in 0 1; do
    RECT=$(echo "$VIDEOS" | jq -c ".rows[$i].thumbnail")
    crop_rect "$WORK/thumb$i.png" "$RECT"
    DEV=$(deviation "$WORK/thumb$i.png")
    check "thumbnail $i not blank ($DEV)" above "$DEV" 0.05
done

# The first row dragged to the middle of the canvas: one more video object, of a.mp4, on the paper.
videos() { drive dump model | jq '[.objects[] | select(.class == 33)] | length'; }
BEFORE=$(videos)
PAPER=$(echo "$UI" | json '.scene_window.paper')
crop_rect "$WORK/paper_before.png" "$PAPER"
LIST=$(echo "$UI" | json .resources_pane.list)
read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
read -r RX RY < <(echo "$VIDEOS" | json '.rows[0].rect | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
CANVAS=$(drive dump canvas)
CWND=$(echo "$CANVAS" | json .canvas.window)
read -r CW CH < <(echo "$CANVAS" | json '.canvas.client | "\(.[0] / 2 | floor) \(.[1] / 2 | floor)"')
DROP=$(drive drag-drop "$LIST" $((RX - OX + 60)) $((RY - OY)) "$CWND" "$CW" "$CH")
check "drop taken ($DROP)" test "$(echo "$DROP" | json .effect)" != 0
drive settle >/dev/null
check_eq "one more video object" "$((BEFORE + 1))" "$(videos)"
check_eq "its resource is a.mp4" "$WORK/a.mp4" \
    "$(drive dump model | json '[.objects[] | select(.class == 33)][-1].resource')"
screen
cp "$WORK/screen.png" "$WORK/after_drop.png"
crop_rect "$WORK/paper_after.png" "$PAPER"
DIFF=$(compare -metric AE -fuzz 10% "$WORK/paper_before.png" "$WORK/paper_after.png" null: 2>&1 | cut -d' ' -f1)
check "paper shows the clip ($DIFF pixels differ)" above "$DIFF" 1000

# "Find in resources pane" with that object selected: a.mp4's row is selected.
drive command 22026 >/dev/null || fail "command 22026"
drive settle >/dev/null
SELECTED=$(drive dump ui | jq -r '[.resources_pane.groups[].rows[] | select(.selected) | .cells.Title] | join(",")')
check "a.mp4's row selected ($SELECTED)" grep -q "^a.mp4" <<<"$SELECTED"

# The search box filters a second after typing.

drive control 2420 set-text b >/dev/null || fail "search text"
sleep 1
drive settle >/dev/null
FILTERED=$(drive dump ui | jq '[.resources_pane.groups[].rows[]] | length')
check_eq "one row left" 1 "$FILTERED"
drive control 2420 set-text "" >/dev/null
sleep 1
quit
check "layout kept" test "$(jq -r '.keys["Software\\Tolvane\\Quillcut\\ResourcesPane0"].State.type' "$HIVE")" != null
scenario_end resources_pane
