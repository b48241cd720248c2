#!/bin/bash
# A glitch effect in the running program under Xvfb: the canvas shows the clip changed; the
# properties window shows stage 1's channel switches for "RGB offset", and "Fill with color" set
# through its row shows "Color" in their place and fills blocks with that colour on the canvas.
#
# usage: glitch_effect.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=red:s=320x180:r=25:d=4" -pix_fmt bgr0 -c:v ffv1 \
    "$WORK/data/red.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/red.mkv" --size 320x180 --frames 100 \
    --effect CGlitchEffect --set StageIntensity1=1000 --out "$WORK/data/glitch.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/glitch.vproj"
drive settle >/dev/null
canvas_clip "$EFFECT"
check "the clip is on the canvas" test -n "$OBJECT"
AREA=$(((R - L) * (B - T)))
RED=$(clip_near '#ff0000' 10% "$WORK/glitched.png")
check "the glitch changes part of the red clip ($RED of $AREA px red)" \
    awk -v r="$RED" -v a="$AREA" 'BEGIN { exit !(r > 0.05 * a && r < 0.95 * a) }'

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
lacks() { ! grep -qF "$1" <<<"$2"; } # lacks TEXT ROWS
# The captions of the rows shown (a hidden row hides its children).
captions() {
    drive dump grid | json 'def shown: select(.hidden == false) | .caption, (.children[]? | shown);
        [.grid.rows[] | shown] | join("|")'
}
ROWS=$(captions)
check "the glitch settings are shown" grep -q "Glitch effect settings" <<<"$ROWS"
reds() { grep -o "Use Red channel" <<<"$1" | wc -l; }
check_eq "RGB offset shows the channel switches of the three stages" 3 "$(reds "$ROWS")"
check "RGB offset hides the colour" lacks "|Color|" "|$ROWS|"
check "effect type set" test "$(drive grid set '".../Use stage 1/Effect type"' 'Fill with color' \
    | json .ok)" = true
drive settle >/dev/null
ROWS=$(captions)
check "fill with color shows the colour" grep -q "|Color|" <<<"|$ROWS|"
check_eq "fill with color hides stage 1's channel switches" 2 "$(reds "$ROWS")"
# The default colour (red 128, green 255, blue 128) now fills the blocks.
GREEN=$(clip_near '#80ff80' 10% "$WORK/filled.png")
check "blocks take the stage's colour ($GREEN of $AREA px)" test "$GREEN" -gt 100
screen
quit
scenario_end glitch_effect
