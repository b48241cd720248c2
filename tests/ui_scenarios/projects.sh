#!/bin/bash
# Project files in the running program: a new project through the wizard, save as, close,
# open again with its first scene bold, scenes picked in the explorer by a click and a key and
# one removed there with Delete, the autosave on the moved clock, the save question at quit, and
# a project opened and saved through a symbolic link.
#
# usage: projects.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
T=$WORK/data
P=$T/p.vproj

# A first run leaves the settings hive; autosave every three minutes from then on.
start
stop
check "AutoSavePeriod in the hive" \
    test "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].AutoSavePeriod.data // empty' "$HIVE")" = 0
jq '.keys["Software\\Tolvane\\Quillcut"].AutoSavePeriod.data = 1' "$HIVE" >"$HIVE.new" &&
    mv "$HIVE.new" "$HIVE"

start
drive settle >/dev/null
drive answer modal CWizardProjectSettingsDlg 1 >/dev/null
drive command 22012 >/dev/null
check "editor page after the wizard" test "$(drive dump ui | json .working)" = editor
M1=$(drive dump model)
check "one project, one scene" test "$(echo "$M1" | json '"\(.projects | length) \(.scenes | length)"')" = "1 1"
check "explorer shows the project and its scene" \
    test "$(echo "$M1" | json '"\(.explorer | length) \(.explorer[0].children | length)"')" = "1 1"

drive answer file "$P" >/dev/null
drive command 22017 >/dev/null
check "saved file" test -f "$P"
check "gsf lists the streams" test -n "$(gsf list "$P" 2>/dev/null)"
drive settle >/dev/null
check "title names the file" grep -q '"Zarnik Video Editor - p.vproj"' <(xwininfo -root -tree)

drive command 22014 >/dev/null
check "start page after close" test "$(drive dump ui | json .working)" = start
check "nothing asked at close" test "$(drive dump model | json '.projects | length')" = 0

drive answer file "$P" >/dev/null
drive command 22013 >/dev/null
M2=$(drive dump model)
strip='del(.projects[].path, .projects[].modified, .projects[].autosave)'
check "reopened model equals the new one" \
    test "$(echo "$M1" | jq -S "$strip")" = "$(echo "$M2" | jq -S "$strip")"
check "reopened from the file" test "$(echo "$M2" | json '.projects[0].path')" = "$P"
bold_scenes() { drive dump ui | json '[.explorer[] | select(.level == 1 and .bold) | .text] | join(",")'; }
check_eq "the scene the editor shows is the bold one after opening" \
    "$(echo "$M2" | json '.scenes[0].name')" "$(bold_scenes)"
screen

drive command 22032 >/dev/null
check "new scene modifies" test "$(drive dump model | json '.projects[0].modified')" = true
# The explorer takes clicks and keys: a click on the new scene's item makes it current, Up makes
# the first scene current again. The item's row is found by clicking down the tree's text column.
current_scene() { drive dump model | json '[.scenes[] | select(.current) | .name] | join(",")'; }
TREE=$(drive dump ui | json '[.. | objects | select(.class? == "SysTreeView32")][0].id')
for y in $(seq 4 6 120); do
    drive click "$TREE" 75 "$y" >/dev/null
    [ "$(current_scene)" = "Scene 1" ] && break
done
check_eq "a click on the new scene's item makes it current" "Scene 1" "$(current_scene)"
check_eq "its item is the bold one" "Scene 1" "$(bold_scenes)"
drive key 38 to "$TREE" >/dev/null
check_eq "Up makes the first scene current" "$(drive dump model | json '.scenes[0].name')" \
    "$(current_scene)"
# Delete in the explorer removes the scene picked there (after the question), not whatever the
# canvas has selected.
drive command 22032 >/dev/null
for y in $(seq 4 6 120); do
    drive click "$TREE" 75 "$y" >/dev/null
    [ "$(current_scene)" = "Scene 2" ] && break
done
check_eq "a third scene picked in the explorer" "Scene 2" "$(current_scene)"
drive answer task 6 >/dev/null
drive key 46 to "$TREE" >/dev/null
check_eq "Delete in the explorer removes the picked scene" "Scene 0,Scene 1" \
    "$(drive dump model | json '[.scenes[].name] | join(",")')"
check_eq "the scene before it is current and bold" "Scene 1,Scene 1" "$(current_scene),$(bold_scenes)"
FOLDER=$(drive dump model | json '.projects[0].autosave')
drive time-offset 181 >/dev/null
drive settle >/dev/null
COPY=$FOLDER/autosave1.vproj
check "autosave copy written" test -f "$COPY"
check "olefile reads the copy" /usr/bin/python3 -c "import olefile, sys; sys.exit(0 if olefile.isOleFile(sys.argv[1]) else 1)" "$COPY"
check "still modified after the autosave" test "$(drive dump model | json '.projects[0].modified')" = true

BEFORE=$(stat -c %y "$P")
drive answer task 6 >/dev/null
quit
check "saved at quit" test "$(stat -c %y "$P")" != "$BEFORE"

start "$P"
drive settle >/dev/null
check "two scenes after reopening" test "$(drive dump model | json '.scenes | length')" = 2
stop
check "first in the recent list" \
    test "$(jq -r '.keys["Software\\Tolvane\\Quillcut\\Recent File List"].File1.data // empty' "$HIVE")" = "$P"
check "no assertion in the log" test -z "$(grep -ai "assert" "$LOGS"/* "$WORK/out.log")"

# Opened and saved through a symbolic link: the link stays a link to the project, the file it
# names takes the save (a third scene), its backup lies beside it and no temporary file is left.
L=$WORK/link.vproj
ln -s "$P" "$L"
BEFORE=$(stat -c %Y.%y "$P")
start "$L"
drive settle >/dev/null
check "opened through the link" test "$(drive dump model | json '.projects[0].path')" = "$L"
drive command 22032 >/dev/null
drive command 22016 >/dev/null
drive settle >/dev/null
check "not modified after Save" test "$(drive dump model | json '.projects[0].modified')" = false
check "the link is still a link" test -L "$L"
check_eq "the link names the project" "$P" "$(readlink "$L")"
check "the project took the save" test "$(stat -c %Y.%y "$P")" != "$BEFORE"
check "olefile reads the saved project" /usr/bin/python3 -c "import olefile, sys; sys.exit(0 if olefile.isOleFile(sys.argv[1]) else 1)" "$P"
check "the backup lies beside the project" test -f "$P.bak"
check "nothing beside the link" test -z "$(ls -A "$WORK" | grep -v '^\(link.vproj\|data\|home\|cache\|run\|out.log\|screen.png\)$')"
check "no temporary beside the project" test -z "$(ls -A "$T" | grep -v '^\(p.vproj\|p.vproj.bak\|AutoSave\)$')"
stop
start "$P"
drive settle >/dev/null
check "three scenes in the file the link names" test "$(drive dump model | json '.scenes | length')" = 3
stop

scenario_end projects
