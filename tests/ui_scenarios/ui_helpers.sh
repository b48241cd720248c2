#!/bin/bash
# Popup messages, the level meter and the search edit in the running program under Xvfb, brought
# on screen with the automation channel's "show" request and checked on the X server, in
# screenshots and through "dump ui".
#
# usage: ui_helpers.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"

start
# ---- popups ----
check "popup shown" test "$(drive show popup 30000 0 0 'Export finished|The video was written.' | json .popups)" = 1
drive settle >/dev/null
UI=$(drive dump ui)
P0=$(echo "$UI" | jq -c '.popups.open[0]')
read -r WL WT WR WB < <(echo "$UI" | json '.popups.work_area | map(tostring) | join(" ")')
read -r L T R B < <(echo "$P0" | json '.rect | map(tostring) | join(" ")')
# The bottom-right corner of the work area, 8 pixels in.
check_eq "popup right edge" $((WR - 8)) "$R"
check_eq "popup bottom edge" $((WB - 8)) "$B"
check_eq "popup state" shown "$(echo "$P0" | json .state)"
# The X server has the popup's window where the program put it.
PID0=$(echo "$P0" | json .id)
GEOM=$(xwininfo -root -tree | awk -v w=$((R - L)) -v h=$((B - T)) -v x="$L" -v y="$T" \
    '$0 ~ (w "x" h "\\+" x "\\+" y) { print "found"; exit }')
check_eq "popup window on the X server at its rectangle" found "$GEOM"
screen
crop "$WORK/popup.png" "$L" "$T" $((R - L)) $((B - T))
check "popup not blank" above "$(deviation "$WORK/popup.png")" 0.1
convert "$WORK/popup.png" -resize 300% -negate "$WORK/popup3.png"
check "popup reads its caption" grep -q "Export finished" \
    <(OMP_THREAD_LIMIT=1 tesseract "$WORK/popup3.png" - --psm 6 2>/dev/null)

# The same text within its display time is not shown again; another text stacks above.
check_eq "duplicate dropped" 1 "$(drive show popup 30000 0 0 'Export finished|The video was written.' | json .popups)"
check_eq "second text stacked" 2 "$(drive show popup 30000 0 0 'Fonts & <colours>|a < b & c' | json .popups)"
drive settle >/dev/null
P1=$(drive dump ui | jq -c '.popups.open[1]')
check "stacked above the first" test "$(echo "$P1" | json .rect[3])" -le "$T"
check_eq "stacked on the same right edge" "$R" "$(echo "$P1" | json .rect[2])"
# Markup characters in caption and text still show (as plain text).
check_eq "caption with & and <" "Fonts & <colours>" "$(echo "$P1" | json .caption)"
check_eq "text with & and <" "a < b & c" "$(echo "$P1" | json .text)"
# A program message with the popup flag reaches the popup handler (string 21150 "Position").
check_eq "message shown as a popup" 3 "$(drive show message 21150 0x2001 | json .popups)"
check_eq "message text" Position "$(drive dump ui | json '.popups.open[2].text')"
# The close link closes its popup (and only that one).
read -r X Y < <(echo "$P0" | json '"\((.link_rect[0] + .link_rect[2]) / 2 | floor) \((.link_rect[1] + .link_rect[3]) / 2 | floor)"')
drive click "$PID0" "$X" "$Y" >/dev/null
drive settle >/dev/null
check_eq "close link closes the first popup" "1 2" \
    "$(drive dump ui | json '[.popups.open[].tag | tostring] | join(" ")')"

