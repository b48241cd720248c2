/*
 * Checks that the per-pixel gradient path (level 0) and the four-lane SSE2 and SSE4.1 paths
 * (levels 1 and 2) choose matching ramp entries. Helper templates turn a level into the right
 * template call: IndexAt for one distance sample, Generate for a whole colour span,
 * MaxLevelDifference for a batch of random samples. The tests loop over levels through these
 * helpers, and level 2 runs only where HasSse41 returned true. The closing tests pin the ramp
 * fill, the interpolations and the stop orderings declared in GradientStops.h.
 */
#include "pixel/agg_ext/GradientSpans.h"

#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "pixel/agg_ext/GradientStops.h"
#include "pixel/core/CpuFeatures.h"

namespace qc::pixel::agg_ext {
namespace {

// Guards each level 2 call: executing SSE4.1 instructions on a CPU without them would end the
// whole test program, so those cases are skipped instead of failed.
bool HasSse41() {
    return (DetectCpuFeatures() & CPU_SSE41) != 0;
}

// Ramp index of one distance sample at a level: per pixel, or lane 0 of a four-lane step.
template <class F, int Mode> int32_t IndexAt(int level, int gx, int gy, int d1, int d2, int count) {
    // Any level other than 0 and 1 falls through to SSE4.1, so callers must have asked HasSse41
    // before passing 2.
    if (level == 0) {
        return PixelRampIndex<F, Mode>(gx, gy, d1, d2, count);
    }
    // The same sample fills all four lanes, which gives the lane functions a full step of four and
    // makes lane 0 stand for the result.
    const std::array<int32_t, 4> xs{gx, gx, gx, gx};
    const std::array<int32_t, 4> ys{gy, gy, gy, gy};
    std::array<int32_t, 4> out{};
    const GradientLaneParams params{d1, d2, count};
    if (level == 1) {
        GradientLanesSse2<F::kKind, Mode>(xs.data(), ys.data(), 4, params, out.data());
    } else {
        GradientLanesSse41<F::kKind, Mode>(xs.data(), ys.data(), 4, params, out.data());
    }
    return out[0];
}

TEST(GradientSpans, IndicesOfTheDistanceTable) {
    struct Case {
        int level;
        int mode;
        int gx;
        int d1;
        int d2;
        int count;
        int expected;
    };
    // Fields are level, mode, gx, d1, d2, count, expected. The mode numbers 0, 1 and 2 stand for
    // pad, reflect and repeat.
    const Case cases[] = {
        // Pad, linear X, d2 256 over 256 entries: the distance is the index, clamped.
        {0, 0, -5, 0, 256, 256, 0},
        {0, 0, 80, 0, 256, 256, 80},
        {0, 0, 300, 0, 256, 256, 255},
        {1, 0, -5, 0, 256, 256, 0},
        {1, 0, 80, 0, 256, 256, 80},
        {1, 0, 300, 0, 256, 256, 255},
        {2, 0, -5, 0, 256, 256, 0},
        {2, 0, 80, 0, 256, 256, 80},
        {2, 0, 300, 0, 256, 256, 255},
        // d2 160: 80 × 256 / 160 = 128, but level 2's k = 6553 truncates to 127.
        {0, 0, 80, 0, 160, 256, 128},
        {1, 0, 80, 0, 160, 256, 128},
        {2, 0, 80, 0, 160, 256, 127},
        // Level 2 truncates k = 65 at d2 16000: the end lands on 253.
        {0, 0, 16000, 0, 16000, 256, 255},
        {1, 0, 16000, 0, 16000, 256, 255},
        {2, 0, 16000, 0, 16000, 256, 253},
        // d1 ≥ d2: pad splits at d1, reflect and repeat never pass d2.
        {0, 0, 100, 200, 160, 256, 0},
        {0, 0, 200, 200, 160, 256, 0},
        {0, 0, 201, 200, 160, 256, 255},
        {0, 1, 150, 200, 160, 256, 0},
        {0, 2, 150, 200, 160, 256, 0},
        {0, 1, 100000, 200, 160, 256, 0},
    };
    for (const Case& c : cases) {
        if (c.level == 2 && !HasSse41()) {
            continue;
        }
        int32_t got = 0;
        // The mode is a template argument of IndexAt, so the table's runtime value has to select
        // one of three instantiations.
        switch (c.mode) {
        case 1:
            got = IndexAt<gradient_x_sse, 1>(c.level, c.gx, 0, c.d1, c.d2, c.count);
            break;
        case 2:
            got = IndexAt<gradient_x_sse, 2>(c.level, c.gx, 0, c.d1, c.d2, c.count);
            break;
        default:
            got = IndexAt<gradient_x_sse, 0>(c.level, c.gx, 0, c.d1, c.d2, c.count);
            break;
        }
        EXPECT_EQ(got, c.expected) << "level " << c.level << " mode " << c.mode << " gx " << c.gx
                                   << " d1 " << c.d1 << " d2 " << c.d2;
    }
}

// Pins the wrapped distance around the period edges for d2 16. Reflect runs back down after 16, so
// 31 gives 1 and 32 gives 0. Repeat keeps 0 to 16 inclusive, so its positive period is 17 long and
// 17 is the first value to return to 0; on the negative side −1 gives 15.
TEST(GradientSpans, ReflectAndRepeatPeriods) {
    for (int v = 16; v <= 31; ++v) {
        EXPECT_EQ(WrapDistance<kGradientReflect>(v, 16), 32 - v) << v;
    }
    EXPECT_EQ(WrapDistance<kGradientReflect>(32, 16), 0);
    EXPECT_EQ(WrapDistance<kGradientReflect>(-1, 16), 1);
    for (int v = 0; v <= 16; ++v) {
        EXPECT_EQ(WrapDistance<kGradientRepeat>(v, 16), v) << v;
    }
    EXPECT_EQ(WrapDistance<kGradientRepeat>(17, 16), 0);
    EXPECT_EQ(WrapDistance<kGradientRepeat>(-1, 16), 15);
}

// The conic distance depends on the angle from +X alone: 0 along +X, the full d2 along −X, and
// equal for y and −y. On −X the distance 1600 equals d2, which must clamp to the last entry, 255,
// and not run to 256.
TEST(GradientSpans, ConicIsZeroOnPlusXAndEndOnMinusXAndSymmetric) {
    const int d2 = 1600;
    for (int level = 0; level <= 2; ++level) {
        if (level == 2 && !HasSse41()) {
            continue;
        }
        EXPECT_EQ((IndexAt<gradient_conic_sse, 0>(level, 500, 0, 0, d2, 256)), 0) << level;
        EXPECT_EQ((IndexAt<gradient_conic_sse, 0>(level, -500, 0, 0, d2, 256)), 255) << level;
        for (int y : {1, 37, 400, 9000}) {
            EXPECT_EQ((IndexAt<gradient_conic_sse, 0>(level, 123, y, 0, d2, 256)),
                      (IndexAt<gradient_conic_sse, 0>(level, 123, -y, 0, d2, 256)))
                << level << " " << y;
        }
    }
    EXPECT_EQ(gradient_conic_sse::calculate(-500, 0, 1600), 1600);
}

using Interpolator = agg::span_interpolator_linear<agg::trans_affine, 8>;

// Renders len pixels of a horizontal pad gradient starting at pixel x and returns them packed with
// red in the low byte, the order of the ramp words. The result holds len + 1 values; the last one
// is a guard pixel that the generator must leave alone.
template <int Level>
std::vector<uint32_t> Generate(const GradientColorRamp& ramp, int d1, int d2, int x, unsigned len) {
    // A sixteenth of a pixel per pixel: pixel x has distance x in 1/16 pixel.
    agg::trans_affine scale = agg::trans_affine_scaling(1.0 / 16.0);
    // The interpolator keeps a pointer to the transform, so scale has to be a named local that
    // lives as long as it does.
    Interpolator interpolator(scale);
    const gradient_x_sse function{};
    span_gradient_sse<Interpolator, gradient_x_sse, kGradientPad, Level> generator(
        interpolator, function, ramp, d1, d2);
    // The additional pixel holds 9 in each channel; a write past len would change it from
    // 0x09090909.
    std::vector<agg::rgba8> span(len + 1, agg::rgba8(9, 9, 9, 9));
    generator.generate(span.data(), x, 3, len);
    std::vector<uint32_t> out;
    for (const agg::rgba8& c : span) {
        out.push_back(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 |
                      uint32_t(c.a) << 24);
    }
    return out;
}

// Runs lengths below, at and above a four-pixel step, and around 64, so that both whole steps and
// leftover pixels are compared between levels. Length 0 must write nothing, leaving just the guard
// pixel.
TEST(GradientSpans, SpansOfEveryLengthMatchThePerPixelPathAndStopAtTheirEnd) {
    std::vector<uint32_t> entries(256);
    for (uint32_t i = 0; i < 256; ++i) {
        // Red rises and green falls with the index, so a wrong entry shows up in the colour, and
        // red alone reveals which entry was read.
        entries[i] = i | (255 - i) << 8 | 0xFF000000u;
    }
    const GradientColorRamp ramp{entries.data(), 256};
    for (unsigned len : {0u, 1u, 3u, 4u, 7u, 64u, 65u, 130u}) {
        const auto plain = Generate<0>(ramp, 0, 256, 20, len);
        const auto sse2 = Generate<1>(ramp, 0, 256, 20, len);
        EXPECT_EQ(plain, sse2) << len;
        if (HasSse41()) {
            EXPECT_EQ(plain, (Generate<2>(ramp, 0, 256, 20, len))) << len;
        }
        EXPECT_EQ(plain.back(), 0x09090909u) << "wrote past the span of " << len;
        for (unsigned i = 0; i < len; ++i) {
            // With d2 256 over 256 entries the distance is the index, so a span starting at x 20
            // reads entry 20 + i. The longest span ends at 20 + 129 = 149, well before the pad
            // clamp.
            EXPECT_EQ(plain[i] & 0xFF, 20 + i);
        }
    }
}

// A ramp of one entry leaves 0 as the sole valid index. The span covers x −40 to 9, with d1 once
// below and once far above d2 160, and each pixel must still get that entry with its alpha of 0x80
// unchanged.
TEST(GradientSpans, OneEntryRampColoursEveryPixelAtEveryLevel) {
    const uint32_t only = 0x80402010u;
    const GradientColorRamp ramp{&only, 1};
    for (int d1 : {0, 5000}) {
        for (const auto& span :
             {Generate<0>(ramp, d1, 160, -40, 50), Generate<1>(ramp, d1, 160, -40, 50)}) {
            // Stops at 50 because element 50 of the result is the guard pixel, not a ramp colour.
            for (size_t i = 0; i < 50; ++i) {
                EXPECT_EQ(span[i], only);
            }
        }
    }
}

// Maps raw feature bits to a level without asking the real CPU, so it gives the same result on any
// machine. 0x2000 alone is enough for the SSE4.1 level, without 0x8 or 0x200.
TEST(GradientSpans, CpuLevelFromFeatureWord) {
    EXPECT_EQ(GradientCpuLevelFromFeatures(0), kGradientPlain);
    EXPECT_EQ(GradientCpuLevelFromFeatures(0x8), kGradientSse2);
    EXPECT_EQ(GradientCpuLevelFromFeatures(0x8 | 0x200), kGradientSse41);
    EXPECT_EQ(GradientCpuLevelFromFeatures(0x2000), kGradientSse41);
}

TEST(GradientSpans, HugeRampsKeepIndicesInRange) {
    // 600,000 entries over a short gradient: the index products need 64 bits.
    const int count = 600000;
    for (int level = 0; level <= 2; ++level) {
        if (level == 2 && !HasSse41()) {
            continue;
        }
        // Multiplying this distance by count gives 6 × 10^11, far beyond 32 bits; the index must
        // still clamp to 599,999.
        EXPECT_EQ((IndexAt<gradient_x_sse, 0>(level, 1000000, 0, 0, 16, count)), count - 1);
        // Distance 8 is half of d2 16, so the entry is 600,000 × 8 / 16 = 300,000.
        EXPECT_EQ((IndexAt<gradient_x_sse, 0>(level, 8, 0, 0, 16, count)), count / 2) << level;
        EXPECT_EQ((IndexAt<gradient_x_sse, 0>(level, -1000000, 0, 0, 16, count)), 0);
    }
}

// Draws one random gradient and a batch of positions, runs them through the four-lane function of
// the level, and returns the largest index distance from PixelRampIndex. It advances the caller's
// generator, so each call sees a new gradient.
template <class F, int Mode> int MaxLevelDifference(std::mt19937& rng, int level, int samples) {
    // count ≤ d2 − d1 < 4096: one distance unit moves the index by at most one entry and level
    // 2's truncated k by less than one.
    const int d2 = 400 + int(rng() % 3000);
    const int d1 = int(rng() % 2) == 0 ? 0 : int(rng() % 200);
    // d2 is at least 400 and d1 at most 199, so the modulus is at least 199 and never zero. The
    // result lies between 2 and d2 − d1 − 1.
    const int count = 2 + int(rng() % uint32_t(d2 - d1 - 2));
    // Repeat's four-lane period is d2 + 0.1, not d2 + 1: kept within two periods of the origin.
    const int range = Mode == kGradientRepeat ? d2 : 4 * d2;
    std::uniform_int_distribution<int> pos(-range, range);
    std::vector<int32_t> gx(static_cast<size_t>(samples));
    std::vector<int32_t> gy(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        gx[size_t(i)] = pos(rng);
        gy[size_t(i)] = Mode == kGradientRepeat && F::kKind == kGradientLinearXY
                            ? int(rng() % 64) // |x·y| / d stays within two periods
                            : pos(rng);
    }
    std::vector<int32_t> lanes(static_cast<size_t>(samples));
    const GradientLaneParams params{d1, d2, count};
    if (level == 1) {
        GradientLanesSse2<F::kKind, Mode>(gx.data(), gy.data(), samples, params, lanes.data());
    } else {
        GradientLanesSse41<F::kKind, Mode>(gx.data(), gy.data(), samples, params, lanes.data());
    }
    int worst = 0;
    for (int i = 0; i < samples; ++i) {
        const int plain = PixelRampIndex<F, Mode>(gx[size_t(i)], gy[size_t(i)], d1, d2, count);
        int diff = std::abs(plain - lanes[size_t(i)]);
        // The first and last entries are neighbours on a repeating ramp. With count 100, indices 0
        // and 99 differ by 99, and min(99, 100 − 1 − 99) turns that into 0 instead of a false
        // failure.
        if (Mode == kGradientRepeat) {
            // A distance on a period's edge may wrap on one path and not on the other.
            diff = std::min(diff, count - 1 - diff);
        }
        worst = std::max(worst, diff);
    }
    return worst;
}

template <class F> void ExpectLevelsNearThePixelPath(std::mt19937& rng, const char* name) {
    // Shares about a million samples among 18 combinations, six gradient functions times three
    // modes, then rounds down to a multiple of four: 1,000,000 / 18 = 55,555, which becomes
    // 55,552. The lanes thus get whole steps only.
    constexpr int kSamples = 1000000 / 18 / 4 * 4;
    for (int level = 1; level <= 2; ++level) {
        if (level == 2 && !HasSse41()) {
            continue;
        }
        // Differences by rounding only: the lanes round after wrapping, the pixel path rounds or
        // truncates the distance first, and the index rounds (level 1) or uses a truncated
        // fixed-point step (level 2) where the pixel path truncates.
        EXPECT_LE((MaxLevelDifference<F, kGradientPad>(rng, level, kSamples)), 3) << name << level;
        EXPECT_LE((MaxLevelDifference<F, kGradientReflect>(rng, level, kSamples)), 3)
            << name << level;
        EXPECT_LE((MaxLevelDifference<F, kGradientRepeat>(rng, level, kSamples)), 3)
            << name << level;
    }
}

TEST(GradientSpans, FourLaneLevelsDifferFromThePixelPathOnlyByRounding) {
    // The fixed seed makes a failure repeatable. The calls share one generator, so reordering them
    // changes the samples, and so does a CPU without SSE4.1, where the level 2 draws are skipped.
    std::mt19937 rng(1218);
    ExpectLevelsNearThePixelPath<gradient_x_sse>(rng, "linear x ");
    ExpectLevelsNearThePixelPath<gradient_xy_sse>(rng, "linear xy ");
    ExpectLevelsNearThePixelPath<gradient_radial_sse>(rng, "radial ");
    ExpectLevelsNearThePixelPath<gradient_diamond_sse>(rng, "diamond ");
    ExpectLevelsNearThePixelPath<gradient_conic_sse>(rng, "conic ");
    ExpectLevelsNearThePixelPath<gradient_sqrt_xy_sse>(rng, "sqrt xy ");
}

TEST(GradientStops, FillGradientChannelTable) {
    using Stops = std::vector<GradientStop>;
    {
        // A ramp of one entry takes the first stop's value, 0x10, in the low byte. The other three
        // bytes and the next entry keep their 0xAA filling.
        std::vector<uint32_t> e(4, 0xAAAAAAAAu);
        EXPECT_TRUE(
            FillGradientChannel(e.data(), 1, Stops{{0, 0x10, 0}, {10000, 0xFF, 0}}, 0, 0, 0, 0));
        EXPECT_EQ(e[0], 0xAAAAAA10u);
        EXPECT_EQ(e[1], 0xAAAAAAAAu);
    }
    {
        // Filling at shift 16 over 256 entries steps by exactly 1 per entry, so entry j gets j in
        // that byte while the bits around it stay as they were.
        std::vector<uint32_t> e(256, 0x12003456u);
        EXPECT_TRUE(FillGradientChannel(
            e.data(), 256, Stops{{0, 0x000000u, 0}, {10000, 0xFF0000u, 0}}, 16, 0, 0, 0));
        for (uint32_t j = 0; j < 256; ++j) {
            EXPECT_EQ(e[j], 0x12003456u | j << 16) << j;
        }
    }
    {
        // Sources 1 and 2 take the stops' values from the colour arguments and ignore the value
        // field. The result is false while both alphas are 255 and turns true once one drops to
        // 0xFE.
        std::vector<uint32_t> e(16, 0);
        EXPECT_FALSE(FillGradientChannel(e.data(), 16, Stops{{0, 0, 1}, {10000, 0, 2}}, 24,
                                         0xFF000000u, 0xFF000000u, 0));
        EXPECT_EQ(e[7], 0xFF000000u);
        EXPECT_TRUE(FillGradientChannel(e.data(), 16, Stops{{0, 0, 1}, {10000, 0, 2}}, 24,
                                        0xFF000000u, 0xFE000000u, 0));
    }
    {
        // A single stop in the middle spreads its value both ways, to the first and to the last
        // entry.
        std::vector<uint32_t> e(11, 0);
        FillGradientChannel(e.data(), 11, Stops{{5000, 77, 0}}, 0, 0, 0, 0);
        for (uint32_t v : e) {
            EXPECT_EQ(v, 77u);
        }
    }
    {
        // B at A's position starts no segment: the ramp runs from A straight to C.
        std::vector<uint32_t> e(11, 0);
        FillGradientChannel(e.data(), 11, Stops{{0, 0, 0}, {0, 200, 0}, {10000, 100, 0}}, 0, 0, 0,
                            0);
        for (uint32_t j = 0; j < 11; ++j) {
            EXPECT_EQ(e[j], j * 10) << j;
        }
    }
    {
        // 300,000 entries: N × position leaves the 32-bit range, the ramp still ends on its stop.
        std::vector<uint32_t> e(300000, 0);
        EXPECT_TRUE(FillGradientChannel(
            e.data(), 300000, Stops{{0, 0, 0}, {5000, 100, 0}, {10000, 200, 0}}, 0, 0, 0, 0));
        EXPECT_EQ(e[0], 0u);
        // 299,999 × 5000 / 10000 = 149,999.5 rounds away from zero, which puts the middle stop on
        // entry 150,000.
        EXPECT_EQ(e[150000], 100u);
        EXPECT_EQ(e[299999], 200u);
    }
    {
        // Positions beyond the end never write past the ramp.
        std::vector<uint32_t> e(12, 0xDEADu);
        FillGradientChannel(e.data(), 11, Stops{{0, 0, 0}, {20000, 100, 0}}, 0, 0, 0, 0);
        EXPECT_EQ(e[11], 0xDEADu);
        // The stop's target entry 20 is clamped to 10, so its full value 100 (0x64) lands on the
        // last entry; the upper byte 0xDE belongs to other channels and stays.
        EXPECT_EQ(e[10], 0xDE64u);
    }
}

// Ties go to the even number: 127.5 becomes 128 but 0.5 becomes 0. Results outside 0 to 255 are
// clamped. LerpColour moves red from byte 0 to byte 2 even at t 0, where no blending happens.
TEST(GradientStops, LerpChannelAndColour) {
    EXPECT_EQ(LerpChannel(0, 255, 0.5), 128);
    EXPECT_EQ(LerpChannel(10, -20, 1.0), 0);
    EXPECT_EQ(LerpChannel(250, 20, 1.0), 255);
    EXPECT_EQ(LerpChannel(0, 1, 0.5), 0);
    EXPECT_EQ(LerpColour(0xFF0000FFu, 0xFF00FF00u, 0.0), 0xFFFF0000u);
    EXPECT_EQ(LerpColour(0xFF0000FFu, 0xFF00FF00u, 1.0), 0xFF00FF00u);
}

TEST(GradientStops, Orderings) {
    const GradientStop a{10, 0, 0};
    const GradientStop b{20, 0, 0};
    EXPECT_TRUE(StopPositionLess(a, b));
    EXPECT_FALSE(StopPositionLess(b, a));
    EXPECT_TRUE(StopPositionGreater(b, a));
    // Equal stops must compare false, since a comparison used for sorting has to be strict.
    EXPECT_FALSE(StopPositionGreater(a, a));
}

} // namespace
} // namespace qc::pixel::agg_ext
