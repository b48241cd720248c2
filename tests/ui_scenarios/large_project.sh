#!/bin/bash
# A project of 1,000 video objects over ten clips, opened in the running program by the open
# command: the editor shows it, every object is in the model and on the timeline, and the time
# from the command to the settled editor is printed (the speed itself is judged by storebench).
#
# usage: large_project.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"

ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v mpeg4 \
    "$WORK/data/clip0.mp4" || fail "clip0.mp4"
for i in 1 2 3 4 5 6 7 8 9; do cp "$WORK/data/clip0.mp4" "$WORK/data/clip$i.mp4"; done
python3 - "$WORK/data/scene.json" <<'PY'
import json, sys
objects = [{"id": "V%d" % i, "title": "V%d" % i, "clip": "clip%d.mp4" % (i % 10),
            "start": i * 50, "duration": 50} for i in range(1000)]
json.dump({"frameRate": 25, "width": 320, "height": 240,
           "layers": [{"title": "L", "objects": objects}]}, open(sys.argv[1], "w"))
PY
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/large.vproj" >/dev/null ||
    fail "make-project"

start
drive settle >/dev/null
drive answer file "$WORK/data/large.vproj" >/dev/null
T0=$(date +%s.%N)
drive command 22013 >/dev/null
drive settle >/dev/null
T1=$(date +%s.%N)
echo "large_project: 1,000 objects shown $(awk -v a="$T0" -v b="$T1" 'BEGIN { printf "%.2f", b - a }') s after the open command"
M=$(drive dump model)
check_eq "the project is open" "$WORK/data/large.vproj" "$(echo "$M" | json '.projects[0].path')"
check_eq "its 1,000 video objects" 1000 "$(echo "$M" | json '[.objects[] | select(.class == 33)] | length')"
check_eq "the editor page" editor "$(drive dump ui | json .working)"
TL=$(drive dump timeline)
check "the timeline shows the first objects" \
    test "$(echo "$TL" | json '[.timeline.rows[].blocks[] | select(.kind == 33)] | length')" -gt 0
screen
crop "$WORK/large_project.png" 0 0 1920 1080
check "the screen is not blank" above "$(deviation "$WORK/large_project.png")" 0.05
quit
scenario_end large_project
