/*
 * Runs the linear, zoom and radial motion blur kernels on small pictures and compares the target
 * with pixels worked out from the source, or with a second run that must agree. Tests build a
 * SizedImages from the source size and the target size, hand its two views to a kernel and read
 * the outcome through dst. The target starts filled with 0x5A5A5A5A, so a pixel left alone can be
 * told from one set to 0. The linear kernel also takes an opacity, with 0x10000 as full, and a
 * switch for its SSE2 variant.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/blur/BlurKernels.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

// Raises the alpha to 255 and keeps the colours, so an expected pixel is not 0 merely because its
// source pixel was transparent.
void MakeOpaque(SizedImages& im) {
    for (uint32_t& p : im.source)
        p |= 0xFF000000u;
}

TEST(LinearMotionBlur, OneSamplePlacesTheSourceByTheAngle) {
    // Angle 0 puts the source at the right and in the last rows; 180 at the left (offset 0).
    for (double angle : {0.0, 180.0, 90.0}) {
        // The target is 3 larger than the source both ways, and that slack is the offset being
        // tested: at angle 0 source pixel (0, 0) lands on (3, 3), at 180 on (0, 3).
        SizedImages im(6, 5, 9, 8, 1.0);
        MakeOpaque(im);
        LinearMotionBlurKernel(im.targetView(), im.sourceView(), angle, 1, true, 0x10000, false);
        const int ox = angle == 180 ? 0 : 3, oy = 3;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 9; ++x) {
                const int sx = x - ox, sy = y - oy;
                const bool inside = sx >= 0 && sx < 6 && sy >= 0 && sy < 5;
                EXPECT_EQ(im.dst(x, y), inside ? im.src(sx, sy) : 0u)
                    << angle << ": " << x << "," << y;
            }
    }
}

// Recomputes the blur by brute force. The offsets 3 and 2 are again the full slack, 10 - 7 and 6 -
// 4.
TEST(LinearMotionBlur, AngleZeroAveragesTheRunToTheRight) {
    SizedImages im(7, 4, 10, 6, 1.0);
    MakeOpaque(im);
    const int n = 4;
    LinearMotionBlurKernel(im.targetView(), im.sourceView(), 0, n, true, 0x10000, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const int sx = x - 3, sy = y - 2;
            uint32_t expected = 0;
            // sy needs no upper check: y is at most 5, so sy is at most 3, the last source row.
            if (sy >= 0) {
                int sum[4] = {}, steps = 0;
                // The run stops at the right edge, but positions left of the source still count as
                // steps. At x = 1, sx is -2: four steps with two opaque pixels give alpha 510 / 4
                // = 127. At x = 9, sx is 6 and the single step returns the last pixel whole. Since
                // sx never exceeds 6, steps is at least 1 and the division below is defined.
                for (int k = 0; k < n && sx + k < 7; ++k, ++steps)
                    if (sx + k >= 0) {
                        const uint32_t p = im.src(sx + k, sy);
                        sum[0] += B(p), sum[1] += G(p), sum[2] += R(p), sum[3] += A(p);
                    }
                if (sum[3] > 0)
                    expected =
                        Pixel(sum[0] / steps, sum[1] / steps, sum[2] / steps, sum[3] / steps);
            }
            const uint32_t got = im.dst(x, y);
            // The sums above are divided with truncation, so a difference of 1 is allowed for the
            // kernel's own rounding.
            EXPECT_NEAR(B(got), B(expected), 1) << x << "," << y;
            EXPECT_NEAR(R(got), R(expected), 1) << x << "," << y;
            EXPECT_NEAR(A(got), A(expected), 1) << x << "," << y;
        }
}

TEST(LinearMotionBlur, SampleCountsAndOpacity) {
    // Equal targets show two things at once: 300 samples are cut to 255, and the plain and SSE2
    // variants agree bit for bit.
    SizedImages a(12, 9, 20, 15, 1.0), b(12, 9, 20, 15, 1.0);
    LinearMotionBlurKernel(a.targetView(), a.sourceView(), 33, 300, false, 0x10000, false);
    LinearMotionBlurKernel(b.targetView(), b.sourceView(), 33, 255, false, 0x10000, true);
    EXPECT_EQ(a.target, b.target);
    // Below one sample the target is left alone.
    SizedImages c(12, 9, 20, 15, 1.0);
    LinearMotionBlurKernel(c.targetView(), c.sourceView(), 33, 0, false, 0x10000, false);
    EXPECT_TRUE(
        std::all_of(c.target.begin(), c.target.end(), [](uint32_t p) { return p == 0x5A5A5A5Au; }));
    // Opacity 0 restores the source where it lies and clears the alpha around it (angle 225: the
    // source at the top left).
    for (bool sse2 : {false, true}) {
        SizedImages d(12, 9, 20, 15, 1.0);
        LinearMotionBlurKernel(d.targetView(), d.sourceView(), 225, 30, false, 0, sse2);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) {
                // With the source at offset (0, 0) the target coordinates are the source's own.
                // Around it only the alpha is compared, so the colour bits there may hold
                // anything.
                if (x < 12 && y < 9)
                    EXPECT_EQ(d.dst(x, y), d.src(x, y)) << x << "," << y;
                else
                    EXPECT_EQ(A(d.dst(x, y)), 0) << x << "," << y;
            }
    }
}

TEST(MotionBlurs, TransparentSourceGivesZero) {
    const auto allZero = [](const SizedImages& im) {
        return std::all_of(im.target.begin(), im.target.end(), [](uint32_t p) { return p == 0; });
    };
    SizedImages lin(8, 7, 12, 9, 1.0), zoom(8, 7, 12, 9, 1.0), radial(8, 7, 12, 9, 1.0);
    // The colours stay in the source while its alpha goes to 0, so a kernel that let the colour of
    // transparent pixels through would fail.
    for (SizedImages* im : {&lin, &zoom, &radial})
        for (uint32_t& p : im->source)
            p &= 0xFFFFFF;
    LinearMotionBlurKernel(lin.targetView(), lin.sourceView(), 70, 9, false, 0x10000, false);
    ZoomMotionBlurKernel(zoom.targetView(), zoom.sourceView(), 60, 5, 4, 2, 1);
    RadialMotionBlurKernel(radial.targetView(), radial.sourceView(), 30, 5, 4, 2, 1);
    EXPECT_TRUE(allZero(lin));
    EXPECT_TRUE(allZero(zoom));
    EXPECT_TRUE(allZero(radial));
}

// The centre is given in target coordinates: (9, 6) less the offset (2, 1) is source pixel (7, 5).
// All samples of that pixel fall on itself, so it comes back exact, or as 0 when its alpha is 0.
TEST(ZoomMotionBlur, StrengthZeroIsOneAndTheCentreKeepsItsPixel) {
    SizedImages a(16, 12, 20, 14, 1.0), b(16, 12, 20, 14, 1.0);
    ZoomMotionBlurKernel(a.targetView(), a.sourceView(), 0, 9, 6, 2, 1);
    ZoomMotionBlurKernel(b.targetView(), b.sourceView(), 1, 9, 6, 2, 1);
    EXPECT_EQ(a.target, b.target);
    SizedImages c(16, 12, 20, 14, 1.0);
    ZoomMotionBlurKernel(c.targetView(), c.sourceView(), 200, 9, 6, 2, 1);
    const uint32_t centre = c.src(7, 5);
    EXPECT_EQ(c.dst(9, 6), A(centre) ? centre : 0u);
}

TEST(ZoomMotionBlur, SamplesRunTowardsTheCentre) {
    // A single opaque column at x = 10 of a transparent picture: pixels right of it, on the row of
    // the centre (x = 2), reach it only when the strength carries their samples far enough.
    SizedImages im(24, 5, 24, 5, 1.0);
    for (uint32_t& p : im.source)
        p = 0;
    for (int y = 0; y < 5; ++y)
        im.source[size_t(y) * 24 + 10] = Pixel(40, 80, 120, 255);
    ZoomMotionBlurKernel(im.targetView(), im.sourceView(), 256, 2, 2, 0, 0);
    // The pixel at x = 23 is 21 from the centre and the column only 8, so its samples must cover
    // about 13/21 of the way to meet it. Transparent samples lower the alpha but must not darken
    // the colour, hence the exact colour and the open range for alpha.
    for (int x = 11; x < 24; ++x) {
        const uint32_t p = im.dst(x, 2);
        EXPECT_EQ(p & 0xFFFFFF, Pixel(40, 80, 120, 0)) << x;
        EXPECT_GT(A(p), 0) << x;
        EXPECT_LT(A(p), 255) << x;
    }
    EXPECT_EQ(im.dst(5, 2), 0u); // left of the column: the walk runs away from it
}

TEST(RadialMotionBlur, TinyAngleCopiesTheSourceAtTheOffset) {
    // The negative offset covers a source that starts outside the target: with (-2, -1), target
    // pixel (0, 0) shows source pixel (2, 1).
    for (auto [ox, oy] : {std::pair{3, 2}, std::pair{-2, -1}}) {
        SizedImages im(8, 6, 12, 9, 1.0);
        RadialMotionBlurKernel(im.targetView(), im.sourceView(), 0.0000005, 4, 4, ox, oy);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                const int sx = x - ox, sy = y - oy;
                const bool inside = sx >= 0 && sx < 8 && sy >= 0 && sy < 6;
                EXPECT_EQ(im.dst(x, y), inside ? im.src(sx, sy) : 0u) << x << "," << y;
            }
    }
}

TEST(RadialMotionBlur, ArcLeavingTheSourceLowersAlphaOnly) {
    // Centre on the left edge: a half turn of the pixels to its right sweeps through x < 0.
    SizedImages im(20, 41, 20, 41, 1.0);
    for (uint32_t& p : im.source)
        p = Pixel(30, 60, 90, 200);
    RadialMotionBlurKernel(im.targetView(), im.sourceView(), 180, 0, 20, 0, 0);
    // This pixel is 19 from the centre (0, 20), so its arc stays within rows 1 to 39 of the 41 and
    // can leave the source only on the left. The bounds lie around 100, half the source alpha of
    // 200.
    const uint32_t far = im.dst(19, 20);
    EXPECT_EQ(far & 0xFFFFFF, Pixel(30, 60, 90, 0));
    EXPECT_GT(A(far), 60);
    EXPECT_LT(A(far), 140);
    EXPECT_EQ(im.dst(0, 20), Pixel(30, 60, 90, 200)); // the centre samples itself
}

TEST(RadialMotionBlur, WorkBufferFailureLeavesTheTarget) {
    SizedImages im(10, 8, 10, 8, 1.0);
    const std::vector<uint32_t> before = im.target;
    {
        // The inner block ends the forced failure right after the kernel call, before the targets
        // are compared.
        ipp::ScopedAllocationFailure fail;
        RadialMotionBlurKernel(im.targetView(), im.sourceView(), 25, 5, 4, 0, 0);
    }
    EXPECT_EQ(im.target, before);
}

TEST(MotionBlurs, InPlaceEqualsASeparateTarget) {
    using Run = void (*)(const ImageView&, const ImageView&);
    // Target and source are the same size here and the offsets are 0, as the in-place run needs.
    // The list takes in a half opacity, whose result depends on the original source pixels
    // although the target overwrites them, and a negative zoom strength.
    const Run runs[] = {
        [](const ImageView& t, const ImageView& s) {
            LinearMotionBlurKernel(t, s, 30, 12, false, 0x8000, true);
        },
        [](const ImageView& t, const ImageView& s) {
            LinearMotionBlurKernel(t, s, 200, 7, true, 0x10000, false);
        },
        [](const ImageView& t, const ImageView& s) { ZoomMotionBlurKernel(t, s, 90, 7, 5, 0, 0); },
        [](const ImageView& t, const ImageView& s) { ZoomMotionBlurKernel(t, s, -40, 3, 8, 0, 0); },
        [](const ImageView& t, const ImageView& s) {
            RadialMotionBlurKernel(t, s, 20, 6, 5, 0, 0);
        },
    };
    for (size_t r = 0; r < std::size(runs); ++r) {
        SCOPED_TRACE(r);
        const Run run = runs[r];
        SizedImages separate(15, 11, 15, 11, 1.0);
        run(separate.targetView(), separate.sourceView());
        // A fresh SizedImages is needed because the in-place run destroys its source; the
        // comparison relies on equal arguments giving equal pictures.
        SizedImages inPlace(15, 11, 15, 11, 1.0);
        run(inPlace.sourceView(), inPlace.sourceView());
        EXPECT_EQ(inPlace.source, separate.target);
    }
}

TEST(MotionBlurs, ZeroSizesAndNonFiniteValuesWriteSafely) {
    SizedImages im(6, 5, 8, 7, 1.0);
    const std::vector<uint32_t> before = im.target;
    // Only this copy of the view loses its height, so the later calls still get the full source.
    // An empty source must leave the target as it was, not clear it.
    ImageView empty = im.sourceView();
    empty.height = 0;
    LinearMotionBlurKernel(im.targetView(), empty, 10, 5, false, 0x10000, false);
    ZoomMotionBlurKernel(im.targetView(), empty, 10, 1, 1, 0, 0);
    RadialMotionBlurKernel(im.targetView(), empty, 10, 1, 1, 0, 0);
    EXPECT_EQ(im.target, before);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // No pixels are checked from here on; the calls just have to return. Converting a NaN, an
    // infinity or a value beyond the integer's range, such as 1e300, to an integer is undefined in
    // C++, so the kernels have to deal with these values before any such conversion.
    LinearMotionBlurKernel(im.targetView(), im.sourceView(), nan, 5, false, 0x10000, false);
    ZoomMotionBlurKernel(im.targetView(), im.sourceView(), nan, inf, nan, 1, 1);
    ZoomMotionBlurKernel(im.targetView(), im.sourceView(), -1e9, 3, 3, 1, 1);
    RadialMotionBlurKernel(im.targetView(), im.sourceView(), inf, nan, 2, 1, 1);
    RadialMotionBlurKernel(im.targetView(), im.sourceView(), 1e300, 2, 2, 1, 1);
}

} // namespace
} // namespace qc::pixel
