#!/bin/bash
# The timeline's tool bars and keys under Xvfb: the four bars above the tabs in their order with
# their buttons, End/Home/Shift+End moving the cursor, the scene and the work area at once, and the
# zoom keys narrowing and widening the view about the cursor, the edge keys jumping over block
# edges and markers; Ctrl+G's cursor dialog answered through the channel, two quick marker
# commands making one marker, and the level meter beside the tracks hidden and shown by its
# button.
#
# usage: timeline_keys.sh QUILLCUT QCDRIVE QCTIMELINE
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
    {"id": "b", "title": "B", "clip": "b.mkv", "start": 60, "duration": 40}]}],
 "markers": [{"time": 50, "name": "M1"}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/tl.vproj" || fail "make-project"
start "$WORK/data/tl.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
tl() { echo "$TL" | json "$1"; }
WINDOW=$(tl .timeline.window)
TRACK=$(tl .timeline.track)

# The bars: four strips in the timeline window, in order, each with the buttons of its layout.
UI=$(drive dump ui)
check_eq "bar strips in order" "7000 7050 7010 7030" "$(echo "$UI" | json "[.. | objects |
    select(.id? == $WINDOW) | .children[] | select(.class == \"SceneToolBar\") | .ctrl] | join(\" \")")"
check_eq "zoom bar" "7001 7002 7004 7003 7005" \
    "$(tl '.timeline.bars[] | select(.id == 7000) | .controls | join(" ")')"
check_eq "playback bar" "7044 7035 7023 7025 7026 7029 7027 7028" \
    "$(tl '.timeline.bars[] | select(.id == 7050) | .controls | join(" ")')"
check_eq "cursor bar" "7021 7015 7016 7017 7022 7018 7019 7020 7043 7011 7012 7013 7014" \
    "$(tl '.timeline.bars[] | select(.id == 7010) | .controls | join(" ")')"
check_eq "blocks bar" "24604 24605 7031 7032 7033 7034" \
    "$(tl '.timeline.bars[] | select(.id == 7030) | .controls | join(" ")')"
read -r BX BY BR BB < <(echo "$UI" | json ".. | objects | select(.class? == \"SceneToolBar\" and
    .ctrl == 7000) | \"\(.rect[0]) \(.rect[1]) \(.rect[2]) \(.rect[3])\"" | head -1)
screen
crop "$WORK/scale_bar.png" "$BX" "$BY" $((BR - BX)) $((BB - BY))
check "the zoom bar is drawn, not blank" above "$(deviation "$WORK/scale_bar.png")" 0.02

# End, Home and Shift+End: the cursor, the scene and the work area at once.
drive key 0x23 to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "End: cursor" 100 "$(tl .timeline.cursor)"
check_eq "End: scene time without waiting" 100 "$(drive dump model | json .container.currentTime)"
drive key 0x24 to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "Home: cursor" 0 "$(tl .timeline.cursor)"
check_eq "Home: scene time" 0 "$(drive dump model | json .container.currentTime)"
drive key 0x23 shift to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "Shift+End: work-area end" 100 "$(tl '.timeline.workArea[1]')"

# Keypad plus with the cursor at 50: a narrower view, the cursor at the same place; keypad minus
# widens it again.
drive key 0x24 to "$TRACK" >/dev/null
drive key 0x27 ctrl to "$TRACK" >/dev/null
drive key 0x27 ctrl to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "cursor at 50" 50 "$(tl .timeline.cursor)"
cursor_x() { echo "$TL" | json '.timeline | (.trackRect[0] + (.cursor - .view[0]) * .pixelsPerFrame)'; }
W0=$(tl '.timeline.view[1] - .timeline.view[0]')
X0=$(cursor_x)
drive key 0x6B to "$TRACK" >/dev/null
TL=$(drive dump timeline)
W1=$(tl '.timeline.view[1] - .timeline.view[0]')
check "keypad plus narrows the view ($W0 -> $W1)" above "$W0" "$W1"
within() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }
check "the cursor keeps its place ($X0 -> $(cursor_x))" within "$(cursor_x)" "$X0" 1
drive key 0x6D to "$TRACK" >/dev/null
TL=$(drive dump timeline)
W2=$(tl '.timeline.view[1] - .timeline.view[0]')
check "keypad minus widens it again ($W1 -> $W2)" above "$W2" "$W1"

