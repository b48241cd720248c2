#!/bin/bash
# The converter and burner tool windows at their opening size on a 1920 x 1080 screen: the
# converter's profile box keeps its place beside "Edit profile...", shows its drop-down arrow and
# its profile whole; the burner's list shows a file's size and time whole and offers "Close all
# files" while files are listed; tesseract finds no caption of either window cut short.
#
# usage: tool_captions.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
unset QUILLCUT_UNATTENDED
converter() { drive dump ui | json ".converter | $1"; }
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}
# The screen rectangle "X Y W H" of the converter window.
window_of() {
    drive dump ui | jq -r --argjson w "$1" '[.. | objects | select(.id? == $w) | .rect][0] |
        "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"'
}
# Words the OCR of the window read that end in an ellipsis the toolkit put there (captions of
# commands that open a dialog end in three dots of their own and are left out).
cut_short() {
    grep -o "[^ ]*…" "$1"
    grep -oE "[A-Za-z]+\.\.\.?" "$1" | grep -vE "^(profile|name|Profile|Name)\.\.\.?$"
}

ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=1 -c:v libx264 \
    -pix_fmt yuv420p "$WORK/data/clip.mp4" || fail "ffmpeg"
head -c 3000000 /dev/urandom >"$WORK/data/movie.bin"
printf 'notes' >"$WORK/data/notes.txt"

start
drive settle >/dev/null

# ---- the converter tool: the profile box beside "Edit profile..."
drive command 24545 >"$WORK/open.json" &
OPENER=$!
check "the converter window opens" wait_form converter
W=$(converter .window)
drive answer file "$WORK/data/clip.mp4" >/dev/null
drive command 25028 to "$W" >/dev/null
drive settle >/dev/null
check_eq "one row" 1 "$(converter .rows)"
read -r PL PT PR PB < <(drive control 1004 get to "$W" | jq -r '.rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
read -r EL _ < <(drive control 1006 get to "$W" | jq -r '.rect | "\(.[0]) \(.[1])"')
check "the profile box ends before Edit profile... ($PR, $EL)" above "$EL" "$PR"
screen
cp "$WORK/screen.png" "$WORK/converter_screen.png"
# The arrow: light pixels between the box's last 28 pixels and the button (the box's own face is
# dark); a box that ran under the button would hide it there.
crop "$WORK/profile_arrow.png" $((PR - 28)) "$PT" $((EL - PR + 27)) $((PB - PT))
ARROW=$(convert "$WORK/profile_arrow.png" -colorspace gray -threshold 50% \
    -format "%[fx:round(mean*w*h)]" info:)
check "the profile box shows its arrow ($ARROW light pixels)" above "$ARROW" 8
PROFILE=$(converter '.profiles.items[.profiles.selected]')
crop "$WORK/profile_text.png" "$PL" "$PT" $((PR - PL)) $((PB - PT))
ocr_text "$WORK/profile_text.png" -resize 300% >"$WORK/profile_ocr.txt"
check "the profile reads whole ($(head -1 "$WORK/profile_ocr.txt"))" \
    grep -qF "${PROFILE##* - }" "$WORK/profile_ocr.txt"
read -r X Y WW WH < <(window_of "$W")
crop "$WORK/converter.png" "$X" "$Y" "$WW" "$WH"
ocr_text "$WORK/converter.png" >"$WORK/converter_ocr.txt"
check "no caption of the converter is cut short: $(cut_short "$WORK/converter_ocr.txt" | tr '\n' ' ')" \
    test -z "$(cut_short "$WORK/converter_ocr.txt")"
drive command 34829 to "$W" >/dev/null
check "the converter window closed" wait_form export false
wait "$OPENER"

# ---- the burner: Size and Modified whole, Close all files offered
drive command 24544 >"$WORK/open2.json" &
OPENER=$!
check "the burner window opens" wait_form burner
W=$(converter .window)
drive answer file "$WORK/data/movie.bin" "$WORK/data/notes.txt" >/dev/null
drive command 25028 to "$W" >/dev/null
drive settle >/dev/null
check_eq "two rows" 2 "$(converter '.burner.rows | length')"
check_eq "Close all files is offered" true "$(drive update 25033 to "$W" | json .enabled)"
screen
cp "$WORK/screen.png" "$WORK/burner_screen.png"
read -r X Y WW WH < <(window_of "$W")
crop "$WORK/burner.png" "$X" "$Y" "$WW" "$WH"
ocr_text "$WORK/burner.png" >"$WORK/burner_ocr.txt"
TIME=$(converter '.burner.rows[0].modified')
check "the Modified column reads whole ($TIME)" grep -qF "${TIME#* }" "$WORK/burner_ocr.txt"
check "no caption of the burner is cut short: $(cut_short "$WORK/burner_ocr.txt" | tr '\n' ' ')" \
    test -z "$(cut_short "$WORK/burner_ocr.txt")"
drive command 34829 to "$W" >/dev/null
check "the burner window closed" wait_form export false
wait "$OPENER"
quit
scenario_end tool_captions
