#!/bin/bash
# The resources pane's commands under Xvfb: the video settings dialog opened from the pane renames
# a clip (its Export button writing a copy), a proxy is made for the clip (all key frames, the
# clip's duration; the proxy command then checked, the multicam command on only for two videos),
# two selected clips are exported into a folder (then again with "Skip All",
# which leaves the files alone), the Delete key removes a clip with the object that shows it in
# one undo step, the clip left is exported alone, and a dropped folder adds the files the
# import filters name.
#
# usage: resources_commands.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
for n in "a null" "b negate"; do
    set -- $n
    ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25:duration=2 -vf "$2" \
        -c:v libx264 -pix_fmt yuv420p "$WORK/$1.mp4" || fail "ffmpeg $1"
done
modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        [ "$(modals | json '.[-1].kind // empty')" = "$1" ] && return 0
    done
    return 1
}
rows() { drive dump ui | jq -c '[.resources_pane.groups[].rows[]]'; }
# click_row TITLE-PREFIX [ctrl]: a click in the middle of the row's Title cell.
click_row() {
    local UI R X Y OX OY
    UI=$(drive dump ui)
    read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
    read -r X Y < <(echo "$UI" | json "[.resources_pane.groups[].rows[] | select(.cells.Title | startswith(\"$1\"))][0].rect | \"\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)\"")
    drive click "$LIST" $((X - OX)) $((Y - OY)) left ${2:-} >/dev/null
}

start "$WORK/data/background.vproj"
drive settle >/dev/null
drive pane 113 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump ui | json .resources_pane.window)
LIST=$(drive dump ui | json .resources_pane.list)
check "pane window ($PANE)" test "${PANE:-null}" != null
drive answer file "$WORK/a.mp4" "$WORK/b.mp4" >/dev/null
drive command 35020 to "$PANE" >/dev/null || fail "command 35020"
# The import's progress window pumps messages: the reply can come before the second file is in.
for i in $(seq 1 100); do [ "$(rows | jq length)" = 2 ] && break; drive settle >/dev/null; done
check_eq "two rows" 2 "$(rows | jq length)"

# The video settings dialog from the pane renames a.mp4 (the one selected row).
click_row a.mp4
check_eq "one selected" 1 "$(rows | jq '[.[] | select(.selected)] | length')"
drive command 35671 to "$PANE" >"$WORK/settings.json" &
OPENER=$!
check "the settings dialog" wait_modal dialog
check "it is the video dialog ($(modals | json '.[-1].class'))" grep -q CVideoSettingsDlg <<<"$(modals | json '.[-1].class')"
sleep 1
screen
cp "$WORK/screen.png" "$WORK/settings.png"
# The dialog's Export button runs the pane's export of the clip.
drive answer file "$WORK/from_dialog.mp4" >/dev/null
drive control 2253 execute >/dev/null || fail "the dialog's Export"
for i in $(seq 1 100); do [ -s "$WORK/from_dialog.mp4" ] && break; drive settle >/dev/null; done
check "the dialog exported the clip" cmp "$WORK/a.mp4" "$WORK/from_dialog.mp4"
# The title row of the dialog's metadata grid.
META_GRID=$(drive dump ui | jq -r '[.windows[] | .. | objects | select(.class? == "CMetaTagEditor")
    | .. | objects | select(.class? == "wkPropertyGrid")][0].id')
check "title text" test "$(drive grid set '".../Title"' intro in "$META_GRID" | json .ok)" = true
drive control 1 execute >/dev/null || fail "OK"
wait "$OPENER"
drive settle >/dev/null
check "the row reads intro ($(rows | json '.[0].cells.Title'))" grep -q "^intro" <<<"$(rows | json '[.[] | select(.cells.Title | startswith("intro"))][0].cells.Title')"
check_eq "the model's title" intro "$(drive dump model | json '[.resources[] | select(.name == "intro.mp4")][0].title')"

# A proxy for the renamed clip (still the one selected row).
drive command 35687 to "$PANE" >/dev/null || fail "command 35687"
# The command's reply can come while the encoder runs (the window layer keeps painting): ask until
# the link is there.
for i in $(seq 1 300); do
    PROXY=$(drive dump model | json '[.resources[] | select(.name == "intro.mp4")][0].proxy')
    [ "$PROXY" != null ] && break
    drive settle >/dev/null
done
check "a proxy linked ($PROXY)" test -s "$PROXY"
if [ -s "$PROXY" ]; then
    D=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$PROXY")
    check "its duration is the clip's ($D)" awk -v d="$D" 'BEGIN { exit !(d > 1.9 && d < 2.1) }'
    NONKEY=$(ffprobe -v error -select_streams v:0 -show_frames -show_entries frame=key_frame -of csv=p=0 "$PROXY" | grep -vc '^1')
    check_eq "every frame a key frame" 0 "$NONKEY"
fi

# The menus' states: the proxy command checked once the selected clip has its proxy; a multicam
# clip needs two videos (one: shown but off).
U=$(drive update 35687 to "$PANE")
check_eq "proxy command checked ($U)" 1 "$(echo "$U" | json .checked)"
U=$(drive update 35686 to "$PANE")
check_eq "one video: multicam off ($U)" false "$(echo "$U" | json .enabled)"
check_eq "one video: multicam shown" true "$(echo "$U" | json .visible)"

