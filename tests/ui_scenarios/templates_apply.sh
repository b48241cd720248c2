#!/bin/bash
# Templates applied in the running program under Xvfb: the template service (the fixture on
# 127.0.0.1 named by TemplateServiceURL) serves an effect template E (one rectangle with one
# effect), a transition template T (two objects) and a preset P for rectangles; after the pane's
# synchronisation E dropped on the rectangle's block gives it E's effect (one undo removes it),
# and so does E dropped on the canvas with the rectangle selected.
#
# usage: templates_apply.sh QUILLCUT QCDRIVE QCTEMPLATES QCTIMELINE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCTEMPLATES=$3 QCTIMELINE=$4 QCSCENE=$5
. "$(dirname "$0")/lib.sh"
# row_point DUMP NODE: the middle of the node's row in the list's client pixels (the dump gives
# screen pixels; the list's window rectangle is on the screen too).
row_point() {
    local list origin
    list=$(echo "$1" | json .templates.list)
    origin=$(drive dump ui | jq -r --argjson id "$list" '[.. | objects | select(.id? == $id and .rect?)][0].rect | "\(.[0]) \(.[1])"')
    echo "$1" | jq -r --arg n "$2" --argjson o "[${origin// /,}]" '.templates.rows[] | select(.node == $n) |
        .rect | "\((.[0] + .[2]) / 2 - $o[0] | floor) \((.[1] + .[3]) / 2 - $o[1] | floor)"'
}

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
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/apply.vproj" || fail "make-project"

# The served templates: their project files and the catalogue.
mkdir -p "$WORK/served/v3/Effects" "$WORK/served/v3/Transitions" "$WORK/served/v3/Presets"
cat >"$WORK/e.json" <<JSON
{"width": 640, "height": 480, "frameRate": 25, "uid": "e-scene", "type": 3, "title": "Glow",
 "objects": [{"class": 11, "rect": [0, 0, 640, 480], "duration": 50,
              "effects": [{"class": $EFFECT_CLASS, "start": 0, "duration": 50}]}]}
JSON
cat >"$WORK/t.json" <<JSON
{"width": 320, "height": 240, "frameRate": 25, "uid": "t-scene", "type": 2, "title": "Cross",
 "objects": [{"class": 11, "duration": 30, "effects": [{"class": $EFFECT_CLASS, "duration": 30}]},
             {"class": 11, "start": 20, "duration": 30,
              "effects": [{"class": $EFFECT_CLASS, "duration": 30}]}]}
JSON
cat >"$WORK/p.json" <<JSON
{"width": 320, "height": 240, "frameRate": 25, "uid": "p-scene", "type": 6, "title": "Wide wipe",
 "objects": [{"class": 11, "duration": 100,
              "effects": [{"class": $EFFECT_CLASS, "duration": 100}]}]}
JSON
"$QCTEMPLATES" make-template "$WORK/e.json" "$WORK/served/v3/Effects/E.vproj" || fail "E"
"$QCTEMPLATES" make-template "$WORK/t.json" "$WORK/served/v3/Transitions/T.vproj" || fail "T"
"$QCTEMPLATES" make-template "$WORK/p.json" "$WORK/served/v3/Presets/P.vproj" || fail "P"
# A is an "app" project: its two template scenes become the catalogue's templates at the sync.
cat >"$WORK/a.json" <<JSON
{"width": 320, "height": 240, "frameRate": 25, "uid": "a-one", "type": 3, "title": "Pack one",
 "objects": [{"class": 11, "duration": 50, "effects": [{"class": $EFFECT_CLASS, "duration": 50}]}],
 "scenes": [{"uid": "a-two", "type": 3, "title": "Pack two",
             "objects": [{"class": 11, "effects": [{"class": $EFFECT_CLASS}]}]}]}
