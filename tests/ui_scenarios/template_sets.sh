#!/bin/bash
# The template sets loaded at start, in the running program under Xvfb: a program folder of its
# own whose Templates/ holds a quick-styles project (two style scenes and a scene of another
# type), a curve-lines project and a project template; the ribbon's quick-styles gallery lists
# "Remove all effects" and both styles, the curve-lines gallery its curve line, and choosing that
# item adds a copy of the template's curve line to the scene; a quick style chosen with a picture
# selected puts the style's effect on it and "Remove all effects" takes it off. The user's
# "colortwist.tmpl" of two presets is read at start: the colour twist effect's template row lists
# both after "Custom".
#
# usage: template_sets.sh QUILLCUT QCDRIVE QCTEMPLATES
QUILLCUT=$1 QCDRIVE=$2 QCTEMPLATES=$3
. "$(dirname "$0")/lib.sh"

# The program folder: the program and what lies beside it, with Templates/ of the scenario's own.
APP=$WORK/app
mkdir -p "$APP/Templates/Projects"
cp "$QUILLCUT" "$APP/quillcut"
for name in "$(dirname "$QUILLCUT")"/*; do
    base=$(basename "$name")
    case $base in quillcut | Templates | CMakeFiles | *.cmake) ;; *) ln -s "$name" "$APP/$base" ;; esac
done
cat >"$WORK/quick.json" <<'JSON'
{"width": 320, "height": 240, "frameRate": 25, "uid": "qs-warm", "type": 3, "title": "Warm glow",
 "objects": [{"class": 11, "duration": 50, "effects": [{"class": 1501}]}],
 "scenes": [{"uid": "qs-other", "type": 1, "title": "Not a style", "objects": [{"class": 11}]},
            {"uid": "qs-cold", "type": 3, "title": "Cold edge", "objects": [{"class": 11, "effects": [{"class": 1502}]}]}]}
JSON
cat >"$WORK/curves.json" <<'JSON'
{"width": 320, "height": 240, "frameRate": 25, "uid": "cl-zigzag", "type": 3, "title": "Zigzag",
 "objects": [{"class": 41, "title": "Zigzag line", "rect": [20, 20, 200, 120], "duration": 100}]}
JSON
cat >"$WORK/curves_tpl.json" <<'JSON'
{"width": 320, "height": 240, "frameRate": 25, "uid": "cv-ease-in", "type": 3, "title": "Ease in",
 "objects": [{"class": 11, "duration": 50}],
 "scenes": [{"uid": "cv-ease-out", "type": 3, "title": "Ease out", "objects": [{"class": 11}]}]}
JSON
cat >"$WORK/project.json" <<'JSON'
{"width": 320, "height": 240, "frameRate": 25, "uid": "pt-intro", "type": 1, "title": "Intro",
 "objects": [{"class": 11, "duration": 100}]}
JSON
"$QCTEMPLATES" make-template "$WORK/quick.json" "$APP/Templates/quickstyles.vproj" || fail "quick styles"
"$QCTEMPLATES" make-template "$WORK/curves.json" "$APP/Templates/curve_lines.vproj" || fail "curve lines"
"$QCTEMPLATES" make-template "$WORK/curves_tpl.json" "$APP/Templates/curves.vproj" || fail "curves"
"$QCTEMPLATES" make-template "$WORK/project.json" "$APP/Templates/Projects/intro.vproj" || fail "project"
# The project the styles are used in: one scene with a picture object (styles go on pictures).
cat >"$WORK/plain.json" <<'JSON'
{"width": 320, "height": 240, "frameRate": 25, "uid": "plain", "type": 0, "title": "Plain",
 "objects": [{"class": 31, "rect": [40, 40, 200, 160], "duration": 100},
             {"class": 31, "rect": [220, 40, 300, 160], "duration": 100, "effects": [{"class": 1124}]}]}
JSON
"$QCTEMPLATES" make-template "$WORK/plain.json" "$WORK/data/plain.vproj" || fail "plain project"
QUILLCUT=$APP/quillcut
# Two colour-twist presets of the user's own (the program's file is not read then).
UT=$XDG_DATA_HOME/Tolvane/Quillcut/Templates
mkdir -p "$UT"
cat >"$UT/colortwist.tmpl" <<'XML'
<Properties><v n="TemplatesCount" t="i32">2</v>
<bag n="Template" f="33"><v n="Name" t="str">Sunset</v><v n="T00" t="i32">1200</v></bag>
<bag n="Template" f="33"><v n="Name" t="str">Moonlight</v><v n="T22" t="i32">1300</v></bag></Properties>
XML

start "$WORK/data/plain.vproj"
drive settle >/dev/null
drive tab 22050 >/dev/null
drive settle >/dev/null
G=$(drive control 22260 get)
echo "$G" >"$WORK/quick.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/quick.json" "$SCENARIO_KEEP/"
check_eq "quick styles listed" "Remove all effects|Warm glow|Cold edge" \
    "$(echo "$G" | json '[.control.items[] | select(.label | not) | .caption] | join("|")')"
check_eq "style ids by scene (the other scene dropped)" "0 1 2" \
    "$(echo "$G" | json '[.control.items[] | select(.label | not) | .id] | join(" ")')"
# A quick style chosen with the picture selected puts the style's effect on it; "Remove all
# effects" takes it off again, each one undo step.
RECT=$(drive dump model | json '[.objects[] | select(.class == 31)][0].id')
drive select "$RECT" >/dev/null || fail "select the picture"
drive settle >/dev/null
effects() { drive dump model | jq -r --argjson id "$RECT" '[.objects[] | select(.id == $id)][0].children | map(.classId) | join(" ")'; }
undos() { drive dump model | json .container.undoCount; }
U0=$(undos)
drive control 22260 select "$(echo "$G" | json '[.control.items | to_entries[] | select(.value.caption == "Warm glow") | .key][0]')" >/dev/null ||
    fail "choose Warm glow"
drive settle >/dev/null
check_eq "the style's effect on the picture" 1501 "$(effects)"
check_eq "one undo step" $((U0 + 1)) "$(undos)"
drive control 22260 select "$(echo "$G" | json '[.control.items | to_entries[] | select(.value.caption == "Cold edge") | .key][0]')" >/dev/null
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/quick_style.png"
check_eq "another style of the same group replaces it" 1502 "$(effects)"
drive control 22260 select "$(echo "$G" | json '[.control.items | to_entries[] | select(.value.id == 0 and (.value.label | not)) | .key][0]')" >/dev/null
drive settle >/dev/null
check_eq "Remove all effects" "" "$(effects)"

C=$(drive control 22257 get)
echo "$C" >"$WORK/curves_gallery.json"
check_eq "the curve line listed" "Zigzag" \
    "$(echo "$C" | json '[.control.items[] | select(.label | not) | .caption] | join("|")')"
# Choosing the curve line adds a copy of the template's shape to the scene.
INDEX=$(echo "$C" | json '[.control.items | to_entries[] | select(.value.label | not) | .key][0]')
N0=$(drive dump model | json '[.objects[] | select(.class == 41)] | length')
drive control 22257 select "$INDEX" >/dev/null || fail "choose the curve line"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
drive drag "$WND" $((OX + 30)) $((OY + 30)) $((OX + 250)) $((OY + 200)) >/dev/null
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/curve_line.png"
M=$(drive dump model)
echo "$M" >"$WORK/model.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/model.json" "$SCENARIO_KEEP/"
check_eq "one curve line more" $((N0 + 1)) "$(echo "$M" | json '[.objects[] | select(.class == 41)] | length')"
check_eq "a copy of the template's curve line" "Zigzag line" \
    "$(echo "$M" | json '[.objects[] | select(.class == 41)][-1].title')"

# The twist effect of the second picture lists the user's presets.
TWIST=$(drive dump model | json '[.objects[] | select(.class == 31)][1].children[0].id')
drive select "$TWIST" >/dev/null || fail "select the twist effect"
drive settle >/dev/null
check_eq "the twist presets after Custom" "Custom|Sunset|Moonlight" \
    "$(drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Template")][0].choices | join("|")')"
screen
cp "$WORK/screen.png" "$WORK/twist.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/screen.png" "$SCENARIO_KEEP/twist_presets.png"
stop
scenario_end template_sets