# Both rows selected and exported into a folder.
click_row b.mp4 ctrl
check_eq "both selected" 2 "$(rows | jq '[.[] | select(.selected)] | length')"
check_eq "two videos: multicam on" true "$(drive update 35686 to "$PANE" | json .enabled)"
check_eq "two videos, one proxy: not checked" 0 "$(drive update 35687 to "$PANE" | json .checked)"
mkdir -p "$WORK/out"
drive answer file "$WORK/out" >/dev/null
drive command 35670 to "$PANE" >/dev/null || fail "command 35670"
for n in a b; do
    t=$n; [ "$n" = a ] && t=intro
    check "$n.mp4 exported as $t.mp4" cmp "$WORK/$n.mp4" "$WORK/out/$t.mp4"
done
touch -d "2001-01-01 00:00" "$WORK/out/intro.mp4" "$WORK/out/b.mp4"
BEFORE=$(stat -c %Y "$WORK/out/intro.mp4" "$WORK/out/b.mp4" | tr '\n' ' ')
# The overwrite question answered "Skip All": no second question, nothing written.
drive answer file "$WORK/out" >/dev/null
drive answer task 20114 >/dev/null
drive command 35670 to "$PANE" >/dev/null || fail "second export"
check_eq "no second question ($(modals | jq -c "[.[] | .text]"))" 0 "$(modals | jq length)"
check_eq "both files left alone" "$BEFORE" "$(stat -c %Y "$WORK/out/intro.mp4" "$WORK/out/b.mp4" | tr '\n' ' ')"

# b.mp4 on the canvas, then its row removed with the Delete key.
# The keys leave b.mp4 the one selected row (up to the first row, down to the second).
drive key 38 to "$LIST" >/dev/null
drive key 40 to "$LIST" >/dev/null
check_eq "b.mp4 alone selected" "b.mp4" "$(rows | json '[.[] | select(.selected) | .cells.Title | split("\n")[0]] | join(",")')"
UI=$(drive dump ui)
read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
read -r RX RY < <(echo "$UI" | json '[.resources_pane.groups[].rows[] | select(.cells.Title | startswith("b.mp4"))][0].rect | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
CANVAS=$(drive dump canvas)
CWND=$(echo "$CANVAS" | json .canvas.window)
read -r CW CH < <(echo "$CANVAS" | json '.canvas.client | "\(.[0] / 2 | floor) \(.[1] / 2 | floor)"')
drive drag-drop "$LIST" $((RX - OX + 60)) $((RY - OY)) "$CWND" "$CW" "$CH" >/dev/null
drive settle >/dev/null
BID=$(drive dump model | json '[.resources[] | select(.name == "b.mp4")][0].id')
uses() { drive dump model | jq "[.objects[] | select(.class == 33 and .resource == \"$WORK/b.mp4\")] | length"; }
check_eq "b.mp4 on the canvas" 1 "$(uses)"
UNDO=$(drive dump model | json .container.undoCount)
drive answer task 6 >/dev/null
drive key 46 to "$LIST" >/dev/null || fail "key 46"
drive settle >/dev/null
check_eq "b.mp4 gone from the library" 0 "$(drive dump model | jq "[.resources[] | select(.id == $BID and .kind == 2)] | length")"
check_eq "its object gone" 0 "$(uses)"
check_eq "one undo step more" "$((UNDO + 1))" "$(drive dump model | json .container.undoCount)"
check_eq "one row left" 1 "$(rows | jq length)"
screen
cp "$WORK/screen.png" "$WORK/after_delete.png"

# The one clip left exported alone through "Export..." of the Videos pop-up: a copy ffprobe reads as
# the 640x360 clip.
click_row intro
drive answer file "$WORK/single.mp4" >/dev/null
drive command 35023 to "$PANE" >/dev/null || fail "command 35023"
check_eq "the single export is the clip" "640,360" \
    "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$WORK/single.mp4")"
check "it is a.mp4's copy" cmp "$WORK/a.mp4" "$WORK/single.mp4"
# A folder dropped onto the list: its files and those of its sub-folder that the import filters
# name become rows (the sub-folder question answered Yes; the remembered answer is the default,
# every level); the text file is left out.
mkdir -p "$WORK/drop/sub"
cp "$WORK/b.mp4" "$WORK/drop/c.mp4"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x180 -frames:v 1 "$WORK/drop/sub/d.png" || fail "ffmpeg d.png"
echo "notes" >"$WORK/drop/notes.txt"
drive answer task 6 >/dev/null
drive drop "$LIST" 40 60 "$WORK/drop" >/dev/null || fail "drop"
for i in $(seq 1 100); do [ "$(rows | jq length)" = 3 ] && break; drive settle >/dev/null; done
check_eq "rows after the drop" "c.mp4,d.png,intro.mp4" "$(rows | json '[.[] | .cells.Title | split("\n")[0] | split(", ") | .[-1]] | sort | join(",")')"
check_eq "the picture is an image resource" 1 "$(drive dump model | jq '[.resources[] | select(.name == "d.png" and .kind == 0)] | length')"
# The text file dropped alone: every kind refuses it, silently.
drive drop "$LIST" 40 60 "$WORK/drop/notes.txt" >/dev/null || fail "drop notes.txt"
drive settle >/dev/null
check_eq "no message for the text file" 0 "$(modals | jq length)"
check_eq "still three rows" 3 "$(rows | jq length)"
screen
cp "$WORK/screen.png" "$WORK/after_drop.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK"/*.png "$LOGS"/* "$SCENARIO_KEEP/" 2>/dev/null
quit
scenario_end resources_commands
