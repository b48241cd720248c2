/*
 * Tests a Gaussian blur kernel through its results: against the untouched source, against
 * Anti-Grain Geometry's recursive blur, and between its own forms. Most tests walk the feature
 * words from Variants(), skip those the processor cannot run, and hand the word to the kernel as
 * its last argument. SizedImages supplies the source and target, Centred() gives the expected
 * unblurred picture, and MaxDifference() measures the error where exact bytes are not required.
 * Two tests bypass the kernel and call the row and column passes directly, rows first, to compare
 * the ways of grouping lines.
 */
#include <gtest/gtest.h>

// agg_blur.h uses the renderer without including it.
#include <agg_renderer_base.h>

#include <agg_blur.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rendering_buffer.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "LogCapture.h"
#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/blur/GaussianBlur.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

// The source centred in the target counted from row 0 (an odd extra column or row goes to the
// right or the bottom), the band around it its nearest edge colour with alpha 0.
uint32_t Centred(const SizedImages& im, int x, int y) {
    // A 9 x 7 source in a 14 x 12 target has 5 extra columns and rows; 5 >> 1 = 2, so 2 lie left
    // and above and 3 lie right and below.
    const int ox = (im.tw - im.w) >> 1, oy = (im.th - im.h) >> 1;
    const int sx = std::clamp(x - ox, 0, im.w - 1), sy = std::clamp(y - oy, 0, im.h - 1);
    // A coordinate that the clamp changed lies in the band. The mask removes the top byte, which
    // holds alpha, and keeps the three colour bytes.
    return x - ox != sx || y - oy != sy ? im.src(sx, sy) & 0xFFFFFF : im.src(sx, sy);
}

// Largest difference over the four bytes of each pixel. Bytes are compared one by one because a
// carry would hide errors: 0x0100 against 0x00FF differs by 1 as a number but by 255 in its lowest
// byte. The loop follows a, so b must hold at least as many pixels.
int MaxDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 32; s += 8)
            worst = std::max(worst, std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF)));
    return worst;
}

// The feature words of the variants, with whether this processor runs them.
struct Variant {
    uint32_t word;
    bool runs;
};
// Words 0 and 0x8 are taken to run everywhere; the others depend on what the processor reports.
// 0x9008 joins the bits of 0x8008 and 0x1008. Callers must test runs before using a word, or the
// kernel could execute instructions the processor lacks.
std::vector<Variant> Variants() {
    const bool avx = __builtin_cpu_supports("avx"), fma = __builtin_cpu_supports("fma");
    return {{0, true}, {0x8, true}, {0x8008, fma && avx}, {0x1008, avx}, {0x9008, fma && avx}};
}

TEST(GaussianBlur, ZeroRadiiGiveTheCentredCopyWithoutOpacity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A negative radius and a NaN must act like zero. NaN fails ordered comparisons, so a check
    // written as "radius below the threshold" would let it through to the filter.
    for (auto [rx, ry] : {std::pair{0.0, 0.0}, std::pair{-3.0, nan}})
        for (auto [tw, th] : {std::pair{9, 7}, std::pair{14, 12}}) {
            SizedImages im(9, 7, tw, th, 0.25);
            // The opacity is a quarter of the 0x10000 used elsewhere, yet the expected pixels are
            // the plain copy.
            GaussianBlurKernel(im.targetView(), im.sourceView(), rx, ry, 0x4000, nullptr, 0x8);
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    ASSERT_EQ(im.dst(x, y), Centred(im, x, y)) << x << "," << y;
        }
}