# Ctrl+End and Ctrl+Home jump over block edges and the marker (nothing selected); with the
# Shift key they move the work area's ends to the edges about the cursor.
drive key 0x24 to "$TRACK" >/dev/null
SEEN=""
for _ in 1 2 3 4 5; do
    drive key 0x23 ctrl to "$TRACK" >/dev/null
    SEEN="$SEEN $(drive dump timeline | json .timeline.cursor)"
done
check_eq "Ctrl+End visits the edges and the marker" " 40 50 60 100 100" "$SEEN"
check_eq "Ctrl+End: scene time" 100 "$(drive dump model | json .container.currentTime)"
drive key 0x24 ctrl to "$TRACK" >/dev/null
drive key 0x24 ctrl to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "Ctrl+Home twice from the end" 50 "$(tl .timeline.cursor)"
drive key 0x24 ctrl shift to "$TRACK" >/dev/null
drive key 0x23 ctrl shift to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "Ctrl+Shift+Home/End: work area" "40 60" "$(tl '.timeline.workArea | join(" ")')"
check_eq "the cursor stays" 50 "$(tl .timeline.cursor)"

# The strips show their commands' states: nothing selected, so the cutting commands are
# disabled.
drive settle >/dev/null
TL=$(drive dump timeline)
blocks_disabled() { echo "$TL" | json '.timeline.bars[] | select(.id == 7030) | .disabled | join(" ")'; }
check_eq "cutting disabled without a selection" "24604 24605" "$(blocks_disabled)"
# Ctrl+M mutes: the volume slider is disabled on its strip, and enabled again.
play_disabled() { echo "$TL" | json '.timeline.bars[] | select(.id == 7050) | .disabled | join(" ")'; }
check_eq "playback bar enabled" "" "$(play_disabled)"
drive key 0x4D ctrl to "$TRACK" >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "muted: the volume slider is disabled" "7028" "$(play_disabled)"
drive key 0x4D ctrl to "$TRACK" >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "unmuted" "" "$(play_disabled)"

# Ctrl+G: "Set cursor position..." answered through the channel; OK moves the cursor and the
# scene, Cancel leaves them; a frame beyond the scene stops at its end.
drive answer modal CTimelineCursorPositionDlg 1 '{"frame": 70}' >/dev/null || fail "answer OK"
drive key 0x47 ctrl to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "Ctrl+G OK: cursor" 70 "$(tl .timeline.cursor)"
check_eq "Ctrl+G OK: scene time" 70 "$(drive dump model | json .container.currentTime)"
drive answer modal CTimelineCursorPositionDlg 2 '{"frame": 20}' >/dev/null || fail "answer Cancel"
drive key 0x47 ctrl to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "Ctrl+G Cancel: the cursor stays" 70 "$(tl .timeline.cursor)"
drive answer modal CTimelineCursorPositionDlg 1 '{"frame": 5000}' >/dev/null
drive key 0x47 ctrl to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "Ctrl+G beyond the end: the scene's end" 100 "$(tl .timeline.cursor)"

