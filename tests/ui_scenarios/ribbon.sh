#!/bin/bash
# The ribbon under Xvfb: the tab row on screen (OCR), selecting tabs through the automation
# channel, the export tab refused without a project, minimising the ribbon (the working area
# grows by what it gives up), the quick-access bar, the saved bar state and a clean log.
#
# usage: ribbon.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
# The top of a window of the main window by class (the ribbon, the shown page).
top_of() { json "[.windows[] | select(.text == \"Zarnik Video Editor\") | .children[] | $1][0].rect[1]"; }

start
drive settle >/dev/null
UI=$(drive dump ui)
check "ribbon in dump ui" test "$(echo "$UI" | json '.ribbon.selected')" = 22010
check "tabs in order" test "$(echo "$UI" | json '[.ribbon.tabs[] | select(.visible) | .id] | join(" ")')" \
    = "22010 22030 22120 22090 22050 22130 22300"
# Hidden and red; the idle export window has enabled it.
check "export tab hidden, enabled and red" \
    test "$(echo "$UI" | json '.ribbon.tabs[] | select(.id == 22019) | "\(.visible) \(.enabled) \(.contextColor)"')" = "false true 4"
check "quick access" test "$(echo "$UI" | json '[.ribbon.quickAccess[].id] | join(" ")')" = "22012 22013 22016 22018"
check "main window on the X server" grep -q '"Zarnik Video Editor"' <(xwininfo -root -tree)

# The tab row read back from the screen.
import -window root "$WORK/root.png"
read -r X Y W H < <(echo "$UI" | json '.ribbon.tabRowRect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
check "tab row has a size" test "$W" -gt 100 -a "$H" -gt 10
convert "$WORK/root.png" -crop "${W}x${H}+${X}+${Y}" +repage -resize 300% "$WORK/tabs.png"
[ -n "${RIBBON_KEEP:-}" ] && cp "$WORK/tabs.png" "$WORK/root.png" "$RIBBON_KEEP/"
TEXT=$(OMP_THREAD_LIMIT=1 tesseract "$WORK/tabs.png" - --psm 7 2>/dev/null)
for word in Projects Scenes Edit View Editor Tools; do
    check "tab row reads $word" grep -qw "$word" <<<"$TEXT"
done

# Tabs through the channel.
check "tab 22050 accepted" drive tab 22050 >/dev/null
check "Editor selected" test "$(drive dump ui | json '.ribbon.selected')" = 22050
check "export tab refused without a project" test "$(drive tab 22019 >/dev/null; echo $?)" = 1
check "still on Editor" test "$(drive dump ui | json '.ribbon.selected')" = 22050

# Minimising gives the working area the ribbon's height.
RIBBON_TOP=$(echo "$UI" | top_of 'select(.class == "QcRibbonBar")')
PAGE_TOP=$(echo "$UI" | top_of 'select(.class == "#32770" and .visible)')
check "control 22310 executes" drive control 22310 execute >/dev/null
drive settle >/dev/null
UI2=$(drive dump ui)
check "ribbon minimised" test "$(echo "$UI2" | json '.ribbon.minimized')" = true
PAGE_TOP2=$(echo "$UI2" | top_of 'select(.class == "#32770" and .visible)')
GAVE=$(($(echo "$UI" | json '.ribbon.height') - $(echo "$UI2" | json '.ribbon.height')))
check "ribbon gave up height" test "$GAVE" -gt 40
check "working area grew by it" test $((PAGE_TOP - PAGE_TOP2)) = "$GAVE"
check "page starts under the ribbon" test "$PAGE_TOP2" -gt "$RIBBON_TOP"
check "expand shown instead" test "$(echo "$UI2" | json '[.ribbon.tabRow[] | select(.visible) | .id] | join(" ")')" \
    = "22298 22311 34773 22305"
import -window root "$WORK/minimised.png"
[ -n "${RIBBON_KEEP:-}" ] && cp "$WORK/minimised.png" "$RIBBON_KEEP/"
check "control 22311 executes" drive control 22311 execute >/dev/null
check "ribbon expanded" test "$(drive dump ui | json '.ribbon.minimized')" = false
stop

check "bar options saved" test -n "$(jq -r '.keys["Software\\Tolvane\\Quillcut\\QuillcutMainDlgCommandBars_0-Options"].State.data // empty' "$HIVE")"
check "bar layout saved" test -n "$(jq -r '.keys["Software\\Tolvane\\Quillcut\\QuillcutMainDlgCommandBars_0"].State.data // empty' "$HIVE")"
check "no assertion in the log" test -z "$(grep -ai "assert" "$LOGS"/* "$WORK/out.log")"

if [ "$failures" != 0 ]; then
    echo "--- tab row text: $TEXT"
    echo "--- program output"
    grep -v "Gtk-WARNING" "$WORK/out.log" | tail -20
    exit 1
fi
echo "ribbon: all checks passed"
