// Text effects on the text fixture end to end: qcscene make-fixture text-abc, effects attached by
// qcfx make --in, frames drawn by qcscene render --project and measured by ImageMagick's trim,
// stored trees read back by qcstore.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using namespace qcfxtest;
using qc::test::RunCommand;

constexpr int kWidth = 480, kHeight = 120;

std::string Fixture() {
    const auto r = RunCommand({Tool("qcscene"), "make-fixture", "text-abc", At("")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return At("text-abc.vproj");
}

std::string WithEffect(const std::string& name, const std::vector<std::string>& settings) {
    std::vector<std::string> argv{Tool("qcfx"), "make",     "--in", Fixture(), "--object",
                                  "1",          "--effect", name,   "--out",   At(name + ".vproj")};
    for (const std::string& s : settings)
        argv.insert(argv.end(), {"--set", s});
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return At(name + ".vproj");
}

// Columns holding dark ink, grouped into runs separated by blank columns.
std::vector<std::pair<int, int>> InkRuns(const std::string& bgra) {
    std::vector<std::pair<int, int>> runs;
    if (bgra.size() != std::size_t(kWidth) * kHeight * 4)
        return runs;
    bool inRun = false;
    for (int x = 0; x < kWidth; ++x) {
        bool ink = false;
        for (int y = 0; y < kHeight && !ink; ++y)
            ink = std::uint8_t(bgra[(std::size_t(y) * kWidth + x) * 4 + 1]) < 128;
        if (ink && !inRun)
            runs.push_back({x, x});
        if (ink)
            runs.back().second = x;
        inRun = ink;
    }
    return runs;
}

// ImageMagick's trim box "WxH+X+Y" of a PNG frame.
std::string TrimBox(const std::string& png) {
    const auto r =
        RunCommand({"/bin/sh", "-c", "convert '" + png + "' -fuzz 50% -trim -format '%@' info:"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

std::string RenderPng(const std::string& project, int frame, const std::string& name) {
    const std::string out = At(name + ".png");
    const auto r = RunCommand({Tool("qcscene"), "render", "--project", project, "--frame",
                               std::to_string(frame), "--out", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

TEST(QcfxText, RecolouringShowsTheFirstHalfAtTheMiddleFrame) {
    if (RunCommand({"/bin/sh", "-c", "command -v convert"}).exitCode != 0)
        GTEST_SKIP() << "ImageMagick not installed";
    const std::string project = WithEffect("CRecoloringTextEffect", {});
    const auto full = InkRuns(Render(project, 100, -1));
    ASSERT_EQ(full.size(), 10u); // one run per capital
    const auto half = InkRuns(Render(project, 50, -1));
    ASSERT_FALSE(half.empty());
    EXPECT_EQ(half.front().first, full[0].first);
    EXPECT_EQ(half.back().second, full[4].second);
    EXPECT_TRUE(InkRuns(Render(project, 0, -1)).empty());
    // The trim box of the middle frame spans A to E, that of the last frame A to J.
    const std::string mid = TrimBox(RenderPng(project, 50, "mid"));
    const std::string last = TrimBox(RenderPng(project, 100, "last"));
    const int midWidth = std::stoi(mid.substr(0, mid.find('x')));
    const int lastWidth = std::stoi(last.substr(0, last.find('x')));
    EXPECT_EQ(midWidth, full[4].second - full[0].first + 1) << mid;
    EXPECT_EQ(lastWidth, full[9].second - full[0].first + 1) << last;
}

TEST(QcfxText, EffectsAndTheirSeedsSurviveResave) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> effects = {
        {"CRecoloringTextEffect", {"TextEffectCommon_Directly=2"}},
        {"CShiftPositionTextEffect", {"TextEffectCommon_Directly=2", "TextEffectMove_Offset=2"}},
        {"CGlyphFXTextEffect", {"TextEffectCommon_Directly=2"}},
        {"CScrollTextEffect", {"TextShiftModeY=1"}},
    };
    for (const auto& [name, settings] : effects) {
        SCOPED_TRACE(name);
        const std::string project = WithEffect(name, settings);
        const std::string again = At(name + "-re.vproj");
        const auto r = RunCommand({Tool("qcscene"), "resave", project, again});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The seed is stored as an unsigned 32-bit value in the text effect section, and the
        // resaved tree is the same, time stamps aside.
        const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
        const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
        ASSERT_EQ(d1.exitCode, 0) << d1.err;
        EXPECT_NE(
            d1.out.find("section {43DEA78B-EF8D-40CA-8135-7DF2E622CE9B}\n    RandValue (0x0013)"),
            std::string::npos);
        EXPECT_EQ(WithoutTimeStamps(d1.out), WithoutTimeStamps(d2.out));
        const std::string before = Render(project, 40, -1);
        EXPECT_EQ(Render(again, 40, -1), before);
        // The effect changes the frame.
        EXPECT_NE(before, Render(Fixture(), 40, -1));
    }
}

TEST(QcfxText, ScrollRunsTheTextThroughItsBox) {
    const std::string project = WithEffect("CScrollTextEffect", {});
    // The box is fitted to the text: one box width to the right the text is out of sight, at the
    // middle it stands in its place.
    EXPECT_TRUE(InkRuns(Render(project, 0, -1)).empty());
    EXPECT_TRUE(InkRuns(Render(project, 100, -1)).empty());
    EXPECT_EQ(InkRuns(Render(project, 50, -1)).size(), 10u);
}

} // namespace
