// An object whose LUT slot holds a LUT resource draws the same picture as with a resource that
// only reads the same file, and a colour web in the resource's record changes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "effects/color/ColorAdjustments.h"
#include "formats/lut/ResourceLUT.h"
#include "model/library/LibraryTestSupport.h"
#include "model/objectbase/CubeLutTestResource.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "pixel/image/BufferedImage.h"

namespace {

using qc::pixel::CBufferedImage;
using namespace qc::objtest;

// Small enough that no channel of the test picture wraps: at the last column and row the formulas
// in Render give 170, 80 and 145.
constexpr int W = 6, H = 4;

// Runs a fixed colour ramp through the base effects of one object with the given LUT and returns
// the pixels. Calls differ only in the LUT, so any difference in the bytes comes from it.
std::vector<std::uint8_t> Render(const ResourceRef& lut) {
    qc::effects::color::InstallColorAdjustments();
    CTestContainer container;
    auto* object = new CTestDrawable();
    object->SetObjectId(1);
    object->SetStartAndDuration(0, 100);
    object->SetRect(0, 0, W, H);
    container.AddTop(object);
    PreparedPicture prepared;
    // The prepared size is in 1/4096 of a pixel: 6 becomes 24576.
    prepared.Width = W << 12;
    prepared.Height = H << 12;
    object->SetPreparedPicture(prepared);
    CBaseEffectsParams* params = object->GetBaseEffectsParams();
    params->SetLut(lut);
    CBufferedImage image;
    EXPECT_TRUE(image.Create(W, H, 32, false));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + 4 * x;
            p[0] = std::uint8_t(20 + 30 * x);
            p[1] = std::uint8_t(200 - 40 * y);
            p[2] = std::uint8_t(10 + 9 * x * y);
            p[3] = 255;
        }
    bool gpu = false;
    // Source and destination are the same image, so the result is read back from it.
    EXPECT_TRUE(params->ApplyBaseEffectsSrcDst(object, image, image, 1.f, &gpu));
    std::vector<std::uint8_t> out;
    for (int y = 0; y < H; ++y) {
        // Copies only the 4 * W bytes of pixels in a row; padding up to the stride would make the
        // comparison depend on unset bytes.
        const std::uint8_t* row = image.Pixels() + std::ptrdiff_t(y) * image.Stride();
        out.insert(out.end(), row, row + 4 * W);
    }
    return out;
}

TEST(LutResourceRender, SameFrameAsTheFileReader) {
    qc::libtest::UseTestDataFolder();
    qc::libtest::CTestProject project;
    project.Path = (qc::test::TestRoot() / "Film.vproj").string();
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    const auto path = qc::test::TestRoot() / "bent.cube";
    qc::test::WriteFileBytes(path, BentCube());

    // The reference picture comes from a plain reader of the same text, without the library.
    auto* file = new CubeLut(BentCube());
    ASSERT_TRUE(file->Ok);
    const auto expected = Render(ResourceRef::Attach(static_cast<IResource*>(file)));

    auto resource =
        MyMem::TRefPtr<qc::formats::CResourceLUT>::Adopt(new qc::formats::CResourceLUT(library));
    ASSERT_TRUE(resource->LoadFromFile(path.string()));
    const auto drawn = Render(ResourceRef(resource.Get()));
    EXPECT_EQ(drawn, expected);

    qc::colorweb::CColorWebData web;
    web.m_Coefficients = {0.3, 0, 0, 0, 0, 0};
    resource->SetAdjustments(std::move(web));
    // The earlier Render may have left tables built without the web; they are dropped so that the
    // next picture is made with it.
    resource->ReleaseCachedTables();
    EXPECT_NE(Render(ResourceRef(resource.Get())), expected);
}

} // namespace
