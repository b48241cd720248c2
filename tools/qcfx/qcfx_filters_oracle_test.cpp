// Filter effects end to end: a still clip made by ffmpeg, effects attached by qcfx, pictures drawn
// by qcscene render, the seed read back by python3-olefile, pixelize beside ffmpeg's pixelize.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;
using qcfxtest::At;
using qcfxtest::ObjectId;
using qcfxtest::Render;
using qcfxtest::Tool;

// The first picture of testsrc2 at 320 x 180 held for 5 s at 25 fps, without alpha.
std::string StillClip() {
    const std::string path = At("still.mkv");
    // One source picture plus 124 repeats make 125 frames. FFV1 is lossless, so the codec adds no
    // differences between the frames.
    const auto r = RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi",
                               "-i", "testsrc2=size=320x180:rate=25:duration=0.04", "-vf",
                               "loop=loop=124:size=1", "-pix_fmt", "bgr0", "-c:v", "ffv1", path});
    // A helper that returns a value cannot use ASSERT, so a failed run is recorded here and the
    // path is returned all the same; the caller then fails on the clip.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

// The 32-bit values of the property set {C5D6A582-C01D-4DD3-A41B-A60EC1399DFD} in the project.
std::string StoredSeeds(const std::string& project) {
    // Property set streams have names starting with the byte 5, and bytes 28 to 44 hold the
    // identifier of the first section, stored in the little-endian form that bytes_le gives.
    // Properties 0 and 1 are skipped because they hold the dictionary and the code page. Sorting
    // makes the text independent of property order. When no set matches, nothing is printed and
    // the exit code is still 0, so callers must check for a '['.
    const auto o =
        RunCommand({"/usr/bin/python3", "-c",
                    "import olefile,sys,uuid\n"
                    "f=olefile.OleFileIO(sys.argv[1])\n"
                    "want=uuid.UUID('C5D6A582-C01D-4DD3-A41B-A60EC1399DFD').bytes_le\n"
                    "for e in f.listdir():\n"
                    "  if e[-1].startswith('\\x05'):\n"
                    "    d=f.openstream(e).read()\n"
                    "    if d[28:44]==want:\n"
                    "      p=f.getproperties(e)\n"
                    "      print(sorted(v for k,v in p.items() if isinstance(v,int) and k>1))\n",
                    project});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    return o.out;
}

} // namespace

// The source is still, so equal pictures at frames 3 and 40 mean that the pattern does not depend
// on time, and the picture from the resaved file shows that the pattern is kept with the project.
TEST(QcfxFilters, DiffuseRepeatsItsPatternUnlessDynamic) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = StillClip();
    const std::string project = At("diffuse.vproj");
    const auto r = RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "100", "--effect",
                               "CDiffuseEffect", "--set", "Levels=6", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    const std::string plain = Render(project, 3, id, {"--no-effects"});
    const std::string first = Render(project, 3, id);
    ASSERT_EQ(first.size(), 320u * 180 * 4);
    // The effect must visibly change the frame, or the equalities that follow would hold for an
    // effect that does nothing.
    EXPECT_NE(first, plain);
    EXPECT_EQ(Render(project, 40, id), first);
    const std::string again = At("diffuse-again.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    EXPECT_EQ(Render(again, 70, id), first);
    // The stored values are compared only where olefile is installed; the test does not fail or
    // skip without it.
    if (RunCommand({"/usr/bin/python3", "-c", "import olefile"}).exitCode == 0) {
        const std::string seeds = StoredSeeds(project);
        // An empty result from both files would pass the next comparison, so the list must be seen
        // to exist first.
        EXPECT_NE(seeds.find('['), std::string::npos) << seeds;
        EXPECT_EQ(StoredSeeds(again), seeds);
    }
    // Dynamic: a new pattern at every frame.
    const std::string dynamic = At("diffuse-dynamic.vproj");
    const auto d =
        RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "100", "--effect",
                    "CDiffuseEffect", "--set", "Levels=6", "--set", "Dynamic=1", "--out", dynamic});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    const int dynamicId = ObjectId(d.out);
    // Neighbouring frames show the same source picture, so a difference between them can only be
    // the pattern.
    EXPECT_NE(Render(dynamic, 3, dynamicId), Render(dynamic, 4, dynamicId));
}

// Levels=5 with Simple=0 is set against cells of 5 x 5 in ffmpeg. Both 320 and 180 divide by 5,
// giving 64 x 36 whole cells, so the handling of cut cells at the borders plays no part.
TEST(QcfxFilters, PixelizeAveragesCellsAsFfmpegDoes) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = StillClip();
    const std::string project = At("pixelize.vproj");
    const auto r =
        RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--effect",
                    "CPixelizeEffect", "--set", "Levels=5", "--set", "Simple=0", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Frame 10 can be compared with the first frame that ffmpeg writes because every frame of the
    // clip is the same.
    const std::string ours = Render(project, 10, ObjectId(r.out));
    const std::string theirs = At("pixelize.bgra");
    const auto f =
        RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i", clip, "-vf",
                    "pixelize=w=5:h=5,format=bgra", "-frames:v", "1", "-f", "rawvideo", theirs});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    const std::string expected = qc::test::ReadFileBytes(theirs);
    // Equal sizes are required before the loop, which indexes both buffers with one counter.
    ASSERT_EQ(ours.size(), expected.size());
    int worst = 0;
    // Every fourth byte is alpha and is left out; the colour bytes may differ by one level, which
    // leaves room for rounding the cell averages differently.
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (i % 4 != 3)
            worst = std::max(worst,
                             std::abs(int(std::uint8_t(ours[i])) - int(std::uint8_t(expected[i]))));
    EXPECT_LE(worst, 1);
}

// The filters that keep colours, drawn by the device, stay within 2 levels of the CPU on 99.9 %
// of the channel values of a testsrc2 frame away from its sides (the blurs' reach).
TEST(QcfxFilters, DeviceAgreesWithTheCpu) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = StillClip();
    struct Case {
        const char* effect;
        std::vector<std::string> settings;
        int margin;
    };
    // The last number of a case is the margin handed to the comparison. It grows with the filter's
    // reach: 8 for the box blur at level 3, but 1 for pixelize. A case with a larger level needs a
    // larger margin.
    const std::vector<Case> cases{{"CBoxBlurEffect", {"XLevels=3", "YLevels=3"}, 8},
                                  {"CMaximalEffect", {"Levels=2"}, 4},
                                  {"CMinimalEffect", {"Levels=2"}, 4},
                                  {"CMedianEffect", {"Levels=3"}, 6},
                                  {"CSharpenEffect", {"Levels=3"}, 4},
                                  {"CPixelizeEffect", {"Levels=5"}, 1}};
    int i = 0;
    for (const Case& c : cases) {
        std::vector<std::string> args{"--effect", c.effect};
        for (const std::string& s : c.settings)
            args.insert(args.end(), {"--set", s});
        // The running index gives each case its own project file.
        const std::string project = At("filter-device" + std::to_string(i++) + ".vproj");
        const int id = qcfxtest::MakeProject(clip, project, args);
        qcfxtest::Picture cpu, device;
        // A failed draw skips the test at once, so the remaining cases are not tried.
        if (!qcfxtest::DrawBoth(project, id, &cpu, &device))
            GTEST_SKIP() << "no GL device";
        // The limit is a share, not a count: 0.001 lets one channel value in a thousand lie beyond
        // the two levels.
        EXPECT_LE(qcfxtest::ShareBeyond2(cpu, device, c.margin), 0.001) << c.effect;
    }
}
