#!/bin/bash
# A background blur effect in the running program under Xvfb: a portrait clip in a landscape
# scene shows the blurred copy in its side bars on the canvas (the effect uses its parent's
# properties); the properties window shows the effect's rows for the motion type, and "Linear
# motion" set through its row shows the angle and hides the level.
#
# usage: background_blur.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "testsrc2=size=180x320:rate=25:duration=4" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/portrait.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/portrait.mkv" --size 320x180 --frames 100 \
    --effect 1313 --set Levels=8 --out "$WORK/data/blur.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/blur.vproj"
drive settle >/dev/null
canvas_clip "$EFFECT"
check "the clip is on the canvas" test -n "$OBJECT"
# The picture is 101 px wide in the middle of 320: the left bar is the outer 100 px.
drive render "$WND" "$WORK/canvas.png" >/dev/null
W=$((R - L)) H=$((B - T))
BAR=$((W * 100 / 320))
convert "$WORK/canvas.png" -crop "${BAR}x${H}+${L}+${T}" +repage "$WORK/bar.png"
MEAN=$(convert "$WORK/bar.png" -alpha off -colorspace gray -format "%[fx:mean]" info:)
check "the left bar holds the blurred copy, not the black fill (mean $MEAN)" above "$MEAN" 0.15
check "the bar is blurred, not flat" above "$(deviation "$WORK/bar.png")" 0.02

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
# The captions of the rows shown (a hidden row hides its children).
captions() {
    drive dump grid | json 'def shown: select(.hidden == false) | .caption, (.children[]? | shown);
        [.grid.rows[] | shown] | join("|")'
}
has() { grep -qF "|$1|" <<<"|$2|"; }
lacks() { ! grep -qF "|$1|" <<<"|$2|"; }
ROWS=$(captions)
check "the effect's settings are shown" grep -q "background effect settings" <<<"$ROWS"
check "no motion shows the level" has "Blur levels" "$ROWS"
check "no motion hides the angle" lacks "BlurAngle" "$ROWS"
check "motion type set" test "$(drive grid set '".../Blur background mode"' 'Linear motion' \
    | json .ok)" = true
drive settle >/dev/null
ROWS=$(captions)
check "linear motion shows the angle" has "BlurAngle" "$ROWS"
check "linear motion hides the level" lacks "Blur levels" "$ROWS"
screen
quit
scenario_end background_blur
