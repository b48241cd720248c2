#!/bin/bash
# "Create slideshow" under Xvfb: a cancelled wizard changes nothing; an applied one places two
# pictures end to end on one new top row at the time cursor, filling the frame (the canvas turns
# red over the clips), and one Ctrl+Z takes the whole sequence away; "Edit objects sequence" puts
# the selected clip's copy and a picture back into its row; shown without an answer, the
# wizard takes a picture through "Add files..." and places it with the length typed in. A sequence
# sprite's wizard button re-edits the sequence in the older wizard.
#
# usage: editor_wizard.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

objects_fixture
convert -size 320x240 xc:'#ff0000' "$WORK/data/red.png" || fail "red.png"
convert -size 320x240 xc:'#0000ff' "$WORK/data/blue.png" || fail "blue.png"
start "$WORK/data/objects.vproj"
drive control 22112 set-pos 500 >/dev/null || fail "zoom 100 %"
drive settle >/dev/null

CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r L T R BO < <(echo "$CANVAS" | jq -r \
    '[.canvas.objects[] | select(.class == 33)] | max_by((.rect[2] - .rect[0]) * (.rect[3] - .rect[1])) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
# Pixels near a colour where the large clip lies on the canvas: frame_near '#rrggbb' PNG
frame_near() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null || fail "render"
    convert "$WORK/canvas.png" -crop "$((R - L))x$((BO - T))+$L+$T" +repage "$2"
    near "$2" "$1" 10%
}
# The row of an object in the timeline (0 at the top).
row_of() { drive dump timeline | jq -r --argjson id "$1" \
    '.timeline.rows | map([.blocks[]? | .object] | index($id) != null) | index(true)'; }
differ() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'; }
state() { drive dump model | json '"\(.objects | length) \(.container.layers | length)"'; }
rows() { drive dump timeline | json '.timeline.rows | length'; }
BEFORE=$(state)
ROWS=$(rows)
RED0=$(frame_near '#ff0000' "$WORK/frame_before.png")
RATE=$(drive dump model | json '[.scenes[] | select(.current)][0].rate')
FRAMES=$(awk -v r="$RATE" 'BEGIN { f = 2 * r; print (f == int(f)) ? f : int(f) + 1 }')

# Cancelled: nothing changes.
drive answer modal CFileWizardNew 2 >/dev/null || fail "answer cancel"
drive command 22150 >/dev/null || fail "slideshow (cancelled)"
drive settle >/dev/null
check_eq "cancel changes nothing" "$BEFORE" "$(state)"

# Applied with two pictures of 2 s each.
drive answer modal CFileWizardNew 1 "{\"files\": [\"$WORK/data/red.png\", \"$WORK/data/blue.png\"], \"duration\": 2000}" \
    >/dev/null || fail "answer apply"
drive command 22150 >/dev/null || fail "slideshow"
drive settle >/dev/null
MODEL=$(drive dump model)
read -r N0 L0 < <(echo "$BEFORE")
check_eq "two objects on one more layer" "$((N0 + 2)) $((L0 + 1))" \
    "$(echo "$MODEL" | json '"\(.objects | length) \(.container.layers | length)"')"
check_eq "two pictures end to end, 2 s each" "0 $FRAMES|$FRAMES $FRAMES" \
    "$(echo "$MODEL" | json '[.objects[] | select(.class == 31) | "\(.start) \(.duration)"] | sort | join("|")')"
check_eq "one more row" $((ROWS + 1)) "$(rows)"
check_eq "no wizard or progress window left" 1 \
    "$(drive dump ui | json '[.windows[] | select(.visible)] | length')"
PICS=$(echo "$MODEL" | json '[.objects[] | select(.class == 31) | .id] | join(" ")')
check_eq "both pictures in the top row" "0 0" "$(for id in $PICS; do row_of "$id"; done | xargs)"
check_eq "the pictures' resources in the library" 2 \
    "$(echo "$MODEL" | json '[.resources[] | select(.name == "red.png" or .name == "blue.png")] | length')"
RED=$(frame_near '#ff0000' "$WORK/frame_red.png")
check "the first picture covers the clip on the canvas ($RED0 -> $RED red pixels)" \
    above "$RED" "$((RED0 + 10000))"
screen
cp "$WORK/screen.png" "$WORK/slideshow.png"

# One undo step takes the whole sequence away.
drive click "$WND" 2 2 >/dev/null
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z: the scene as before" "$BEFORE" "$(state)"
check_eq "Ctrl+Z: the rows as before" "$ROWS" "$(rows)"
frame_near '#ff0000' "$WORK/frame_undone.png" >/dev/null
check "Ctrl+Z: the canvas as before ($(differ "$WORK/frame_before.png" "$WORK/frame_undone.png") pixels differ)" \
    test "$(differ "$WORK/frame_before.png" "$WORK/frame_undone.png")" -lt 500
screen
cp "$WORK/screen.png" "$WORK/undone.png"

