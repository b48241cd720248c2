// The telemetry export of the resources pane judged by gpxpy: camera telemetry chosen for export
// becomes a GPX document whose points are the track's.
#include <gtest/gtest.h>

#include <sstream>

#include "TestEnvironment.h"
#include "formats/telemetry/GpmfTestData.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/resourcespane/ResourceCommands.h"

namespace {

using namespace qc;
using qc::test::RunCommand;

// Counts the points over all tracks and segments. A document that gpxpy can't parse raises an
// exception, so the interpreter exits with a non-zero code.
const char* kCount = R"PY(
import sys, gpxpy
g = gpxpy.parse(open(sys.argv[1]))
print(sum(len(s.points) for t in g.tracks for s in t.segments))
)PY";

TEST(ResourceExportsOracle, CameraTelemetryExportsAsGpxThatGpxpyReads) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    wk::test::Harness h;
    libtest::UseTestDataFolder();
    libtest::CTestProject project;
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    auto r = MyMem::TRefPtr<formats::CResourceTelemetry>::Adopt(
        new formats::CResourceTelemetry(library));
    IStreamPtr stream = MemoryStream::Create(gpmftest::GpsStream(3, 500, 3));
    ASSERT_TRUE(r->LoadFromStream(stream.get(), "GX01.gopro"));
    ASSERT_TRUE(r->IsCameraTelemetry());
    // Only the first segment of the first track is counted, while the script sums all of them, so
    // the final comparison also requires that no other segment adds points.
    const std::size_t points = r->GetTrackSet().tracks.at(0).segments.at(0).points.size();
    // Without this check an export with no points at all would pass.
    ASSERT_GT(points, 0u);
    const std::string path = (test::TestRoot() / "camera_export.gpx").string();
    // The answer has to be queued before the export, which opens the file dialog and waits for its
    // result.
    wk::ModalAnswers::Get().QueueFileAnswer({{path}});
    ASSERT_TRUE(ui::ExportResourceTelemetry(ResourceObjectRef(r.Get())));
    const auto read = RunCommand({"/usr/bin/python3", "-c", kCount, path});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // stoul stops at the newline that print adds.
    EXPECT_EQ(std::stoul(read.out), points);
}

} // namespace
