#!/bin/bash
# The video downloader under Xvfb: "Video downloader" opens the converter window on its Downloader
# page; a page address of the local video site typed into the ribbon's URL box and "Download Now!"
# add a task at the top of the list, which downloads the page's video into the output folder (the
# same bytes as the site's file) and is saved in weblinks.xml. The list's commands act on it:
# stop/wait, start again, move, and delete with the downloaded file. The "Video Player" pane
# waits auto-hidden at the right edge until Play docks it with the preview in it; its arrangement
# is kept as DownloaderLayout and comes back docked after the program restarts.
#
# usage: downloader.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
unset QUILLCUT_UNATTENDED
converter() { drive dump ui | json ".converter | $1"; }
dl() { drive dump ui | json ".converter.downloader | $1"; }
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}
# wait_request: the link's request dialog has ended (it answers while it runs).
wait_request() {
    local i
    for i in $(seq 1 300); do
        [ "$(dl .request_running)" = false ] && return 0
        drive settle >/dev/null
    done
    return 1
}
# wait_task INDEX MODE: the task reaches the mode (3 downloaded) while the program runs.
wait_task() {
    local i
    for i in $(seq 1 300); do
        [ "$(dl ".tasks[$1].mode")" = "$2" ] && return 0
        drive settle >/dev/null
    done
    return 1
}

SITE=$WORK/site OUT=$WORK/out
mkdir -p "$SITE" "$OUT" "$WORK/home/.local/share/Tolvane/Pellisk"
python3 "$(dirname "$0")/../fixtures/video_site.py" media "$SITE" >/dev/null || fail "media"
cat >"$SITE/watch.html" <<'PAGE'
<html><head><title>Harbour at dusk</title>
<meta property="og:title" content="Harbour at dusk">
<meta property="og:image" content="thumb.png"></head>
<body><video src="clip.mp4"></video></body></html>
PAGE
convert -size 160x90 xc:'#20c040' "$SITE/thumb.png" || fail "thumbnail"
echo '{"/watch.html": {"content_type": "text/html"}, "/clip.mp4": {"content_type": "video/mp4"}}' \
    >"$WORK/site.json"
# The site prints its port once it listens.
exec 7< <(python3 "$(dirname "$0")/../fixtures/video_site.py" serve --root "$SITE" \
    --port-file "$WORK/port" --log "$WORK/site.log" --config "$WORK/site.json")
SITE_PID=$!
read -r PORT <&7
check "the site runs" test -n "$PORT"
seed_setting WebOutputFolder "$OUT/"
mkdir -p "$WORK/thumbs"
seed_setting WebThumbnailFolder "$WORK/thumbs/"

start
drive settle >/dev/null
drive command 24546 >"$WORK/open.json" &
OPENER=$!
check "the downloader window opens" wait_form downloader
W=$(converter .window)
drive settle >/dev/null
check_eq "the downloader page is shown" true "$(dl .visible)"
check_eq "the list starts empty" 0 "$(dl '.tasks | length')"
check_eq "the HD box shows the setting" true "$(dl .hd)"
check_eq "the sort button" "No sorting" "$(dl .sort)"
# The "Video Player" pane waits hidden at the right edge, empty; the panel has the rest.
pane() { dl ".pane | $1"; }
check_eq "the player pane waits at the right" "110 Video Player autohide right false 0" \
    "$(pane '"\(.id) \(.title) \(.state) \(.side) \(.attached) \(.attach_count)"')"
check "the panel leaves only the edge strip" test "$(pane '.rect == [0,0,0,0] and .panel_rect[0] == 0')" = true

# ---- a link that is no web address: "Invalid link." and nothing added
drive control 25060 set-text "javascript:alert(1)" to "$W" >/dev/null
drive answer task 1 >/dev/null
drive command 25061 to "$W" >/dev/null
drive settle >/dev/null
check_eq "nothing added for a script link" 0 "$(dl '.tasks | length')"
check_eq "the box keeps the refused link" "javascript:alert(1)" \
    "$(drive control 25060 get | json '.. | objects | .text? // empty' | head -1)"

