#!/bin/bash
# The objects pane under Xvfb: it lists the scene and each of its objects with its title; a click
# on a row selects that object on the canvas, a canvas selection selects its row, Delete on a row
# removes the object with one undo step. A movement map's "Generate polyline or spline" opens the
# "Movement map conversion settings" and OK turns the map into as many movement points as the
# count shows.
#
# usage: objects_pane.sh QUILLCUT QCDRIVE QCEXPORT QCFX FFMPEG
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCFX=$4 FFMPEG=$5
. "$(dirname "$0")/lib.sh"

objects_fixture
start "$WORK/data/objects.vproj"
drive settle >/dev/null
drive pane 111 show >/dev/null || fail "pane 111 show"
drive settle >/dev/null
UI=$(drive dump ui)
echo "$UI" | jq .objects_pane >"$WORK/pane.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/pane.json" "$SCENARIO_KEEP/"
LIST=$(echo "$UI" | json .objects_pane.list)
check "the pane's list ($LIST)" test "${LIST:-null}" != null -a "${LIST:-0}" != 0
MODEL=$(drive dump model)
# Every object of the scene has a row whose text ends with its title, the top ones at depth 1.
IDS=$(echo "$MODEL" | jq -r '[.objects[] | .id] | sort | join(" ")')
ROWIDS=$(echo "$UI" | jq -r '[.objects_pane.rows[] | select(.depth > 0) | .object] | sort | join(" ")')
check_eq "top objects at depth 1" \
    "$(echo "$MODEL" | jq -r '[.objects[] | select(.parent == null) | .id] | sort | join(" ")')" \
    "$(echo "$UI" | jq -r '[.objects_pane.rows[] | select(.depth == 1) | .object] | sort | join(" ")')"
check_eq "a row for every object" "$IDS" "$ROWIDS"
check_eq "the scene row first" "0 0" "$(echo "$UI" | json '.objects_pane.rows[0] | "\(.depth) \(.object)"')"
for id in $IDS; do
    TITLE=$(echo "$MODEL" | jq -r --argjson id "$id" '.objects[] | select(.id == $id) | .title')
    TEXT=$(echo "$UI" | jq -r --argjson id "$id" '.objects_pane.rows[] | select(.object == $id) | .title')
    check "row of $id shows '$TITLE' ('$TEXT')" test "${TEXT%"$TITLE"}" != "$TEXT"
done
screen
cp "$WORK/screen.png" "$WORK/objects_pane.png"

row_center() { drive dump ui | jq -r --argjson id "$1" \
    '.objects_pane.rows[] | select(.object == $id) | .rect | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"'; }
to_client() { # screen x y -> the list's client x y
    read -r WX WY < <(drive dump ui | jq -r --argjson id "$LIST" \
        '[.. | objects | select(.id? == $id and .rect? != null)][0].rect | "\(.[0]) \(.[1])"')
    echo "$(($1 - WX)) $(($2 - WY))"
}
selected_on_canvas() { drive dump canvas | jq -r '[.canvas.objects[] | select(.selected) | .id] | sort | join(" ")'; }
row_selected() { drive dump ui | jq -r --argjson id "$1" '.objects_pane.rows[] | select(.object == $id) | .selected'; }

TOP=$(echo "$MODEL" | jq -r '[.objects[] | select(.parent == null) | .id] | sort | join(" ")')
FIRST=$(echo "$TOP" | awk '{print $1}')
SECOND=$(echo "$TOP" | awk '{print $2}')
read -r SX SY < <(row_center "$FIRST")
read -r CX CY < <(to_client "$SX" "$SY")
drive click "$LIST" "$CX" "$CY" >/dev/null || fail "click the row"
drive settle >/dev/null
check_eq "the clicked row's object is selected on the canvas" "$FIRST" "$(selected_on_canvas)"
drive select "$SECOND" >/dev/null || fail "select on the canvas"
drive settle >/dev/null
check_eq "the canvas selection selects its row" true "$(row_selected "$SECOND")"
check_eq "the other row is no longer selected" false "$(row_selected "$FIRST")"
screen
cp "$WORK/screen.png" "$WORK/objects_selected.png"

