#!/bin/bash
# The editor page under Xvfb: a project named on the command line opens the editor with its
# docking panes in the default arrangement, the projects explorer lists the project and its
# scenes, a pane floats in a frame of its own, the properties pane is hidden and shown by its
# command, and the screen shows the panes' captions.
#
# usage: editor_page.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"

# ---- the start page, for comparison ----
start
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/start.png"
quit

# ---- the editor ----
start "$WORK/data/background.vproj"
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "editor page working" editor "$(echo "$UI" | json .working)"
# The default arrangement for a 1920 x 1080 screen.
arrangement() {
    echo "$1" | json '[.docking[] | "\(.id):\(.state):\(.group)"] | join(" ")'
}
group_of() { echo "$UI" | json ".docking[] | select(.id == $1) | .group"; }
state_of() { echo "$UI" | json ".docking[] | select(.id == $1) | .state"; }
for id in 111 116; do
    check_eq "$id shares the projects group" "$(group_of 110)" "$(group_of $id)"
    check_eq "$id behind the projects explorer" tabbed "$(state_of $id)"
done
check_eq "projects explorer in front" docked "$(state_of 110)"
check_eq "resources with the properties" "$(group_of 112)" "$(group_of 113)"
check_eq "properties in front" docked "$(state_of 112)"
check_eq "grading with the timeline" "$(group_of 114)" "$(group_of 118)"
check_eq "key editor with the scopes" "$(group_of 117)" "$(group_of 120)"
check_eq "sources closed" closed "$(state_of 119)"
check_eq "template preview closed" closed "$(state_of 121)"
check_eq "captions of 114, 118, 120" "false false false" \
    "$(echo "$UI" | json '[.docking[] | select(.id == 114 or .id == 118 or .id == 120) | .caption | tostring] | join(" ")')"
check_eq "scopes not auto-hideable" false \
    "$(echo "$UI" | json '.docking[] | select(.id == 117) | .autohideable')"
check_eq "grading's minimum size" "720 158" \
    "$(echo "$UI" | json '.docking[] | select(.id == 118) | .min | map(tostring) | join(" ")')"
# The explorer: the project in bold, its scenes under it (B is disabled: grey).
check_eq "explorer items" "bg* A B~ C:1" \
    "$(echo "$UI" | json '[.explorer[] | .text + (if .bold and .level == 0 then "*" else "" end) + (if .grey then "~" else "" end)] | join(" ")')"

# The caption row of the projects explorer reads "Projects".
read -r X1 Y1 X2 _ < <(echo "$UI" | json '.docking[] | select(.id == 110) | .rect | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/editor.png"
crop "$WORK/caption.png" "$X1" "$Y1" $((X2 - X1)) 22
convert "$WORK/caption.png" -resize 300% "$WORK/caption3.png"
check "caption reads Projects" grep -qi "projects" <(tesseract "$WORK/caption3.png" - 2>/dev/null)
DIFF=$(compare -metric AE "$WORK/start.png" "$WORK/editor.png" null: 2>&1 | cut -d' ' -f1)
check "editor differs from the start page ($DIFF)" above "$DIFF" 10000

# A floating scopes pane is a top-level frame of its own, inside the screen.
BEFORE=$(xwininfo -root -tree | grep -c "^     0x")
drive pane 117 float >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "scopes float" floating "$(state_of 117)"
AFTER=$(xwininfo -root -tree | grep -c "^     0x")
check "one more top-level window ($BEFORE -> $AFTER)" test "$AFTER" -gt "$BEFORE"
read -r FX1 FY1 FX2 FY2 < <(echo "$UI" | json '.docking[] | select(.id == 117) | .rect | map(tostring) | join(" ")')
check "floating frame inside the screen" test "$FX1" -ge 0 -a "$FY1" -ge 0 -a "$FX2" -le 1920 -a "$FY2" -le 1080
screen
cp "$WORK/screen.png" "$WORK/floating.png"
drive pane 117 dock >/dev/null
check_eq "scopes docked again" docked "$(drive dump ui | json '.docking[] | select(.id == 117) | .state')"

# The properties pane's command hides it and shows it again.
drive command 22095 >/dev/null
check_eq "properties hidden" closed "$(drive dump ui | json '.docking[] | select(.id == 112) | .state')"
drive command 22095 >/dev/null
check_eq "properties shown" docked "$(drive dump ui | json '.docking[] | select(.id == 112) | .state')"

# "Save pane positions as..." keeps the arrangement with the scopes floating in a layout file;
# loading it from the "Panes manager" menu brings that arrangement back.
LAYOUTS=$XDG_DATA_HOME/Tolvane/Quillcut/Templates/PanesLayout
drive pane 117 float >/dev/null
drive answer file "$WORK/floating.layout" >/dev/null
drive answer menu 22359 >/dev/null
drive command 22298 >/dev/null
check "layout file written" xmllint --noout "$WORK/floating.layout"
check_eq "layout file's section" PaneLayouts "$(xmllint --xpath 'name(/*)' "$WORK/floating.layout" 2>/dev/null)"
drive pane 117 dock >/dev/null
cp "$WORK/floating.layout" "$WORK/copy.layout"
drive answer file "$LAYOUTS/mine.layout" >/dev/null
drive answer menu 22359 >/dev/null
drive command 22298 >/dev/null
check "user layout saved in the user's folder" test -f "$LAYOUTS/mine.layout"
cp "$WORK/floating.layout" "$LAYOUTS/mine.layout"
check "the user's list written" xmllint --noout "$LAYOUTS/layouts.xml"
drive answer menu 22350 >/dev/null
drive command 22298 >/dev/null
check_eq "layout loaded: scopes float" floating "$(drive dump ui | json '.docking[] | select(.id == 117) | .state')"
drive pane 117 dock >/dev/null

# The arrangement is kept at the close.
drive pane 113 show >/dev/null
quit
LAYOUT=$(jq -r '.keys["Software\\Tolvane\\Quillcut\\DockingPaneLayouts"].ProjectLayout.data' "$HIVE")
echo "$LAYOUT" >"$WORK/layout.xml"
check "ProjectLayout saved and well-formed" xmllint --noout "$WORK/layout.xml"
check "close logged" grep -aq "CQuillcutDlg::Done: done" <(cat "$LOGS"/*)

# The next start restores it: resources in front of the properties.
start "$WORK/data/background.vproj"
drive settle >/dev/null
check_eq "restored arrangement" docked "$(drive dump ui | json '.docking[] | select(.id == 113) | .state')"
quit

scenario_end editor_page