# ---- Download Now!: the request runs, the task goes to the top and downloads
drive control 25060 set-text "http://127.0.0.1:$PORT/watch.html" to "$W" >/dev/null
drive answer modal CWebRequest 1 >/dev/null
drive command 25061 to "$W" >/dev/null
check "the request ends" wait_request
check_eq "one task" 1 "$(dl '.tasks | length')"
check_eq "its title" "Harbour at dusk" "$(dl '.tasks[0].title')"
check_eq "its file" "$OUT/Harbour at dusk.mp4" "$(dl '.tasks[0].file')"
check "it downloads to the end" wait_task 0 3
check "the file equals the site's" cmp "$SITE/clip.mp4" "$OUT/Harbour at dusk.mp4"
check_eq "the downloaded size" "$(stat -c %s "$SITE/clip.mp4")" "$(dl '.tasks[0].downloaded')"
LIST=$WORK/home/.local/share/Tolvane/Pellisk/weblinks.xml
check "the list file is saved" test -f "$LIST"
check_eq "it holds one task" 1 "$(xmllint --xpath 'count(//*[@name="VideoURL" or local-name()="VideoURL"])' "$LIST" 2>/dev/null || echo x)"
screen
cp "$WORK/screen.png" "$WORK/downloaded.png"
check "the screen is not blank" above "$(deviation "$WORK/downloaded.png")" 0.02
check "the thumbnail became its 120 x 70 bitmap" test "$(identify -format "%m %w %h" "$WORK/thumbs/Harbour at dusk.jpg.bmp")" = "BMP3 120 70"
check "the row shows the thumbnail" above "$(near "$WORK/downloaded.png" '#20c040' 5%)" 3000

# ---- the task's commands: a click selects its row; the menu and the buttons act on it
L=$(dl .list)
drive click "$L" 60 20 >/dev/null
drive settle >/dev/null
check_eq "the row is selected" 0 "$(dl '.selected | join(" ")')"
# ---- the Video Player pane previews the selected task: Play, Pause and Stop
check_eq "the preview pane" 110 "$(dl .player.id)"
check_eq "it holds the selected task's file" "$OUT/Harbour at dusk.mp4" "$(dl .player.task_file)"
check_eq "the file is open" true "$(dl .player.media)"
drive command 32784 to "$W" >/dev/null           # Play
check_eq "playing" 1 "$(dl .player.state)"
# Play brought the pane into view: docked at the right with the player page in it, once.
check_eq "the pane is docked at the right" "docked right true 1" \
    "$(pane '"\(.state) \(.side) \(.attached) \(.attach_count)"')"
check "the panel ends where the pane begins" test "$(pane '.panel_rect[2] <= .rect[0] and .rect[2] > .rect[0] + 150')" = true
check "the video lies inside the pane" test "$(dl '.pane.screen_rect as $p | .player.video_rect as $v | $v[0] >= $p[0] and $v[2] <= $p[2] and $v[1] >= $p[1] and $v[3] <= $p[3]')" = true
drive player wait 1000 >"$WORK/preview.json" || fail "the preview did not reach 1 s"
check_eq "the embedded player answered" true "$(json .embedded <"$WORK/preview.json")"
drive command 32785 to "$W" >/dev/null           # Pause
check_eq "paused" 2 "$(dl .player.state)"
check_eq "the video has a picture" true "$(dl .player.picture)"
screen
read -r VX VY VR VB < <(dl '.player.video_rect | map(tostring) | join(" ")')
crop "$WORK/preview.png" "$VX" "$VY" "$((VR - VX))" "$((VB - VY))"
cp "$WORK/screen.png" "$WORK/downloader_preview.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/downloader_preview.png" "$WORK/preview.png" "$SCENARIO_KEEP/"
check "the pane shows the clip (not an empty box)" above "$(deviation "$WORK/preview.png")" 0.05
# The label follows the player's position events, the last of which may predate the second.
check "the time text ($(dl .player.time))" grep -Eq "^00:0[0-3] / 00:03$" <<<"$(dl .player.time)"
drive command 32786 to "$W" >/dev/null           # Stop
check_eq "stopped at the start" "0" "$(dl '.player.position | floor')"
# The task menu's "Stop/wait downloading" asks first about a downloaded task: No keeps it.
drive answer menu 32853 >/dev/null
drive answer task 7 >/dev/null
drive click "$L" 60 20 right >/dev/null
drive settle >/dev/null
check_eq "stop/wait answered No keeps it downloaded" 3 "$(dl '.tasks[0].mode')"
# "Start downloading" answered Yes downloads it again, from the start.
drive answer task 6 >/dev/null
drive control 1199 execute to "$W" >/dev/null
drive settle >/dev/null
check "it downloads again" wait_task 0 3
check "the file is still equal" cmp "$SITE/clip.mp4" "$OUT/Harbour at dusk.mp4"
# Two downloads (the size probe may have been sent the small file whole as well).
SENT=$(grep -c '"path": "/clip.mp4", "sent": '"$(stat -c %s "$SITE/clip.mp4")" "$WORK/site.log")
check "the site sent the file again ($SENT times in all)" above "$SENT" 1
# "Delete task" with the file: the list is empty, the file gone, the saved list empty.
drive answer task 6 >/dev/null
drive control 1031 execute to "$W" >/dev/null
drive settle >/dev/null
check_eq "the list is empty" 0 "$(dl '.tasks | length')"
check "the file is deleted" test ! -e "$OUT/Harbour at dusk.mp4"
check_eq "the saved list is empty" 0 "$(xmllint --xpath 'count(//*[@name="VideoURL" or local-name()="VideoURL"])' "$LIST" 2>/dev/null || echo x)"

