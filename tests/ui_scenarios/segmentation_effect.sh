#!/bin/bash
# A segmentation effect in the running program under Xvfb, with the tests' small network pair
# installed in the user's segmentation folder: the clip is cut out by the network's mask inside an
# included box region (the canvas shows through left of the box, the clip inside it), and the
# selected effect shows its settings, the model read from the catalogue and the region.
#
# usage: segmentation_effect.sh QUILLCUT QCDRIVE QCFX FFMPEG PAIR_SCRIPT
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4 PAIR=$5
. "$(dirname "$0")/lib.sh"

/usr/bin/python3 -c "import onnx, numpy" 2>/dev/null || { echo "python3-onnx is missing"; exit 77; }
FOLDER=$XDG_DATA_HOME/Tolvane/Quillcut/Templates/Segmentation
mkdir -p "$FOLDER"
/usr/bin/python3 "$PAIR" make "$FOLDER/tiny.sgmb" || fail "network pair"
"$FFMPEG" -v error -y -f lavfi -i "testsrc2=size=320x180:rate=25:duration=4" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/clip.mkv" || fail "clip"
# Region 1: included, a box over 30..90 % x 10..90 % of the clip.
MADE=$("$QCFX" make --clip "$WORK/data/clip.mkv" --size 320x180 --frames 100 \
    --effect 1615 --set SegmOutputMode=0 --property SegmAddRegion=1 --set SegmRgnL1=30000 \
    --set SegmRgnR1=90000 --set SegmRgnT1=10000 --set SegmRgnB1=90000 \
    --out "$WORK/data/segm.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/segm.vproj"
drive settle >/dev/null
canvas_clip "$EFFECT"
check "the clip is on the canvas" test -n "$OBJECT"
drive render "$WND" "$WORK/canvas.png" >/dev/null
W=$((R - L)) H=$((B - T))
# Left of the box (0..25 %) nothing of the clip is left: one flat colour. Inside the box the
# network kept part of the clip's picture.
convert "$WORK/canvas.png" -crop "$((W / 4))x$((H - 4))+$((L + 1))+$((T + 2))" +repage \
    "$WORK/outside.png"
convert "$WORK/canvas.png" -crop "$((W / 2))x$((H * 3 / 4))+$((L + W * 2 / 5))+$((T + H / 8))" \
    +repage "$WORK/inside.png"
OUT=$(deviation "$WORK/outside.png")
IN=$(deviation "$WORK/inside.png")
check "left of the box the clip is cut away (deviation $OUT)" above 0.01 "$OUT"
check "inside the box the clip shows (deviation $IN)" above "$IN" 0.05

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
CAPTIONS=$(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
check "the effect's settings are shown" grep -q "Segmentation parameters" <<<"$CAPTIONS"
check "the model row is shown" grep -q "Model" <<<"$CAPTIONS"
check "the region is listed" grep -q "Region #1" <<<"$CAPTIONS"
VALUES=$(echo "$GRID" | json '[.grid.rows[] | .. | objects | .value?] | map(select(. != null)) | map(tostring) | join("|")')
check "the installed model is chosen ($VALUES)" grep -q "Mobile Sam" <<<"$VALUES"
screen
quit
scenario_end segmentation_effect
