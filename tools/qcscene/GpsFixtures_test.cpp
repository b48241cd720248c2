// The GPS fixture: the points the GPS path object selects are those gpxpy reads for track 0,
// segment 1 of the file, with the same bounds and elevation extremes; saved again, the project
// dumps the same.
#include <gtest/gtest.h>

#include <regex>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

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

TEST(GpsFixture, SelectedPointsAreGpxpysSegment) {
    QC_REQUIRE_TOOL(kPython);
    if (RunCommand({kPython, "-c", "import gpxpy"}).exitCode != 0)
        GTEST_SKIP() << "python3-gpxpy not installed";
    const std::string dir = (qc::test::TestRoot() / "gps").string();
    const auto made = RunCommand({Tool("qcscene", "qcscene"), "make-fixture", "gps", dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(made.out, m, std::regex("(\\d+) 42 Walk"))) << made.out;
    const auto points = RunCommand(
        {Tool("qcscene", "qcscene"), "gps-points", "--project", dir + "/gps.vproj", "--object",
         m[1].str()});
    ASSERT_EQ(points.exitCode, 0) << points.err;
    const auto compared =
        RunCommand({kPython, "-c", kCompare, dir + "/track.gpx"}, points.out);
    EXPECT_EQ(compared.out, "same\n") << compared.err << points.out;

    // qcutil reads the same segment.
    const auto read = RunCommand({Tool("qcutil", "qcutil"), "gpx-read", dir + "/track.gpx"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const auto segment = RunCommand(
        {kPython, "-c",
         "import json,sys; d=json.load(sys.stdin); "
         "print(json.dumps({'points': d['tracks'][0]['segments'][1], 'bounds': "
         "json.loads(sys.argv[1])['bounds'], 'elevation': json.loads(sys.argv[1])['elevation']}))",
         points.out},
        read.out);
    EXPECT_EQ(RunCommand({kPython, "-c", kCompare, dir + "/track.gpx"}, segment.out).out,
              "same\n");

    const auto resaved =
        RunCommand({Tool("qcscene", "qcscene"), "resave", dir + "/gps.vproj", dir + "/again.vproj"});
    ASSERT_EQ(resaved.exitCode, 0) << resaved.err;
    const auto first = RunCommand({Tool("qcscene", "qcscene"), "dump", dir + "/gps.vproj"});
    const auto second = RunCommand({Tool("qcscene", "qcscene"), "dump", dir + "/again.vproj"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(first.out == second.out) << "the resaved project dumps otherwise";
    const auto again = RunCommand({Tool("qcscene", "qcscene"), "gps-points", "--project",
                                   dir + "/again.vproj", "--object", m[1].str()});
    EXPECT_EQ(again.out, points.out);
}

} // namespace
