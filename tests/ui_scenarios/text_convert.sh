#!/bin/bash
# A text converted into a free shape along its outline, opened in the running program under Xvfb:
# the shape and every control point of the "o" are objects of the scene (the points under the
# shape), the text is hidden, and the canvas draws the ring of the "o" where the text was.
#
# usage: text_convert.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture text-o-shape "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/text-o-shape.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
SHAPE=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 13)][0].id')
check "one free shape ($SHAPE)" test "$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 13)] | length')" = 1
POINTS=$(echo "$CANVAS" | jq -r --argjson id "$SHAPE" \
    '[.canvas.objects[] | select(.class == 101 and .parent == $id)] | length')
check "the outline's points are objects under the shape ($POINTS)" test "$POINTS" -gt 40
check_eq "the text is hidden" false "$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 36)][0].visible')"
# The ring: dark ink inside the shape's rectangle, a light hole in its middle.
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$SHAPE" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$WND" "$WORK/canvas.png" >/dev/null || fail "render"
[ -n "${TEXT_CONVERT_KEEP:-}" ] && cp "$WORK/canvas.png" "$TEXT_CONVERT_KEEP/"
mean() { convert "$WORK/canvas.png" -crop "$3x$4+$1+$2" +repage -colorspace gray -format "%[fx:mean]" info:; }
W=$((R - L)) H=$((B - T))
check "the canvas draws the text's shape" test "$(echo "$(mean "$L" "$T" "$W" "$H") < 0.85" | bc)" = 1
check "its hole stays light" test "$(echo "$(mean $((L + W * 2 / 5)) $((T + H * 2 / 5)) $((W / 5)) $((H / 5))) > 0.8" | bc)" = 1
quit
check "no assertion in the log" test -z "$(grep -ai "assert" "$LOGS"/* "$WORK/out.log")"

if [ "$failures" != 0 ]; then
    echo "--- program output"
    grep -v "Gtk-WARNING" "$WORK/out.log" | tail -20
    exit 1
fi
echo "text_convert: all checks passed"