TEST(GaussianBlur, RadiusThresholdAndLimit) {
    for (const Variant& v : Variants()) {
        if (!v.runs)
            continue;
        SCOPED_TRACE(v.word);
        SizedImages half(20, 16, 20, 16, 1.0), blurred(20, 16, 20, 16, 1.0);
        // The two calls bracket the threshold below which a radius does nothing: 0.5 must leave
        // the picture unchanged, while 0.62 in one direction must already change it.
        GaussianBlurKernel(half.targetView(), half.sourceView(), 0.5, 0.5, 0x10000, nullptr,
                           v.word);
        EXPECT_EQ(half.target, half.source);
        GaussianBlurKernel(blurred.targetView(), blurred.sourceView(), 0.62, 0, 0x10000, nullptr,
                           v.word);
        EXPECT_NE(blurred.target, blurred.source);
        SizedImages big(20, 16, 20, 16, 1.0), limit(20, 16, 20, 16, 1.0);
        // Radii of 5000 and 1e9 must give the same bytes as 1000 in both directions, so oversized
        // values are limited and not rejected.
        GaussianBlurKernel(big.targetView(), big.sourceView(), 5000, 1e9, 0x10000, nullptr, v.word);
        GaussianBlurKernel(limit.targetView(), limit.sourceView(), 1000, 1000, 0x10000, nullptr,
                           v.word);
        EXPECT_EQ(big.target, limit.target);
    }
}

TEST(GaussianBlur, VariantsAgreeWithinOne) {
    for (double radius : {0.8, 4.0, 10.0, 40.0}) {
        // The result of word 0 is the reference for the others. Both sizes differ by 19, so the
        // margins are uneven: 9 pixels left and above, 10 right and below.
        SizedImages plain(61, 47, 80, 66, 1.0);
        GaussianBlurKernel(plain.targetView(), plain.sourceView(), radius, radius * 0.7, 0x10000,
                           nullptr, 0);
        for (const Variant& v : Variants()) {
            if (!v.runs)
                continue;
            SizedImages im(61, 47, 80, 66, 1.0);
            GaussianBlurKernel(im.targetView(), im.sourceView(), radius, radius * 0.7, 0x10000,
                               nullptr, v.word);
            // One step per channel is tolerated, since the variants may round their intermediate
            // sums differently.
            EXPECT_LE(MaxDifference(im.target, plain.target), 1) << radius << " " << v.word;
        }
    }
}

// Anti-Grain Geometry's recursive blur with the conversion of the plain filter: + 0.5, truncated
// to 64 bits, the low 8 bits kept.
struct RoundingCalc : agg::recursive_blur_calc_rgba<double> {
    // Hides the conversion of the base class; the blur finds it because RoundingCalc is its
    // calculator type. Nothing saturates: 254.6 becomes 255, but 255.7 + 0.5 = 256.2 truncates to
    // 256, whose low 8 bits are 0.
    template <class ColorT> void to_pix(ColorT& c) const {
        c.r = uint8_t(int64_t(r + 0.5));
        c.g = uint8_t(int64_t(g + 0.5));
        c.b = uint8_t(int64_t(b + 0.5));
        c.a = uint8_t(int64_t(a + 0.5));
    }
    // Only forwards, so the recursion itself stays that of the base and the conversion is the one
    // thing that differs.
    void calc(double b1, double b2, double b3, double b4, const RoundingCalc& c1,
              const RoundingCalc& c2, const RoundingCalc& c3, const RoundingCalc& c4) {
        agg::recursive_blur_calc_rgba<double>::calc(b1, b2, b3, b4, c1, c2, c3, c4);
    }
};

TEST(GaussianBlur, PlainFilterMatchesTheRecursiveBlurOfAgg) {
    // 3 x 3 is the smallest shape with both directions filtered, as lines under three samples are
    // left out.
    for (auto [w, h, rx, ry] : {std::tuple{3, 3, 2.0, 3.0}, std::tuple{33, 20, 6.5, 1.5},
                                std::tuple{40, 31, 25.0, 12.0}}) {
        SizedImages im(w, h, w, h, 1.0);
        GaussianBlurKernel(im.targetView(), im.sourceView(), rx, ry, 0x10000, nullptr, 0);
        // The reference blur works in place, so it starts from a copy of the source. The rendering
        // buffer only points into this vector, which must therefore keep its size and stay alive
        // until both directions are done.
        std::vector<uint32_t> reference = im.source;
        agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(reference.data()), w, h, 4 * w);
        agg::pixfmt_bgra32 pixels(buffer);
        agg::recursive_blur<agg::rgba8, RoundingCalc> blur;
        blur.blur_x(pixels, rx);
        blur.blur_y(pixels, ry);
        EXPECT_LE(MaxDifference(im.target, reference), 1) << w << "x" << h;
        // Guards the comparison above: two pictures that were both left unblurred would agree as
        // well.
        EXPECT_NE(im.target, im.source);
    }
}

