#!/bin/bash
# The timeline window under Xvfb over a two-clip scene: its rows, blocks and markers, a click in the
# ruler that moves the cursor at once and the scene once the pause ran out, and the level tabs that
# follow the canvas selection and open an object.
#
# usage: timeline_view.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"

ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 100 -c:v mpeg4 \
    "$WORK/data/a.mkv" || fail "a.mkv"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 100 -c:v mpeg4 \
    "$WORK/data/b.mkv" || fail "b.mkv"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [
  {"title": "Layer 1", "objects": [{"id": "a", "title": "a", "clip": "a.mkv", "start": 0, "duration": 100}]},
  {"title": "Layer 2", "objects": [{"id": "b", "title": "b", "clip": "b.mkv", "start": 20, "duration": 60}]}],
 "markers": [{"time": 30, "name": "M1"}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/tl.vproj" || fail "make-project"
start "$WORK/data/tl.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
tl() { echo "$TL" | json "$1"; }
check_eq "rows top to bottom" "Layer 2|Layer 1" "$(tl '[.timeline.rows[].name] | join("|")')"
check_eq "blocks" "b 20 60|a 0 100" \
    "$(tl '[.timeline.rows[].blocks[] | "\(.title) \(.position) \(.length)"] | join("|")')"
check_eq "markers" "M1 30" "$(tl '[.timeline.markers[] | "\(.caption) \(.position)"] | join("|")')"
check_eq "end marker" "100 true" "$(tl '.timeline.endMarker | "\(.position) \(.visible)"')"
check_eq "cursor" 0 "$(tl .timeline.cursor)"
check_eq "one tab" "Scene" "$(tl '[.timeline.tabs[].caption] | join("|")')"
# The blocks' cards (their tooltips) are well-formed markup that names the clip and its size.
for CLIP in a b; do
    CARD=$(tl ".timeline.rows[].blocks[] | select(.title == \"$CLIP\") | .card")
    echo "$CARD" >"$WORK/card_$CLIP.xml"
    check "card of $CLIP is well-formed" xmllint --noout "$WORK/card_$CLIP.xml"
    check "card of $CLIP names $CLIP.mkv" grep -q "$CLIP.mkv" "$WORK/card_$CLIP.xml"
    W=$(ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 "$WORK/data/$CLIP.mkv")
    check "card of $CLIP shows the width $W" grep -q "$W" "$WORK/card_$CLIP.xml"
done
# b's block is drawn where the dump says: its placeholders over the block colour until the caching
# threads have read its frames, then the frames of b.mkv (many colours), never the background.
read -r TL_X TL_Y < <(drive dump ui | json '.. | objects | select(.class? == "XTPTrackControl") |
    "\(.rect[0]) \(.rect[1])"' | head -1)
read -r BL BT BR BB < <(echo "$TL" | json '.timeline.rows[].blocks[] | select(.title == "b") |
    "\(.rect[0]) \(.rect[1]) \(.rect[2]) \(.rect[3])"')
block_b() {
    screen
    crop "$WORK/block_b.png" $((TL_X + BL + 4)) $((TL_Y + BT + 4)) $((BR - BL - 8)) $((BB - BT - 8))
}
block_b
check "b's block is drawn, not blank" above "$(deviation "$WORK/block_b.png")" 0.02
COLOURS=0
for _ in $(seq 1 100); do
    block_b
    COLOURS=$(convert "$WORK/block_b.png" -format %k info:)
    [ "$COLOURS" -ge 100 ] && break
    drive settle >/dev/null
done
check "b's block shows the frames of b.mkv ($COLOURS colours)" above "$COLOURS" 99

# A click in the ruler at frame 40: the cursor moves at once, the scene after the pause.
TRACK=$(tl .timeline.track)
WINDOW=$(tl .timeline.window)
read -r X Y < <(echo "$TL" | json '.timeline | "\(.trackRect[0] + (40 - .view[0]) * .pixelsPerFrame + 0.5 | floor) \((.rulerRect[1] + .rulerRect[3]) / 2 | floor)"')
drive click "$TRACK" "$X" "$Y" >/dev/null
TL=$(drive dump timeline)
check_eq "cursor at the click" 40 "$(tl .timeline.cursor)"
drive idle-timers "$WINDOW" >/dev/null || fail "timers did not run out"
check_eq "scene moved once the pause ran out" 40 "$(drive dump model | json .container.currentTime)"

# b selected on the canvas: its block is selected and a next-level tab offers to open it.
B=$(tl '.timeline.rows[].blocks[] | select(.title == "b") | .object')
drive select "$B" >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "b's block selected" "b" "$(tl '[.timeline.rows[].blocks[] | select(.selected) | .title] | join("|")')"
check_eq "next-level tab" "2 true" \
    "$(tl '.timeline.tabs | "\(length) \(.[1].caption | test(": b$"))"')"
check_eq "next tab holds b" "$B" "$(tl '.timeline.tabs[1].data')"

# The tab opens b: the timeline shows b's level relative to its start.
drive tab 2015 1 >/dev/null || fail "tab 2015 1"
drive settle >/dev/null
TL=$(drive dump timeline)
MODEL=$(drive dump model)
check_eq "b opened" "$B" "$(echo "$MODEL" | json .container.activeObject)"
check_eq "end marker at b's duration" 60 "$(tl .timeline.endMarker.position)"
check_eq "cursor relative to b" 20 "$(tl .timeline.cursor)"
check_eq "b's tab selected" "true" "$(tl '.timeline.tabs[1].selected')"

# Back to the scene.
drive tab 2015 0 >/dev/null || fail "tab 2015 0"
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "scene level again" "null" "$(drive dump model | json .container.activeObject)"
check_eq "rows of the scene" "Layer 2|Layer 1" "$(tl '[.timeline.rows[].name] | join("|")')"
check_eq "cursor back at the scene time" 40 "$(tl .timeline.cursor)"
check_eq "end marker at the scene's end" 100 "$(tl .timeline.endMarker.position)"

quit
scenario_end timeline_view