JSON
"$QCTEMPLATES" make-template "$WORK/a.json" "$WORK/served/v3/Effects/A.vproj" || fail "A"
# R is served as random bytes; N is served at the sync and answered 404 later.
head -c 65536 /dev/urandom >"$WORK/served/v3/Effects/R.vproj"
# N's project holds its own scene (a node whose scene its project lacks leaves the catalogue).
sed 's/"e-scene"/"n-scene"/; s/"Glow"/"Gone"/' "$WORK/e.json" >"$WORK/n.json"
"$QCTEMPLATES" make-template "$WORK/n.json" "$WORK/served/v3/Effects/N.vproj" || fail "N"
echo '{}' >"$WORK/service.json"
cat >"$WORK/served.json" <<'JSON'
{"removed": [], "children": [
  {"node": "fx", "names": {"en": "Effects"}, "type": 0, "expanded": true, "user": false, "children": [
    {"node": "E", "names": {"en": "Glow"}, "uid": "e-scene", "type": 3, "version": 1,
     "path": ".\\Effects\\E.vproj", "user": false},
    {"node": "P", "names": {"en": "Wide wipe"}, "uid": "p-scene", "type": 6, "cid": 1501,
     "preset": true, "version": 1, "path": ".\\Presets\\P.vproj", "user": false},
    {"node": "R", "names": {"en": "Noise"}, "uid": "r-scene", "type": 3, "version": 1,
     "path": ".\\Effects\\R.vproj", "user": false},
    {"node": "N", "names": {"en": "Gone"}, "uid": "n-scene", "type": 3, "version": 1,
     "path": ".\\Effects\\N.vproj", "user": false},
    {"node": "A", "names": {"en": "Pack"}, "type": 0, "app": true, "expanded": true,
     "version": 1, "path": ".\\Effects\\A.vproj", "user": false}]},
  {"node": "tr", "names": {"en": "Transitions"}, "type": 0, "expanded": true, "user": false, "children": [
    {"node": "T", "names": {"en": "Cross"}, "uid": "t-scene", "type": 2, "transition": true,
     "version": 1, "path": ".\\Transitions\\T.vproj", "user": false}]}]}
JSON
"$QCTEMPLATES" save "$WORK/served.json" "$WORK/served/v3" >/dev/null || fail "served catalogue"
# "app" is read, never written: the service's catalogue marks A as it would.
sed -i 's|<v n="node" t="str">A</v>|&<v n="app" t="bool">1</v>|' "$WORK/served/v3/templates.xml"
check "A is an app node" grep -q '"app" t="bool">1' "$WORK/served/v3/templates.xml"
python3 "$(dirname "$0")/../fixtures/template_service.py" pack "$WORK/served/v3" || fail "pack"
exec 7< <(python3 "$(dirname "$0")/../fixtures/template_service.py" serve --root "$WORK/served" \
    --port-file "$WORK/service.port" --log "$WORK/service.log" --config "$WORK/service.json")
read -r SERVICE_PORT <&7
check "the template service runs" test -n "$SERVICE_PORT"
seed_setting TemplateServiceURL "http://127.0.0.1:$SERVICE_PORT"
check_eq "the service address is set" "http://127.0.0.1:$SERVICE_PORT" \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].TemplateServiceURL.data' "$HIVE")"

start "$WORK/data/apply.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump templates | json .templates.window)
check "pane window ($PANE)" test "${PANE:-null}" != null

# The pane's sync button: the catalogue and the files come from the service.
drive command 2256 to "$PANE" >/dev/null || fail "command 2256"
# Selecting the served templates opens their folders once the run has listed them.
for _ in $(seq 1 100); do
    [ "$(drive templates select E P T 2>/dev/null | json .selected)" = 3 ] &&
        [ "$(drive dump templates | json .templates.syncFrame)" = -1 ] && break
    sleep 0.1
done
drive settle >/dev/null
T=$(drive dump templates)
echo "$T" >"$WORK/templates.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/templates.json" "$SCENARIO_KEEP/"
check_eq "the served templates are listed" "E,P,T" \
    "$(echo "$T" | jq -r '[.templates.rows[] | select(.node | IN("E","P","T")) | .node] | sort | join(",")')"
