// Drawn charts through the frame path: each fixture's picture against the renderer's layout (a
// numpy check) with the Y labels read back by tesseract, and a resaved chart drawing the same
// bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

// What Draw hands to the checks: paths inside dir and the picture's size in pixels. The size stays
// 0 x 0 when the render prints no numbers.
struct Drawn {
    std::string dir, project, picture, layout;
    int width = 0, height = 0;
};

// Makes the fixture, renders the chart's picture at frame 0 and writes its layout.
Drawn Draw(const std::string& fixture) {
    Drawn d;
    // The picture and layout files have fixed names, so each fixture needs its own directory to
    // keep one drawing from overwriting another.
    d.dir = (qc::test::TestRoot() / ("chart-" + fixture)).string();
    const auto made = RunCommand({Qcscene(), "make-fixture", fixture, d.dir});
    // GoogleTest's ASSERT macros need a function that returns void, so Draw records a failure and
    // carries on. The caller's width check then stops the test if no picture came out.
    EXPECT_EQ(made.exitCode, 0) << made.err;
    // The id is the text before the first space, so output starting "12 Name" gives "12". It stays
    // a string because it is passed on as a command argument.
    const std::string id = made.out.substr(0, made.out.find(' '));
    d.project = d.dir + "/" + fixture + ".vproj";
    d.picture = d.dir + "/picture.bgra";
    const auto rendered = RunCommand({Qcscene(), "render", "--project", d.project, "--frame", "0",
                                      "--picture", id, "--out", d.picture});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    // The render's output starts with the width and the height. They are kept because the checking
    // script takes the size as arguments beside the picture's path.
    std::istringstream(rendered.out) >> d.width >> d.height;
    const auto layout =
        RunCommand({Qcscene(), "chart-layout", "--project", d.project, "--object", id});
    EXPECT_EQ(layout.exitCode, 0) << layout.err;
    d.layout = d.dir + "/layout.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(d.layout) << layout.out;
    return d;
}

TEST(ChartRenderOracle, PicturesAgreeWithTheLayout) {
    QC_REQUIRE_TOOL("python3");
    QC_REQUIRE_TOOL("tesseract");
    const std::string oracle = (qc::test::SourceDir() / "tools/qcscene/chart_oracle.py").string();
    // Each fixture names the script checks that apply to it: the 3D bars take three, the area
    // chart takes just the legend, and pie and doughnut share one.
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"chart-bar3", {"bar3", "legend", "labels"}},
        {"chart-line", {"line", "legend"}},
        {"chart-stacked", {"stacked", "legend"}},
        {"chart-area", {"legend"}},
        {"chart-pie", {"pie"}},
        {"chart-doughnut", {"pie"}},
        {"chart-pie-labels", {"pointlabels"}},
        {"chart-funnel-labels", {"pointlabels"}},
        {"chart-point-labels", {"pointlabels"}},
    };
    for (const auto& [fixture, checks] : cases) {
        SCOPED_TRACE(fixture);
        const Drawn d = Draw(fixture);
        // This must hold before the script runs, since the same width is passed to it. A failure
        // ends the whole test, including the fixtures still to come.
        ASSERT_EQ(d.width, 320);
        for (const char* check : checks) {
            const auto run =
                RunCommand({"/usr/bin/python3", oracle, check, d.picture, std::to_string(d.width),
                            std::to_string(d.height), d.layout});
            // The script's exit code is the verdict. EXPECT lets the remaining checks run after a
            // failure, and the script's own output explains it.
            EXPECT_EQ(run.exitCode, 0) << check << ": " << run.out << run.err;
        }
    }
}

TEST(ChartBuildDump, TheKitTreeInCallOrder) {
    const std::string dir = (qc::test::TestRoot() / "chart-dump").string();
    const auto made = RunCommand({Qcscene(), "make-fixture", "chart-bar3", dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string id = made.out.substr(0, made.out.find(' '));
    const auto dump = RunCommand({Qcscene(), "chart-build", "--project", dir + "/chart-bar3.vproj",
                                  "--object", id, "--dump-kit"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string& t = dump.out;
    // The content's diagram before its series, the series' points before its style, in order.
    const auto at = [&](const char* text, std::size_t from = 0) { return t.find(text, from); };
    // An absent text gives npos, the largest size_t value, so a missing left side cannot satisfy
    // the EXPECT_LT comparisons below. The start of the dump is shown on failure.
    ASSERT_NE(at("+ Diagrams <- Diagram2D"), std::string::npos) << t.substr(0, 400);
    EXPECT_LT(at("+ Diagrams <- Diagram2D"), at("+ Series <- Series"));
    const std::size_t points = at("+ Points <- SeriesPoint");
    EXPECT_LT(points, at("+ Style <- BarSeriesStyle"));
    EXPECT_NE(at("BarWidth = 0.6"), std::string::npos);
    // The newline in each search text keeps "Value1 = 1" from matching a longer number such as 10
    // or 1.5.
    std::size_t v1 = at("Value1 = 1\n"), v2 = at("Value1 = 2\n"), v4 = at("Value1 = 4\n");
    EXPECT_TRUE(v1 < v2 && v2 < v4) << "the points in order";
    // The Y axis's range as the fixture sets it: 0 and 0 + 5.
    EXPECT_NE(at("MinValue = 0\n"), std::string::npos);
    EXPECT_NE(at("MaxValue = 5\n"), std::string::npos);
    // Not a chart: refused.
    EXPECT_NE(RunCommand({Qcscene(), "chart-build", "--project", dir + "/chart-bar3.vproj",
                          "--object", "999", "--dump-kit"})
                  .exitCode,
              0);
}

TEST(ChartRenderOracle, ResavedChartDrawsTheSameBytes) {
    const std::string dir = (qc::test::TestRoot() / "chart-resave").string();
    ASSERT_EQ(RunCommand({Qcscene(), "make-fixture", "chart-full", dir}).exitCode, 0);
    ASSERT_EQ(
        RunCommand({Qcscene(), "resave", dir + "/chart-full.vproj", dir + "/again.vproj"}).exitCode,
        0);
    for (const char* name : {"chart-full", "again"}) {
        const auto r = RunCommand({Qcscene(), "render", "--project", dir + "/" + name + ".vproj",
                                   "--frame", "0", "--out", dir + "/" + name + ".bgra"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::string first = qc::test::ReadFileBytes(dir + "/chart-full.bgra");
    // Two empty reads would compare equal, so the first picture must hold data for the next
    // comparison to mean anything.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, qc::test::ReadFileBytes(dir + "/again.bgra"));
    // The pixels cover what frame 0 shows; the dumps also catch a changed setting that leaves that
    // frame's picture the same.
    EXPECT_EQ(RunCommand({Qcscene(), "dump", dir + "/chart-full.vproj"}).out,
              RunCommand({Qcscene(), "dump", dir + "/again.vproj"}).out);
}

} // namespace
