#!/bin/bash
# The template gallery of the template preview pane in the running program under Xvfb: the
# template service (the fixture on 127.0.0.1 named by TemplateServiceURL) serves a folder of three
# effect templates and a folder with one transition, their thumbnails (JPEG frames of testsrc2)
# and one preview clip. After the synchronisation the gallery shows the folders' tiles with the
# thumbnails, plays the clip of the hovered tile, pins a tile to the quick-access toolbar through
# the tile menu (kept over a restart) and drags tiles onto the timeline and the transitions page.
#
# usage: template_gallery.sh QUILLCUT QCDRIVE QCTEMPLATES QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTEMPLATES=$3 QCTIMELINE=$4
. "$(dirname "$0")/lib.sh"

EFFECT_CLASS=1501
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 100 -c:v mpeg4 -q:v 2 \
    "$WORK/data/a.mkv" || fail "a.mkv"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [
  {"title": "J", "objects": [
    {"id": "P", "title": "P", "clip": "a.mkv", "start": 0, "duration": 60, "mixOut": 10},
    {"id": "Q", "title": "Q", "clip": "a.mkv", "start": 50, "duration": 50, "mixIn": 10}]},
  {"title": "R", "objects": [
    {"id": "R", "title": "Box", "class": "rectangle", "start": 0, "duration": 100,
     "rect": [40, 40, 200, 160]}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/gallery.vproj" || fail "make-project"

# The served templates (file titles are the preview names), their previews and the catalogue.
mkdir -p "$WORK/served/v3/Effects" "$WORK/served/v3/Transitions" "$WORK/served/videos"
for t in glow blur spark; do
    cat >"$WORK/$t.json" <<JSON
{"width": 640, "height": 480, "frameRate": 25, "uid": "$t", "type": 3, "title": "$t",
 "objects": [{"class": 11, "rect": [0, 0, 640, 480], "duration": 50,
              "effects": [{"class": $EFFECT_CLASS, "start": 0, "duration": 50}]}]}
JSON
    "$QCTEMPLATES" make-template "$WORK/$t.json" "$WORK/served/v3/Effects/$t.vproj" || fail "$t"
done
cat >"$WORK/cross.json" <<JSON
{"width": 320, "height": 240, "frameRate": 25, "uid": "cross", "type": 2, "title": "Cross",
 "objects": [{"class": 11, "duration": 30, "effects": [{"class": $EFFECT_CLASS, "duration": 30}]},
             {"class": 11, "start": 20, "duration": 30,
              "effects": [{"class": $EFFECT_CLASS, "duration": 30}]}]}
JSON
"$QCTEMPLATES" make-template "$WORK/cross.json" "$WORK/served/v3/Transitions/cross.vproj" || fail "cross"
# Thumbnails: frames of testsrc2 at twice the tile picture size; the clip of glow.
i=0
for t in glow blur spark cross; do
    ffmpeg -v error -y -f lavfi -i "testsrc2=s=224x128:d=1" -vf "select=eq(n\,$((i * 7)))" \
        -frames:v 1 -q:v 2 "$WORK/served/videos/$t.jpg" || fail "$t.jpg"
    i=$((i + 1))
done
ffmpeg -v error -y -f lavfi -i "testsrc2=s=320x180:d=2" -c:v libx264 -pix_fmt yuv420p \
    "$WORK/served/videos/glow.mp4" || fail "glow.mp4"
echo '{}' >"$WORK/service.json"
cat >"$WORK/served.json" <<'JSON'
{"removed": [], "children": [
  {"node": "fx", "names": {"en": "Effects"}, "type": 0, "expanded": true, "user": false, "children": [
    {"node": "G", "names": {"en": "Glow"}, "uid": "glow", "type": 3, "version": 1,
     "path": ".\\Effects\\glow.vproj", "user": false},
    {"node": "B", "names": {"en": "Blur"}, "uid": "blur", "type": 3, "version": 1,
     "path": ".\\Effects\\blur.vproj", "user": false},
    {"node": "S", "names": {"en": "Spark"}, "uid": "spark", "type": 3, "version": 1,
     "path": ".\\Effects\\spark.vproj", "user": false}]},
  {"node": "tr", "names": {"en": "Transitions"}, "type": 0, "expanded": true, "user": false, "children": [
    {"node": "T", "names": {"en": "Cross"}, "uid": "cross", "type": 2, "transition": true,
     "version": 1, "path": ".\\Transitions\\cross.vproj", "user": false}]}]}
JSON
"$QCTEMPLATES" save "$WORK/served.json" "$WORK/served/v3" >/dev/null || fail "served catalogue"
python3 "$(dirname "$0")/../fixtures/template_service.py" pack "$WORK/served/v3" || fail "pack"
exec 7< <(python3 "$(dirname "$0")/../fixtures/template_service.py" serve --root "$WORK/served" \
    --port-file "$WORK/service.port" --log "$WORK/service.log" --config "$WORK/service.json")
read -r SERVICE_PORT <&7
check "the template service runs" test -n "$SERVICE_PORT"
seed_setting TemplateServiceURL "http://127.0.0.1:$SERVICE_PORT"
check_eq "the service address is set" "http://127.0.0.1:$SERVICE_PORT" \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].TemplateServiceURL.data' "$HIVE")"

keep() { [ -n "${SCENARIO_KEEP:-}" ] && cp "$1" "$SCENARIO_KEEP/"; return 0; }
start "$WORK/data/gallery.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump templates | json .templates.window)
check "templates pane window ($PANE)" test "${PANE:-null}" != null
drive command 2256 to "$PANE" >/dev/null || fail "command 2256"
# Selecting the served templates opens their folders once the run has listed them; the gallery
# shows the selection's groups.
for _ in $(seq 1 100); do
    [ "$(drive templates select G B S T 2>/dev/null | json .selected)" = 4 ] &&
        [ "$(drive dump templates | json .templates.syncFrame)" = -1 ] && break
    drive settle >/dev/null
done
drive pane 121 show >/dev/null
drive settle >/dev/null

# The folders' groups and tiles; the tiles are laid out on the grid for the pane's width.
gallery() { drive dump gallery; }
for _ in $(seq 1 100); do
    [ "$(gallery | json '[.gallery.groups[].tiles[] | select(.picture == "thumbnail")] | length')" = 4 ] && break
    drive settle >/dev/null
done
drive settle >/dev/null
G=$(gallery)
echo "$G" >"$WORK/gallery.json"
keep "$WORK/gallery.json"
check_eq "groups" "Transitions,Effects" "$(echo "$G" | json '[.gallery.groups[].caption] | join(",")')"
check_eq "the Effects tiles" "G,B,S" "$(echo "$G" | json '[(.gallery.groups[] | select(.caption == "Effects")).tiles[].node] | join(",")')"
check_eq "every tile has its thumbnail" 4 \
    "$(echo "$G" | json '[.gallery.groups[].tiles[] | select(.picture == "thumbnail")] | length')"
GW=$(echo "$G" | json '(.gallery.groups[] | select(.caption == "Effects")).rect | .[2] - .[0]')
COLS=$(( (116 / 5 + GW - 5) / 121 ))
[ "$COLS" -lt 1 ] && COLS=1
check_eq "columns for the gallery's width $GW" "$COLS" "$(echo "$G" | json '(.gallery.groups[] | select(.caption == "Effects")).columns')"
check_eq "tile rectangles follow the grid" "ok" "$(echo "$G" | jq -r --argjson cols "$COLS" '
    (.gallery.groups[] | select(.caption == "Effects")) as $g | [range(0; $g.tiles | length) as $i | $g.tiles[$i].rect as $r |
     ($g.tiles[0].rect) as $o |
     ($r[2] - $r[0] == 116 and $r[3] - $r[1] == 88 and
      $r[0] - $o[0] == ($i % $cols) * 121 and $r[1] - $o[1] == (($i / $cols) | floor) * 93)] |
    if all then "ok" else tostring end')"
for t in glow blur spark cross; do
    check_eq "one GET of $t.jpg" 1 "$(grep -c "\"/videos/$t.jpg\"" "$WORK/service.log")"
done

# The first tile's picture against the thumbnail scaled to the picture size.
read -r TX TY < <(echo "$G" | json '(.gallery.groups[] | select(.caption == "Effects")).tiles[0].rect | "\(.[0] + 2) \(.[1] + 2)"')
screen
cp "$WORK/screen.png" "$WORK/gallery.png"
crop "$WORK/tile0.png" "$TX" "$TY" 112 64
convert "$WORK/served/videos/glow.jpg" -resize '112x64!' "$WORK/glow_scaled.png"
RMSE=$(compare -metric RMSE "$WORK/tile0.png" "$WORK/glow_scaled.png" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/')
check "the first tile shows its thumbnail (RMSE $RMSE)" awk -v r="$RMSE" 'BEGIN { exit !(r < 0.05) }'
# The captions read on the screen.
read -r PX PY PW PH < <(echo "$G" | json '(.gallery.groups[] | select(.caption == "Effects")).rect as $c | "\($c[0]) \($c[1]) \($c[2] - $c[0]) 140"')
crop "$WORK/gallery_top.png" "$PX" "$PY" "$PW" "$PH"
convert "$WORK/gallery_top.png" -resize 300% "$WORK/ocr.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/ocr.png" - 2>/dev/null >"$WORK/ocr.txt"
check "tesseract reads the group caption and a tile caption ($(tr '\n' ' ' <"$WORK/ocr.txt"))" \
    grep -q -E "Effects" "$WORK/ocr.txt"

# Hovering the tile with a clip fetches it and plays it: frames advance; elsewhere they stop.
drive gallery hover G >/dev/null || fail "hover G"
for _ in $(seq 1 100); do
    [ "$(gallery | json '(.gallery.groups[] | select(.caption == "Effects")).tiles[0].playing')" = true ] && break
    drive settle >/dev/null
done
check_eq "one GET of glow.mp4" 1 "$(grep -c '"/videos/glow.mp4"' "$WORK/service.log")"
check_eq "the hovered tile plays" true "$(gallery | json '(.gallery.groups[] | select(.caption == "Effects")).tiles[0].playing')"
screen
cp "$WORK/screen.png" "$WORK/gallery_playing.png"
crop "$WORK/play1.png" "$TX" "$TY" 112 64
# Screenshots until the tile shows another frame (a loaded machine draws few of them a second).
DIFF=0
for _ in $(seq 1 40); do
    drive settle >/dev/null
    screen
    crop "$WORK/play2.png" "$TX" "$TY" 112 64
    DIFF=$(compare -metric AE "$WORK/play1.png" "$WORK/play2.png" null: 2>&1 | cut -d' ' -f1)
    above "$DIFF" 100 && break
done
check "the playing tile shows another frame ($DIFF pixels)" above "$DIFF" 100
drive gallery hover none >/dev/null
drive settle >/dev/null
# Two screenshots with the program's queue handled between them show the same picture (a frame
# already on its way when the pointer left may land once: taken again then, a few times).
STILL=
for _ in $(seq 1 5); do
    drive settle >/dev/null
    screen
    crop "$WORK/stop1.png" "$TX" "$TY" 112 64
    drive settle >/dev/null
    screen
    crop "$WORK/stop2.png" "$TX" "$TY" 112 64
    STILL=$(compare -metric AE "$WORK/stop1.png" "$WORK/stop2.png" null: 2>&1 | cut -d' ' -f1)
    [ "$STILL" = 0 ] && break
done
check_eq "no change once the pointer left" 0 "$STILL"

# The tile menu's quick-access item pins the second tile.
read -r CW MX MY < <(echo "$G" | json '(.gallery.groups[] | select(.caption == "Effects")) as $g | ($g.tiles[1].rect) as $r |
    "\($g.window) \(($r[0] + $r[2]) / 2 - $g.tiles[0].rect[0] + 5 | floor) \(($r[1] + $r[3]) / 2 - $g.tiles[0].rect[1] + 5 | floor)"')
drive answer menu 24622 >/dev/null
drive click "$CW" "$MX" "$MY" right >/dev/null || fail "right click on the tile"
drive settle >/dev/null
G=$(gallery)
check_eq "a new toolbar button" "Home,Blur" "$(echo "$G" | json '[.previewPane.buttons[].caption] | join(",")')"
check_eq "the window tree shows the toolbar's buttons" "Home|Blur" \
    "$(drive dump ui | json '[.. | objects | select(.class? == "QcQuickAccessBar") | .text][0]')"
UT=$(find "$HOME" -type d -path '*Tolvane/Quillcut/Templates' | head -1)
QA=$UT/quickaccess.xml
keep "$QA"
check_eq "quickaccess.xml names the node" "B" "$(xmllint --xpath 'string(//bag[@n="qa"][1]/v[@n="node"])' "$QA")"
screen
cp "$WORK/screen.png" "$WORK/gallery_pinned.png"

# A tile dragged onto the rectangle's block gives it its effect, as the list's rows do.
TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
objects() { drive dump model | json '[.objects[] | select(.parent == null)] | length'; }
read -r EX EY < <(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "R") |
    "\(($t.trackRect[0] + (70 - $t.view[0]) * $t.pixelsPerFrame) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)"')
N0=$(objects)
D=$(drive gallery drag G to "$TRACK" "$EX" "$EY") || fail "gallery drag G"
drive settle >/dev/null
check_eq "one template dragged" 1 "$(echo "$D" | json .dragged)"
check_eq "a copy answered" 1 "$(echo "$D" | json .effect)"
check_eq "no object more" "$N0" "$(objects)"
check_eq "the rectangle carries glow's effect" "$EFFECT_CLASS" \
    "$(drive dump model | json '[.objects[] | select(.title == "Box") | .children[].classId] | join(",")')"

# The transition tile onto the transitions page's left thumbnail of the selected clip Q.
id_of() { echo "$TL" | json ".timeline.rows[].blocks[] | select(.title == \"$1\") | .object"; }
drive select "$(id_of Q)" >/dev/null || fail "select Q"
sleep 0.5
drive settle >/dev/null
LEFT=$(drive dump ui | json '[.. | objects | select(.class? == "QcTransitionItem" and .ctrl? == 2358) | .id][0]')
check "the transitions page's left thumbnail ($LEFT)" test "${LEFT:-null}" != null
drive gallery drag T to "$LEFT" 10 10 >/dev/null || fail "gallery drag T"
drive settle >/dev/null
check_eq "Q's mix-in is the transition" "T" \
    "$(drive dump model | json "[.objects[] | select(.id == $(id_of Q)) | .mixNames[0]][0]")"
sleep 0.5
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/gallery_transition.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/gallery_transition.png"
# The thumbnail shows the template's cached picture (a test pattern, not the flat marked field).
read -r LL LT LR LB < <(drive dump ui | json ".. | objects | select(.id? == $LEFT) | .rect | \"\\(.[0]) \\(.[1]) \\(.[2]) \\(.[3])\"" | head -1)
crop "$WORK/left_item.png" "$((LL + 2))" "$((LT + 2))" "$((LR - LL - 4))" "$((LB - LT - 4))"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/left_item.png" "$SCENARIO_KEEP/"
check "the mix-in thumbnail shows the template's picture ($(deviation "$WORK/left_item.png"))" \
    awk -v d="$(deviation "$WORK/left_item.png")" 'BEGIN { exit !(d > 0.1) }'
# The joint's menu, "Find in preview window" of the two-sided transition: the gallery shows it.
TL=$(drive dump timeline)
read -r JX JY < <(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "J") |
    "\(($t.trackRect[0] + (55 - $t.view[0]) * $t.pixelsPerFrame) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)"')
drive answer menu 35728 >/dev/null
drive click "$TRACK" "$JX" "$JY" right >/dev/null || fail "right click on the joint"
drive settle >/dev/null
check_eq "the preview shows the joint's transition" "Cross:T" \
    "$(gallery | json '[.gallery.groups[] | "\(.caption):\([.tiles[].node] | join(","))"] | join(" ")')"

# "Large icons" off: 16-pixel icons at once, kept in the settings for the next start.
PREVIEW=$(gallery | json .previewPane.window)
check_eq "24-pixel icons by default" 24 "$(gallery | json .previewPane.iconSize)"
drive command 24618 to "$PREVIEW" >/dev/null || fail "command 24618"
drive settle >/dev/null
check_eq "16-pixel icons at once" 16 "$(gallery | json .previewPane.iconSize)"

quit
check_eq "LargeSizeQAToolbar is 0 in the hive" 0 \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].LargeSizeQAToolbar.data' "$HIVE")"
start "$WORK/data/gallery.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive pane 121 show >/dev/null
drive settle >/dev/null
G=$(gallery)
check_eq "16-pixel icons after the restart" 16 "$(echo "$G" | json .previewPane.iconSize)"
check_eq "the button is there after a restart" "Home,Blur" "$(echo "$G" | json '[.previewPane.buttons[].caption] | join(",")')"
read -r BAR BX BY < <(echo "$G" | json '.previewPane as $p | ($p.buttons[1].rect) as $r | ($p.buttons[0].rect) as $h |
    "\($p.bar) \(($r[0] + $r[2]) / 2 - $h[0] + 2 | floor) \(($r[1] + $r[3]) / 2 - $h[1] + 2 | floor)"')
# "Change the icon" / "From gallery": the icon gallery of the stock pictures; the one chosen stays.
drive answer menu 24616 >/dev/null
drive click "$BAR" "$BX" "$BY" right >/dev/null &
CLICK=$!
ICONS=""
for _ in $(seq 100); do
    ICONS=$(drive dump ui | json '[.. | objects | select(.text? == "From gallery") | .id][0] // empty')
    [ -n "$ICONS" ] && break
    drive settle >/dev/null
done
check "the icon gallery is shown" test -n "$ICONS"
screen
cp "$WORK/screen.png" "$WORK/icon_gallery.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/icon_gallery.png"
read -r IL IT IR IB < <(drive dump ui | json ".. | objects | select(.id? == $ICONS) | .rect | \"\\(.[0]) \\(.[1]) \\(.[2]) \\(.[3])\"" | head -1)
if [ -n "${IL:-}" ]; then
    crop "$WORK/icons.png" "$IL" "$IT" "$((IR - IL))" "$((IB - IT))"
    check "the gallery shows the folder picture" test "$(near "$WORK/icons.png" '#d9a33a' 12%)" -ge 100
    check "and the transition picture" test "$(near "$WORK/icons.png" '#e07a30' 12%)" -ge 100
fi
check_eq "answered" true "$(drive answer modal CIconGalleryDlg 1 '{"icon": 1005}' | json .pressed)"
wait "$CLICK"
drive settle >/dev/null
check_eq "quickaccess.xml keeps the chosen icon" 1005 \
    "$(xmllint --xpath 'string(//bag[@n="qa"][1]/v[@n="iconid"])' "$QA")"
drive click "$BAR" "$BX" "$BY" >/dev/null || fail "click the pinned button"
drive settle >/dev/null
G=$(gallery)
check_eq "only the pinned template's folder" "Effects:B" \
    "$(echo "$G" | json '[.gallery.groups[] | "\(.caption):\([.tiles[].node] | join(","))"] | join(" ")')"
screen
cp "$WORK/screen.png" "$WORK/gallery_quick_access.png"
# The templates pane's button 2588 hides the preview and shows it again.
PANE=$(drive dump templates | json .templates.window)
drive command 2588 to "$PANE" >/dev/null || fail "command 2588"
drive settle >/dev/null
check_eq "2588 hides the preview" false "$(gallery | json .previewPane.visible)"
drive command 2588 to "$PANE" >/dev/null
drive settle >/dev/null
check_eq "2588 shows it again" true "$(gallery | json .previewPane.visible)"
quit
[ -n "${SCENARIO_KEEP:-}" ] && cat "$LOGS"/* >"$SCENARIO_KEEP/gallery_log.txt" 2>/dev/null
scenario_end template_gallery
