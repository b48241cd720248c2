// The geometric effects end to end: attached by qcfx to testsrc2, drawn by qcscene render and
// compared with ffmpeg's flips and crop, the device's pictures against the CPU's, and every class
// kept through a resave.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using namespace qcfxtest;
using qc::test::RunCommand;

// Frame 10 of the clip through ffmpeg's filter chain, as BGRA bytes.
std::string Ffmpeg(const std::string& clip, const std::string& filters, const std::string& name) {
    const std::string out = At(name + ".bgra");
    const auto r = RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i", clip, "-vf",
                               "select=eq(n\\,10)," + filters + ",format=bgra", "-frames:v", "1",
                               "-f", "rawvideo", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qc::test::ReadFileBytes(out);
}

} // namespace

TEST(QcfxGeometry, FlipsEqualFfmpegOnBothPaths) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    struct Case {
        const char* direction;
        const char* filter;
    };
    for (const Case& c : {Case{"0", "vflip"}, Case{"1", "hflip"}, Case{"2", "hflip,vflip"}}) {
        const std::string project = At(std::string("flip") + c.direction + ".vproj");
        const int id = MakeProject(
            clip, project,
            {"--effect", "CFlipEffect", "--set", std::string("Direction=") + c.direction});
        const std::string theirs = Ffmpeg(clip, c.filter, "flip");
        EXPECT_EQ(Draw(project, id).bytes, theirs) << c.filter;
        const auto gl =
            RunCommand({Tool("qcscene"), "render", "--project", project, "--frame", "10",
                        "--picture", std::to_string(id), "--gl", "--out", At("flip-gl.bgra")});
        if (gl.exitCode == 3)
            continue; // no GL device here
        EXPECT_EQ(qc::test::ReadFileBytes(At("flip-gl.bgra")), theirs) << c.filter << " --gl";
    }
}

TEST(QcfxGeometry, CropBordersEqualFfmpegCropInPlace) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("crop.vproj");
    const int id = MakeProject(clip, project,
                               {"--effect", "CCropEffect", "--set", "CropMode=1", "--set",
                                "LeftX=25000", "--set", "RightX=75000"});
    const std::string theirs = Ffmpeg(clip, "crop=160:ih:80:0", "crop");
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--gl"}}) {
        const Picture ours = Draw(project, id, more);
        if (ours.bytes.empty())
            continue; // no GL device
        EXPECT_EQ(ours.w, 160);
        EXPECT_EQ(ours.x, 80 * 4096); // 25 % of the object's 320 px to the right
        ASSERT_EQ(ours.bytes.size(), theirs.size());
        EXPECT_EQ(ours.bytes, theirs) << (more.empty() ? "cpu" : "gl");
    }
}

// Each effect drawn by the device stays within 2 levels of the CPU on 99.9 % of the channel values
// where the CPU picture is opaque (the edges of turned, slanted and cut pictures are soft on one
// path and hard on the other).
TEST(QcfxGeometry, DeviceAgreesWithTheCpu) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    // (Mirror, skew and rotate are compared on smooth pictures in their unit tests: on testsrc2's
    // hard edges their CPU kernels sample up to half a pixel apart from the device.)
    const std::vector<std::vector<std::string>> effects{
        {"CFlipEffect", "Direction=2", "1"}, {"CShiftEffect", "XLevels=37", "1"},
        {"CZoomEffect", "Levels=150", "1"},  {"CResampleEffect", "Times=2", "1"},
        {"CCropEffect", "LeftX=10000", "1"}, {"CCropEffect", "CropMode=1", "1"}};
    int i = 0;
    for (const auto& e : effects) {
        const std::string project = At("device" + std::to_string(i++) + ".vproj");
        const int id = MakeProject(clip, project, {"--effect", e[0], "--set", e[1]});
        Picture cpu, device;
        if (!DrawBoth(project, id, &cpu, &device))
            GTEST_SKIP() << "no GL device";
        EXPECT_EQ(device.x, cpu.x) << e[0];
        EXPECT_LE(ShareBeyond2(cpu, device, std::stoi(e[2])), 0.001) << e[0];
    }
}

// Every class of the family keeps its parameters through a resave and draws the same.
TEST(QcfxGeometry, ProjectsRoundTripThroughResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    std::vector<std::string> argv{Tool("qcfx"), "make", "--clip", clip, "--frames", "125"};
    for (const char* effect : {"CFlipEffect", "CMirrorEffect", "CShiftEffect", "CSkewEffect",
                               "CRotateEffect", "CZoomEffect", "CResampleEffect", "CCropEffect"})
        argv.insert(argv.end(), {"--effect", effect, "--keys", "TransparencyLevels=0:90,100:70"});
    const std::string project = At("geometry-keys.vproj");
    argv.insert(argv.end(), {"--out", project});
    const auto r = RunCommand(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    ExpectResaveKeeps(project, id, At("geometry-keys-again.vproj"));
    EXPECT_NE(Render(project, 50, id), Render(project, 50, id, {"--no-effects"}));
}
