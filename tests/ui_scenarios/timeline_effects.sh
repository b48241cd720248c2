#!/bin/bash
# The timeline pane under Xvfb while effects come and go: twenty times an effect is added to a
# clip (every third one undone again) and each time the pane draws its rows and the new effect's
# block (it once drew blank after an effect was added). With more rows than it shows, its vertical
# scroll bar stands beside the rows and Ctrl+wheel brings the last row wholly into view. In the
# opened clip, a wipe added while the row of an effect covering it is selected gets a row of its
# own and a block with room.
#
# usage: timeline_effects.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
D=$WORK/data
ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=10" -c:v libx264 \
    -pix_fmt yuv420p "$D/clip.mp4" || fail "clip"
model() { drive dump model; }
objects() { model | json "[.objects[] | select($1)]"; }
# A new project holding the clip: sets CLIP and TRACK.
project_with_clip() {
    drive answer modal CWizardProjectSettingsDlg 1 >/dev/null
    drive command 22012 >/dev/null
    drive settle >/dev/null
    drive answer file "$D/clip.mp4" >/dev/null
    drive command 22162 >/dev/null
    drive settle >/dev/null
    CLIP=$(objects '.class == 33' | json '.[0].id')
    TRACK=$(drive dump timeline | json .timeline.track)
}

start
drive settle >/dev/null
project_with_clip
check "a clip" test "$CLIP" != null
CANVAS=$(drive dump canvas | json .canvas.window)
# The track control's client rectangle on the screen: X Y W H.
track_on_screen() {
    drive dump ui | jq -r --argjson t "$TRACK" \
        '[.. | objects | select(.id? == $t)][0].rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"'
}

for i in $(seq 1 20); do
    drive select "$CLIP" >/dev/null
    drive settle >/dev/null
    drive command $((35040 + i % 12)) >/dev/null
    drive settle >/dev/null
    read -r X Y W H < <(track_on_screen)
    screen
    crop "$WORK/track$i.png" "$X" "$Y" "$W" "$H"
    # The rows below the ruler: the blocks' fill shows there.
    crop "$WORK/rows$i.png" "$X" "$((Y + 60))" "$W" "$((H - 60))"
    above "$(deviation "$WORK/track$i.png")" 0.05 || fail "step $i: the track area is blank"
    BLOCKS=$(near "$WORK/rows$i.png" '#ffdb75' 8%)
    above "$BLOCKS" 2000 || fail "step $i: no effect block drawn ($BLOCKS pixels)"
    if [ $((i % 3)) = 0 ]; then
        drive key 0x5A ctrl to "$CANVAS" >/dev/null
        drive settle >/dev/null
    fi
done
cp "$WORK/track20.png" "$WORK/timeline_effects.png"

# More rows than room: the vertical bar shows beside the rows (its trough is not the pane's
# face), and Ctrl+wheel scrolls the last row into view.
TL=$(drive dump timeline)
ROWS=$(echo "$TL" | json '.timeline.rows | length')
BOTTOM=$(echo "$TL" | json '.timeline.trackRect[3]')
check "more rows than room ($ROWS)" test "$(echo "$TL" | json '.timeline.rows[-1].rect[3]')" -gt "$BOTTOM"
read -r X Y W H < <(track_on_screen)
screen
crop "$WORK/vbar.png" "$((X + W))" "$((Y + H / 2))" 12 20
FACE=$(near "$WORK/vbar.png" '#f0f0f0' 2%)
check "a vertical scroll bar beside the rows ($FACE of 240 pixels the pane's face)" test "$FACE" -lt 120
for n in $(seq 1 "$ROWS"); do
    drive wheel "$TRACK" 400 100 -120 ctrl >/dev/null
done
drive settle >/dev/null
LAST=$(drive dump timeline | json '.timeline.rows[-1].rect')
check "the last row wholly in view ($LAST, bottom $BOTTOM)" test \
    "$(echo "$LAST" | jq --argjson b "$BOTTOM" '.[3] > .[1] and .[3] <= $b')" = true

# In the opened clip: an effect over the clip, then a wipe while the effect's row is selected.
click_block() {
    local rect
    rect=$(drive dump timeline | json "[.timeline.rows[].blocks[] | select(.object == $1)][0].rect")
    drive click "$TRACK" "$(echo "$rect" | json '(.[0] + .[2]) / 2 | floor')" \
        "$(echo "$rect" | json '(.[1] + .[3]) / 2 | floor')" >/dev/null
    drive settle >/dev/null
}
drive answer file "$WORK/effects.vproj" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
# A second project with the clip alone: a click on its block opens it.
project_with_clip
click_block "$CLIP"
drive command 35067 >/dev/null
drive settle >/dev/null
EFFECT=$(objects ".class == 1307 and .parent == $CLIP" | json '.[0].id')
check "an effect in the clip" test "$EFFECT" != null
drive command 35092 >/dev/null
drive settle >/dev/null
WIPE=$(objects ".class == 1501" | json '.[0].id')
check "a wipe" test "$WIPE" != null
TL=$(drive dump timeline)
check "the wipe's block has room" test "$(echo "$TL" | jq --argjson w "$WIPE" \
    '[.timeline.rows[].blocks[] | select(.object == $w)][0].rect | .[2] - .[0] > 4')" = true
check "the wipe and the effect in rows of their own" test "$(echo "$TL" | jq --argjson w "$WIPE" \
    --argjson e "$EFFECT" '[.timeline.rows[] | select(any(.blocks[]; .object == $w) and
    any(.blocks[]; .object == $e))] | length')" = 0
screen
read -r X Y W H < <(track_on_screen)
crop "$WORK/timeline_wipe.png" "$X" "$Y" "$W" "$H"

drive answer file "$WORK/wipe.vproj" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
quit
scenario_end timeline_effects
