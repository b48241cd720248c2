// Colour dodge, colour burn and divide against the reference model where random rows rarely
// reach: every (source channel, target channel) of the blocks of the second operator of
// variant 7, every (block source alpha, source channel, target channel) of the opaque blocks
// (variant 3 takes the interior weight as the block source alpha), and rows of corner bytes
// and of stored alphas of 0 and 255.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/ref/LightDodgeDifferenceReference.h"

namespace qc::pixel {
namespace {

using ref::sep2::Op;

constexpr int32_t kCodes[] = {19, 20, 32};

// Composes a row of six pixels (first, a block of four, last) through op and counts the block
// pixels that differ from the model's class `kind`.
int RowMismatches(int32_t code, RowOp op, Op model, ref::sep2::Kind kind, uint32_t w,
                  const uint8_t* src, const uint8_t* dst) {
    int bad = 0;
    uint8_t out[24];
    std::copy(dst, dst + 24, out);
    const TargetView view{out, 6, 1, 24};
    op(view, 0, 0, 6, src, RowWeights{w, w, w, w});
    for (int p = 1; p <= 4; ++p) {
        uint8_t want[4];
        ref::Store(want, ref::sep2::Compose(code, model, kind, ref::Load(src + 4 * p),
                                            ref::Load(dst + 4 * p), w));
        bad += !std::equal(want, want + 4, out + 4 * p);
    }
    return bad;
}

// Rows whose twelve consecutive target values run 0..255 (wrapping) under one source value, for
// every source value; fill(src, dst) sets the rest.
template <class Fill>
int BlockMismatches(int32_t code, RowOp op, Op model, ref::sep2::Kind kind, uint32_t w, Fill fill) {
    int bad = 0;
    uint8_t src[24], dst[24];
    for (int sc = 0; sc < 256; ++sc)
        for (int d0 = 0; d0 < 256; d0 += 12) {
            for (int i = 0; i < 24; ++i) {
                src[i] = uint8_t(sc);
                dst[i] = uint8_t(d0 + i - i / 4 - 3);
            }
            fill(src, dst);
            bad += RowMismatches(code, op, model, kind, w, src, dst);
        }
    return bad;
}

TEST(DodgeBurnDivideBlocks, SecondOperatorOfVariant7OverEveryChannelPair) {
    for (int32_t code : kCodes) {
        const RowOp op = layer::kModeLayout[size_t(code)].variants[7].full;
        EXPECT_EQ(BlockMismatches(code, op, Op::Vector57, ref::sep2::Kind::Inner7Block, 255,
                                  [](uint8_t* s, uint8_t* d) {
                                      for (int p = 0; p < 6; ++p)
                                          s[4 * p + 3] = d[4 * p + 3] = 255;
                                  }),
                  0)
            << "code " << code;
    }
}

TEST(DodgeBurnDivideBlocks, OpaqueBlocksOverEveryAlphaAndChannelPair) {
    for (int32_t code : kCodes) {
        const RowOp op = layer::kModeLayout[size_t(code)].variants[3].main;
        int bad = 0;
        for (uint32_t a = 0; a < 256; ++a)
            bad += BlockMismatches(code, op, Op::Vector3, ref::sep2::Kind::OpaqueBlock, a,
                                   [](uint8_t* s, uint8_t* d) {
                                       for (int p = 0; p < 6; ++p)
                                           s[4 * p + 3] = d[4 * p + 3] = 255;
                                   });
        EXPECT_EQ(bad, 0) << "code " << code;
    }
}

// The opaque blocks that read the source alpha (variant 5: a = sa; variant 1: a = m(sa, w)) over
// every (source alpha, source channel, target channel) at a few weights; where `mixed`, the
// second and fourth pixels of the block take the source alpha 0 (kept pixels beside mixed ones).
TEST(DodgeBurnDivideBlocks, OpaqueBlocksOverEverySourceAlpha) {
    const struct {
        int variant;
        Op model;
        uint32_t w;
        bool mixed;
    } entries[] = {{5, Op::Vector57, 255, false}, {1, Op::Vector1, 1, false},
                   {1, Op::Vector1, 128, false},  {1, Op::Vector1, 254, false},
                   {5, Op::Vector57, 255, true},  {1, Op::Vector1, 128, true}};
    for (int32_t code : kCodes)
        for (const auto& e : entries) {
            const RowOp op = layer::kModeLayout[size_t(code)].variants[e.variant].main;
            int bad = 0;
            for (int sa = 0; sa < 256; ++sa)
                bad += BlockMismatches(code, op, e.model, ref::sep2::Kind::OpaqueBlock, e.w,
                                       [sa, mixed = e.mixed](uint8_t* s, uint8_t* d) {
                                           for (int p = 0; p < 6; ++p) {
                                               s[4 * p + 3] = mixed && p % 2 == 0 ? 0 : uint8_t(sa);
                                               d[4 * p + 3] = 255;
                                           }
                                       });
            EXPECT_EQ(bad, 0) << "code " << code << " variant " << e.variant << " w " << e.w
                              << (e.mixed ? " mixed" : "");
        }
}

// The opaque blocks of variant 1 at every (weight, source alpha): a = m(sa, w), the four block
// pixels of a row taking four consecutive source alphas, at a few source channel values.
TEST(DodgeBurnDivideBlocks, OpaqueBlocksOverEveryWeightedAlpha) {
    for (int32_t code : kCodes) {
        const RowOp op = layer::kModeLayout[size_t(code)].variants[1].main;
        int bad = 0;
        uint8_t src[24], dst[24];
        for (uint32_t w = 0; w < 256; ++w)
            for (int sa = 0; sa < 256; sa += 4)
                for (int sc : {1, 2, 3, 64, 127, 128, 200, 254})
                    for (int d0 = 0; d0 < 256; d0 += 12) {
                        for (int i = 0; i < 24; ++i) {
                            src[i] = uint8_t(sc + i % 3);
                            dst[i] = uint8_t(d0 + i - i / 4 - 3);
                        }
                        for (int p = 0; p < 6; ++p) {
                            src[4 * p + 3] = uint8_t(sa + (p + 3) % 4);
                            dst[4 * p + 3] = 255;
                        }
                        bad += RowMismatches(code, op, Op::Vector1, ref::sep2::Kind::OpaqueBlock, w,
                                             src, dst);
                    }
        EXPECT_EQ(bad, 0) << "code " << code;
    }
}

// Rows whose bytes are drawn from the corner values in a share of the cases and whose stored
// target alphas are 0 or 255 in most: opaque targets whose alpha bytes are not all 255, through
// every operator of opaque targets, and targets with alpha through every block operator.
TEST(DodgeBurnDivideBlocks, RowsWithCornerBytesAndAlphas) {
    static const uint8_t corners[] = {0, 1, 2, 127, 128, 254, 255};
    std::mt19937 rng(41);
    const struct {
        int variant;
        bool full;
        Op model;
    } entries[] = {{0, false, Op::Vector02}, {1, false, Op::Vector1},  {2, false, Op::Vector02},
                   {3, false, Op::Vector3},  {4, false, Op::Vector46}, {5, false, Op::Vector57},
                   {6, false, Op::Vector46}, {6, true, Op::Vector46},  {7, false, Op::Vector57},
                   {7, true, Op::Second7}};
    for (int32_t code : kCodes)
        for (const auto& e : entries) {
            const LayerOps& ops = layer::kModeLayout[size_t(code)].variants[e.variant];
            const RowOp op = e.full ? ops.full : ops.main;
            if (!op)
                continue;
            for (int trial = 0; trial < 1000; ++trial) {
                const uint32_t n = 2 + rng() % 19;
                std::vector<uint8_t> src(4 * n), dst(4 * n);
                const bool corner = trial % 2 == 0;
                for (auto& b : src)
                    b = corner ? corners[rng() % 7] : uint8_t(rng());
                for (auto& b : dst)
                    b = corner ? corners[rng() % 7] : uint8_t(rng());
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t pick = rng() % 8;
                    dst[4 * i + 3] = pick < 4 ? 255 : (pick < 6 ? 0 : dst[4 * i + 3]);
                    if (e.variant & 2 && rng() % 2)
                        src[4 * i + 3] = 255;
                }
                const uint32_t w = trial % 5 == 0 ? 0 : uint8_t(rng());
                auto expected = dst;
                ref::sep2::Row(code, e.model, expected.data(), src.data(), n, w, w, w);
                const TargetView view{dst.data(), n, 1, int32_t(4 * n)};
                op(view, 0, 0, n, src.data(), RowWeights{w, w, w, w});
                ASSERT_EQ(dst, expected) << "code " << code << " variant " << e.variant
                                         << (e.full ? " second" : "") << " trial " << trial;
            }
        }
}

} // namespace
} // namespace qc::pixel
