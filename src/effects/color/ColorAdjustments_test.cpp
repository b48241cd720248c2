// The colour adjustments on the CPU: gates, table limits, each step's effect on a small picture,
// and the drawable's own picture taking them in place.
#include "effects/color/ColorAdjustments.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/objectbase/CubeLutTestResource.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "pixel/image/BufferedImage.h"

using qc::pixel::CBufferedImage;
using namespace qc::objtest;
namespace color = qc::effects::color;

namespace {

// Takes its class id as a constructor argument, so a test can put a drawable on either side of a
// check that depends on the class.
class CTestOfClass : public CTestDrawable {
public:
    explicit CTestOfClass(int id) { SetClassId(id); }
};

// Carries the rich text class id, and its Editing flag lets a test switch in-place editing on
// before the adjustments ask for it.
class CTestText : public CTestDrawable {
public:
    CTestText() { SetClassId(kClassRichText); }
    bool Editing = false;
    bool IsTextEditedInPlace() const override { return Editing; }
};

// A resource that offers no tables (a LUT not loaded).
class EmptyLut : public IResource {
public:
    int GetKind() const override { return kLut; }
};

// Puts one 6 by 4 drawable into a container and keeps a raw pointer to its adjustments record. The
// record is reached through the object, so params is good only as long as the object lives.
struct Fixture {
    CTestContainer container;
    CTestDrawable* object;
    CBaseEffectsParams* params;
    static constexpr int W = 6, H = 4;

    explicit Fixture(CTestDrawable* o = new CTestDrawable()) : object(o) {
        // Runs again for each fixture built in the process, so installing more than once has to be
        // harmless.
        color::InstallColorAdjustments();
        object->SetObjectId(1);
        object->SetStartAndDuration(0, 100);
        object->SetRect(0, 0, W, H);
        container.AddTop(object);
        params = object->GetBaseEffectsParams();
        EXPECT_NE(params, nullptr);
        PreparedPicture p;
        // Prepared sizes count 4096 units to a pixel, so a width of 6 becomes 24576.
        p.Width = W << 12;
        p.Height = H << 12;
        object->SetPreparedPicture(p);
    }
    // A picture with a different colour in every pixel.
    static void Fill(CBufferedImage& image) {
        // A failed ASSERT returns from Fill only, which is why Fill is void; the calling test
        // carries on.
        ASSERT_TRUE(image.Create(W, H, 32, false));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = image.Pixels() + y * image.Stride() + 4 * x;
                // Blue differs in every column (20 to 170) and green in every row (200 down to
                // 80), so no two pixels are equal. Red peaks at 10 + 9 * 5 * 3 = 145, and nothing
                // wraps in a byte.
                p[0] = std::uint8_t(20 + 30 * x);
                p[1] = std::uint8_t(200 - 40 * y);
                p[2] = std::uint8_t(10 + 9 * x * y);
                p[3] = 255;
            }
    }
    static std::vector<std::uint8_t> Bytes(const CBufferedImage& image) {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < image.Height(); ++y) {
            // Copying 4 * Width bytes from each row drops any padding, so pictures with different
            // strides can still be compared.
            const std::uint8_t* row = image.Pixels() + std::ptrdiff_t(y) * image.Stride();
            out.insert(out.end(), row, row + 4 * image.Width());
        }
        return out;
    }
    bool Apply(CBufferedImage& image) {
        bool gpu = false;
        // Source and destination are the same picture, so the result replaces the input, at full
        // opacity.
        return params->ApplyBaseEffectsSrcDst(object, image, image, 1.f, &gpu);
    }
    // The fixture picture after the adjustments.
    std::vector<std::uint8_t> Render() {
        CBufferedImage image;
        Fill(image);
        EXPECT_TRUE(Apply(image));
        return Bytes(image);
    }
};

// Builds the three channel tables straight from a record without drawing, so limits can be checked
// on doubles before anything is turned into bytes.
std::array<color::Table, 3> RGBTables(const CBaseEffectsParams& p) {
    return color::BuildRGBTables(p.GetLevels(), p.GetRGBCurves());
}

} // namespace

