#!/bin/bash
# The editor with a project of COUNT video objects of one 1920 x 1080 clip, all on screen from the
# first frame (tiles of the picture), in the real program under Xvfb, held to CPUS (default 0-3).
# Prints the time from the start of the program to the opened project settled, and the peak
# resident memory and thread count (sampled from /proc/PID/status) while it opens, previews the
# scene for some seconds and exports it from the Export tab; then checks that the export's frames
# equal qcexport's export of the same project (framemd5).
#
# usage: tiles_1000.sh QUILLCUT QCDRIVE QCEXPORT QCTIMELINE [CPUS] [COUNT] [SECONDS]
# (the build's programs: build/dev/src/app/quillcut, build/dev/tools/qcdrive/qcdrive,
# build/dev/tools/qcexport/qcexport, build/dev/tools/qctimeline/qctimeline). Not a test.
# The preview plays until the position nears the end, each wait answering after at most 10 s.
# TILES_SOURCE: another lavfi source for the clip, e.g. a picture that tells its frame number:
#   "color=black:size=1920x1080:rate=30:duration=10,format=yuv420p,geq=lum='16+N*2':cb=128:cr=128";
# TILES_NO_PREVIEW=1: the export without a preview before it; TILES_EXPORT_WHILE_PLAYING=1: see
# below; SCENARIO_KEEP=DIR: the samples, the program's output and both exports are kept there.
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCTIMELINE=$4 CPUS=${5:-0-3} COUNT=${6:-1000} SECONDS_LONG=${7:-5}
. "$(dirname "$0")/../../tests/ui_scenarios/lib.sh"
export SDL_AUDIODRIVER=dummy
now() { date +%s.%N; }
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# One clip of 10 s, COUNT layers of one object each, 40 tiles a row.
ffmpeg -v error -y -f lavfi -i "${TILES_SOURCE:-testsrc2=size=1920x1080:rate=30:duration=10}" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$WORK/data/clip.mp4" || fail "clip"
FRAMES=$((SECONDS_LONG * 30))
python3 - "$COUNT" "$FRAMES" >"$WORK/data/tiles.json" <<'PY'
import json, sys
count, frames = int(sys.argv[1]), int(sys.argv[2])
columns = 40
rows = (count + columns - 1) // columns
w, h = 1920 // columns, 1080 // rows
layers = []
for i in range(count):
    x, y = (i % columns) * w, (i // columns) * h
    layers.append({"title": "L%d" % i, "objects": [{"id": "V%d" % i, "clip": "clip.mp4",
                   "start": 0, "duration": frames, "rect": [x, y, x + w, y + h]}]})
json.dump({"frameRate": 30, "width": 1920, "height": 1080, "frames": frames, "layers": layers},
          sys.stdout)
PY
PROJECT=$WORK/data/tiles.vproj
"$QCTIMELINE" make-project "$WORK/data/tiles.json" "$PROJECT" || fail "project"

# Samples of the program's resident memory and threads, each tagged with the phase named in
# $WORK/phase, until it ends.
sample() {
    local pid=$1 phase
    while [ -r "/proc/$pid/status" ]; do
        phase=$(cat "$WORK/phase" 2>/dev/null)
        awk -v p="$phase" '/^VmRSS:/ { r = $2 } /^VmHWM:/ { h = $2 } /^Threads:/ { t = $2 }
            END { if (t) print p, r, h, t }' "/proc/$pid/status" 2>/dev/null
        sleep 0.05
    done >>"$WORK/samples"
}
peak() { # peak PHASE: peak VmRSS (MiB) and threads of the phase's samples
    awk -v p="$1" '$1 == p { if ($2 > r) r = $2; if ($4 > t) t = $4 }
        END { printf "%.0f MiB resident, %d threads", r / 1024, t }' "$WORK/samples"
}

echo open >"$WORK/phase"
T0=$(now)
taskset -c "$CPUS" "$QUILLCUT" --automation "$PROJECT" >>"$WORK/out.log" 2>&1 &
PID=$!
sample "$PID" &
"$QCDRIVE" --socket "$SOCK" --wait 60 ready >/dev/null || fail "no ready reply"
drive settle >/dev/null
T1=$(now) T2=$T1
echo "opened and settled in $(span "$T0" "$T1") s: $(peak open)"
drive dump model >"$WORK/model.json"
echo "the scene's objects: $(json '.scenes[0].objects' <"$WORK/model.json"), library resources:" \
    "$(json '.resources | length' <"$WORK/model.json")"

echo preview >"$WORK/phase"
if [ -z "${TILES_NO_PREVIEW:-}" ]; then
    drive command 7023 >/dev/null
    check_eq "the scene window plays" true "$(drive dump ui | json .scene_window.playing)"
    drive player wait $(((SECONDS_LONG - 1) * 1000)) >/dev/null
    STATE=$(drive player state)
    drive player wait $((SECONDS_LONG * 1000 + 5000)) >/dev/null
    drive settle >/dev/null
    T2=$(now)
    echo "previewed ($(span "$T1" "$T2") s): $(peak preview);" \
        "$(echo "$STATE" | jq -c '{positionMs, frames, late, dropped}')"
fi

# The preview is stopped before the export, as the export command asks (it is disabled while
# the scene plays); TILES_EXPORT_WHILE_PLAYING=1 selects the Export tab with the preview going on
# (entering the export view stops it: the export and the preview would drive one scene).
if [ -z "${TILES_EXPORT_WHILE_PLAYING:-}" ] &&
    [ "$(drive dump ui | json .scene_window.playing)" = true ]; then
    drive player pause >/dev/null
    drive command 7023 >/dev/null
    drive settle >/dev/null
fi
echo "before the export: $(drive player state | jq -c '{state, positionMs, frames}')," \
    "the export command $(drive update 22019 | jq -c '{enabled}')"
echo export >"$WORK/phase"
drive tab 22019 >/dev/null
drive settle >/dev/null
drive answer task 1 >/dev/null
STARTED=false
for attempt in 1 2 3 4; do
    [ "$STARTED" = true ] || drive command 25036 >/dev/null
    drive --timeout 310 converter wait idle 300000 >"$WORK/idle.json" ||
        fail "converter wait idle: $(head -c 300 "$WORK/idle.json")"
    OUT=$(json '.converter.run.written[0] // empty' <"$WORK/idle.json")
    [ -n "$OUT" ] && break
    STARTED=$(json '.converter.run.finished or .converter.run.files > 0 or .converter.run.running' \
        <"$WORK/idle.json")
    drive settle >/dev/null
done
T3=$(now)
echo "exported ($(span "$T2" "$T3") s): $(peak export)"
echo end >"$WORK/phase"
echo "VmHWM at the end: $(awk '/^VmHWM:/ { printf "%.0f MiB", $2 / 1024 }' /proc/$PID/status)"
quit

[ -n "$OUT" ] && [ -f "$OUT" ] || fail "no export written"
mkdir -p "$WORK/ref"
R0=$(now)
taskset -c "$CPUS" "$QCEXPORT" --project "$PROJECT" --product Quillcut --group 0 --type 27 \
    --out-folder "$WORK/ref" >"$WORK/ref.txt" 2>"$WORK/ref.err" || fail "qcexport: $(cat "$WORK/ref.err")"
echo "qcexport's export: $(span "$R0" "$(now)") s"
REF=$(head -1 "$WORK/ref.txt")
md5s() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'; }
check_eq "the frame count of qcexport's" "$(md5s "$REF" | wc -l)" "$(md5s "$OUT" | wc -l)"
check_eq "the frames decode as qcexport's (framemd5)" "$(md5s "$REF" | md5sum)" "$(md5s "$OUT" | md5sum)"
if [ -n "${SCENARIO_KEEP:-}" ]; then
    cp "$WORK/samples" "$WORK/out.log" "$SCENARIO_KEEP/"
    cp "$OUT" "$SCENARIO_KEEP/editor.mp4"
    cp "$REF" "$SCENARIO_KEEP/qcexport.mp4"
fi
scenario_end tiles_1000
