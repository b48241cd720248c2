#!/bin/bash
# The timeline's own routing under Xvfb: "Cut out fragment" without a selected block shows the
# message and changes nothing; Alt+] and Alt+[ put the cursor at the selected block's end and start
# at once; "Trim start" sent to the timeline and "Trim end" chosen from the drop-down of its
# cutting button shorten the clip as one undo step each; the blocks bar and the cursor-to-block
# items show their states; the Delete key deletes through the canvas editor.
#
# usage: timeline_routing.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"

for CLIP in a b; do
    ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 40 -c:v mpeg4 \
        "$WORK/data/$CLIP.mkv" || fail "$CLIP.mkv"
done
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [
  {"title": "Layer 1", "objects": [
    {"id": "a", "title": "A", "clip": "a.mkv", "start": 0, "duration": 40},
    {"id": "b", "title": "B", "clip": "b.mkv", "start": 60, "duration": 40}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/tl.vproj" || fail "make-project"
start "$WORK/data/tl.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
tl() { echo "$TL" | json "$1"; }
WINDOW=$(tl .timeline.window)
TRACK=$(tl .timeline.track)
spans() { drive dump model | json '[.objects[] | select(.class == 33) | "\(.start) \(.duration)"] | sort | join("|")'; }
block_b() { drive dump timeline | json '.timeline.rows[].blocks[] | select(.title == "B" and .markerType == 0) | .object'; }
enabled() { drive update "$1" to "$WINDOW" | json .enabled; }
blocks_disabled() { drive dump timeline | json '.timeline.bars[] | select(.id == 7030) | .disabled | join(" ")'; }
ruler_x() { echo "$TL" | json ".timeline | .trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5 | floor"; }
RULER_Y=$(tl '.timeline | (.rulerRect[1] + .rulerRect[3]) / 2 | floor')
cursor_at() {
    drive click "$TRACK" "$(ruler_x "$1")" "$RULER_Y" >/dev/null
    drive idle-timers "$WINDOW" >/dev/null || fail "timers did not run out"
}
check_eq "two clips" "0 40|60 40" "$(spans)"

# Nothing selected: the cutting buttons and the cursor-to-block items are disabled; "Cut out
# fragment" sent to the timeline anyway asks for a block and cuts nothing.
drive settle >/dev/null
check_eq "cutting disabled without a selection" "24604 24605" "$(blocks_disabled)"
check_eq "cursor to block end disabled" false "$(enabled 34985)"
check_eq "delete disabled (the canvas editor's rule)" false "$(enabled 22065)"
drive answer task 1 >/dev/null
drive command 24604 to "$WINDOW" >/dev/null || fail "cut out fragment"
drive settle >/dev/null
check "the message asks for a block" grep -aq "One or several blocks must be selected" \
    <(cat "$LOGS"/* "$WORK/out.log" 2>/dev/null)
check_eq "nothing cut" "0 40|60 40" "$(spans)"

# B selected: Alt+] and Alt+[ move the cursor and the scene to its end and start at once.
drive select "$(block_b)" >/dev/null
drive settle >/dev/null
check_eq "cutting enabled with B selected" "" "$(blocks_disabled)"
check_eq "cursor to block end enabled" true "$(enabled 34985)"
check_eq "delete enabled" true "$(enabled 22065)"
drive key 0xDD alt to "$TRACK" >/dev/null
check_eq "Alt+]: cursor at B's end" 100 "$(drive dump timeline | json .timeline.cursor)"
check_eq "Alt+]: scene time without waiting" 100 "$(drive dump model | json .container.currentTime)"
drive key 0xDB alt to "$TRACK" >/dev/null
check_eq "Alt+[: cursor at B's start" 60 "$(drive dump timeline | json .timeline.cursor)"
check_eq "Alt+[: scene time" 60 "$(drive dump model | json .container.currentTime)"
drive command 34985 to "$WINDOW" >/dev/null
check_eq "command 34985: cursor at B's end" 100 "$(drive dump timeline | json .timeline.cursor)"

# Trim start at 70 from the timeline: B keeps [70, 100); one undo step gives it back.
cursor_at 70
drive command 24609 to "$WINDOW" >/dev/null || fail "trim start"
drive settle >/dev/null
check_eq "trim start" "0 40|70 30" "$(spans)"
TL=$(drive dump timeline)
screen
drive key 0x5A ctrl to "$TRACK" >/dev/null
drive settle >/dev/null
check_eq "one undo step restores B" "0 40|60 40" "$(spans)"

# Trim end at 80, chosen from the drop-down part of the blocks bar's cutting button: B keeps
# [60, 80); again one step.
drive select "$(block_b)" >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
cursor_at 80
STRIP=$(drive dump ui | json '.. | objects | select(.class? == "SceneToolBar" and .ctrl == 7030) | .id' | head -1)
drive answer menu 24610 >/dev/null
drive click "$STRIP" 31 14 >/dev/null || fail "cutting drop-down"
drive settle >/dev/null
check_eq "trim end from the drop-down" "0 40|60 20" "$(spans)"
screen
drive key 0x5A ctrl to "$TRACK" >/dev/null
drive settle >/dev/null
check_eq "undone" "0 40|60 40" "$(spans)"

# The Delete key in the timeline is the canvas editor's delete: B goes, Ctrl+Z brings it back.
drive select "$(block_b)" >/dev/null
drive settle >/dev/null
drive key 0x2E to "$TRACK" >/dev/null
drive settle >/dev/null
check_eq "Delete removes B" "0 40" "$(spans)"
drive key 0x5A ctrl to "$TRACK" >/dev/null
drive settle >/dev/null
check_eq "and Ctrl+Z restores it" "0 40|60 40" "$(spans)"

scenario_end timeline_routing
