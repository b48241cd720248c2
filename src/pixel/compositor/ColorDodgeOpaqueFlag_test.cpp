// Colour dodge, colour burn, overlay and hard light over targets flagged opaque whose stored
// alpha bytes are not all 255: the block forms read the stored alpha (dodge gives 0 where it is
// 0; overlay and hard light fold it only where all four of a block are 255), so the rows are
// checked against the reference model bit for bit with alpha bytes of 0, 255 and any value.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/ref/LightDodgeDifferenceReference.h"

namespace qc::pixel {
namespace {

using ref::sep2::Op;

struct Entry {
    const char* what;
    RowOp op;
    Op model;
};

TEST(ColorDodgeOpaqueFlag, StoredAlphaOfOpaqueTargetsMatchesTheModel) {
    static const uint8_t alphas[] = {0, 0, 255, 1, 128};
    std::mt19937 rng(41);
    for (int32_t code : {19, 20, 16, 21}) {
        const LayerOps* k = layer::kModeLayout[size_t(code)].variants;
        const Entry entries[] = {
            {"vector 1", k[1].main, Op::Vector1},   {"scalar 1", k[1].narrow, Op::Scalar1},
            {"vector 3", k[3].main, Op::Vector3},   {"vector 5", k[5].main, Op::Vector57},
            {"scalar 5", k[5].narrow, Op::Scalar5}, {"vector 7", k[7].main, Op::Vector57},
        };
        for (const Entry& e : entries) {
            ASSERT_NE(e.op, nullptr) << code << " " << e.what;
            for (uint32_t n : {4u, 5u, 8u, 13u, 64u}) {
                for (int trial = 0; trial < 20; ++trial) {
                    std::vector<uint8_t> src(size_t(n) * 4 + 16), dst(size_t(n) * 4 + 16);
                    for (uint32_t i = 0; i < n; ++i) {
                        for (int c = 0; c < 4; ++c) {
                            src[4 * i + c] = uint8_t(rng());
                            dst[4 * i + c] = uint8_t(rng());
                        }
                        dst[4 * i + 3] = alphas[rng() % 5];
                        if (trial % 2 == 0)
                            src[4 * i + 3] = 255;
                    }
                    const uint32_t w[3] = {uint8_t(rng()), uint8_t(rng()),
                                           trial % 3 ? 255u : uint8_t(rng())};
                    auto expected = dst;
                    ref::sep2::Row(code, e.model, expected.data(), src.data(), n, w[0], w[1], w[2]);
                    const TargetView view{dst.data(), n, 1, int32_t(dst.size())};
                    e.op(view, 0, 0, n, src.data(), RowWeights{w[0], w[1], w[2], w[2]});
                    ASSERT_EQ(dst, expected)
                        << "code " << code << " " << e.what << " n " << n << " trial " << trial;
                }
            }
        }
    }
}

} // namespace
} // namespace qc::pixel