UNDO=$(drive dump model | json .container.undoCount)
read -r SX SY < <(row_center "$SECOND")
read -r CX CY < <(to_client "$SX" "$SY")
drive click "$LIST" "$CX" "$CY" >/dev/null
drive settle >/dev/null
drive key 46 to "$LIST" >/dev/null || fail "Delete"
drive settle >/dev/null
AFTER=$(drive dump model)
check_eq "the object is gone" "" \
    "$(echo "$AFTER" | jq -r --argjson id "$SECOND" '.objects[] | select(.id == $id) | .id')"
check_eq "one more undo step" "$((UNDO + 1))" "$(echo "$AFTER" | json .container.undoCount)"
check "its row is gone" test -z "$(drive dump ui | jq -r --argjson id "$SECOND" '.objects_pane.rows[] | select(.object == $id) | .object')"

# A double click on the remaining row edits its name in place: "ZQ" typed over it and Enter.
UNDO=$(drive dump model | json .container.undoCount)
read -r SX SY < <(row_center "$FIRST")
read -r CX CY < <(to_client "$SX" "$SY")
drive click "$LIST" "$CX" "$CY" double >/dev/null || fail "double click"
drive settle >/dev/null
EDIT=$(drive dump ui | jq -r --argjson id "$LIST" \
    '[.. | objects | select(.id? == $id)][0].children[]? | select(.class == "Edit") | .id')
check "the name is edited in place ($EDIT)" test -n "$EDIT"
check_eq "the edit holds the bare name" "a_ 1" \
    "$(drive dump ui | jq -r --argjson id "${EDIT:-0}" '[.. | objects | select(.id? == $id)][0].text')"
drive control 65534 set-text ZQ >/dev/null || fail "type the name"
drive key 13 to "$EDIT" >/dev/null
drive settle >/dev/null
TITLE=$(drive dump model | jq -r --argjson id "$FIRST" '.objects[] | select(.id == $id) | .title')
check_eq "the object is renamed" ZQ "$TITLE"
check_eq "the rename is one undo step" "$((UNDO + 1))" "$(drive dump model | json .container.undoCount)"
check "the row shows the new name" grep -q ": ZQ$" <<<"$(drive dump ui | jq -r --argjson id "$FIRST" '.objects_pane.rows[] | select(.object == $id) | .title')"
screen
cp "$WORK/screen.png" "$WORK/objects_renamed.png"

# The search box filters the rows after its pause: a text no row holds leaves none, the new name
# its row (the filter runs on the pane's timer: wait a bounded number of replies for it).
rows_when() { # rows_when TEXT COUNT: the row count once it is COUNT (or the last one seen)
    local n=
    drive control 2420 set-text "$1" >/dev/null || fail "search $1"
    for _ in $(seq 400); do
        n=$(drive dump ui | json '.objects_pane.rows | length')
        [ "$n" = "$2" ] && break
    done
    echo "$n"
}
check_eq "no row holds the text" 0 "$(rows_when nothing-holds-this 0)"
check_eq "the renamed row is found" 2 "$(rows_when ZQ 2)"
check_eq "the search shows in the dump" ZQ "$(drive dump ui | json .objects_pane.search)"
screen
cp "$WORK/screen.png" "$WORK/objects_search.png"
quit
check_eq "the pane's layout is kept at the close" REG_BINARY \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut\\ObjectsPane"].State.type' "$HIVE")"

# ---- the movement map conversion ----
"$FFMPEG" -v error -y -f lavfi -i "color=c=0x2040a0:s=320x180:r=25:d=4" -pix_fmt bgr0 \
    -c:v ffv1 "$WORK/data/blue.mkv" || fail "clip"
MADE=$("$QCFX" make --clip "$WORK/data/blue.mkv" --size 320x180 --frames 100 \
    --move-map "0,0;40,0;80,20;120,40@25" --out "$WORK/data/map.vproj") || fail "project"
MAP=$(echo "$MADE" | awk '$1 == "map" { print $2 }')
start "$WORK/data/map.vproj"
drive settle >/dev/null
drive pane 111 show >/dev/null
drive settle >/dev/null
LIST=$(drive dump ui | json .objects_pane.list)
# The map effect's row opens the clip it moves and selects the effect.
read -r SX SY < <(row_center "$MAP")
read -r CX CY < <(to_client "$SX" "$SY")
drive click "$LIST" "$CX" "$CY" >/dev/null || fail "click the map's row"
drive settle >/dev/null
check_eq "the map effect is selected" "$MAP" "$(selected_on_canvas)"
screen
cp "$WORK/screen.png" "$WORK/map_row.png"
check "the conversion button answers" \
    test "$(drive grid button '"Tracking map settings/Generate polyline or spline"' 0 | json .ok)" = true
