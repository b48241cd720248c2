#!/bin/bash
# What a new user finds in the running program under Xvfb, with nothing but what the build puts
# beside the program: the starter templates in their folders in the templates pane, the gallery's
# tiles of each folder with their shipped pictures (the screenshot compared with the picture), the
# ribbon's quick styles and shape galleries with their pictures (a star drawn from its template),
# an effect template dropped on a box, the curve templates loaded and the audio abstraction
# presets of an abstraction object.
#
# usage: starter_templates.sh QUILLCUT QCDRIVE QCTIMELINE QCTEMPLATES
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3 QCTEMPLATES=$4
. "$(dirname "$0")/lib.sh"
keep() { [ -n "${SCENARIO_KEEP:-}" ] && cp "$1" "$SCENARIO_KEEP/"; return 0; }
TEMPLATES=$(dirname "$QUILLCUT")/Templates

cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 180, "frames": 100,
 "layers": [{"title": "R", "objects": [
    {"id": "R", "title": "Box", "class": "rectangle", "start": 0, "duration": 100,
     "rect": [40, 40, 200, 160]}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/starter.vproj" || fail "make-project"

start "$WORK/data/starter.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
T=$(drive dump templates)
echo "$T" >"$WORK/templates.json"
keep "$WORK/templates.json"
check_eq "the starter folders" "Effects|Transitions|Titles|Backgrounds" \
    "$(echo "$T" | json '[.templates.rows[] | select(.depth == 0) | .name] | join("|")')"
N=$(echo "$T" | json '[.templates.rows[] | select(.depth == 1)] | length')
check "at least 38 templates in the folders ($N)" above "$N" 37
for folder in Effects:12 Transitions:12 Titles:8 Backgrounds:6; do
    name=${folder%:*} least=${folder#*:}
    n=$(echo "$T" | jq --arg f "$name" '.templates.rows as $r |
        [range(0; $r | length) as $i | select($r[$i].depth == 1) |
         ([range(0; $i + 1) as $j | select($r[$j].depth == 0) | $r[$j].name] | last) | select(. == $f)] | length')
    check "$name holds at least $least templates ($n)" above "$n" $((least - 1))
done
check_eq "every template is present (no download state)" 0 \
    "$(echo "$T" | json '[.templates.rows[] | select(.depth == 1 and .state != "")] | length')"

# One template of each folder selected: the gallery shows the four folders, every tile with
# its shipped picture.
drive templates select QC-STARTER-EFFECTS QC-STARTER-TRANSITIONS QC-STARTER-TITLES \
    QC-STARTER-BACKGROUNDS >/dev/null || fail "select"
drive pane 121 show >/dev/null
drive settle >/dev/null
gallery() { drive dump gallery; }
for _ in $(seq 1 100); do
    [ "$(gallery | json '[.gallery.groups[].tiles[]] | length')" -ge 38 ] && break
    sleep 0.1
done
drive settle >/dev/null
G=$(gallery)
echo "$G" >"$WORK/gallery.json"
keep "$WORK/gallery.json"
check_eq "the folders' groups" "Backgrounds,Effects,Titles,Transitions" \
    "$(echo "$G" | json '[.gallery.groups[].caption] | sort | join(",")')"
TILES=$(echo "$G" | json '[.gallery.groups[].tiles[]] | length')
check "at least 38 tiles ($TILES)" above "$TILES" 37
check_eq "every tile shows its picture" "$TILES" \
    "$(echo "$G" | json '[.gallery.groups[].tiles[] | select(.picture == "thumbnail")] | length')"

# The first tile of the Effects group on the screen against its shipped picture.
read -r TX TY < <(echo "$G" | json '(.gallery.groups[] | select(.caption == "Effects")).tiles[0] |
    .rect | "\(.[0] + 2) \(.[1] + 2)"')
NODE=$(echo "$G" | json '(.gallery.groups[] | select(.caption == "Effects")).tiles[0].node')
SOURCE=$("$QCTEMPLATES" dump --folder "$TEMPLATES" |
    jq -r --arg n "$NODE" '.. | objects | select(.node? == $n) | .uid')
check "the tile's template has a shipped picture ($NODE: $SOURCE)" \
    test -f "$TEMPLATES/Thumbnails/$SOURCE.jpg"
screen
cp "$WORK/screen.png" "$WORK/starter_gallery.png"
crop "$WORK/tile0.png" "$TX" "$TY" 112 64
convert "$TEMPLATES/Thumbnails/$SOURCE.jpg" -resize '112x64!' "$WORK/picture_scaled.png"
RMSE=$(compare -metric RMSE "$WORK/tile0.png" "$WORK/picture_scaled.png" null: 2>&1 |
    sed -E 's/.*\((.*)\).*/\1/')
check "the first tile shows its picture (RMSE $RMSE)" awk -v r="$RMSE" 'BEGIN { exit !(r < 0.06) }'

# The ribbon's quick styles: the program's quick styles and "Instagram's" styles, each item
# with its picture made from the style's preview.
drive tab 22050 >/dev/null
drive settle >/dev/null
Q=$(drive control 22260 get)
echo "$Q" >"$WORK/quick_styles.json"
keep "$WORK/quick_styles.json"
STYLES=$(echo "$Q" | json '[.control.items[] | select((.label | not) and .id > 0)] | length')
check "quick styles listed ($STYLES)" above "$STYLES" 11
check_eq "every style shows its picture" "$STYLES" \
    "$(echo "$Q" | json '[.control.items[] | select((.label | not) and .id > 0 and .picture == "pixels")] | length')"
check "Instagram's styles from 10000" above \
    "$(echo "$Q" | json '[.control.items[] | select(.id >= 10000 and .id < 20000)] | length')" 3

# The shape galleries: the curve lines and free shapes, each with its picture; a star chosen and
# drawn on the paper is a free shape of the star's points.
for gallery in 22257:curve 22258:free; do
    G2=$(drive control "${gallery%:*}" get)
    N2=$(echo "$G2" | json '[.control.items[] | select(.label | not)] | length')
    check "${gallery#*:} shapes listed ($N2)" above "$N2" 7
    check_eq "every ${gallery#*:} shape shows its picture" "$N2" \
        "$(echo "$G2" | json '[.control.items[] | select((.label | not) and .picture == "pixels")] | length')"
done
STAR=$(drive control 22258 get | json '[.control.items | to_entries[] | select(.value.caption == "Star") | .key][0]')
drive control 22258 select "$STAR" >/dev/null || fail "choose the star"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
drive drag "$WND" $((OX + 200)) $((OY + 20)) $((OX + 280)) $((OY + 100)) >/dev/null
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/star.png"
check_eq "a free shape of the star's ten points" 10 \
    "$(drive dump model | json '[.objects[] | select(.class == 13)][0].children | length')"
# The star is drawn where the shape lies (its points follow the shape's rectangle).
read -r SL ST SR SB < <(drive dump canvas |
    json '[.canvas.objects[] | select(.class == 13)][0].client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$WND" "$WORK/canvas_star.png" >/dev/null
convert "$WORK/canvas_star.png" -crop "$((SR - SL))x$((SB - ST))+$SL+$ST" +repage "$WORK/star_cell.png"
BLUE=$(near "$WORK/star_cell.png" '#3c8ce6' 12%)
check "the star's blue fills part of its box ($BLUE of $(((SR - SL) * (SB - ST))))" \
    above "$BLUE" $(((SR - SL) * (SB - ST) / 10))

# An effect template dropped on the selected box gives it its effect.
BOX=$(drive dump model | json '[.objects[] | select(.title == "Box")][0].id')
drive select "$BOX" >/dev/null
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r BX BY < <(echo "$CANVAS" | jq -r --argjson id "$BOX" \
    '[.canvas.objects[] | select(.id == $id)][0].client | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
check_eq "the Warm template goes into the box" 1 \
    "$(drive templates drag QC-STARTER-WARM to "$WND" "$BX" "$BY" | json .effect)"
drive settle >/dev/null
check_eq "the box carries the temperature effect" 1112 \
    "$(drive dump model | jq -r --argjson id "$BOX" '[.objects[] | select(.id == $id)][0].children | map(.classId) | join(" ")')"

# The curve templates of the key editor and the grid come from the shipped project (their
# gallery is checked in the start-up tests).
check "the curve templates are loaded from the program folder" \
    grep -q "Inited '.*Templates/curves.vproj' template: 1" "$LOGS"/*

# The audio abstraction presets: an abstraction object over a sound offers the shipped groups.
ffmpeg -loglevel error -f lavfi -i sine=f=441:r=44100:d=2 -ac 2 "$WORK/tone.wav" || fail "ffmpeg"
check "the presets library is read from the program folder" \
    grep -q "IAudioAbstraction5 presets filtered: 2 groups" "$LOGS"/*
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
drive answer file "$WORK/tone.wav" >/dev/null
drive command 22173 >/dev/null
drive settle >/dev/null
drive drag "$WND" $((OX + 20)) $((OY + 20)) $((OX + 200)) $((OY + 120)) >/dev/null
drive settle >/dev/null
ABSTRACTION=$(drive dump model | json '[.objects[] | select(.class == 40)][0].id')
check "an abstraction object ($ABSTRACTION)" test "${ABSTRACTION:-null}" != null
drive select "$ABSTRACTION" >/dev/null
drive settle >/dev/null
GRID=$(drive dump grid)
echo "$GRID" >"$WORK/abstraction_grid.json"
keep "$WORK/abstraction_grid.json"
check_eq "the preset groups" "Waves|Circles and tunnels" \
    "$(echo "$GRID" | json '[.grid.rows[] | .. | objects | select(.caption? == "Preset groups")][0].choices | join("|")')"
check "the first group's presets" above \
    "$(echo "$GRID" | json '[.grid.rows[] | .. | objects | select(.caption? == "Presets")][0].choices | length')" 2

stop
scenario_end starter_templates
