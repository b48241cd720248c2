// Camera telemetry written as GPX: xmllint accepts the document and gpxpy reads the same
// coordinates, single-precision elevations and no times.
#include <gtest/gtest.h>

#include <cmath>

#include "GpmfTestData.h"
#include "TestEnvironment.h"
#include "formats/telemetry/GpxDocument.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"

namespace {

using namespace qc::formats;
using qc::test::RunCommand;

// Output is one line with the track count, whether a time exists and the name, then one line per
// point. repr prints enough digits to rebuild the same double, which the exact elevation check
// below needs.
const char* kRead = R"PY(
import sys, gpxpy
g = gpxpy.parse(open(sys.argv[1]))
print(len(g.tracks), g.time is not None, g.name)
for t in g.tracks:
    for s in t.segments:
        for p in s.points:
            print(repr(p.latitude), repr(p.longitude), repr(p.elevation), p.time is None)
)PY";

TEST(GpxWriteOracle, CameraTrackReadsBackInGpxpy) {
    QC_REQUIRE_TOOL("xmllint");
    QC_REQUIRE_TOOL("/usr/bin/python3");
    qc::libtest::UseTestDataFolder();
    qc::libtest::CTestProject project;
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    auto r = MyMem::TRefPtr<CResourceTelemetry>::Adopt(new CResourceTelemetry(library));
    IStreamPtr stream = MemoryStream::Create(qc::gpmftest::GpsStream(3, 500, 3));
    ASSERT_TRUE(r->LoadFromStream(stream.get(), "GX01.gopro"));
    ASSERT_TRUE(r->IsCameraTelemetry());
    const TelemetryTrackSet& set = r->GetTrackSet();
    ASSERT_EQ(set.tracks.size(), 1u);
    // Indexing segments[0] holds even for an empty path, because FillCameraTrackSet adds its one
    // segment regardless; the points are therefore checked separately.
    const TelemetrySegment& segment = set.tracks[0].segments[0];
    ASSERT_FALSE(segment.points.empty());

    const std::string path = (qc::test::TestRoot() / "camera.gpx").string();
    ASSERT_TRUE(WriteGPX(set, path));
    // Without a schema argument xmllint checks well-formedness, not the GPX vocabulary; gpxpy
    // covers the meaning.
    const auto lint = RunCommand({"xmllint", "--noout", path});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const auto read = RunCommand({"/usr/bin/python3", "-c", kRead, path});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    std::istringstream lines(read.out);
    int tracks = 0;
    std::string hasTime, name;
    // Extraction stops at whitespace, so the name has to be a single word; a second word would be
    // read as the first latitude.
    lines >> tracks >> hasTime >> name;
    EXPECT_EQ(tracks, 1);
    EXPECT_EQ(hasTime, "False"); // no metadata for a camera track
    for (const TelemetryPoint& p : segment.points) {
        double lat = 0, lon = 0, ele = 0;
        std::string noTime;
        ASSERT_TRUE(lines >> lat >> lon >> ele >> noTime);
        // Stored coordinates are normalised, so the segment's scale turns them back into degrees
        // first. 1e-9 degrees of latitude is about 0.1 mm.
        EXPECT_NEAR(lat, DenormaliseValue(p.lat, segment.latScale), 1e-9);
        EXPECT_NEAR(lon, DenormaliseValue(p.lon, segment.lonScale), 1e-9);
        // Compared exactly: the expected value is rounded to float and widened again, so the
        // written text must carry enough digits to give that same double.
        EXPECT_EQ(ele, double(float(DenormaliseValue(*p.ele, segment.eleScale))));
        EXPECT_EQ(noTime, "True");
    }

    // With metadata: only the time and the name are written.
    TelemetryTrackSet named = set;
    named.hasMetadata = true;
    named.name = "Ride";
    // Milliseconds since 1970: 1622534400 s is 18779 days plus 28800 s, hence 08:00:00 on
    // 2021-06-01.
    named.metadataTime = 1622534400000;
    named.author = "left out";
    ASSERT_TRUE(WriteGPX(named, path));
    const std::string text = qc::test::ReadFileBytes(path);
    EXPECT_NE(text.find("<metadata>"), std::string::npos);
    EXPECT_NE(text.find("<time>2021-06-01T08:00:00Z</time>"), std::string::npos);
    EXPECT_EQ(text.find("left out"), std::string::npos);
    EXPECT_EQ(RunCommand({"xmllint", "--noout", path}).exitCode, 0);
}

} // namespace
