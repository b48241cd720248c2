#!/bin/bash
# "Add chart" in the running program: a chart object (class 35) covering the frame, with one
# diagram holding one series of ten points; saved, the project file holds the series' point
# parameters and the chart's starting palette.
#
# usage: chart_model.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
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
screen
drive answer file "$WORK/c.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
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
scenario_end chart_model
