// The light effects through the tools: pictures drawn by qcscene render --gl against reviewed
// pictures, and every class kept (seeds included) through a resave.
//
// The reviewed pictures tools/qcfx/golden/light-<ID>.png were made once, for ID in 1700 1701 1702
// 1703, by:
//   ffmpeg -f lavfi -i testsrc2=size=320x180:rate=25:duration=5 -pix_fmt bgr0 -c:v ffv1 clip.mkv
//   qcfx make --clip clip.mkv --size 320x180 --frames 125 --tick-clock 1234 --effect ID
//        --out p.vproj   (one line)
//   qcscene render --project p.vproj --frame 10 --picture 1 --gl --out r.bgra
//   convert -size 320x180 -depth 8 bgra:r.bgra -alpha off golden/light-ID.png
// A render is compared by its PSNR over the colour channels, not byte for byte: Mesa updates may
// move single levels.
#include <cmath>

#include "QcfxTestSupport.h"

using namespace qcfxtest;

TEST(QcfxLight, GpuPicturesStayWithinFortyDecibelsOfTheReviewedOnes) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("convert");
    const std::string clip = MakeClip("opaque");
    for (const char* id : {"1700", "1701", "1702", "1703"}) {
        const std::string project = At(std::string("light-") + id + ".vproj");
        const auto made =
            RunCommand({Tool("qcfx"), "make", "--clip", clip, "--size", "320x180", "--frames",
                        "125", "--tick-clock", "1234", "--effect", id, "--out", project});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const Picture drawn = Draw(project, ObjectId(made.out), {"--gl"});
        if (drawn.bytes.empty())
            GTEST_SKIP() << "no GL device here";
        ASSERT_EQ(drawn.w, 320);
        const std::string golden =
            (qc::test::SourceDir() / "tools/qcfx/golden" / (std::string("light-") + id + ".png"))
                .string();
        const std::string reviewed = At(std::string("reviewed-") + id + ".bgra");
        ASSERT_EQ(
            RunCommand({qc::test::FindTool("convert"), golden, "-depth", "8", "bgra:" + reviewed})
                .exitCode,
            0);
        const std::string plain = Draw(project, ObjectId(made.out), {"--no-effects"}).bytes;
        const std::string expected = qc::test::ReadFileBytes(reviewed);
        EXPECT_GE(PsnrRgb(drawn.bytes, expected), 40.0) << id;
        EXPECT_EQ(Draw(project, ObjectId(made.out), {"--gl"}).bytes, drawn.bytes)
            << id << ": the same picture on every run";
        EXPECT_LT(PsnrRgb(plain, expected), 40.0) << id << ": the effect shows";
    }
}

TEST(QcfxLight, EveryClassAndItsSeedSurviveAResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("light-all.vproj");
    std::vector<std::string> argv{Tool("qcfx"), "make",         "--clip", clip,    "--frames",
                                  "50",         "--tick-clock", "4321",   "--out", project};
    for (const char* id : {"1610", "1700", "1701", "1702", "1703"})
        argv.insert(argv.end(), {"--effect", id});
    argv.insert(argv.end(), {"--set", "GLGodray_Chromatic=300"});
    const auto r = RunCommand(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string again = At("light-all-again.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
    const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
    ASSERT_EQ(d1.exitCode, 0) << d1.err;
    EXPECT_EQ(WithoutTimeStamps(d1.out), WithoutTimeStamps(d2.out));
    // The bokeh seed is the clock (4321) and the raindrops' value the clock modulo 1000.
    EXPECT_NE(d2.out.find("4321"), std::string::npos);
    EXPECT_NE(d2.out.find("321"), std::string::npos);
    EXPECT_NE(d2.out.find("RandValue"), std::string::npos);
    const int id = ObjectId(r.out);
    EXPECT_EQ(Render(project, 20, id), Render(again, 20, id));
}
