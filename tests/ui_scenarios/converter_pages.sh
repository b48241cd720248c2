#!/bin/bash
# The conversion panel's pages under Xvfb, in the export window of a 30 s project: the preview plays
# the project as the output will be (its frame against qcexport's export of the same project), goes
# full screen in the player window and comes back; the information page shows the frame size; the
# additional settings split the outputs by size and put a typed title into them and into their
# XMP side files; the 360 page's projection reaches the MP4's video stream.
#
# usage: converter_pages.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export SDL_AUDIODRIVER=dummy
conv() { drive dump ui | json ".converter | $1"; }
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$1"; }
# Waits (by asking, at most 200 times) until the jq test on dump ui holds.
wait_ui() {
    local i
    for i in $(seq 1 200); do
        [ "$(drive dump ui | jq -r "$1")" = true ] && return 0
    done
    return 1
}

"$QCEXPORT" --make-fixture objects-30s "$WORK/data" >/dev/null || fail "fixture"
PROJECT=$(ls "$WORK"/data/*.vproj | head -1)
mkdir -p "$WORK/ref"
"$QCEXPORT" --project "$PROJECT" --product Quillcut --group 0 --type 27 \
    --out-folder "$WORK/ref" >"$WORK/ref.txt" 2>"$WORK/ref.err" || fail "qcexport: $(cat "$WORK/ref.err")"
REF=$(head -1 "$WORK/ref.txt")
[ -f "$REF" ] || fail "qcexport wrote no file"
# The frames the preview must show: a lossless export of the same project.
mkdir -p "$WORK/lossless"
"$QCEXPORT" --project "$PROJECT" --profile "$ROOT/tools/qcexport/fixtures/ffv1-flac-25.xml" \
    --out-folder "$WORK/lossless" >"$WORK/lossless.txt" 2>&1 || fail "lossless export"
LOSSLESS=$(ls "$WORK"/lossless/*.mkv | head -1)
IFS=, read -r FW FH < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
    -of csv=p=0 "$REF")

start "$PROJECT"
drive settle >/dev/null
drive tab 22019 >/dev/null
check_eq "the export window" converter "$(drive dump ui | json .working)"
W=$(conv .window)

# ---- the preview and the information page
check_eq "the preview shows the first row" 0 "$(conv .preview.index)"
check_eq "the slider counts tenths of the 30 s" 300 "$(conv .preview.slider.max)"
check_eq "the time text" "00:00/00:30" "$(conv .preview.time)"
check_eq "the input width" "$FW pixels" "$(conv '.info.input.video[0]')"
check_eq "the input height" "$FH pixels" "$(conv '.info.input.video[1]')"
check_eq "the output width" "$FW pixels" "$(conv '.info.output.video[0]')"
check_eq "the input's codec: the project's uncompressed pictures" rawvideo \
    "$(conv '.info.input.video[5]')"
check_eq "the title set of the project" '["Movie 1"]' "$(conv '.title_sets.items' | jq -c .)"
check_eq "one audio track" 1 "$(conv '.audio_tracks.items | length')"
check_eq "the aspect modes of the MP4" '["No correction","Reaspect image"]' \
    "$(conv '.preview.aspect_items' | jq -c .)"
screen
cp "$WORK/screen.png" "$WORK/pages_info.png"
read -r IX IY IW IH < <(drive control 407 get | jq -r '.control.rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
crop "$WORK/info.png" "$IX" "$IY" "$IW" "$IH"
convert "$WORK/info.png" -resize 200% "$WORK/info2.png"
check "tesseract reads the width on the information page" grep -q "$FW" \
    <<<"$(tesseract "$WORK/info2.png" - 2>/dev/null)"

drive command 32784 to "$W" >/dev/null
drive settle >/dev/null
check "the preview plays" wait_ui '.converter.preview.state == 1 and .converter.preview.position > 1500'
T1=$(conv .preview.position)
drive settle >/dev/null
check "the time text moves" wait_ui ".converter.preview.position > $T1 + 300"
check "the time text shows the position" grep -q "^00:0[1-9]/00:30$" <<<"$(conv .preview.time)"
drive command 32784 to "$W" >/dev/null
check "paused" wait_ui '.converter.preview.state == 2 and .converter.preview.presented'
drive settle >/dev/null
PMS=$(conv .preview.presented_ms)
VIEW=$(conv .preview.video_window)
drive render "$VIEW" "$WORK/preview.png" >/dev/null || fail "render of the preview"
read -r VW VH < <(identify -format "%w %h" "$WORK/preview.png")
read -r CW CH CX CY < <(awk -v vw="$VW" -v vh="$VH" -v fw="$FW" -v fh="$FH" 'BEGIN {
    s = vw / fw; if (vh / fh < s) s = vh / fh
    w = int(fw * s + 0.5); h = int(fh * s + 0.5)
    printf "%d %d %d %d", w, h, int((vw - w) / 2), int((vh - h) / 2) }')
# Both pictures blurred by a pixel and a half: the presenter's resampling and ffmpeg's differ at
# the edges of the checker squares; a frame apart still differs by far more.
convert "$WORK/preview.png" -crop "$((CW - 4))x$((CH - 4))+$((CX + 2))+$((CY + 2))" +repage \
    -alpha off -blur 0x1.5 "$WORK/frame_area.png"
F=$(awk -v p="$PMS" 'BEGIN { printf "%d", int(p * 25 / 1000 + 0.5) }')
BEST=0 BESTN=
for N in $(seq $((F - 2)) $((F + 2))); do
    [ "$N" -lt 0 ] && continue
    for FLAGS in bilinear; do
        ffmpeg -v error -y -i "$LOSSLESS" -vf "select=eq(n\\,$N),scale=${CW}:${CH}:flags=$FLAGS" \
            -frames:v 1 "$WORK/ref.png" || fail "frame $N"
        convert "$WORK/ref.png" -crop "$((CW - 4))x$((CH - 4))+2+2" +repage -alpha off -blur 0x1.5 \
            "$WORK/ref_crop.png"
        PSNR=$(compare -metric PSNR "$WORK/frame_area.png" "$WORK/ref_crop.png" null: 2>&1 | awk '{ print $1 }')
        [ "$PSNR" = inf ] && PSNR=100
        above "$PSNR" "$BEST" && BEST=$PSNR BESTN=$N
    done
done
check "the preview shows frame $BESTN of the export near $F (PSNR $BEST dB)" above "$BEST" 30
screen
cp "$WORK/screen.png" "$WORK/pages_preview.png"

# ---- full screen in the player window over the same player, and back
drive command 32784 to "$W" >/dev/null
drive control 1136 execute >"$WORK/full.json" &
OPENER=$!
check "the player window opens full screen" wait_ui '.player_window.full_screen == true'
PW=$(drive dump ui | json .player_window.id)
check "it plays the clip" wait_ui '.player_window.state == 1'
screen
cp "$WORK/screen.png" "$WORK/pages_fullscreen.png"
drive key 27 to "$PW" >/dev/null
check "the player window closed" wait_ui '.player_window == null'
wait "$OPENER"
check "the preview has its player again" wait_ui '.converter.preview.state != 0'
check_eq "the play button shows the player's state" \
    "$( [ "$(conv .preview.state)" = 1 ] && echo false || echo true)" "$(conv .preview.play_icon)"
drive command 32786 to "$W" >/dev/null

# ---- additional settings: by size at 4 Mb, a title, metadata embedded and as a side file
drive tab 2015 1 >/dev/null
drive settle >/dev/null
drive control 1296 execute >/dev/null
drive control 1176 select 0 >/dev/null
drive control 2252 select 2 >/dev/null
drive control 2003 set-text Pages test >/dev/null
check_eq "by size checked" true "$(conv .additional.checks.by_size)"
check_eq "4 Mb" 4096 "$(conv .additional.size_kib)"
check_eq "the typed title" "Pages test" "$(conv .additional.tags.title)"
screen
cp "$WORK/screen.png" "$WORK/pages_additional.png"
rm -f "$HOME"/Videos/clip*
drive answer task 1 >/dev/null
drive command 25036 >/dev/null
drive converter wait idle >"$WORK/idle.json" || fail "converter wait idle: $(cat "$WORK/idle.json")"
check_eq "the run ended well" 0 "$(json '.converter.run.result' <"$WORK/idle.json")"
mapfile -t OUTS < <(json '.converter.run.written[]' <"$WORK/idle.json")
check "written" above "${#OUTS[@]}" 0
SUM=0
for OUT in "${OUTS[@]}"; do
    [ -f "$OUT" ] || fail "no file $OUT"
    check "$OUT is at most 4 MiB and the margin" test "$(stat -c %s "$OUT")" -le $((4 * 1048576 + 524288))
    SUM=$((SUM + $(frames "$OUT")))
done
check_eq "the parts hold the frames of the unsplit export" "$(frames "$REF")" "$SUM"
check "the first is named after the project and scene" grep -q "/clip - .*\.mp4$" <<<"${OUTS[0]}"
check_eq "the title in the file" "Pages test" \
    "$(ffprobe -v error -show_entries format_tags=title -of csv=p=0 "${OUTS[0]}")"
SIDE="${OUTS[0]%.mp4}.xmp"
[ -f "$SIDE" ] || fail "no side file $SIDE"
check "the side file holds the title" grep -q "Pages test" <<<"$(exiftool -X "$SIDE" 2>/dev/null)"

# ---- 360: the cube map on the video stream
drive tab 2015 2 >/dev/null
drive settle >/dev/null
drive control 1034 execute >/dev/null
drive control 2249 select 2 >/dev/null
check_eq "embed 360 checked" true "$(conv .spherical.checks.embed_360)"
check_eq "the cube map" Cubemap "$(conv .spherical.projection_text)"
check_eq "padding enabled, bounds not" "true false" \
    "$(conv '"\(.spherical.enabled[7]) \(.spherical.enabled[3])"')"
screen
cp "$WORK/screen.png" "$WORK/pages_360.png"
rm -f "$HOME"/Videos/clip*
drive answer task 1 >/dev/null
drive command 25036 >/dev/null
drive converter wait idle >"$WORK/idle360.json" || fail "converter wait idle (360)"
OUT=$(json '.converter.run.written[0] // empty' <"$WORK/idle360.json")
[ -n "$OUT" ] && [ -f "$OUT" ] || fail "no 360 output"
STREAMS=$(ffprobe -v error -select_streams v:0 -show_streams "$OUT")
check "Spherical Mapping side data" grep -q "side_data_type=Spherical Mapping" <<<"$STREAMS"
check "projection cubemap" grep -q "projection=cubemap" <<<"$STREAMS"
drive tab 22050 >/dev/null
quit

scenario_end converter_pages
