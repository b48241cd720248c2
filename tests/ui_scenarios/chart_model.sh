#!/bin/bash
# "Add chart" in the running program: a chart object (class 35) covering the frame, with one
# diagram holding one series of ten points, opened level by level through the timeline's tabs;
# "Series" adds a second series; a point's value typed in the grid is saved (in hundredths, read
# back from the file) and undo brings the old value back; the project file holds the series'
# point parameters and the chart's starting palette.
#
# usage: chart_model.sh QUILLCUT QCDRIVE QCEXPORT QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
drive command 22166 >/dev/null || fail "add chart"
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "one chart" 1 "$(echo "$MODEL" | json '[.objects[] | select(.class == 35)] | length')"
check_eq "the chart covers the frame" "$(echo "$MODEL" | json '.project.width // 320')" \
    "$(echo "$MODEL" | json '[.objects[] | select(.class == 35)][0].rect[2]')"
CHART=$(echo "$MODEL" | json '[.objects[] | select(.class == 35) | .id][0]')
tl() { drive dump timeline | json "$1"; }
# The chart's level through the timeline's tabs: its diagram, and the diagram's level its series.
drive select "$CHART" >/dev/null || fail "select the chart"
drive settle >/dev/null
drive tab 2015 1 >/dev/null || fail "tab 2015 1"
drive settle >/dev/null
check_eq "the chart opened" "$CHART" "$(drive dump model | json .container.activeObject)"
DIAGRAM=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 3000) | .id][0]')
check "its level shows the diagram" test -n "$DIAGRAM" -a "$DIAGRAM" != null
check "a block of the diagram" test "$(tl "[.timeline.rows[].blocks[] | select(.object == $DIAGRAM)] | length")" -ge 1
drive select "$DIAGRAM" >/dev/null
drive settle >/dev/null
drive tab 2015 2 >/dev/null || fail "tab 2015 2"
drive settle >/dev/null
check_eq "the diagram opened" "$DIAGRAM" "$(drive dump model | json .container.activeObject)"
SERIES=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 3001) | .id] | length')
check_eq "its one series" 1 "$SERIES"
# "Series" adds a second one while the diagram is open.
drive command 35301 >/dev/null || fail "add series"
drive settle >/dev/null
check_eq "a second series" 2 "$(drive dump canvas | json '[.canvas.objects[] | select(.class == 3001)] | length')"
FIRST=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 3001) | .id] | min')
drive select "$FIRST" >/dev/null
drive settle >/dev/null
check_eq "the first series' points in the grid" "Point 1 Point 10" \
    "$(drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? | strings | test("^Point [0-9]+$")) | .caption] | unique | sort_by(ltrimstr("Point ") | tonumber) | "\(.[0]) \(.[-1])"')"
BEFORE=$(drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Point 3") | .children[]? | select(.caption == "Value 1") | .value][0]')
check_eq "Point 3's value set" true \
    "$(drive grid set '".../Point 3/Value 1"' 12.34 | json .ok)"
drive settle >/dev/null
check_eq "the grid shows it" 12.34 \
    "$(drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Point 3") | .children[]? | select(.caption == "Value 1") | .value][0]')"
screen
drive answer file "$WORK/c.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
# Undo brings the value back.
drive command 22060 >/dev/null || fail "undo"
drive settle >/dev/null
drive select "$FIRST" >/dev/null
drive settle >/dev/null
check_eq "undo restored the value" "$BEFORE" \
    "$(drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Point 3") | .children[]? | select(.caption == "Value 1") | .value][0]')"
quit
check "saved" test -s "$WORK/c.vproj"
check "the series' ten points and the palette are stored" /usr/bin/python3 - "$WORK/c.vproj" <<'PY'
import olefile, re, sys
ole = olefile.OleFileIO(sys.argv[1])
# The parameters' keys as the property sets of the object's streams name them (UTF-16).
text = b"".join(ole.openstream(e).read() for e in ole.listdir(streams=True)).decode(
    "utf-16-le", "ignore") + b"".join(
    ole.openstream(e).read()[1:] for e in ole.listdir(streams=True)).decode("utf-16-le", "ignore")
points = set(re.findall(r"Point(\d+)Settings", text))
entries = set(re.findall(r"Entry(\d+)Settings", text))
print(len(points), len(entries), "PropName_Point3Value1" in text, file=sys.stderr)
sys.exit(0 if len(points) == 10 and len(entries) == 12 and "PropName_Point3Value1" in text else 1)
PY
# The stored value, in hundredths: the object's "PropName_Point3Value1" names the storage of the
# parameter whose first key holds it.
"$QCSCENE" dump "$WORK/c.vproj" >"$WORK/dump.txt" || fail "qcscene dump"
check "Point 3's first value is stored as 1234" /usr/bin/python3 - "$WORK/dump.txt" <<'PY'
import re, sys
lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
storages = [m.group(1) + m.group(2) for l in lines
            for m in [re.match(r'(.*/)  PropName_Point3Value1 = "(Param\d+)"$', l)] if m]
values = {l.split("/  ParamValue0 = ")[0]: l.split(" = ")[1] for l in lines if "/  ParamValue0 = " in l}
found = [s for s in storages if values.get(s) == "1234"]
print(storages, found, file=sys.stderr)
sys.exit(0 if found else 1)
PY
scenario_end chart_model
