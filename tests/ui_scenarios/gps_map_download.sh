#!/bin/bash
# A GPS path's map picture downloaded in the running program from a tile server on 127.0.0.1:
# the script predicts the tiles of the route's box (pyproj, the zoom rule), makes them as solid
# colours and serves them; after "Download map image" the canvas shows each tile's colour where
# the placement puts its cell, with the route on top; "Get links to..." puts the start point's
# link on the clipboard; the saved project holds the picture (each tile's colour at its cell's
# centre); "Reset to defaults" gives the marker its keys back; "Browse" takes another GPX file;
# the server saw exactly the predicted tiles, all from 127.0.0.1.
#
# usage: gps_map_download.sh QUILLCUT QCDRIVE QCSCENE (GPS_KEEP=DIR keeps the pictures)
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

PY=/usr/bin/python3
"$QCSCENE" make-fixture gps-map "$WORK/data" >/dev/null || fail "fixture"
# One track of one segment: 21 points from (47.000, 10.000) to (47.010, 10.030).
"$PY" - "$WORK/data/track.gpx" <<'PY'
import sys
pts = "".join(f'<trkpt lat="{47 + i * 0.0005:.6f}" lon="{10 + i * 0.0015:.6f}"></trkpt>'
              for i in range(21))
open(sys.argv[1], "w").write('<?xml version="1.0"?><gpx version="1.1" creator="qc" '
                             'xmlns="http://www.topografix.com/GPX/1/1">'
                             f'<trk><name>Ride</name><trkseg>{pts}</trkseg></trk></gpx>')
PY
start "$WORK/data/gps-map.vproj"
drive settle >/dev/null
MODEL=$(drive dump model)
FW=$(echo "$MODEL" | json '[.scenes[] | select(.current)][0].size[0]')
FH=$(echo "$MODEL" | json '[.scenes[] | select(.current)][0].size[1]')

# The tiles of the route's box for the frame: the zoom rule over pyproj's Web Mercator.
"$PY" - "$WORK/data/track.gpx" "$FW" "$FH" "$WORK/plan.json" <<'PY'
import json, math, sys, gpxpy
seg = gpxpy.parse(open(sys.argv[1])).tracks[0].segments[0]
lats = [p.latitude for p in seg.points]; lons = [p.longitude for p in seg.points]
fw, fh = int(sys.argv[2]), int(sys.argv[3])
try:
    from pyproj import Transformer
    t = Transformer.from_crs("EPSG:4326", "EPSG:3857", always_xy=True)
    half = 20037508.342789244
    def unit(lon, lat):
        x, y = t.transform(lon, lat)
        return (x + half) / (2 * half), (half - y) / (2 * half)
    oracle = "pyproj"
except ImportError:  # the same projection by its formula when pyproj is not installed
    def unit(lon, lat):
        return (lon + 180) / 360, (1 - math.asinh(math.tan(math.radians(lat))) / math.pi) / 2
    oracle = "formula"
(ax, ay), (bx, by) = unit(min(lons), min(lats)), unit(max(lons), max(lats))
x0, x1, y0, y1 = min(ax, bx), max(ax, bx), min(ay, by), max(ay, by)
zoom = 0
size = lambda a, b: (math.floor(b) - math.floor(a) + 1) * 256
while zoom < 19 and size(x0, x1) < fw and size(y0, y1) < fh:
    zoom += 1; x0 *= 2; x1 *= 2; y0 *= 2; y1 *= 2
cols = list(range(math.floor(x0), math.floor(x1) + 1)); rows = list(range(math.floor(y0), math.floor(y1) + 1))
tiles = [{"z": zoom, "x": x, "y": y, "c": c, "r": r,
          "rgb": [(x * 7 + 11) % 256, (y * 13 + 5) % 256, (40 * c + 60 * r + 90) % 256]}
         for r, y in enumerate(rows) for c, x in enumerate(cols)]
json.dump({"oracle": oracle, "zoom": zoom, "x0": x0, "y0": y0, "x1": x1, "y1": y1,
           "across": len(cols), "down": len(rows), "tiles": tiles,
           "lat": [min(lats), max(lats)], "lon": [min(lons), max(lons)],
           "first": [lats[0], lons[0]], "points": list(zip(lats, lons))}, open(sys.argv[4], "w"))
print(oracle, zoom, len(cols), len(rows))
PY
[ -s "$WORK/plan.json" ] || fail "tile plan"
mkdir -p "$WORK/tiles"
for row in $(jq -r '.tiles[] | "\(.z)/\(.x)/\(.y)/\(.rgb[0])/\(.rgb[1])/\(.rgb[2])"' "$WORK/plan.json"); do
    IFS=/ read -r Z X Y CR CG CB <<<"$row"
    mkdir -p "$WORK/tiles/$Z/$X"
    convert -size 256x256 "xc:rgb($CR,$CG,$CB)" "$WORK/tiles/$Z/$X/$Y.png" || fail "tile $row"
