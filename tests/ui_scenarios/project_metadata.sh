#!/bin/bash
# The project's metadata dialog under Xvfb: "More metadata..." in the project's page opens it with
# the meta tag editor and the thumbnail; the title is edited in the dialog's grid, a PNG imported
# as the thumbnail (its file title filling the empty thumbnail name), OK copies the record back
# into the page, and the saved project holds the title in its settings section and the thumbnail
# as a JPEG of the picture's size. A second run cancelled leaves the project as it was.
#
# Then the telemetry settings dialog from the resources pane: a GPX track added and opened, its
# page and waypoints picture shown, another GPX file imported in its place and the telemetry
# exported as GPX (read back by gpxpy with the imported file's points).
#
# usage: project_metadata.sh QUILLCUT QCDRIVE QCEXPORT PROPSETDUMP
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 PROPSETDUMP=$4
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
convert -size 160x90 gradient:red-blue "$WORK/data/holiday.png" || fail "thumbnail picture"
modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        [ "$(modals | json '.[-1].kind // empty')" = "$1" ] && return 0
    done
    return 1
}
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
# The dialog's window and the property grid inside it.
dialog_windows() {
    drive dump ui | jq -r '[.windows[] | select(.text == "Metadata export")][0] as $d
        | "\($d.id) \([$d | .. | objects | select(.class? == "wkPropertyGrid")][0].id)"'
}

start "$WORK/data/background.vproj"
drive settle >/dev/null
drive command 22020 >/dev/null
drive settle >/dev/null
OLD_TITLE=$(row Title .value)

drive grid button '"Project settings/More metadata..."' 0 >"$WORK/opened.json" &
OPENER=$!
check "the metadata dialog" wait_modal dialog
check "it is the project settings dialog ($(modals | json '.[-1].class'))" \
    grep -q CProjectSettingsDlg <<<"$(modals | json '.[-1].class')"
read -r DLG GRIDWND < <(dialog_windows)
check "the dialog's grid ($DLG $GRIDWND)" test "$GRIDWND" != null
drive dump grid in "$GRIDWND" >"$WORK/dialog_grid.json"
check_eq "the editor shows the project's title" "$OLD_TITLE" \
    "$(json '[.grid.rows[] | .. | objects | select(.caption? == "Title")][0].value' <"$WORK/dialog_grid.json")"
check "the thumbnail row with its browse button" \
    test "$(json '[.grid.rows[] | .. | objects | select(.caption? == "Thumbnail")][0].buttons | length' \
        <"$WORK/dialog_grid.json")" -ge 2
check "title set in the dialog" \
    test "$(drive grid set '"Project/Title"' "Holiday film" in "$GRIDWND" | json .ok)" = true
drive answer file "$WORK/data/holiday.png" >/dev/null
drive control 2262 execute >/dev/null || fail "Import thumbnail..."
drive settle >/dev/null
check_eq "the picture's title names the thumbnail" holiday \
    "$(drive dump grid in "$GRIDWND" | json '[.grid.rows[] | .. | objects | select(.caption? == "Thumbnail")][0].value')"
check "the dialog on screen" seen "Export options" "Metadata export" "$WORK/metadata_dialog.png"
check "the OCR shows the title row" grep -q "Title" "$WORK/ocr.txt"
drive control 1 execute >/dev/null || fail "OK"
wait "$OPENER"
drive settle >/dev/null
check_eq "the page shows the dialog's title" "Holiday film" "$(row Title .value)"

# Cancel (Esc) after an edit leaves the project as OK left it.
drive grid button '"Project settings/More metadata..."' 0 >/dev/null &
OPENER=$!
check "the dialog again" wait_modal dialog
read -r DLG GRIDWND < <(dialog_windows)
drive grid set '"Project/Title"' "Not kept" in "$GRIDWND" >/dev/null
# Cancel is hidden: Esc sends it.
check "Esc" test "$(drive key 0x1B to "$DLG" | json .ok)" = true
wait "$OPENER"
drive settle >/dev/null
check_eq "the title after Cancel" "Holiday film" "$(row Title .value)"

SAVED=$WORK/data/saved.vproj
drive answer file "$SAVED" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
check "saved" test -s "$SAVED"
check "the title in the project's settings section" grep -q "Holiday film" \
    <(/usr/bin/python3 "$PROPSETDUMP" "$SAVED" "{BB419701-82F8-419C-BD16-C3873FD951E0}" |
        awk '$2 == "Title"')
check "the thumbnail is a JPEG of the picture's size" /usr/bin/python3 - "$SAVED" <<'PY'
import io, sys, olefile
from PIL import Image
ole = olefile.OleFileIO(sys.argv[1])
names = [e for e in ole.listdir() if e[-1] == "Thumbnail"]
if not names:
    sys.exit("no Thumbnail stream: %s" % ole.listdir())