TEST(ColorAdjustments, NothingToDoLeavesThePicture) {
    Fixture f;
    CBufferedImage image;
    Fixture::Fill(image);
    const auto before = Fixture::Bytes(image);
    // A fresh record has no step to run, which the call reports as false.
    EXPECT_FALSE(f.Apply(image));
    // Colour steps are not for class 1.
    Fixture one(new CTestOfClass(1));
    // A level and both flips are set, so the false below shows that neither is applied for this
    // class.
    one.params->SetLevel("BrightnessLevel", 40);
    one.params->SetFlips(true, true);
    EXPECT_FALSE(one.Apply(image));
    // Both calls above worked on this one picture, so a single comparison covers them.
    EXPECT_EQ(Fixture::Bytes(image), before);
    CBufferedImage empty;
    EXPECT_FALSE(f.Apply(empty));
}

TEST(ColorAdjustments, LevelTablesFollowTheirLimits) {
    // The tables of one record with key and value must equal those of another with sameAsKey and
    // sameAs.
    struct Case {
        const char* key;
        std::int32_t value;
        const char* sameAsKey;
        std::int32_t sameAs;
    };
    // Values past a limit act as the limit.
    for (Case c : {Case{"TintLevel", -20000, "TintLevel", -10001},
                   Case{"TintLevel", 20000, "TintLevel", 10000},
                   Case{"TemperatureLevel", 300, "TemperatureLevel", 255},
                   Case{"BrightnessLevel", -400, "BrightnessLevel", -255},
                   Case{"ContrastLevel", 150, "ContrastLevel", 100},
                   Case{"GammaLevel", 120, "GammaLevel", 100}}) {
        CBaseEffectsParams a, b;
        a.SetLevel(c.key, c.value);
        b.SetLevel(c.sameAsKey, c.sameAs);
        EXPECT_EQ(RGBTables(a), RGBTables(b)) << c.key << " " << c.value;
    }
    CBaseEffectsParams p;
    // At -101 every input maps to the middle, 127.5, whatever it was; the picture test below sees
    // this as byte 127.
    p.SetLevel("ContrastLevel", -101);
    for (const auto& t : RGBTables(p))
        for (double v : t)
            EXPECT_DOUBLE_EQ(v, 127.5);
    // The same record is used again, so the contrast goes back to 0 before gamma is tested alone.
    p.SetLevel("ContrastLevel", 0);
    p.SetLevel("GammaLevel", -100);
    for (const auto& t : RGBTables(p))
        for (double v : t)
            EXPECT_EQ(v, 0);
    CBaseEffectsParams warm;
    // Entry 10 moves by +30, +5 and -20 in the three tables. The last gives -10, which shows that
    // the tables themselves are not cut to 0..255.
    warm.SetLevel("TemperatureLevel", 100);
    const auto t = RGBTables(warm);
    EXPECT_DOUBLE_EQ(t[0][10], 40);
    EXPECT_DOUBLE_EQ(t[1][10], 15);
    EXPECT_DOUBLE_EQ(t[2][10], -10);
}

TEST(ColorAdjustments, CpuColourStepsChangeThePicture) {
    {
        Fixture f;
        f.params->SetLevel("ContrastLevel", -101);
        // Covers 24 pixels of 4 bytes. Each fourth byte is alpha and keeps its 255, while the
        // table value 127.5 ends as 127.
        for (std::size_t i = 0; i < 24 * 4; ++i)
            EXPECT_EQ(f.Render()[i], i % 4 == 3 ? 255 : 127) << i;
    }
    {
        // Hue turned by 360 degrees: as it was; by 180: red becomes cyan.
        Fixture f;
        CBufferedImage image;
        Fixture::Fill(image);
        const auto before = Fixture::Bytes(image);
        // A full turn still goes through the hue arithmetic, so the comparison allows 2 steps of
        // rounding.
        f.params->SetLevel("HueLevel", 360);
        EXPECT_TRUE(f.Apply(image));
        const auto turned = Fixture::Bytes(image);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(turned[i], before[i], 2) << i;
        // The first call changed the picture in place, so it is refilled with pure red (blue 0,
        // green 0, red 255) before the half turn.
        f.params->SetLevel("HueLevel", 180);
        for (int y = 0; y < Fixture::H; ++y)
            for (int x = 0; x < Fixture::W; ++x) {
                std::uint8_t* p = image.Pixels() + y * image.Stride() + 4 * x;
                p[0] = 0, p[1] = 0, p[2] = 255;
            }
        EXPECT_TRUE(f.Apply(image));
        EXPECT_LE(image.Pixels()[2], 4);
        EXPECT_GE(image.Pixels()[0], 250);
        EXPECT_GE(image.Pixels()[1], 250);
    }
    {
        Fixture f;
        // Level 0 takes all colour away, leaving the three channels equal to within one rounding
        // step.
        f.params->SetLevel("SaturationLevel", 0);
        const auto grey = f.Render();
        for (std::size_t i = 0; i < grey.size(); i += 4)
            EXPECT_TRUE(std::abs(grey[i] - grey[i + 2]) <= 1 &&
                        std::abs(grey[i] - grey[i + 1]) <= 1)
                << i;
    }
    {
        // The colour matrix swaps red and blue.
        Fixture f;
        CBufferedImage image;
        Fixture::Fill(image);
        const auto before = Fixture::Bytes(image);
        // The values read as three rows of four, with 1000 passing a channel through whole. The
        // swap is therefore exact and needs no tolerance.
        f.params->SetColorCoeffs({0, 0, 1000, 0, 0, 1000, 0, 0, 1000, 0, 0, 0});
        EXPECT_TRUE(f.Apply(image));
        const auto after = Fixture::Bytes(image);
        for (std::size_t i = 0; i < before.size(); i += 4)
            EXPECT_EQ((std::array{after[i], after[i + 1], after[i + 2]}),
                      (std::array{before[i + 2], before[i + 1], before[i]}));
    }
}