# ---- the same window downloads the page again as a new task, then deletes it with its file
drive control 25060 set-text "http://127.0.0.1:$PORT/watch.html" to "$W" >/dev/null
drive answer modal CWebRequest 1 >/dev/null
drive command 25061 to "$W" >/dev/null
check "the second request ends" wait_request
check_eq "one task again" 1 "$(dl '.tasks | length')"
check "the new task downloads to the end" wait_task 0 3
check "the file is the site's again" cmp "$SITE/clip.mp4" "$OUT/Harbour at dusk.mp4"
check_eq "ffprobe reads a video of it" video \
    "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_type -of csv=p=0 "$OUT/Harbour at dusk.mp4")"
drive click "$L" 60 20 >/dev/null
drive settle >/dev/null
drive answer task 6 >/dev/null
drive control 1031 execute to "$W" >/dev/null
drive settle >/dev/null
check_eq "the list is empty again" 0 "$(dl '.tasks | length')"
check "the second file is deleted" test ! -e "$OUT/Harbour at dusk.mp4"

# ---- the sort button's drop-down part opens the sort menu
SB=$(dl .sort_button)
drive answer menu 33119 >/dev/null
drive click "$SB" 145 10 >/dev/null
drive settle >/dev/null
check_eq "the chosen sort" "Sort by date 33119" "$(dl '"\(.sort) \(.sort_key)"')"
screen
cp "$WORK/screen.png" "$WORK/sorted.png"

# ---- "Manual start": the task is added stopped; closing keeps it in the saved list
drive control 25060 set-text "http://127.0.0.1:$PORT/watch.html" to "$W" >/dev/null
drive answer modal CWebRequest 1 '{"mode": 2}' >/dev/null
drive command 25061 to "$W" >/dev/null
check "the request ends" wait_request
check_eq "added stopped" "1 2" "$(dl '"\(.tasks | length) \(.tasks[0].mode)"')"
check "nothing downloaded" test ! -e "$OUT/Harbour at dusk.mp4"

drive command 34829 to "$W" >/dev/null
check "the window closed" wait_form export false
wait "$OPENER"
check_eq "the saved list keeps the task" 1 "$(xmllint --xpath 'count(//*[@name="VideoURL" or local-name()="VideoURL"])' "$LIST" 2>/dev/null || echo x)"
drive command 24546 >"$WORK/open2.json" &
OPENER=$!
check "the downloader opens again" wait_form downloader
W=$(converter .window)
drive settle >/dev/null
check_eq "the task is back, stopped" "Harbour at dusk 2" "$(dl '"\(.tasks[0].title) \(.tasks[0].mode)"')"
check_eq "the pane kept its place" "docked right true" "$(pane '"\(.state) \(.side) \(.attached)"')"
drive command 34829 to "$W" >/dev/null
check "the window closed again" wait_form export false
wait "$OPENER"
quit

# ---- the arrangement outlives the program: kept as DownloaderLayout, docked after a restart
jq -r '.keys | to_entries[] | select(.key | endswith("\\DockingPaneLayouts")) | .value.DownloaderLayout.data // empty' \
    "$HIVE" >"$WORK/downloader_layout.xml"
check "DownloaderLayout is saved and well-formed" xmllint --noout "$WORK/downloader_layout.xml"
check "it holds the player pane" grep -q '110' "$WORK/downloader_layout.xml"
start
drive settle >/dev/null
drive command 24546 >"$WORK/open3.json" &
OPENER=$!
check "the downloader opens after the restart" wait_form downloader
W=$(converter .window)
drive settle >/dev/null
check_eq "the pane comes back docked with its page" "docked right true 1" \
    "$(pane '"\(.state) \(.side) \(.attached) \(.attach_count)"')"
check "the panel ends where the pane begins" test "$(pane '.panel_rect[2] <= .rect[0]')" = true
screen
cp "$WORK/screen.png" "$WORK/restarted.png"
read -r PX PY PR PB < <(pane '.screen_rect | map(tostring) | join(" ")')
crop "$WORK/pane_caption.png" "$PX" "$PY" "$((PR - PX))" 24
convert "$WORK/pane_caption.png" -resize 300% "$WORK/pane_caption_big.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/pane_caption_big.png" - 2>/dev/null >"$WORK/pane_caption.txt"
check "the pane's caption reads Video Player ($(tr '\n' ' ' <"$WORK/pane_caption.txt"))" \
    grep -qi "video player" "$WORK/pane_caption.txt"
crop "$WORK/pane_area.png" "$PX" "$PY" "$((PR - PX))" "$((PB - PY))"
check "the pane is not an empty box" above "$(deviation "$WORK/pane_area.png")" 0.02
drive command 34829 to "$W" >/dev/null
check "the window closed after the restart" wait_form export false
wait "$OPENER"
quit
kill "$SITE_PID" 2>/dev/null
scenario_end downloader
