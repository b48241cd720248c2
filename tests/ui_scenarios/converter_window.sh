#!/bin/bash
# The converter window under Xvfb: the "Video converter" tool opens modally with its tabs, a device
# command shows only that device's format group and is remembered in the hive, Exit closes it and
# keeps its placement; the converter tool converts again and again in one window (MP4, AVI, a run
# made to fail, MP4 to a new name) and draws its progress as it goes; the stabilisation tool starts
# on its tab and clamps and resets its settings; a project's export shows the export window in
# place of the editor page.
#
# usage: converter_window.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
unset QUILLCUT_UNATTENDED
converter() { drive dump ui | json ".converter | $1"; }
# Waits (by asking, at most 100 times) until the converter window is of the form.
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}
hive() { jq -r ".keys[\"Software\\\\Tolvane\\\\Quillcut\"].$1.data" "$HIVE"; }
# The screen rectangle "X Y W H" of the ribbon window inside the window of id $1.
ribbon_rect() {
    drive dump ui | jq -r --argjson w "$1" '[.. | objects | select(.id? == $w) | .. | objects |
        select(.class? == "QcRibbonBar") | .rect][0] | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"'
}
start
drive settle >/dev/null

# ---- the converter tool
drive command 24545 >"$WORK/open.json" &
OPENER=$!
check "the converter window opens" wait_form converter
W=$(converter .window)
check_eq "its tabs" "Devices Formats Editor Conversion Disc Burner Information" \
    "$(converter '[.tabs[] | select(.visible) | .caption] | join(" ")')"
check_eq "it starts on Formats" Formats "$(converter '.tabs[] | select(.selected) | .caption')"
check_eq "the idle caption" "Files count: 00/00" "$(converter '.texts["21015"]')"
drive render "$W" "$WORK/converter.png" >/dev/null || fail "render"
convert "$WORK/converter.png" -crop 1000x150+0+0 +repage -resize 200% "$WORK/ribbon.png"
check "tesseract reads Formats on the ribbon" grep -q Formats <<<"$(tesseract "$WORK/ribbon.png" - 2>/dev/null)"
check "the window is not blank" above "$(deviation "$WORK/converter.png")" 0.05

drive command 25165 to "$W" >/dev/null
check_eq "only the Web format group" "[15]" "$(converter '.format_groups' | jq -c .)"
check_eq "the device remembered" 15 "$(hive UsedDevice)"
drive command 25119 to "$W" >/dev/null
check_eq "WebM chosen" 19 "$(converter .format)"
drive command 34829 to "$W" >/dev/null
check "the window closed" wait_form export false
wait "$OPENER"
check "the placement is kept" grep -q "CMainDlgConverter_" "$HIVE"

# ---- the converter tool converts two files (2 s, with a sine track each) to MP4
for clip in a b; do
    ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -c:v ffv1 -c:a flac \
        "$WORK/data/$clip.mkv" || fail "clip $clip"
done
within() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !((a - b) <= d && (b - a) <= d) }'; }
drive command 24545 >"$WORK/open2.json" &
OPENER=$!
check "the converter window opens again" wait_form converter
W=$(converter .window)
drive answer file "$WORK/data/a.mkv" "$WORK/data/b.mkv" >/dev/null
drive command 25028 to "$W" >/dev/null
check_eq "two rows" 2 "$(converter .rows)"
check_eq "their paths" "$WORK/data/a.mkv $WORK/data/b.mkv" "$(converter '[.files[].path] | join(" ")')"
check_eq "a video and a sound track each" "2 2" "$(converter '[.files[].tracks] | map(tostring) | join(" ")')"
check_eq "the first added is selected" 0 "$(converter .current)"
# The file list: a row per file with its extension's icon, track rows under it once expanded.
check_eq "two file rows in the list" 2 "$(converter '[.list_rows[] | select(.depth == 0)] | length')"
check "the files' rows carry the desktop's icon" test "$(converter '.list_rows[0].icon')" -ge 4
# A third file dropped on the list, selected by a click and closed with Delete.
cp "$WORK/data/b.mkv" "$WORK/data/c.mkv"
LIST=$(converter .list_window)
check "the list's window is known" test -n "$LIST"
check_eq "a drop on the list adds the file" 1 "$(drive drop "$LIST" 40 40 "$WORK/data/c.mkv" | json .files)"
check_eq "three file rows" 3 "$(converter '[.list_rows[] | select(.depth == 0)] | length')"
drive click "$LIST" 60 "$(converter '[.list_rows[] | select(.depth == 0)][2] | (.top + .bottom) / 2 | floor')" >/dev/null
check_eq "the clicked row is the current file" 2 "$(converter .current)"
drive key 46 to "$LIST" >/dev/null
check_eq "Delete closes it" 2 "$(converter '[.list_rows[] | select(.depth == 0)] | length')"
check_eq "the one before is current" 1 "$(converter .current)"
# The list's menu: Expand all shows each file's video and sound track rows with their values.
drive answer menu 35774 >/dev/null
drive click "$LIST" 60 "$(converter '.list_rows[0] | (.top + .bottom) / 2 | floor')" right >/dev/null
check_eq "a track row per stream" 4 "$(converter '[.list_rows[] | select(.depth == 1)] | length')"
check "the video track row shows the frame size" grep -q "320x240 pixels" \
    <<<"$(converter '[.list_rows[] | select(.depth == 1) | .tip] | join(" ")')"
