#!/bin/bash
# An abstraction object (class 40) in the running program draws its preset: the program runs
# from an install folder of its own whose "Templates/AudioVis/" holds a presets library of one
# wave preset (a white line on black), and an abstraction object added over a loud sine shows
# that line on the paper instead of its plain background.
#
# usage: abstraction_preset.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
count() { drive dump model | json "[.objects[] | select(.class == $1)] | length"; }

# The install folder: the program itself (a hard link, a copy across file systems) beside links
# to everything else the build put next to it, and the presets folder.
APP=$WORK/app
BUILT=$(dirname "$(readlink -f "$QUILLCUT")")
mkdir -p "$APP/Templates/AudioVis"
ln "$BUILT/quillcut" "$APP/quillcut" 2>/dev/null || cp "$BUILT/quillcut" "$APP/quillcut"
for entry in "$BUILT"/*; do
    name=$(basename "$entry")
    [ "$name" = quillcut ] || [ "$name" = Templates ] || ln -s "$entry" "$APP/$name"
done
for entry in "$BUILT"/Templates/*; do
    [ -e "$entry" ] && ln -s "$entry" "$APP/Templates/$(basename "$entry")"
done
cat >"$APP/Templates/AudioVis/wave.milk" <<'EOF'
[preset00]
fDecay=0.0
zoom=1.0
rot=0.0
warp=0.0
nWaveMode=0
bAdditiveWaves=0
bWaveDots=0
bMaximizeWaveColor=1
fWaveAlpha=1.0
fWaveScale=1.0
fWaveSmoothing=0.0
wave_r=1.0
wave_g=1.0
wave_b=1.0
wave_x=0.5
wave_y=0.5
ob_size=0.0
ib_size=0.0
mv_a=0.0
EOF
cat >"$APP/Templates/AudioVis/presets.xml" <<'EOF'
<Presets>
  <bag n="PresetsGroup" f="1">
    <v n="Title">Waves</v>
    <bag n="PresetProperties" f="1"><v n="Title">White wave</v><v n="Path">wave.milk</v></bag>
  </bag>
</Presets>
EOF
QUILLCUT=$APP/quillcut

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
ffmpeg -loglevel error -f lavfi -i sine=f=441:r=44100:d=3 -af volume=6 -ac 2 "$WORK/tone.wav" ||
    fail "ffmpeg"
# The renderer draws on the program's GL device, which starts with GPU processing on: a first
# run makes the user settings, the second starts with the setting switched on.
start
drive settle >/dev/null
quit
jq '.keys["Software\\Tolvane\\Quillcut"].UseHWProcessing.data = 1' "$HIVE" >"$HIVE.new" &&
    mv "$HIVE.new" "$HIVE"
start "$WORK/data/background.vproj"
drive settle >/dev/null
check "the library is read from the install folder" \
    grep -q "IAudioAbstraction5 presets filtered: 1 groups" "$LOGS"/*

CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
drive answer file "$WORK/tone.wav" >/dev/null
drive command 22173 >/dev/null
drive settle >/dev/null
drive drag "$WND" $((OX + 20)) $((OY + 20)) $((OX + 340)) $((OY + 260)) >/dev/null
drive settle >/dev/null
check_eq "one abstraction object" 1 "$(count 40)"
OBJECT=$(drive dump model | json '[.objects[] | select(.class == 40)][0]')
check_eq "its resource is the sound" "$WORK/tone.wav" "$(echo "$OBJECT" | json .resource)"
read -r L T R B < <(drive dump canvas |
    json '[.canvas.objects[] | select(.class == 40)][0].client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')

# The object's frame on the canvas: the preset's white wave over its black field (fitted into the
# object's rectangle by its aspect, so part of the rectangle shows the paper). Without the
# renderer the object draws nothing, with only its background no white line.
drive render "$WND" "$WORK/canvas.png" >/dev/null
convert "$WORK/canvas.png" -crop "$((R - L - 8))x$((B - T - 8))+$((L + 4))+$((T + 4))" +repage \
    "$WORK/object.png"
LIT=$(near "$WORK/object.png" '#ffffff' 30%)
DARK=$(convert "$WORK/object.png" -colorspace gray -threshold 10% -negate \
    -format "%[fx:round(mean*w*h)]" info:)
AREA=$(((R - L - 8) * (B - T - 8)))
check "the wave lights pixels of the object ($LIT of $AREA)" above "$LIT" 40
check "the wave is a line, not a filled area ($LIT of $AREA)" above $((AREA / 10)) "$LIT"
check "the preset's field is dark around it ($DARK of $AREA)" above "$DARK" $((AREA / 4))
check "the renderer started" bash -c "! grep -q 'Create interface fail' $LOGS/*"
screen
quit
scenario_end abstraction_preset
