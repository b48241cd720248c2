#!/bin/bash
# The media of real work in one run of the program, made by ffmpeg:
#   a phone clip stored on its side (320 x 180 with a display matrix turning it a quarter) comes
#   in through the new-project wizard's "Import content" into a projects folder set without its
#   trailing "/": the project "persist" lies in that folder, its frame is the clip's upright
#   180 x 320, and the canvas, the player and the export show the clip upright (PSNR against
#   ffmpeg's own upright decode);
#   a UTF-8 subtitle file without a byte-order mark, imported on the code page "Auto" into a
#   second scene, reads exactly;
#   two segmentation markers (chapters too) export "By markers" as three parts, each where the
#   user put it and as long as its stretch (ffprobe); both scenes export into the folder given.
#
# usage: real_media.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
export SDL_AUDIODRIVER=dummy

duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
size_of() {
    ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$1" | cut -d, -f1,2
}
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{ print ($1 == "inf") ? 100 : $1 }'; }
# ffmpeg's upright decode of the clip at SECONDS, scaled to WxH: upright SECONDS WxH OUT
upright() {
    ffmpeg -v error -y -ss "$1" -i "$PHONE" -frames:v 1 -vf "scale=${2/x/:}:flags=area" \
        -pix_fmt rgb24 "$3"
}
converter() { drive dump ui | json ".converter | $1"; }

# ---- the media: the phone clip (6 s at a phone's 29.97 fps, with its sound), the subtitle
# file, the folder
PHONE=$WORK/data/phone.mp4
ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x180:rate=30000/1001:duration=6" \
    -f lavfi -i "sine=f=440:r=48000:d=6" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -c:a aac -ac 2 "$WORK/data/stored.mp4" || fail "stored clip"
# ffmpeg writes the tag's display matrix when it copies the stream.
ffmpeg -v error -y -i "$WORK/data/stored.mp4" -c copy -metadata:s:v rotate=90 "$PHONE" ||
    fail "phone clip"
check_eq "the clip is stored 320 x 180" 320,180 "$(size_of "$PHONE")"
SRT=$WORK/data/umlaut.srt
printf '1\n00:00:00,000 --> 00:00:02,000\n\xc3\x9cmlaut \xc3\xbcnd \xc3\x9f\n' >"$SRT"
mkdir -p "$WORK/myprojects" "$WORK/out/bym" "$WORK/out/sc"
seed_setting ProjectPath "$WORK/myprojects"

start
drive settle >/dev/null

# ---- the wizard: the phone clip imported, the project in the folder set without its "/"
drive answer modal CWizardProjectSettingsDlg 1 \
    "{\"mode\":2,\"files\":[\"$PHONE\"],\"title\":\"persist\"}" >/dev/null
drive command 22012 >/dev/null
drive settle >/dev/null
M=$(drive dump model)
check_eq "one project" 1 "$(echo "$M" | json '.projects | length')"
check_eq "the project lies in the projects folder" "$WORK/myprojects/persist.vproj" \
    "$(echo "$M" | json '.projects[0].path')"
check_eq "the scene is the clip's upright frame" "[180,320]" "$(echo "$M" | jq -c '.scenes[0].size')"
check_eq "the scene holds the clip" "$PHONE" \
    "$(echo "$M" | json '[.objects[] | select(.resource != null)][0].resource')"
# A new project's Save asks where, in its folder under its name.
drive answer file "$WORK/myprojects/persist.vproj" >/dev/null
drive command 22016 >/dev/null
drive settle >/dev/null
check_eq "saved" false "$(drive dump model | json '.projects[0].modified')"
check "Save wrote the project into the folder" test -s "$WORK/myprojects/persist.vproj"
check "nothing glued to the folder's name" test ! -e "$WORK/myprojectspersist.vproj"