check_eq "A's project was fetched" 1 "$(grep -c '/v3/Effects/A.vproj' "$WORK/service.log")"
# The app project's scenes became templates under A, named by their scenes (the saved catalogue).
check_eq "A's templates" "a-one=Pack one,a-two=Pack two" \
    "$("$QCTEMPLATES" dump --folder "$XDG_DATA_HOME/Tolvane/Quillcut/Templates" |
        jq -r '[.. | objects | select(.node? == "A") | .children[] | "\(.uid)=\(.names.en)"] | join(",")')"
check_eq "E's file was fetched once" 1 "$(grep -c '/v3/Effects/E.vproj' "$WORK/service.log")"
check_eq "E's file is present" "true" \
    "$(echo "$T" | jq -r '.templates.rows[] | select(.node == "E") | .state != "Need to download"')"

TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
undos() { drive dump model | json .container.undoCount; }
objects() { drive dump model | json '[.objects[] | select(.parent == null)] | length'; }

# E (a template of one effect whose catalogue names no class) onto the rectangle's block at frame
# 70: the rectangle takes E's effect, one undo step, no object more; Ctrl+Z takes it away.
drive control 22112 set-pos 500 >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
read -r EX EY < <(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "R") |
    "\(($t.trackRect[0] + (70 - $t.view[0]) * $t.pixelsPerFrame) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)"')
BOX=$(drive dump canvas | json '[.canvas.objects[] | select(.title == "Box") | .id][0]')
N0=$(objects)
U0=$(undos)
check_eq "E onto the block answers a copy" 1 \
    "$(drive templates drag E to "$TRACK" "$EX" "$EY" | json .effect)"
drive settle >/dev/null
M=$(drive dump model)
echo "$M" >"$WORK/model_level.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/model_level.json" "$SCENARIO_KEEP/"
check_eq "no object more" "$N0" "$(objects)"
check_eq "the rectangle carries E's effect" "$EFFECT_CLASS" \
    "$(echo "$M" | json "[.objects[] | select(.id == $BOX) | .children[].classId] | join(\",\")")"
check_eq "one undo step" $((U0 + 1)) "$(undos)"
screen
cp "$WORK/screen.png" "$WORK/level_drop.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_level_drop.png"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z takes the effect away" "" \
    "$(drive dump model | json "[.objects[] | select(.id == $BOX) | .children[].classId] | join(\",\")")"

# T onto the joint of P and Q (frame 55 of row J): P's mix-out and Q's mix-in come from T, its
# file fetched once.
TL=$(drive dump timeline)
read -r JX JY < <(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "J") |
    "\(($t.trackRect[0] + (55 - $t.view[0]) * $t.pixelsPerFrame) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)"')
id_of() { echo "$TL" | json ".timeline.rows[].blocks[] | select(.title == \"$1\") | .object"; }
U2=$(undos)
drive templates drag T to "$TRACK" "$JX" "$JY" >/dev/null || fail "drag T to the joint"
drive settle >/dev/null
M=$(drive dump model)
echo "$M" >"$WORK/model_joint.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/model_joint.json" "$SCENARIO_KEEP/"
check_eq "P's mix-out and Q's mix-in are T" "T T" \
    "$(echo "$M" | json "[(.objects[] | select(.id == $(id_of P)) | .mixNames[1]), (.objects[] | select(.id == $(id_of Q)) | .mixNames[0])] | join(\" \")")"
check_eq "one undo step for the transition" $((U2 + 1)) "$(undos)"
check_eq "T's file was fetched once" 1 "$(grep -c '/v3/Transitions/T.vproj' "$WORK/service.log")"
screen
cp "$WORK/screen.png" "$WORK/joint_drop.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_joint_drop.png"

