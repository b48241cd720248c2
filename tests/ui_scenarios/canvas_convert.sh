#!/bin/bash
# The canvas's conversion commands in the running program under Xvfb: a clip with a camera GPS
# data track dropped on the canvas becomes a video object; "Import telemetry" with it selected
# adds one telemetry resource of that clip to the library, a second time none; "Convert to
# movement path" with only the video selected changes nothing and records no undo step.
#
# usage: canvas_convert.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
# GPMF: one device with one GPS stream of a few samples.
python3 - "$WORK/gps.gpmf" <<'PY' || fail "gpmf"
import struct, sys
def el(key, typ, size, repeat, payload):
    payload += b"\0" * ((4 - len(payload) % 4) % 4)
    return key + typ + bytes([size]) + struct.pack(">H", repeat) + payload
def nest(key, body):
    return key + b"\0\x01" + struct.pack(">H", len(body)) + body
rows = [(515000000 + 1000 * i, -1000000 + 700 * i, 12000 + 10 * i, 2000 + i, 300 + 7 * i)
        for i in range(12)]
strm = (el(b"GPSU", b"U", 16, 1, b"190101123456.000") + el(b"GPSF", b"L", 4, 1, struct.pack(">L", 3))
        + el(b"GPSP", b"S", 2, 1, struct.pack(">H", 150))
        + el(b"SCAL", b"l", 4, 5, struct.pack(">5l", 10000000, 10000000, 1000, 1000, 100))
        + el(b"GPS5", b"l", 20, len(rows), b"".join(struct.pack(">5l", *r) for r in rows)))
out = nest(b"DEVC", el(b"DVID", b"L", 4, 1, struct.pack(">L", 1))
           + el(b"DVNM", b"c", 6, 1, b"Hero 7") + nest(b"STRM", strm))
open(sys.argv[1], "wb").write(out)
PY
ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -preset ultrafast \
    "$WORK/plain.mp4" || fail "ffmpeg clip"
ffmpeg -v error -y -i "$WORK/plain.mp4" -f data -i "$WORK/gps.gpmf" -map 0:v -map 1:0 -c copy \
    -tag:d:0 gpmd -f mov "$WORK/gopro.mp4" || fail "ffmpeg mux"

start "$WORK/data/background.vproj"
drive settle >/dev/null
videos() { drive dump model | json '[.objects[] | select(.class == 33)] | length'; }
BEFORE=$(videos)
RES0=$(drive dump model | json '.resources | length')
CANVAS=$(drive dump canvas | json .canvas.window)
DROPPED=$(drive drop "$CANVAS" 100 100 "file://$WORK/gopro.mp4")
check "drop taken ($DROPPED)" test "$(echo "$DROPPED" | json .effect)" = 1
drive settle >/dev/null
check_eq "dropped clip is a video object" "$((BEFORE + 1))" "$(videos)"
RES1=$(drive dump model | json '.resources | length')

# Select the new video by clicking its centre on the canvas.
VIDEO=$(drive dump model | json '[.objects[] | select(.class == 33)][-1].id')
read -r L T R B < <(drive dump canvas | jq -r --argjson id "$VIDEO" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive click "$CANVAS" $(((L + R) / 2)) $(((T + B) / 2)) >/dev/null
drive settle >/dev/null
check_eq "the video is selected" "$VIDEO" "$(drive dump canvas | json '.canvas.selection | join(",")')"

drive command 35759 >/dev/null || fail "import telemetry"
drive settle >/dev/null
check_eq "one resource more" "$((RES1 + 1))" "$(drive dump model | json '.resources | length')"
drive command 35759 >/dev/null || fail "import telemetry again"
drive settle >/dev/null
check_eq "a second import adds none" "$((RES1 + 1))" "$(drive dump model | json '.resources | length')"

UNDO=$(drive dump model | json .container.undoCount)
OBJECTS=$(drive dump model | json '.objects | length')
drive command 24607 >/dev/null || fail "movement path"
drive settle >/dev/null
check_eq "no shape selected: no undo step" "$UNDO" "$(drive dump model | json .container.undoCount)"
check_eq "no shape selected: no object" "$OBJECTS" "$(drive dump model | json '.objects | length')"
screen
stop
scenario_end canvas_convert