data = ole.openstream(names[0]).read()
img = Image.open(io.BytesIO(data))
# libjpeg's luminance table at quality q scales the standard one by (200 - 2q) / 100: its first
# entry (16) becomes 10 at quality 70.
quality_dc = img.quantization[0][0]
print(img.format, img.size, quality_dc)
sys.exit(0 if img.format == "JPEG" and img.size == (160, 90) and quality_dc == 10 else 1)
PY
# ---- the telemetry settings dialog ----
/usr/bin/python3 - "$WORK/data" <<'PY' || fail "GPX files"
import datetime, sys, gpxpy.gpx
for name, count, lat in (("track.gpx", 40, 48.10), ("ride.gpx", 60, 47.20)):
    gpx = gpxpy.gpx.GPX()
    track = gpxpy.gpx.GPXTrack()
    gpx.tracks.append(track)
    segment = gpxpy.gpx.GPXTrackSegment()
    track.segments.append(segment)
    start = datetime.datetime(2024, 5, 1, 10, 0, 0, tzinfo=datetime.timezone.utc)
    for i in range(count):
        segment.points.append(gpxpy.gpx.GPXTrackPoint(
            lat + i * 0.0004 * (1 + i % 3), 11.5 + i * 0.0007, elevation=500 + i,
            time=start + datetime.timedelta(seconds=i)))
    with open(sys.argv[1] + "/" + name, "w") as out:
        out.write(gpx.to_xml(version="1.1"))
PY
drive pane 113 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump ui | json .resources_pane.window)
LIST=$(drive dump ui | json .resources_pane.list)
drive answer file "$WORK/data/track.gpx" >/dev/null
drive command 35753 to "$PANE" >/dev/null || fail "Add telemetry"
drive settle >/dev/null
ROW=$(drive dump ui | json '[.resources_pane.groups[].rows[] | select(.cells.Title | contains("track"))][0]')
check "the telemetry row ($(echo "$ROW" | json .cells.Title))" test "$(echo "$ROW" | json .cells.Title)" != null
read -r OX OY < <(drive dump ui | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
read -r X Y < <(echo "$ROW" | json '.rect | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
drive click "$LIST" $((X - OX)) $((Y - OY)) left >/dev/null
drive settle >/dev/null
drive command 35671 to "$PANE" >"$WORK/telemetry.json" &
OPENER=$!
check "the telemetry dialog" wait_modal dialog
check "it is the telemetry settings dialog ($(modals | json '.[-1].class'))" \
    grep -q CTelemetrySettingsDlg <<<"$(modals | json '.[-1].class')"
UI=$(drive dump ui)
TDLG=$(echo "$UI" | json '[.windows[] | select(.text == "Telemetry settings")][0].id')
check "the telemetry page" test "$(echo "$UI" | jq '[.windows[] | .. | objects | select(.class? == "QuillcutTelemetryPage")] | length')" -ge 1
check "the waypoints preview" test "$(echo "$UI" | jq '[.windows[] | .. | objects | select(.class? == "CWaypointsPreview")] | length')" = 1
check "the dialog on screen" seen "Import" "Telemetry settings" "$WORK/telemetry_dialog.png"
read -r PX PY PW PH < <(echo "$UI" | jq -r '[.windows[] | .. | objects | select(.class? == "CWaypointsPreview")][0].rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
crop "$WORK/waypoints.png" "$PX" "$PY" "$PW" "$PH"
check "the waypoints picture is not blank" above "$(deviation "$WORK/waypoints.png")" 0.01
check "blue line pixels" above "$(near "$WORK/waypoints.png" '#0000ff' 10%)" 40
drive answer file "$WORK/data/ride.gpx" >/dev/null
drive control 2262 execute >/dev/null || fail "Import..."
drive answer file "$WORK/data/out.gpx" >/dev/null
drive control 2253 execute >/dev/null || fail "Export..."
for i in $(seq 1 50); do [ -s "$WORK/data/out.gpx" ] && break; drive settle >/dev/null; done
check "the export has the imported file's points" /usr/bin/python3 - "$WORK/data" <<'PY'
import sys, gpxpy
d = sys.argv[1]
def points(name):
    with open(d + "/" + name) as f:
        g = gpxpy.parse(f)
    return [p for t in g.tracks for s in t.segments for p in s.points]
out, ride = points("out.gpx"), points("ride.gpx")
print(len(out), len(ride), out[0].latitude, ride[0].latitude)
sys.exit(0 if len(out) == len(ride) and abs(out[0].latitude - ride[0].latitude) < 1e-6
         and abs(out[0].longitude - ride[0].longitude) < 1e-6 else 1)
PY
drive control 1 execute >/dev/null || fail "OK"
wait "$OPENER"
drive settle >/dev/null
check "the row shows the imported track" \
    test "$(drive dump ui | jq '[.resources_pane.groups[].rows[] | select(.cells.Title | contains("ride"))] | length')" = 1
quit
scenario_end project_metadata
