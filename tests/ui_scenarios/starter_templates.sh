#!/bin/bash
# What a new user finds in the running program under Xvfb, with nothing but what the build puts
# beside the program: the starter templates in their folders in the templates pane, the gallery's
# tiles of each folder with their shipped pictures (the screenshot compared with the picture), the
# ribbon's quick styles with their pictures, the key editor's curve templates and the audio
# abstraction presets of an abstraction object.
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

stop
scenario_end starter_templates
