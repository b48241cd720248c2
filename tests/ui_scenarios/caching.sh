#!/bin/bash
# The caching threads in the running program under Xvfb: a scene with a video on layer 1 and an
# audio object with its waveform shown on layer 2; the timeline asks the caching threads for the
# waveform's peaks, "caching idle" answers once they are done, and the audio block then has its
# peaks.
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
screen
quit
scenario_end caching
