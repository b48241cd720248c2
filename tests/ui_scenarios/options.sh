#!/bin/bash
# The options dialog under Xvfb: "Options..." answered with values for the paper page stores them
# in the user's settings and the canvas draws the grid every 20 scene pixels; the scene window's paper settings open the
# dialog on "Paper Settings" with the tree of pages (looked at and read back by OCR), and Escape
# leaves the settings as they were; a style set on the general page is stored; the timeline page's
# settings reach the running timeline, and its page scrolls to its last rows.
#
# usage: options.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
unset QUILLCUT_UNATTENDED
seed_setting CloudServiceHost 127.0.0.1:9
modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        modals | json '.[-1].class // empty' | grep -q "$1" && return 0
    done
    return 1
}
setting() { jq -r ".keys[\"Software\\\\Tolvane\\\\Quillcut\"].$1.data" "$HIVE"; }
# The open dialog cancelled: the settings stay byte for byte as they were.
cancel_keeps_settings() {
    local before
    before=$(cat "$HIVE")
    check_eq "cancelled" true "$(drive answer modal CAppSettingsDlg 2 | json .pressed)"
    wait "$OPENER"
    check_eq "Cancel left the settings" "$before" "$(cat "$HIVE")"
}

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null

# Options... answered on the paper page.
drive answer modal CAppSettingsDlg 1 '{"page":"Paper Settings","set":{"ShowGrid":1,"GridSizeX":20,"GridAsDots":0}}' >/dev/null
check_eq "the command ran" true "$(drive command 34773 | json .ok)"
drive settle >/dev/null
check_eq "ShowGrid stored" 1 "$(setting ShowGrid)"
check_eq "GridSizeX stored" 20 "$(setting GridSizeX)"
check "the page remembered" test "$(setting DefaultOptionsPage)" -gt 0
# The canvas draws the grid at once: along a pixel row between two horizontal lines, white
# vertical lines every 20 scene pixels at the canvas's zoom.
C=$(drive dump canvas)
ZOOM=$(echo "$C" | json .canvas.zoom)
drive render "$(echo "$C" | json .canvas.window)" "$WORK/grid.png" >/dev/null
H=$(identify -format %h "$WORK/grid.png")
ROW=$(convert "$WORK/grid.png" -crop "$(identify -format %w "$WORK/grid.png")x1+0+$((H / 2 + 10))" +repage \
    -depth 8 txt:- | sed -n 's/^\([0-9]*\),0: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p' |
    awk '{ w = ($2 > 180 && $3 > 180 && $4 > 180); if (w && !prev) { n++; if (last != "") { s += $1 - last; k++ } last = $1 }
          prev = w } END { printf "%d %.2f", n, (k ? s / k : 0) }')
read -r LINES SPACING <<<"$ROW"
check "16 grid lines across the 320-pixel scene ($LINES)" test "$LINES" -ge 15 -a "$LINES" -le 17
check "lines every 20 px at zoom $ZOOM ($SPACING)" awk -v s="$SPACING" -v z="$ZOOM" 'BEGIN { d = s - 20 * z; exit !(d < 1 && d > -1) }'

# The scene window's paper settings: the dialog stays open on the X server.
SCENE=$(drive dump ui | json .scene_window.id)
drive command 22089 to "$SCENE" >"$WORK/paper.json" &
OPENER=$!
check "the dialog is listed" wait_modal CAppSettingsDlg
check_eq "its title" Options "$(modals | json '.[-1].title')"
drive settle >/dev/null
screen
read -r L T R B < <(drive dump ui | jq -r '[.windows[] | select(.text == "Options")][0].rect // empty | map(tostring) | join(" ")')
if [ -n "${B:-}" ]; then
    crop "$WORK/options.png" "$L" "$T" "$((R - L))" "$((B - T))"
else
    cp "$WORK/screen.png" "$WORK/options.png"
fi
OCR=$(ocr_text "$WORK/options.png")
for words in "Paper Settings" "General Options" "Timeline Options" "Show grid" "Snap to grid"; do
    check "OCR finds '$words'" grep -qi "$words" <<<"$OCR"
done
cancel_keeps_settings

