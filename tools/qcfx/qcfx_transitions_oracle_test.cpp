// The transitions through the tools: each class made on a clip by qcfx, resaved by qcscene, drawn
// the same before and after, its stored tree unchanged.
#include "QcfxTestSupport.h"

using namespace qcfxtest;

TEST(QcfxTransitions, EveryClassRoundTripsThroughResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::vector<std::vector<std::string>> effects = {
        {"CChessEffect", "--set", "CellWidth=40"},
        {"CWipeEffect", "--set", "ModeType=2", "--set", "ModeCenter=1305"},
        {"CPushEffect", "--set", "ModeType=1", "--set", "GradientLength=0"},
        {"CMosaicEffect", "--set", "ModeType=3113"},
        {"CSwingEffect"},
        {"CPageTurnEffect", "--set", "PTE_Mode=1"},
        {"CDiffuseFXEffect", "--set", "ModeType=3"},
        {"CFadeFXEffect", "--set", "ModeType=10"},
    };
    for (const auto& effect : effects) {
        SCOPED_TRACE(effect.front());
        const std::string project = At("t.vproj"), again = At("t2.vproj");
        std::vector<std::string> argv{Tool("qcfx"), "make",  "--clip", clip,      "--frames",
                                      "50",         "--out", project,  "--effect"};
        argv.insert(argv.end(), effect.begin(), effect.end());
        const auto r = RunCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const int id = ObjectId(r.out);
        ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
        const std::string before = Render(project, 20, id), after = Render(again, 20, id);
        ASSERT_FALSE(before.empty());
        // The diffuse pattern follows the clock: only its size is compared.
        if (effect.front() == "CDiffuseFXEffect")
            EXPECT_EQ(before.size(), after.size());
        else
            EXPECT_EQ(before, after);
        const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
        const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
        ASSERT_EQ(d1.exitCode, 0) << d1.err;
        EXPECT_EQ(WithoutTimeStamps(d1.out), WithoutTimeStamps(d2.out));
        // Part of the object is shown and part not, two fifths into the effect.
        int hidden = 0, shown = 0;
        for (std::size_t i = 3; i < before.size(); i += 4)
            (std::uint8_t(before[i]) == 0 ? hidden : shown) += 1;
        EXPECT_GT(hidden, 0);
        EXPECT_GT(shown, 0);
    }
}
