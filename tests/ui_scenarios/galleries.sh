#!/bin/bash
# The ribbon's galleries under Xvfb: a style gallery's items and selection through the
# automation channel, the colour pickers' opacity entries, the Editor tab on screen and a clean
# log.
#
# usage: galleries.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
# The top of a window of the main window by class (the ribbon, the shown page).
top_of() { json "[.windows[] | select(.text == \"Zarnik Video Editor\") | .children[] | $1][0].rect[1]"; }

start
drive settle >/dev/null
check "tab 22050 accepted" drive tab 22050 >/dev/null
drive settle >/dev/null
G=$(drive control 22200 get)
check "rectangle styles listed" test "$(echo "$G" | json '[.control.items[] | select(.label | not) | .caption] | length')" = 6
check "two labels" test "$(echo "$G" | json '[.control.items[] | select(.label) | .caption] | join("|")')" \
    = "Rectangle shape styles|Round rectangle shape styles"
check "the stored style (none yet: 0) is marked" test "$(echo "$G" | json '.control.items[.control.selected].id')" = 22202
STYLE=$(( $(echo "$G" | json '.control.items[3].id') - 22202 ))
check "control 22200 select 3" drive control 22200 select 3 >/dev/null
check "item 3 selected" test "$(drive dump ui | json '[.. | objects | select(.id == 22200 and .set == 22200)][0].selected')" = 3
check "a label cannot be selected" test "$(drive control 22200 select 0 >/dev/null; echo $?)" = 1
UI=$(drive dump ui)
# Text pickers head their opacity slider with a bold label; the style groups' pen picker has none.
check "text picker has opacity 0-255" \
    test "$(drive control 34963 get | json '.control | "\(.kind) \(.min) \(.max)"')" = "slider 0 255"
check "device gallery in export order" \
    test "$(drive control 25040 get | json '[.control.items[] | select(.label | not) | .id] | join(" ")')" \
    = "25150 25165 25153 25166 25151 25157 25160 25155"
# The Editor tab on screen: the ribbon is drawn (not one flat colour).
import -window root "$WORK/root.png"
read -r X Y W H < <(echo "$UI" | json '.ribbon.tabRowRect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
RH=$(echo "$UI" | json '.ribbon.height')
convert "$WORK/root.png" -crop "${W}x${RH}+${X}+${Y}" +repage "$WORK/ribbon.png"
[ -n "${GALLERIES_KEEP:-}" ] && cp "$WORK/ribbon.png" "$WORK/root.png" "$GALLERIES_KEEP/"
check "ribbon is drawn" test "$(convert "$WORK/ribbon.png" -format '%[fx:standard_deviation > 0.02]' info:)" = 1
# "More tools" opens its drawn drop-down: the crop of its rectangle reads "Opacity".
D=$(drive control 24608 execute)
check "More tools drops down" test "$(echo "$D" | json '.dropDown.owner')" = 24608
check "bold Opacity heading" test "$(echo "$D" | json '[.dropDown.rows[] | select(.kind == "label") | "\(.caption) \(.bold)"][0]')" = "Opacity true"
drive settle >/dev/null
read -r X Y W H < <(echo "$D" | json '.dropDown.rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
screen
crop "$WORK/more.png" "$X" "$Y" "$W" "$H"
convert "$WORK/more.png" -resize 300% "$WORK/more3.png"
[ -n "${GALLERIES_KEEP:-}" ] && cp "$WORK/more.png" "$WORK/screen.png" "$GALLERIES_KEEP/"
check "drop-down reads Opacity" grep -qi "opacity" <(OMP_THREAD_LIMIT=1 tesseract "$WORK/more3.png" - 2>/dev/null)
# A gallery's drop-down draws its items: the rectangle styles' picture tiles are not blank.
D=$(drive control 22200 execute)
if [ "$(echo "$D" | json '.dropDown.owner')" = 22200 ]; then
    check_eq "the drop-down marks the stored style" 3 \
        "$(echo "$D" | json '[.dropDown.rows[] | select(.kind == "gallery")][0].selected')"
    drive settle >/dev/null
    read -r X Y W H < <(echo "$D" | json '[.dropDown.rows[] | select(.kind == "gallery")][0].rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
    screen
    crop "$WORK/styles.png" "$X" "$Y" "$W" "$H"
    [ -n "${GALLERIES_KEEP:-}" ] && cp "$WORK/styles.png" "$GALLERIES_KEEP/"
    check "style gallery drawn" test "$(convert "$WORK/styles.png" -format '%[fx:standard_deviation > 0.05]' info:)" = 1
else
    fail "rectangle styles drop down: $D"
fi
quit
# The clicked rectangle style is stored for the rectangle tool and shown again at the next start.
check_eq "stored rectangle style" "$STYLE" \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].ToolsStyles2.data' "$HIVE")"
start
drive settle >/dev/null
drive tab 22050 >/dev/null
drive settle >/dev/null
G=$(drive control 22200 get)
check_eq "stored style selected at start" 3 "$(echo "$G" | json '.control.selected')"
check_eq "last clicked item kept with the layout" "$((STYLE + 22202))" "$(echo "$G" | json '.control.lastClicked')"
stop
check "no assertion in the log" test -z "$(grep -ai "assert" "$LOGS"/* "$WORK/out.log")"

if [ "$failures" != 0 ]; then
    echo "--- program output"
    grep -v "Gtk-WARNING" "$WORK/out.log" | tail -20
    exit 1
fi
echo "galleries: all checks passed"