check "the sound track row shows its rate" grep -q "48000 Hz" \
    <<<"$(converter '[.list_rows[] | select(.depth == 1) | .tip] | join(" ")')"
check_eq "the selected tracks carry the check mark" "0 0 0 0" \
    "$(converter '[.list_rows[] | select(.depth == 1) | .icon | tostring] | join(" ")')"
read -r WX WY WW WH <<<"$(window_rect "$(converter .caption)")"
import -window root -crop "${WW}x${WH}+${WX}+${WY}" +repage "$WORK/converter_list.png" ||
    fail "list screenshot"
drive command 25108 to "$W" >/dev/null
check_eq "MP4 chosen" 8 "$(converter .format)"
drive answer task 1 >/dev/null # the completion message
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/tool.json" || fail "converter wait idle (tool)"
check_eq "the tool's run ended well" 0 "$(json '.converter.run.result' <"$WORK/tool.json")"
check_eq "two files written" 2 "$(json '.converter.run.written | length' <"$WORK/tool.json")"
check_eq "each MP4 was finished under the finishing window" 2 \
    "$(json '.converter.run.finishing_windows' <"$WORK/tool.json")"
check_eq "no row left in bold after the run" 0 \
    "$(converter '[.list_rows[] | select(.highlighted)] | length')"
for n in 1 2; do
    OUT=$(json ".converter.run.written[$((n - 1))] // empty" <"$WORK/tool.json")
    [ -n "$OUT" ] && [ -f "$OUT" ] || { fail "output $n missing ($OUT)"; continue; }
    check_eq "output $n is an MP4" mp4 "${OUT##*.}"
    check "output $n has video and sound" grep -q "video.*audio\|audio.*video" \
        <<<"$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$OUT" | tr '\n' ' ')"
    check "output $n lasts 2 s (within a frame)" within \
        "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$OUT")" 2.0 0.04
done
drive render "$W" "$WORK/converter_files.png" >/dev/null || fail "render"
# ---- the same window converts the same files again, to AVI
drive command 25150 to "$W" >/dev/null # the PC's formats
drive command 25100 to "$W" >/dev/null
check_eq "AVI chosen" 0 "$(converter .format)"
drive answer task 1 >/dev/null
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/tool_avi.json" || fail "converter wait idle (AVI)"
check_eq "the second run ended well" 0 "$(json '.converter.run.result' <"$WORK/tool_avi.json")"
check_eq "the second run wrote two files" 2 "$(json '.converter.run.written | length' <"$WORK/tool_avi.json")"
for n in 1 2; do
    OUT=$(json ".converter.run.written[$((n - 1))] // empty" <"$WORK/tool_avi.json")
    [ -n "$OUT" ] && [ -f "$OUT" ] || { fail "AVI output $n missing ($OUT)"; continue; }
    check_eq "AVI output $n is an AVI" avi "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$OUT")"
    check "AVI output $n has video and sound" grep -q "video.*audio\|audio.*video" \
        <<<"$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$OUT" | tr '\n' ' ')"
    check_eq "AVI output $n holds the 2 s of frames" 50 "$(ffprobe -v error -count_frames \
        -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$OUT")"
