#!/bin/bash
# The scene window under Xvfb: the current scene's paper on screen in its own colour inside the
# canvas, another scene chosen in the projects explorer, the zoom toolbar shown by its command,
# and a second instance's project taken over.
#
# usage: scene_window.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
# The mean colour of an image as "r g b" (0 to 1).
mean() { convert "$1" -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:; }
# Whether "r g b" lies within 0.05 of the colour given.
close_to() { awk -v c="$1" -v e="$2" 'BEGIN { split(c, a, " "); split(e, b, " ");
    for (i = 1; i <= 3; i++) { d = a[i] - b[i]; if (d < -0.05 || d > 0.05) exit 1 } }'; }
# Crops a rectangle [l, t, r, b] of the screen shot into FILE.
crop_rect() { read -r L T R B < <(echo "$2" | json '"\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    crop "$1" "$L" "$T" "$((R - L))" "$((B - T))"; }

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
UI=$(drive dump ui)
check "scene window shown" test "$(echo "$UI" | json '.scene_window.visible')" = true
check "current scene A" test "$(drive dump model | json '[.scenes[] | select(.current)][0].name')" = A
check_eq "toolbars" "22100 true|22101 true|22102 true|22103 true|22104 false" \
    "$(echo "$UI" | json '[.scene_window.toolbars[] | "\(.id) \(.visible)"] | join("|")')"
screen
PAPER=$(echo "$UI" | json '.scene_window.paper')
CANVAS=$(echo "$UI" | json '.scene_window.canvas')
crop_rect "$WORK/paper_a.png" "$PAPER"
crop_rect "$WORK/canvas.png" "$CANVAS"
check "paper of scene A is red ($(mean "$WORK/paper_a.png"))" close_to "$(mean "$WORK/paper_a.png")" "1 0 0"
check "canvas shows paper and margins" above "$(deviation "$WORK/canvas.png")" 0.05

# Scene "C:1" from the projects explorer (the tree's fourth item).
drive control 110 select 3 >/dev/null || fail "explorer selects C:1"
drive settle >/dev/null
UI=$(drive dump ui)
screen
crop_rect "$WORK/paper_c.png" "$(echo "$UI" | json '.scene_window.paper')"
check "paper of scene C:1 is blue" close_to "$(mean "$WORK/paper_c.png")" "0 0 1"

# The toolbar toggles carry the toolbars' state.
check_eq "zoom toolbar unchecked while hidden" 0 "$(drive update 22104 | json .checked)"
check_eq "editing toolbar checked" 1 "$(drive update 22101 | json .checked)"
drive command 22104 >/dev/null
drive settle >/dev/null
check "zoom toolbar shown" \
    test "$(drive dump ui | json '[.scene_window.toolbars[] | select(.id == 22104)][0].visible')" = true
check_eq "zoom toolbar checked" 1 "$(drive update 22104 | json .checked)"
# The slider's left end zooms out to about 10 %.
read -r BAR BX BY < <(drive dump ui | json '.scene_window.toolbars[] | select(.id == 22104) |
    (.buttons | index(22112)) as $i | "\(.window) \(.rects[$i][0] + 1) \((.rects[$i][1] + .rects[$i][3]) / 2 | floor)"')
drive click "$BAR" "$BX" "$BY" >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
check "slider zoomed out ($(echo "$UI" | json .scene_window.zoom))" \
    test "$(echo "$UI" | json '.scene_window.zoom < 20')" = true
import -window root "$WORK/zoomed.png"
check "paper follows the zoom" \
    test "$(echo "$UI" | json '.scene_window.paper | (.[2] - .[0]) < 64')" = true
check_eq "status bar shows the zoom" "$(echo "$UI" | json '"\(.scene_window.zoom)%"')" \
    "$(echo "$UI" | json '.status.panes[] | select(.id == 22111) | .text')"

# "Show grid" clicked on the paper toolbar flips its setting and saves it at once.
read -r BAR BX BY < <(drive dump ui | json '.scene_window.toolbars[] | select(.id == 22102) |
    (.buttons | index(22085)) as $i | "\(.window) \((.rects[$i][0] + .rects[$i][2]) / 2 | floor) \((.rects[$i][1] + .rects[$i][3]) / 2 | floor)"')
drive click "$BAR" "$BX" "$BY" >/dev/null
drive settle >/dev/null
check "grid setting saved" test "$(jq -r '[.. | objects | select(has("ShowGrid")) | .ShowGrid.data][0]' "$HIVE")" = 1

timeout 30 "$QUILLCUT" "$WORK/data/background.vproj" >"$WORK/second.log" 2>&1
check "second instance exits 0" test $? = 0
check "hand-over answered 2 (opened)" grep -aq "Hand-over project:" <(cat "$LOGS"/*)
stop
check "the preview player was made" test -z "$(grep -a "Create interface fail: 0x80040154" "$LOGS"/*)"
scenario_end scene_window
