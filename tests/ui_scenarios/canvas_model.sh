#!/bin/bash
# The scene canvas under Xvfb: its scroll ranges and paper origin at 500 % and 100 %, what a point
# hits before and after the small clip is selected (hit code and cursor), read through the
# automation channel's "dump canvas", "hit" and "select" requests.
#
# usage: canvas_model.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/objects.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers ($CANVAS)" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
check_eq "paper" "320 240" "$(echo "$CANVAS" | json '.canvas.paper | "\(.[0]) \(.[1])"')"
check_eq "two objects" 2 "$(echo "$CANVAS" | json '.canvas.objects | length')"
# The small clip: the object whose rectangle is 160 x 120 at (80, 60).
SMALL=$(echo "$CANVAS" | json '.canvas.objects[] | select(.rect == [80,60,240,180]) | .id')
check "small clip found" test -n "$SMALL"

# 500 %: the slider at its end.
drive control 22112 set-pos 1000 >/dev/null || fail "zoom slider"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check_eq "zoom 5" 5 "$(echo "$CANVAS" | json .canvas.zoom)"
check_eq "horizontal range, origin, enabled" "0 1664 32 true" \
    "$(echo "$CANVAS" | json '.canvas.horz | "\(.min) \(.max) \(.origin) \(.enabled)"')"
check_eq "vertical range, origin, enabled" "0 1248 24 true" \
    "$(echo "$CANVAS" | json '.canvas.vert | "\(.min) \(.max) \(.origin) \(.enabled)"')"
# The canvas's bars are the bar controls of the view that hosts it: enabled in the window tree.
HBAR=$(echo "$CANVAS" | json .canvas.horz.control)
VBAR=$(echo "$CANVAS" | json .canvas.vert.control)
check "two bar controls ($HBAR, $VBAR)" test "$HBAR" -gt 0 -a "$VBAR" -gt 0 -a "$HBAR" != "$VBAR"
bars_enabled() {
    drive dump ui | jq -r --argjson h "$HBAR" --argjson v "$VBAR" \
        '"\([.. | objects | select(.id? == $h)][0].enabled) \([.. | objects | select(.id? == $v)][0].enabled)"'
}
check_eq "both bar controls enabled in the window tree" "true true" "$(bars_enabled)"
read -r CW CH < <(echo "$CANVAS" | json '.canvas.client | "\(.[0]) \(.[1])"')
check "client smaller than both totals" test "$CW" -lt 1664 -a "$CH" -lt 1248
screen
cp "$WORK/screen.png" "$WORK/zoom500.png"

# 100 %: the bars disabled, the paper centred.
drive control 22112 set-pos 500 >/dev/null || fail "zoom slider"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check_eq "zoom 1" 1 "$(echo "$CANVAS" | json .canvas.zoom)"
check_eq "bars disabled" "false false" \
    "$(echo "$CANVAS" | json '"\(.canvas.horz.enabled) \(.canvas.vert.enabled)"')"
check_eq "both bar controls disabled in the window tree" "false false" "$(bars_enabled)"
read -r CW CH < <(echo "$CANVAS" | json '.canvas.client | "\(.[0]) \(.[1])"')
check_eq "paper origin centred in $CW x $CH" "$(((CW - 320) / 2)) $(((CH - 240) / 2))" \
    "$(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')"
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$SMALL" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
CX=$(((L + R) / 2)) CY=$(((T + B) / 2))
hit() { drive hit "$WND" "$1" "$2" | json '"\(.id) \(.code) \(.cursor)"'; }
check_eq "unselected clip: its id, body, no cursor" "$SMALL 1 None" "$(hit $CX $CY)"
check_eq "nothing selected" "" "$(drive dump canvas | json '.canvas.selection | join(",")')"

drive select "$SMALL" >/dev/null || fail "select"
check_eq "selection" "$SMALL" "$(drive dump canvas | json '.canvas.selection | join(",")')"
check_eq "centre of the selected clip" "$SMALL 1 SizeAll" "$(hit $CX $CY)"
check_eq "top-left corner" "$SMALL 2 SizeNWSE" "$(hit $L $T)"
check_eq "middle of the top edge" "$SMALL 3 SizeNS" "$(hit $CX $T)"
# Above and left of the top-left marker by one and a half marker sizes: the rotation zone.
RES=$(drive hit "$WND" $((L - 12)) $((T - 12)))
check_eq "rotation zone ($RES)" "$SMALL 12 Resource" "$(echo "$RES" | json '"\(.id) \(.code) \(.cursor)"')"
check "rotation cursor resource 310-317" \
    test "$(echo "$RES" | json '.resource >= 310 and .resource <= 317')" = true
check "unknown object refused" test "$(drive select 999999 | json .ok)" = false
check "a window that is not the canvas refused" test "$(drive hit 1 0 0 | json .ok)" = false
screen
cp "$WORK/screen.png" "$WORK/selected.png"
quit
scenario_end canvas_model