# The transitions page follows the selected clip: Q shows T's name on its left; a right click on
# its left thumbnail and "Remove" empties both sides.
page_text() { drive dump ui | json "[.. | objects | select(.class? == \"QcTransitionsPage\") | .. | objects | select(.ctrl? == $1) | .text][0]"; }
drive select "$(id_of Q)" >/dev/null || fail "select Q"
sleep 0.5
drive settle >/dev/null
check_eq "T's name on Q's left" "Cross" "$(page_text 2601)"
screen
cp "$WORK/screen.png" "$WORK/transitions_page.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_transitions_page.png"
LEFT=$(drive dump ui | json '[.. | objects | select(.class? == "QcTransitionItem" and .ctrl? == 2358) | .id][0]')
drive answer menu 2 >/dev/null
drive click "$LEFT" 10 10 right >/dev/null
drive settle >/dev/null
check_eq "Remove empties both sides" " " \
    "$(drive dump model | json "[(.objects[] | select(.id == $(id_of P)) | .mixNames[1]), (.objects[] | select(.id == $(id_of Q)) | .mixNames[0])] | join(\" \")")"
check_eq "the page shows no transition on the left" "" "$(page_text 2601)"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z brings T back" "T T" \
    "$(drive dump model | json "[(.objects[] | select(.id == $(id_of P)) | .mixNames[1]), (.objects[] | select(.id == $(id_of Q)) | .mixNames[0])] | join(\" \")")"
# The reset button inside the left name box removes the pair's template transition too.
sleep 0.5
drive settle >/dev/null
drive dump ui >"$WORK/ui_page.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/ui_page.json" "$SCENARIO_KEEP/"
# (the clear buttons are the page's own children, the left one first from the left)
RESET=$(jq '[.. | objects | select(.class? == "QcTransitionsPage")][0] | [.children[] | select(.class == "Button" and .ctrl == 9324 and .visible)] | sort_by(.rect[0]) | .[0].id // empty' "$WORK/ui_page.json")
check "the left name box shows its reset button" test -n "$RESET"
screen
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_reset_button.png"
drive click "$RESET" 4 4 >/dev/null || fail "click the reset button"
drive settle >/dev/null
check_eq "the reset button empties both sides" " " \
    "$(drive dump model | json "[(.objects[] | select(.id == $(id_of P)) | .mixNames[1]), (.objects[] | select(.id == $(id_of Q)) | .mixNames[0])] | join(\" \")")"
check_eq "and then hides" "" "$(jq -r '[.. | objects | select(.id? == '"${RESET:-0}"') | .visible][0] | select(. == true) // empty' <(drive dump ui))"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z brings T back again" "T T" \
    "$(drive dump model | json "[(.objects[] | select(.id == $(id_of P)) | .mixNames[1]), (.objects[] | select(.id == $(id_of Q)) | .mixNames[0])] | join(\" \")")"

# R (random bytes) on the level: "The template could not be opened." once, nothing added; N
# (answered 404) on the level: nothing applied after the bounded wait.
N1=$(objects)
drive answer task 1 >/dev/null
drive templates drag R to "$TRACK" "$EX" "$EY" >/dev/null || fail "drag R"
drive settle >/dev/null
check_eq "R adds nothing" "$N1" "$(objects)"
check_eq "R's message once" 1 "$(cat "$LOGS"/* | grep -c 'Message answered with 1: Error: The template could not be opened')"
# N's file gone from the user's folder and answered 404 by the service.
echo '{"/v3/Effects/N.vproj": {"status": 404}}' >"$WORK/service.json"
rm -f "$(drive dump templates | json '.templates.rows[] | select(.node == "N") | .path')"
drive templates drag N to "$TRACK" "$EX" "$EY" >/dev/null || fail "drag N"
drive settle >/dev/null
check_eq "N adds nothing" "$N1" "$(objects)"
check "N was asked for again" above "$(grep -c '/v3/Effects/N.vproj' "$WORK/service.log")" 1
# The list takes clicks again once the run has ended.
for _ in $(seq 1 100); do
    [ "$(drive dump templates | json .templates.syncFrame)" = -1 ] && break
    sleep 0.1
