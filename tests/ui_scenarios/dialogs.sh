#!/bin/bash
# The common dialogs on the real toolkit under Xvfb: qcui shows the open-file dialog as GTK's
# chooser with the remember check box (its label read back by OCR), and the About command of the
# running program opens the About box, which dump ui lists with its caption and whose version
# line the OCR reads.
#
# usage: dialogs.sh QUILLCUT QCDRIVE QCUI
QUILLCUT=$1 QCDRIVE=$2 QCUI=$3
. "$(dirname "$0")/lib.sh"

# The largest window on the screen as "X Y W H" (absolute), or nothing.
largest() {
    xwininfo -root -tree | sed -nE 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\3 \4 \1 \2/p' |
        awk '$3 * $4 > best { best = $3 * $4; line = $0 } END { if (best > 40000) print line }'
}
# The rectangle "X Y W H" of the window with that title.
window_rect() {
    xwininfo -name "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { if (w > 0) print x, y, w, h }'
}
# Repeats a screenshot and the OCR of a part until the text shows (the toolkit maps and paints on
# its own time, and the first file chooser of a loaded machine takes a while), at most 150 times:
# seen TEXT [bottom|TITLE]  (bottom: the lowest 140 pixels of the largest window, enlarged; TITLE:
# the window with that title)
seen() {
    local text=$1 i X Y W H
    for i in $(seq 1 150); do
        screen
        cp "$WORK/screen.png" "$WORK/part.png"
        if [ "${2:-}" = bottom ] && read -r X Y W H < <(largest); then
            crop "$WORK/part.png" "$X" "$((Y + H - 140))" "$W" 140
            convert "$WORK/part.png" -resize 200% "$WORK/part.png"
        elif [ -n "${2:-}" ] && [ "$2" != bottom ] && read -r X Y W H < <(window_rect "$2"); then
            crop "$WORK/part.png" "$X" "$Y" "$W" "$H"
        fi
        OMP_THREAD_LIMIT=1 tesseract "$WORK/part.png" - 2>/dev/null >"$WORK/ocr.txt"
        grep -q "$text" "$WORK/ocr.txt" && return 0
    done
    return 1
}

# ---- qcui: the open-file dialog as the toolkit's chooser ----
FILTER='Movies (*.mov)|*.mov|All (*.*)|*.*||'
# The dialog must really show: not unattended.
env -u QUILLCUT_UNATTENDED "$QCUI" run COpenFileDialog --wx --args "{\"filter\":\"$FILTER\"}" \
    --dump >"$WORK/qcui.json" 2>>"$WORK/out.log" &
[ -n "${SCENARIO_KEEP:-}" ] && echo "qcui started" >>"$WORK/out.log"
QPID=$!
check "chooser shows the remember box" seen "Remember the selected file type" bottom
check "chooser shows the first file type" grep -q "Movies" "$WORK/ocr.txt"
cp "$WORK/screen.png" "$WORK/chooser.png"
kill -TERM "$QPID" 2>/dev/null
wait "$QPID" 2>/dev/null

# ---- quillcut: the About command opens the About box ----
start
drive settle >/dev/null
drive command 22305 >/dev/null || fail "About command"
drive settle >/dev/null
UI=$(drive dump ui)
CAPTION=$(echo "$UI" | jq -r '[.. | objects | select((.caption? // .title? // .text? // "") | tostring | startswith("About "))][0] | (.caption // .title // .text)')
check_eq "About box listed with its caption" "About Zarnik Video Editor" "$CAPTION"
check "About box on the X server" grep -q '"About Zarnik Video Editor"' <(xwininfo -root -tree)
check "version line read" seen "Version [0-9]" "About Zarnik Video Editor"
cp "$WORK/screen.png" "$WORK/about.png"
# Escape closes it; the program then closes normally.
drive key 27 >/dev/null
drive settle >/dev/null
check "About box closed by Escape" test -z "$(xwininfo -root -tree | grep '"About Zarnik Video Editor"')"
stop
scenario_end dialogs
