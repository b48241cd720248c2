#!/bin/bash
# "Create slideshow" under Xvfb: a cancelled wizard changes nothing; an applied one places two
# pictures end to end on one new top row at the time cursor, filling the frame (the canvas turns
# red over the clips), and one Ctrl+Z takes the whole sequence away; "Edit objects sequence" puts
# the selected clip's copy and a picture back into its row. Shown without an answer, the files
# sequence wizard takes three pictures into its strip through "Add files..." (screen, OCR), ignores
# Escape and changes nothing on Cancel; answered with a catalogue transition template its pictures
# overlap by their mixes and end on a closing rectangle, one Ctrl+Z taking them away. A sequence
# sprite's wizard button re-edits the sequence in the older wizard, which joins the sprite's parts
# by a transition scene of the user's transitions folder and keeps the joins when edited again.
#
# usage: editor_wizard.sh QUILLCUT QCDRIVE QCEXPORT QCSCENE QCTEMPLATES
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCSCENE=$4 QCTEMPLATES=$5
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

# A transition template in the catalogue (the user's "Transitions" folder) for what follows.
quit
UT=$(find "$HOME" -type d -path '*Tolvane/Quillcut/Templates' | head -1)
check "user template folder ($UT)" test -d "${UT:-/nonexistent}"
mkdir -p "$UT/Transitions"
"$QCSCENE" make-fixture transition "$UT/Transitions" >/dev/null || fail "transition fixture"
cat >"$WORK/catalogue.json" <<'JSON'
{"children": [
  {"node": "tr", "names": {"en": "Transitions"}, "type": 0, "expanded": true, "user": false,
   "children": [
     {"node": "tr-cross", "names": {"en": "Cross"}, "uid": "s9", "type": 2, "transition": true,
      "ptype": 1, "path": ".\\Transitions\\transition.vproj", "user": true, "state": 1}]}
]}
JSON
"$QCTEMPLATES" save "$WORK/catalogue.json" "$UT" >/dev/null || fail "qctemplates save"
start "$WORK/data/objects.vproj"
drive settle >/dev/null
WND=$(drive dump canvas | json .canvas.window)

# As a user would: the wizard shows on the X server, "Add files..." takes three pictures into its
# frame strip (the progress window closes when they are in); Escape does nothing, Cancel leaves the
# scene as it was.
convert -size 320x240 xc:'#00ff00' "$WORK/data/green.png" || fail "green.png"
BEFORE=$(state)
drive command 22150 >/dev/null || fail "slideshow (shown)"
drive settle >/dev/null
UI=$(drive dump ui)
wizard() { echo "$UI" | jq -c '.. | objects | select(.class? == "#32770" and .text? == "Files sequence wizard")' | head -1; }
wizard_control() { wizard | jq -r --arg t "$1" '.. | objects | select(.text? == $t) | .id' | head -1; }
ADD=$(wizard_control "Add files...")
APPLY=$(wizard_control "Apply settings")
check "the wizard shows its buttons ($ADD, $APPLY)" test -n "$ADD" -a -n "$APPLY"
check "the wizard on the X server" bash -c 'xwininfo -root -tree | grep -q "Files sequence wizard"'
drive answer file "$WORK/data/red.png" "$WORK/data/blue.png" "$WORK/data/green.png" >/dev/null
drive click "$ADD" 10 10 >/dev/null
# The add runs inside the progress window's message loop: wait for the total to count them.
for _ in $(seq 100); do
    drive settle >/dev/null
    UI=$(drive dump ui)
    TOTAL=$(wizard | jq -r '.. | objects | select(.ctrl? == 1018 and (.text? // "" | startswith("Total"))) | .text')
    [ "$TOTAL" = "Total duration: 00:00:15.00" ] && break
done
check_eq "three pictures of 5 s in the strip" "Total duration: 00:00:15.00" "$TOTAL"
check_eq "the progress window closed" "" \
    "$(echo "$UI" | jq -r '.. | objects | select(.text? == "Adding files to the project. Please wait.") | .id' | head -1)"