# "Edit objects sequence" on b's selected block: b's copy and then a picture go back into b's row.
B=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 33)] | min_by((.rect[2] - .rect[0]) * (.rect[3] - .rect[1])) | .id')
drive select "$B" >/dev/null
drive settle >/dev/null
drive answer modal CFileWizardNew 1 "{\"files\": [\"$WORK/data/red.png\"], \"duration\": 2000}" \
    >/dev/null || fail "answer the sequence edit"
drive command 35090 >/dev/null || fail "edit objects sequence"
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "b replaced by its copy, then the picture" "0 50 33|0 50 33|50 $FRAMES 31" \
    "$(echo "$MODEL" | json '[.objects[] | "\(.start) \(.duration) \(.class)"] | sort | join("|")')"
check "b itself is gone" test -z "$(echo "$MODEL" | jq -r --argjson id "$B" '.objects[] | select(.id == $id) | .id')"
check_eq "no new row" "$ROWS" "$(rows)"
PIC=$(echo "$MODEL" | json '[.objects[] | select(.class == 31)][0].id')
check_eq "the picture in the top row, where b was" 0 "$(row_of "$PIC")"
drive click "$WND" 2 2 >/dev/null
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z: b back" "$B" "$(drive dump model | jq -r --argjson id "$B" '.objects[] | select(.id == $id) | .id')"

# As a user would: the wizard shows, "Add files..." takes a picture, its length is set to 3 s and
# Apply places it.
drive command 22150 >/dev/null || fail "slideshow (shown)"
drive settle >/dev/null
UI=$(drive dump ui)
wizard_control() { echo "$UI" | jq -r --arg t "$1" \
    '.. | objects | select(.class? == "#32770" and .text? == "Create slideshow") | .. | objects | select(.text? == $t) | .id' | head -1; }
ADD=$(wizard_control "Add files...")
APPLY=$(wizard_control "Apply")
check "the wizard shows its buttons ($ADD, $APPLY)" test -n "$ADD" -a -n "$APPLY"
drive answer file "$WORK/data/blue.png" >/dev/null
drive click "$ADD" 10 10 >/dev/null
drive settle >/dev/null
drive control 5204 set-text 3 >/dev/null || fail "image duration"
drive settle >/dev/null
screen
read -r DL DT DR DB < <(echo "$UI" | jq -r \
    '.. | objects | select(.class? == "#32770" and .text? == "Create slideshow") | .rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
crop "$WORK/wizard.png" "$DL" "$DT" $((DR - DL)) $((DB - DT))
OMP_THREAD_LIMIT=1 tesseract "$WORK/wizard.png" - 2>/dev/null >"$WORK/ocr.txt"
check "the wizard lists the added picture ($(tr '\n' ' ' <"$WORK/ocr.txt"))" grep -q "blue.png" "$WORK/ocr.txt"
drive click "$APPLY" 10 10 >/dev/null
drive settle >/dev/null
check_eq "the picture placed at 3 s" "0 $((FRAMES * 3 / 2))" \
    "$(drive dump model | json '[.objects[] | select(.class == 31) | "\(.start) \(.duration)"] | join("|")')"
quit

# A sequence the older wizard made: its sprite's "Edit by using the wizard" button asks the canvas
# to open that wizard on it; the answer appends a picture of 1 s to the copies of its two parts.
rm -f "$WORK/data/objects.vproj"
"$QCEXPORT" --make-fixture objects-slideshow "$WORK/data" >/dev/null || fail "slideshow fixture"
start "$WORK/data/objects-slideshow.vproj"
drive settle >/dev/null
WND=$(drive dump canvas | json .canvas.window)
SPRITE=$(drive dump model | json '[.objects[] | select(.class == 1)][0].id')
parts() { drive dump model | jq -r --argjson s "$SPRITE" \
    '[.objects[] | select(.parent == $s) | "\(.start) \(.duration) \(.class)"] | sort | join("|")'; }
sprite_length() { drive dump model | jq -r --argjson s "$SPRITE" '.objects[] | select(.id == $s) | .duration'; }
PARTS=$(parts)
check_eq "the sequence's two parts" "0 25 33|25 25 33" "$PARTS"
drive select "$SPRITE" >/dev/null
drive settle >/dev/null
drive answer modal CFileWizardOld 1 "{\"files\": [\"$WORK/data/red.png\"], \"duration\": 1000}" \
    >/dev/null || fail "answer the older wizard"
check "the wizard button pressed" \
    test "$(drive grid button '".../Edit by using the wizard"' 0 | json .ok)" = true
drive settle >/dev/null
check_eq "the parts again, then the picture" "0 25 33|25 25 33|50 25 31" "$(parts)"
check_eq "the sprite holds the longer sequence" 75 "$(sprite_length)"
screen
cp "$WORK/screen.png" "$WORK/sequence.png"
drive click "$WND" 2 2 >/dev/null
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z: the two parts" "$PARTS" "$(parts)"
check_eq "Ctrl+Z: the sprite's length" 50 "$(sprite_length)"
quit
scenario_end editor_wizard
