#!/bin/bash
# A particles effect in the running program under Xvfb: white flakes over a blue clip show on the
# canvas (the picture drawn with and without the effect differs), the effect selected shows its
# settings, and a smaller "Maximum number of particles" set through its row draws fewer flakes.
#
# usage: particles_effect.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=0x2040a0:s=320x180:r=25:d=4" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/blue.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/blue.mkv" --size 320x180 --frames 100 \
    --effect CParticlesEffect --set StartBlank=0 --set FlakeSize=600 --set MaxFlakes=40 \
    --set EnableRotation=0 --out "$WORK/data/snow.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/snow.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
ID=$(echo "$CANVAS" | json "[.canvas.objects[] | select(.rect == [0,0,320,180] and .id != ${EFFECT:-0}) | .id][0]")
check "the clip is on the canvas" test -n "$ID"
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "${ID:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
# white PNG: the pixels near white inside the object's client rectangle of a canvas rendering.
white() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$1"
    near "$1" '#ffffff' 25%
}
THREE=$(white "$WORK/three-layers.png")
check "flakes are drawn over the clip ($THREE px)" above "$THREE" 200

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
CAPTIONS=$(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
check "the effect's settings are shown" grep -q "Particles effect settings" <<<"$CAPTIONS"
check "the layer switch is shown" grep -q "Use layers" <<<"$CAPTIONS"
check "fewer particles set" test "$(drive grid set \
    '"Particles effect settings/Maximum number of particles"' 8 | json .ok)" = true
drive settle >/dev/null
FEW=$(white "$WORK/fewer.png")
check "fewer particles draw fewer flake pixels ($FEW < $THREE / 2)" above "$((THREE / 2))" "$FEW"
screen
quit
scenario_end particles_effect
