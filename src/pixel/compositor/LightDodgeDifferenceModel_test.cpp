// Every operator of overlay, hard light, soft light, difference, exclusion, divide, colour dodge
// and colour burn against the reference model, bit for bit, on random rows of every length 0..17
// and a long one, with pixels drawn partly from the corner bytes and weights 0, 1, 254 and 255
// forced into a share of the cases.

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
    bool opaqueTarget;
    bool opaqueSource;
};

std::vector<Entry> EntriesOf(int32_t code) {
    const LayerOps* k = layer::kModeLayout[size_t(code)].variants;
    std::vector<Entry> e = {
        {"vector 0", k[0].main, Op::Vector02, false, false},
        {"scalar 0", k[0].narrow, Op::Scalar0, false, false},
        {"vector 1", k[1].main, Op::Vector1, true, false},
        {"scalar 1", k[1].narrow, Op::Scalar1, true, false},
        {"vector 2", k[2].main, Op::Vector02, false, true},
        {"vector 3", k[3].main, Op::Vector3, true, true},
        {"vector 4", k[4].main, Op::Vector46, false, false},
        {"scalar 4", k[4].narrow, Op::Scalar4, false, false},
        {"vector 5", k[5].main, Op::Vector57, true, false},
        {"scalar 5", k[5].narrow, Op::Scalar5, true, false},
        {"vector 7", k[7].main, Op::Vector57, true, true},
        {"second 7", k[7].full, Op::Second7, true, true},
        {"path without SSE2", layer::kModeLayout[size_t(code)].scalar->main, Op::Scalar0, false,
         false},
    };
    if (k[6].full)
        e.push_back({"second 6", k[6].full, Op::Vector46, false, true});
    return e;
}

TEST(LightDodgeDifferenceModel, OperatorsMatchTheReferenceModel) {
    static const uint8_t corners[] = {0, 1, 2, 127, 128, 254, 255};
    static const uint8_t weights[] = {0, 1, 254, 255};
    std::mt19937 rng(23);
    auto pick = [&](bool corner) { return corner ? corners[rng() % 7] : uint8_t(rng()); };
    for (int32_t code : {16, 19, 20, 21, 22, 23, 24, 32}) {
        for (const Entry& e : EntriesOf(code)) {
            ASSERT_NE(e.op, nullptr) << code << " " << e.what;
            std::vector<uint32_t> lengths;
            for (uint32_t n = 0; n <= 17; ++n)
                lengths.push_back(n);
            lengths.push_back(403);
            for (uint32_t n : lengths) {
                for (int trial = 0; trial < 10; ++trial) {
                    const uint32_t count = std::max(n, 1u);
                    std::vector<uint8_t> src(size_t(count) * 4 + 16), dst(size_t(count) * 4 + 16);
                    const bool corner = trial % 3 == 0;
                    for (uint32_t i = 0; i < count; ++i) {
                        for (int c = 0; c < 4; ++c) {
                            src[4 * i + c] = pick(corner);
                            dst[4 * i + c] = pick(corner);
                        }
                        if (e.opaqueTarget)
                            dst[4 * i + 3] = 255;
                        if (e.opaqueSource && trial % 2 == 0)
                            src[4 * i + 3] = 255;
                    }
                    uint32_t w[3];
                    for (auto& v : w)
                        v = trial % 4 == 1 ? weights[rng() % 4] : uint8_t(rng());
                    auto expected = dst;
                    ref::sep2::Row(code, e.model, expected.data(), src.data(), n, w[0], w[1], w[2]);
                    const TargetView view{dst.data(), count, 1, int32_t(dst.size())};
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
