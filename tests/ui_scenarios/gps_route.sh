#!/bin/bash
# A GPS path drawn on the canvas: the route of track 0, segment 2 of the GPS fixture's file, with
# markers and labels off, lies where gpxpy and numpy predict it (fitted into the object's client
# rectangle with the shape it has in metres); a thicker line widens the band; undo gives the
# first picture back.
#
# usage: gps_route.sh QUILLCUT QCDRIVE QCEXPORT QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture gps "$WORK/data" >/dev/null || fail "gps fixture"
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
drive answer file "$WORK/data/track.gpx" >/dev/null
drive command 22482 >/dev/null || fail "add GPS path"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
GPS=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.class == 42) | .id][0]')
check "a GPS path on the canvas ($GPS)" test -n "$GPS" -a "$GPS" != null
read -r L T R B < <(echo "$CANVAS" | jq -r --argjson id "$GPS" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive select "$GPS" >/dev/null || fail "select"
drive settle >/dev/null
set_row() {
    check "$1 set to $2" test "$(drive grid set "\"$1\"" "$2" | json .ok)" = true
    drive settle >/dev/null
}
set_row "GPS path data settings/Telemetry resource/Type" Tracks
set_row "GPS path data settings/Telemetry resource/Segment" 2
set_row "GPS marker settings/Show current position" "Don't show"
set_row "Telemetry text settings/Show Text" "Don't show"
set_row "GPS path settings/Thickness" 6
# The canvas as drawn, cut to the object's client rectangle.
clip() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$1"
}
clip "$WORK/route6.png"
# Predicts the polyline in the crop and checks the samples on it and the ink near it; prints the
# count of route-coloured pixels.
route_check() { # route_check PNG WIDTH FAR-LIMIT
    /usr/bin/python3 - "$WORK/data/track.gpx" "$1" "$2" "$3" <<'PY'
import math, sys, gpxpy, numpy
from PIL import Image
with open(sys.argv[1]) as f:
    seg = gpxpy.parse(f).tracks[0].segments[1]
img = numpy.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(int)
hpx, wpx = img.shape[:2]
zoom = wpx / 320.0
lats = [p.latitude for p in seg.points]; lons = [p.longitude for p in seg.points]
lat0, lat1, lon0, lon1 = min(lats), max(lats), min(lons), max(lons)
lm = 111200 * (lat1 - lat0)
gm = max(math.cos(math.radians(lat0)), math.cos(math.radians(lat1))) * 111200 * (lon1 - lon0)
r = gm / lm if lm and gm else 1
w, h, left, top = wpx, hpx, 0.0, 0.0
if w / h > r:
    left, w = (w - h * r) / 2, h * r
else:
    top, h = (h - w / r) / 2, w / r
pts = numpy.array([(left + (lon - lon0) / (lon1 - lon0) * w, top + h - (lat - lat0) / (lat1 - lat0) * h)
                   for lat, lon in zip(lats, lons)])
green = (img[:, :, 1] > 150) & (img[:, :, 0] < 120) & (img[:, :, 2] < 120)
segs = list(zip(pts[:-1], pts[1:]))
lengths = numpy.array([numpy.hypot(*(b - a)) for a, b in segs]); cum = numpy.cumsum(lengths)
on = 0
for t in numpy.linspace(0, cum[-1], 1000):
    k = min(int(numpy.searchsorted(cum, t)), len(segs) - 1)
    a, b = segs[k]; u = (t - (cum[k] - lengths[k])) / lengths[k] if lengths[k] else 0
    x, y = a + (b - a) * u
    on += bool(green[min(int(y), hpx - 1), min(int(x), wpx - 1)])
ys, xs = numpy.nonzero(green)
far = 0.0
for c in numpy.stack([xs + 0.5, ys + 0.5], axis=1)[:: max(1, len(xs) // 4000)]:
    far = max(far, min(numpy.hypot(*(c - (a + (b - a) * numpy.clip(numpy.dot(c - a, b - a) / max(numpy.dot(b - a, b - a), 1e-12), 0, 1)))) for a, b in segs))
limit = float(sys.argv[3]) * zoom / 2 + float(sys.argv[4])
print(len(xs))
if on < 980 or far > limit:
    sys.exit(f"{on} of 1000 samples on the route, ink {far:.1f} px out (limit {limit:.1f})")
PY
}
N6=$(route_check "$WORK/route6.png" 6 2) || fail "the 6 px route: $N6"
set_row "GPS path settings/Thickness" 12
clip "$WORK/route12.png"
N12=$(route_check "$WORK/route12.png" 12 2) || fail "the 12 px route: $N12"
check "the 12 px band is wider ($N6 -> $N12)" above "$N12" "$((N6 * 3 / 2))"
drive command 22060 >/dev/null || fail "undo"
drive settle >/dev/null
clip "$WORK/route_undo.png"
check_eq "undo gives the 6 px route back" 0 \
    "$(compare -metric AE "$WORK/route6.png" "$WORK/route_undo.png" null: 2>&1)"
screen
if [ -n "${GPS_KEEP:-}" ]; then cp "$WORK"/route*.png "$WORK/screen.png" "$GPS_KEEP/"; fi
quit
scenario_end gps_route