# A style on the general page.
drive answer modal CAppSettingsDlg 1 '{"page":"General Options","set":{"RibbonStyle":35620}}' >/dev/null
drive command 34773 >/dev/null
drive settle >/dev/null
check_eq "RibbonStyle stored" 35620 "$(setting RibbonStyle)"
THEME=$(drive dump ui | json '.theme | "\(.style) \(.window) \(.text)"')
check_eq "the drawn controls take the white style" "35620 $((0xFFFFFF)) $((0x1E1E1E))" "$THEME"

# "Show shortcuts in tooltips" on the general page: after OK the command bars of the main window,
# the scene window and the timeline name the shortcuts in their tips, or stop naming them.
tips() { drive dump ui | json '.shortcut_tips | "\(.main) \(.scene) \(.timeline)"'; }
for on in 0 1; do
    drive answer modal CAppSettingsDlg 1 "{\"page\":\"General Options\",\"set\":{\"ShowToolBarAccelTips\":$on}}" >/dev/null
    drive command 34773 >/dev/null
    drive settle >/dev/null
    check_eq "ShowToolBarAccelTips stored" "$on" "$(setting ShowToolBarAccelTips)"
    WANT=$([ "$on" = 1 ] && echo "true true true" || echo "false false false")
    check_eq "the bars' tips follow it ($on)" "$WANT" "$(tips)"
done

# The timeline page: its style, layer-rename and Shift rows answered are stored and the timeline
# takes the plain look at once (its grey ruler and layer area).
TLW=$(drive dump timeline | json .timeline.window)
drive render "$TLW" "$WORK/timeline_before.png" >/dev/null
drive answer modal CAppSettingsDlg 1 '{"page":"Timeline Options","set":{"TimelineStyle":35611,"LayerNameEditOnClick":1,"UseShiftForSetWorkArea":0}}' >/dev/null
drive command 34773 >/dev/null
drive settle >/dev/null
check_eq "TimelineStyle stored" 35611 "$(setting TimelineStyle)"
check_eq "LayerNameEditOnClick stored" 1 "$(setting LayerNameEditOnClick)"
check_eq "UseShiftForSetWorkArea stored" 0 "$(setting UseShiftForSetWorkArea)"
drive render "$TLW" "$WORK/timeline_after.png" >/dev/null
CHANGED=$(compare -metric AE "$WORK/timeline_before.png" "$WORK/timeline_after.png" null: 2>&1 | cut -d' ' -f1)
check "the timeline is drawn anew in the plain look ($CHANGED pixels)" test "${CHANGED%.*}" -gt 1000
check "the plain look's grey ruler ($(near "$WORK/timeline_after.png" '#a6a6a6' 2%) pixels)" \
    above "$(near "$WORK/timeline_after.png" '#a6a6a6' 2%)" 1000

# Shown unanswered, the dialog reopens on the timeline page (remembered at OK): its first rows are
# on the X server, the last ones below the page's room until the page is scrolled down.
drive command 34773 >"$WORK/timeline_page.json" &
OPENER=$!
check "the dialog is listed again" wait_modal CAppSettingsDlg
drive settle >/dev/null
screen
read -r L T R B < <(drive dump ui | jq -r '[.windows[] | select(.text == "Options")][0].rect // empty | map(tostring) | join(" ")')
ocr_options() { # ocr_options PNG: the dialog's crop read at twice the size
    if [ -n "${B:-}" ]; then
        crop "$1" "$L" "$T" "$((R - L))" "$((B - T))"
    else
        cp "$WORK/screen.png" "$1"
    fi
    ocr_text "$1"
}
OCR=$(ocr_options "$WORK/timeline_top.png")
for words in "Timeline style" "Layer order" "Object snapping"; do
    check "OCR finds '$words' at the top" grep -qi "$words" <<<"$OCR"
