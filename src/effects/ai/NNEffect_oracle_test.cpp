// The style effect with the real style component on a small Torch7 network written by the test,
// against numpy evaluating the same weights.
#include "effects/ai/NNEffect.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/digest/Hashes.h"
#include "effects/ai/AiTestSupport.h"
#include "effects/base/FilterTestSupport.h"
#include "model/params/ParameterLong.h"

namespace {

namespace fs = std::filesystem;
namespace ai = qc::effects::ai;
using qc::filtertest::At;
using qc::filtertest::EffectRun;
using qc::test::RunCommand;

const char* const kPython = "/usr/bin/python3";

std::string Script() {
    return (qc::test::SourceDir() / "src/platform/media/analysis/oracle/style_net.py").string();
}

// The interpreter's path is tested first, so no command is started where it does not exist.
bool HaveNumpy() {
    return fs::exists(kPython) && RunCommand({kPython, "-c", "import numpy"}).exitCode == 0;
}

// The network in the models folder, listed alone in the catalogue; its MD5.
std::string InstallNet(qc::aitest::CatalogueScope& catalogue) {
    const std::string folder = ai::ModelsFolder();
    fs::create_directories(folder);
    // The same script writes the network here and evaluates it in Numpy, which keeps the weights
    // equal on both sides.
    const auto r = RunCommand({kPython, Script(), "write", folder + "tiny.t7"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string md5 = qc::hashes::GetFileMD5(folder + "tiny.t7", true);
    catalogue.records = {{md5, "tiny.t7"}};
    return md5;
}

// numpy's evaluation of the network over a picture (rows top-down, 4 bytes a pixel).
std::vector<std::uint8_t> Numpy(CBufferedImage& image) {
    const int w = image.Width(), h = image.Height();
    // Rows are appended one by one without stride padding, so a 96 x 54 picture gives exactly 96 *
    // 54 * 4 = 20736 bytes.
    std::string bytes;
    for (int y = 0; y < h; ++y)
        bytes.append(reinterpret_cast<const char*>(At(image, 0, y)), std::size_t(w) * 4);
    const std::string in = (qc::test::TestRoot() / "in.raw").string();
    const std::string out = (qc::test::TestRoot() / "out.raw").string();
    qc::test::WriteFileBytes(in, bytes);
    const auto r =
        RunCommand({kPython, Script(), "eval", in, out, std::to_string(w), std::to_string(h)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string result = qc::test::ReadFileBytes(out);
    return std::vector<std::uint8_t>(result.begin(), result.end());
}

// Gives the largest difference over the first three bytes of the pixels; the fourth is not
// compared. A wrong size gives 1000, above the 255 that bytes can differ by, so it fails whatever
// limit the caller sets.
int Worst(CBufferedImage& image, const std::vector<std::uint8_t>& want) {
    const int w = image.Width(), h = image.Height();
    if (want.size() != std::size_t(w) * h * 4)
        return 1000;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(At(image, x, y)[c]) -
                                                 int(want[(std::size_t(y) * w + x) * 4 + c])));
    return worst;
}

// The destructor takes the test's catalogue out again even when an ASSERT leaves the test early.
struct Scope {
    std::shared_ptr<qc::aitest::CatalogueScope> catalogue =
        std::make_shared<qc::aitest::CatalogueScope>();
    Scope() { ai::SetStyleModels(catalogue); }
    ~Scope() { ai::SetStyleModels(nullptr); }
};

// SetModelMD5 does not touch the model's key, so SelectModelByMD5 has to follow it to make the two
// agree. A resolution of 0 runs the network at the frame's size.
CNNEffect* Effect(const std::string& md5, std::int32_t resolution) {
    auto* e = new CNNEffect();
    e->SetModelMD5(md5);
    e->SelectModelByMD5(md5);
    e->FindParameter("DNN_StyleGan_Resolution")->SetKeyValue(0, resolution);
    return e;
}

TEST(NNEffectOracle, FrameSizeAndReducedResolutionAgainstNumpy) {
    if (!HaveNumpy())
        GTEST_SKIP() << "python3-numpy not installed";
    Scope scope;
    const std::string md5 = InstallNet(*scope.catalogue);
    CBufferedImage frame;
    qc::filtertest::Pattern(frame, 96, 54, true);
    {
        EffectRun run(Effect(md5, 0));
        CBufferedImage* out = run.On(frame);
        // A frame that passes through comes back as the same object, so a different pointer shows
        // that the effect drew.
        ASSERT_NE(out, &frame);
        EXPECT_LE(Worst(*out, Numpy(frame)), 1);
    }
    // "360P": the frame scaled to 640 x 360 with the resampler (linear), the network, and back.
    EffectRun run(Effect(md5, 360 * 65536 + 640));
    CBufferedImage* out = run.On(frame);
    ASSERT_NE(out, &frame);
    CBufferedImage a, b, back;
    ASSERT_TRUE(a.Create(640, 360, 32, false));
    ASSERT_TRUE(b.Create(640, 360, 32, false));
    ASSERT_TRUE(back.Create(96, 54, 32, false));
    // Mode 2 is the effect's default resize mode, so the expected picture is scaled by the same
    // call as the effect's own.
    frame.StretchToWithOptions(a, 2, nullptr);
    const std::vector<std::uint8_t> styled = Numpy(a);
    // Has to stop the test here, because the loop below reads 640 * 360 * 4 = 921600 bytes from
    // this vector.
    ASSERT_EQ(styled.size(), std::size_t(640) * 360 * 4);
    for (int y = 0; y < 360; ++y)
        std::memcpy(At(b, 0, y), styled.data() + std::size_t(y) * 640 * 4, 640 * 4);
    b.StretchToWithOptions(back, 2, nullptr);
    std::vector<std::uint8_t> want;
    // Packs the rows without padding, the layout Worst indexes.
    for (int y = 0; y < 54; ++y)
        want.insert(want.end(), At(back, 0, y), At(back, 0, y) + 96 * 4);
    EXPECT_LE(Worst(*out, want), 2);
}

// The strength keyed 0 -> 100 over 101 frames: frame 50 mixes frame and network 127 : 128.
TEST(NNEffectOracle, KeyedStrengthMixesWithTheNetwork) {
    if (!HaveNumpy())
        GTEST_SKIP() << "python3-numpy not installed";
    Scope scope;
    const std::string md5 = InstallNet(*scope.catalogue);
    CBufferedImage frame;
    qc::filtertest::Pattern(frame, 40, 30, true);
    const std::vector<std::uint8_t> styled = Numpy(frame);
    EffectRun run(Effect(md5, 0));
    run.effect->SetStartAndDuration(0, 101);
    // Frame 50 lies halfway through the 100 steps, so the strength is 50 %; half of 255 is 127.5,
    // which becomes an opacity of 128 and leaves 127 for the frame.
    qc::effects::SetStartEndValues(run.effect->StrengthParameter(), 0, 100);
    CBufferedImage* mixed = run.On(frame, 50);
    int worst = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                const double want = At(frame, x, y)[c] * 127.0 / 255 +
                                    styled[(std::size_t(y) * 40 + x) * 4 + c] * 128.0 / 255;
                // Rounding up keeps a small deviation visible: 0.3 counts as 1.
                worst = std::max(worst, int(std::ceil(std::fabs(At(*mixed, x, y)[c] - want))));
            }
    EXPECT_LE(worst, 2);
    CBufferedImage* first = run.On(frame, 0);
    // At strength 0 the network's picture has no weight, so the pixel must equal the frame's
    // exactly.
    EXPECT_EQ(std::memcmp(At(*first, 3, 3), At(frame, 3, 3), 3), 0);
}

// Missing or corrupt model files: nothing drawn, the frame passes through.
TEST(NNEffectOracle, BadModelFilesPassTheFrameThrough) {
    Scope scope;
    const std::string folder = ai::ModelsFolder();
    qc::aitest::WriteFile(folder + "broken.t7", "not a network");
    // The MD5s are plain labels, which is enough because the effect compares them with the
    // catalogue as text.
    scope.catalogue->records = {{"AB", "broken.t7"}, {"CD", "missing.t7"}};
    CBufferedImage frame;
    qc::filtertest::Pattern(frame, 16, 8, true);
    for (const char* md5 : {"AB", "CD"}) {
        EffectRun run(Effect(md5, 0));
        EXPECT_EQ(run.On(frame, 1), &frame) << md5;
        // The second frame shows that a failed load does not leave the effect believing it has a
        // model.
        EXPECT_EQ(run.On(frame, 2), &frame) << md5;
    }
}

} // namespace
