#!/bin/bash
# A project of 1,000 video objects of one 1920 x 1080 clip, all on screen from the first frame
# (tiles of the picture), in the editor under Xvfb: it opens, previews and exports with its
# resident memory under 2 GB and under 200 threads (every object used to open a reader, a decoder
# with a thread per CPU and a preparing thread of its own: memory grew to tens of gigabytes until
# the program was killed), and the export, begun from the Export tab while the preview plays, has
# the frames of qcexport's (framemd5).
#
# usage: tiles_of_one_clip.sh QUILLCUT QCDRIVE QCEXPORT QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCTIMELINE=$4
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
export SDL_AUDIODRIVER=dummy
COUNT=1000

# One second of a clip, 40 tiles a row of 48 x 43 pixels, one layer each, 30 frames.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=1" -c:v libx264 \
    -preset ultrafast -pix_fmt yuv420p "$WORK/data/clip.mp4" || fail "clip"
python3 - "$COUNT" >"$WORK/data/tiles.json" <<'PY'
import json, sys
count = int(sys.argv[1])
layers = []
for i in range(count):
    x, y = (i % 40) * 48, (i // 40) * 43
    layers.append({"title": "L%d" % i, "objects": [{"id": "V%d" % i, "clip": "clip.mp4",
                   "start": 0, "duration": 30, "rect": [x, y, x + 48, y + 43]}]})
json.dump({"frameRate": 30, "width": 1920, "height": 1080, "frames": 30, "layers": layers},
          sys.stdout)
PY
PROJECT=$WORK/data/tiles.vproj
"$QCTIMELINE" make-project "$WORK/data/tiles.json" "$PROJECT" || fail "project"
mkdir -p "$WORK/ref"
"$QCEXPORT" --project "$PROJECT" --product Quillcut --group 0 --type 27 \
    --out-folder "$WORK/ref" >"$WORK/ref.txt" 2>"$WORK/ref.err" || fail "qcexport: $(cat "$WORK/ref.err")"
REF=$(head -1 "$WORK/ref.txt")

# The most threads seen at the replies so far; the resident peak is the kernel's own (VmHWM).
PEAK_THREADS=0
threads() {
    local t
    t=$(awk '/^Threads:/ { print $2 }' "/proc/$PID/status" 2>/dev/null)
    [ "${t:-0}" -gt "$PEAK_THREADS" ] && PEAK_THREADS=$t
}
bounds() { # bounds WHILE
    threads
    local hwm
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$PID/status")
    check "resident memory under 2 GB while it $1 ($((hwm / 1024)) MiB)" test "$hwm" -lt 2097152
    check "under 200 threads while it $1 ($PEAK_THREADS)" test "$PEAK_THREADS" -lt 200
    echo "$1: $((hwm / 1024)) MiB resident at most, $PEAK_THREADS threads"
}

start "$PROJECT"
drive settle >/dev/null
threads
check_eq "the scene's objects" "$COUNT" "$(drive dump model | json '.scenes[0].objects')"
bounds opens

drive command 7023 >/dev/null
threads
check_eq "the scene plays" true "$(drive dump ui | json .scene_window.playing)"
drive player wait 66 >/dev/null || fail "position 66 not reached"
threads
check "frames shown" above "$(drive player state | json .frames)" 0
bounds previews

# The Export tab taken while the preview plays: the preview stops (the export and the preview
# would both set the one scene's time, and the export would show the preview's frames).
drive tab 22019 >/dev/null
drive settle >/dev/null
check_eq "the preview stopped for the export" false "$(drive dump ui | json .scene_window.playing)"
drive answer task 1 >/dev/null
drive command 25036 >/dev/null
drive converter wait running >/dev/null || fail "the export did not start"
# Threads read at every reply while the export runs.
while [ "$(drive dump ui | json '.converter.run.running')" = true ]; do
    threads
done
drive converter wait idle >"$WORK/idle.json" || fail "converter wait idle: $(cat "$WORK/idle.json")"
check_eq "the run ended well" 0 "$(json '.converter.run.result' <"$WORK/idle.json")"
OUT=$(json '.converter.run.written[0] // empty' <"$WORK/idle.json")
bounds exports
[ -n "$OUT" ] && [ -f "$OUT" ] || fail "no written file ($OUT)"
md5s() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'; }
check_eq "30 frames" 30 "$(md5s "$OUT" | wc -l)"
check_eq "the frames decode as qcexport's (framemd5)" "$(md5s "$REF" | md5sum)" "$(md5s "$OUT" | md5sum)"
quit
scenario_end tiles_of_one_clip