TEST(ColorAdjustments, SharpenAndBlurScaleWithZoom) {
    // Zoom comes first, then the level. 150 is capped at 100, and 0.5 * 5 = 2.5 rounds up to 3. A
    // radius of 0.4 is raised to 1, and 10 * 50 = 500 is capped at 254.
    EXPECT_EQ(color::SharpenStrength(1, 150), 100);
    EXPECT_EQ(color::SharpenStrength(0.5, 5), 3);
    EXPECT_EQ(color::BlurRadius(0.4, 1), 1);
    EXPECT_EQ(color::BlurRadius(10, 50), 254);
    Fixture f;
    CBufferedImage flat;
    ASSERT_TRUE(flat.Create(Fixture::W, Fixture::H, 32, true));
    // Writes the picture as one run of bytes, which relies on its 24-byte rows lying back to back.
    for (int i = 0; i < Fixture::W * Fixture::H * 4; ++i)
        flat.Pixels()[i] = 90;
    f.params->SetLevel("SharpenLevel", 50);
    f.params->SetLevel("BlurLevel", 3);
    EXPECT_TRUE(f.Apply(flat));
    for (int i = 0; i < Fixture::W * Fixture::H * 4; ++i)
        ASSERT_EQ(flat.Pixels()[i], 90) << i; // a flat picture stays flat
}

TEST(ColorAdjustments, SeparateDestinationGetsTheResultAndSourceStays) {
    Fixture f;
    CBufferedImage source, destination;
    Fixture::Fill(source);
    const auto before = Fixture::Bytes(source);
    f.params->SetFlips(true, false);
    // Starts as true so that the check below proves the call itself cleared it.
    bool gpu = true;
    EXPECT_TRUE(f.params->ApplyBaseEffectsSrcDst(f.object, source, destination, 1.f, &gpu));
    EXPECT_FALSE(gpu);
    EXPECT_EQ(Fixture::Bytes(source), before);
    ASSERT_EQ(destination.Width(), Fixture::W);
    const auto after = Fixture::Bytes(destination);
    // The first blue byte now comes from column 5: 20 + 30 * 5 = 170.
    EXPECT_EQ(after[0], before[4 * (Fixture::W - 1)]); // mirrored left to right
}

TEST(ColorAdjustments, RotationAnglesAndTextEditing) {
    // Turns the fixture picture under the given object and hands back its bytes and its new size.
    // The result of Apply is not checked here, because the text case is expected to leave the
    // picture alone.
    auto rotated = [](CTestDrawable* o, int angle, int* w, int* h) {
        Fixture f(o);
        CBufferedImage image;
        Fixture::Fill(image);
        f.params->SetRotateAngle100(angle);
        f.Apply(image);
        *w = image.Width();
        *h = image.Height();
        return Fixture::Bytes(image);
    };
    int w1, h1, w2, h2;
    // Angles are in hundredths of a degree: -90 and 270 degrees are the same turn and must give
    // the same bytes.
    const auto a = rotated(new CTestDrawable(), -9000, &w1, &h1);
    const auto b = rotated(new CTestDrawable(), 27000, &w2, &h2);
    EXPECT_EQ(a, b);
    EXPECT_GT(h1, w1); // a landscape picture stands upright
    auto* text = new CTestText();
    // A quarter turn would swap 6 and 4, so an unchanged size shows that text being edited is not
    // rotated.
    text->Editing = true;
    rotated(text, 9000, &w1, &h1);
    EXPECT_EQ(w1, Fixture::W);
    EXPECT_EQ(h1, Fixture::H);
}

