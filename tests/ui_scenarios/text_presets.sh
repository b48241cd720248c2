#!/bin/bash
# The text conversion presets in the running program under Xvfb: the program folder's
# Templates/text_presets.vproj holds "Rising letters", whose fade-in is the catalogue template of
# node R. The template service (the fixture on 127.0.0.1 named by TemplateServiceURL) serves R and
# its thumbnail; after the templates pane's synchronisation R's file is removed again, so that the
# preset fetches it through the downloader before it applies. The fade-in box then shows R's
# thumbnail, and the converted letters carry R's effect in one undo step.
#
# usage: text_presets.sh QUILLCUT QCDRIVE QCTEMPLATES QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCTEMPLATES=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"

EFFECT_CLASS=1501
# The program folder: the program and what lies beside it, with the presets in its Templates/.
APP=$WORK/app
mkdir -p "$APP/Templates"
cp "$QUILLCUT" "$APP/quillcut"
for name in "$(dirname "$QUILLCUT")"/*; do
    base=$(basename "$name")
    case $base in quillcut | Templates | CMakeFiles | *.cmake) ;; *) ln -s "$name" "$APP/$base" ;; esac
done
for name in "$(dirname "$QUILLCUT")"/Templates/*; do
    ln -s "$name" "$APP/Templates/$(basename "$name")"
done
"$QCSCENE" make-fixture text-presets "$WORK/data" >/dev/null || fail "presets fixture"
cp "$WORK/data/text-presets.vproj" "$APP/Templates/text_presets.vproj"
"$QCSCENE" make-fixture text-hello "$WORK/data" >/dev/null || fail "text fixture"
QUILLCUT=$APP/quillcut

# The served fade-in template R, its thumbnail (a red picture) and the catalogue.
mkdir -p "$WORK/served/v3/Effects" "$WORK/served/videos"
cat >"$WORK/r.json" <<JSON
{"width": 320, "height": 240, "frameRate": 25, "uid": "rise", "type": 2, "title": "Rise",
 "objects": [{"class": 11, "rect": [0, 0, 320, 240], "duration": 25,
              "effects": [{"class": $EFFECT_CLASS, "start": 0, "duration": 25}]}]}
JSON
"$QCTEMPLATES" make-template "$WORK/r.json" "$WORK/served/v3/Effects/R.vproj" || fail "R"
# The service names previews by the template file's title.
convert -size 224x128 xc:'#e01010' "$WORK/served/videos/R.jpg" || fail "thumbnail"
echo '{}' >"$WORK/service.json"
cat >"$WORK/served.json" <<'JSON'
{"removed": [], "children": [
  {"node": "fx", "names": {"en": "Letters"}, "type": 0, "expanded": true, "user": false, "children": [
    {"node": "R", "names": {"en": "Rise"}, "uid": "rise", "type": 2, "fin": 1, "fout": 0,
     "ptype": 1, "version": 1, "path": ".\\Effects\\R.vproj", "user": false}]}]}
JSON
"$QCTEMPLATES" save "$WORK/served.json" "$WORK/served/v3" >/dev/null || fail "served catalogue"
python3 "$(dirname "$0")/../fixtures/template_service.py" pack "$WORK/served/v3" || fail "pack"
exec 7< <(python3 "$(dirname "$0")/../fixtures/template_service.py" serve --root "$WORK/served" \
    --port-file "$WORK/service.port" --log "$WORK/service.log" --config "$WORK/service.json")
read -r SERVICE_PORT <&7
check "the template service runs" test -n "$SERVICE_PORT"
seed_setting TemplateServiceURL "http://127.0.0.1:$SERVICE_PORT"

start "$WORK/data/text-hello.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump templates | json .templates.window)
check "templates pane window ($PANE)" test "${PANE:-null}" != null
drive command 2256 to "$PANE" >/dev/null || fail "command 2256"
for _ in $(seq 1 100); do
    [ "$(drive templates select R 2>/dev/null | json .selected)" = 1 ] &&
        [ "$(drive dump templates | json .templates.syncFrame)" = -1 ] && break
    sleep 0.1
done
drive settle >/dev/null
# The gallery of the selection fetches R's thumbnail into the catalogue's cache (under its uid).
drive pane 121 show >/dev/null
for _ in $(seq 1 100); do
    THUMB=$(find "$XDG_DATA_HOME" "$XDG_CACHE_HOME" -path '*Thumbnails/rise.jpg' 2>/dev/null | head -1)
    [ -n "$THUMB" ] && break
    drive settle >/dev/null
    sleep 0.1
done
check "R's thumbnail is cached ($THUMB)" test -n "$THUMB"
drive pane 121 hide >/dev/null
drive settle >/dev/null
check_eq "R's file was fetched at the sync" 1 "$(grep -c '/v3/Effects/R.vproj' "$WORK/service.log")"
R_FILE=$(find "$XDG_DATA_HOME" "$APP/Templates/" -name R.vproj 2>/dev/null | grep -v served | head -1)
check "R's file is in the template folders ($R_FILE)" test -f "$R_FILE"
rm -f "$R_FILE"

count() { drive dump model | json "[.objects[] | select(.class == $1)] | length"; }
TEXT=$(drive dump model | json '[.objects[] | select(.class == 36)][0].id')
drive select "$TEXT" >/dev/null || fail "select the text"
drive settle >/dev/null
UNDO=$(drive dump model | json .container.undoCount)

# Shown unanswered with the preset chosen: the download runs, the fade-in box shows R's picture.
drive command 35704 >/dev/null || fail "text to free shapes (shown)"
drive settle >/dev/null
CAPTION="Text conversion settings: Free shape mode"
check "the window is on the X server" grep -q "\"$CAPTION\"" <(xwininfo -root -tree)
UI=$(drive dump ui)
PAGE=$(echo "$UI" | jq -r '[.. | objects | select(.children? and ([.children[]? | .ctrl] | index(2614)))][0].id')
check "the page is listed ($PAGE)" test -n "$PAGE" -a "$PAGE" != null
drive control 2260 select 1 >"$WORK/select.json" || fail "choose the preset"
drive settle >/dev/null
check_eq "the preset fetched R again" 2 "$(grep -c '/v3/Effects/R.vproj' "$WORK/service.log")"
check "R's file is back" test -f "$R_FILE"
read -r BL BT BR BB < <(echo "$UI" | jq -r '[.. | objects | select(.ctrl? == 2615)][0].rect | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/preset_window.png"
crop "$WORK/preset_box.png" "$((BL + 4))" "$((BT + 14))" "$((BR - BL - 8))" "$((BB - BT - 40))"
check "the fade-in box shows R's red thumbnail" above "$(near "$WORK/preset_box.png" '#e01010' 12%)" \
    "$(((BR - BL - 8) * (BB - BT - 40) / 2))"
drive key 27 >/dev/null
drive settle >/dev/null
check "Escape closed the window" test -z "$(xwininfo -root -tree | grep '"Text conversion settings')"
check_eq "Escape converts nothing" "$UNDO" "$(drive dump model | json .container.undoCount)"

# Answered with the preset: the letters carry R's effect, in one undo step.
drive answer modal CText2Movement 1 '{"preset": 1}' >/dev/null || fail "answer preset"
drive command 35704 >/dev/null || fail "text to free shapes"
drive settle >/dev/null
M=$(drive dump model)
echo "$M" >"$WORK/model_preset.json"
PARTS=$(echo "$M" | json '[.objects[] | select(.class == 13)] | length')
check "the text became letters ($PARTS)" test "$PARTS" -ge 3
check_eq "each letter carries R's effect" "$PARTS" \
    "$(echo "$M" | jq --argjson c "$EFFECT_CLASS" '[.objects[] | select(.class == 13 and ([.children[]?.classId] | index($c)))] | length')"
check_eq "one undo step" "$((UNDO + 1))" "$(drive dump model | json .container.undoCount)"
quit
scenario_end text_presets
