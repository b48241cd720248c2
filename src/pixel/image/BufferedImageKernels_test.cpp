/*
 * Checks the drawing wrappers of CBufferedImage (blurs, lookup tables, transitions, warps and the
 * blurred background) against the installed set of kernels. Some tests install fakes that write
 * their arguments to g_calls, so pointers, strides and flags can be compared, and so can the
 * mixing a wrapper does after its kernel. The others install the CPU kernels and look at the drawn
 * pixels, partly against the same kernel called by hand. The set is shared, so the one found at
 * the start is kept and installed again at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/lut/LutReaders.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectKernels.h"
#include "pixel/kernels/KernelInstaller.h"
#include "pixel/kernels/blur/BlurKernels.h"
#include "pixel/kernels/blur/GaussianBlur.h"
#include "pixel/kernels/color/LutKernels.h"
#include "pixel/kernels/transition/Transitions.h"
#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/rowops/OpacityMix.h"

namespace qc::pixel {
namespace {

// Pixels() is the top row and the stride may be negative, so this finds row y whichever way the
// rows are stored. memcpy reads the four bytes without needing alignment.
uint32_t At(CBufferedImage& img, int x, int y) {
    uint32_t v;
    std::memcpy(&v, img.Pixels() + int64_t(y) * img.Stride() + x * 4, 4);
    return v;
}

// What the fake kernels were handed.
struct Call {
    // The fakes fill this by position, so the field order must match their brace lists. Fields a
    // fake leaves off keep these defaults: a zoom record has amount 0 and opaque false.
    const char* kernel = "";
    const uint8_t* target = nullptr;
    const uint8_t* source = nullptr;
    int32_t targetStride = 0, sourceStride = 0, width = 0, height = 0;
    double value = 0;
    int32_t amount = 0;
    bool opaque = false, sse2 = false;
};
// The fakes capture nothing, so the record has to be global. The fixture empties it before a test;
// a test that checks in two stages clears it in between.
std::vector<Call> g_calls;

// Fakes that record the call and paint the target's rows with a constant, so what the wrapper
// does afterwards (the amount or strength mix) can be seen.
constexpr uint32_t kPainted = 0xFF0000FF;
void PaintView(const ImageView& t) {
    for (int y = 0; y < t.height; ++y)
        FillPixels32(t.data + int64_t(y) * t.stride, t.width, 1, t.stride, kPainted);
}

// The entries for the object LUT, the mosaic and the warps are not set here, and tests below rely
// on that to see a wrapper report 0. The Gaussian and linear fakes leave the pixels alone, which
// BlurredBackground needs.
EffectKernelSet FakeKernels() {
    EffectKernelSet k;
    k.gaussianBlur = [](const ImageView& t, const ImageView& s, double rx, double, int32_t amount,
                        const StripeOptions*, uint32_t) {
        g_calls.push_back(
            {"gaussian", t.data, s.data, t.stride, s.stride, t.width, t.height, rx, amount});
    };
    k.linearMotionBlur = [](const ImageView& t, const ImageView& s, double angle, int32_t,
                            bool opaque, int32_t amount, bool sse2) {
        g_calls.push_back({"linear", t.data, s.data, t.stride, s.stride, t.width, t.height, angle,
                           amount, opaque, sse2});
    };
    // The signature has no amount, unlike the Gaussian one: the wrapper has to mix the source in
    // after this returns, and the painted rows make that mix visible.
    k.zoomBlur = [](const ImageView& t, const ImageView& s, double v, double, double, int32_t,
                    int32_t) {
        g_calls.push_back({"zoom", t.data, s.data, t.stride, s.stride, t.width, t.height, v});
        PaintView(t);
    };
    k.radialBlur = [](const ImageView& t, const ImageView& s, double v, double, double, int32_t,
                      int32_t) {
        g_calls.push_back({"radial", t.data, s.data, t.stride, s.stride, t.width, t.height, v});
        PaintView(t);
    };
    // Takes bare pointers and strides instead of views. The tests expect ApplyLutTo to return 1
    // although this returns 0.
    k.applyLut = [](uint8_t* t, int32_t ts, const uint8_t* s, int32_t ss, int32_t w, int32_t h,
                    const LUT1DContext*, int32_t, const StripeOptions*) {
        g_calls.push_back({"lut", t, s, ts, ss, w, h});
        for (int y = 0; y < h; ++y)
            FillPixels32(t + int64_t(y) * ts, w, 1, ts, kPainted);
        return int32_t(0);
    };
    k.diffuse = [](const ImageView& t, const ConstImageView& s, const TransitionSettings&) {
        g_calls.push_back({"diffuse", t.data, s.data, t.stride, s.stride, t.width, t.height});
    };
    k.diffuseSse2 = [](const ImageView& t, const ConstImageView& s, const TransitionSettings&) {
        g_calls.push_back({"diffuse-sse2", t.data, s.data, t.stride, s.stride, t.width, t.height});
    };
    k.wipe = [](const ImageView& t, const ConstImageView& s, const WipeSettings&) {
        g_calls.push_back({"wipe", t.data, s.data, t.stride, s.stride, t.width, t.height});
    };
    return k;
}

class KernelWrappers : public ::testing::Test {
protected:
    // Installing returns the set that was there before; it is kept for TearDown, so the fakes
    // don't reach tests outside this fixture.
    void SetUp() override {
        g_calls.clear();
        m_previous = InstallEffectKernels(FakeKernels());
    }
    void TearDown() override { InstallEffectKernels(m_previous); }
    EffectKernelSet m_previous;
};

TEST_F(KernelWrappers, MissingPixelsOrKernelsReportFailureWithoutCalling) {
    // empty never gets a buffer, so it stands for missing pixels, first as the source and then as
    // the target. The check must come before the kernel call.
    CBufferedImage empty, image;
    ASSERT_EQ(image.Create(8, 4, 32, true), 1);
    EXPECT_EQ(empty.GaussianBlurTo(image, 2, 2, 0x10000, nullptr), 0);
    EXPECT_EQ(image.GaussianBlurTo(empty, 2, 2, 0x10000, nullptr), 0);
    EXPECT_EQ(image.ZoomBlurTo(empty, 3, 0, 0, 0, 0, 0x10000), 0);
    EXPECT_EQ(image.DiffuseTo(empty, 1, 0.5, 4, 4, 1, 255), 0);
    EXPECT_TRUE(g_calls.empty());
    // Kernels nobody installed (the warps here): failure, nothing drawn.
    CBufferedImage target;
    ASSERT_EQ(target.Create(8, 4, 32, true), 1);
    EXPECT_EQ(image.PerspectiveTo(target, 30, 1, 2, 1, 255, nullptr), 0);
    EXPECT_EQ(image.SkewTo(target, 30, 1, 2, 1, 255, nullptr), 0);
    EXPECT_EQ(image.MosaicTo(target, 1, 0.5, 4, 4, 3100, 0.5, 0x10000), 0);
}

TEST_F(KernelWrappers, TargetFirstAndTheSourcesFlags) {
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(8, 4, 32, true), 1);
    ASSERT_EQ(target.Create(10, 6, 32, true), 1);
    source.SetOpaque(true);
    // 0x10000 is the full amount in 16.16, so 0x8000 is one half; the kernel receives it
    // unchanged.
    ASSERT_EQ(source.GaussianBlurTo(target, 2.5, 1.5, 0x8000, nullptr), 1);
    ASSERT_EQ(source.LinearBlurTo(target, 45, 9, 0x10000), 1);
    ASSERT_EQ(g_calls.size(), 2u);
    for (const Call& c : g_calls) {
        EXPECT_EQ(c.target, target.Pixels()) << c.kernel;
        EXPECT_EQ(c.source, source.Pixels()) << c.kernel;
        EXPECT_EQ(c.width, 10) << c.kernel;
    }
    EXPECT_EQ(g_calls[0].value, 2.5);
    EXPECT_EQ(g_calls[0].amount, 0x8000);
    EXPECT_TRUE(g_calls[1].opaque);
    EXPECT_EQ(g_calls[1].sse2, (source.CpuFeatures() & CPU_SSE2) != 0);
}

TEST_F(KernelWrappers, CentredBlursMixWithTheSourceByTheAmount) {
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(4, 2, 32, false), 1);
    ASSERT_EQ(target.Create(4, 2, 32, true), 1);
    source.Fill(0xFF00FF00);
    ASSERT_EQ(source.RadialBlurTo(target, 10, 2, 1, 0, 0, 0x10000), 1);
    EXPECT_EQ(At(target, 3, 1), kPainted) << "full amount: the kernel's result as it is";
    // The target is still painted from the call before and the fake paints it again, so green can
    // only come from the mix that runs after the kernel.
    ASSERT_EQ(source.ZoomBlurTo(target, 10, 2, 1, 0, 0, 0), 1);
    EXPECT_EQ(At(target, 0, 0), 0xFF00FF00u) << "amount 0: the source";
}

TEST_F(KernelWrappers, LutViewsRunFromTheLowestRowAndStrengthMixesTheSourceBack) {
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(5, 3, 32, false), 1);
    ASSERT_EQ(target.Create(5, 3, 32, true), 1);
    ASSERT_LT(target.Stride(), 0) << "the canvas image is stored bottom-up";
    source.Fill(0xFF000000);
    ASSERT_EQ(source.ApplyLutTo(target, nullptr, 0, 255, nullptr), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    // The images are bottom-up, so the wrapper turns the views round: for 3 rows it starts at
    // Pixels() + 2 * Stride(), the lowest address, and steps with a positive stride. Source and
    // target are turned alike, so row still meets row.
    EXPECT_EQ(g_calls[0].targetStride, -target.Stride());
    EXPECT_EQ(g_calls[0].sourceStride, -source.Stride());
    EXPECT_EQ(g_calls[0].target, target.Pixels() + 2 * target.Stride());
    EXPECT_EQ(At(target, 0, 0), kPainted);
    // Strength 0 gives the source back; 128 is half way, colour by colour.
    ASSERT_EQ(source.ApplyLutTo(target, nullptr, 0, 0, nullptr), 1);
    EXPECT_EQ(At(target, 4, 2), 0xFF000000u);
    // Blue is 255 in the painted result and 0 in the source. With the weight worked out in
    // LutOperations below, 255 * 32897 / 65536 is just over 128, which is 0x80. Alpha is 255 on
    // both sides and stays.
    ASSERT_EQ(source.ApplyLutTo(target, nullptr, 0, 128, nullptr), 1);
    EXPECT_EQ(At(target, 2, 1), 0xFF000080u);
    EXPECT_EQ(source.ApplyLutObjectTo(target, nullptr, 0, 255, nullptr), 0) << "not installed";

    // A top-down source into a bottom-up target keeps the picture upright.
    std::vector<uint32_t> rows(5 * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            rows[y * 5 + x] = 0xFF000000u | uint32_t(y * 16 + x);
    CBufferedImage topDown;
    ASSERT_EQ(topDown.Attach(reinterpret_cast<uint8_t*>(rows.data()), 5, 3, 20, 32), 1);
    // Strength 0 makes the target a copy of the source. The strides have opposite signs here, so a
    // copy in address order would turn the picture upside down.
    ASSERT_EQ(topDown.ApplyLutTo(target, nullptr, 0, 0, nullptr), 1);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(At(target, 1, y), rows[y * 5 + 1]) << y;
}

// With the transition kernels installed each wrapper draws: the whole picture at full share, an
// empty one where nothing shows (diffuse clears for an unknown type).
TEST(TransitionOperations, DrawThroughTheInstalledKernels) {
    const EffectKernelSet previous = GetEffectKernels();
    InstallCpuEffectKernels();
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(12, 9, 32, false), 1);
    source.Fill(0xC0306090u);
    ASSERT_EQ(target.Create(12, 9, 32, true), 1);
    auto pixels = [](const CBufferedImage& im) {
        std::vector<uint32_t> v(12 * 9);
        for (int y = 0; y < 9; ++y)
            std::memcpy(&v[size_t(y) * 12], im.Pixels() + int64_t(y) * im.Stride(), 48);
        return v;
    };
    const std::vector<uint32_t> whole = pixels(source), empty(12 * 9, 0u);
    for (int shown = 0; shown < 2; ++shown) {
        const double p = shown ? 1.0 : 0.0; // reverse flag 1: progress is the shown share
        // Diffuse gets its empty picture from type 9, an unknown one: the call still returns 1,
        // with the target cleared.
        EXPECT_EQ(source.DiffuseTo(target, 1, p, 4, 4, shown ? 1 : 9, 255), 1);
        EXPECT_EQ(pixels(target), shown ? whole : empty);
        // Mosaic takes its opacity as a 16.16 amount, so 65536 stands where the other calls pass
        // 255.
        EXPECT_EQ(source.MosaicTo(target, 1, p, 4, 4, 3100, 0.5, 65536), 1);
        EXPECT_EQ(pixels(target), shown ? whole : empty);
        EXPECT_EQ(source.PushTo(target, 1, p, 4, 4, 2300, 0.5, 0.0, 255), 1);
        EXPECT_EQ(pixels(target), shown ? whole : empty);
        EXPECT_EQ(source.SwingTo(target, 1, p, 4, 4, 3, 1400, 255), 1);
        EXPECT_EQ(pixels(target), shown ? whole : empty);
        EXPECT_EQ(source.WipeTo(target, 1, p, 4, 4, 1, 1200, 0.5, 255), 1);
        EXPECT_EQ(pixels(target), shown ? whole : empty);
    }
    // Half way, mode 1203 shows the first 5 of 9 rows from the lowest address: the bottom of the
    // (bottom-up) picture.
    ASSERT_LT(target.Stride(), 0);
    EXPECT_EQ(source.WipeTo(target, 1, 0.5, 4, 9, 1, 1203, 0, 255), 1);
    const std::vector<uint32_t> wiped = pixels(target);
    // The lowest address is y = 8, so five rows from there are y = 8 up to y = 4. Half of 9 rows
    // is 4.5, which the wipe takes as 5.
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(wiped[size_t(y) * 12], y >= 4 ? whole[0] : 0u) << y;
    InstallEffectKernels(previous);
}

// With the real kernels: opacity 128 gives the kernel's result followed by the opacity mix.
TEST(LutOperations, OpacityMixesTheKernelResultWithTheSource) {
    const EffectKernelSet previous = GetEffectKernels();
    InstallCpuEffectKernels();
    auto curves = std::make_unique<LUT1DContext>();
    InitIdentityLUT1D(*curves, 17);
    for (int i = 0; i < 17; ++i)
        curves->red[i] = 1.0f - curves->red[i];
    LUT3DContext table;
    InitIdentityLUT3D(table, 9);
    for (int i = 0; i < 9 * 9 * 9; ++i)
        table.table[i].y *= 0.5f;
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(37, 23, 32, false), 1);
    // The factors keep each channel within its byte: 36 * 7 = 252, 22 * 11 = 242, and x ^ y stays
    // below 64. Larger ones would carry into the next channel.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            FillPixels32(source.Pixels() + int64_t(y) * source.Stride() + x * 4, 1, 1, 0,
                         0x80000000u | uint32_t(x * 7) << 16 | uint32_t(y * 11) << 8 |
                             uint32_t(x ^ y));
    ASSERT_EQ(target.Create(37, 23, 32, true), 1);
    // The result made by hand below uses null options, so these have to cover the whole picture in
    // the same way.
    const StripeOptions all{-1, 0, 0, 1};
    for (int kind = 0; kind < 2; ++kind) {
        ASSERT_EQ(kind == 0 ? source.ApplyLutTo(target, curves.get(), 1, 128, &all)
                            : source.ApplyLutObjectTo(target, &table, 2, 128, nullptr),
                  1);
        // The same by hand: the kernel over the rows, then the mix (the source covers the target).
        std::vector<uint32_t> expected(37 * 23), src(37 * 23);
        for (int y = 0; y < 23; ++y)
            std::memcpy(&src[size_t(y) * 37], source.Pixels() + int64_t(y) * source.Stride(), 148);
        auto* e = reinterpret_cast<uint8_t*>(expected.data());
        const auto* sp = reinterpret_cast<const uint8_t*>(src.data());
        if (kind == 0)
            ApplyLUT1D(e, 148, sp, 148, 37, 23, curves.get(), 1, nullptr);
        else
            ApplyLUT3D(e, 148, sp, 148, 37, 23, &table, 2, nullptr);
        // The opacity as a 16.16 weight, where adding 127 rounds to the nearest: 128 gives 8388735
        // / 255 = 32897, 255 gives exactly 65536 and 0 gives 0. A change in the wrapper's rounding
        // would show up in the comparison.
        MixWithSourceByOpacity32(e, 37, 23, 148, sp, 37, 23, 148, (128u * 65536 + 127) / 255, 0, 0);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(At(target, x, y), expected[size_t(y) * 37 + x]) << kind;
    }
    InstallEffectKernels(previous);
}

TEST_F(KernelWrappers, TransitionsNeedASourceThatCoversTheTarget) {
    CBufferedImage small, target;
    ASSERT_EQ(small.Create(4, 4, 32, true), 1);
    ASSERT_EQ(target.Create(8, 4, 32, true), 1);
    // The blurs accept a source smaller than the target, the transitions don't: 4 columns cannot
    // supply the 8 the target asks for, so no kernel may run.
    EXPECT_EQ(small.DiffuseTo(target, 1, 0.5, 4, 4, 1, 255), 0)
        << "the kernel would read target-size rows from a smaller source";
    EXPECT_EQ(small.WipeTo(target, 1, 0.5, 4, 4, 0, 1, 0.5, 255), 0);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(target.DiffuseTo(small, 1, 0.5, 4, 4, 1, 255), 1);
    ASSERT_EQ(target.WipeTo(small, 1, 0.5, 4, 4, 0, 1, 0.5, 255), 1);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_STREQ(g_calls[0].kernel, (target.CpuFeatures() & CPU_SSE2) ? "diffuse-sse2" : "diffuse");
    EXPECT_EQ(g_calls[1].width, 4) << "over the target's size";
    // Transition views keep the image's own stride, sign included, where the LUT wrapper turns it
    // round.
    EXPECT_EQ(g_calls[1].sourceStride, target.Stride());
}

// Blurred background with the blur left out (the fakes record but don't change pixels), so the
// geometry, the colour composite and the opacities are what is seen.
class BlurredBackground : public KernelWrappers {
protected:
    // The base SetUp comes first, since it installs the fakes and empties the record. Of the two
    // fills, 0xFF204060 marks a pixel that was drawn and 0xFFABCDEF one that was left alone.
    void SetUp() override {
        KernelWrappers::SetUp();
        ASSERT_EQ(m_source.Create(40, 20, 32, false), 1);
        m_source.Fill(0xFF204060);
        ASSERT_EQ(m_target.Create(100, 50, 32, false), 1);
        m_target.Fill(0xFFABCDEF);
        m_params.source = &m_source;
        m_params.canvasWidth = 100;
        m_params.canvasHeight = 50;
    }
    CBufferedImage m_source, m_target;
    BlurBackgroundParams m_params;
};

TEST_F(BlurredBackground, FillModeCoversTheWholeTarget) {
    CBufferedImage::DrawBlurredBackground(m_target, m_params, true, nullptr);
    for (auto [x, y] : {std::pair{0, 0}, {99, 49}, {50, 25}})
        EXPECT_EQ(At(m_target, x, y), 0xFF204060u) << x << "," << y;
    EXPECT_TRUE(m_target.IsOpaque());
    ASSERT_FALSE(g_calls.empty());
    EXPECT_STREQ(g_calls[0].kernel, "gaussian");
    EXPECT_EQ(g_calls[0].target, g_calls[0].source) << "blurred in place";
    EXPECT_EQ(g_calls[0].width, 40) << "work image of the crop: 40 x 20 has the target's aspect";
}

TEST_F(BlurredBackground, ColourAndLayerOpacities) {
    m_params.colourOpacity = 0; // the background colour alone
    m_params.colour = 0xFF102030;
    m_params.pictureHasTransparency = 1;
    CBufferedImage::DrawBlurredBackground(m_target, m_params, true, nullptr);
    EXPECT_EQ(At(m_target, 10, 10), 0xFF102030u);
    // The pixel tested above has alpha 255, so the flag follows pictureHasTransparency and not the
    // pixels.
    EXPECT_FALSE(m_target.IsOpaque()) << "a transparent picture keeps the target transparent";

    m_params.colourOpacity = 255;
    m_params.pictureHasTransparency = 0;
    m_params.overallOpacity = 128;
    CBufferedImage::DrawBlurredBackground(m_target, m_params, true, nullptr);
    // The value fits a weight that is cut down, not rounded: 128 * 65536 / 255 gives 32896, and
    // 255 * 32896 = 8388480 is just short of 128 * 65536 = 8388608.
    EXPECT_EQ(At(m_target, 10, 10) >> 24, 127u) << "255 * 128/255 in 16.16 is 127";
    EXPECT_FALSE(m_target.IsOpaque());
}

TEST_F(BlurredBackground, PadModeDrawsBarsBesideThePicture) {
    // A 50 x 50 picture centred in 100 x 50: bars of (100 - 50) / 2 + 1 = 26 columns each side.
    m_params.pictureX = 25;
    m_params.pictureWidth = 50;
    m_params.pictureHeight = 50;
    CBufferedImage::DrawBlurredBackground(m_target, m_params, false, nullptr);
    // The extra column lays each bar one column over the picture, which spans 25 to 74, so only 26
    // to 73 stays untouched. It matters for an odd remainder: with 49 columns to share, two halves
    // of 24 would leave one uncovered.
    for (int y : {0, 49}) {
        EXPECT_EQ(At(m_target, 0, y), 0xFF204060u);
        EXPECT_EQ(At(m_target, 25, y), 0xFF204060u);
        EXPECT_EQ(At(m_target, 26, y), 0xFFABCDEFu) << "the picture's place is left alone";
        EXPECT_EQ(At(m_target, 73, y), 0xFFABCDEFu);
        EXPECT_EQ(At(m_target, 74, y), 0xFF204060u);
        EXPECT_EQ(At(m_target, 99, y), 0xFF204060u);
    }
    EXPECT_EQ(g_calls.size(), 2u) << "one blur per bar";

    // A picture that fills the target needs no bars.
    g_calls.clear();
    // The bar formula alone would give (100 - 100) / 2 + 1 = 1 column, so this size has to be
    // caught before it.
    m_params.pictureWidth = 100;
    CBufferedImage::DrawBlurredBackground(m_target, m_params, false, nullptr);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(BlurredBackground, PadModeBarsAboveAndBelow) {
    m_params.pictureWidth = 100;
    m_params.pictureHeight = 30;
    m_params.pictureY = 10;
    CBufferedImage::DrawBlurredBackground(m_target, m_params, false, nullptr);
    // Bars of (50 - 30) / 2 + 1 = 11 rows.
    EXPECT_EQ(At(m_target, 50, 10), 0xFF204060u);
    // The bars are rows 0 to 10 and 39 to 49. Each covers one row of the picture, which spans 10
    // to 39.
    EXPECT_EQ(At(m_target, 50, 11), 0xFFABCDEFu);
    EXPECT_EQ(At(m_target, 50, 38), 0xFFABCDEFu);
    EXPECT_EQ(At(m_target, 50, 39), 0xFF204060u);
}

TEST_F(BlurredBackground, NothingWithoutASource) {
    m_params.source = nullptr;
    CBufferedImage::DrawBlurredBackground(m_target, m_params, true, nullptr);
    EXPECT_EQ(At(m_target, 0, 0), 0xFFABCDEFu);
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

// With the real blur kernels the wrappers succeed and draw what the kernel draws into the view.
TEST(BlurOperations, InstalledKernelsDrawIntoTheTarget) {
    const EffectKernelSet previous = GetEffectKernels();
    InstallCpuEffectKernels();
    CBufferedImage source, target, expected;
    ASSERT_EQ(source.Create(21, 14, 32, false), 1);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 21; ++x)
            FillPixels32(source.Pixels() + int64_t(y) * source.Stride() + x * 4, 1, 1, 0,
                         0xC0000000u | uint32_t(x * 9) << 16 | uint32_t(y * 13) << 8 | 77u);
    ASSERT_EQ(target.Create(25, 18, 32, false), 1);
    ASSERT_EQ(expected.Create(25, 18, 32, false), 1);
    const auto view = [](CBufferedImage& i) { return i.View(); };
    for (int kind = 0; kind < 4; ++kind) {
        // Only expected is cleared. The target still holds the previous kind's picture, so
        // equality also shows that the wrapper leaves nothing of it behind.
        FillPixels32(expected.Pixels(), 25, 18, expected.Stride(), 0);
        if (kind == 0) {
            ASSERT_EQ(source.LinearBlurTo(target, 20, 6, 0x10000), 1);
            // The kernel runs without SSE2 here while the wrapper passes what the CPU offers, so
            // where SSE2 is present both paths have to agree to the bit.
            LinearMotionBlurKernel(view(expected), view(source), 20, 6, source.IsOpaque(), 0x10000,
                                   false);
        } else if (kind == 1) {
            ASSERT_EQ(source.ZoomBlurTo(target, 50, 12, 9, 2, 2, 0x10000), 1);
            ZoomMotionBlurKernel(view(expected), view(source), 50, 12, 9, 2, 2);
        } else if (kind == 3) {
            ASSERT_EQ(source.GaussianBlurTo(target, 3, 2, 0xC000, nullptr), 1);
            GaussianBlurKernel(view(expected), view(source), 3, 2, 0xC000, nullptr,
                               source.CpuFeatures());
        } else {
            ASSERT_EQ(source.RadialBlurTo(target, 15, 12, 9, 2, 2, 0x10000), 1);
            RadialMotionBlurKernel(view(expected), view(source), 15, 12, 9, 2, 2);
        }
        // Two empty pictures would compare equal as well; more than 200 of the 25 * 18 = 450
        // pixels must be non-zero to rule that out.
        int painted = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 25; ++x) {
                ASSERT_EQ(At(target, x, y), At(expected, x, y)) << kind;
                painted += At(target, x, y) != 0;
            }
        EXPECT_GT(painted, 200) << kind;
    }
    InstallEffectKernels(previous);
}

// The warps frame an image that has its own buffer in its margin (written transparent) and leave
// the memory around an attached picture alone.
TEST(WarpOperations, OnlyImagesWithTheirOwnBufferLendTheirMargin) {
    const EffectKernelSet previous = GetEffectKernels();
    InstallCpuEffectKernels();
    CBufferedImage own, target;
    ASSERT_EQ(own.Create(16, 12, 32, false), 1);
    own.Fill(0xFF204060u);
    ASSERT_EQ(target.Create(16, 12, 32, true), 1);
    ASSERT_EQ(own.PerspectiveTo(target, 30, 1, 2, 0, 255, nullptr), 1);
    // The row before row 0 in the image's own order is its margin.
    uint32_t above;
    // With a negative stride the row above row 0 lies one stride higher in memory, in the spare
    // space of the heap block, so the read stays inside it.
    std::memcpy(&above, own.Pixels() - own.Stride(), 4);
    EXPECT_EQ(above >> 24, 0u);

    // A field of 18 x 14 with a 16 x 12 picture one pixel from each edge. Index 19 is row 1,
    // column 1, and the stride of 18 * 4 bytes steps over the border.
    std::vector<uint32_t> memory(18 * 14, 0xC3C3C3C3u);
    for (int y = 1; y < 13; ++y)
        for (int x = 1; x < 17; ++x)
            memory[size_t(y) * 18 + x] = 0xFF204060u;
    CBufferedImage attached;
    ASSERT_EQ(attached.Attach(reinterpret_cast<uint8_t*>(&memory[19]), 16, 12, 18 * 4, 32), 1);
    ASSERT_EQ(attached.SkewTo(target, 30, 0, 2, 1, 255, nullptr), 1);
    EXPECT_EQ(memory[0], 0xC3C3C3C3u);
    // Row 5, column 0: the pixel right before a picture row, where a frame written in place would
    // land.
    EXPECT_EQ(memory[18 * 5], 0xC3C3C3C3u);
    InstallEffectKernels(previous);
}

} // namespace
} // namespace qc::pixel