done
check "the last row is below the room at first" test -z "$(grep -i "set work area" <<<"$OCR")"
# Wheel turns over the page scroll it down to its last rows.
UI=$(drive dump ui)
PAGE=$(echo "$UI" | json '[.windows[] | select(.text == "Options") | .children[] | select(.class == "#32770" and .visible)][0].id // empty')
check "the page is listed" test -n "$PAGE"
check_eq "the page has its scroll bar" 1 "$(echo "$UI" | json "[.. | objects | select(.id? == $PAGE) | .children[]? | select(.class == \"ScrollBar\" and .visible)] | length")"
for n in 1 2 3 4 5; do drive wheel "$PAGE" 100 100 -120 >/dev/null; drive settle >/dev/null; done
drive settle >/dev/null
# The toolkit paints the scrolled rows on its own time (late on a loaded machine): screenshots are
# read until both rows show, at most 20 times.
for attempt in $(seq 1 20); do
    screen
    OCR=$(ocr_options "$WORK/timeline_bottom.png")
    grep -qi "Rename layer when click is held" <<<"$OCR" && grep -qi "set work area" <<<"$OCR" && break
done
for words in "Rename layer when click is held" "Use Shift to set work area"; do
    check "OCR finds '$words' after scrolling" grep -qi "$words" <<<"$OCR"
done
cancel_keeps_settings

# The view page's toolbar rows: the scene window's objects toolbar shown, its box cleared and OK
# hides it (the ribbon's toggle reads it unchecked).
check_eq "the objects toolbar is shown" 1 "$(drive update 22100 | json .checked)"
drive answer modal CAppSettingsDlg 1 '{"page":"View"}' >/dev/null
drive command 34773 >/dev/null
drive command 34773 >"$WORK/view_page.json" &
OPENER=$!
check "the dialog is listed on the view page" wait_modal CAppSettingsDlg
drive settle >/dev/null
BOX=$(drive dump ui | json '[.windows[] | select(.text == "Options") | .. | objects | select(.text? == "View / hide objects tools toolbar")][0].id // empty')
check "the toolbar row is listed" test -n "$BOX"
PAGE=$(drive dump ui | json '[.windows[] | select(.text == "Options") | .children[] | select(.class == "#32770" and .visible)][0].id // empty')
for n in 1 2 3 4 5 6; do drive wheel "$PAGE" 100 100 -120 >/dev/null; drive settle >/dev/null; done
drive settle >/dev/null
# As above, the scrolled rows may be painted late: read until all three show, at most 20 times.
for attempt in $(seq 1 20); do
    screen
    OCR=$(ocr_options "$WORK/view_toolbars.png")
    grep -qi "Scene toolbars" <<<"$OCR" && grep -qi "Timeline toolbars" <<<"$OCR" &&
        grep -qi "objects tools toolbar" <<<"$OCR" && break
done
for words in "Scene toolbars" "Timeline toolbars" "objects tools toolbar"; do
    check "OCR finds '$words' on the view page" grep -qi "$words" <<<"$OCR"
done
drive click "$BOX" 6 6 >/dev/null || fail "click the toolbar box"
drive settle >/dev/null
check_eq "OK" true "$(drive answer modal CAppSettingsDlg 1 | json .pressed)"
wait "$OPENER"
drive settle >/dev/null
check_eq "the objects toolbar is hidden" 0 "$(drive update 22100 | json .checked)"
stop

# "Set timeline color" on a selected block: the dialog with only the colours page, the block's kind
# selected in its grid (looked at and read back by OCR); Escape changes nothing.
objects_fixture
start "$WORK/data/objects.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
BLOCK=$(echo "$TL" | json '[.timeline.rows[].blocks[] | select(.object != null and .object > 0) | .object][0]')
TLW=$(echo "$TL" | json .timeline.window)
drive select "$BLOCK" >/dev/null
drive settle >/dev/null
drive command 35696 to "$TLW" >"$WORK/colors.json" &
OPENER=$!
check "the colours dialog is listed" wait_modal CAppSettingsDlg
drive settle >/dev/null
screen
read -r L T R B < <(drive dump ui | jq -r '[.windows[] | select(.text == "Options")][0].rect // empty | map(tostring) | join(" ")')
if [ -n "${B:-}" ]; then
    crop "$WORK/colors.png" "$L" "$T" "$((R - L))" "$((B - T))"
else
    cp "$WORK/screen.png" "$WORK/colors.png"
fi
OCR=$(ocr_text "$WORK/colors.png")
for words in "Timeline colors" "Objects" "Reset to defaults"; do
    check "OCR finds '$words'" grep -qi "$words" <<<"$OCR"
done
check "the other pages are not listed" test -z "$(grep -i "Paper Settings" <<<"$OCR")"
cancel_keeps_settings

stop
scenario_end options
