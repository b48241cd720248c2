/*
 * Feeds small colour and alpha lists to MergeGradientStops and checks the two outputs separately:
 * records through the Merge helper, which passes no ramp, and ramp pixels with no records
 * requested. The cases cover empty lists, positions found in one list only, duplicates, reversal,
 * very narrow ramps and positions outside 0 to 10000.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pixel/agg_ext/GradientStops.h"
#include "pixel/image/BufferedImage.h"

namespace qc::pixel::agg_ext {
namespace {

constexpr uint32_t kRed = 0x000000FFu;
constexpr uint32_t kBlue = 0x00FF0000u;
// Stop words hold red in the low byte, while the ramp pixels checked further down hold blue there.
// Empty lists use the first two elements of these arrays; the third is reached through source 3.
const uint32_t kColours[3] = {kRed, kBlue, 0x0000FF00u};
const uint32_t kAlphas[3] = {0xFF000000u, 0x80000000u, 0x40000000u};

std::vector<MergedGradientStop> Merge(bool reverse, const std::vector<GradientStop>& colours,
                                      const std::vector<GradientStop>& alphas) {
    std::vector<MergedGradientStop> records;
    MergeGradientStops(reverse, kColours, kAlphas, colours, alphas, &records, nullptr);
    return records;
}

void ExpectStop(const MergedGradientStop& s, double r, double g, double b, double a, double off) {
    EXPECT_EQ(s.red, r);
    EXPECT_EQ(s.green, g);
    EXPECT_EQ(s.blue, b);
    EXPECT_EQ(s.alpha, a);
    EXPECT_DOUBLE_EQ(s.offset, off);
}

// Alpha is taken from the top byte of the first two alpha words, 0xFF and 0x80, hence 255 and 128.
TEST(MergeGradientStops, NoStopsGiveTheFirstTwoColoursAndAlphas) {
    const auto r = Merge(false, {}, {});
    ASSERT_EQ(r.size(), 2u);
    ExpectStop(r[0], 255, 0, 0, 255, 0.0);
    ExpectStop(r[1], 0, 0, 255, 128, 1.0);
}

// The alpha stop at 5000 has no colour stop beside it, so the merge adds a third record there with
// a blended colour.
TEST(MergeGradientStops, AlphaDipBetweenTwoColours) {
    const auto r = Merge(false, {{0, kRed, 0}, {10000, kBlue, 0}},
                         {{0, 0xFF000000u, 0}, {5000, 0, 0}, {10000, 0xFF000000u, 0}});
    ASSERT_EQ(r.size(), 3u);
    ExpectStop(r[0], 255, 0, 0, 255, 0.0);
    // 127.5 on both channels: ties to even.
    ExpectStop(r[1], 128, 0, 128, 0, 0.5);
    ExpectStop(r[2], 0, 0, 255, 255, 1.0);
}

TEST(MergeGradientStops, FirstStopAtAPositionWinsAndSingleStopsSpreadToTheEnds) {
    // A lone colour at 3000 is copied to positions 0 and 10000, which makes three records of one
    // colour.
    auto r = Merge(false, {{3000, 0x00123456u, 0}}, {});
    ASSERT_EQ(r.size(), 3u);
    for (const auto& s : r) {
        EXPECT_EQ(s.red, 0x56);
        EXPECT_EQ(s.green, 0x34);
        EXPECT_EQ(s.blue, 0x12);
    }
    EXPECT_EQ(r[1].offset, 0.3);
    // The blue stop repeats position 0 and is dropped, so two records remain and the first stays
    // red.
    r = Merge(false, {{0, kRed, 0}, {0, kBlue, 0}, {10000, 0, 3}}, {});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].red, 255);
    EXPECT_EQ(r[1].green, 255); // source 3 takes the third colour
}

// Records come out from the last stop to the first, with offset 1 − position / 10000: blue moves
// to 0 and the stop at 2500 to 0.75.
TEST(MergeGradientStops, ReverseMirrorsOffsets) {
    const auto r = Merge(true, {{0, kRed, 0}, {2500, 0, 0}, {10000, kBlue, 0}}, {});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_DOUBLE_EQ(r[0].offset, 0.0);
    EXPECT_EQ(r[0].blue, 255);
    EXPECT_DOUBLE_EQ(r[1].offset, 0.75);
    EXPECT_DOUBLE_EQ(r[2].offset, 1.0);
    EXPECT_EQ(r[2].red, 255);
}

// With three pixels the first two stops share pixels 0 and 1 at t 0 and 0.5, and the last pixel
// reaches blue at t 1.
TEST(MergeGradientStops, RampRowsOfWidthThreeAndOne) {
    const std::vector<GradientStop> colours{
        {0, 0x000000FFu, 0}, {5000, 0x0000FF00u, 0}, {10000, 0x00FF0000u, 0}};
    const std::vector<GradientStop> alphas{{0, 0xFF000000u, 0}, {10000, 0xFF000000u, 0}};
    CBufferedImage ramp;
    ASSERT_NE(ramp.Create(3, 1, 32, true), 0);
    MergeGradientStops(false, kColours, kAlphas, colours, alphas, nullptr, &ramp);
    const auto* px = reinterpret_cast<const uint32_t*>(ramp.GetBits());
    EXPECT_EQ(px[0], 0xFFFF0000u); // red, in B, G, R, A order
    EXPECT_EQ(px[1], 0xFF808000u); // halfway red → green (127.5 → 128)
    EXPECT_EQ(px[2], 0xFF0000FFu); // blue

    CBufferedImage one;
    ASSERT_NE(one.Create(1, 1, 32, true), 0);
    MergeGradientStops(false, kColours, kAlphas, {{0, kRed, 0}, {10000, kBlue, 0}}, alphas, nullptr,
                       &one);
    // A single pixel is drawn at t 0, so it shows the first colour and no blend.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(one.GetBits()), 0xFFFF0000u);
}

// The alpha stop at −500 lies before the first colour, so it becomes a record of its own in plain
// red. Its offset is not clamped: −500 / 10000 = −0.05, and alpha 0x10 reads as 16.
TEST(MergeGradientStops, AlphaStopsOutsideTheRangeTakeTheNearestColour) {
    const auto r = Merge(false, {{0, kRed, 0}, {10000, kBlue, 0}},
                         {{-500, 0x10000000u, 0}, {10000, 0xFF000000u, 0}});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].offset, -0.05);
    EXPECT_EQ(r[0].red, 255);
    EXPECT_EQ(r[0].alpha, 16);
}

} // namespace
} // namespace qc::pixel::agg_ext
