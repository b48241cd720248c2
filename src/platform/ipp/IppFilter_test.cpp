/*
 * Checks the neighbourhood filters by comparing runs that must agree byte for byte, and by small
 * pictures whose results can be worked out by hand. Picture holds tightly packed pixels filled
 * from a seed; RunFilter queries the work buffer size, allocates just that and picks the C1 or C4
 * entry by channel count. The first test compares striped and in-place runs with one run over the
 * whole picture, and the next two trace single dots and flat fields. The last passes bad arguments
 * and then checks that the target kept its bytes.
 */
#include "platform/ipp/IppFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace qc::ipp {
namespace {

// Rows follow each other without padding, so step() is width times channels. The same seed gives
// the same bytes; source and target get different seeds where leftover target bytes must not pass
// for a result.
struct Picture {
    int32_t width, height, channels;
    std::vector<uint8_t> bytes;
    Picture(int32_t w, int32_t h, int32_t c, uint32_t seed) : width(w), height(h), channels(c) {
        bytes.resize(size_t(w) * h * c);
        std::mt19937 rng(seed);
        for (auto& b : bytes)
            b = uint8_t(rng() % 7 == 0 ? 255 : rng() % 64); // sparse bright dots on dark
    }
    int32_t step() const { return width * channels; }
    uint8_t* row(int32_t y) { return bytes.data() + size_t(y) * step(); }
};

// Filters `rows` rows from firstRow on and writes them at the same place in dst. The pointers lead
// into the full pictures, so with the in-memory flags the filter finds the real neighbouring rows
// above and below. The size query is checked with EXPECT because ASSERT cannot be used in a
// function that returns a value.
Status RunFilter(RankKind kind, Picture& src, Picture& dst, int32_t firstRow, int32_t rows,
                 Size mask, int32_t border) {
    const Size roi{src.width, rows};
    int32_t bytes = 0;
    EXPECT_EQ(FilterGetBufferSize(kind, roi, mask, src.channels, &bytes), 0);
    AlignedBuffer buffer{size_t(bytes)}; // exactly the size asked for
    if (src.channels == 4)
        return FilterBorder_C4(kind, src.row(firstRow), src.step(), dst.row(firstRow), dst.step(),
                               roi, mask, border, nullptr, buffer.get());
    return FilterBorder_C1(kind, src.row(firstRow), src.step(), dst.row(firstRow), dst.step(), roi,
                           mask, border, 0, buffer.get());
}

// Stripes with in-memory top and bottom rows, and the picture filtered in place, give the bytes of
// the whole picture filtered at once into another.
TEST(IppFilter, StripesWithInMemoryBordersEqualTheWholePicture) {
    for (RankKind kind : {RankKind::kMin, RankKind::kMax, RankKind::kMedian, RankKind::kBox}) {
        for (int channels : {1, 4}) {
            for (int r : {1, 2, 4}) {
                // r of 1, 2 and 4 gives masks with sides 1, 3 and 7: odd, so there is a centre
                // pixel for the anchor.
                const Size mask{2 * r - 1, 2 * r - 1};
                Picture src(37, 41, channels, 7), whole(37, 41, channels, 1),
                    striped(37, 41, channels, 2);
                ASSERT_EQ(RunFilter(kind, src, whole, 0, 41, mask, kBorderRepl), 0);
                // Four stripes of 9, 1, 20 and 11 rows. The one-row stripe is the hard case: under
                // the 7 x 7 mask it needs rows 6 to 12, three from memory on each side.
                const int32_t bounds[] = {0, 9, 10, 30, 41};
                for (int i = 0; i < 4; ++i) {
                    int32_t border = kBorderRepl;
                    // Replication applies only at the picture's own top and bottom edges; at the
                    // inner cuts the flags make the filter read the real rows instead.
                    if (bounds[i] > 0)
                        border |= kBorderInMemTop;
                    if (bounds[i + 1] < 41)
                        border |= kBorderInMemBottom;
                    ASSERT_EQ(RunFilter(kind, src, striped, bounds[i], bounds[i + 1] - bounds[i],
                                        mask, border),
                              0);
                }
                ASSERT_EQ(whole.bytes, striped.bytes)
                    << int(kind) << " channels " << channels << " radius " << r;
                // In place, through the buffer: the bytes of a separate target.
                Picture inPlace = src;
                // Runs on a copy, since the 1 x 1 comparison below still needs src unchanged.
                ASSERT_EQ(RunFilter(kind, inPlace, inPlace, 0, 41, mask, kBorderRepl), 0);
                ASSERT_EQ(whole.bytes, inPlace.bytes)
                    << int(kind) << " in place, channels " << channels << " radius " << r;
                if (r == 1 && kind != RankKind::kBox) {
                    ASSERT_EQ(whole.bytes, src.bytes) << "a 1 x 1 mask copies";
                }
            }
        }
    }
}

TEST(IppFilter, DotGrowsUnderMaximumAndVanishesUnderMinimum) {
    Picture src(15, 15, 4, 0), out(15, 15, 4, 0);
    std::fill(src.bytes.begin(), src.bytes.end(), 0);
    std::memset(src.row(7) + 7 * 4, 255, 4);
    ASSERT_EQ(RunFilter(RankKind::kMax, src, out, 0, 15, {5, 5}, kBorderRepl), 0);
    int lit = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            if (out.row(y)[x * 4] == 255) {
                ++lit;
                EXPECT_TRUE(std::abs(x - 7) <= 2 && std::abs(y - 7) <= 2);
            }
    // The loop confines lit pixels to the 5 x 5 square around the dot, so a count of 25 means that
    // the square is lit without gaps.
    EXPECT_EQ(lit, 25);
    // A 3 x 3 window holds at most one lit pixel, so a dark one decides its minimum.
    ASSERT_EQ(RunFilter(RankKind::kMin, src, out, 0, 15, {3, 3}, kBorderRepl), 0);
    for (uint8_t b : out.bytes)
        ASSERT_EQ(b, 0);
    // A constant border of 255 grows a frame under the maximum; mirrored borders keep the inside.
    const uint8_t white[4] = {255, 255, 255, 255};
    int32_t bytes = 0;
    ASSERT_EQ(FilterGetBufferSize(RankKind::kMax, {15, 15}, {3, 3}, 4, &bytes), 0);
    AlignedBuffer buffer{size_t(bytes)};
    // 60 is the row step, 15 pixels of 4 bytes. The window at (0, 0) reaches outside and picks up
    // the 255; the one at (3, 3) covers 2 to 4 and meets neither the border nor the dot at (7, 7).
    ASSERT_EQ(FilterBorder_C4(RankKind::kMax, src.row(0), 60, out.row(0), 60, {15, 15}, {3, 3},
                              kBorderConst, white, buffer.get()),
              0);
    EXPECT_EQ(out.row(0)[0], 255);
    EXPECT_EQ(out.row(3)[3 * 4], 0);
    ASSERT_EQ(FilterBorder_C4(RankKind::kBox, src.row(0), 60, out.row(0), 60, {15, 15}, {3, 3},
                              kBorderMirror, nullptr, buffer.get()),
              0);
    EXPECT_EQ(out.row(7)[7 * 4], 28); // 255 / 9 rounded
}

TEST(IppFilter, GeneralAndWiener) {
    // A sharpen kernel whose sum is the divisor leaves a flat picture flat.
    const int b = 40;
    // The outer weights add up to -800 and the centre is 3200 - 920 = 2280, so the sum is 1480,
    // equal to the divisor 2400 - 920 passed below. A change of b moves both alike.
    const int16_t sharpen[9] = {-100, -100, -100, -100, int16_t(3200 - 23 * b),
                                -100, -100, -100, -100};
    Picture flat(9, 6, 4, 0), out(9, 6, 4, 0);
    std::fill(flat.bytes.begin(), flat.bytes.end(), 77);
    int32_t bytes = 0;
    ASSERT_EQ(FilterGeneralGetBufferSize({9, 6}, {3, 3}, &bytes), 0);
    AlignedBuffer buffer{size_t(bytes)};
    ASSERT_EQ(FilterGeneral16s_C4(flat.row(0), 36, out.row(0), 36, {9, 6}, sharpen, {3, 3},
                                  2400 - 23 * b, kBorderRepl, buffer.get()),
              0);
    EXPECT_EQ(out.bytes, flat.bytes);
    // A mean kernel: 255 at one pixel gives 255 / 9 = 28.3 -> 28 around it.
    const int16_t mean[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    Picture dot(5, 5, 4, 0), blurred(5, 5, 4, 0);
    std::fill(dot.bytes.begin(), dot.bytes.end(), 0);
    dot.row(2)[2 * 4 + 1] = 255;
    ASSERT_EQ(FilterGeneral16s_C4(dot.row(0), 20, blurred.row(0), 20, {5, 5}, mean, {3, 3}, 9,
                                  kBorderRepl, buffer.get()),
              0);
    // The window around (1, 1) covers 0 to 2 and includes the dot at (2, 2). The one around (0, 0)
    // ends at 1 and misses it, even with the edge repeated.
    EXPECT_EQ(blurred.row(1)[1 * 4 + 1], 28);
    EXPECT_EQ(blurred.row(0)[0 * 4 + 1], 0);

    // Wiener on a padded flat picture stays flat; the fourth byte is not written.
    Picture padded(12, 10, 4, 0), target(8, 6, 4, 0);
    std::fill(padded.bytes.begin(), padded.bytes.end(), 90);
    std::fill(target.bytes.begin(), target.bytes.end(), 3);
    ASSERT_EQ(FilterWienerGetBufferSize({8, 6}, {5, 5}, &bytes), 0);
    AlignedBuffer wienerBuffer{size_t(bytes)};
    // The 0 in the middle selects the mean of the local variances as that channel's noise. On a
    // flat picture the variance is 0 as well, so this also covers a zero divisor in the formula.
    const float noise[3] = {0.01f, 0, 0.5f};
    // The 5 x 5 mask reaches two pixels out, so an 8 x 6 region needs 12 x 10 source pixels and
    // starts at column 2, row 2.
    ASSERT_EQ(FilterWiener_AC4(padded.row(2) + 2 * 4, 48, target.row(0), 32, {8, 6}, {5, 5}, {2, 2},
                               noise, wienerBuffer.get()),
              0);
    for (size_t i = 0; i < target.bytes.size(); ++i)
        ASSERT_EQ(target.bytes[i], i % 4 == 3 ? 3 : 90);
}

TEST(IppFilter, BadInputsWriteNothing) {
    Picture src(8, 8, 4, 1), dst(8, 8, 4, 2);
    const auto before = dst.bytes;
    AlignedBuffer buffer(1 << 16);
    const int16_t k[9] = {};
    const float nanNoise[3] = {0, std::nanf(""), 0};
    // The cases, in order: mask wider than the region, empty mask, null buffer, undeclared border
    // value, even-sided median mask, source step of 31 for rows of 32 bytes, zero divisor, NaN
    // noise. `expected` must keep this order, as the two arrays are compared by index.
    const Status got[] = {
        FilterBorder_C4(RankKind::kMax, src.row(0), 32, dst.row(0), 32, {8, 8}, {9, 3}, kBorderRepl,
                        nullptr, buffer.get()),
        FilterBorder_C4(RankKind::kMax, src.row(0), 32, dst.row(0), 32, {8, 8}, {0, 3}, kBorderRepl,
                        nullptr, buffer.get()),
        FilterBorder_C4(RankKind::kMedian, src.row(0), 32, dst.row(0), 32, {8, 8}, {3, 3},
                        kBorderRepl, nullptr, nullptr),
        FilterBorder_C4(RankKind::kMin, src.row(0), 32, dst.row(0), 32, {8, 8}, {3, 3}, 9, nullptr,
                        buffer.get()),
        FilterBorder_C4(RankKind::kMedian, src.row(0), 32, dst.row(0), 32, {8, 8}, {4, 4},
                        kBorderRepl, nullptr, buffer.get()),
        FilterBorder_C4(RankKind::kBox, src.row(0), 31, dst.row(0), 32, {8, 8}, {3, 3}, kBorderRepl,
                        nullptr, buffer.get()),
        FilterGeneral16s_C4(src.row(0), 32, dst.row(0), 32, {8, 8}, k, {3, 3}, 0, kBorderRepl,
                            buffer.get()),
        FilterWiener_AC4(src.row(2), 32, dst.row(0), 32, {4, 4}, {3, 3}, {1, 1}, nanNoise,
                         buffer.get()),
    };
    const Status expected[] = {kStsSizeErr, kStsSizeErr, kStsNullPtrErr, kStsBadArgErr,
                               kStsSizeErr, kStsStepErr, kStsBadArgErr,  kStsBadArgErr};
    for (size_t i = 0; i < std::size(got); ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
    {
        // A failed scratch allocation (median with a mirrored border pads first).
        ScopedAllocationFailure fail;
        EXPECT_EQ(FilterBorder_C4(RankKind::kMedian, src.row(0), 32, dst.row(0), 32, {8, 8}, {3, 3},
                                  kBorderMirror, nullptr, buffer.get()),
                  kStsMemAllocErr);
    }
    // One comparison covers the eight calls and the failed allocation: a changed byte from one of
    // them would show here.
    EXPECT_EQ(dst.bytes, before);
}

} // namespace
} // namespace qc::ipp
