#!/bin/bash
# The disc burner tool under Xvfb: "Disc burner" opens the converter window on its Disc Burner
# page; files chosen with Add files appear in the list with their sizes and in the compilation's
# size line, a created folder appears in the tree and is renamed in its tree label, a folder
# dropped onto that tree row goes into it, and switching to DVD burning asks before it starts a
# new image with the AUDIO_TS and VIDEO_TS folders; "Close all files" empties the compilation.
#
# usage: burner.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
unset QUILLCUT_UNATTENDED
converter() { drive dump ui | json ".converter | $1"; }
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}
burner() { drive dump ui | json ".converter.burner | $1"; }

mkdir -p "$WORK/data/clips"
head -c 3000000 /dev/urandom >"$WORK/data/movie.bin"
printf 'notes' >"$WORK/data/notes.txt"
printf 'vob' >"$WORK/data/clips/VTS_01_1.VOB"

start
drive settle >/dev/null
drive command 24544 >"$WORK/open.json" &
OPENER=$!
check "the burner window opens" wait_form burner
W=$(converter .window)
check_eq "its tabs" "Disc Burner Information" \
    "$(converter '[.tabs[] | select(.visible) | .caption] | join(" ")')"
drive settle >/dev/null
check_eq "the burner page is shown" true "$(burner .visible)"
check_eq "the compilation starts empty" "New_disc 0" "$(burner '"\(.tree.name) \(.rows | length)"')"
check "the disc pane shows a disc" test -n "$(burner .disc)"

# ---- Add files: both rows with their sizes, and the image's size on the line
drive answer file "$WORK/data/movie.bin" "$WORK/data/notes.txt" >/dev/null
drive command 25028 to "$W" >/dev/null
drive settle >/dev/null
B=$(drive dump ui | jq -c .converter.burner)
check_eq "two rows" "movie.bin notes.txt" "$(echo "$B" | json '[.rows[].name] | join(" ")')"
check_eq "their sizes" "2.86 Mb|5 Bytes" "$(echo "$B" | json '[.rows[].size] | join("|")')"
check_eq "the files' bytes" 3000005 "$(echo "$B" | json .total_size)"
BLOCKS=$(echo "$B" | json .image_blocks)
check "the image holds the files ($BLOCKS blocks)" above "$BLOCKS" 1464
check_eq "the size line shows the image in MiB" $((BLOCKS * 2048 / 1048576)) "$(echo "$B" | json .size_line)"
screen
cp "$WORK/screen.png" "$WORK/files.png"
check "the rows read on the screen" seen movie.bin "Zarnik Disc Burner" "$WORK/files.png"
check "the Modified column shows the time whole" seen "[0-9][0-9]:[0-9][0-9]" "Zarnik Disc Burner" \
    "$WORK/files.png"
check_eq "Close all files is offered with files listed" true \
    "$(drive update 25033 to "$W" | json .enabled)"

# ---- Create folder: a new folder in the tree and the list
drive command 25030 to "$W" >/dev/null
drive key 27 >/dev/null 2>&1
drive settle >/dev/null
check_eq "the new folder" "New_folder" "$(burner '.tree.folders[0].name')"

# ---- Rename in the tree: the folder's label is edited in place, the typed name cleaned
PANEL=$(burner .window) TREE=$(burner .tree_window)
drive control 1267 select 1 to "$W" >/dev/null
read -r L T R B < <(burner '.tree.folders[0].rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive click "$TREE" $(((L + R) / 2)) $(((T + B) / 2)) >/dev/null
drive settle >/dev/null
drive command 32834 to "$PANEL" >/dev/null
drive settle >/dev/null
check_eq "the folder's label is edited" "New_folder false" "$(burner '"\(.tree_editing) \(.shortcuts)"')"
screen
cp "$WORK/screen.png" "$WORK/label_edit.png"
drive control 1267 set-text "Clips:1" to "$W" >/dev/null
drive settle >/dev/null
check_eq "the typed name, cleaned" "Clips_1" "$(burner '.tree.folders[0].name')"
check_eq "the edit ended, shortcuts on" " true" "$(burner '"\(.tree_editing) \(.shortcuts)"')"

# ---- A folder dropped on the tree goes into the folder under the pointer
read -r L T R B < <(burner '.tree.folders[0].rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
check_eq "a drop on the renamed folder" 1 \
    "$(drive drop "$TREE" $(((L + R) / 2)) $(((T + B) / 2)) "$WORK/data/clips" | json .effect)"
drive settle >/dev/null
check_eq "it holds the dropped folder" "Clips_1/clips" \
    "$(burner '.tree.folders[0] | "\(.name)/\(.folders[0].name)"')"
check_eq "the list shows the target" "Clips_1 clips" "$(burner '"\(.current) \([.rows[].name] | join(" "))"')"
check_eq "a drop on the tree's empty space takes nothing" 0 \
    "$(drive drop "$TREE" 10 400 "$WORK/data/notes.txt" | json .effect)"
screen
cp "$WORK/screen.png" "$WORK/tree_drop.png"

# ---- The bar between the tree and the list moves the split
SPLIT=$(burner .splitter_window) WIDTH=$(burner .tree_width)
read -r L T R B < <(burner '.split_bar | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive drag "$SPLIT" $(((L + R) / 2)) 100 $(((L + R) / 2 + 100)) 100 >/dev/null
drive settle >/dev/null
check "the tree is wider ($WIDTH -> $(burner .tree_width))" above "$(burner .tree_width)" $((WIDTH + 80))

# ---- DVD burning asks before a new image; Yes gives AUDIO_TS and VIDEO_TS
drive answer task 7 >/dev/null
drive command 25042 to "$W" >/dev/null
drive settle >/dev/null
check_eq "No keeps the data project" 0 "$(burner .project)"
drive answer task 6 >/dev/null
drive command 25042 to "$W" >/dev/null
drive settle >/dev/null
check_eq "DVD burning" 1 "$(burner .project)"
check_eq "its two folders" "AUDIO_TS VIDEO_TS" "$(burner '[.tree.folders[].name] | join(" ")')"
check_eq "VIDEO_TS is current" VIDEO_TS "$(burner .current)"
drive answer file "$WORK/data/notes.txt" "$WORK/data/clips/VTS_01_1.VOB" >/dev/null
drive command 25028 to "$W" >/dev/null
drive settle >/dev/null
check_eq "only the VOB is taken" VTS_01_1.VOB "$(burner '[.rows[].name] | join(" ")')"
screen
cp "$WORK/screen.png" "$WORK/dvd.png"

# ---- Close all files empties the compilation; DVD burning keeps its two folders
drive command 25033 to "$W" >/dev/null
drive settle >/dev/null
check_eq "the files are closed" "AUDIO_TS VIDEO_TS 0" \
    "$(burner '"\([.tree.folders[].name] | join(" ")) \(.rows | length)"')"

drive command 34829 to "$W" >/dev/null
check "the window closed" wait_form export false
wait "$OPENER"
quit
scenario_end burner
