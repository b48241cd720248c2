#!/bin/bash
# Export from the editor's own window under Xvfb: a project opened in quillcut, the Export tab shows
# one checked row for its scene, Export project writes the file through the export core, and the
# file has the frame size, rate and frame count of qcexport's export of the same project; the
# Conversion tab draws a 1080p export's progress as it goes (three screenshots read by OCR); a
# typed path is where the run writes and, as root, a run over an earlier output on a full disk
# keeps that output.
#
# usage: export_window.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
export SDL_AUDIODRIVER=dummy
converter() { drive dump ui | json ".converter | $1"; }
probe() { # probe FILE ENTRIES: the first video stream's entries (frames or packets counted when asked)
    local count=
    case $2 in
    *nb_read_frames*) count=-count_frames ;;
    *nb_read_packets*) count=-count_packets ;;
    esac
    ffprobe -v error $count -select_streams v:0 -show_entries "stream=$2" -of csv=p=0 "$1"
}

# The screen rectangle "X Y W H" of the editor's ribbon (its Conversion tab shows the export's run).
ribbon_rect() {
    drive dump ui | jq -r '[.windows[] | select(.visible) | .. | objects |
        select(.class? == "QcRibbonBar")][0].rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"'
}

objects_fixture
# What the editor's export of the project must match: qcexport on the same project with the
# editor's default profile of the PC's MP4.
mkdir -p "$WORK/ref"
"$QCEXPORT" --project "$WORK/data/objects.vproj" --product Quillcut --group 0 --type 27 \
    --out-folder "$WORK/ref" >"$WORK/ref.txt" 2>"$WORK/ref.err" || fail "qcexport: $(cat "$WORK/ref.err")"
REF=$(head -1 "$WORK/ref.txt")
[ -f "$REF" ] || fail "qcexport wrote no file"

start "$WORK/data/objects.vproj"
drive settle >/dev/null
drive tab 22019 >/dev/null
check_eq "the export window in place of the editor page" converter "$(drive dump ui | json .working)"
check_eq "one row for the scene" 1 "$(converter '.export_rows | length')"
check_eq "the row is checked" true "$(converter '.export_rows[0].checked')"
check_eq "the list shows its check box checked" true "$(converter '.list_rows[0].checked')"
check_eq "and, expanded, its video and sound track rows" "1 1" \
    "$(converter '[.list_rows[1:][] | .depth | tostring] | join(" ")')"
# A click on the row's check box leaves the scene out of the run, a second one takes it back.
LIST=$(converter .list_window)
ROWY=$(converter '.list_rows[0] | (.top + .bottom) / 2 | floor')
drive click "$LIST" 24 "$ROWY" >/dev/null
check_eq "unchecked by a click on its box" false "$(converter '.export_rows[0].checked')"
drive click "$LIST" 24 "$ROWY" >/dev/null
check_eq "checked again" true "$(converter '.export_rows[0].checked')"
check_eq "the path control shows the output" "$(converter '.export_rows[0].output')" \
    "$(converter .output_path)"
check "the output goes to the videos folder" grep -q "^$HOME/Videos/" <<<"$(converter .output_path)"
check "the Export tab lists the factory MP4 profiles" test "$(converter '.profiles.items | length')" -ge 8
check "the first, chosen, is H.264 at the original size" grep -q "^H.264 - original size" \
    <<<"$(converter '.profiles.items[.profiles.selected]')"
drive answer task 1 >/dev/null
drive command 25036 >/dev/null
drive converter wait idle >"$WORK/idle.json" || fail "converter wait idle: $(cat "$WORK/idle.json")"
OUT=$(json '.converter.run.written[0] // empty' <"$WORK/idle.json")
check_eq "the run ended well" 0 "$(json '.converter.run.result' <"$WORK/idle.json")"
check_eq "Files count" "Files count: 01/01" "$(json '.converter.texts["21015"]' <"$WORK/idle.json")"
check_eq "total percent" 100 "$(json '.converter.run.total_percent' <"$WORK/idle.json")"
check "progress reported" above "$(json '.converter.run.reports' <"$WORK/idle.json")" 0
[ -n "$OUT" ] && [ -f "$OUT" ] || fail "no written file ($OUT)"
check_eq "size, rate and frames as qcexport's" \
    "$(probe "$REF" width,height,r_frame_rate,nb_read_frames,codec_name)" \
    "$(probe "$OUT" width,height,r_frame_rate,nb_read_frames,codec_name)"
check_eq "the sound as qcexport's" \
    "$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$REF")" \
    "$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$OUT")"
check "the completion message was shown" grep -rqa "Conversion was completed" "$LOGS" "$WORK/out.log"
md5s() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'; }
check_eq "the frames decode as qcexport's (framemd5)" "$(md5s "$REF" | md5sum)" "$(md5s "$OUT" | md5sum)"
screen
cp "$WORK/screen.png" "$WORK/export_window.png"
drive tab 22050 >/dev/null
check_eq "the editor page back" editor "$(drive dump ui | json .working)"
check_eq "the project not modified" false "$(drive dump model | json '.projects[0].modified')"
drive tab 22019 >/dev/null

