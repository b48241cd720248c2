#!/bin/bash
# The timeline's header under Xvfb: over the layer list's columns it shows the time code alone
# (the columns' captions and icons stay out of it), read by tesseract from a crop of the header's
# left end at the start and again after End moved the cursor to 4 s.
#
# usage: timeline_header.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"
command -v tesseract >/dev/null || { echo "timeline_header: no tesseract"; exit 0; }

ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 100 -c:v mpeg4 \
    "$WORK/data/a.mkv" || fail "a.mkv"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [{"title": "Layer 1", "objects": [
    {"id": "a", "title": "A", "clip": "a.mkv", "start": 0, "duration": 100}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/tl.vproj" || fail "make-project"
start "$WORK/data/tl.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)

# The header's left end on the screen: from the track control's left edge to the end of the
# time code's box (8 px before the track area, where the time cursor's head may reach), from its
# top to the first row.
read -r X Y < <(drive dump ui | json ".. | objects | select(.id? == $TRACK) |
    \"\(.rect[0]) \(.rect[1])\"" | head -1)
AREA=$(echo "$TL" | json '.timeline.trackRect[0]')
HEADER=$(echo "$TL" | json '.timeline.rows[0].rect[1]')
check "the header's left end is found ($X $Y $AREA $HEADER)" \
    test -n "$X" -a "$AREA" -gt 100 -a "$HEADER" -gt 20
# read_header FILE: the time code tesseract reads from the header's left end, spaces dropped.
read_header() {
    screen
    crop "$1" "$X" "$Y" "$((AREA - 8))" "$HEADER"
    convert "$1" -colorspace gray -resize 300% "$WORK/ocr.png"
    OMP_THREAD_LIMIT=1 tesseract "$WORK/ocr.png" - --psm 7 2>/dev/null | tr -d ' \n'
}
check_eq "the time code alone over the columns at the start" "00:00:00.00" \
    "$(read_header "$WORK/header_start.png")"
drive key 0x23 to "$TRACK" >/dev/null
drive settle >/dev/null
check_eq "End: cursor" 100 "$(drive dump timeline | json .timeline.cursor)"
check_eq "the time code alone over the columns at 4 s" "00:00:04.00" \
    "$(read_header "$WORK/header_end.png")"
quit
scenario_end timeline_header
