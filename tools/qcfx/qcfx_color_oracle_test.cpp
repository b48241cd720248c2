// The per-pixel colour effects end to end: attached by qcfx to testsrc2, drawn by qcscene render,
// checked against numpy models of their tables (color_oracle.py) and --gl against the CPU; every
// class keeps its parameters through a resave.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using namespace qcfxtest;
using qc::test::RunCommand;

// As ExpectModels, through the colour models.
void ExpectColourModels(const std::vector<ToneCheck>& checks) {
    // One clip serves all the checks, so the single source picture rendered in the first pass is
    // valid for the later ones too.
    const std::string clip = MakeClip("alpha");
    // The loop builds one command line for the script: the source picture with its size, then one
    // group per check holding a name, a picture and its numbers, with the groups parted by "--".
    std::vector<std::string> argv{kPython,
                                  (qc::test::SourceDir() / "tools/qcfx/color_oracle.py").string()};
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const ToneCheck& c = checks[i];
        const std::string project = At("colour" + std::to_string(i) + ".vproj");
        const int id = MakeProject(clip, project, c.effect);
        // The source goes in once, ahead of the first group. Later passes add only the separator,
        // so the order of these two branches fixes the layout the script receives.
        if (i == 0)
            argv.insert(argv.end(),
                        {RenderFile(project, id, "csource", {"--no-effects"}), "320", "180"});
        else
            argv.push_back("--");
        const std::string result = RenderFile(project, id, "cresult" + std::to_string(i));
        // "gl" is a marker of this helper and is not passed on. It becomes a "near" group that
        // sets the --gl picture beside the CPU picture of the same project, so check 0 gives
        // "near", cgl0, cresult0, 2, 1.
        if (std::string(c.model) == "gl")
            argv.insert(argv.end(),
                        {"near", RenderFile(project, id, "cgl" + std::to_string(i), {"--gl"}),
                         result, "2", "1"});
        else
            argv.insert(argv.end(), {c.model, result});
        // The check's own numbers close its group. The second solarize entry of the table test, at
        // index 4, ends up as "solarize", cresult4, 1, 90.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
    }
    // The script runs once for the whole list, so a non-zero exit fails the list as a whole and
    // its printed output has to tell which check was off.
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// The numbers beside a model must mirror the effect's settings, as Levels=7 does with {"7"}.
// Entries without --set pin the effect's defaults instead: posterize expects 2, solarize mode 0
// with level 128. Changing such a default breaks the test although the drawing is right.
TEST(QcfxColour, TableEffectsEqualTheirModels) {
    QC_REQUIRE_NUMPY();
    ExpectColourModels({
        {{"--effect", "CNegativeEffect"}, "negative", {}},
        {{"--effect", "CPosterizeEffect"}, "posterize", {"2"}},
        {{"--effect", "CPosterizeEffect", "--set", "Levels=7"}, "posterize", {"7"}},
        {{"--effect", "CSolarizeEffect"}, "solarize", {"0", "128"}},
        {{"--effect", "CSolarizeEffect", "--set", "SolarizeMode=1", "--set", "Levels=90"},
         "solarize",
         {"1", "90"}},
        {{"--effect", "CParabolizeEffect"}, "parabolize", {"0"}},
        {{"--effect", "CParabolizeEffect", "--set", "ParabolizeMode=1"}, "parabolize", {"1"}},
        {{"--effect", "CInverseEffect", "--set", "Levels=100"}, "inverse", {"100"}},
        {{"--effect", "CTemperatureEffect", "--set", "Levels=255"}, "temperature", {"255"}},
        {{"--effect", "CTemperatureEffect", "--set", "Levels=-77"}, "temperature", {"-77"}},
    });
}

// The arguments are the mode first and the level second. Entries without --set rely on the
// defaults, 2 and 34 for sepia, 2 and 128 for black and white.
TEST(QcfxColour, GreyEffectsEqualTheirModels) {
    QC_REQUIRE_NUMPY();
    ExpectColourModels({
        {{"--effect", "CSepiaEffect"}, "sepia", {"2", "34"}},
        {{"--effect", "CSepiaEffect", "--set", "GrayscaleMode=0", "--set", "Levels=0"},
         "sepia",
         {"0", "0"}},
        {{"--effect", "CBlackAndWhiteEffect"}, "blackwhite", {"2", "128"}},
        {{"--effect", "CBlackAndWhiteEffect", "--set", "GrayscaleMode=1", "--set", "Levels=60"},
         "blackwhite",
         {"1", "60"}},
        {{"--effect", "CThresholdEffect"}, "threshold", {}},
    });
}

// These entries carry no numbers because both pictures come from the same project; a setting such
// as Levels=5 reaches both renderers by itself.
TEST(QcfxColour, OpenGLAgreesOnTheTableEffects) {
    QC_REQUIRE_NUMPY();
    ExpectColourModels({
        {{"--effect", "CNegativeEffect"}, "gl", {}},
        {{"--effect", "CPosterizeEffect", "--set", "Levels=5"}, "gl", {}},
        {{"--effect", "CSolarizeEffect"}, "gl", {}},
        {{"--effect", "CParabolizeEffect"}, "gl", {}},
        {{"--effect", "CInverseEffect"}, "gl", {}},
    });
}

// The dual tone and hue/saturation/value effects have no model entry in the tests above, so here
// they are held only to agreement between the two renderers.
TEST(QcfxColour, OpenGLAgreesOnTheGreyAndToneEffects) {
    QC_REQUIRE_NUMPY();
    ExpectColourModels({
        {{"--effect", "CSepiaEffect"}, "gl", {}},
        {{"--effect", "CTemperatureEffect"}, "gl", {}},
        {{"--effect", "CThresholdEffect"}, "gl", {}},
        {{"--effect", "CBlackAndWhiteEffect"}, "gl", {}},
        {{"--effect", "CDualToneEffect"}, "gl", {}},
        {{"--effect", "CHueSaturationValueEffect", "--set", "SLevels=60"}, "gl", {}},
    });
}

// Every class of the family keeps its parameters through a resave, and draws the same. (The user
// LUT effect is left out: without a stored identifier its "LUT" choice reads back as -1.)
TEST(QcfxColour, ProjectsRoundTripThroughResave) {
    // All sixteen effects are stacked on one clip in one project, so a single resave covers the
    // family.
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    std::vector<std::string> argv{Tool("qcfx"), "make", "--clip", clip, "--frames", "125"};
    for (const char* effect :
         {"CHueSaturationLigthnessEffect", "CHueSaturationValueEffect", "CInverseEffect",
          "CLUTEffect2", "CNegativeEffect", "CParabolizeEffect", "CPosterizeEffect",
          "CReduceBitsEffect", "CSepiaEffect", "CSolarizeEffect", "CTemperatureEffect",
          "CThresholdEffect", "CBlackAndWhiteEffect", "CYUVEffect", "CColorGradingEffect",
          "CDualToneEffect"})
        argv.insert(argv.end(), {"--effect", effect, "--keys", "TransparencyLevels=0:90,100:70"});
    const std::string project = At("colour-keys.vproj");
    argv.insert(argv.end(), {"--out", project});
    const auto r = RunCommand(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    ExpectResaveKeeps(project, id, At("colour-keys-again.vproj"));
    // Frame 50 lies between the keys at 0 and 100. The comparison with --no-effects makes sure
    // that the stack changes the picture, since a resave of effects that draw nothing would prove
    // little.
    EXPECT_NE(Render(project, 50, id), Render(project, 50, id, {"--no-effects"}));
}

} // namespace
