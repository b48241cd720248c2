// Every operator of overlay, hard light, soft light, difference, exclusion, divide, colour dodge
// and colour burn against the reference model, bit for bit, on random rows of every length 0..17
// and a long one, with pixels drawn partly from the corner bytes and weights 0, 1, 254 and 255
// forced into a share of the cases.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/ref/LightDodgeDifferenceReference.h"
#include "pixel/compositor/ref/RandomCases.h"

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
    // clang-format off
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
        {"path without SSE2", layer::kModeLayout[size_t(code)].scalar->main, Op::Scalar0, false, false},
    };
    // clang-format on
    if (k[6].full)
        e.push_back({"second 6", k[6].full, Op::Vector46, false, true});
    return e;
}

TEST(LightDodgeDifferenceModel, OperatorsMatchTheReferenceModel) {
    std::mt19937 rng(23);
    for (int32_t code : {16, 19, 20, 21, 22, 23, 24, 32}) {
        for (const Entry& e : EntriesOf(code)) {
            ASSERT_NE(e.op, nullptr) << code << " " << e.what;
            const auto reference = [&](uint8_t* d, const uint8_t* s, uint32_t n, uint32_t first,
                                       uint32_t last, uint32_t inner) {
                ref::sep2::Row(code, e.model, d, s, n, first, last, inner);
            };
            ASSERT_NO_FATAL_FAILURE(
                ref::ExpectRowsMatchReference({"code " + std::to_string(code) + " " + e.what, e.op,
                                               e.opaqueTarget, e.opaqueSource},
                                              reference, {403, 10}, rng));
        }
    }
}

} // namespace
} // namespace qc::pixel
