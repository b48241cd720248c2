// GPX documents read by "qcutil gpx-read" and by gpxpy: the same points per segment, coordinates,
// elevations and times.
#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

std::string Qcutil() {
    return (qc::test::BinaryDir() / "tools" / "qcutil" / "qcutil").string();
}

// Compares the JSON on stdin with what gpxpy reads from the file; prints "same" or the difference.
const char* kCompare = R"PY(
import json, sys, gpxpy
ours = json.load(sys.stdin)
with open(sys.argv[1]) as f:
    g = gpxpy.parse(f)
def ms(t):
    return None if t is None else round(t.timestamp() * 1000)
def same(a, b, what):
    if len(a) != len(b):
        sys.exit(f"{what}: {len(a)} points, gpxpy {len(b)}")
    for i, (p, q) in enumerate(zip(a, b)):
        if abs(p["lat"] - q.latitude) > 1e-12 or abs(p["lon"] - q.longitude) > 1e-12:
            sys.exit(f"{what} point {i}: position {p['lat']},{p['lon']} vs {q.latitude},{q.longitude}")
        if (q.elevation is None) != ("ele" not in p) or (q.elevation is not None and abs(p["ele"] - q.elevation) > 1e-9):
            sys.exit(f"{what} point {i}: elevation {p.get('ele')} vs {q.elevation}")
        if ms(q.time) != p.get("time"):
            sys.exit(f"{what} point {i}: time {p.get('time')} vs {ms(q.time)}")
same(ours["waypoints"], g.waypoints, "waypoints")
if len(ours["routes"]) != len([r for r in g.routes if r.points]):
    sys.exit("route count")
for k, r in enumerate([r for r in g.routes if r.points]):
    same(ours["routes"][k]["points"], r.points, f"route {k}")
tracks = [[s for s in t.segments if s.points] for t in g.tracks]
tracks = [t for t in tracks if t]
if len(ours["tracks"]) != len(tracks):
    sys.exit("track count")
for k, t in enumerate(tracks):
    if len(ours["tracks"][k]["segments"]) != len(t):
        sys.exit(f"track {k}: segment count")
    for j, s in enumerate(t):
        same(ours["tracks"][k]["segments"][j], s.points, f"track {k} segment {j}")
print("same")
)PY";

// The elements between the root's opening and closing tags, which the test adds. One waypoint has
// an elevation but no time, the other a time but no elevation, so that absent values are compared
// too. The first track point has twelve decimals, which a float could not hold and which match the
// 1e-12 tolerance of the comparison. The author has a link of its own, distinct from the one of
// the metadata.
const char* kBody = R"(
<metadata><name>Fixture</name><author><name>Ann</name><link href="http://example.org/ann"/></author>
<link href="http://example.org/"><text>Home</text></link><time>2021-06-01T08:00:00Z</time></metadata>
<wpt lat="46.5" lon="7.25"><ele>1200.25</ele><name>Hut</name></wpt>
<wpt lat="46.6" lon="7.3"><time>2021-06-01T09:00:00.125Z</time></wpt>
<rte><name>Pass</name><cmt>steep</cmt><number>3</number>
 <rtept lat="46.51" lon="7.26"/><rtept lat="46.52" lon="7.27"><ele>1300</ele></rtept></rte>
<trk><name>Climb</name><trkseg>
 <trkpt lat="46.512345678901" lon="7.261234567890"><ele>1210.5</ele><time>2021-06-01T10:00:00Z</time>
  <extensions><speed>1.25</speed></extensions></trkpt>
 <trkpt lat="46.513" lon="7.262"><ele>1212</ele><time>2021-06-01T10:00:05.500Z</time>
  <velocity>1.5</velocity></trkpt>
</trkseg><trkseg>
 <trkpt lat="-33.9" lon="151.2"><time>2021-06-01T11:00:00Z</time></trkpt></trkseg></trk>)";

