#!/bin/bash
# A particles effect in the running program under Xvfb: white flakes over a blue clip show on the
# canvas (the picture drawn with and without the effect differs), the effect selected shows its
# settings, and a smaller "Maximum number of particles" set through its row draws fewer flakes.
# "Download Now" on the template file row fetches the particle template set from the template
# service (the fixture on 127.0.0.1 named by TemplateServiceURL) and the list shows it. A template
# of the user's own in the user template folder's "Particles/" is listed from the start.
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
# The template service: the particle template set is a copy of this project.
mkdir -p "$WORK/served/v3/Particles"
cp "$WORK/data/snow.vproj" "$WORK/served/v3/Particles/Particles.vproj"
exec 7< <(python3 "$(dirname "$0")/../fixtures/template_service.py" serve --root "$WORK/served" \
    --port-file "$WORK/service.port" --log "$WORK/service.log")
SERVICE_PID=$!
read -r SERVICE_PORT <&7
check "the template service runs" test -n "$SERVICE_PORT"
seed_setting TemplateServiceURL "http://127.0.0.1:$SERVICE_PORT"
UP=$XDG_DATA_HOME/Tolvane/Quillcut/Templates/Particles
mkdir -p "$UP"
"$QCFX" make --clip "$WORK/data/blue.mkv" --size 320x180 --frames 50 --effect CParticlesEffect \
    --set MaxFlakes=20 --out "$UP/mine.vproj" >/dev/null || fail "the user's template"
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

ROW=$(echo "$GRID" | json '[.grid.rows[] | .. | objects | select(.caption? == "Template file")][0]')
check "the template file row is shown" test "$ROW" != null
check_eq "the user's template is listed from the start" "1. fx" "$(echo "$ROW" | json '.choices | join("|")')"
check_eq "the user's list file names it" "mine.vproj" \
    "$(xmllint --xpath 'string(/List/description/@fname)' "$UP/templates.xml" 2>/dev/null)"
BUTTONS=$(echo "$ROW" | jq -c '[.buttons[]?.id]')
check "the row offers Download Now ($BUTTONS)" grep -q "1222" <<<"$BUTTONS"
PRESS=$(drive grid button '"Particles effect settings/Template file"' 1222)
check "Download Now pressed ($PRESS)" test "$(echo "$PRESS" | json .ok)" = true
drive settle >/dev/null
check "the set was fetched from the service" grep -q '"/v3/Particles/Particles.vproj"' "$WORK/service.log"
USERSET=$(find "$HOME" -name Particles.vproj | head -1)
check "the set is in the user's particle templates ($USERSET)" cmp -s "$USERSET" "$WORK/data/snow.vproj"
ITEMS=$(drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Template file")][0].choices | join("|")')
check_eq "the template file list shows the downloaded set after the user's" "1. fx|2. fx" "$ITEMS"
screen
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/particles_templates.png"
quit
kill "$SERVICE_PID" 2>/dev/null
scenario_end particles_effect
