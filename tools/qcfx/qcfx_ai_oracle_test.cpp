// The segmentation effect through the tools, on the small network pair the tests make: a project
// with one included box region drawn by qcscene is the clip's frame cut out by the network's mask
// (the numpy evaluation of the same pair), and a resave keeps the model code and the regions.
#include <filesystem>

#include "QcfxTestSupport.h"
#include "base/fsutil/ShellFolders.h"
#include "platform/media/analysis/SegmentationTestPair.h"

using namespace qcfxtest;

TEST(QcfxAi, BoxRegionCutsTheFrameOutByTheNetworksMask) {
    QC_REQUIRE_TOOL("ffmpeg");
    if (!media::test::CanMakeSegmentationPair())
        GTEST_SKIP() << "python3-onnx is not installed";
    // The tools read the catalogue from the user template folder's "Segmentation/" (this test's
    // home).
    const std::string folder = qc::fsutil::GetUserDataFolder() + "Templates/Segmentation/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(media::test::MakeSegmentationPair(folder + "tiny.sgmb"));
    const std::string clip = MakeClip("opaque");
    // Region 1: included, a box over 10..60 % x 10..90 %, threshold range 0 .. 3 (a soft mask).
    const std::vector<std::string> region = {
        "--property", "SegmAddRegion=1", "--set", "SegmRgnL1=10000", "--set", "SegmRgnR1=60000",
        "--set",      "SegmRgnT1=10000", "--set", "SegmRgnB1=90000", "--set", "SegmRgnPostP1=1",
        "--set",      "SegmIOUmode1=2",  "--set", "SegmIOUmin1=0",   "--set", "SegmIOUdelta1=300"};
    std::vector<std::string> effect = {"1615", "--set", "SegmOutputMode=0"};
    effect.insert(effect.end(), region.begin(), region.end());
    const Resaved r = MakeAndResave(clip, effect);
    ASSERT_EQ(r.before.size(), std::size_t(320) * 180 * 4);
    EXPECT_EQ(r.before, r.after);
    for (const char* key : {"ModelExt", "sgmb", "PointsValues", "SegmRgnL1"})
        EXPECT_NE(r.dump.find(key), std::string::npos) << key;

    // The frame the effect was given: the same project with the output switched off.
    std::vector<std::string> off = {"1615", "--set", "SegmOutputMode=255"};
    off.insert(off.end(), region.begin(), region.end());
    const Resaved plain = MakeAndResave(clip, off);
    ASSERT_EQ(plain.before.size(), r.before.size());
    qc::test::WriteFileBytes(At("frame.raw"), plain.before);
    qc::test::WriteFileBytes(At("spec.json"),
                             "{\"width\": 320, \"height\": 180, \"aspect\": 0, \"threshold\": 0.0, "
                             "\"delta\": 3.0, \"box\": [0.1, 0.1, 0.6, 0.9], \"image\": \"" +
                                 At("frame.raw") + "\", \"out\": \"" + At("mask.raw") + "\"}");
    const auto run =
        RunCommand({kPython, media::test::SegmentationPairScript(), "eval", At("spec.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string mask = qc::test::ReadFileBytes(At("mask.raw"));
    ASSERT_EQ(mask.size(), std::size_t(320) * 180);
    int worst = 0, inside = 0, colourDiffers = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const int want = std::uint8_t(mask[i]);
        const int got = std::uint8_t(r.before[4 * i + 3]);
        worst = std::max(worst, std::abs(got - want));
        inside += want == 255;
        for (int c = 0; c < 3 && got == 255; ++c)
            colourDiffers += r.before[4 * i + c] != plain.before[4 * i + c];
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(inside, 100);
    EXPECT_LT(inside, 320 * 180 - 100);
    EXPECT_EQ(colourDiffers, 0);
}
