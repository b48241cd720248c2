#!/bin/bash
# The caching threads in the running program under Xvfb: a scene with a video on layer 1 and an
# audio object with its waveform shown on layer 2; the timeline asks the caching threads for the
# video's thumbnails and the waveform's peaks, "caching idle" answers once they are done, and the
# video block then shows pictures only, written as PNG files under the data folder, and the audio
# block has its peaks. A second start on the same project takes every picture from those files.
#
# usage: caching.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"
command -v sox >/dev/null || fail "sox is not installed"

ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -c:v mpeg4 \
    "$WORK/data/clip.mkv" || fail "clip.mkv"
sox -n -r 48000 -c 2 "$WORK/data/a.wav" synth 3 sine 440 || fail "a.wav"
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [
  {"title": "Layer 1", "objects": [{"id": "v", "title": "v", "clip": "clip.mkv", "start": 0, "duration": 100}]},
  {"title": "Layer 2", "objects": [{"id": "s", "title": "s", "class": "audio", "clip": "a.wav",
                                    "start": 0, "duration": 75, "waveform": 1}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/p.vproj" || fail "make-project"
start "$WORK/data/p.vproj"
drive settle >/dev/null
TL=$(drive dump timeline)
check "dump timeline answers" test "$(echo "$TL" | json .ok)" = true
peaks() { drive dump timeline | json '[.timeline.rows[].blocks[] | select(.kind == 32) | .waveformPeaks][0]'; }
IDLE=$(drive caching idle)
check "caching idle answers ($IDLE)" test "$(echo "$IDLE" | json .idle)" = true
drive settle >/dev/null
check_eq "the audio block has its peaks" true "$(peaks)"
check "a second caching idle answers at once" test "$(drive caching idle | json .idle)" = true
check "unknown caching request refused" test "$(drive caching busy | json .ok)" = false

# The video block's thumbnail cells of the last paint.
video() { echo "$1" | json "[.timeline.rows[] | select(any(.blocks[]; .kind == 33)) | $2][0]"; }
TL=$(drive dump timeline)
ROW=$(video "$TL" '.rect | .[3] - .[1]')
check "the video's row is at least 28 px high ($ROW)" test "${ROW:-0}" -ge 28
cells() { video "$TL" ".blocks[] | select(.kind == 33) | .thumbnailCells.$1"; }
check "the video block shows pictures ($(cells pictures))" test "$(cells pictures)" -gt 0
check_eq "the video block shows no placeholders" 0 "$(cells placeholders)"
thumbs() { find "$XDG_DATA_HOME" -path '*/FileCache/Thumbnails/*' -name '*.png' -printf '%P %T@\n' | sort; }
FIRST=$(thumbs)
COUNT=$(echo "$FIRST" | grep -c '[0-9]\{10\}\.png')
check "the thumbnail folder holds the PNGs ($COUNT)" test "$COUNT" -gt 0
check "the PNGs are ten-digit times in an md5 folder" \
    test -z "$(echo "$FIRST" | grep -v '/FileCache/Thumbnails/[0-9a-f]\{32\}_0/[0-9]\{10\}\.png ')"
PNG=$(find "$XDG_DATA_HOME" -path '*/FileCache/Thumbnails/*' -name '*.png' | head -1)
check_eq "a thumbnail is 128 x 96" "128x96" "$(identify -format '%wx%h' "$PNG" 2>/dev/null)"
screen
crop "$WORK/timeline.png" 0 0 1920 1080
quit

# The same project again: every picture comes from the files, none is written or rewritten.
start "$WORK/data/p.vproj"
drive settle >/dev/null
check "caching idle answers on the second start" test "$(drive caching idle | json .idle)" = true
drive settle >/dev/null
TL=$(drive dump timeline)
check "the second start shows pictures ($(cells pictures))" test "$(cells pictures)" -gt 0
check_eq "the second start shows no placeholders" 0 "$(cells placeholders)"
check_eq "the second start adds no PNG and changes no modification time" "$FIRST" "$(thumbs)"
quit
scenario_end caching
