#!/bin/bash
# The cloud explorer over the fake store on 127.0.0.1 (CloudServiceAddress): "Open from cloud"
# (22041) lists the store's folders, the view button switches the list to large icons, the chosen
# project opens; "Save as to cloud..." (22043) saves it under a typed name, uploaded into the store;
# "Add images from the cloud" downloads the chosen picture into the project's resources.
#
# usage: cloud_browser.sh QUILLCUT QCDRIVE QCCLOUD QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCCLOUD=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture chart-full "$WORK/data" >/dev/null || fail "project"
exec 7< <(python3 "$(dirname "$0")/../fixtures/fake_cloud.py" --port 0 --log "$WORK/cloud.log")
CLOUD_PID=$!
read -r CLOUD_PORT <&7
check "the store runs" test -n "$CLOUD_PORT"
seed_setting CloudServiceAddress "http://127.0.0.1:$CLOUD_PORT"
mkdir -p "$XDG_CONFIG_HOME/Tolvane/Quillcut"
echo '{"hideCloud": false}' >"$XDG_CONFIG_HOME/Tolvane/Quillcut/zarnik.json"
check "qccloud signs in and stores the credentials" \
    sh -c "echo secret | '$QCCLOUD' login user@example.test --remember"
check "folders are made" sh -c "'$QCCLOUD' mkdir Projects && '$QCCLOUD' mkdir Footage"
check "the project is uploaded" "$QCCLOUD" put "$WORK/data/chart-full.vproj" movie.vproj

# A field of a control of the explorer (the window $DLG).
field() { drive dump ui | jq -c -r --argjson d "$DLG" --argjson c "$1" \
    "[.. | objects | select(.id? == \$d)][0] | [.. | objects | select(.ctrl? == \$c) | .$2][0]"; }
explorer() { drive dump ui | jq -r '[.. | objects | select(.children? and any(.children[]; .ctrl == 1266)) | .id][0]'; }

start
drive settle >/dev/null
OPEN=$(drive command 22041)
check "Open from cloud answers ($OPEN)" test "$(echo "$OPEN" | json .ok)" = true
drive settle >/dev/null
DLG=$(explorer)
check "the cloud explorer is open ($DLG)" test -n "$DLG" -a "$DLG" != null
ROWS=$(field 1266 rows)
check "the list shows the folders and the project ($ROWS)" \
    test "$ROWS" = '["Projects","Footage","movie.vproj"]'
check_eq "the path box shows the top" '\\.\zarnik_cloud\' "$(field 2246 text)"
drive control 2257 execute to "$DLG" >/dev/null || fail "view type"
drive settle >/dev/null
check_eq "the view button switches to large icons" 0 "$(field 1266 view)"
screen
cp "$WORK/screen.png" "$WORK/browser.png"
check "the browser is not blank" above "$(deviation "$WORK/browser.png")" 0.02
drive control 1266 select 2 to "$DLG" >/dev/null || fail "choose the project"
drive settle >/dev/null
check_eq "the name box holds the project" movie.vproj "$(field 2247 text)"
drive control 1 execute to "$DLG" >/dev/null || fail "OK"
drive settle >/dev/null
MODEL=$(drive dump model)
check "the chosen project is open" grep -q 'Sales' <<<"$MODEL"

: >"$WORK/cloud.log"
drive command 22043 >/dev/null || fail "Save as to cloud"
drive settle >/dev/null
DLG=$(explorer)
check "the explorer opens for saving ($DLG)" test -n "$DLG" -a "$DLG" != null
drive control 2247 set-text Projects\\copy to "$DLG" >/dev/null || fail "type the name"
drive control 1 execute to "$DLG" >/dev/null || fail "OK opens Projects"
drive settle >/dev/null
drive control 1 execute to "$DLG" >/dev/null || fail "OK saves"
drive settle >/dev/null
check "the project was uploaded" grep -q '/upload/complete' "$WORK/cloud.log"
LISTING=$("$QCCLOUD" ls Projects)
check "the folder holds the saved copy ($LISTING)" grep -q $'\tcopy.vproj$' <<<"$LISTING"
# "Add images from the cloud" (35730): the explorer with the image filter, the chosen picture
# downloaded and added to the project's resources.
convert -size 32x32 xc:red "$WORK/red.png"
check "a picture is uploaded" "$QCCLOUD" put "$WORK/red.png" Footage/red.png
RES0=$(drive dump model | json '.resources | length')
drive pane 113 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump ui | json .resources_pane.window)
check "the resources pane is shown ($PANE)" test "${PANE:-null}" != null
: >"$WORK/cloud.log"
drive command 35730 to "$PANE" >/dev/null || fail "Add images from the cloud"
drive settle >/dev/null
DLG=$(explorer)
check "the explorer opens for the import ($DLG)" test -n "$DLG" -a "$DLG" != null
drive control 2247 set-text Footage/red.png to "$DLG" >/dev/null || fail "type the picture"
drive control 1 execute to "$DLG" >/dev/null || fail "OK opens Footage"
drive settle >/dev/null
drive control 1 execute to "$DLG" >/dev/null || fail "OK imports"
# The download runs under its progress window, whose messages answer the requests meanwhile:
# asked (at most 200 times) until the picture is among the resources.
RES=$RES0
for _ in $(seq 1 200); do
    RES=$(drive dump model | json '.resources | length')
    [ "$RES" = $((RES0 + 1)) ] && break
done
check "the picture was downloaded" grep -q '"/content/' "$WORK/cloud.log"
check_eq "the picture joined the resources" $((RES0 + 1)) "$RES"
check "it remembers its cell" test "$(drive dump model | json '[.resources[] | select(.cloudId? > 0)] | length')" != 0
check "no password in the program's logs" test -z "$(grep -rl secret "$LOGS" "$WORK/out.log" 2>/dev/null)"
# The project changed since its save: closing asks, and is told not to save.
drive answer task 7 >/dev/null
quit
kill "$CLOUD_PID" 2>/dev/null
scenario_end cloud_browser
