// The distort effect end to end: testsrc2 clips made by ffmpeg, the effect attached by qcfx,
// pictures drawn by qcscene render on the CPU and with --gl, the seed read back by python3-olefile.
#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// The size checks and the row stride in Compare depend on these matching the clips that are made.
constexpr int kW = 320, kH = 180; // the clips' size

// The "RandValue" of the distort effect's property set.
std::string StoredSeed(const std::string& project) {
    // The result is text, not numbers; the callers look for a '[' in it and compare it whole.
    return qcfxtest::StoredPropertyInts(project, "89C12802-A81A-43A0-9153-F664855D7359");
}

// Pixels away from soft edges (opaque with their eight neighbours in both pictures) and how many
// of them differ by more than the tolerance in a channel.
struct Agreement {
    // A pixel is counted at most once in each, so over never exceeds compared. Both stay zero when
    // the pictures cannot be compared.
    int compared = 0, over = 0;
};
// The height follows from the byte count: 230400 bytes at width 320 give 230400 / 4 / 320 = 180
// rows. Pictures of unequal size, or of a size that is no whole number of rows, return zero
// counts, so a caller must also demand a minimum of compared pixels or a mismatch would look like
// perfect agreement.
Agreement Compare(const std::string& a, const std::string& b, int tolerance, int width = kW) {
    Agreement r;
    const int height = int(a.size() / 4 / size_t(width));
    if (a.size() != size_t(width) * size_t(height) * 4 || b.size() != a.size())
        return r;
    // The cast to unsigned char matters where plain char is signed: a byte of 200 would otherwise
    // read as -56 and spoil both the alpha test and the differences.
    auto px = [width](const std::string& s, int x, int y, int c) {
        return int(static_cast<unsigned char>(s[(size_t(y) * width + size_t(x)) * 4 + size_t(c)]));
    };
    // The outermost rows and columns are left out because the neighbour test below reads one pixel
    // beyond the current one on each side.
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            bool solid = true;
            for (int dy = -1; dy <= 1 && solid; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    solid =
                        solid && px(a, x + dx, y + dy, 3) == 255 && px(b, x + dx, y + dy, 3) == 255;
            if (!solid)
                continue;
            ++r.compared;
            for (int c = 0; c < 4; ++c)
                if (std::abs(px(a, x, y, c) - px(b, x, y, c)) > tolerance) {
                    // Leaving the channel loop here keeps the count per pixel, even when several
                    // channels are off.
                    ++r.over;
                    break;
                }
        }
    return r;
}

} // namespace

// Each distortion type is drawn by both renderers from the same project. A small share of
// differing pixels is allowed, since resampling along sharp edges can round differently.
TEST(QcfxDistort, ProgramsAgreeWithTheProcessorOnTestsrc2) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    struct Case {
        const char* what;
        std::vector<std::string> set;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"mosaic",    {"Type=1", "Angle=3", "CellSize=20"}},
        {"fisheye",   {"Type=2", "FishEyeRadius=9000"}},
        {"swirl",     {"Type=3", "SwirlAngle=150"}},
        {"whirlpool", {"Type=11", "WhirpoolAngle=1500"}},
        {"twirl",     {"Type=12", "TwirlAngle=2000"}},
        {"polar",     {"Type=10", "PolarUseRandom=0", "PolarWidth=20"}},
        {"wave",      {"Type=5"}},
        {"zwave",     {"Type=7"}},
        {"lens",      {"Type=6", "LenseZDistance=300", "LenseRadius1=60"}},
        {"circle",    {"Type=14"}},
    };
    // clang-format on
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::vector<std::string> effect{"--effect", "CDistortEffect", "--set", "Mode=2"};
        for (const std::string& s : c.set)
            effect.insert(effect.end(), {"--set", s});
        const std::string project = At("distort" + std::to_string(i) + ".vproj");
        const int id = MakeProject(clip, project, effect);
        ASSERT_GE(id, 0) << c.what;
        const std::string cpu = Render(project, 10, id);
        const std::string gl = Render(project, 10, id, {"--gl"});
        ASSERT_EQ(cpu.size(), gl.size()) << c.what;
        // Without this, an effect that drew nothing would pass, as both renderers would agree on
        // the untouched frame.
        EXPECT_TRUE(cpu != Render(project, 10, id, {"--no-effects"})) << c.what;
        // The circle's picture is a square.
        const int width = std::string(c.what) == "circle"
                              ? int(std::lround(std::sqrt(double(cpu.size() / 4))))
                              : kW;
        // For the circle the side is the root of the pixel count, so 32400 pixels would give 180.
        // With the wrong width Compare would either return zeros or take the wrong pixels for
        // neighbours.
        const Agreement a = Compare(cpu, gl, 2, width);
        // At 320 x 180 the interior holds 318 x 178 = 56604 pixels. The floor of 2000 leaves room
        // for effects that make much of the frame transparent, yet still catches the zero counts
        // of a failed comparison.
        EXPECT_GT(a.compared, 2000) << c.what;
        // The limit is one percent in whole numbers: 56604 compared pixels allow 566 over.
        EXPECT_LE(a.over, a.compared / 100) << c.what << ": " << a.over << " of " << a.compared;
    }
}