drive settle >/dev/null
UI=$(drive dump ui)
echo "$UI" | jq '[.windows[] | {text, class, visible}]' >"$WORK/windows.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/windows.json" "$SCENARIO_KEEP/"
check "the dialog is listed" grep -q "Movement map conversion settings" <<<"$UI"
COUNT=$(drive control 2429 get | json .text)
check "the count reads n / 4 ($COUNT)" grep -qE '^[0-9]+ / 4$' <<<"$COUNT"
screen
cp "$WORK/screen.png" "$WORK/map_dialog.png"
# OK pressed with the mouse.
read -r OKID OKW OKH < <(echo "$UI" | jq -r '[.windows[] | select(.text | startswith("Movement map conversion settings")) | .. | objects | select(.ctrl? == 1)][0] | "\(.id) \(.rect[2] - .rect[0]) \(.rect[3] - .rect[1])"')
drive click "$OKID" $((OKW / 2)) $((OKH / 2)) >/dev/null || fail "OK"
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "no movement map left" 0 "$(echo "$MODEL" | jq '[.. | objects | select(.class? == 1004)] | length')"
check_eq "as many movement points as the count said" "${COUNT%% *}" \
    "$(echo "$MODEL" | jq '[.. | objects | select(.class? == 1003)] | length')"
screen
cp "$WORK/screen.png" "$WORK/map_converted.png"
quit

# ---- the waveform file of "Normalize audio" ----
ffmpeg -loglevel error -f lavfi -i anoisesrc=d=6:c=pink:r=44100:a=0.3 -ac 2 "$WORK/data/noise.wav" ||
    fail "noise"
"$QCEXPORT" --make-fixture audio "$WORK/data" >/dev/null || fail "audio fixture"
start "$WORK/data/audio.vproj"
drive settle >/dev/null
AUDIO=$(drive dump model | json '.objects[] | select(.class == 32) | .id')
drive select "$AUDIO" >/dev/null || fail "select the audio object"
drive settle >/dev/null
check_eq "its block is selected" true \
    "$(drive dump timeline | jq -r --argjson id "$AUDIO" '[.timeline.rows[] | .blocks[]? | select(.object == $id) | .selected][0]')"
drive answer modal CNormalizeSettings 1 >/dev/null
drive command 35504 >/dev/null || fail "Normalize audio"
# The conversion pumps the program's messages, so a settle can be answered from inside it: wait
# (a bounded number of replies) for the volume to change.
volume() { drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Audio volume (dB)")][0].value'; }
for _ in $(seq 50); do
    drive settle >/dev/null
    VOLUME=$(volume)
    [ "$VOLUME" != 0 ] && break
done
read -r MAXA MINA < <(sox "$WORK/data/noise.wav" -n stat 2>&1 |
    awk '/Maximum amplitude/ { mx = $3 } /Minimum amplitude/ { mn = $3 } END { print mx, mn }')
EXPECTED=$(awk -v a="$MAXA" -v b="$MINA" 'BEGIN { p = (a > -b ? a : -b) * 32768;
    printf "%.1f", 20 * log(80 * 32767 / (p * 100)) / log(10) }')
check "the volume is the normalising gain ($VOLUME, sox says $EXPECTED)" \
    awk -v v="$VOLUME" -v e="$EXPECTED" 'BEGIN { d = v - e; exit !(d <= 0.1 && d >= -0.1) }'
WAV=$(find "$XDG_DATA_HOME" -path '*FileCache/Files/*/waveform.wav' | head -1)
check "the waveform file is made ($WAV)" test -n "$WAV"
check "it is a WAV file soxi reads" soxi -t "$WAV" >/dev/null
check_eq "under the resource's MD5" 32 "$(basename "$(dirname "$WAV")" | tr -d '\n' | wc -c)"
screen
cp "$WORK/screen.png" "$WORK/normalized.png"
quit
scenario_end objects_pane