read -r DL DT DR DB < <(wizard | jq -r '.rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
# The toolkit paints the strip's rows on its own time (late on a loaded machine): screenshots are
# read until the words below show, at most 20 times.
for attempt in $(seq 1 20); do
    screen
    cp "$WORK/screen.png" "$WORK/wizard_screen.png"
    crop "$WORK/wizard.png" "$DL" "$DT" $((DR - DL)) $((DB - DT))
    convert "$WORK/wizard.png" -resize 200% "$WORK/wizard2.png"
    OMP_THREAD_LIMIT=1 tesseract "$WORK/wizard2.png" - 2>/dev/null >"$WORK/ocr.txt"
    grep -q "Apply settings" "$WORK/ocr.txt" && grep -q 'Add files' "$WORK/ocr.txt" &&
        grep -q 'red.png' "$WORK/ocr.txt" && break
done
check "the wizard reads 'Apply settings' ($(tr '\n' ' ' <"$WORK/ocr.txt" | cut -c1-200))" \
    grep -q "Apply settings" "$WORK/ocr.txt"
check "the wizard reads 'Add files' and the pictures' names ($(tr '\n' ' ' <"$WORK/ocr.txt" | cut -c1-300))" \
    bash -c "grep -q 'Add files' '$WORK/ocr.txt' && grep -q 'red.png' '$WORK/ocr.txt'"
# The templates tree on its own: its rows carry pictures before the names, and under the dark
# command-bar styles it is drawn light on dark (read as dark on light).
read -r TL TT TR TB < <(wizard | jq -r '.. | objects | select(.class? == "XTPReport") | .rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"' | head -1)
check "the templates tree is on screen ($TL $TT $TR $TB)" test -n "${TB:-}"
crop "$WORK/tree.png" "$TL" "$TT" $((TR - TL)) $((TB - TT))
INVERT=
[ "$(convert "$WORK/tree.png" -colorspace gray -format '%[fx:mean < 0.5]' info:)" = 1 ] && INVERT=-negate
convert "$WORK/tree.png" $INVERT -resize 300% "$WORK/tree3.png"
TREE_OCR=$(OMP_THREAD_LIMIT=1 tesseract "$WORK/tree3.png" - 2>/dev/null | tr '\n' ' ')
check "the templates tree reads the folder and the template ($TREE_OCR)" \
    bash -c "grep -q 'Transitions' <<<'$TREE_OCR' && grep -q 'Cross' <<<'$TREE_OCR'"
# The strip's first row of frames shows the pictures (not a blank box).
read -r SL ST SR SB < <(wizard | jq -r '.. | objects | select(.ctrl? == 2305) | .rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"' | head -1)
check "the strip is on screen ($SL $ST $SR $SB)" test -n "${SB:-}"
crop "$WORK/strip.png" "$SL" "$ST" $((SR - SL)) 100
check "the strip is not blank ($(deviation "$WORK/strip.png"))" above "$(deviation "$WORK/strip.png")" 0.05
check "the strip shows the red picture ($(near "$WORK/strip.png" '#ff0000' 10%) pixels)" \
    above "$(near "$WORK/strip.png" '#ff0000' 10%)" 500
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/file_wizard.png"
# A click on the second frame previews it above the strip: the blue picture, paused.
STRIP=$(wizard | jq -r '.. | objects | select(.ctrl? == 2305) | .id' | head -1)
drive click "$STRIP" 236 40 >/dev/null
VIDEO=$(drive dump ui | jq -c '[.. | objects | select(.class? == "CPreviewFileWizardVideo")][0].rect')
check "the wizard's preview page is listed ($VIDEO)" test -n "$VIDEO" -a "$VIDEO" != null
read -r VL VT VR VB < <(echo "$VIDEO" | jq -r 'map(tostring) | join(" ")')
BLUE=0
for _ in $(seq 1 100); do
    drive settle >/dev/null
    import -window root -crop "$((VR - VL))x$((VB - VT))+$VL+$VT" +repage "$WORK/frame_preview.png"
    above "$(near "$WORK/frame_preview.png" '#0000ff' 12%)" $(((VR - VL) * (VB - VT) / 6)) && BLUE=1 && break
done
check_eq "the chosen frame's picture in the preview" 1 "$BLUE"
check "and no red of the first frame" test "$(near "$WORK/frame_preview.png" '#ff0000' 12%)" -lt 50
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/frame_preview.png" "$SCENARIO_KEEP/" && import -window root "$SCENARIO_KEEP/wizard_preview.png"
# Escape does not cancel this wizard; its Cancel button leaves the scene as it was.
drive key 0x1B >/dev/null
drive settle >/dev/null
check_eq "Escape: the scene as before" "$BEFORE" "$(state)"
check "Escape: the wizard stays" test -n "$(drive dump ui | jq -r '.. | objects | select(.text? == "Files sequence wizard") | .id' | head -1)"
drive click "$(wizard_control "Cancel")" 10 10 >/dev/null
drive settle >/dev/null
check_eq "Cancel: the scene as before" "$BEFORE" "$(state)"
check_eq "Cancel: no wizard left" "" "$(drive dump ui | jq -r '.. | objects | select(.text? == "Files sequence wizard") | .id' | head -1)"

# The catalogue's transition template: the answered wizard puts it between the pictures; the pictures overlap by its default second and a closing
# rectangle takes the last mix-out; one Ctrl+Z takes the sequence away.
BEFORE=$(state)
drive answer modal CFileWizardNew 1 "{\"files\": [\"$WORK/data/red.png\", \"$WORK/data/blue.png\", \"$WORK/data/green.png\"], \"duration\": 4000, \"transitions\": 1, \"transition\": \"tr-cross\"}" \
    >/dev/null || fail "answer with transitions"
drive command 22150 >/dev/null || fail "slideshow with transitions"
drive settle >/dev/null
MODEL=$(drive dump model)
F=$((4 * RATE)) S=$RATE
SEQ=$(echo "$MODEL" | jq -r '[.objects[] | select(.class == 31 or .class == 11)] | (map(.start) | min) as $o
    | sort_by(.start) | map("\(.start - $o)+\(.duration) \(.mix[0])/\(.mix[1]) \(.class)") | join("|")')
check_eq "overlapping pictures, then the closing rectangle" \
    "0+$F 0/$S 31|$((F - S))+$F $S/$S 31|$((2 * F - 2 * S))+$F $S/$S 31|$((3 * F - 3 * S))+$((S + 1)) $S/0 11" "$SEQ"
drive click "$WND" 2 2 >/dev/null
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z: the whole sequence gone" "$BEFORE" "$(state)"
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

# The older wizard with the transition scene of the user's transitions folder (listed after the
# program's own transitions): the sprite's two parts overlap by the scene's 20 frames; edited
# again without new transitions they stay joined.
SHIPPED=$(find "$(dirname "$QUILLCUT")/Templates/Transitions" -maxdepth 1 -name '*.vproj' 2>/dev/null |
    wc -l)
drive select "$SPRITE" >/dev/null
drive settle >/dev/null
drive answer modal CFileWizardOld 1 "{\"transitions\": 1, \"transition\": [$SHIPPED, 0]}" >/dev/null ||
    fail "answer the older wizard with a transition"
drive grid button '".../Edit by using the wizard"' 0 >/dev/null
drive settle >/dev/null
check_eq "the parts joined by the transition scene" "0 25 33|5 25 33" "$(parts)"
drive select "$SPRITE" >/dev/null
drive settle >/dev/null
drive answer modal CFileWizardOld 1 '{}' >/dev/null || fail "answer the older wizard again"
drive grid button '".../Edit by using the wizard"' 0 >/dev/null
drive settle >/dev/null
check_eq "edited again: still joined" "0 25 33|5 25 33" "$(parts)"
screen
cp "$WORK/screen.png" "$WORK/sequence_joined.png"
# Unanswered, the transitions page plays the chosen transition scene in its preview page beside
# the list: the scene's green rectangle (its first 40 frames) or magenta ellipse is on the screen.
drive select "$SPRITE" >/dev/null
drive settle >/dev/null
drive grid button '".../Edit by using the wizard"' 0 >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
check "the older wizard is open" grep -q "CFileWizardOld" <(echo "$UI" | json '.modals[-1].class')
VIDEO=$(echo "$UI" | jq -c '[.. | objects | select(.class? == "CPreviewFileWizardVideo")][0].rect')
check "the transitions page's preview is listed ($VIDEO)" test -n "$VIDEO" -a "$VIDEO" != null
read -r VL VT VR VB < <(echo "$VIDEO" | jq -r 'map(tostring) | join(" ")')
SHOWN=0
for _ in $(seq 1 100); do
    drive settle >/dev/null
    import -window root -crop "$((VR - VL))x$((VB - VT))+$VL+$VT" +repage "$WORK/transition_preview.png"
    if above "$(near "$WORK/transition_preview.png" '#00ff00' 15%)" $(((VR - VL) * (VB - VT) / 4)) ||
        above "$(near "$WORK/transition_preview.png" '#ff00ff' 15%)" $(((VR - VL) * (VB - VT) / 8)); then
        SHOWN=1
        break
    fi
done
check_eq "the preview plays the transition scene" 1 "$SHOWN"
screen
cp "$WORK/screen.png" "$WORK/older_wizard.png"
drive key 27 >/dev/null
drive settle >/dev/null
check_eq "Escape leaves the parts as they were" "0 25 33|5 25 33" "$(parts)"
quit
scenario_end editor_wizard