// The same body is wrapped in three different roots. With the GPX 1.1 namespace or none at all, it
// must read as gpxpy reads it; under the 1.0 namespace the command still succeeds but finds no
// tracks or waypoints.
TEST(GpxReadOracle, FixturesReadAsGpxpyReadsThem) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    // clang-format off
    const struct { const char* name; std::string head; bool empty; } cases[] = {
        {"ns11.gpx", "<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">", false},
        {"plain.gpx", "<gpx version=\"1.1\" creator=\"t\">", false},
        {"ns10.gpx", "<gpx version=\"1.0\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/0\">", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto path = qc::test::TestRoot() / c.name;
        // The head is a std::string so that the literals around it can be joined with +; two plain
        // character pointers could not be added.
        qc::test::WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.head +
                                           kBody + "</gpx>\n");
        const auto read = RunCommand({Qcutil(), "gpx-read", path.string()});
        ASSERT_EQ(read.exitCode, 0) << c.name << read.err;
        // The comparison with gpxpy is skipped for this case, because only the empty lists are
        // expected of it.
        if (c.empty) {
            EXPECT_NE(read.out.find("\"tracks\":[]"), std::string::npos) << read.out;
            EXPECT_NE(read.out.find("\"waypoints\":[]"), std::string::npos) << read.out;
            continue;
        }
        // The script drops gpxpy's routes, segments and tracks without points before it counts, so
        // only parts that hold points must agree. A missing time or elevation has to be missing on
        // both sides: a default of 0 in our output would count as a difference.
        const auto compared =
            RunCommand({"/usr/bin/python3", "-c", kCompare, path.string()}, read.out);
        EXPECT_EQ(compared.exitCode, 0) << c.name << ": " << compared.err;
        EXPECT_EQ(compared.out, "same\n") << c.name;
        // This is the metadata's own link, address and text joined by a space, and not the one
        // nested in the author.
        EXPECT_NE(read.out.find("\"link\":\"http://example.org/ Home\""), std::string::npos);
        EXPECT_NE(read.out.find("\"author\":\"Ann\""), std::string::npos);
        // The fixture holds both elevations and times and gives 3; the document in BadDocuments
        // that has an elevation but no time gives 1.
        EXPECT_NE(read.out.find("\"dataFlags\":3"), std::string::npos);
    }
    // The first fixture is still on disk after the loop and is read again for texts that the
    // comparison does not cover: the route's comment and number joined as "steep, 3", and the
    // content of a point's extensions without its tags.
    const auto ns11 =
        RunCommand({Qcutil(), "gpx-read", (qc::test::TestRoot() / "ns11.gpx").string()});
    EXPECT_NE(ns11.out.find("\"#text\":\"steep, 3\""), std::string::npos) << ns11.out;
    EXPECT_NE(ns11.out.find("\"extensions\":\"1.25\""), std::string::npos);
}

// The cases differ in severity: a malformed fraction of a second and an unclosed root each refuse
// the whole document with exit code 1, while an elevation that is no number only reads as 0.
TEST(GpxReadOracle, BadDocuments) {
    const auto path = qc::test::TestRoot() / "bad.gpx";
    qc::test::WriteFileBytes(path, "<gpx><wpt lat=\"1\" lon=\"2\"><time>2020-01-01T00:00:00.x12Z"
                                   "</time></wpt></gpx>");
    EXPECT_EQ(RunCommand({Qcutil(), "gpx-read", path.string()}).exitCode, 1);
    qc::test::WriteFileBytes(path, "<gpx>");
    EXPECT_EQ(RunCommand({Qcutil(), "gpx-read", path.string()}).exitCode, 1);
    qc::test::WriteFileBytes(path, "<gpx><wpt lat=\"1\" lon=\"2\"><ele>abc</ele></wpt></gpx>");
    const auto abc = RunCommand({Qcutil(), "gpx-read", path.string()});
    // The point survives with an elevation of 0, and the flags below still count that elevation as
    // present.
    EXPECT_NE(abc.out.find("\"ele\":0"), std::string::npos) << abc.out;
    EXPECT_NE(abc.out.find("\"dataFlags\":1"), std::string::npos);
}

} // namespace
