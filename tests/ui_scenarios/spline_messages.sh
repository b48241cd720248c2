#!/bin/bash
# Message boxes and the spline editor on the real toolkit under Xvfb. qcui shows a message with
# the flags 0x118E (the button row read back by OCR: "Yes to All" and "Skip All"), and the spline
# editor on a double parameter of five keys (the curve's colour at the third key's pixel of the
# toolkit's capture; a double click in empty curve space adds a key there). The running program
# shows a message of those flags with the warning title (logged in its unattended run).
#
# usage: spline_messages.sh QUILLCUT QCDRIVE QCUI
QUILLCUT=$1 QCDRIVE=$2 QCUI=$3
. "$(dirname "$0")/lib.sh"

# The largest window on the screen as "X Y W H" (absolute), or nothing.
largest() {
    xwininfo -root -tree | sed -nE 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\3 \4 \1 \2/p' |
        awk '$3 * $4 > best { best = $3 * $4; line = $0 } END { if (best > 4000) print line }'
}
# Screenshots and OCR of the lowest 80 pixels of the largest window, enlarged, until the text
# shows (the toolkit maps and paints on its own time), at most 40 times.
seen_bottom() {
    local text=$1 i X Y W H
    for i in $(seq 1 40); do
        screen
        cp "$WORK/screen.png" "$WORK/part.png"
        if read -r X Y W H < <(largest); then
            crop "$WORK/part.png" "$X" "$((Y + H - 80))" "$W" 80
            convert "$WORK/part.png" -resize 300% "$WORK/part.png"
        fi
        OMP_THREAD_LIMIT=1 tesseract "$WORK/part.png" - 2>/dev/null >"$WORK/ocr.txt"
        grep -q "$text" "$WORK/ocr.txt" && return 0
    done
    return 1
}

# ---- qcui: the message box and its five buttons ----
env -u QUILLCUT_UNATTENDED "$QCUI" run MessageBox --wx --args '{"flags":"0x118E","text":"Body\nHeading"}' \
    --dump >"$WORK/qcui.json" 2>>"$WORK/out.log" &
QPID=$!
check "button row shows Yes to All" seen_bottom "Yes to All"
check "button row shows Skip All" grep -q "Skip All" "$WORK/ocr.txt"
check "button row shows Cancel" grep -q "Cancel" "$WORK/ocr.txt"
cp "$WORK/screen.png" "$WORK/message.png"
cp "$WORK/part.png" "$WORK/buttons.png"
kill -TERM "$QPID" 2>/dev/null
wait "$QPID" 2>/dev/null

# ---- qcui: the spline editor ----
"$QCUI" run SplineEditor --wx --args "{\"case\":\"double\",\"mode\":2,\"png\":\"$WORK/spline.png\",\"dblclick\":[157,60],\"pngAfter\":\"$WORK/spline-after.png\"}" \
    --dump >"$WORK/spline.json" 2>>"$WORK/out.log" || fail "qcui SplineEditor"
check_eq "capture written" true "$(json .members.png <"$WORK/spline.json")"
read -r KX KY < <(json '.members.points[3] | "\(.[0]) \(.[1])"' <"$WORK/spline.json") # after the insert
BEFORE=$(json '.members.keys | length' <"$WORK/spline.json")
check_eq "double click in empty space adds a key" 6 "$BEFORE"
check_eq "the new key's position" 0.38 "$(json '.members.keys[2][0]' <"$WORK/spline.json")"
check_eq "reported as empty space" -1 "$(json .members.doubleClick.index <"$WORK/spline.json")"
# The third key of the five (index 2 before the insert is index 3 after it): its dot at its pixel,
# and the curve's colour halfway to the fourth key in the toolkit's capture.
PIXEL=$(convert "$WORK/spline.png" -format "%[hex:p{$KX,$KY}]" info: | cut -c1-6)
check_eq "key dot at the third key" A00000 "$PIXEL"
read -r FX FY < <(json '.members.points[4] | "\(.[0]) \(.[1])"' <"$WORK/spline.json")
MX=$(((KX + FX) / 2)) MY=$(((KY + FY) / 2))
CURVE=$(convert "$WORK/spline.png" -format "%[fx:round(255*max(max(p{$MX,$MY}.r,p{$MX,$MY}.g),p{$MX,$MY}.b))]" info:)
check "curve colour (black) between the third and fourth key" test "$CURVE" -lt 64
# The new key on the curve after the double click, a plot-coloured pixel before it.
read -r NX NY < <(json '.members.points[2] | "\(.[0]) \(.[1])"' <"$WORK/spline.json")
AFTER=$(convert "$WORK/spline-after.png" -format "%[hex:p{$((NX + 1)),$NY}]" info: | cut -c1-6)
check_eq "new key drawn" A00000 "$AFTER"
NOW=$(convert "$WORK/spline.png" -format "%[hex:p{$((NX + 1)),$NY}]" info: | cut -c1-6)
check "no key there before" test "$NOW" != A00000

# ---- quillcut: a message of the same flags ----
start
drive settle >/dev/null
check_eq "first custom button is the default answer" 20112 \
    "$(drive show message Messages.OpenSeveralObjects 4494 | json .answer)"
drive settle >/dev/null
check "logged with the warning title" grep -rq "Message: Warning: Several files are chosen" "$LOGS" "$WORK/out.log"
stop
scenario_end spline_messages