done

# The list's context menu on T's row: "Favorite template" (24619) adds it to favorites.xml.
drive templates select T >/dev/null
drive settle >/dev/null
T=$(drive dump templates)
LIST=$(echo "$T" | json .templates.list)
read -r RX RY < <(row_point "$T" T)
drive answer menu 24619 >/dev/null
drive click "$LIST" "$RX" "$RY" right >/dev/null
drive settle >/dev/null
UT=$(find "$HOME" -type d -path '*Tolvane/Quillcut/Templates' | head -1)
check_eq "T is a favourite from the menu" "true" \
    "$(drive dump templates | json '.templates.rows[] | select(.node == "T") | .favourite')"
check "favorites.xml names T" grep -q '"T"\|>T<' "$UT/favorites.xml"

# E onto the canvas with the rectangle selected: the rectangle gets E's effect.
CANVAS=$(drive dump canvas)
CWND=$(echo "$CANVAS" | json .canvas.window)
BOX=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.title == "Box") | .id][0]')
drive select "$BOX" >/dev/null || fail "select the rectangle"
drive settle >/dev/null
read -r BX BY < <(echo "$CANVAS" | json '.canvas.objects[] | select(.title == "Box") | .client | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
drive templates drag E to "$CWND" "$BX" "$BY" >/dev/null || fail "drag E to the canvas"
drive settle >/dev/null
M=$(drive dump model)
echo "$M" >"$WORK/model_canvas.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/model_canvas.json" "$SCENARIO_KEEP/"
check_eq "E's effect is a child of the rectangle" "$EFFECT_CLASS" \
    "$(echo "$M" | json "[.objects[] | select(.id == $BOX) | .children[].classId] | join(\",\")")"
check_eq "no object more" "$N0" "$(objects)"
screen
cp "$WORK/screen.png" "$WORK/canvas_drop.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_canvas_drop.png"

# The preset P for the effect's class: chosen in its "ObjectPreset" row, one undo step.
FX=$(echo "$M" | json "[.objects[] | select(.id == $BOX) | .children[0].id][0]")
drive select "$FX" >/dev/null || fail "select the effect"
drive settle >/dev/null
U1=$(undos)
check "preset chosen" test "$(drive grid set '".../Presets"' '1. Forward: Wide wipe' | json .ok)" = true
drive settle >/dev/null
M=$(drive dump model)
echo "$M" >"$WORK/model_preset.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/model_preset.json" "$SCENARIO_KEEP/"
check_eq "the effect took P" "P0" "$(echo "$M" | json ".objects[] | select(.id == $FX) | .presetUid")"
# The grid's own step for the row's change comes before the preset's.
check "undo steps for the preset ($U1 -> $(undos))" above "$(undos)" "$U1"
screen
cp "$WORK/screen.png" "$WORK/preset.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_preset.png"

# The rectangle as a user template (button 2254): a new row, listed in the user catalogue with
# its project file, which opens as a project; after a new start it is listed again and dropped
# on the level it makes the rectangle again.
drive select "$BOX" >/dev/null || fail "select the rectangle again"
drive settle >/dev/null
drive templates select >/dev/null
drive command 2254 to "$PANE" >/dev/null || fail "command 2254"
drive settle >/dev/null
T=$(drive dump templates)
echo "$T" >"$WORK/templates_user.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/templates_user.json" "$SCENARIO_KEEP/"
check_eq "one user row, selected" 1 "$(echo "$T" | jq '[.templates.rows[] | select(.user)] | length')"
USER_ROW=$(echo "$T" | jq -c '[.templates.rows[] | select(.user and .selected)][0]')
USER_NODE=$(echo "$USER_ROW" | jq -r .node)
USER_PATH=$(echo "$USER_ROW" | jq -r .path)
check "the new row is the user's ($USER_ROW)" test "${USER_NODE:-null}" != null
check_eq "named by the object's type" "Rectangle 1" "$(echo "$USER_ROW" | jq -r .name)"
UT=$(find "$HOME" -type d -path '*Tolvane/Quillcut/Templates' | head -1)
check_eq "in the user catalogue with ptype 2" "2" \
    "$(xmllint --xpath "string(//bag[v[@n='node']='$USER_NODE']/v[@n='ptype'])" "$UT/templates.xml" 2>/dev/null)"
check_eq "its path in the catalogue" "$USER_PATH" \
    "$(xmllint --xpath "string(//bag[v[@n='node']='$USER_NODE']/v[@n='path'])" "$UT/templates.xml" 2>/dev/null)"
check "its project file is under Users" test -f "$USER_PATH"
check "the file opens as a project" "$QCSCENE" project-open "$USER_PATH"
# The project saved with its transitions.
drive command 22016 >/dev/null
drive settle >/dev/null
check_eq "the catalogue lists it as the user's" "true" \
    "$("$QCTEMPLATES" dump --folder "$UT" | jq -r --arg n "$USER_NODE" '[.. | objects | select(.node? == $n) | .user][0]')"
# The app project's templates are still in the catalogue saved after the drags and the user
# template (A's folder row stayed closed all along).
check_eq "A's templates after later saves" "a-one=Pack one,a-two=Pack two" \
    "$("$QCTEMPLATES" dump --folder "$UT" |
        jq -r '[.. | objects | select(.node? == "A") | .children[] | "\(.uid)=\(.names.en)"] | join(",")')"
quit

start "$WORK/data/apply.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
check_eq "the user template is listed after a new start" 1 \
    "$(drive templates select "$USER_NODE" | json .selected)"
TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
read -r EX EY < <(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "R") |
    "\(($t.trackRect[0] + (70 - $t.view[0]) * $t.pixelsPerFrame) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)"')
# The saved project kept T as links to the cache it carries, and rebuilt both sides.
check_eq "T rebuilt on both clips after reopening" "T T" \
    "$(drive dump model | json "[(.objects[] | select(.title == \"P\") | .mixNames[1]), (.objects[] | select(.title == \"Q\") | .mixNames[0])] | join(\" \")")"
check "the saved project holds its transitions cache" /usr/bin/python3 -c '
import olefile, sys
f = olefile.OleFileIO(sys.argv[1])
found = any("TransitionsCache" in e for e in f.listdir(streams=True, storages=True))
found or print(f.listdir(streams=True, storages=True), file=sys.stderr)
sys.exit(0 if found else 1)' \
    "$WORK/data/apply.vproj"
drive templates drag "$USER_NODE" to "$TRACK" "$EX" "$EY" >/dev/null || fail "drag the user template"
drive settle >/dev/null
M=$(drive dump model)
echo "$M" >"$WORK/model_user.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/model_user.json" "$SCENARIO_KEEP/"
check_eq "it makes the rectangle again, inside its wrapper" "11" \
    "$(echo "$M" | json '[.objects[] | select(.class == 99) | .children[].classId] | join(",")')"
screen
cp "$WORK/screen.png" "$WORK/user_template.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_user_drop.png"
quit

# "Update template" (27, the developer menu of a publisher configuration): the user template is
# made again from the selected rectangle: one version more, its file replaced in place.
echo '{"author": "Scenario", "publisher": "Scenario"}' >"$(dirname "$HIVE")/zarnik.json"
SUM0=$(sha1sum <"$USER_PATH")
V0=$(xmllint --xpath "string(//bag[v[@n='node']='$USER_NODE']/v[@n='version'])" "$UT/templates.xml" 2>/dev/null)
start "$WORK/data/apply.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
BOX=$(drive dump canvas | json '[.canvas.objects[] | select(.title == "Box") | .id][0]')
drive select "$BOX" >/dev/null || fail "select the rectangle for the update"
drive templates select "$USER_NODE" >/dev/null
drive settle >/dev/null
T=$(drive dump templates)
LIST=$(echo "$T" | json .templates.list)
read -r RX RY < <(row_point "$T" "$USER_NODE")
drive answer task 1 >/dev/null
drive answer menu 27 >/dev/null
drive click "$LIST" "$RX" "$RY" right >/dev/null
drive settle >/dev/null
check_eq "one version more" "$(( ${V0:-0} + 1 ))" \
    "$(xmllint --xpath "string(//bag[v[@n='node']='$USER_NODE']/v[@n='version'])" "$UT/templates.xml" 2>/dev/null)"
check "the template's file was replaced" test "$(sha1sum <"$USER_PATH")" != "$SUM0"
check "the replaced file opens as a project" "$QCSCENE" project-open "$USER_PATH"
check_eq "still one user row" 1 "$(drive dump templates | jq '[.templates.rows[] | select(.user)] | length')"
check "\"Template updated\" was shown" grep -q 'Template updated' <(cat "$LOGS"/*)
# "Copy to folder..." (28) of the developer menu: the template's file, the list of node ids, its
# own catalogue file and the catalogue of what the program does not install.
OUT=$WORK/published
mkdir -p "$OUT"
drive answer file "$OUT" >/dev/null
drive answer task 1 >/dev/null
drive answer menu 28 >/dev/null
drive click "$LIST" "$RX" "$RY" right >/dev/null
drive settle >/dev/null
check "the template's project was copied" cmp -s "$USER_PATH" "$OUT/projects/$(basename "$USER_PATH")"
check_eq "the node list names it" "$USER_NODE" "$(tr -d '\r' <"$OUT/tempaltes_list.txt")"
NODE_XML=$(find "$OUT/projects" -name '*.xml' | head -1)
check "its catalogue file is well-formed ($NODE_XML)" xmllint --noout "${NODE_XML:-/nonexistent}"
check_eq "its catalogue file holds the node" "$USER_NODE" \
    "$(xmllint --xpath 'string(//bag[@n="Template"]/v[@n="node"])' "${NODE_XML:-/nonexistent}" 2>/dev/null)"
check "the folder's catalogue is written" xmllint --noout "$OUT/templates.xml"
check "the summary was shown" grep -q 'Templates: 1' <(cat "$LOGS"/*)
quit
rm -f "$(dirname "$HIVE")/zarnik.json"

# A quit while the sync downloads a file that stalls: the worker stops and the program ends in
# time (quit checks 10 s and exit 0); no partial file is left.
T_FILE=$(find "$UT" -name T.vproj | head -1)
check "T's file is in the user folder ($T_FILE)" test -n "$T_FILE"
rm -f "$T_FILE"
echo '{"/v3/Transitions/T.vproj": {"stall": 100}}' >"$WORK/service.json"
GETS=$(grep -c '/v3/Transitions/T.vproj' "$WORK/service.log")
start "$WORK/data/apply.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
# "Download templates" (14) of the list's menu on T.
drive templates select T >/dev/null
drive settle >/dev/null
T=$(drive dump templates)
LIST=$(echo "$T" | json .templates.list)
read -r RX RY < <(row_point "$T" T)
drive answer menu 14 >/dev/null
drive click "$LIST" "$RX" "$RY" right >/dev/null
for _ in $(seq 1 100); do
    [ "$(grep -c '/v3/Transitions/T.vproj' "$WORK/service.log")" -gt "$GETS" ] && break
    sleep 0.1
done
check "the stalled download began" test "$(grep -c '/v3/Transitions/T.vproj' "$WORK/service.log")" -gt "$GETS"
quit
check "the pane ended its work" grep -q 'CTemplatesPane::Done' <(cat "$LOGS"/*)
check_eq "no partial file of T" "" "$(find "$UT" -name 'T.vproj*' | head -1)"
scenario_end templates_apply
