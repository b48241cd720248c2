// The LUT effects on the CPU against ffmpeg's lut3d filter (same cube file, same picture), the
// negative effect against ffmpeg's negate, and the colour grading record as the independent
// property-set reader finds it in a saved effect.
#include "effects/color/LutEffects.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "effects/color/ColorAdjustments.h"
#include "effects/color/ColorEffectTestSupport.h"
#include "effects/color/GradingEffects.h"
#include "effects/color/LutTestSupport.h"
#include "effects/color/PixelEffects.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/CubeLutTestResource.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::colortest;
using namespace qc::luttest;

namespace {

// Pattern divides by W - 1 and H - 1, so both must exceed 1. Its lower-half alpha is 40 + x, at
// most 135 here; a width above 216 would wrap the byte.
constexpr int W = 96, H = 64;

// A picture with smooth gradients and hard colours, partly transparent.
void Pattern(CBufferedImage& image) {
    // ASSERT_TRUE compiles only in a function returning void, so the picture is handed back
    // through the reference.
    ASSERT_TRUE(image.Create(W, H, 32, false));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Rows are addressed by Stride, which may be larger than W * 4.
            std::uint8_t* p = image.GetBits() + y * image.Stride() + x * 4;
            // Integer ramp that reaches both ends: x = 0 gives 0, x = 48 gives 128, x = 95 gives
            // 255.
            p[0] = std::uint8_t((x * 255) / (W - 1));
            p[1] = std::uint8_t((y * 255) / (H - 1));
            // Neighbouring pixels jump by 37 and wrap, giving the hard colours: x = 10, y = 5
            // gives 825 & 255 = 57.
            p[2] = std::uint8_t((x * 37 + y * 91) & 255);
            p[3] = std::uint8_t(y < H / 2 ? 255 : 40 + x);
        }
}

// Copies row by row without stride padding, so the result is tightly packed like ffmpeg's
// rawvideo: 96 * 64 * 4 = 24576 bytes for the pattern.
std::string Raw(CBufferedImage* image) {
    std::string out;
    for (int y = 0; y < image->Height(); ++y)
        out.append(reinterpret_cast<const char*>(image->GetBits() + y * image->Stride()),
                   std::size_t(image->Width()) * 4);
    return out;
}

// ffmpeg's picture for the filter over the pattern (BGRA in, BGRA out).
std::string Ffmpeg(const std::string& filter) {
    CBufferedImage image;
    Pattern(image);
    const auto in = qc::test::TestRoot() / "pattern.bgra";
    const auto out = qc::test::TestRoot() / "filtered.bgra";
    qc::test::WriteFileBytes(in, Raw(&image));
    // Raw video has no header, so pixel format and size must be given before -i. Each call reuses
    // the same two files, and -y lets ffmpeg overwrite the previous output.
    const auto r =
        qc::test::RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
                              "-s", std::to_string(W) + "x" + std::to_string(H), "-i", in.string(),
                              "-vf", filter, "-f", "rawvideo", "-pix_fmt", "bgra", out.string()});
    // An ASSERT cannot be used in a function that returns a string, so a failed run is recorded
    // with ffmpeg's error text and execution goes on.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qc::test::ReadFileBytes(out);
}

std::string Effect(CAdjustmentsEffect* effect) {
    EffectRun run(effect, 100, 1);
    CBufferedImage image;
    Pattern(image);
    // The pixels are copied into the string before run and image are destroyed.
    return Raw(run.On(image));
}

} // namespace

TEST(LutEffectsOracle, CubeEqualsFfmpegLut3d) {
    const std::string text = CubeText(33);
    const auto cube = qc::test::TestRoot() / "oracle33.cube";
    qc::test::WriteFileBytes(cube, text);
    auto* lut = new CubeLut(text);
    ASSERT_TRUE(lut->Ok);
    const ResourceRef resource = ResourceRef::Attach(static_cast<IResource*>(lut));
    const char* names[] = {"nearest", "trilinear", "tetrahedral"};
    // m is both the LUTInterop3D value and the index into names, so the array order must follow
    // the property's values.
    for (int m = 0; m < 3; ++m) {
        auto* e = new CLUTEffect2();
        ASSERT_TRUE(e->SetResource(0, resource));
        Set(*e, "LUTInterop3D", m);
        const std::string ours = Effect(e);
        const std::string theirs =
            Ffmpeg("lut3d=file=" + cube.string() + ":interp=" + std::string(names[m]));
        // Must stop the test on a mismatch, because the loop below indexes theirs by the length of
        // ours.
        ASSERT_EQ(ours.size(), theirs.size());
        int differ = 0;
        // Counts differing bytes, not pixels, so each mode reports one total; no rounding
        // difference is tolerated.
        for (std::size_t i = 0; i < ours.size(); ++i)
            differ += ours[i] != theirs[i];
        EXPECT_EQ(differ, 0) << names[m];
    }
}

TEST(LutEffectsOracle, NegativeEqualsFfmpegNegate) {
    // With negate_alpha=0 ffmpeg inverts only the colours, so the effect must also leave the
    // pattern's partial alpha unchanged.
    const std::string theirs = Ffmpeg("negate=negate_alpha=0");
    EXPECT_EQ(Effect(new CNegativeEffect()), theirs);
}

TEST(GradingEffectsOracle, RecordSavesAndLoadsWithTheObjectBase) {
    if (qc::test::RunCommand({"/usr/bin/python3", "-c", "import olefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-olefile is not installed";
    qc::effects::color::InstallColorAdjustments();
    CColorGradingEffect effect;
    CBaseEffectsParams& record = *effect.GetBaseEffectsParams();
    record.SetLevel("BrightnessLevel", 30);
    record.SetLevel("SaturationLevel", 140);
    const auto path = qc::test::TestRoot() / "grading.stg";
    {
        // The inner scope destroys the writer before the Python script and the reader open the
        // file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path.string(), false, false);
        ASSERT_TRUE(effect.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    const auto dump = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
         path.string(), "{A1304A19-A3F5-4FE3-9881-79154D3CA233}"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // BaseEffectsExist is not set by this test; the effect's own code must write it as 1 once
    // levels are set.
    EXPECT_NE(dump.out.find("BaseEffectsExist 0x0003 1"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("BrightnessLevel 0x0003 30"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("SaturationLevel 0x0003 140"), std::string::npos) << dump.out;
    // A fresh effect, so the levels checked below can only come from the storage.
    CColorGradingEffect loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(path.string(), false);
    ASSERT_TRUE(loaded.Load(root, nullptr));
    EXPECT_EQ(loaded.GetBaseEffectsParams()->GetLevel("BrightnessLevel"), 30);
    EXPECT_EQ(loaded.GetBaseEffectsParams()->GetLevel("SaturationLevel"), 140);
    // Checks the in-memory copy separately from the file; the unique_ptr takes ownership of the
    // clone.
    std::unique_ptr<CBaseObject> clone(effect.Clone(0));
    EXPECT_EQ(clone->GetBaseEffectsParams()->GetLevel("BrightnessLevel"), 30);
}