done
# The tile server listens on a free port of its own choosing and prints it once it listens (its
# request log goes to server.log).
exec 7< <("$PY" -c '
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()' "$WORK/tiles" 2>"$WORK/server.log")
SERVER=$!
trap 'kill $SERVER 2>/dev/null; cleanup' EXIT
read -r PORT <&7
check "the tile server runs" test -n "$PORT"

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
    check "$1 set" test "$(drive grid set "\"$1\"" "$2" | json .ok)" = true
    drive settle >/dev/null
}
set_row "GPS marker settings/Show current position" "Don't show"
set_row "Telemetry text settings/Show Text" "Don't show"
set_row "Map settings/Map type" Custom
set_row ".../Url" "http://127.0.0.1:$PORT/{z}/{x}/{y}.png"
check "Download map image pressed" \
    test "$(drive grid button '".../Download map image"' 0 | json .ok)" = true
drive settle >/dev/null
MODEL=$(drive dump model)
echo "$MODEL" >"$WORK/model.json"
check_eq "one map image in the project" 1 "$(echo "$MODEL" | json '[.resources[] | select(.kind == 0)] | length')"
check "named after the object" test "$(echo "$MODEL" | json '[.resources[] | select(.kind == 0)][0].name')" = \
    "$(echo "$MODEL" | json "[.objects[] | select(.id == $GPS)][0] | \"\\(.type): \\(.title).webp\"")"
drive render "$WND" "$WORK/canvas.png" >/dev/null
convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$WORK/map.png"

# Each tile's colour where its cell's centre lands: the route's box fills the object's fitted
# rectangle (its shape in metres), the picture scaled by that box in Mercator pixels.
"$PY" - "$WORK/plan.json" "$WORK/map.png" "$FW" <<'PY' || fail "the canvas map"
import json, math, sys, numpy
from PIL import Image
plan = json.load(open(sys.argv[1]))
img = numpy.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(int)
hpx, wpx = img.shape[:2]
zoom = wpx / float(sys.argv[3])
(lat0, lat1), (lon0, lon1) = plan["lat"], plan["lon"]
lm = 111200 * (lat1 - lat0)
gm = max(math.cos(math.radians(lat0)), math.cos(math.radians(lat1))) * 111200 * (lon1 - lon0)
r = gm / lm if lm and gm else 1
w, h, left, top = wpx, hpx, 0.0, 0.0
if w / h > r:
    left, w = (w - h * r) / 2, h * r
else:
    top, h = (h - w / r) / 2, w / r
x0, y0 = plan["x0"], plan["y0"]
rw, rh = (plan["x1"] - x0) * 256, (plan["y1"] - y0) * 256
sx, sy = w / rw, h / rh
ox, oy = (x0 - math.floor(x0)) * 256, (y0 - math.floor(y0)) * 256
# The route as drawn: its points fitted into the same box (north up).
route = [(left + (lon - lon0) / (lon1 - lon0) * w, top + h - (lat - lat0) / (lat1 - lat0) * h)
         for lat, lon in plan["points"]]
def off_route(x, y):
    for (ax, ay), (bx, by) in zip(route, route[1:]):
        dx, dy = bx - ax, by - ay
        u = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / max(dx * dx + dy * dy, 1e-12)))
        if math.hypot(x - ax - u * dx, y - ay - u * dy) < 4 * zoom + 3:
            return False
    return True
checked, bad = 0, []
for t in plan["tiles"]:
    px, py = 256 * t["c"] + 128, 256 * t["r"] + 128
    cx, cy = left + (px - ox) * sx, top + (py - oy) * sy
    # Inside the fitted box, off its bottom strip (the caption), away from the cell's edges and
    # from the route.
    if not (left + 3 <= cx <= left + w - 3 and top + 3 <= cy <= top + h - 40 * zoom):
        continue
    if not off_route(cx, cy):
        continue
    if 128 * min(sx, sy) < 4:
        continue
    got = img[int(cy), int(cx)]
    checked += 1
    if numpy.abs(got - numpy.array(t["rgb"])).max() > 2:
        bad.append((t["x"], t["y"], got.tolist(), t["rgb"]))
green = ((img[:, :, 1] > 150) & (img[:, :, 0] < 120) & (img[:, :, 2] < 120)).sum()
print("checked", checked, "bad", bad, "route pixels", green)
if checked == 0 or bad or green < 20:
    sys.exit(1)
PY