TEST(GaussianBlur, UniformImageStaysAndMarginsFade) {
    for (const Variant& v : Variants()) {
        if (!v.runs)
            continue;
        // The padded target has 17 extra columns, so the source fills columns 8 to 31, with 8
        // margin columns on the left and 9 on the right.
        SizedImages same(24, 18, 24, 18, 1.0), padded(24, 18, 41, 18, 1.0);
        for (SizedImages* im : {&same, &padded})
            std::fill(im->source.begin(), im->source.end(), Pixel(10, 120, 250, 255));
        // Filtering a constant must return exactly that constant, so the weights have to sum to
        // one closely enough for rounding to hide the rest.
        GaussianBlurKernel(same.targetView(), same.sourceView(), 7, 5, 0x10000, nullptr, v.word);
        EXPECT_EQ(same.target, same.source) << v.word;
        // Wider only: every row holds margins, so alpha fades across them while the colour stays.
        GaussianBlurKernel(padded.targetView(), padded.sourceView(), 6, 0, 0x10000, nullptr,
                           v.word);
        // Column 20 lies 12 columns inside the source, where alpha is still nearly full; column 8
        // is the first source column and column 0 the outer edge. The colour holds even at column
        // 0 because the band repeats the edge colour, where a black band would darken it.
        for (int y = 0; y < 18; ++y) {
            EXPECT_EQ(padded.dst(20, y) & 0xFFFFFF, Pixel(10, 120, 250, 0)) << v.word;
            EXPECT_GE(A(padded.dst(20, y)), 250);
            EXPECT_LT(A(padded.dst(0, y)), A(padded.dst(8, y)));
            EXPECT_EQ(padded.dst(0, y) & 0xFFFFFF, Pixel(10, 120, 250, 0));
        }
    }
}

TEST(GaussianBlur, OpacityZeroRestoresTheSourceAndClearsTheMargins) {
    for (uint32_t word : {0u, 0x8u}) {
        SizedImages im(10, 8, 15, 13, 1.0);
        GaussianBlurKernel(im.targetView(), im.sourceView(), 4, 4, 0, nullptr, word);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 15; ++x) {
                // The offset is 2 both ways: (15 - 10) >> 1 and (13 - 8) >> 1. In the margins only
                // alpha is checked, so their colour may be anything.
                const int sx = x - 2, sy = y - 2;
                if (sx >= 0 && sx < 10 && sy >= 0 && sy < 8)
                    EXPECT_EQ(im.dst(x, y), im.src(sx, sy)) << x << "," << y;
                else
                    EXPECT_EQ(A(im.dst(x, y)), 0) << x << "," << y;
            }
    }
}

TEST(GaussianBlur, InPlaceEqualsASeparateTarget) {
    for (const Variant& v : Variants()) {
        if (!v.runs)
            continue;
        // The comparison relies on SizedImages giving equal sources for equal arguments.
        SizedImages separate(30, 21, 30, 21, 1.0), inPlace(30, 21, 30, 21, 1.0);
        GaussianBlurKernel(separate.targetView(), separate.sourceView(), 5, 9, 0x10000, nullptr,
                           v.word);
        // The source view is passed as the target too, so the result is read from inPlace.source.
        GaussianBlurKernel(inPlace.sourceView(), inPlace.sourceView(), 5, 9, 0x10000, nullptr,
                           v.word);
        EXPECT_EQ(inPlace.source, separate.target) << v.word;
    }
}