# ---- the canvas: the paper shows the clip upright at time 0
CANVAS=$(drive dump canvas)
CWND=$(echo "$CANVAS" | json .canvas.window)
# The paper's size in scene pixels, drawn at the zoom from its origin.
read -r PL PT PW PH < <(echo "$CANVAS" | json '.canvas | "\(.paper_origin[0]) \(.paper_origin[1])
    \(.paper[0] * .zoom + 0.5 | floor) \(.paper[1] * .zoom + 0.5 | floor)"' | tr '\n' ' ')
drive render "$CWND" "$WORK/canvas.png" >/dev/null || fail "render of the canvas"
check "the paper is portrait (${PW}x$PH)" above "$PH" "$PW"
# Inside the selected clip's frame and handles on the paper's edge.
convert "$WORK/canvas.png" -crop "$((PW - 12))x$((PH - 12))+$((PL + 6))+$((PT + 6))" +repage \
    -alpha off "$WORK/canvas_paper.png"
upright 0 "${PW}x$PH" "$WORK/ref_canvas.png"
convert "$WORK/ref_canvas.png" -crop "$((PW - 12))x$((PH - 12))+6+6" +repage "$WORK/ref_canvas_crop.png"
CP=$(psnr "$WORK/canvas_paper.png" "$WORK/ref_canvas_crop.png")
# Lying on its side the picture scores about 3.5 dB.
check "the canvas shows the clip upright (PSNR $CP dB)" above "$CP" 25
screen
cp "$WORK/screen.png" "$WORK/real_media_canvas.png"

# ---- the player: the project preview, paused, its video page against the upright decode
wait_player() {
    local i
    for i in $(seq 1 100); do
        P=$(drive dump ui | json '.player_window.id // empty')
        [ -n "$P" ] && return 0
    done
    return 1
}
drive command 22023 >"$WORK/preview.json" &
OPENER=$!
check "the player window is listed" wait_player
drive player wait 1000 >/dev/null || fail "the player did not reach 1 s"
drive player pause >/dev/null
drive settle >/dev/null
PMS=$(drive player state | json .presentedMs)
VIEW=$(drive dump ui | json .player_window.video_page)
drive render "$VIEW" "$WORK/video.png" >/dev/null || fail "render of the video page"
read -r VW VH < <(identify -format "%w %h" "$WORK/video.png")
read -r FW FH FX FY < <(awk -v vw="$VW" -v vh="$VH" 'BEGIN {
    s = vw / 180; if (vh / 320 < s) s = vh / 320
    w = int(180 * s + 0.5); h = int(320 * s + 0.5)
    printf "%d %d %d %d", w, h, int((vw - w) / 2), int((vh - h) / 2) }')
convert "$WORK/video.png" -crop "$((FW - 4))x$((FH - 4))+$((FX + 2))+$((FY + 2))" +repage \
    -alpha off "$WORK/player_frame.png"
BEST=0
for d in -0.1 -0.067 -0.033 0 0.033 0.067 0.1; do
    t=$(awk -v p="$PMS" -v d="$d" 'BEGIN { t = p / 1000 + d; printf "%.3f", t < 0 ? 0 : t }')
    upright "$t" "${FW}x$FH" "$WORK/ref_player.png"
    convert "$WORK/ref_player.png" -crop "$((FW - 4))x$((FH - 4))+2+2" +repage "$WORK/ref_player_crop.png"
    p=$(psnr "$WORK/player_frame.png" "$WORK/ref_player_crop.png")
    above "$p" "$BEST" && BEST=$p
done
check "the player shows the clip upright at $PMS ms (PSNR $BEST dB)" above "$BEST" 25
screen
cp "$WORK/screen.png" "$WORK/real_media_player.png"
drive command 34829 to "$P" >/dev/null
wait "$OPENER"
drive settle >/dev/null

# ---- By markers: two segmentation markers (chapters too) on the phone scene, three parts
TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
TLWND=$(echo "$TL" | json .timeline.window)
# Nothing selected (a click on the row beyond the clip): the markers go on the scene.
read -r EX EY < <(echo "$TL" | json '.timeline.rows[0] | "\(.blocks[0].rect[2] + 40) \(((.rect[1] + .rect[3]) / 2) | floor)"')
drive click "$TRACK" "$EX" "$EY" >/dev/null
drive settle >/dev/null
check_eq "nothing selected" "[]" "$(drive dump canvas | jq -c .canvas.selection)"
RULER_Y=$(echo "$TL" | json '.timeline | ((.rulerRect[1] + .rulerRect[3]) / 2 | floor)')
for frame in 60 120; do
    x=$(echo "$TL" | json ".timeline | (.trackRect[0] + ($frame - .view[0]) * .pixelsPerFrame + 0.5) | floor")
    drive click "$TRACK" "$x" "$RULER_Y" >/dev/null
    drive idle-timers "$TLWND" >/dev/null
    drive command 35008 >/dev/null
    drive idle-timers "$TLWND" >/dev/null
done
TL=$(drive dump timeline)
check_eq "two markers at frames 60 and 120 (2.002 s and 4.004 s)" "60 120" "$(echo "$TL" | json '[.timeline.markers[].position] | map(tostring) | join(" ")')"
i=0
for name in "Marker #1" "Part/One: \"a\""; do
    read -r mx my < <(echo "$TL" | json ".timeline.markers[$i].rect | \"\(((.[0] + .[2]) / 2) | floor) \(((.[1] + .[3]) / 2) | floor)\"")
    drive answer modal CMarkerSettingsDlg 1 "{\"name\":\"${name//\"/\\\"}\",\"type\":2,\"chapter\":1}" >/dev/null
    drive click "$TRACK" "$mx" "$my" double >/dev/null
    drive settle >/dev/null
    i=$((i + 1))
done
check_eq "the markers are named" 'Marker #1|Part/One: "a"' \
    "$(drive dump model | json '[.container.markers[].name] | join("|")')"
drive tab 22019 >/dev/null
drive settle >/dev/null
drive tab 2015 1 >/dev/null
drive settle >/dev/null
drive control 1170 execute >/dev/null
check_eq "By markers checked" true "$(converter .additional.checks.by_markers)"
drive control 1021 set-text "$WORK/out/bym/subs.mp4" >/dev/null
drive answer task 1 >/dev/null
drive command 25036 >/dev/null
drive converter wait idle >"$WORK/run.json" || fail "converter wait idle (by markers)"
check_eq "the by-markers run ended well: $(json '.converter.run.first_error' <"$WORK/run.json")" 0 \
    "$(json '.converter.run.result' <"$WORK/run.json")"
mapfile -t PARTS < <(json '.converter.run.written[]' <"$WORK/run.json" | grep "/out/bym/")
check_eq "three parts" 3 "${#PARTS[@]}"
check_eq "the parts' names" "subs.mp4|subs_Marker #1.mp4|subs_Part_One_ _a_.mp4" \
    "$(for f in "${PARTS[@]}"; do basename "$f"; done | paste -sd'|')"
for f in "${PARTS[@]}"; do
    check "$(basename "$f") lasts 2 s ($(duration "$f"))" \
        awk -v d="$(duration "$f")" 'BEGIN { exit !(d > 1.9 && d < 2.1) }'
done
check "the second part's chapter starts at its 0" test "$(ffprobe -v error -show_entries \
    chapter=start_time -of csv=p=0 "${PARTS[1]:-none}" | head -1)" = "0.000000"
screen
cp "$WORK/screen.png" "$WORK/real_media_export.png"

# By markers off again for the scenes' export.
drive control 1170 execute >/dev/null
check_eq "By markers unchecked" false "$(converter .additional.checks.by_markers)"
drive tab 22050 >/dev/null
drive settle >/dev/null

# ---- the second scene: the UTF-8 subtitles on "Auto"
drive command 22032 >/dev/null
drive settle >/dev/null
# The new scene picked in the explorer.
TREE=$(drive dump ui | json '[.. | objects | select(.class? == "SysTreeView32")][0].id')
current_scene() { drive dump model | json '[.scenes[] | select(.current)][0].name'; }
for y in $(seq 4 6 100); do
    drive click "$TREE" 75 "$y" >/dev/null
    [ "$(current_scene)" = "Scene 1" ] && break
done
check_eq "the second scene is current" "Scene 1" "$(current_scene)"
# The subtitle tool, then a frame drawn over the paper: the file asked for, on "Auto" (choice 0).
SW=$(drive dump ui | json .scene_window.id)
drive answer file --choice 0 "$SRT" >/dev/null
drive command 22167 to "$SW" >/dev/null
CANVAS=$(drive dump canvas)
drive drag "$(echo "$CANVAS" | json .canvas.window)" $(echo "$CANVAS" | json '.canvas |
    "\(.paper_origin[0] + 8) \(.paper_origin[1] + 8)
     \(.paper_origin[0] + .paper[0] * .zoom - 8 | floor) \(.paper_origin[1] + .paper[1] * .zoom - 8 | floor)"') \
    steps 4 >/dev/null
drive settle >/dev/null
check_eq "the subtitles read exactly" "$(printf '1\r\n00:00:00,000 --> 00:00:02,000\r\n\xc3\x9cmlaut \xc3\xbcnd \xc3\x9f\r\n')" \
    "$(drive dump model | json '[.objects[] | select(.class == 37) | .text][0]')"
RATE=$(drive dump model | json '[.scenes[] | select(.current)][0].rate')
SCENE2_S=$(drive dump timeline | json ".timeline.endMarker.position / $RATE")
screen
cp "$WORK/screen.png" "$WORK/real_media_subtitles.png"

# ---- the export of both scenes into the folder given
drive tab 22019 >/dev/null
drive settle >/dev/null
check_eq "two scenes to export" 2 "$(converter '.export_rows | length')"
drive control 1021 set-text "$WORK/out/sc/phone.mp4" >/dev/null
check_eq "every scene goes to the folder given" "$WORK/out/sc,$WORK/out/sc" \
    "$(converter '[.export_rows[].output | sub("/[^/]*$"; "")] | join(",")')"
drive answer task 1 >/dev/null
drive command 25036 >/dev/null
drive converter wait idle >"$WORK/run.json" || fail "converter wait idle (scenes)"
check_eq "the scenes' run ended well" 0 "$(json '.converter.run.result' <"$WORK/run.json")"
mapfile -t SCENES < <(json '.converter.run.written[]' <"$WORK/run.json")
check_eq "two files written" 2 "${#SCENES[@]}"
for f in "${SCENES[@]}"; do
    check "$f is in the folder given" test "$(dirname "$f")" = "$WORK/out/sc" -a -s "$f"
done
check_eq "the phone scene's export is upright" 180,320 "$(size_of "$WORK/out/sc/phone.mp4")"
check "the phone scene lasts 6 s ($(duration "$WORK/out/sc/phone.mp4"))" \
    awk -v d="$(duration "$WORK/out/sc/phone.mp4")" 'BEGIN { exit !(d > 5.9 && d < 6.1) }'
check "the subtitle scene lasts as the scene, ${SCENE2_S} s ($(duration "${SCENES[1]:-none}"))" \
    awk -v d="$(duration "${SCENES[1]:-none}")" -v s="$SCENE2_S" 'BEGIN { exit !(d > s - 0.1 && d < s + 0.1) }'
ffmpeg -v error -y -ss 3 -i "$WORK/out/sc/phone.mp4" -frames:v 1 -pix_fmt rgb24 "$WORK/exported.png"
upright 3 180x320 "$WORK/ref_export.png"
EP=$(psnr "$WORK/exported.png" "$WORK/ref_export.png")
check "the export shows the clip upright (PSNR $EP dB)" above "$EP" 30

drive answer task 7 >/dev/null # the project's changes are not saved
quit
scenario_end real_media