# ---- a path typed into the path box is where the run writes; leaving keeps its folder
mkdir -p "$WORK/typed"
drive control 1021 set-text "$WORK/typed/mine.mp4" >/dev/null
drive answer task 1 >/dev/null
drive command 25036 >/dev/null
drive converter wait idle >"$WORK/typed.json" || fail "converter wait idle (typed path)"
check_eq "written where typed" "$WORK/typed/mine.mp4" "$(json '.converter.run.written[0]' <"$WORK/typed.json")"
check_eq "the typed output plays as qcexport's" "$(probe "$REF" width,height,r_frame_rate,nb_read_frames)" \
    "$(probe "$WORK/typed/mine.mp4" width,height,r_frame_rate,nb_read_frames)"

# ---- as root, a run over an earlier output on a full disk (a file system of its own, filled):
# the earlier file stays byte for byte with nothing beside it, the run fails, and the message
# names the output and the full disk.
FULL=$WORK/full
mkdir -p "$FULL"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256k tmpfs "$FULL" 2>/dev/null; then
    trap 'umount -l "$FULL" 2>/dev/null; cleanup' EXIT
    printf 'an earlier export' >"$FULL/mine.mp4"
    dd if=/dev/zero of="$FULL/filler" bs=4k 2>/dev/null
    drive control 1021 set-text "$FULL/mine.mp4" >/dev/null
    drive answer task 6 >/dev/null # replace the earlier file: Yes
    drive answer task 6 >/dev/null # the next box: the failure (or, with a little room, Disk is full)
    drive command 25036 >/dev/null
    drive converter wait idle >"$WORK/full.json" || fail "converter wait idle (the full disk)"
    drive answer clear >/dev/null
    check "the run onto a full disk did not end well" above "$(json '.converter.run.result' <"$WORK/full.json")" 0
    check_eq "the earlier output kept" "an earlier export" "$(cat "$FULL/mine.mp4")"
    check_eq "nothing beside it" "filler mine.mp4" "$(ls -A "$FULL" | sort | tr '\n' ' ' | sed 's/ $//')"
    check "the failure names the output and the full disk" grep -rqa "$FULL/mine.mp4: no space left on the disk" \
        "$LOGS" "$WORK/out.log"
    umount -l "$FULL"
    trap cleanup EXIT
fi
drive tab 22050 >/dev/null
check_eq "the project takes the folder" true "$(drive dump model | json '.projects[0].modified')"
quit