done
drive command 25108 to "$W" >/dev/null
# ---- pause and stop of the tool's run (a longer clip)
# The run takes the window's messages once a second: four minutes of 720p are still converting when
# three progress reports have been drawn and the commands reach it, on a fast machine too (four
# seconds made once and repeated by stream copy).
ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=4 -c:v libx264 \
    -preset ultrafast -crf 30 -g 25 "$WORK/data/short.mkv" &&
    ffmpeg -v error -y -stream_loop 59 -i "$WORK/data/short.mkv" -c copy "$WORK/data/long.mkv" ||
    fail "long clip"
drive command 25033 to "$W" >/dev/null
check_eq "Close all files empties the list" 0 "$(converter '.list_rows | length')"
check_eq "the long clip dropped" 1 "$(drive drop "$LIST" 40 40 "$WORK/data/long.mkv" | json .files)"
drive answer task 1 >/dev/null
drive command 25037 to "$W" >/dev/null
drive converter wait running >/dev/null || fail "the tool's run did not start"
# The Conversion tab draws the run's progress as it goes.
DRAWN=$(drawn_progress "$(ribbon_rect "$W")" tool_progress)
check "the drawn percent climbs with the run's own ($(tr '\n' ',' <<<"$DRAWN"))" progress_ok "$DRAWN"
drive command 25039 to "$W" >/dev/null
drive dump ui >"$WORK/tool_paused.json"
check_eq "the tool's run paused" true "$(json '.converter.run.paused' <"$WORK/tool_paused.json")"
check_eq "and still running" true "$(json '.converter.run.running' <"$WORK/tool_paused.json")"
check_eq "the list refuses input while converting" false \
    "$(json '.converter.list_enabled' <"$WORK/tool_paused.json")"
check "Files count during the run" grep -q "01/01" \
    <<<"$(json '.converter.texts["21015"]' <"$WORK/tool_paused.json")"
check "the preview pane shows the frames being written" above \
    "$(json '.converter.run.preview_frames' <"$WORK/tool_paused.json")" 0
check_eq "no progress while paused" "$(json '.converter.run.reports' <"$WORK/tool_paused.json")" \
    "$(converter .run.reports)"
read -r WX WY WW WH <<<"$(window_rect "$(converter .caption)")"
import -window root -crop "${WW}x${WH}+${WX}+${WY}" +repage "$WORK/converter_paused.png" ||
    fail "paused screenshot"
drive command 25039 to "$W" >/dev/null # continue
drive command 25038 to "$W" >/dev/null # stop
drive converter wait idle >"$WORK/tool_stopped.json" || fail "the stopped tool run did not end"
check "stopped: a failed result" above "$(json '.converter.run.result' <"$WORK/tool_stopped.json")" 0
check_eq "stopped: not paused" false "$(json '.converter.run.paused' <"$WORK/tool_stopped.json")"
check_eq "the list takes input again" true "$(converter .list_enabled)"
drive answer clear >/dev/null # the completion message's answer was not needed
STOPPED=$(converter .output_path)
check "the stopped run left no output at its target ($STOPPED)" test ! -e "$STOPPED"
check_eq "nor a working file beside it" "" \
    "$(find "$(dirname "$STOPPED")" -maxdepth 1 -name 'quillcut_*.tmp' 2>/dev/null)"