TEST(ColorAdjustments, LutFromResourceOrSkipped) {
    Fixture f;
    // Two entries running from 1 down to 0 turn each value v into 255 - v, so 20 becomes 235;
    // alpha is not touched.
    auto* inverse = new CubeLut("LUT_1D_SIZE 2\n1 1 1\n0 0 0\n");
    ASSERT_TRUE(inverse->Ok);
    f.params->SetLut(ResourceRef::Attach(static_cast<IResource*>(inverse)));
    CBufferedImage image;
    Fixture::Fill(image);
    const auto before = Fixture::Bytes(image);
    EXPECT_TRUE(f.Apply(image));
    const auto after = Fixture::Bytes(image);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], i % 4 == 3 ? before[i] : 255 - before[i], 1) << i;
    // A LUT resource without tables: the step is left out.
    f.params->SetLut(ResourceRef::Attach(new EmptyLut()));
    // Still true although no byte changes: a LUT that is set counts as work even when its step
    // drops out.
    EXPECT_TRUE(f.Apply(image));
    EXPECT_EQ(Fixture::Bytes(image), after);
}

TEST(ColorAdjustments, HueCurveResamplingAndShape) {
    EXPECT_EQ(color::ResampleHuePoints({}, 6).size(), 6u);
    // Six points around 360 degrees allow gaps of at most 60, while the two given points leave one
    // of 270 that has to be filled.
    const auto pts = color::ResampleHuePoints({HSLCurvePoint{0, 20}, HSLCurvePoint{90, 20}}, 6);
    for (std::size_t i = 1; i < pts.size(); ++i)
        EXPECT_LE(pts[i].X - pts[i - 1].X, 60 + 1e-9);
    // The circle closes here: the gap from the last point through 360 back to the first obeys the
    // same limit.
    EXPECT_LE(360 - pts.back().X + pts.front().X, 60 + 1e-9);
    // Points of equal height must give a level curve, with no overshoot between them.
    const auto flat = color::BuildHueCurve({HSLCurvePoint{0, 20}, HSLCurvePoint{180, 20}}, 6);
    for (double v : flat)
        EXPECT_NEAR(v, 20, 1e-6);
}

TEST(ColorAdjustments, GradingStepAndMaskPreview) {
    Fixture f;
    auto& lgg = f.params->GetLiftGammaGain();
    // Grey 10 is about 0.04 of full lightness and falls inside the range; grey 200 is about 0.78
    // and falls outside.
    lgg.SetValue(CLiftGammaGainBase::kLightnessHigh, 0.3); // dark pixels only
    lgg.SetQualifierEnabled(true);
    CBufferedImage image;
    ASSERT_TRUE(image.Create(2, 1, 32, false));
    const std::uint8_t pixels[8] = {10, 10, 10, 255, 200, 200, 200, 255};
    std::copy_n(pixels, 8, image.Pixels());
    // In the preview the selected pixel keeps its colour and the other turns into grey 127, with
    // alpha kept.
    f.params->SetMaskPreview(true);
    EXPECT_TRUE(f.Apply(image)); // the preview alone is work while the block is due a rebuild
    // Applying the record has rebuilt the block's tables, so it is no longer due.
    EXPECT_FALSE(lgg.NeedsRebuild());
    EXPECT_EQ(Fixture::Bytes(image),
              (std::vector<std::uint8_t>{10, 10, 10, 255, 127, 127, 127, 255}));
}

// A drawable's own picture takes its base adjustments in place, as the direct call gives them.
TEST(ColorAdjustments, DrawableAppliesItsAdjustmentsToItsPicture) {
    Fixture f;
    f.params->SetLevel("BrightnessLevel", 40);
    const auto expected = f.Render();
    // The object's own picture gets the same start bytes that Render used, so both routes must end
    // equal.
    Fixture::Fill(f.object->GetBufferedImage());
    EXPECT_TRUE(f.object->ApplyBaseEffects());
    EXPECT_EQ(Fixture::Bytes(f.object->GetBufferedImage()), expected);
}
