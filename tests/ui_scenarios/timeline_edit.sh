#!/bin/bash
# Editing the scene from the timeline under Xvfb: a block dragged and written back to its object
# after the pause (one undo step, undone with Ctrl+Z), "Move blocks" to the cursor, a block dropped
# on another row, a layer hidden and locked from its switch cells, and the edits kept through save,
# quit and a new start.
#
# usage: timeline_edit.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"

ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 200 -c:v mpeg4 \
    "$WORK/data/a.mkv" || fail "a.mkv"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 200 -c:v mpeg4 \
    "$WORK/data/b.mkv" || fail "b.mkv"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 200,
 "layers": [
  {"title": "Layer 1", "objects": [
    {"id": "A", "title": "A", "clip": "a.mkv", "start": 0, "duration": 50},
    {"id": "B", "title": "B", "clip": "b.mkv", "start": 60, "duration": 50}]},
  {"title": "Layer 2", "objects": [
    {"id": "C", "title": "C", "clip": "a.mkv", "start": 0, "duration": 50}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/edit.vproj" || fail "make-project"
start "$WORK/data/edit.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
tl() { echo "$TL" | json "$1"; }
TRACK=$(tl .timeline.track)
WINDOW=$(tl .timeline.window)
PPF=$(tl .timeline.pixelsPerFrame)
# Objects by their blocks' titles: obj TITLE FIELD
id_of() { echo "$TL" | json ".timeline.rows[].blocks[] | select(.title == \"$1\") | .object"; }
declare -A IDS=([A]=$(id_of A) [B]=$(id_of B) [C]=$(id_of C))
obj() { drive dump model | json ".objects[] | select(.id == ${IDS[$1]}) | $2"; }
undos() { drive dump model | json .container.undoCount; }
# The centre of a block in the track control: centre TITLE
centre() {
    echo "$TL" | json ".timeline.rows[].blocks[] | select(.title == \"$1\") |
        \"\(((.rect[0] + .rect[2]) / 2) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)\""
}
block_at() { echo "$TL" | json ".timeline.rows[].blocks[] | select(.title == \"$1\") | .position"; }

# B dragged 5 frames to the left: written back once the pause ran out, one undo step.
U0=$(undos)
read -r BX BY < <(centre B)
DX=$(awk -v p="$PPF" 'BEGIN { printf "%d", -5 * p }')
drive drag "$TRACK" "$BX" "$BY" $((BX + DX)) "$BY" steps 10 >/dev/null || fail "drag B"
drive idle-timers "$WINDOW" >/dev/null || fail "timers did not run out"
TL=$(drive dump timeline)
check_eq "B's object after the drag" "55 50" "$(obj B '"\(.start) \(.duration)"')"
check_eq "B's block after the drag" 55 "$(block_at B)"
check_eq "one undo step" $((U0 + 1)) "$(undos)"
drive key 0x5A ctrl >/dev/null || fail "Ctrl+Z"
drive settle >/dev/null
check_eq "B back after Ctrl+Z" 60 "$(obj B .start)"
check_eq "one step undone" "$U0" "$(undos)"

# A and B selected, the cursor at 10, "Move blocks": the earliest starts at the cursor, B keeps its
# distance.
TL=$(drive dump timeline)
read -r AX AY < <(centre A)
read -r BX BY < <(centre B)
drive click "$TRACK" "$AX" "$AY" >/dev/null
drive click "$TRACK" "$BX" "$BY" left ctrl >/dev/null
read -r X Y < <(echo "$TL" | json '.timeline | "\(.trackRect[0] + (10 - .view[0]) * .pixelsPerFrame + 0.5 | floor) \((.rulerRect[1] + .rulerRect[3]) / 2 | floor)"')
drive click "$TRACK" "$X" "$Y" >/dev/null
drive idle-timers "$WINDOW" >/dev/null
TL=$(drive dump timeline)
check_eq "cursor at 10" 10 "$(tl .timeline.cursor)"
check_eq "A and B selected" "A|B" \
    "$(tl '[.timeline.rows[].blocks[] | select(.selected) | .title] | sort | join("|")')"
drive command 7031 >/dev/null
drive settle >/dev/null
check_eq "A at the cursor" 10 "$(obj A .start)"
check_eq "B keeps its distance" 70 "$(obj B .start)"

# B dropped on layer 2's row at the same x: its object moves to layer 2, its start stays.
TL=$(drive dump timeline)
LAYER2=$(drive dump model | json '.container.layers[] | select(.title == "Layer 2") | .id')
read -r BX BY < <(centre B)
ROW2=$(echo "$TL" | json '.timeline.rows[] | select(.name == "Layer 2") | ((.rect[1] + .rect[3]) / 2 | floor)')
U1=$(undos)
# Only B: a click on empty track space first drops the selection of A and B.
EMPTY_X=$(echo "$TL" | json '.timeline | (.trackRect[0] + (180 - .view[0]) * .pixelsPerFrame) | floor')
drive click "$TRACK" "$EMPTY_X" "$ROW2" >/dev/null
drive click "$TRACK" "$BX" "$BY" >/dev/null
drive drag "$TRACK" "$BX" "$BY" "$BX" "$ROW2" steps 6 >/dev/null || fail "drag B to layer 2"
drive idle-timers "$WINDOW" >/dev/null
B_ID=${IDS[B]}
check_eq "B on layer 2" "true" \
    "$(drive dump model | json ".container.layers[] | select(.id == $LAYER2) | .objects | index($B_ID) != null")"
check_eq "B's start kept" 70 "$(obj B .start)"
check_eq "A stays on layer 1 at 10" "true 10" \
    "$(drive dump model | json ".container.layers[] | select(.title == \"Layer 1\") | .objects | index(${IDS[A]}) != null") $(obj A .start)"
check_eq "one more undo step" $((U1 + 1)) "$(undos)"
screen

# Layer 2's visibility cell: its layer and C hidden with icon 101 and one undo step, shown again by
# Ctrl+Z; its lock cell locks C (icon 103), a second click unlocks it.
TL=$(drive dump timeline)
row2() { echo "$TL" | json ".timeline.rows[] | select(.name == \"Layer 2\") | $1"; }
cell() {
    echo "$TL" | json ".timeline as \$t | .timeline.rows[] | select(.name == \"Layer 2\") |
        \"\((((\$t.columns.$1[0] + \$t.columns.$1[1]) / 2) | floor)) \((((.rect[1] + .rect[3]) / 2) | floor))\""
}
U2=$(undos)
check_eq "Layer 2 shown" "100 true" "$(row2 .switches.visibility) $(obj C .visible)"
read -r VX VY < <(cell visibility)
drive click "$TRACK" "$VX" "$VY" >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "Layer 2 hidden" "101 false" "$(row2 .switches.visibility) $(obj C .visible)"
check_eq "A stays shown" true "$(obj A .visible)"
check_eq "one step for the switch" $((U2 + 1)) "$(undos)"
screen
drive key 0x5A ctrl >/dev/null || fail "Ctrl+Z"
drive settle >/dev/null
check_eq "C shown after Ctrl+Z" true "$(obj C .visible)"
check_eq "switch step undone" "$U2" "$(undos)"
TL=$(drive dump timeline)
read -r LX LY < <(cell lock)
drive click "$TRACK" "$LX" "$LY" >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "Layer 2 locked" "103 true" "$(row2 .switches.lock) $(obj C .locked)"
drive click "$TRACK" "$LX" "$LY" >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "Layer 2 unlocked" "102 false" "$(row2 .switches.lock) $(obj C .locked)"

# Nothing selected, two markers at the cursor: "Marker #1" and "Marker #2" on the scene.
drive click "$TRACK" "$EMPTY_X" "$ROW2" >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
CUR=$(tl .timeline.cursor)
check_eq "nothing selected" 0 "$(tl '[.timeline.rows[].blocks[] | select(.selected)] | length')"
drive command 35008 >/dev/null
# (A marker command right after another is taken for a repeat and dropped: wait that out.)
drive idle-timers "$WINDOW" >/dev/null
drive command 35008 >/dev/null
drive settle >/dev/null
markers='[.timeline.markers[] | "\(.caption)@\(.position)"] | sort | join("|")'
check_eq "two markers at the cursor" "Marker #1@$CUR|Marker #2@$CUR" "$(drive dump timeline | json "$markers")"

# Saved, closed and opened again: the same rows, blocks and markers.
strip='{rows: [.timeline.rows[] | {name, blocks: [.blocks[] | {title, position, length}]}],
        markers: [.timeline.markers[] | {caption, position}]}'
BEFORE=$(drive dump timeline | json "$strip")
drive command 22016 >/dev/null
drive settle >/dev/null
quit
start "$WORK/data/edit.vproj"
drive settle >/dev/null
AFTER=$(drive dump timeline | json "$strip")
check_eq "rows and blocks after reopening" "$BEFORE" "$AFTER"
quit
scenario_end timeline_edit
