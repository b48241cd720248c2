/*
 * Checks the drawing, stretching, filling and alpha operations of the canvas image, by single
 * pixels and by whole pictures. Small helpers read, write and dump pixels through the image's
 * address and stride, and fill images with seeded noise so that two of them can start out equal.
 * Some tests compare with values worked out by hand; others run one operation in two ways and
 * require equal pictures. The last two start the shared stripe executor's workers and destroy the
 * executor when they are done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "pixel/blend/BlendTypes.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/image/BufferedImage.h"

namespace qc::pixel {
namespace {

// memcpy reads the pixel without breaking alignment or aliasing rules. The stride may be negative,
// so y counts picture rows in either storage direction. The position is not checked.
uint32_t At(CBufferedImage& img, int x, int y) {
    uint32_t v;
    std::memcpy(&v, img.Pixels() + int64_t(y) * img.Stride() + x * 4, 4);
    return v;
}
void Put(CBufferedImage& img, int x, int y, uint32_t v) {
    std::memcpy(img.Pixels() + int64_t(y) * img.Stride() + x * 4, &v, 4);
}
// The standard fixes this generator's sequence, so one seed gives the same picture in images of
// equal size. The alpha bytes are random too.
void Noise(CBufferedImage& img, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            Put(img, x, y, rng());
}
// Rows are listed by y and not in memory order, so images stored in different directions can be
// compared.
std::vector<uint32_t> Dump(CBufferedImage& img) {
    std::vector<uint32_t> v;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            v.push_back(At(img, x, y));
    return v;
}

TEST(BufferedImageDraw, Clipping) {
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(8, 4, 32, false), 1);
    ASSERT_EQ(target.Create(30, 6, 32, true), 1);
    Noise(source, 1);
    const auto empty = Dump(target);
    // Eight columns from -8 end just before column 0, and column 30 is just past the last one.
    // Both draws clip to nothing and still return 1.
    EXPECT_EQ(source.FastBlendTo(target, -8, 0, nullptr), 1);
    EXPECT_EQ(source.FastBlendTo(target, 30, 0, nullptr), 1);
    // Positions that are not numbers or lie beyond any image draw nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(source.FastBlendTo(target, nan, 0, nullptr), 1);
    EXPECT_EQ(source.CopyRegionTo(target, 0, 1e300, 8, 4, 0, 0), 1);
    EXPECT_EQ(source.CopyRegionTo(target, 0, 0, 8, 4, -1e300, nan), 1);
    EXPECT_EQ(Dump(target), empty);

    // A source offset of (-3, 0) at x = 10 draws source column 0 at target column 13, 3 columns
    // narrower.
    EXPECT_EQ(source.CopyRegionTo(target, 10, 1, 8, 4, -3, 0), 1);
    for (int x = 0; x < 30; ++x) {
        // The width of 8 less the 3 missing columns leaves 5: target columns 13 to 17 show source
        // columns 0 to 4.
        const uint32_t expected = (x >= 13 && x < 18) ? At(source, x - 13, 0) : 0u;
        EXPECT_EQ(At(target, x, 1), expected) << x;
    }
    ClipResult clip;
    ASSERT_TRUE(CBufferedImage::ClipViews(source, target, 10, 1, 8, 4, -3, 0, clip));
    EXPECT_EQ(clip.target.width, 5);
    EXPECT_GT(clip.target.stride, 0) << "both bottom-up: walked from the lowest row";
    EXPECT_GT(clip.source.stride, 0);

    std::vector<uint32_t> memory(30 * 6, 0);
    CBufferedImage attached;
    // A stride of 120 = 30 * 4 bytes makes this image top-down, unlike those from Create.
    attached.Attach(reinterpret_cast<uint8_t*>(memory.data()), 30, 6, 120, 32);
    ASSERT_TRUE(CBufferedImage::ClipViews(source, attached, 0, 0, 8, 4, 0, 0, clip));
    EXPECT_GT(clip.target.stride, 0);
    EXPECT_LT(clip.source.stride, 0) << "mixed directions keep their own";
    source.CopyToAt(attached, 2, 1);
    // Drawn at (2, 1), source (0, 0) belongs at index 1 * 30 + 2 and source (7, 3) at 4 * 30 + 9.
    // Checking opposite corners shows that mixed directions do not flip the picture.
    EXPECT_EQ(memory[1 * 30 + 2], At(source, 0, 0));
    EXPECT_EQ(memory[4 * 30 + 9], At(source, 7, 3));
}

TEST(BufferedImageDraw, NullPixelsDrawNothing) {
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(4, 4, 32, false), 1);
    // The target gets a size but has no pixels to hand out, so the calls below meet a null pointer
    // and not an empty rectangle.
    target.SetSize(4, 4, 32);
    target.SetTextureInfo(3, 4, 4); // texture newer and no device
    EXPECT_EQ(source.BlendTo(target, true, 0, 0, 0, 4, 4, 3, 0, 0, 0, 255, nullptr), 0);
    EXPECT_EQ(source.StretchBltTo(target, 0, 0, 2, 2, 0, 0, 4, 4, 2, nullptr), 0);
    EXPECT_EQ(source.FastBlendTo(target, 0, 0, nullptr), 1) << "clip failures report success";
    EXPECT_EQ(target.MakeOpaque(), 0);
    EXPECT_EQ(target.MultiplyAlpha(10, 0, 0, 4, 4, false, nullptr), 0);
    // This image does have pixels; the null buffer alone causes the 0.
    EXPECT_EQ(source.CopyFromPixels(nullptr, 16, false), 0);
}

// The drawing operations reach the vector row kernels by the image's feature word: black with
// alpha 1 over (1, 1, 1) gives red 1 in a fast-blend block (the blue borrow) and black in the plain
// arithmetic (the pixels after the last whole block of a row).
TEST(BufferedImageDraw, FastBlendReachesTheVectorKernels) {
    CBufferedImage source, target;
    // Eleven pixels hold one block of 8 and three left over, so with AVX2 both kinds of arithmetic
    // show in a single row.
    ASSERT_EQ(source.Create(11, 2, 32, false), 1);
    ASSERT_EQ(target.Create(11, 2, 32, false), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 11; ++x)
            Put(source, x, y, 0x01000000u), Put(target, x, y, 0xFF010101u);
    ASSERT_EQ(source.FastBlendTo(target, 0, 0, nullptr), 1);
    const uint32_t features = source.CpuFeatures();
    const int block = (features & CPU_AVX2) ? 8 : (features & CPU_SSE2) ? 4 : 0;
    for (int x = 0; x < 11; ++x)
        EXPECT_EQ(At(target, x, 1), x < block ? 0xFF010000u : 0xFF000000u) << x;
}

TEST(BufferedImageDraw, BlendToOpaqueFlag) {
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(4, 4, 32, false), 1);
    ASSERT_EQ(target.Create(4, 4, 32, false), 1);
    Noise(source, 2);
    Noise(target, 3);
    // The three calls change one condition at a time: flags off, flags on with the default mode,
    // then flags on with another mode. The last uses opacity 0, which must not save the flag.
    EXPECT_EQ(source.BlendTo(target, false, 0, 0, 0, 4, 4, kBlendMultiply, 0, 0, 0, 255, nullptr),
              1);
    EXPECT_TRUE(target.IsOpaque());
    EXPECT_EQ(source.BlendTo(target, true, 0, 0, 0, 4, 4, kBlendDefault, 0, 0, 0, 255, nullptr), 1);
    EXPECT_TRUE(target.IsOpaque());
    EXPECT_EQ(source.BlendTo(target, true, 0, 0, 0, 4, 4, kBlendMultiply, 0, 0, 0, 0, nullptr), 1);
    EXPECT_FALSE(target.IsOpaque());
}

TEST(BufferedImageDraw, MaskedBlendPlans) {
    // Larger than the 160 bytes of a 40-pixel row, so the row and column parts of an offset cannot
    // be confused: 15 * S + 80 is row 15, column 20.
    const int S = 1000;
    // Mask position and size, the bands in the order they are added, and the overlap.
    struct Case {
        int mx, my, Mw, Mh;
        std::vector<MaskedBand> bands;
        int c0, r0, w, h;
    };
    // The source is 40 by 30 at (10, 20). In the first case the mask ends at column 50, where the
    // source ends too, so there is no right band. In the second it covers columns 20 to 29 and all
    // four bands appear: 300 + 150 + 500 + 150 pixels, with 100 in the overlap, make the full
    // 1200.
    const Case cases[] = {
        {30,
         25,
         20,
         10,
         {{0, 10, 20, 20, 30}, {80, 30, 20, 20, 5}, {15 * S + 80, 30, 35, 20, 15}},
         30,
         25,
         20,
         10},
        {20,
         25,
         10,
         10,
         {{0, 10, 20, 10, 30},
          {40, 20, 20, 30, 5},
          {5 * S + 80, 30, 25, 20, 25},
          {15 * S + 40, 20, 35, 10, 15}},
         20,
         25,
         10,
         10},
    };
    for (const Case& c : cases) {
        const MaskedBlendPlan plan = CBufferedImage::PlanMaskedBlend(
            10, 20, 10, 20, 40, 30, S, c.mx, c.my, c.Mw, c.Mh, 100, 100, 0, 40, 30);
        ASSERT_EQ(plan.bandCount, int(c.bands.size()));
        // Counts how often each source pixel is drawn. Subtracting 10 and 20 below turns target
        // positions into source positions.
        std::vector<int> cover(40 * 30, 0);
        for (int i = 0; i < plan.bandCount; ++i) {
            const MaskedBand& b = plan.bands[i];
            EXPECT_EQ(b.byteOffset, c.bands[i].byteOffset) << i;
            EXPECT_EQ(b.x, c.bands[i].x) << i;
            EXPECT_EQ(b.y, c.bands[i].y) << i;
            EXPECT_EQ(b.width, c.bands[i].width) << i;
            EXPECT_EQ(b.height, c.bands[i].height) << i;
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x)
                    ++cover[(b.y - 20 + y) * 40 + (b.x - 10 + x)];
        }
        ASSERT_TRUE(plan.hasOverlap);
        EXPECT_EQ(plan.c0, c.c0);
        EXPECT_EQ(plan.r0, c.r0);
        EXPECT_EQ(plan.width, c.w);
        EXPECT_EQ(plan.height, c.h);
        // The overlap fills the hole that the bands leave. A gap would show as 0 and a double draw
        // as 2.
        for (int y = 0; y < plan.height; ++y)
            for (int x = 0; x < plan.width; ++x)
                ++cover[(plan.r0 - 20 + y) * 40 + (plan.c0 - 10 + x)];
        for (int v : cover)
            ASSERT_EQ(v, 1) << "every source pixel is drawn exactly once";
    }
}

TEST(BufferedImageDraw, Stretch) {
    CBufferedImage source, target;
    ASSERT_EQ(source.Create(6, 4, 32, false), 1);
    ASSERT_EQ(target.Create(10, 8, 32, true), 1);
    Noise(source, 4);
    // Equal sizes take the copy path. Placed at (1, 2), the 6 by 4 picture has its last pixel at
    // (6, 5).
    EXPECT_EQ(source.StretchBltTo(target, 1, 2, 6, 4, 0, 0, 6, 4, 4, nullptr), 1);
    EXPECT_EQ(At(target, 1, 2), At(source, 0, 0));
    EXPECT_EQ(At(target, 6, 5), At(source, 5, 3));
    // A target rectangle at x = -5 goes through a temporary image; only the visible part is drawn.
    CBufferedImage t2;
    ASSERT_EQ(t2.Create(10, 8, 32, true), 1);
    // Columns -5 to 0 are asked for, so only source column 5 shows, at target column 0.
    EXPECT_EQ(source.StretchBltTo(t2, -5, 0, 6, 4, 0, 0, 6, 4, 1, nullptr), 1);
    EXPECT_EQ(At(t2, 0, 0), At(source, 5, 0));
    EXPECT_EQ(At(t2, 1, 0), 0u);
    // A source rectangle outside this image is refused instead of read out of bounds.
    const auto before = Dump(target);
    // Columns 3 to 8 are asked for, but the source ends at column 5.
    EXPECT_EQ(source.StretchBltTo(target, 0, 0, 5, 5, 3, 0, 6, 4, 2, nullptr), 0);
    EXPECT_EQ(source.StretchBltTo(target, 0, 0, 5, 5, -1, 0, 6, 4, 2, nullptr), 0);
    EXPECT_EQ(Dump(target), before);
    EXPECT_EQ(source.StretchBltTo(target, 0, 0, 0, 5, 0, 0, 6, 4, 2, nullptr), 1);

    // A top-down picture (positive stride) drawn into a bottom-up image keeps its row order, copied
    // or resampled, striped or not.
    uint32_t rows[2 * 3] = {10, 10, 20, 20, 30, 30};
    CBufferedImage topDown;
    topDown.Attach(reinterpret_cast<uint8_t*>(rows), 2, 3, 8, 32);
    // Default options are enough to select the striped path, which depends only on the pointer not
    // being null.
    const StripeOptions striped;
    for (const StripeOptions* options : {static_cast<const StripeOptions*>(nullptr), &striped}) {
        // Scale 1 goes through the plain copy and scale 2 through the resizer.
        for (const int scale : {1, 2}) {
            CBufferedImage out;
            ASSERT_EQ(out.Create(2 * scale, 3 * scale, 32, true), 1);
            EXPECT_EQ(topDown.StretchBltTo(out, 0, 0, 2 * scale, 3 * scale, 0, 0, 2, 3, 1, options),
                      1);
            // At scale 2 the rows must read 10, 10, 20, 20, 30, 30; a flipped picture would start
            // with 30.
            for (int y = 0; y < 3 * scale; ++y)
                EXPECT_EQ(At(out, 0, y), uint32_t(10 * (1 + y / scale))) << scale << " row " << y;
        }
    }
}

TEST(BufferedImageDraw, FillsAndAlpha) {
    CBufferedImage img;
    ASSERT_EQ(img.Create(24, 12, 32, true), 1);
    // The checks below expect cells of 8 by 8 pixels with a dark first one. Pixel (8, 9) is in
    // cell (1, 1) and dark again, while column 20 and row 10 lie outside the rectangle and stay 0.
    img.DrawCheckerboard(0, 0, 20, 10, 0, nullptr);
    const uint32_t dark = 0xFFCCCCCCu, light = 0xFFFFFFFFu;
    EXPECT_EQ(At(img, 0, 0), dark);
    EXPECT_EQ(At(img, 7, 7), dark);
    EXPECT_EQ(At(img, 8, 0), light);
    EXPECT_EQ(At(img, 16, 0), dark);
    EXPECT_EQ(At(img, 19, 7), dark);
    EXPECT_EQ(At(img, 20, 0), 0u);
    EXPECT_EQ(At(img, 0, 8), light);
    EXPECT_EQ(At(img, 8, 9), dark);
    EXPECT_EQ(At(img, 0, 10), 0u);

    // Columns -3 to 1 are asked for, so 0 and 1 are filled and 2 keeps its cell colour. The colour
    // is stored as given, with no blending.
    img.FillRect(-3, 0, 5, 1, 0x80112233u, nullptr);
    EXPECT_EQ(At(img, 1, 0), 0x80112233u);
    EXPECT_EQ(At(img, 2, 0), dark);

    img.Fill(0xFF404040u);
    // The expected 127 fits 255 * 128 / 256 = 127.5 with the fraction dropped; dividing by 255
    // would give 128.
    EXPECT_EQ(img.MultiplyAlpha(128, 0, 0, 24, 12, false, nullptr), 1);
    EXPECT_EQ(At(img, 5, 5) >> 24, 127u);
    EXPECT_FALSE(img.IsOpaque());
    EXPECT_EQ(img.SetAlpha(255, nullptr), 1);
    EXPECT_TRUE(img.IsOpaque());
    EXPECT_EQ(img.SetAlpha(254, nullptr), 1);
    EXPECT_FALSE(img.IsOpaque());
    img.SetAlpha(255, nullptr);
    // Put changes the pixel without touching the flag, and SetOpaque(true) then makes the flag
    // disagree with it. HasTransparency has to look at the pixels, as far as the very last one,
    // and correct the flag.
    Put(img, 23, 11, 0xFE000000u);
    img.SetOpaque(true);
    EXPECT_EQ(img.HasTransparency(), 1);
    EXPECT_FALSE(img.IsOpaque());
    EXPECT_EQ(img.MakeOpaque(), 1);
    EXPECT_EQ(img.HasTransparency(), 0);

    CBufferedImage other;
    ASSERT_EQ(other.Create(24, 12, 32, false), 1);
    other.Fill(0x10A0B0C0u);
    other.SetOpaque(false);
    img.Fill(0x7F102030u);
    img.SetOpaque(true);
    // Factor 255 keeps this image's pixels and its flag, although the other image is marked as not
    // opaque.
    EXPECT_EQ(img.FadeRectTowards(255, 0, 0, 24, 12, other, 0, 0, nullptr), 1);
    EXPECT_EQ(At(img, 3, 3), 0x7F102030u);
    EXPECT_TRUE(img.IsOpaque());
    // The rectangle covers columns and rows 2 to 5, so (3, 3) changes and (1, 1) does not.
    EXPECT_EQ(img.FadeRectTowards(0, 2, 2, 4, 4, other, 0, 0, nullptr), 1);
    EXPECT_EQ(At(img, 3, 3), 0x7FA0B0C0u) << "colours of the other image, alpha kept";
    EXPECT_EQ(At(img, 1, 1), 0x7F102030u);
    EXPECT_FALSE(img.IsOpaque());

    // A checkerboard rectangle far larger than the image visits only the cells on the image.
    const StripeOptions striped;
    for (const StripeOptions* options : {static_cast<const StripeOptions*>(nullptr), &striped}) {
        CBufferedImage huge, fitted;
        ASSERT_EQ(huge.Create(21, 11, 32, true), 1);
        ASSERT_EQ(fitted.Create(21, 11, 32, true), 1);
        const int32_t most = std::numeric_limits<int32_t>::max();
        huge.DrawCheckerboard(-13, -5, most, most, 0, options);
        // The rectangle starts 13 columns left of the image and 5 rows above it, so 34 = 21 + 13
        // and 16 = 11 + 5 end exactly at the image's edges.
        fitted.DrawCheckerboard(-13, -5, 34, 16, 0, options);
        EXPECT_EQ(Dump(huge), Dump(fitted));
        // Pixel 0 is 13 columns into the rectangle, and 13 / 8 is cell 1. Pixel 3 is 16 columns
        // in, where cell 2 begins.
        EXPECT_EQ(At(huge, 0, 0), light) << "cell (1, 0) of the rectangle";
        EXPECT_EQ(At(huge, 3, 0), dark) << "cell (2, 0)";
    }
}

// Every striped operation gives the bytes of its unstriped form.
TEST(BufferedImageDraw, StripedEqualsUnstriped) {
    // With workers running, stripes that wrongly depend on one another have a chance to show it.
    CStripeExecutor::GetInstance()->StartWorkers(3);
    const StripeOptions options;
    using Op =
        std::function<void(CBufferedImage & source, CBufferedImage & target, const StripeOptions*)>;
    // Each entry draws with the options it is given, null for the plain run. Some positions are
    // negative or run past an edge, so clipping is covered as well.
    const std::pair<const char*, Op> ops[] = {
        {"blend",
         [](auto& s, auto& t, auto* o) {
             s.BlendTo(t, true, 0, -3, 5, 200, 390, kBlendOverlay, 0, 0, 0, 190, o);
         }},
        {"mask",
         [](auto& s, auto& t, auto* o) {
             s.BlendTo(t, true, 0, 0, 0, 200, 400, kBlendMask, 0, 1, 0, 200, o);
         }},
        {"fast", [](auto& s, auto& t, auto* o) { s.FastBlendWithOpacityTo(t, 3, -2, 180, o); }},
        {"blendex", [](auto& s, auto& t, auto* o) { s.BlendExTo(t, 1, 1, o); }},
        {"bitblt", [](auto& s, auto& t, auto* o) { s.BitBltToAt(t, 2, 3, o); }},
        {"stretch", [](auto& s, auto& t,
                       auto* o) { s.StretchBltTo(t, 0, 0, 150, 390, 0, 0, 200, 400, 6, o); }},
        {"fill", [](auto&, auto& t, auto* o) { t.FillRect(5, 5, 100, 300, 0x12345678u, o); }},
        {"checker",
         [](auto&, auto& t, auto* o) { t.DrawCheckerboard(3, 1, 190, 395, 0x40FF0000u, o); }},
        {"setalpha", [](auto&, auto& t, auto* o) { t.SetAlpha(77, o); }},
        {"multiply",
         [](auto&, auto& t, auto* o) { t.MultiplyAlpha(99, 0, 0, 200, 400, false, o); }},
        {"fade",
         [](auto& s, auto& t, auto* o) { t.FadeRectTowards(60, 0, 0, 200, 400, s, 4, 4, o); }},
        {"masked",
         [](auto& s, auto& t, auto* o) {
             // Built anew in each run from the same seed, so both runs see the same mask. It is
             // destroyed when the lambda ends, so BlendMaskedTo must be done with it on return.
             CBufferedImage mask;
             mask.Create(80, 120, 32, false);
             Noise(mask, 9);
             s.BlendMaskedTo(t, true, 0, 0, 200, 400, mask, 50, 100, kBlendScreen, 0, 0, 1, 220, o);
         }},
    };
    for (const auto& [name, op] : ops) {
        CBufferedImage source, a, b;
        ASSERT_EQ(source.Create(200, 400, 32, false), 1);
        ASSERT_EQ(a.Create(200, 400, 32, false), 1);
        ASSERT_EQ(b.Create(200, 400, 32, false), 1);
        Noise(source, 5);
        // Both targets start from the same seed, so a difference at the end can only come from the
        // striping.
        Noise(a, 6);
        Noise(b, 6);
        op(source, a, nullptr);
        op(source, b, &options);
        EXPECT_EQ(Dump(a), Dump(b)) << name;
        EXPECT_EQ(a.IsOpaque(), b.IsOpaque()) << name;
    }
    CStripeExecutor::DestroyInstance();
}

// An image blended onto an overlapping part of itself gives the bytes of blending from a copy,
// with options as without.
TEST(BufferedImageDraw, SelfBlendWithOptionsEqualsBlendFromCopy) {
    CStripeExecutor::GetInstance()->StartWorkers(3);
    const StripeOptions options;
    // Moving the image down and up onto itself puts the rows still to be read on either side of
    // those being written.
    for (const int dy : {1, -1, 3}) {
        CBufferedImage image, copy, expected;
        for (CBufferedImage* img : {&image, &copy, &expected}) {
            ASSERT_EQ(img->Create(200, 400, 32, false), 1);
            Noise(*img, 7);
        }
        // The expected picture is blended from a separate image with the same noise, so no source
        // row can be overwritten before it is read.
        copy.BlendTo(expected, true, 0, 0, dy, 200, 400, kBlendOverlay, 0, 0, 0, 190, nullptr);
        image.BlendTo(image, true, 0, 0, dy, 200, 400, kBlendOverlay, 0, 0, 0, 190, &options);
        EXPECT_EQ(Dump(image), Dump(expected)) << dy;
    }
    CStripeExecutor::DestroyInstance();
}

} // namespace
} // namespace qc::pixel
