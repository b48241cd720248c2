#!/bin/bash
# The templates pane under Xvfb: a user catalogue of two folders (effects and transitions) shows
# as a tree of rows with its download states; typing into the search box leaves, 600 ms later,
# only the matching template and its folder; a template marked as favourite stays when only
# favourites are shown (button 2255) and is written to favorites.xml; a selected template is
# given to the source viewer.
#
# usage: templates_pane.sh QUILLCUT QCDRIVE QCEXPORT QCTEMPLATES
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCTEMPLATES=$4
. "$(dirname "$0")/lib.sh"

# The first start makes the user folders; the catalogue goes into the user template folder.
start
drive settle >/dev/null
quit
UT=$(find "$HOME" -type d -path '*Tolvane/Quillcut/Templates' | head -1)
check "user template folder ($UT)" test -d "${UT:-/nonexistent}"
cat >"$WORK/catalogue.json" <<'JSON'
{"children": [
  {"node": "fx", "names": {"en": "Blur effects"}, "type": 0, "expanded": true, "user": false,
   "children": [
     {"node": "fx-soft", "names": {"en": "Soft blur"}, "uid": "s1", "type": 1, "cid": 1502,
      "path": ".\\Effects\\Soft blur.vproj", "user": false},
     {"node": "fx-zoom", "names": {"en": "Zoom blur"}, "uid": "s2", "type": 1, "cid": 1502,
      "path": ".\\Effects\\Zoom blur.vproj", "user": false}]},
  {"node": "tr", "names": {"en": "Transitions"}, "type": 0, "expanded": true, "user": false,
   "children": [
     {"node": "tr-fade", "names": {"en": "Cross fade"}, "uid": "s3", "type": 2, "transition": true,
      "path": ".\\Transitions\\Cross fade.vproj", "user": false}]}
]}
JSON
"$QCTEMPLATES" save "$WORK/catalogue.json" "$UT" >/dev/null || fail "qctemplates save"
check_eq "five nodes in the catalogue" 5 "$(xmllint --xpath 'count(//bag[@n="Template"])' "$UT/templates.xml")"
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"

start "$WORK/data/background.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
T=$(drive dump templates)
echo "$T" >"$WORK/templates.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/templates.json" "$SCENARIO_KEEP/"
PANE=$(echo "$T" | json .templates.window)
check "pane window ($PANE)" test "${PANE:-null}" != null
check_eq "five rows" 5 "$(echo "$T" | jq '.templates.rows | length')"
check_eq "rows in catalogue order" "fx,fx-soft,fx-zoom,tr,tr-fade" \
    "$(echo "$T" | jq -r '[.templates.rows[].node] | join(",")')"
check_eq "templates under their folders" "0,1,1,0,1" \
    "$(echo "$T" | jq -r '[.templates.rows[].depth] | join(",")')"
check_eq "missing files need a download" "Need to download" \
    "$(echo "$T" | json '.templates.rows[] | select(.node == "fx-soft") | .state')"
screen
cp "$WORK/screen.png" "$WORK/templates_pane.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_pane.png"
read -r L TOP R B < <(drive dump ui | json '.templates.window as $w | .windows[] | .. | objects | select(.id? == $w) | .rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"' | head -1)
if [ -n "${L:-}" ]; then
    crop "$WORK/pane.png" "$L" "$TOP" "$((R - L))" "$((B - TOP))"
    convert "$WORK/pane.png" -resize 300% "$WORK/pane3.png"
    OCR=$(tesseract "$WORK/pane3.png" - 2>/dev/null)
    check "the pane reads 'Zoom blur' ($OCR)" grep -qi "zoom blur" <<<"$OCR"
fi

# Row pictures: the download state (green arrow) in the state cell, a folder on the folder rows.
rowcrop() { # rowcrop OUT NODE X-FROM WIDTH
    local r
    r=$(echo "$T" | json ".templates.rows[] | select(.node == \"$2\") | .rect | \"\\(.[0]) \\(.[1]) \\(.[3] - .[1])\"")
    read -r RX RY RH <<<"$r"
    crop "$1" "$((RX + $3))" "$RY" "$4" "$RH"
}
rowcrop "$WORK/state_cell.png" fx-soft 0 18
check "download state picture ($(near "$WORK/state_cell.png" '#2e9d4a' 12%) px)" \
    test "$(near "$WORK/state_cell.png" '#2e9d4a' 12%)" -ge 8
rowcrop "$WORK/folder_cell.png" fx 18 60
check "folder picture ($(near "$WORK/folder_cell.png" '#d9a33a' 12%) px)" \
    test "$(near "$WORK/folder_cell.png" '#d9a33a' 12%)" -ge 20
check "no folder picture on a template row" \
    test "$(rowcrop "$WORK/t_cell.png" fx-soft 18 60; near "$WORK/t_cell.png" '#d9a33a' 12%)" -lt 5

# The search box: "zoom" leaves the folder and its matching template 600 ms after the change.
check_eq "filter pending" "true" "$(drive templates search zoom | json .pending)"
check_eq "filter not yet applied" "" "$(drive dump templates | json .templates.filter)"
sleep 1
drive settle >/dev/null
T=$(drive dump templates)
check_eq "filter applied" "zoom" "$(echo "$T" | json .templates.filter)"
check_eq "only the match and its folder" "fx,fx-zoom" "$(echo "$T" | jq -r '[.templates.rows[].node] | join(",")')"
screen
cp "$WORK/screen.png" "$WORK/filtered.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_filtered.png"
drive templates search >/dev/null
sleep 1
drive settle >/dev/null
check_eq "all rows again" 5 "$(drive dump templates | jq '.templates.rows | length')"

# A favourite: the cross fade marked by its menu command, then shown alone by button 2255.
drive templates select tr-fade >/dev/null || fail "select"
check_eq "the selected row" "tr-fade" "$(drive dump templates | json '[.templates.rows[] | select(.selected) | .node] | join(",")')"
drive command 24619 to "$PANE" >/dev/null || fail "command 24619"
drive settle >/dev/null
check_eq "marked favourite" "true" "$(drive dump templates | json '.templates.rows[] | select(.node == "tr-fade") | .favourite')"
check "favorites.xml names it" grep -q "tr-fade" "$UT/favorites.xml"
drive command 2255 to "$PANE" >/dev/null || fail "command 2255"
sleep 0.5
drive settle >/dev/null
T=$(drive dump templates)
check_eq "favourites shown" "true" "$(echo "$T" | json .templates.favourites)"
check_eq "only the favourite and its folder" "tr,tr-fade" "$(echo "$T" | jq -r '[.templates.rows[].node] | join(",")')"
screen
cp "$WORK/screen.png" "$WORK/favourites.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/templates_favourites.png"
drive command 2255 to "$PANE" >/dev/null
sleep 0.5
drive settle >/dev/null
check_eq "all rows with favourites off" 5 "$(drive dump templates | jq '.templates.rows | length')"

# The cross fade dragged from the pane onto the timeline's track: the pane's own drag runs (the
# timeline reads the dragged transition; applying it is not part of this window).
TRACK=$(drive dump timeline | json .timeline.track)
DRAG=$(drive templates drag tr-fade to "$TRACK" 200 30)
check_eq "one dragged template" 1 "$(echo "$DRAG" | json .dragged)"
echo "drop effect on the empty track: $(echo "$DRAG" | json .effect)"
quit
check "layout kept" test "$(jq -r '.keys["Software\\Tolvane\\Quillcut\\TemplatesPane"].State.type' "$HIVE")" != null
scenario_end templates_pane
