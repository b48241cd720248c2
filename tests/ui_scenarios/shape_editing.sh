#!/bin/bash
# Shape editing in the running program under Xvfb: the rounded rectangle's "Round size" set in the
# properties window changes its corners on the canvas and undo brings them back; the gradient
# rectangle's vector shown through its row, its end handle hit and dragged to the left ends the
# ramp earlier, and undo restores the ramp; a point of the selected triangle dragged with Ctrl,
# also once the triangle is turned (picked and moved where it is shown).
#
# usage: shape_editing.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture shapes "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/shapes.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers ($CANVAS)" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
id_at() { echo "$CANVAS" | json ".canvas.objects[] | select(.rect == $1) | .id"; }
ROUNDED=$(id_at "[20,20,140,100]")
RAMP=$(id_at "[160,180,300,230]")
TRIANGLE=$(id_at "[20,130,140,225]")
check "the fixture's shapes are on the canvas ($ROUNDED $RAMP $TRIANGLE)" \
    test -n "$ROUNDED" -a -n "$RAMP" -a -n "$TRIANGLE"
client() { # client ID → "L T R B" of the object in the canvas window
    drive dump canvas | jq -r --argjson id "$1" \
        '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"'
}
# shot ID FILE: the canvas rendered, cropped to the object.
shot() {
    local l t r b
    read -r l t r b < <(client "$1")
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage "$2"
}
ae() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }

# The round size.
drive select "$ROUNDED" >/dev/null || fail "select"
drive settle >/dev/null
check_eq "rectangle category" "Rectangle object settings" \
    "$(drive dump grid | json '[.grid.rows[] | select(.category) | .caption] | last')"
check_eq "round size shown" "12; 12" "$(row "Round size" .value)"
shot "$ROUNDED" "$WORK/round_before.png"
check "round size set" test "$(drive grid set '"Rectangle object settings/Round size"' '40; 40' \
    | json .ok)" = true
drive settle >/dev/null
shot "$ROUNDED" "$WORK/round_after.png"
check "the corners changed ($(ae "$WORK/round_before.png" "$WORK/round_after.png") px)" \
    above "$(ae "$WORK/round_before.png" "$WORK/round_after.png")" 0
drive command 22060 >/dev/null
drive settle >/dev/null
shot "$ROUNDED" "$WORK/round_undone.png"
check_eq "undo restores the corners" 0 "$(ae "$WORK/round_before.png" "$WORK/round_undone.png")"

# The gradient vector.
drive select "$RAMP" >/dev/null
drive settle >/dev/null
shot "$RAMP" "$WORK/ramp_before.png"
check "vector shown" test "$(drive grid button '".../Brush/Show gradient vector"' 0 | json .ok)" = true
drive settle >/dev/null
read -r L T R B < <(client "$RAMP")
# The relative vector ends at the rectangle's bottom-right corner: 2 px inside it.
HIT=$(drive hit "$WND" $((R - 2)) $((B - 2)))
check_eq "the end handle is hit ($HIT)" 10 "$(echo "$HIT" | json .code)"
drive drag "$WND" $((R - 2)) $((B - 2)) $((R - 62)) $((B - 2)) >/dev/null
drive settle >/dev/null
shot "$RAMP" "$WORK/ramp_after.png"
column() { convert "$1" -crop "1x$((B - T))+$(((R - L) * 8 / 10))+0" -colorspace gray \
    -format "%[fx:mean]" info:; }
BEFORE=$(column "$WORK/ramp_before.png") AFTER=$(column "$WORK/ramp_after.png")
check "the ramp ends earlier (column at 80 %: $BEFORE → $AFTER)" \
    awk -v a="$AFTER" -v b="$BEFORE" 'BEGIN { exit !(a < b - 0.05) }'
drive command 22060 >/dev/null
drive settle >/dev/null
shot "$RAMP" "$WORK/ramp_undone.png"
check_eq "undo restores the ramp" 0 "$(ae "$WORK/ramp_before.png" "$WORK/ramp_undone.png")"

# A point of the selected triangle: the frame's handle over it wins unless Ctrl is held; dragged
# with Ctrl the lower point moves down and the rectangle follows the points.
drive select "$TRIANGLE" >/dev/null
drive settle >/dev/null
read -r L T R B < <(client "$TRIANGLE")
X=$(((L + R) / 2))
CODE=$(drive hit "$WND" "$X" "$((B - 1))" | json .code)
check "the frame's handle wins without Ctrl (code $CODE)" test "$CODE" -ge 2 -a "$CODE" != 10
drive drag "$WND" "$X" "$((B - 1))" "$X" "$((B + 19))" ctrl >/dev/null
drive settle >/dev/null
read -r L2 T2 R2 B2 < <(client "$TRIANGLE")
# The moved point snaps to the alignment lines of the objects around it, so it may stop a few
# pixels short of the pointer.
check "the triangle grew by the point's travel on screen ($B → $B2)" \
    test "$L2 $T2 $R2" = "$L $T $R" -a $((B2 - B)) -ge 15 -a $((B2 - B)) -le 21
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "undo puts the point back" "[20,130,140,225]" \
    "$(drive dump canvas | jq -c --argjson id "$TRIANGLE" '.canvas.objects[] | select(.id == $id) | .rect')"