# "Reset to defaults" on the marker's row gives its keys back.
marker() { drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Marker position")][0].value'; }
set_row "GPS marker settings/Marker position/Final value" 40
check_eq "the marker ends at 40 %" "0; 40 %" "$(marker)"
check "Reset to defaults pressed" \
    test "$(drive grid button '"GPS marker settings/Marker position"' 1007 | json .ok)" = true
drive settle >/dev/null
check_eq "the marker's default keys" "0; 100 %" "$(marker)"

# The start point's link on the system clipboard.
drive answer menu 35761 >/dev/null
drive answer task 1 >/dev/null # the copied-link message
check "Get links to... pressed" test "$(drive grid button '".../Get links to..."' 0 | json .ok)" = true
drive settle >/dev/null
LINK=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
EXPECT=$(jq -r '.first | "/maps/place/\(.[0]),\(.[1])"' "$WORK/plan.json" |
    "$PY" -c 'import sys; p = sys.stdin.read().split("/")[-1].split(","); print("/maps/place/%.8f,%.8f" % (float(p[0]), float(p[1])))')
check "the clipboard holds the start point's link ($LINK)" test "${LINK%%$EXPECT}" != "$LINK" -a -n "$LINK"
screen
cp "$WORK/screen.png" "$WORK/gps_map_download.png"

# The saved project holds the picture: each tile's colour at its cell's centre.
drive answer file "$WORK/out.vproj" >/dev/null
drive command 22017 >/dev/null || fail "save as"
drive settle >/dev/null
check "saved" test -s "$WORK/out.vproj"
"$PY" - "$WORK/out.vproj" "$WORK/plan.json" "$WORK/saved_map.webp" <<'PY' || fail "the saved picture"
import io, json, shutil, subprocess, sys, numpy, olefile
from PIL import Image
plan = json.load(open(sys.argv[2]))
ole = olefile.OleFileIO(sys.argv[1])
found = None
for entry in ole.listdir(streams=True):
    data = ole.openstream(entry).read()
    at = data.find(b"RIFF")
    if at >= 0 and data[at + 8:at + 12] == b"WEBP":
        found = data[at:]
        break
if found is None:
    sys.exit("no WebP stream in the project")
open(sys.argv[3], "wb").write(found)
if shutil.which("dwebp"):
    subprocess.run(["dwebp", sys.argv[3], "-ppm", "-o", sys.argv[3] + ".ppm"], check=True,
                   capture_output=True)
    picture = Image.open(sys.argv[3] + ".ppm")
else:
    picture = Image.open(io.BytesIO(found))
img = numpy.asarray(picture.convert("RGB")).astype(int)
if img.shape[1] != 256 * plan["across"] or img.shape[0] < 256 * plan["down"]:
    sys.exit(f"picture {img.shape} for {plan['across']} x {plan['down']} tiles")
for t in plan["tiles"]:
    got = img[256 * t["r"] + 128, 256 * t["c"] + 128]
    if numpy.abs(got - numpy.array(t["rgb"])).max() > 0:
        sys.exit(f"tile {t['x']},{t['y']}: {got.tolist()} for {t['rgb']}")
print("saved picture", img.shape)
PY
if command -v webpinfo >/dev/null; then
    check "the stored picture is lossless" grep -q -i lossless <(webpinfo "$WORK/saved_map.webp")
fi

# "Browse" on the resource row takes another GPX file.
sed 's/lat="47/lat="46/g' "$WORK/data/track.gpx" >"$WORK/data/other.gpx"
drive answer file "$WORK/data/other.gpx" >/dev/null
check "Browse pressed" test "$(drive grid button '"GPS path data settings/Telemetry resource"' 1002 | json .ok)" = true
drive settle >/dev/null
check_eq "the object shows the other file" "$WORK/data/other.gpx" \
    "$(drive dump model | json "[.objects[] | select(.id == $GPS)][0].resource")"

# The server saw only 127.0.0.1, exactly the predicted tiles.
"$PY" - "$WORK/server.log" "$WORK/plan.json" <<'PY' || fail "the server's log"
import json, re, sys
plan = json.load(open(sys.argv[2]))
want = {f"/{t['z']}/{t['x']}/{t['y']}.png" for t in plan["tiles"]}
got, hosts = set(), set()
for line in open(sys.argv[1]):
    m = re.match(r'(\S+) .*"GET (\S+) HTTP', line)
    if m:
        hosts.add(m.group(1)); got.add(m.group(2))
print(sorted(hosts), len(got), "of", len(want))
if hosts != {"127.0.0.1"} or got != want:
    sys.exit(f"requests {sorted(got)} from {hosts}; expected {sorted(want)}")
PY
if [ -n "${GPS_KEEP:-}" ]; then
    cp "$WORK/map.png" "$WORK/gps_map_download.png" "$WORK/saved_map.webp" "$WORK/model.json" "$GPS_KEEP/"
fi
quit
kill "$SERVER" 2>/dev/null
scenario_end gps_map_download