# The 1080p project for the export defaults below.
mkdir -p "$WORK/hd" "$WORK/hdref"
cp "$WORK/data/a.mkv" "$WORK/data/b.mkv" "$WORK/hd/"
"$QCEXPORT" --make-fixture objects-1080p30 "$WORK/hd" >/dev/null || fail "1080p fixture"
HDPROJECT=$(ls "$WORK"/hd/*.vproj | head -1)

# ---- pause and stop from the window while the run goes on; the editor waits meanwhile
# Progress, and with it the window's messages, comes once a second: a run of two minutes at
# 1080p is still going when three reports have been drawn and the commands reach it, on a fast
# machine too.
mkdir -p "$WORK/long"
cp "$WORK/data/a.mkv" "$WORK/data/b.mkv" "$WORK/long/"
"$QCEXPORT" --make-fixture objects-1080p30-120s "$WORK/long" >/dev/null || fail "two-minute fixture"
rm -f "$HOME"/Videos/*.mp4
start "$WORK/long/objects-1080p30-120s.vproj"
drive settle >/dev/null
drive tab 22019 >/dev/null
drive settle >/dev/null
drive command 25036 >/dev/null
drive converter wait running >"$WORK/running.json" || fail "the run did not start"
# qcexport's export of the 1080p project, for the defaults below, goes on beside this run: the run
# is stopped part-way, its work spare.
"$QCEXPORT" --project "$HDPROJECT" --product Quillcut --group 0 --type 27 \
    --out-folder "$WORK/hdref" >"$WORK/hdref.txt" 2>"$WORK/hdref.err" &
HDREFPID=$!
# The Conversion tab draws the export's progress as it goes (a 10 s export may end within two
# reports on a fast machine: the two-minute one gives three). The run is paused once the pictures
# are taken, before they are read.
DRAWN=$(drawn_progress "$(ribbon_rect)" long_progress drive command 25039)
check "the drawn percent climbs with the export's own ($(tr '\n' ',' <<<"$DRAWN"))" progress_ok "$DRAWN"
drive dump ui >"$WORK/paused.json"
check_eq "paused" true "$(json '.converter.run.paused' <"$WORK/paused.json")"
check_eq "still running" true "$(json '.converter.run.running' <"$WORK/paused.json")"
check "the title shows the percent" grep -Eq '^[0-9]+% ' <<<"$(json .title <"$WORK/paused.json")"
check "the elapsed text with its percent" grep -Eq '^[0-9:]+ \([0-9]+%\)$' \
    <<<"$(json '.converter.texts["21023"]' <"$WORK/paused.json")"
check "the run's own speed in fps" grep -Eq '^[0-9]+(\.[0-9]+)? fps$' \
    <<<"$(json '.converter.texts["21022"]' <"$WORK/paused.json")"
# The time left shows once the run has gone 31 s (a loaded machine gets there before the pause).
ELAPSED=$(json '.converter.texts["21023"] | split(" ")[0] | split(":") | map(tonumber) |
    reduce .[] as $x (0; . * 60 + $x)' <"$WORK/paused.json")
LEFT=$(json '.converter.texts["21024"]' <"$WORK/paused.json")
if [ "${ELAPSED:-0}" -lt 31 ]; then
    check_eq "no remaining time before 31 s" "-" "$LEFT"
else
    check "the remaining time after $ELAPSED s ($LEFT)" grep -Eq '^[0-9:]+$' <<<"$LEFT"
fi
check "Files count during the run" grep -q "^Files count: 01/01" \
    <<<"$(json '.converter.texts["21015"]' <"$WORK/paused.json")"
# Leaving the Export tab is refused while converting.
drive tab 22050 >/dev/null 2>&1
check_eq "the export window stays" converter "$(drive dump ui | json .working)"
screen
cp "$WORK/screen.png" "$WORK/export_paused.png"
REPORTS=$(json '.converter.run.reports' <"$WORK/paused.json")
drive dump ui >"$WORK/paused2.json"
check_eq "no progress while paused" "$REPORTS" "$(json '.converter.run.reports' <"$WORK/paused2.json")"
DONE_MESSAGES=$(cat "$LOGS"/* "$WORK/out.log" 2>/dev/null | grep -ac "Conversion was completed")
drive command 25039 >/dev/null # continue
drive command 25038 >/dev/null # stop
drive converter wait idle >"$WORK/stopped.json" || fail "the stopped run did not end"
check_eq "stopped: not paused" false "$(json '.converter.run.paused' <"$WORK/stopped.json")"
check "stopped: a failed result" above "$(json '.converter.run.result' <"$WORK/stopped.json")" 0
check_eq "stopped: no completion message" "$DONE_MESSAGES" \
    "$(cat "$LOGS"/* "$WORK/out.log" 2>/dev/null | grep -ac "Conversion was completed")"
check_eq "the speed text idle again" "-" "$(json '.converter.texts["21022"]' <"$WORK/stopped.json")"
check_eq "the title back" false "$(drive dump ui | json '.title | test("^[0-9]+% ")')"
STOPPED=$(converter .output_path)
check "the stopped export left no output at its target ($STOPPED)" test ! -e "$STOPPED"
check_eq "nor a working file beside it" "" \
    "$(find "$(dirname "$STOPPED")" -maxdepth 1 -name 'quillcut_*.tmp' 2>/dev/null)"
quit

# ---- export defaults: the first profile, H.264 + AAC at the original size and rate, takes the
# project's frame (1080p at 30 fps)
wait "$HDREFPID" || fail "qcexport 1080p: $(cat "$WORK/hdref.err")"
HDREF=$(head -1 "$WORK/hdref.txt")
rm -f "$HOME"/Videos/*.mp4
start "$HDPROJECT"
drive settle >/dev/null
drive tab 22019 >/dev/null
drive settle >/dev/null
# The export command can reach the export window before it takes commands (the run then never
# starts and the window answers idle at once): sent again until a run has written its file.
# The answer is queued once: a command that never began leaves it for the next.
drive answer task 1 >/dev/null
STARTED=false
for attempt in 1 2 3 4; do
    [ "$STARTED" = true ] || drive command 25036 >/dev/null
    drive converter wait idle >"$WORK/hd.json" || fail "converter wait idle (1080p)"
    HDOUT=$(json '.converter.run.written[0] // empty' <"$WORK/hd.json")
    [ -n "$HDOUT" ] && break
    STARTED=$(json '.converter.run.finished or .converter.run.files > 0 or .converter.run.running' \
        <"$WORK/hd.json")
    drive settle >/dev/null
done
[ -n "$HDOUT" ] && [ -f "$HDOUT" ] || fail "no 1080p output"
check_eq "H.264 at the project's frame size and rate" "h264,1920,1080,30/1" \
    "$(probe "$HDOUT" codec_name,width,height,r_frame_rate)"
check_eq "with AAC" aac \
    "$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$HDOUT")"
# (Counted in packets, one a frame: the small project's frames are decoded above.)
check_eq "the frame count of qcexport's" "$(probe "$HDREF" nb_read_packets)" "$(probe "$HDOUT" nb_read_packets)"
# The information page's output column says what the run wrote, not the profile's own frame.
check_eq "the information's output frame" "1920 pixels,1080 pixels,30 fps" \
    "$(drive dump ui | json '.converter.info.output.video[0:3] | join(",")')"
quit
scenario_end export_window