// The passes filter several lines side by side; each line must come out as when it is filtered
// alone, in every variant, and the rows read from a separate image as in place. Lengths leave
// every remainder by three (lines that keep their sums in registers step three samples at a time).
TEST(GaussianBlur, LinesSideBySideEqualLinesAlone) {
    // The second call is skipped when the first fails, which leaves entries zeroed; hasWide is
    // true only when both tables were delivered.
    GaussianPasses wide[2] = {};
    const bool hasWide =
        GaussianPassesAvx512(false, wide[0]) && GaussianPassesAvx512(true, wide[1]);
    // Entry v belongs to entry v of runs, and the loop bound 7 is the length of both. A new form
    // has to be added to both arrays at the same place and counted in the loop.
    const GaussianPasses variants[] = {GaussianPassesPlain(),
                                       GaussianPassesSse2(),
                                       GaussianPassesFma(),
                                       GaussianPassesAvx(),
                                       GaussianPassesAvxFma(),
                                       wide[0],
                                       wide[1]};
    const bool runs[] = {true,
                         true,
                         bool(__builtin_cpu_supports("fma")),
                         bool(__builtin_cpu_supports("avx")),
                         __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma"),
                         hasWide,
                         hasWide};
    for (int v = 0; v < 7; ++v) {
        if (!runs[v])
            continue;
        // Widths 9, 10 and 23 leave remainders 0, 1 and 2 by three; heights 30, 7 and 11 do the
        // same for the columns.
        for (auto [w, h] : {std::pair{23, 11}, std::pair{9, 30}, std::pair{3, 7}, std::pair{71, 19},
                            std::pair{10, 4}}) {
            SizedImages im(w, h, w, h, 1.0);
            const int32_t pitch = w * 4;
            auto* base = reinterpret_cast<uint8_t*>(im.source.data());
            for (double radius : {1.3, 4.0, 37.0}) {
                SCOPED_TRACE(testing::Message() << v << " " << w << "x" << h << " r" << radius);
                // Two in-place copies of the source, one filtered whole and one line by line,
                // while the zeroed third receives rows read from the untouched source.
                std::vector<uint32_t> together = im.source, alone = im.source;
                std::vector<uint32_t> fromSource(im.source.size(), 0);
                auto* t = reinterpret_cast<uint8_t*>(together.data());
                auto* a = reinterpret_cast<uint8_t*>(alone.data());
                auto* f = reinterpret_cast<uint8_t*>(fromSource.data());
                // A null source makes the pass read the pixels it overwrites; the next call reads
                // them from base instead.
                ASSERT_TRUE(variants[v].rows(t, w, h, pitch, radius, nullptr, 0));
                ASSERT_TRUE(variants[v].rows(f, w, h, pitch, radius, base, pitch));
                // A single row is a picture of height 1 starting at its own address.
                for (int y = 0; y < h; ++y)
                    ASSERT_TRUE(variants[v].rows(a + y * pitch, w, 1, pitch, radius, nullptr, 0));
                EXPECT_EQ(together, alone);
                EXPECT_EQ(fromSource, alone);
                // The columns run on the row results, which were just shown to be equal, so a
                // difference after this point comes from the column pass.
                ASSERT_TRUE(variants[v].columns(t, w, h, pitch, radius, nullptr, 0));
                // A single column is a picture of width 1: its start moves by 4 bytes per column
                // while the pitch stays that of the whole image.
                for (int x = 0; x < w; ++x)
                    ASSERT_TRUE(variants[v].columns(a + 4 * x, 1, h, pitch, radius, nullptr, 0));
                EXPECT_EQ(together, alone);
            }
        }
    }
}

