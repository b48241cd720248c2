// The GPS fixture: the points the GPS path object selects are those gpxpy reads for track 0,
// segment 1 of the file, with the same bounds and elevation extremes; saved again, the project
// dumps the same.
#include <gtest/gtest.h>

#include <regex>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Path of a built tool, tools/<folder>/<name> under the build tree, so Tool("qcutil", "qcutil")
// ends in tools/qcutil/qcutil.
std::string Tool(const char* folder, const char* name) {
    return (qc::test::BinaryDir() / "tools" / folder / name).string();
}

// The system's Python, where python3-gpxpy is installed.
constexpr const char* kPython = "/usr/bin/python3";

const char* kCompare = R"PY(
import json, sys, gpxpy
ours = json.load(sys.stdin)
with open(sys.argv[1]) as f:
    g = gpxpy.parse(f)
seg = g.tracks[0].segments[1]
pts = ours["points"]
if len(pts) != len(seg.points):
    sys.exit(f"{len(pts)} points, gpxpy {len(seg.points)}")
for i, (p, q) in enumerate(zip(pts, seg.points)):
    if abs(p["lat"] - q.latitude) > 1e-9 or abs(p["lon"] - q.longitude) > 1e-9:
        sys.exit(f"point {i}: {p['lat']},{p['lon']} vs {q.latitude},{q.longitude}")
    if abs(p["ele"] - q.elevation) > 1e-9:
        sys.exit(f"point {i}: elevation {p['ele']} vs {q.elevation}")
    if round(q.time.timestamp() * 1000) != p["time"]:
        sys.exit(f"point {i}: time")
b = seg.get_bounds()
o = ours["bounds"]
for a, c in ((o["min_lat"], b.min_latitude), (o["max_lat"], b.max_latitude),
             (o["min_lon"], b.min_longitude), (o["max_lon"], b.max_longitude)):
    if abs(a - c) > 1e-9:
        sys.exit(f"bounds {a} vs {c}")
e = seg.get_elevation_extremes()
if abs(ours["elevation"]["min"] - e.minimum) > 1e-9 or abs(ours["elevation"]["max"] - e.maximum) > 1e-9:
    sys.exit("elevation extremes")
print("same")
)PY";