# A key typed into the ruler's time edit stays there: End edits the text, not the cursor.
read -r XL XT XR XB < <(tl '.timeline.timeCode.rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive click "$TRACK" $(((XL + XR) / 2)) $(((XT + XB) / 2)) double >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
EDIT=$(tl .timeline.timeCode.edit)
check "a double click on the time text opens its edit" [ "${EDIT:-0}" != 0 ]
if [ "${EDIT:-0}" != 0 ]; then
    drive key 0x24 to "$EDIT" >/dev/null
    TL=$(drive dump timeline)
    check_eq "Home in the time edit: the cursor stays" 100 "$(tl .timeline.cursor)"
    drive key 0x1B to "$EDIT" >/dev/null
    drive settle >/dev/null
    check_eq "Escape closes the edit" 0 "$(drive dump timeline | json .timeline.timeCode.edit)"
fi
TL=$(drive dump timeline)

# Two quick-marker commands in quick succession are one marker (the gap between their replies
# bounds the gap between them in the program; a slower pair may make two).
drive key 0x24 to "$TRACK" >/dev/null
N0=$(tl '.timeline.markers | length')
T0=$(date +%s%N)
drive command 35008 to "$WINDOW" >/dev/null || fail "command 35008"
drive command 35008 to "$WINDOW" >/dev/null
T1=$(date +%s%N)
TL=$(drive dump timeline)
N1=$(tl '.timeline.markers | length')
if [ $(((T1 - T0) / 1000000)) -lt 250 ]; then
    check_eq "two quick marker commands make one marker" $((N0 + 1)) "$N1"
else
    echo "note: the two commands took $(((T1 - T0) / 1000000)) ms"
    check "one or two markers" [ "$N1" -ge $((N0 + 1)) -a "$N1" -le $((N0 + 2)) ]
fi
check_eq "the new marker at the cursor" 1 "$(tl '[.timeline.markers[] | select(.position == 0)] | length')"
# Once the repeat window has closed the next one counts.
drive idle-timers "$WINDOW" >/dev/null || fail "the repeat window did not close"
drive command 35008 to "$WINDOW" >/dev/null
check_eq "a later marker command counts" $((N1 + 1)) "$(drive dump timeline | json '.timeline.markers | length')"

# The level meter at the right edge, its button beside it, the tracks ending at the button; the
# button's command hides the meter and the tracks take its room, and shows it again.
child() { echo "$UI" | json "[.. | objects | select(.id? == $WINDOW) | .children[] |
    select(.ctrl == $1)][0] | $2"; }
layout() {
    UI=$(drive dump ui)
    MR=$(child 583 '.rect | "\(.[0]) \(.[2])"')
    BR=$(child 2587 '.rect | "\(.[0]) \(.[2])"')
    TR=$(child 100 '.rect[2]')
    MV=$(child 583 .visible)
}
layout
read -r ML MRR <<<"$MR"
read -r BL BRR <<<"$BR"
check_eq "meter 60 px wide" 60 $((MRR - ML))
check_eq "button 8 px wide beside it" "8 $ML" "$((BRR - BL)) $BRR"
check_eq "tracks end at the button" "$BL" "$TR"
screen
BT=$(child 2587 '.rect[1]')
BH=$(child 2587 '.rect[3] - .rect[1]')
crop "$WORK/meter_shown.png" $((BL - 40)) "$BT" $((MRR - BL + 40)) "$BH"
crop "$WORK/button_shown.png" "$BL" "$BT" 8 "$BH"
check "the button shows a picture" above "$(deviation "$WORK/button_shown.png")" 0.02
drive command 2587 to "$WINDOW" >/dev/null || fail "command 2587"
drive settle >/dev/null
layout
read -r ML2 MRR2 <<<"$MR"
read -r BL2 BRR2 <<<"$BR"
check_eq "hidden: the meter takes no room" "0 false" "$((MRR2 - ML2)) $MV"
check_eq "hidden: the button at the right edge" "$MRR" "$BRR2"
check_eq "hidden: the tracks take the room" "$BL2" "$TR"
check_eq "ShowVolume saved off" 0 "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].ShowVolume.data' "$HIVE")"
screen
crop "$WORK/meter_hidden.png" $((BL2 - 40)) "$BT" $((BRR2 - BL2 + 40)) "$BH"
crop "$WORK/button_hidden.png" "$BL2" "$BT" 8 "$BH"
check "the button's picture changes" [ "$(compare -metric AE "$WORK/button_shown.png" \
    "$WORK/button_hidden.png" null: 2>&1)" -gt 4 ]
drive command 2587 to "$WINDOW" >/dev/null
drive settle >/dev/null
layout
read -r ML3 MRR3 <<<"$MR"
check_eq "shown again" "60 true" "$((MRR3 - ML3)) $MV"

# M alone is the quick marker at once (it also begins the chord "M, M"); well after the last
# marker command, so it counts.
N2=$(drive dump timeline | json '.timeline.markers | length')
drive key 0x24 to "$TRACK" >/dev/null
drive key 0x27 to "$TRACK" >/dev/null
drive idle-timers "$WINDOW" >/dev/null || fail "the repeat window did not close"
drive key 0x4D to "$TRACK" >/dev/null
TL=$(drive dump timeline)
check_eq "M makes a marker at once" $((N2 + 1)) "$(tl '.timeline.markers | length')"
check_eq "at the cursor" 1 "$(tl '[.timeline.markers[] | select(.position == 1)] | length')"

scenario_end timeline_keys
