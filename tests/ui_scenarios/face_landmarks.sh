#!/bin/bash
# A face landmarks effect in the running program under Xvfb: with Debian's 68-point face model in
# the user's models folder, a red picture in the left-eye slot shows over the astronaut's eye on
# the canvas (and not without the effect), and the effect selected shows its settings.
#
# usage: face_landmarks.sh QUILLCUT QCDRIVE QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4
MODEL=/usr/share/dlib/shape_predictor_68_face_landmarks.dat
PHOTO=/usr/lib/python3/dist-packages/skimage/data/astronaut.png
if [ ! -f "$MODEL" ] || [ ! -f "$PHOTO" ]; then
    echo "libdlib-data or python3-skimage not installed"
    exit 77
fi
. "$(dirname "$0")/lib.sh"

mkdir -p "$XDG_DATA_HOME/Tolvane/Quillcut/Templates/Models/FaceModels"
cp "$MODEL" "$XDG_DATA_HOME/Tolvane/Quillcut/Templates/Models/FaceModels/facelndm.dat"
"$FFMPEG" -v error -y -loop 1 -i "$PHOTO" -t 2 -r 25 -vf scale=320:320 -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/still.mkv" || fail "clip"
"$FFMPEG" -v error -y -f lavfi -i "color=c=red:s=40x20" -frames:v 1 "$WORK/data/red.png" ||
    fail "picture"
MADE=$("$QCFX" make --clip "$WORK/data/still.mkv" --size 320x320 --frames 50 \
    --effect 1612 --resource 3="$WORK/data/red.png" --set Width3=1500 \
    --out "$WORK/data/face.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/face.vproj"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
check "dump canvas answers" test "$(echo "$CANVAS" | json .ok)" = true
WND=$(echo "$CANVAS" | json .canvas.window)
ID=$(echo "$CANVAS" | json "[.canvas.objects[] | select(.rect == [0,0,320,320] and .id != ${EFFECT:-0}) | .id][0]")
check "the photograph is on the canvas" test -n "$ID"
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "${ID:-0}" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$WND" "$WORK/canvas.png" >/dev/null
convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$WORK/face.png"
W=$((R - L)) H=$((B - T))
# The eyes lie in the upper third of the picture, around its middle.
convert "$WORK/face.png" -crop "$((W / 2))x$((H / 5))+$((W / 4))+$((H / 8))" +repage "$WORK/eyes.png"
RED=$(near "$WORK/eyes.png" '#ff0000' 10%)
check "the slot picture is drawn on the face ($RED px)" above "$RED" 100
convert "$WORK/face.png" -crop "${W}x$((H / 3))+0+$((H * 2 / 3))" +repage "$WORK/below.png"
LOW=$(near "$WORK/below.png" '#ff0000' 10%)
check "nothing red below the face ($LOW px)" test "${LOW:-1}" -lt 20

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
CAPTIONS=$(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
check "the effect's settings are shown" grep -q "Face landmark effect settings" <<<"$CAPTIONS"
check "the slot rows are shown" grep -q "Left eye" <<<"$CAPTIONS"
check "the bounding ellipse switch is shown" grep -q "Show bounding ellipse" <<<"$CAPTIONS"
screen
quit
scenario_end face_landmarks