# ---- level meter ----
METER=$(drive show meter 1,0.4 0.85,0.5 | json .id)
check "meter shown" test -n "$METER"
drive settle >/dev/null
read -r L T R B < <(drive dump ui | json '.showcase.meter.bars | map(tostring) | join(" ")')
HALF=$(((R - L) / 2))
meter_crops() {
    screen
    crop "$WORK/left.png" "$L" "$T" "$HALF" $((B - T))
    crop "$WORK/right.png" $((L + HALF)) "$T" "$HALF" $((B - T))
}
meter_crops
check "level 1 shows the red top" above "$(near "$WORK/left.png" '#ff0000' 25%)" 0
check "level 0.4 shows no red" test "$(near "$WORK/right.png" '#ff0000' 25%)" = 0
check "level 0.4 shows green" above "$(near "$WORK/right.png" '#00d080' 30%)" 100
check "peak 0.5 drawn yellow" above "$(near "$WORK/right.png" '#ffff00' 20%)" 0
drive show meter 0.4,0.4 >/dev/null
drive settle >/dev/null
meter_crops
check "no peaks: no yellow" test "$(near "$WORK/right.png" '#ffff00' 20%)" = 0
# Levels out of range are clamped: NaN and -0.5 give nothing, 1.7 a full bar.
drive show meter nan,1.7 -0.5,2 >/dev/null
check_eq "still answering after NaN levels" true "$(drive ready | json .ready)"
meter_crops
check "NaN level draws no bar" test "$(near "$WORK/left.png" '#00d080' 30%)" = 0
check "1.7 drawn as a full bar" above "$(near "$WORK/right.png" '#ff0000' 25%)" 0

# ---- search edit ----
SEARCH=$(drive show search 'Search objects')
EDIT=$(echo "$SEARCH" | json .edit)
BUTTON=$(echo "$SEARCH" | json .button)
drive settle >/dev/null
S=$(drive dump ui | jq -c .showcase.search)
check_eq "cue shown while empty and unfocused" true "$(echo "$S" | json .cue_shown)"
read -r L T < <(echo "$S" | json '"\(.rect[0]) \(.rect[1])"')
read -r EL ET ER EB < <(echo "$S" | json '.edit | map(tostring) | join(" ")')
read -r IL IT IR IB < <(echo "$S" | json '.icon | map(tostring) | join(" ")')
screen
crop "$WORK/cue.png" $((L + EL)) $((T + ET)) $((ER - EL)) $((EB - ET))
crop "$WORK/icon.png" $((L + IL)) $((T + IT)) $((IR - IL)) $((IB - IT))
check "icon drawn" above "$(deviation "$WORK/icon.png")" 0.05
convert "$WORK/cue.png" -resize 400% "$WORK/cue4.png"
check "cue text on screen" grep -q "Search" \
    <(OMP_THREAD_LIMIT=1 tesseract "$WORK/cue4.png" - --psm 7 2>/dev/null)
# Typed text hides the cue for good.
drive control 3001 set-text abc >/dev/null
drive click "$(echo "$SEARCH" | json .other)" 5 5 >/dev/null
drive settle >/dev/null
S=$(drive dump ui | jq -c .showcase.search)
check_eq "text typed" abc "$(echo "$S" | json .text)"
check_eq "no cue over text" false "$(echo "$S" | json .cue_shown)"
screen
crop "$WORK/typed.png" $((L + EL)) $((T + ET)) $((ER - EL)) $((EB - ET))
convert "$WORK/typed.png" -resize 400% "$WORK/typed4.png"
check "typed text on screen, no cue" test "$(OMP_THREAD_LIMIT=1 tesseract "$WORK/typed4.png" - --psm 7 2>/dev/null | grep -c Search)" = 0
# The clear button empties the box, focuses it and the owner hears of the change.
CHANGES=$(echo "$S" | json .changes)
drive click "$BUTTON" 5 5 >/dev/null
drive settle >/dev/null
S=$(drive dump ui | jq -c .showcase.search)
check_eq "cleared" "" "$(echo "$S" | json .text)"
check_eq "owner told of the change" $((CHANGES + 1)) "$(echo "$S" | json .changes)"
check_eq "focused after clearing: no cue" false "$(echo "$S" | json .cue_shown)"
check_eq "focused icon" true "$(echo "$S" | json .focused_icon)"

# Bad inputs answer errors, not crashes.
check "unknown piece refused" test "$(drive show gadget >/dev/null; echo $?)" = 1
check "popup without texts refused" test "$(drive show popup 1 0 0 >/dev/null; echo $?)" = 1
check "meter word refused" test "$(drive show meter 0.5,x >/dev/null; echo $?)" = 1
quit
scenario_end ui_helpers
