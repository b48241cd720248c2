// Drawn charts through the frame path: each fixture's picture against the renderer's layout (a
// numpy check) with the Y labels read back by tesseract, and a resaved chart drawing the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

struct Drawn {
    std::string dir, project, picture, layout;
    int width = 0, height = 0;
};

// Makes the fixture, renders the chart's picture at frame 0 and writes its layout.
Drawn Draw(const std::string& fixture) {
    Drawn d;
    d.dir = (qc::test::TestRoot() / ("chart-" + fixture)).string();
    const auto made = RunCommand({Qcscene(), "make-fixture", fixture, d.dir});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    const std::string id = made.out.substr(0, made.out.find(' '));
    d.project = d.dir + "/" + fixture + ".vproj";
    d.picture = d.dir + "/picture.bgra";
    const auto rendered = RunCommand({Qcscene(), "render", "--project", d.project, "--frame", "0",
                                      "--picture", id, "--out", d.picture});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    std::istringstream(rendered.out) >> d.width >> d.height;
    const auto layout =
        RunCommand({Qcscene(), "chart-layout", "--project", d.project, "--object", id});
    EXPECT_EQ(layout.exitCode, 0) << layout.err;
    d.layout = d.dir + "/layout.json";
    std::ofstream(d.layout) << layout.out;
    return d;
}

TEST(ChartRenderOracle, PicturesAgreeWithTheLayout) {
    QC_REQUIRE_TOOL("python3");
    QC_REQUIRE_TOOL("tesseract");
    const std::string oracle = (qc::test::SourceDir() / "tools/qcscene/chart_oracle.py").string();
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"chart-bar3", {"bar3", "legend", "labels"}},
        {"chart-line", {"line", "legend"}},
        {"chart-stacked", {"stacked", "legend"}},
        {"chart-area", {"legend"}},
        {"chart-pie", {"pie"}},
        {"chart-doughnut", {"pie"}},
    };
    for (const auto& [fixture, checks] : cases) {
        SCOPED_TRACE(fixture);
        const Drawn d = Draw(fixture);
        ASSERT_EQ(d.width, 320);
        for (const char* check : checks) {
            const auto run = RunCommand({"/usr/bin/python3", oracle, check, d.picture,
                                         std::to_string(d.width), std::to_string(d.height),
                                         d.layout});
            EXPECT_EQ(run.exitCode, 0) << check << ": " << run.out << run.err;
        }
    }
}

TEST(ChartRenderOracle, ResavedChartDrawsTheSameBytes) {
    const std::string dir = (qc::test::TestRoot() / "chart-resave").string();
    ASSERT_EQ(RunCommand({Qcscene(), "make-fixture", "chart-full", dir}).exitCode, 0);
    ASSERT_EQ(RunCommand({Qcscene(), "resave", dir + "/chart-full.vproj", dir + "/again.vproj"})
                  .exitCode,
              0);
    for (const char* name : {"chart-full", "again"}) {
        const auto r = RunCommand({Qcscene(), "render", "--project", dir + "/" + name + ".vproj",
                                   "--frame", "0", "--out", dir + "/" + name + ".bgra"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::string first = qc::test::ReadFileBytes(dir + "/chart-full.bgra");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, qc::test::ReadFileBytes(dir + "/again.bgra"));
    EXPECT_EQ(RunCommand({Qcscene(), "dump", dir + "/chart-full.vproj"}).out,
              RunCommand({Qcscene(), "dump", dir + "/again.vproj"}).out);
}

} // namespace
