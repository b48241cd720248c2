// The glitch and TV effects end to end: testsrc2 clips made by ffmpeg, the effects attached by
// qcfx, pictures drawn by qcscene render before and after qcscene resave, the glitch seeds read
// back by python3-olefile.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;
using qcfxtest::At;
using qcfxtest::MakeClip;
using qcfxtest::MakeProject;
using qcfxtest::Render;
using qcfxtest::Tool;

constexpr int kW = 320, kH = 180;

// The three "RandValue" seeds of the glitch effect's property set.
std::string StoredSeeds(const std::string& project) {
    return qcfxtest::StoredPropertyInts(project, "A14E2763-ECA4-4708-B74C-C5EB88090089");
}

TEST(QcfxSignal, GlitchFramesSurviveResavingAndDifferBetweenEffects) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::vector<std::string> effect{"--effect",    "CGlitchEffect", "--set",
                                          "UseStage2=1", "--set",         "StageEffectType2=1"};
    const std::string a = At("glitch-a.vproj"), b = At("glitch-b.vproj");
    const int id = MakeProject(clip, a, effect);
    ASSERT_GE(id, 0);
    ASSERT_EQ(MakeProject(clip, b, effect), id);
    const std::string again = At("glitch-a2.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", a, again}).exitCode, 0);
    const std::string plain = Render(a, 30, id, {"--no-effects"});
    bool differs = false;
    for (int frame : {5, 30, 77}) {
        const std::string first = Render(a, frame, id);
        ASSERT_EQ(first.size(), size_t(kW) * kH * 4);
        EXPECT_TRUE(first == Render(again, frame, id)) << "frame " << frame;
        EXPECT_TRUE(first == Render(a, frame, id)) << "the same frame twice";
        differs = differs || first != Render(b, frame, id);
        if (frame == 30) {
            EXPECT_TRUE(first != plain);
        }
    }
    EXPECT_TRUE(differs) << "effects made at different times glitch differently";
    if (RunCommand({qcfxtest::kPython, "-c", "import olefile"}).exitCode == 0) {
        const std::string seeds = StoredSeeds(a);
        EXPECT_NE(seeds.find(','), std::string::npos) << seeds;
        EXPECT_EQ(StoredSeeds(again), seeds);
        EXPECT_NE(StoredSeeds(b), seeds);
    }
}

TEST(QcfxSignal, TvEffectsDrawThroughTheProgram) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("alpha");
    // A broken TV that neither rolls nor shows a band draws the source itself.
    const std::string still = At("broken.vproj");
    const int id = MakeProject(
        clip, still,
        {"--effect", "CBrokenTVEffect", "--set", "ScrollingStep=0", "--set", "NoiseHeight=0"});
    ASSERT_GE(id, 0);
    const std::string source = Render(still, 20, id, {"--no-effects"});
    EXPECT_TRUE(Render(still, 20, id) == source);
    // A rolling one moves the picture by 30 rows a frame (frame 2: 60 rows).
    const std::string rolling = At("rolling.vproj");
    ASSERT_EQ(MakeProject(clip, rolling, {"--effect", "CBrokenTVEffect", "--set", "NoiseHeight=0"}),
              id);
    const std::string rolled = Render(rolling, 2, id);
    const std::string frame2 = Render(rolling, 2, id, {"--no-effects"});
    ASSERT_EQ(rolled.size(), size_t(kW) * kH * 4);
    const size_t row = size_t(kW) * 4;
    EXPECT_TRUE(rolled.substr(60 * row, 10 * row) == frame2.substr(0, 10 * row) ||
                rolled.substr(0, 10 * row) == frame2.substr(60 * row, 10 * row));
    // The stereogram is opaque on a clip with transparency.
    const std::string dots = At("dots.vproj");
    ASSERT_EQ(MakeProject(clip, dots, {"--effect", "CRandomDotStereoTVEffect"}), id);
    const std::string stereo = Render(dots, 5, id);
    ASSERT_EQ(stereo.size(), size_t(kW) * kH * 4);
    int transparent = 0;
    for (size_t i = 3; i < stereo.size(); i += 4)
        transparent += static_cast<unsigned char>(stereo[i]) != 255;
    EXPECT_EQ(transparent, 0);
    // Noise and aging draw every frame anew.
    for (const char* cls : {"CRndmTVEffect", "CAgingTVEffect"}) {
        const std::string p = At(std::string(cls) + ".vproj");
        ASSERT_EQ(MakeProject(clip, p, {"--effect", cls}), id) << cls;
        EXPECT_TRUE(Render(p, 5, id) != Render(p, 5, id, {"--no-effects"})) << cls;
    }
}

} // namespace