TEST(QcfxDistort, SeedKeepsItsPatternUnlessDynamic) {
    QC_REQUIRE_TOOL("ffmpeg");
    // The first picture of testsrc2 held for 5 s.
    const std::string clip = At("still.mkv");
    // At 25 fps a duration of 0.04 s is one picture, and 124 repeats of it make 125 frames. With a
    // still source, a difference between two frames can only come from the effect.
    const auto made =
        RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=320x180:rate=25:duration=0.04", "-vf", "loop=loop=124:size=1",
                    "-pix_fmt", "bgr0", "-c:v", "ffv1", clip});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string project = At("mosaic.vproj");
    const int id = MakeProject(clip, project, {"--effect", "CDistortEffect"});
    ASSERT_GE(id, 0);
    const std::string first = Render(project, 3, id);
    ASSERT_EQ(first.size(), size_t(kW) * kH * 4);
    EXPECT_TRUE(first != Render(project, 3, id, {"--no-effects"}));
    EXPECT_TRUE(Render(project, 40, id) == first);
    const std::string again = At("mosaic-again.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    // Another frame of the resaved project is compared with the first picture, so this covers the
    // seed's survival and its independence of time together.
    EXPECT_TRUE(Render(again, 70, id) == first);
    // Reading the stored seed needs olefile; where it is not installed, the picture comparisons
    // above still stand.
    if (RunCommand({qcfxtest::kPython, "-c", "import olefile"}).exitCode == 0) {
        const std::string seed = StoredSeed(project);
        // The bracket shows that a list was really read; otherwise two empty results would count
        // as equal seeds.
        EXPECT_NE(seed.find('['), std::string::npos) << seed;
        EXPECT_EQ(StoredSeed(again), seed);
    }
    const std::string dynamic = At("mosaic-dynamic.vproj");
    const int dynamicId = MakeProject(
        clip, dynamic, {"--effect", "CDistortEffect", "--set", "Dynamic=1", "--set", "CellSize=8"});
    EXPECT_TRUE(Render(dynamic, 3, dynamicId) != Render(dynamic, 4, dynamicId));
}

// One project has its level keyed from 0 to 100, the other has the same swirl without keys. At
// frame 50 the keyed picture must be the mix of the plain frame and the full swirl.
TEST(QcfxDistort, KeyedLevelMixesWithTheSource) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string keyed = At("keyed.vproj"), full = At("full.vproj");
    const std::vector<std::string> swirl{"--effect", "CDistortEffect@0:101", "--set", "Type=3",
                                         "--set",    "SwirlAngle=200"};
    std::vector<std::string> argv{Tool("qcfx"), "make", "--clip", clip, "--frames", "125"};
    argv.insert(argv.end(), swirl.begin(), swirl.end());
    argv.insert(argv.end(), {"--keys", "TransparencyLevels=0:0,100:100", "--out", keyed});
    const auto made = RunCommand(argv);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const int id = qcfxtest::ObjectId(made.out);
    // The effect's number is parsed from the tool's output after the seven characters of "effect
    // ". It differs in use from the clip object's id: params takes the effect, Render the object.
    const int effect = std::stoi(made.out.substr(made.out.find("effect ") + 7));
    // The ids must match because the same id is used below to render from both projects.
    ASSERT_EQ(MakeProject(clip, full, swirl), id);
    const auto params = RunCommand(
        {Tool("qcfx"), "params", keyed, "--object", std::to_string(effect), "--at", "50"});
    // The line break in the searched text makes the value end there, so 50.5 or 500 would not
    // match.
    EXPECT_NE(params.out.find("TransparencyLevels=50\n"), std::string::npos) << params.out;
    const std::string mixed = Render(keyed, 50, id);
    const std::string warped = Render(full, 50, id);
    const std::string source = Render(full, 50, id, {"--no-effects"});
    ASSERT_EQ(mixed.size(), size_t(kW) * kH * 4);
    ASSERT_EQ(warped.size(), mixed.size());
    int worst = 0;
    for (size_t i = 0; i < mixed.size(); ++i) {
        const int s = static_cast<unsigned char>(source[i]);
        const int w = static_cast<unsigned char>(warped[i]);
        // Level 50 is weighed as 128 of 255, leaving 127 for the source. A source byte of 100 and
        // a swirled byte of 200 give (12700 + 25600) / 255 = 150.2, so 150 is wanted.
        const int want = int(std::nearbyint(float(s * 127 + w * 128) * (1.0f / 255)));
        worst = std::max(worst, std::abs(want - int(static_cast<unsigned char>(mixed[i]))));
    }
    EXPECT_LE(worst, 1);
}

TEST(QcfxDistort, LensDistortionDrawsAndSurvivesResaving) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("lens.vproj");
    const int id = MakeProject(clip, project,
                               {"--effect", "CLensDistortionEffect", "--set", "Distortion1=-20",
                                "--set", "Distortion2=5", "--set", "FocusMode=0"});
    ASSERT_GE(id, 0);
    const std::string bent = Render(project, 10, id);
    ASSERT_EQ(bent.size(), size_t(kW) * kH * 4);
    EXPECT_TRUE(bent != Render(project, 10, id, {"--no-effects"}));
    const std::string again = At("lens-again.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    EXPECT_TRUE(Render(again, 10, id) == bent);
    // The processor draws it: --gl gives the same picture.
    EXPECT_TRUE(Render(project, 10, id, {"--gl"}) == bent);
}
