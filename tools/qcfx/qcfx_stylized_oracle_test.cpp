// The stylised effects through the tools: the GPU-only pictures drawn by qcscene render --gl
// against reviewed pictures, the paint brush's strokes kept through a resave, and the background
// blur drawing its own copy behind a frame.
//
// The reviewed pictures tools/qcfx/golden/stylized-<ID>.png were made once by:
//   ffmpeg -f lavfi -i testsrc2=size=320x180:rate=25:duration=5 -pix_fmt bgr0 -c:v ffv1 clip.mkv
//   qcfx make --clip clip.mkv --size 320x180 --frames 125 --tick-clock 1234 --effect ID SETS
//        --out p.vproj   (one line; SETS below)
//   qcscene render --project p.vproj --frame 10 --picture 1 --gl --out r.bgra
//   convert -size 320x180 -depth 8 bgra:r.bgra -alpha off golden/stylized-ID.png
// with SETS "--set MatrixStart0=0 --set MatrixStart1=0 --set MatrixStart2=0" for 1614,
// "--set Levels=40" for 1509 and "--set Levels=50" for 1508. A render is compared by its PSNR
// over the colour channels: Mesa updates may move single levels.
#include <cmath>

#include "QcfxTestSupport.h"

using namespace qcfxtest;

namespace {

struct Golden {
    const char* id;
    std::vector<std::string> sets;
};

} // namespace

TEST(QcfxStylized, GpuPicturesStayWithinFortyDecibelsOfTheReviewedOnes) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("convert");
    const std::string clip = MakeClip("opaque");
    const Golden cases[] = {
        {"1614", {"--set", "MatrixStart0=0", "--set", "MatrixStart1=0", "--set", "MatrixStart2=0"}},
        {"1509", {"--set", "Levels=40"}},
        {"1508", {"--set", "Levels=50"}}};
    for (const Golden& g : cases) {
        const std::string project = At(std::string("stylized-") + g.id + ".vproj");
        std::vector<std::string> argv{Tool("qcfx"),   "make",    "--clip",   clip,
                                      "--size",       "320x180", "--frames", "125",
                                      "--tick-clock", "1234",    "--effect", g.id};
        argv.insert(argv.end(), g.sets.begin(), g.sets.end());
        argv.insert(argv.end(), {"--out", project});
        const auto made = RunCommand(argv);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const Picture drawn = Draw(project, ObjectId(made.out), {"--gl"});
        if (drawn.bytes.empty())
            GTEST_SKIP() << "no GL device here";
        ASSERT_EQ(drawn.w, 320);
        const std::string golden = (qc::test::SourceDir() / "tools/qcfx/golden" /
                                    (std::string("stylized-") + g.id + ".png"))
                                       .string();
        const std::string reviewed = At(std::string("reviewed-") + g.id + ".bgra");
        ASSERT_EQ(
            RunCommand({qc::test::FindTool("convert"), golden, "-depth", "8", "bgra:" + reviewed})
                .exitCode,
            0);
        const std::string expected = qc::test::ReadFileBytes(reviewed);
        EXPECT_GE(PsnrRgb(drawn.bytes, expected), 40.0) << g.id;
        const std::string plain = Draw(project, ObjectId(made.out), {"--no-effects"}).bytes;
        EXPECT_LT(PsnrRgb(plain, expected), 40.0) << g.id << ": the effect shows";
        // Without a device the GPU-only effects leave the picture as it is.
        EXPECT_EQ(Draw(project, ObjectId(made.out)).bytes, plain) << g.id;
    }
}

TEST(QcfxStylized, PaintBrushStrokesAndSeedSurviveAResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("paint.vproj");
    const auto r = RunCommand({Tool("qcfx"),   "make",
                               "--clip",       clip,
                               "--frames",     "101",
                               "--tick-clock", "4321",
                               "--effect",     "1511",
                               "--set",        "PaintMoveType=3",
                               "--set",        "EffectHWModes=1",
                               "--effect",     "1313",
                               "--set",        "WorkMode=0",
                               "--out",        project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    const std::string again = At("paint-again.vproj");
    ExpectResaveKeeps(project, id, again);
    // Halfway the strokes cover part of the frame: some pixels are the picture, some clear.
    const std::string half = Render(project, 50, id);
    ASSERT_FALSE(half.empty());
    int clear = 0, opaque = 0;
    for (std::size_t i = 3; i < half.size(); i += 4) {
        clear += Byte(half, i) == 0;
        opaque += Byte(half, i) == 255;
    }
    EXPECT_GT(clear, 1000);
    EXPECT_GT(opaque, 1000);
}

TEST(QcfxStylized, BackgroundBlurFillsThePortraitClipsSideBars) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = At("portrait.mkv");
    ASSERT_EQ(RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=180x320:rate=25:duration=2", "-pix_fmt", "bgr0", "-c:v",
                          "ffv1", clip})
                  .exitCode,
              0);
    const std::string project = At("blur.vproj");
    const auto r =
        RunCommand({Tool("qcfx"), "make", "--clip", clip, "--size", "320x180", "--frames", "50",
                    "--effect", "1313", "--set", "Levels=8", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string with = Render(project, 10, -1);
    const std::string without = Render(project, 10, -1, {"--no-effects"});
    ASSERT_EQ(with.size(), 320u * 180 * 4);
    ASSERT_EQ(without.size(), with.size());
    // The left bar (the outer 100 columns): the blurred copy with the effect, nothing without.
    long lit = 0, litWithout = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (std::size_t(y) * 320 + x) * 4 + c;
                lit += Byte(with, i);
                litWithout += Byte(without, i);
            }
    EXPECT_GT(lit, 100L * 180 * 3 * 40) << "the bar holds the copy";
    EXPECT_EQ(litWithout, 0) << "without the effect the bar stays empty";
    // The picture in the middle is the same either way.
    for (int y = 0; y < 180; y += 17)
        for (int x = 120; x < 200; x += 13)
            EXPECT_EQ(Byte(with, (std::size_t(y) * 320 + x) * 4),
                      Byte(without, (std::size_t(y) * 320 + x) * 4))
                << x << "," << y;
}