// Runs one fixture through three readers: gps-points against gpxpy, qcutil's gpx-read against
// gpxpy, and gps-points again on a resaved copy of the project.
TEST(GpsFixture, SelectedPointsAreGpxpysSegment) {
    QC_REQUIRE_TOOL(kPython);
    // Python itself may be there without the module, so the import is tried first; a missing gpxpy
    // then skips the test instead of failing the comparison.
    if (RunCommand({kPython, "-c", "import gpxpy"}).exitCode != 0)
        GTEST_SKIP() << "python3-gpxpy not installed";
    // The three tests name the same folder, and each runs make-fixture itself, so none depends on
    // another having run before it.
    const std::string dir = (qc::test::TestRoot() / "gps").string();
    const auto made = RunCommand({Tool("qcscene", "qcscene"), "make-fixture", "gps", dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The match keeps iterators into made.out, so made has to stay alive and unchanged as long as
    // m[1] is read, down to the last command of this test.
    std::smatch m;
    // The object's number is taken from what make-fixture prints: a line "7 42 Walk" would give
    // m[1] = "7", which is then passed to --object.
    ASSERT_TRUE(std::regex_search(made.out, m, std::regex("(\\d+) 42 Walk"))) << made.out;
    const auto points = RunCommand({Tool("qcscene", "qcscene"), "gps-points", "--project",
                                    dir + "/gps.vproj", "--object", m[1].str()});
    ASSERT_EQ(points.exitCode, 0) << points.err;
    // The second argument of RunCommand is the child's stdin, where kCompare expects the JSON.
    const auto compared = RunCommand({kPython, "-c", kCompare, dir + "/track.gpx"}, points.out);
    EXPECT_EQ(compared.out, "same\n") << compared.err << points.out;

    // qcutil reads the same segment.
    const auto read = RunCommand({Tool("qcutil", "qcutil"), "gpx-read", dir + "/track.gpx"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Reshapes gpx-read's output into the form kCompare reads. Only the points come from qcutil;
    // bounds and elevation are copied from the gps-points output given as the argument, so the
    // comparison below adds a check of qcutil's points alone.
    const auto segment = RunCommand(
        {kPython, "-c",
         "import json,sys; d=json.load(sys.stdin); "
         "print(json.dumps({'points': d['tracks'][0]['segments'][1], 'bounds': "
         "json.loads(sys.argv[1])['bounds'], 'elevation': json.loads(sys.argv[1])['elevation']}))",
         points.out},
        read.out);
    // Also covers a failed reshaping: with empty input json.load raises, and "same" is never
    // printed.
    EXPECT_EQ(RunCommand({kPython, "-c", kCompare, dir + "/track.gpx"}, segment.out).out, "same\n");

    const auto resaved = RunCommand(
        {Tool("qcscene", "qcscene"), "resave", dir + "/gps.vproj", dir + "/again.vproj"});
    ASSERT_EQ(resaved.exitCode, 0) << resaved.err;
    const auto first = RunCommand({Tool("qcscene", "qcscene"), "dump", dir + "/gps.vproj"});
    const auto second = RunCommand({Tool("qcscene", "qcscene"), "dump", dir + "/again.vproj"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Comparing inside EXPECT_TRUE keeps a failure to this one message; EXPECT_EQ would print both
    // dumps.
    EXPECT_TRUE(first.out == second.out) << "the resaved project dumps otherwise";
    // Uses the number found in the first project, so object numbers have to survive a resave. The
    // output must then match character for character, with no tolerance.
    const auto again = RunCommand({Tool("qcscene", "qcscene"), "gps-points", "--project",
                                   dir + "/again.vproj", "--object", m[1].str()});
    EXPECT_EQ(again.out, points.out);
}

// Predicts the route from the GPX file (normalised, fitted into 320 x 240 with r from the
// latitudes' cosines, margins of the line width) and checks it against gps-route and the drawn
// picture.
const char* kRoute = R"PY(
import json, math, sys, gpxpy, numpy
from PIL import Image
route = json.loads(sys.argv[3])
with open(sys.argv[1]) as f:
    seg = gpxpy.parse(f).tracks[0].segments[1]
lats = [p.latitude for p in seg.points]; lons = [p.longitude for p in seg.points]
lat0, lat1, lon0, lon1 = min(lats), max(lats), min(lons), max(lons)
lm = 111200 * (lat1 - lat0)
gm = max(math.cos(math.radians(lat0)), math.cos(math.radians(lat1))) * 111200 * (lon1 - lon0)
r = gm / lm if lm and gm else 1
w, h = 320 * 4096, 240 * 4096
left, top = 0, 0
if w / h > r:
    need = round(h * r)
    if need <= w: left += int((w - need) / 2); w = need
    else: need = round(w / r); top += int((h - need) / 2); h = need
else:
    need = round(w / r)
    if need <= h: top += int((h - need) / 2); h = need
    else: need = round(h * r); left += int((w - need) / 2); w = need
W, H, m = w >> 12, h >> 12, math.ceil(route["line_width"])
pred = [(m + (lon - lon0) / (lon1 - lon0) * W, m + H - (lat - lat0) / (lat1 - lat0) * H)
        for lat, lon in zip(lats, lons)]
got = route["vertices"]
if len(got) != len(pred):
    sys.exit(f"{len(got)} vertices, predicted {len(pred)}")
worst = max(math.hypot(a[0] - b[0], a[1] - b[1]) for a, b in zip(got, pred))
if worst > 0.5:
    sys.exit(f"vertex off by {worst}")
alpha = numpy.asarray(Image.open(sys.argv[2]).convert("RGBA"))[:, :, 3]
pts = numpy.array(pred)
segs = list(zip(pts[:-1], pts[1:]))
lengths = numpy.array([numpy.hypot(*(b - a)) for a, b in segs])
samples = []
for t in numpy.linspace(0, lengths.sum(), 1000):
    k = min(numpy.searchsorted(numpy.cumsum(lengths), t), len(segs) - 1)
    a, b = segs[k]
    u = (t - (numpy.cumsum(lengths)[k] - lengths[k])) / lengths[k] if lengths[k] else 0
    samples.append(a + (b - a) * u)
on = sum(1 for x, y in samples if alpha[min(int(y), alpha.shape[0] - 1), min(int(x), alpha.shape[1] - 1)] >= 128)
if on < 990:
    sys.exit(f"{on} of 1000 samples on the route")
ys, xs = numpy.nonzero(alpha)
centres = numpy.stack([xs + 0.5, ys + 0.5], axis=1)
far = 0
for c in centres[:: max(1, len(centres) // 5000)]:
    d = min(numpy.hypot(*(c - (a + (b - a) * numpy.clip(numpy.dot(c - a, b - a) / max(numpy.dot(b - a, b - a), 1e-12), 0, 1)))) for a, b in segs)
    far = max(far, d)
if far > route["line_width"] / 2 + 1.5:
    sys.exit(f"ink {far} px from the route")
print("same")
)PY";

// kRoute fits the box in 1/4096 pixel units and shifts back to whole pixels: r = 2 gives 320 x
// 160, r = 1 gives 240 x 240. Latitude grows upwards, so the highest point lies at y = m and the
// lowest at m + H. Three checks follow: vertices within 0.5 px, at least 990 of 1000 samples along
// the route on ink, which finds gaps, and sampled ink no further out than half the line width plus
// 1.5 px, which finds stray strokes.
TEST(GpsFixture, TheDrawnRouteIsThePredictedOne) {
    QC_REQUIRE_TOOL(kPython);
    if (RunCommand({kPython, "-c", "import gpxpy, numpy, PIL"}).exitCode != 0)
        GTEST_SKIP() << "python3-gpxpy, numpy or PIL not installed";
    const std::string dir = (qc::test::TestRoot() / "gps").string();
    const std::string qcscene = Tool("qcscene", "qcscene");
    ASSERT_EQ(RunCommand({qcscene, "make-fixture", "gps", dir}).exitCode, 0);
    // Route and picture are both taken for object 1 at frame 0, since kRoute holds them against
    // the same predicted points.
    const auto route = RunCommand(
        {qcscene, "gps-route", "--project", dir + "/gps.vproj", "--object", "1", "--frame", "0"});
    ASSERT_EQ(route.exitCode, 0) << route.err;
    const auto drawn = RunCommand({qcscene, "render", "--project", dir + "/gps.vproj", "--frame",
                                   "0", "--picture", "1", "--out", dir + "/route.png"});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    // Here the route JSON travels as the third argument, after the GPX file and the picture;
    // nothing is read from stdin.
    const auto compared =
        RunCommand({kPython, "-c", kRoute, dir + "/track.gpx", dir + "/route.png", route.out});
    EXPECT_EQ(compared.out, "same\n") << compared.err;
}

// The map object's picture: each pixel of the drawing area has the colour of the quadrant of
// map.png that its placement (route box 256 x 128 at a quarter of the picture) and the fit put
// there; pixels within 2 px of a quadrant border are skipped.
const char* kMap = R"PY(
import json, sys, numpy
from PIL import Image
route = json.loads(sys.argv[2])
img = numpy.asarray(Image.open(sys.argv[1]).convert("RGBA")).astype(int)
mx, my = route["margins"]; W, H = route["size"]
sx, sy = W / 256.0, H / 128.0
bx, by = 512 * sx * 0.25 - mx, 512 * sy * 0.25 - my
colours = {(True, True): (255, 0, 0), (True, False): (0, 255, 0),
           (False, True): (0, 0, 255), (False, False): (255, 255, 0)}
checked = bad = 0
for y in range(int(my), int(my + H)):
    for x in range(int(mx), int(mx + W)):
        px, py = (x + 0.5 + bx) / sx, (y + 0.5 + by) / sy
        if abs(px - 256) * sx < 2 or abs(py - 256) * sy < 2:
            continue
        want = colours[(py < 256, px < 256)]
        checked += 1
        bad += tuple(img[y, x, :3]) != want or img[y, x, 3] != 255
if checked < 1000 or bad:
    sys.exit(f"{bad} of {checked} map pixels off")
print("same")
)PY";

// In map.png's own pixels the route box starts at 512 x 0.25 = 128 and spans 128 to 384 across and
// 128 to 256 down. The drawing area should therefore be red up to column 256 and green beyond it.
// One wrong pixel fails, and so do fewer than 1000 checked ones, so a tiny area can't pass
// unexamined.
TEST(GpsFixture, TheMapLiesWhereItsPlacementPutsIt) {
    QC_REQUIRE_TOOL(kPython);
    if (RunCommand({kPython, "-c", "import numpy, PIL"}).exitCode != 0)
        GTEST_SKIP() << "numpy or PIL not installed";
    const std::string dir = (qc::test::TestRoot() / "gps").string();
    const std::string qcscene = Tool("qcscene", "qcscene");
    const auto made = RunCommand({qcscene, "make-fixture", "gps", dir});
    ASSERT_EQ(made.exitCode, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(made.out, m, std::regex("(\\d+) 42 Map"))) << made.out;
    // Supplies the margins and size from which kMap derives its scale: a drawing area 320 wide
    // gives sx = 320 / 256 = 1.25.
    const auto route = RunCommand({qcscene, "gps-route", "--project", dir + "/gps.vproj",
                                   "--object", m[1].str(), "--frame", "0"});
    ASSERT_EQ(route.exitCode, 0) << route.err;
    const auto drawn =
        RunCommand({qcscene, "render", "--project", dir + "/gps.vproj", "--frame", "0", "--picture",
                    m[1].str(), "--out", dir + "/map.png.out.png"});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const auto compared = RunCommand({kPython, "-c", kMap, dir + "/map.png.out.png", route.out});
    EXPECT_EQ(compared.out, "same\n") << compared.err;
}

} // namespace
