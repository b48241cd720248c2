#!/bin/bash
# The ribbon of the editor with a project open, under Xvfb: on every tab (the project's own, Export
# project and Conversion, too) tesseract reads each group caption whole, and the first disabled
# command of each tab is drawn as its update state says.
#
# usage: project_look.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
WORDS=$(dirname "$0")/../fixtures/screen_words.py

"$QCEXPORT" --make-fixture objects-30s "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/objects-30s.vproj"
drive settle >/dev/null
read -r RX RY RW RH < <(drive dump ui | jq -r '[.. | objects | select(.class? == "QcRibbonBar")][0].rect |
    "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
for tab in $(drive dump ui | json '[.ribbon.tabs[] | select(.visible) | .id] | join(" ")'); do
    drive tab "$tab" >/dev/null || continue
    drive settle >/dev/null
    TAB=$(drive dump ui | jq -c --argjson t "$tab" '.ribbon.tabs[] | select(.id == $t)')
    mapfile -t captions < <(echo "$TAB" | jq -r '.groups[] | select(.visible) | .caption')
    # The row of group captions below the tab row, with the top of the buttons under it, taken
    # again (after the program's queue is handled) until it has been painted whole.
    for i in 1 2 3 4 5; do
        screen
        crop "$WORK/project_tab_$tab.png" "$RX" $((RY + 36)) "$RW" 72
        /usr/bin/python3 "$WORDS" has "$WORK/project_tab_$tab.png" "${captions[@]}" >/dev/null 2>&1 &&
            break
        drive settle >/dev/null
    done
    check "tab $tab's group captions read whole (${captions[*]})" \
        /usr/bin/python3 "$WORDS" has "$WORK/project_tab_$tab.png" "${captions[@]}"
    # A disabled command is drawn disabled (sampled: the first disabled one of the tab).
    read -r id enabled < <(echo "$TAB" | jq -r '[.groups[] | select(.visible) | .controls[]? |
        select(.visible and .id > 0 and (.enabled | not))][0] // empty | "\(.id) \(.enabled)"')
    [ -n "${id:-}" ] && check_eq "tab $tab: command $id drawn as its update state" \
        "$(drive update "$id" | json .enabled)" "$enabled"
done
quit
scenario_end project_look
