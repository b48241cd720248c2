#!/bin/bash
# The text object in the running program under Xvfb: the project's "Hello" is listed with its text,
# its settings show in the properties window (brush, binding without its children), a double click
# edits it on the canvas (its edit frame shows without handles), typing goes in at the caret,
# Ctrl+A and Ctrl+C put the text on the desktop's clipboard in the text engine's own format and as
# plain text, Escape ends editing, a solid brush fills the box off the glyphs on the canvas and
# undo takes it away again.
#
# usage: text_object.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture text-hello "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/text-hello.vproj"
drive settle >/dev/null
MODEL=$(drive dump model)
ID=$(echo "$MODEL" | json '.objects[] | select(.class == 36) | .id')
check "one text object" test -n "$ID"
check_eq "its text" "Hello" "$(echo "$MODEL" | json ".objects[] | select(.id == ${ID:-0}) | .text")"
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "${ID:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
object() { drive dump canvas | json ".canvas.objects[] | select(.id == $ID) | $1"; }

drive select "$ID" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
rows() { echo "$GRID" | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")]"; }
check "grid shows the text object's settings" \
    test "$(echo "$GRID" | json '[.grid.rows[] | select(.category) | .caption] | index("Text object settings")')" != null
check_eq "a brush row" 1 "$(rows Brush | jq length)"
check_eq "a binding row" 1 "$(rows "Binding with polyline" | jq length)"
check_eq "no binding children shown" "" "$(rows "Binding with polyline" |
    json '[.[0].children[] | recurse(.children[]) | select(.hidden | not) | .caption] | join("|")')"

# Editing on the canvas: a double click on the text, then Shift+A types at the caret.
drive click "$WND" "$(((L + R) / 2))" "$(((T + B) / 2))" double >/dev/null
drive settle >/dev/null
check_eq "editing" true "$(object .editing)"
# While editing the text shows its edit frame: the outline without handles (the top-left
# handle's black inside is not there); once editing ends the selection frame has it again.
pixel() { convert "$WORK/canvas.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
corner() {
    read -r L T R B < <(drive dump canvas | jq -r --argjson id "${ID:-0}" \
        '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    pixel "$((L + 2))" "$((T + 2))"
}
EDITING_CORNER=$(corner)
cp "$WORK/canvas.png" "$WORK/edit_frame.png"
check "no handle while editing (corner $EDITING_CORNER)" test "$EDITING_CORNER" != "0 0 0"
drive key 0x41 shift >/dev/null
drive settle >/dev/null
TEXT=$(object .text)
check "an A typed ($TEXT)" test "$(echo "$TEXT" | tr -cd A | wc -c)" = 1
# Ctrl+A and Ctrl+C: the desktop's clipboard holds the text both ways.
drive key 0x41 ctrl >/dev/null
drive key 0x43 ctrl >/dev/null
drive settle >/dev/null
OWN=$(xclip -selection clipboard -t ZarnikEditContainer -o 2>/dev/null | tr -d '\0')
check "own format starts with F06 (${OWN:0:12})" test "${OWN:0:3}" = F06
check_eq "plain text on the clipboard" "$TEXT" "$(xclip -selection clipboard -t UTF8_STRING -o)"
drive key 0x1B >/dev/null
drive settle >/dev/null
check_eq "editing ended" false "$(object .editing)"
check_eq "the text stays" "$TEXT" "$(object .text)"
check_eq "the selection frame's handle is back" "0 0 0" "$(corner)"

# A solid brush: the box off the glyphs takes the brush colour; undo takes it away.
box() {
    # The ribbon's Font group shows while the text is selected: the canvas moved.
    read -r L T R B < <(drive dump canvas | jq -r --argjson id "${ID:-0}" \
        '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    # 4 px in: the selection handles reach 3 px into the box.
    convert "$WORK/canvas.png" -crop "$((R - L - 8))x$((B - T - 8))+$((L + 4))+$((T + 4))" +repage "$1"
}
white() { near "$1" '#ffffff' 10%; }
drive select "$ID" >/dev/null
drive settle >/dev/null
box "$WORK/before.png"
BEFORE=$(white "$WORK/before.png")
check "white around the glyphs before ($BEFORE px)" above "$BEFORE" 1000
check "brush set" \
    test "$(drive grid set '"Text object settings/Brush"' Solid | json .ok)" = true
drive settle >/dev/null
box "$WORK/solid.png"
SOLID=$(white "$WORK/solid.png")
check "the brush fills the box ($SOLID px still white)" test "$SOLID" -lt 50
# The grid holds the keyboard after the change: the undo key goes to the canvas itself.
drive click "$WND" "$(((L + R) / 2))" "$(((T + B) / 2))" >/dev/null
drive settle >/dev/null
drive key 0x5A ctrl to "$WND" >/dev/null
drive settle >/dev/null
box "$WORK/undone.png"
UNDONE=$(white "$WORK/undone.png")
check "undone: white again ($UNDONE px)" above "$UNDONE" 1000
screen
quit
scenario_end text_object