# ---- a run made to fail (its output would replace a folder), then MP4 to a new name
drive command 25033 to "$W" >/dev/null
check_eq "a clip dropped" 1 "$(drive drop "$LIST" 40 40 "$WORK/data/a.mkv" | json .files)"
mkdir -p "$WORK/again/taken.mp4"
drive control 1021 set-text "$WORK/again/taken.mp4" >/dev/null
drive answer task 6 >/dev/null # Yes, replace it
drive answer task 1 >/dev/null # the error message
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/tool_failed.json" || fail "converter wait idle (failing run)"
check "the run made to fail failed" above "$(json '.converter.run.result' <"$WORK/tool_failed.json")" 0
check_eq "and left nothing beside the folder" "taken.mp4" "$(ls -A "$WORK/again")"
drive control 1021 set-text "$WORK/again/third.mp4" >/dev/null
drive answer task 1 >/dev/null
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/tool_third.json" || fail "converter wait idle (third run)"
check_eq "the run after it ended well" 0 "$(json '.converter.run.result' <"$WORK/tool_third.json")"
check_eq "written to the new name" "$WORK/again/third.mp4" "$(json '.converter.run.written[0]' <"$WORK/tool_third.json")"
check_eq "an MP4 of H.264 and AAC" "h264 aac" \
    "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$WORK/again/third.mp4" | tr '\n' ' ' | sed 's/ $//')"
check "which lasts 2 s (within a frame)" within \
    "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/again/third.mp4")" 2.0 0.04
# ---- a project file as a source: the whole project (its enabled scenes) in one output
"$QCEXPORT" --make-fixture background "$WORK/proj" >/dev/null || fail "project fixture"
drive command 25033 to "$W" >/dev/null
check_eq "the project dropped" 1 "$(drive drop "$LIST" 40 40 "$WORK/proj/background.vproj" | json .files)"
check_eq "one row for the project" "$WORK/proj/background.vproj" "$(converter '.list_rows[0].text')"
drive answer task 1 >/dev/null
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/tool_project.json" || fail "converter wait idle (project)"
POUT=$(json '.converter.run.written[0] // empty' <"$WORK/tool_project.json")
[ -n "$POUT" ] && [ -f "$POUT" ] || fail "the project's output is missing ($POUT)"
"$QCEXPORT" --project "$WORK/proj/background.vproj" --join --out-folder "$WORK/proj/ref" >/dev/null ||
    fail "qcexport of the project"
PREF=$(ls "$WORK/proj/ref"/* 2>/dev/null | head -1)
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$1"; }
check_eq "the project's frames, as qcexport joins them" "$(frames "$PREF")" "$(frames "$POUT")"
drive command 34829 to "$W" >/dev/null
check "the window closed again" wait_form export false
wait "$OPENER"

# ---- the stabilisation tool
drive command 24549 >"$WORK/stab.json" &
OPENER=$!
check "the stabilisation window opens" wait_form stabilization
W=$(converter .window)
check_eq "it starts on Stabilization" Stabilization \
    "$(converter '.tabs[] | select(.selected) | .caption')"
# The stabilisation warning comes once the window shows.
for i in $(seq 1 100); do
    [ "$(drive dump ui | json '.modals[-1].kind // empty')" = task ] && break
done
check "the stabilisation warning ($(drive dump ui | json '.modals[-1].text'))" \
    grep -q "Stabiliz" <<<"$(drive dump ui | json '.modals[-1].text')"
drive answer task 1 >/dev/null
drive control 28431 set-text 12 >/dev/null
check_eq "Shakiness clamped on screen" 10 "$(drive control 28431 get | json .control.text)"
check_eq "and in the hive" 10 "$(hive StabShakiness)"
drive render "$W" "$WORK/stabilization.png" >/dev/null || fail "render"
drive command 20319 to "$W" >/dev/null
check_eq "Reset to defaults: Shakiness" 5 "$(hive StabShakiness)"
# 0.8 as the bits of a double.
check_eq "Reset to defaults: Sharpen 0.8" 4605380978949069210 "$(hive StabSharpen)"
drive command 34829 to "$W" >/dev/null
check "the stabilisation window closed" wait_form export false
wait "$OPENER"
quit

# ---- the export window of a project (questions answered on their own from here on)
export QUILLCUT_UNATTENDED=1
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
drive tab 22019 >/dev/null
check_eq "the export window in place of the editor page" converter "$(drive dump ui | json .working)"
check_eq "Export project enabled" true "$(drive update 25036 | json .enabled)"
drive command 25165 >/dev/null
check_eq "the Web group on the Export tab" "[15]" "$(converter '.format_groups' | jq -c .)"
screen
drive tab 22050 >/dev/null
check_eq "the editor page back" editor "$(drive dump ui | json .working)"
check_eq "the export window hidden" false "$(converter .visible)"
quit
scenario_end converter_window