# The triangle turned by about 90 degrees through the rotation zone of its top-right handle: its
# lower point (80, 225) is then shown turned about the centre (80, 177.5), near (32.5, 177.5), and
# a Ctrl-drag from there picks that point (not the frame's handle there) and moves it with the
# mouse on the screen: 20 px left there is about 10.8 canvas units down in the unturned shape.
point_rect() { drive dump model | jq -c --argjson id "$1" '.objects[] | select(.id == $id) | .rect'; }
APEX=$(drive dump model | jq --argjson id "$TRIANGLE" \
    '[.objects[] | select(.parent == $id and .rect == [80,225,80,225]) | .id][0]')
check "the lower point is found ($APEX)" test "$APEX" != null
read -r L T R B < <(client "$TRIANGLE")
CX=$(((L + R) / 2)) CY=$(((T + B) / 2))
check_eq "the rotation zone past the top-right handle" 14 \
    "$(drive hit "$WND" $((R + 10)) $((T - 10)) | json .code)"
read -r EX EY < <(awk -v x=$((R + 10 - CX)) -v y=$((T - 10 - CY)) -v cx=$CX -v cy=$CY \
    'BEGIN { printf "%d %d", cx - y, cy + x }')
drive drag "$WND" $((R + 10)) $((T - 10)) "$EX" "$EY" >/dev/null
drive settle >/dev/null
ANGLE=$(drive dump model | jq --argjson id "$TRIANGLE" '.objects[] | select(.id == $id) | .RotateAngle')
check "turned by about 90 degrees ($ANGLE)" test "$ANGLE" -gt 8900 -a "$ANGLE" -lt 9100
read -r SX SY < <(awk -v a="$ANGLE" -v l="$L" -v r="$R" -v t="$T" -v b="$B" 'BEGIN {
    th = a / 100 * atan2(0, -1) / 180; dx = 0; dy = 225 - 177.5
    x = 80 + dx * cos(th) - dy * sin(th); y = 177.5 + dx * sin(th) + dy * cos(th)
    printf "%d %d", l + (x - 20) * (r - l) / 120 + 0.5, t + (y - 130) * (b - t) / 95 + 0.5 }')
screen
cp "$WORK/screen.png" "$WORK/turned_before.png"
drive drag "$WND" "$SX" "$SY" $((SX - 20)) "$SY" ctrl >/dev/null
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/turned_after.png"
# Where the moved point is shown now: turned about the centre of the refitted rectangle.
MOVED=$(point_rect "$APEX")
FITTED=$(drive dump canvas | jq -c --argjson id "$TRIANGLE" '.canvas.objects[] | select(.id == $id) | .rect')
read -r NX NY < <(jq -rn --argjson p "$MOVED" --argjson f "$FITTED" --argjson a "$ANGLE" \
    --argjson l "$L" --argjson r "$R" --argjson t "$T" --argjson b "$B" '
    ($a / 100 * 3.141592653589793 / 180) as $th | (($f[0] + $f[2]) / 2) as $cx |
    (($f[1] + $f[3]) / 2) as $cy | ($p[0] - $cx) as $dx | ($p[1] - $cy) as $dy |
    "\($l + ($cx + $dx * ($th | cos) - $dy * ($th | sin) - 20) * ($r - $l) / 120)
     \($t + ($cy + $dx * ($th | sin) + $dy * ($th | cos) - 130) * ($b - $t) / 95)"' | tr '\n' ' ')
check "the turned point follows the mouse on the screen ($MOVED in $FITTED: $SX,$SY → $NX,$NY)" \
    awk -v x="$NX" -v y="$NY" -v ex=$((SX - 20)) -v ey="$SY" \
    'BEGIN { exit !((x - ex) ^ 2 + (y - ey) ^ 2 < 4) }'
check "the point moved in the shape's own space" test "$MOVED" != "[80,225,80,225]"
drive command 22060 >/dev/null
drive settle >/dev/null
check_eq "undo puts the turned point back" "[80,225,80,225]" "$(point_rect "$APEX")"
check_eq "the turn stays" "$ANGLE" \
    "$(drive dump model | jq --argjson id "$TRIANGLE" '.objects[] | select(.id == $id) | .RotateAngle')"
screen
quit
scenario_end shape_editing
