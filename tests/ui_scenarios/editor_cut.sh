#!/bin/bash
# Splitting and cutting out through the editor context under Xvfb: "Split into parts" at a ruler
# click cuts the clip in two and selects the right block, Ctrl+Z joins it again; "Cut out content"
# of a work area leaves one shorter object with its cut-fragment mark, and the saved project
# exports the clip without those frames.
#
# usage: editor_cut.sh QUILLCUT QCDRIVE QCTIMELINE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3 QCEXPORT=$4
. "$(dirname "$0")/lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)

ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -c:v ffv1 -pix_fmt bgra \
    "$WORK/data/a.mkv" || fail "a.mkv"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [{"title": "Layer 1", "objects": [{"id": "a", "title": "a", "clip": "a.mkv", "start": 0, "duration": 100}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/p.vproj" || fail "make-project"
start "$WORK/data/p.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
tl() { echo "$TL" | json "$1"; }
TRACK=$(tl .timeline.track)
WINDOW=$(tl .timeline.window)
ID=$(tl '.timeline.rows[].blocks[] | select(.title == "a") | .object')
# The ruler's x of a frame.
ruler_x() { echo "$TL" | json ".timeline | .trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5 | floor"; }
RULER_Y=$(tl '.timeline | (.rulerRect[1] + .rulerRect[3]) / 2 | floor')
spans() { drive dump model | json '[.objects[] | select(.class == 33) | "\(.start) \(.duration)"] | sort | join("|")'; }

# Split into parts at frame 40.
drive select "$ID" >/dev/null
drive settle >/dev/null
drive click "$TRACK" "$(ruler_x 40)" "$RULER_Y" >/dev/null
drive idle-timers "$WINDOW" >/dev/null || fail "timers did not run out"
drive command 24605 >/dev/null || fail "split command"
drive settle >/dev/null
check_eq "two parts" "0 40|40 60" "$(spans)"
TL=$(drive dump timeline)
check_eq "the right block selected" "40" \
    "$(tl '[.timeline.rows[].blocks[] | select(.selected and .markerType == 0) | .position] | map(tostring) | join("|")')"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "undone: one clip again" "0 100" "$(spans)"

# Cut out content of the work area 20..30.
TL=$(drive dump timeline)
ID=$(tl '.timeline.rows[].blocks[] | select(.markerType == 0) | .object')
drive select "$ID" >/dev/null
drive settle >/dev/null
drive click "$TRACK" "$(ruler_x 20)" "$RULER_Y" >/dev/null
drive idle-timers "$WINDOW" >/dev/null || fail "timers did not run out"
drive click "$TRACK" "$(ruler_x 30)" "$RULER_Y" shift >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "work area" "20 30" "$(tl '.timeline.workArea | "\(.[0]) \(.[1])"')"
drive command 24611 >/dev/null || fail "cut out content"
drive settle >/dev/null
check_eq "one object of 90 frames" "0 90" "$(spans)"
TL=$(drive dump timeline)
check_eq "cut-fragment mark at 20" "20" \
    "$(tl '[.timeline.rows[].blocks[] | select(.markerType == 1) | .position] | map(tostring) | join("|")')"
screen

# Saved and exported: the clip without frames 20..29.
drive answer file "$WORK/q.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
quit
check "saved" test -s "$WORK/q.vproj"
"$QCEXPORT" --project "$WORK/q.vproj" --join --profile "$ROOT/tools/qcexport/fixtures/ffv1-flac-25.xml" \
    --out-folder "$WORK/out" >/dev/null || fail "export"
EXPORTED=$(ls "$WORK"/out/* 2>/dev/null | head -1)
ffmpeg -v error -y -i "$WORK/data/a.mkv" -vf "select='not(between(n\,20\,29))',setpts=N/25/TB" \
    -c:v ffv1 -pix_fmt bgra "$WORK/expected.mkv" || fail "expected"
PSNR=$(ffmpeg -v info -i "$EXPORTED" -i "$WORK/expected.mkv" \
    -lavfi "[0:v]trim=end_frame=90,format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file=$WORK/psnr.log" \
    -f null - 2>&1 | grep -o 'min:[0-9.inf]*' | head -1 | cut -d: -f2)
check "each of 90 frames at least 40 dB ($PSNR)" awk -v p="$PSNR" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }'
check_eq "90 frames compared" 90 "$(wc -l <"$WORK/psnr.log")"
scenario_end editor_cut
