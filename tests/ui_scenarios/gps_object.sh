#!/bin/bash
# "GPS path" in the running program: a GPX file chosen, the object (class 42) covers the frame and
# shows the file's telemetry; its grid offers the data and map settings; a typed map key is kept
# by the saved project and the log only sealed or not at all.
#
# usage: gps_object.sh QUILLCUT QCDRIVE QCEXPORT (GPS_KEEP=DIR keeps the grid dump and screenshot)
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
# One track of two segments, three waypoints and a route.
python3 - "$WORK/data/track.gpx" <<'PY'
import sys
pts = lambda tag, n, lat: "".join(
    f'<{tag} lat="{lat + i * 0.001:.6f}" lon="{10 + i * 0.002:.6f}"><ele>{100 + i}</ele>'
    f'<time>2024-05-01T10:{i // 60:02d}:{i % 60:02d}Z</time></{tag}>' for i in range(n))
doc = ('<?xml version="1.0"?><gpx version="1.1" creator="qc" '
       'xmlns="http://www.topografix.com/GPX/1/1">'
       '<wpt lat="47.0" lon="10.0"><name>Start</name></wpt>'
       '<wpt lat="47.01" lon="10.02"><name>Hut</name></wpt>'
       '<wpt lat="47.02" lon="10.04"><name>Top</name></wpt>'
       f'<rte><name>Way</name>{pts("rtept", 5, 47.0)}</rte>'
       f'<trk><name>Walk</name><trkseg>{pts("trkpt", 20, 47.0)}</trkseg>'
       f'<trkseg>{pts("trkpt", 20, 47.05)}</trkseg></trk></gpx>')
open(sys.argv[1], "w").write(doc)
PY
start "$WORK/data/background.vproj"
drive settle >/dev/null
drive answer file "$WORK/data/track.gpx" >/dev/null
drive command 22482 >/dev/null || fail "add GPS path"
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "one GPS path" 1 "$(echo "$MODEL" | json '[.objects[] | select(.class == 42)] | length')"
GPS=$(echo "$MODEL" | json '[.objects[] | select(.class == 42)][0]')
check_eq "its resource is the GPX file" "$WORK/data/track.gpx" "$(echo "$GPS" | json .resource)"
check_eq "it covers the frame" "$(echo "$MODEL" | json '.project.width // 320')" \
    "$(echo "$GPS" | json '.rect[2]')"
ID=$(echo "$GPS" | json .id)
drive select "$ID" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
echo "$GRID" >"$WORK/grid.json"
if [ -n "${GPS_KEEP:-}" ]; then cp "$WORK/grid.json" "$GPS_KEEP/"; fi
check "the data and map categories" test "$(echo "$GRID" | json \
    '[.grid.rows[] | select(.category) | .caption] | (index("GPS path data settings") != null and index("Map settings") != null)')" = true
# A row of a category: row CATEGORY CAPTION FIELD.
row() {
    drive dump grid | json "[.grid.rows[] | select(.caption == \"$1\") | .. | objects |
        select(.caption? == \"$2\")][0] | $3"
}
DATA="GPS path data settings" MAP="Map settings"
check "the telemetry resource row" test "$(row "$DATA" "Telemetry resource" .value)" != null
# The resource's own choice is its first list of two or more points (the waypoints here).
check_eq "the file's lists" '["Waypoints","Routes","Tracks"]' "$(row "$DATA" Type '.choices | tojson')"
check "type Tracks chosen" test "$(drive grid set '"GPS path data settings/Telemetry resource/Type"' Tracks | json .ok)" = true
drive settle >/dev/null
check_eq "type Tracks" Tracks "$(row "$DATA" Type .value)"
check_eq "the segments of the track" '["1","2"]' "$(row "$DATA" Segment '.choices | tojson')"
check_eq "the segment (\"Select segment\") is editable" false "$(row "$DATA" Segment .readOnly)"
check "the map type row" test "$(row "$MAP" "Map type" .value)" != null
check "map type Custom" test "$(drive grid set '"Map settings/Map type"' Custom | json .ok)" = true
drive settle >/dev/null
check "key typed" test "$(drive grid set '".../API key"' QCKEY-1234-SECRET | json .ok)" = true
drive settle >/dev/null
check_eq "the key shows" QCKEY-1234-SECRET "$(row "$MAP" "API key" .value)"
screen
cp "$WORK/screen.png" "$WORK/gps_object.png"
if [ -n "${GPS_KEEP:-}" ]; then cp "$WORK/screen.png" "$GPS_KEEP/gps_object.png"; fi
drive answer file "$WORK/saved.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
check "saved" test -s "$WORK/saved.vproj"
check_eq "no key in the file" 0 "$(grep -a -c QCKEY "$WORK/saved.vproj")"
check_eq "no wide key in the file" 0 "$(strings -el "$WORK/saved.vproj" | grep -c QCKEY)"
check_eq "no key in the logs" 0 "$(grep -r -c QCKEY "$LOGS" 2>/dev/null | awk -F: '{ s += $NF } END { print s + 0 }')"
check_eq "the key still shows" QCKEY-1234-SECRET "$(row "$MAP" "API key" .value)"
quit
scenario_end gps_object