// The AVX-512 lanes repeat the AVX operations in their order: both forms give the same bytes on
// shapes with whole groups of eight lines and remainders, fused or not.
TEST(GaussianBlur, AvxPassesEqualTheWidePasses) {
    GaussianPasses wide[2] = {};
    if (!__builtin_cpu_supports("avx") || !__builtin_cpu_supports("fma") ||
        !GaussianPassesAvx512(false, wide[0]) || !GaussianPassesAvx512(true, wide[1]))
        GTEST_SKIP() << "processor lacks AVX-512";
    // Index 0 holds the forms without fused operations and index 1 those with them, matching the
    // flag given for wide above.
    const GaussianPasses avx[2] = {GaussianPassesAvx(), GaussianPassesAvxFma()};
    for (int fused = 0; fused < 2; ++fused)
        for (auto [w, h] : {std::pair{67, 41}, std::pair{16, 24}, std::pair{5, 9}}) {
            SCOPED_TRACE(testing::Message() << fused << " " << w << "x" << h);
            SizedImages im(w, h, w, h, 1.0);
            const int32_t pitch = w * 4;
            std::vector<uint32_t> a(im.source.size()), b(im.source.size());
            auto* from = reinterpret_cast<uint8_t*>(im.source.data());
            auto* pa = reinterpret_cast<uint8_t*>(a.data());
            auto* pb = reinterpret_cast<uint8_t*>(b.data());
            ASSERT_TRUE(avx[fused].rows(pa, w, h, pitch, 6.5, from, pitch));
            ASSERT_TRUE(wide[fused].rows(pb, w, h, pitch, 6.5, from, pitch));
            EXPECT_EQ(a, b);
            ASSERT_TRUE(avx[fused].columns(pa, w, h, pitch, 3.0, nullptr, 0));
            ASSERT_TRUE(wide[fused].columns(pb, w, h, pitch, 3.0, nullptr, 0));
            EXPECT_EQ(a, b);
        }
}

TEST(GaussianBlur, StripedEqualsUnstriped) {
    // The workers are stopped at the end of the test, so the loops use EXPECT and not ASSERT: an
    // early return would leave them running for later tests.
    CStripeExecutor::GetInstance()->StartWorkers(4);
    const StripeOptions all{-1, 0, 0, 1}, many{64, 0, 0, 1};
    for (const Variant& v : Variants()) {
        if (!v.runs)
            continue;
        // A padded target, and one of the source's size (the row pass reads the source).
        for (auto [tw, th] : {std::pair{70, 61}, std::pair{57, 43}}) {
            SizedImages one(57, 43, tw, th, 0.6);
            // Null options give the unstriped reference. The striped results must equal it to the
            // byte, so dividing the work may not alter the sums along a line.
            GaussianBlurKernel(one.targetView(), one.sourceView(), 8, 5, 0x9000, nullptr, v.word);
            for (const StripeOptions* options : {&all, &many}) {
                SizedImages striped(57, 43, tw, th, 0.6);
                GaussianBlurKernel(striped.targetView(), striped.sourceView(), 8, 5, 0x9000,
                                   options, v.word);
                EXPECT_EQ(striped.target, one.target) << v.word << " " << tw;
            }
        }
    }
    CStripeExecutor::GetInstance()->StopWorkers();
}

TEST(GaussianBlur, BadShapesAndFailedBuffersLeaveTheTargetAndLog) {
    // Must exist before the first kernel call, as the entry counts below build on each other.
    qc::test::LogCapture capture;
    // The target is wider but lower than the source, a mix the kernel refuses; the fill value of
    // the target must survive.
    SizedImages mixed(10, 10, 14, 8, 1.0);
    GaussianBlurKernel(mixed.targetView(), mixed.sourceView(), 3, 3, 0x10000, nullptr, 0x8);
    EXPECT_TRUE(std::all_of(mixed.target.begin(), mixed.target.end(),
                            [](uint32_t p) { return p == 0x5A5A5A5Au; }));
    ASSERT_EQ(capture.Entries().size(), 1u);
    for (uint32_t word : {0u, 0x8u}) {
        SizedImages im(12, 9, 12, 9, 1.0);
        {
            // Its scope ends right after the kernel call, so allocations in the checks that follow
            // work again.
            ipp::ScopedAllocationFailure fail;
            GaussianBlurKernel(im.targetView(), im.sourceView(), 3, 3, 0x8000, nullptr, word);
        }
        EXPECT_EQ(im.target, im.source); // the centred copy, no pass and no mix
    }
    // One entry from the refused shape and one from each of the two failed allocations.
    ASSERT_EQ(capture.Entries().size(), 3u);
    EXPECT_EQ(capture.Entries()[2].message, "Buffer allocation fail");
    // Lines shorter than three samples are left out.
    SizedImages narrow(2, 9, 2, 9, 1.0);
    GaussianBlurKernel(narrow.targetView(), narrow.sourceView(), 4, 0, 0x10000, nullptr, 0x8);
    EXPECT_EQ(narrow.target, narrow.source);
}

} // namespace
} // namespace qc::pixel
