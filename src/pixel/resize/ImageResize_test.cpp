/*
 * Pins down the resize by exact bytes: which filter a mode word selects, how halves round, that
 * tiles reproduce the whole image, and which inputs are refused. Whole images go through
 * ResizeImage or ResizeImageEx, mostly without a record. Tiled runs prepare a record with
 * InitResizeSpec, hand it to ResizeStripe for each tile and release it with FreeResizeSpec. The
 * digest test also flips the shared UseBaseRows switch, so it has to switch it back for whatever
 * runs later.
 */
#include "pixel/resize/ImageResize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pixel/core/StripeExecutor.h"
#include "pixel/resize/ResizeExactParts.h"

namespace qc::pixel {
namespace {

std::vector<uint8_t> Pattern(int w, int h, uint32_t seed) {
    // The standard fixes the output sequence of mt19937 for a given seed, so the recorded digests
    // can rely on the same source bytes everywhere.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(w) * h * 4);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

std::vector<uint8_t> Resize(const std::vector<uint8_t>& src, ResizeSize s, ResizeSize d,
                            int32_t mode) {
    std::vector<uint8_t> out(size_t(d.width) * d.height * 4);
    // EXPECT is used because ASSERT cannot return from a function with a result; after a failure
    // the caller compares a zero-filled buffer.
    EXPECT_TRUE(ResizeImage(nullptr, src.data(), s.width * 4, s, out.data(), d.width * 4, d, mode));
    return out;
}

TEST(ImageResize, ModeTable) {
    const ResizeSize s{40, 30};
    const auto src = Pattern(40, 30, 1);
    // One target shrinks both axes and the other enlarges both, so the equalities hold with and
    // without a reduction.
    for (ResizeSize d : {ResizeSize{17, 23}, ResizeSize{61, 45}}) {
        EXPECT_EQ(Resize(src, s, d, 4), Resize(src, s, d, 6));
        EXPECT_EQ(Resize(src, s, d, 3), Resize(src, s, d, 0));
        EXPECT_EQ(Resize(src, s, d, 17), Resize(src, s, d, 0));
        EXPECT_EQ(Resize(src, s, d, 1 | RESIZE_ANTIALIASING), Resize(src, s, d, 1));
        // Guards the equalities above: they would prove nothing if the mode word had no effect on
        // the output.
        EXPECT_NE(Resize(src, s, d, 2), Resize(src, s, d, 0));
    }
    // Super-sampling needs both axes to shrink. Here the height stays 50, so mode 8 falls back to
    // cubic; with height 40 it stays super-sampling. The antialiasing flag survives only in the
    // fall-back.
    EXPECT_EQ(SelectResizeMethod({400, 50}, {200, 50}, 8).interpolation, kInterCubic);
    EXPECT_EQ(SelectResizeMethod({400, 50}, {200, 50}, 8).c, 0.5);
    EXPECT_EQ(SelectResizeMethod({400, 50}, {200, 40}, 8).interpolation, kInterSuper);
    EXPECT_FALSE(SelectResizeMethod({400, 50}, {200, 40}, 8 | RESIZE_ANTIALIASING).antialiasing);
    EXPECT_TRUE(SelectResizeMethod({400, 50}, {200, 50}, 8 | RESIZE_ANTIALIASING).antialiasing);
    EXPECT_EQ(SelectResizeMethod({4, 4}, {2, 2}, 5).b, 1.0);
    EXPECT_EQ(SelectResizeMethod({4, 4}, {2, 2}, 7).c, 0.3);
    EXPECT_EQ(SelectResizeMethod({4, 4}, {2, 2}, 16).interpolation, kInterLanczos);
    // Nearest takes the source pixel under each target pixel's centre.
    std::vector<uint8_t> row = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    // Target centres 0.5 and 1.5 times the ratio 2 give 1.0 and 3.0, hence source pixels 1 and 3.
    // In the enlargement below, pixel 3 maps to 3.5 * 4 / 6 = 2.33, hence source pixel 2.
    EXPECT_EQ(Resize(row, {4, 1}, {2, 1}, 0), (std::vector<uint8_t>{1, 1, 1, 1, 3, 3, 3, 3}));
    EXPECT_EQ(Resize(row, {4, 1}, {6, 1}, 0)[3 * 4], 2);
    // Super-sampling of a 2x2 reduction is the average of each block.
    std::vector<uint8_t> block = {0,   0,   0,   0,   100, 100, 100, 100,
                                  200, 200, 200, 200, 40,  40,  40,  40};
    // (0 + 100 + 200 + 40) / 4 = 85 exactly, so rounding plays no part.
    EXPECT_EQ(Resize(block, {2, 2}, {1, 1}, 8), (std::vector<uint8_t>{85, 85, 85, 85}));
}

TEST(ImageResize, StripedEqualsWhole) {
    // The width grows while the height shrinks, so one run covers both directions.
    const ResizeSize s{53, 71}, d{97, 40};
    const auto src = Pattern(s.width, s.height, 2);
    for (int32_t mode : {2, 4 | RESIZE_ANTIALIASING, 16 | RESIZE_ANTIALIASING, 8, 0}) {
        // Mode 8 would fall back to cubic at width 97; 31 is below the source's 53 and keeps
        // super-sampling under test.
        const ResizeSize dd = mode == 8 ? ResizeSize{31, 40} : d;
        const auto whole = Resize(src, s, dd, mode);
        ResizeSpecRecord record;
        ASSERT_TRUE(InitResizeSpec(&record, s, dd, mode));
        std::vector<uint8_t> striped(whole.size(), 0);
        // Tiles of 7 rows by 13 columns: a tile reads only the source columns its taps reach.
        for (int32_t y = 0; y < dd.height; y += 7) {
            // Neither tile size divides the target, so the last tiles are cut: 40 rows leave 5,
            // and 97 columns leave 6.
            const int32_t rows = std::min(7, dd.height - y);
            // The source and target pointers stay at the image origin for each tile; only the
            // offset and tile size select the part written.
            for (int32_t x = 0; x < dd.width; x += 13)
                ASSERT_TRUE(ResizeStripe(&record, src.data(), s.width * 4, s, striped.data(),
                                         dd.width * 4, dd, mode,
                                         StripeEdgeFlags(1, dd.height, y, rows), {x, y},
                                         {std::min(13, dd.width - x), rows}));
        }
        // The record has raw pointer members beside its owning plan holder, so it is released
        // explicitly rather than left to its destructor.
        FreeResizeSpec(&record);
        EXPECT_EQ(striped, whole) << mode;
    }
}

// Every output sample halfway between two integers rounds to the even one, for four and three
// channels, in whole blocks of samples and in the samples left after them.
TEST(ImageResize, HalfwaySamplesRoundToEven) {
    // Even and odd values are mixed so that halves must round both down and up; 254 checks that
    // 254.5 does not become 255.
    const uint8_t lows[] = {0, 1, 2, 3, 254, 77, 100};
    for (int channels : {4, 3}) {
        const ResizeSize s{10, 2}, d{5, 1};
        std::vector<uint8_t> src(size_t(s.width) * s.height * channels), want;
        for (int x = 0; x < d.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint8_t low = lows[(x * channels + c) % std::size(lows)];
                for (int y = 0; y < s.height; ++y) {
                    // Both rows hold low and low + 1 side by side, so each 2x2 block sums to 4 *
                    // low + 2 and averages low + 0.5. For low 1 that is 1.5, giving 2; for low 2
                    // it is 2.5, also giving 2.
                    src[(size_t(y) * s.width + 2 * x) * channels + c] = low;
                    src[(size_t(y) * s.width + 2 * x + 1) * channels + c] = low + 1;
                }
                want.push_back(low % 2 == 0 ? low : low + 1);
            }
        // 0xAB is none of the expected values, so a sample left unwritten fails the comparison.
        std::vector<uint8_t> out(want.size(), 0xAB);
        // ResizeImageEx returns nothing, so for three channels the byte comparison is the only
        // check.
        if (channels == 4)
            ASSERT_TRUE(
                ResizeImage(nullptr, src.data(), s.width * 4, s, out.data(), d.width * 4, d, 8));
        else
            ResizeImageEx(nullptr, src.data(), s.width * 3, s, out.data(), d.width * 3, d, 8);
        EXPECT_EQ(out, want) << channels << " channels";
    }
}

uint64_t Digest(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Reductions and enlargements whose weights are small dyadic fractions go through integer rows
// (the 2 x 2 average, 16-bit pairs of taps, 32-bit sums) with the same bytes as the float
// resampler: the digests were taken from it. The others stay on the float path. Each case also
// striped in tiles with odd offsets, and on the baseline rows as well as the AVX2 ones.
TEST(ImageResize, IntegerRowsGiveTheFloatBytes) {
    // At 60 to 40, linear sample positions fall at 0.25 and 1.75, so the weights are quarters.
    // Ratios such as 61 to 30 give no such fractions.
    const struct {
        ResizeSize s, d;
        int32_t mode;
        uint64_t digest;
    } cases[] = {
        {{64, 40}, {32, 20}, 0x2, 0xcbd3a26cc647a6cfull},
        {{64, 40}, {32, 20}, 0x8, 0x59400e34c66d2e12ull},
        {{64, 40}, {32, 20}, 0x20000002, 0xd7c33a4494eb38d9ull},
        {{64, 40}, {32, 20}, 0x6, 0xdafaa9b6455df649ull},
        {{60, 39}, {40, 26}, 0x2, 0x80d52ebfe9c83e18ull},
        {{60, 39}, {40, 26}, 0x6, 0x225d2aa034eb840eull},
        {{30, 20}, {60, 40}, 0x2, 0x663352c5e4499179ull},
        {{30, 20}, {60, 40}, 0x6, 0x3c9d5e513621feb6ull},
        {{30, 20}, {60, 40}, 0x8, 0xd969c3c3a347d158ull},
        {{80, 20}, {20, 5}, 0x20000002, 0xff1f1569086e401bull},
        {{63, 41}, {42, 27}, 0x2, 0x9500e498302aec08ull},
        {{61, 9}, {30, 4}, 0x8, 0x57fb51b27387a358ull},
    };
    // The first pass leaves the choice of rows to the processor's features, the second forces the
    // baseline rows; both must meet the same digests.
    for (bool base : {false, true}) {
        resize_exact::UseBaseRows(base);
        for (const auto& c : cases) {
            // The seed depends on both widths and the mode, for example 64 * 32 + 2 = 2050.
            // Changing any of them changes the source picture and so invalidates that case's
            // digest.
            const auto src =
                Pattern(c.s.width, c.s.height, uint32_t(c.s.width * c.d.width + c.mode));
            const auto whole = Resize(src, c.s, c.d, c.mode);
            EXPECT_EQ(Digest(whole), c.digest)
                << c.s.width << "x" << c.s.height << " mode " << c.mode << (base ? " base" : "");
            ResizeSpecRecord record;
            ASSERT_TRUE(InitResizeSpec(&record, c.s, c.d, c.mode));
            std::vector<uint8_t> striped(whole.size(), 0);
            // Eleven columns fill one vector block of eight, or two of four, and leave three for
            // the single-pixel loops. The edge flags stay 0 even for tiles at the border, and the
            // bytes must still match.
            for (int32_t y = 0; y < c.d.height; y += 3)
                for (int32_t x = 0; x < c.d.width; x += 11)
                    ASSERT_TRUE(
                        ResizeStripe(&record, src.data(), c.s.width * 4, c.s, striped.data(),
                                     c.d.width * 4, c.d, c.mode, 0, {x, y},
                                     {std::min(11, c.d.width - x), std::min(3, c.d.height - y)}));
            FreeResizeSpec(&record);
            EXPECT_EQ(striped, whole) << c.s.width << "x" << c.s.height << " mode " << c.mode;
        }
    }
    // The switch outlives this test, so the normal choice of rows is restored.
    resize_exact::UseBaseRows(false);
}

TEST(ImageResize, BadInputs) {
    // Sixteen bytes are exactly a 2x2 image of four channels, with a step of 8.
    std::vector<uint8_t> px(16, 0), out(16, 0);
    EXPECT_FALSE(ResizeImage(nullptr, px.data(), 8, {0, 2}, out.data(), 8, {2, 2}, 2));
    EXPECT_FALSE(ResizeImage(nullptr, px.data(), 8, {2, 2}, out.data(), 8, {2, -1}, 2));
    EXPECT_FALSE(ResizeImage(nullptr, nullptr, 8, {2, 2}, out.data(), 8, {2, 2}, 2));
    ResizeSpecRecord record;
    // The oversized width makes the preparation fail, which leaves the record unusable; the stripe
    // call that follows must then refuse it.
    EXPECT_FALSE(InitResizeSpec(&record, {100000, 2}, {2, 2}, 2));
    EXPECT_FALSE(
        ResizeStripe(&record, px.data(), 8, {2, 2}, out.data(), 8, {2, 2}, 2, 1, {0, 0}, {2, 2}));
    // A kept record is rebuilt when the key changes.
    ASSERT_TRUE(ResizeImage(&record, px.data(), 8, {2, 2}, out.data(), 8, {2, 2}, 2));
    EXPECT_EQ(record.valid, 1);
    // The 4x4 target needs 4 * 4 * 4 = 64 bytes, more than out holds.
    std::vector<uint8_t> big(64, 0);
    ASSERT_TRUE(ResizeImage(&record, px.data(), 8, {2, 2}, big.data(), 16, {4, 4}, 2));
    // The target size is part of the key, so the new width shows that the 2x2 state was replaced
    // rather than reused.
    EXPECT_EQ(record.dstSize.width, 4);
    FreeResizeSpec(&record);
}

} // namespace
} // namespace qc::pixel
