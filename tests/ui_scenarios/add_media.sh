#!/bin/bash
# Media files added to the scene under Xvfb: a clip chosen through "Add video" becomes a video
# object of the clip's length in frames on scene "A" and shows on the paper; a second clip dropped
# on the canvas adds another video object; drops without local files add nothing.
#
# usage: add_media.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
crop_rect() { read -r L T R B < <(echo "$2" | json '"\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    crop "$1" "$L" "$T" "$((R - L))" "$((B - T))"; }
videos() { drive dump model | json '[.objects[] | select(.class == 33)] | length'; }

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
for n in clip clip2; do
    ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -c:v libx264 \
        -pix_fmt yuv420p "$WORK/$n.mp4" || fail "ffmpeg $n"
done
MS=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/clip.mp4" |
    awk '{ printf "%d", $1 * 1000 }')
start "$WORK/data/background.vproj"
drive settle >/dev/null
check "current scene A" test "$(drive dump model | json '[.scenes[] | select(.current)][0].name')" = A
UI=$(drive dump ui)
PAPER=$(echo "$UI" | json '.scene_window.paper')
screen
crop_rect "$WORK/paper_empty.png" "$PAPER"
BEFORE=$(videos)

drive answer file "$WORK/clip.mp4" >/dev/null
drive command 22162 >/dev/null
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "one more video object" "$((BEFORE + 1))" "$(echo "$MODEL" | json '[.objects[] | select(.class == 33)] | length')"
VIDEO=$(echo "$MODEL" | json '[.objects[] | select(.class == 33)][-1]')
FRAMES=$(awk -v ms="$MS" 'BEGIN { f = ms * 25 / 1000; printf "%d", (f == int(f)) ? f : int(f) + 1 }')
check_eq "duration in frames" "$FRAMES" "$(echo "$VIDEO" | json .duration)"
check_eq "resource is the clip" "$WORK/clip.mp4" "$(echo "$VIDEO" | json .resource)"
screen
crop_rect "$WORK/paper_video.png" "$PAPER"
DIFF=$(compare -metric AE -fuzz 10% "$WORK/paper_empty.png" "$WORK/paper_video.png" null: 2>&1 | cut -d' ' -f1)
check "paper shows the clip ($DIFF pixels differ)" above "$DIFF" 1000

CANVAS=$(drive dump canvas | json .canvas.window)
DROPPED=$(drive drop "$CANVAS" 100 100 "file://$WORK/clip2.mp4")
check "drop taken ($DROPPED)" test "$(echo "$DROPPED" | json .effect)" = 1
drive settle >/dev/null
check_eq "dropped clip added" "$((BEFORE + 2))" "$(videos)"
# Only local files are taken: an http URI and a relative name add nothing.
REPLY=$(drive drop "$CANVAS" 10 10 http://example.invalid/a.mp4 relative.mp4 2>&1 || true)
check "drop without local files refused" grep -q "no files to drop" <<<"$REPLY"
drive settle >/dev/null
check_eq "nothing more added" "$((BEFORE + 2))" "$(videos)"
# Zero-length and garbage media files are skipped, each logged.
: >"$WORK/empty.mp4"
head -c 65536 /dev/urandom >"$WORK/garbage.mp4"
for f in empty garbage; do
    drive drop "$CANVAS" 20 20 "$WORK/$f.mp4" >/dev/null
    drive settle >/dev/null
done
check_eq "bad media files add nothing" "$((BEFORE + 2))" "$(videos)"
stop
check "skipped files logged" test "$(cat "$LOGS"/* | grep -ac 'gives no resource; skipped')" -ge 2
scenario_end add_media
