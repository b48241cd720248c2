#!/bin/bash
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25:duration=2 -c:v libx264 -pix_fmt yuv420p "$WORK/a.mp4"
start "$WORK/data/background.vproj"
drive settle >/dev/null
drive pane 113 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump ui | json .resources_pane.window)
LIST=$(drive dump ui | json .resources_pane.list)
drive answer file "$WORK/a.mp4" >/dev/null
drive command 35020 to "$PANE" >/dev/null
drive settle >/dev/null
eval "${STEP1:-true}"
quit
cp -r "$LOGS" /tmp/rp2/logs 2>/dev/null
tail -30 "$WORK/out.log" > /tmp/rp2/out.log
scenario_end dbg
