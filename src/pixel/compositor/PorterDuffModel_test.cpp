// Every operator of the Porter-Duff modes, in every variant and role the layout gives it, against
// the reference model on random rows of every length 0..17 and 1920, with corner pixel values
// and weights 0, 1, 254, 255 in a share of the cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/ref/PorterDuffReference.h"

namespace qc::pixel {
namespace {

using ref::pd::Form;

Form MainForm(int v) {
    static const Form forms[8] = {Form::V02, Form::V1,  Form::V02, Form::V3,
                                  Form::V46, Form::V57, Form::V46, Form::V57};
    return forms[v];
}
Form NarrowForm(int v) {
    static const Form forms[8] = {Form::S0, Form::S1, Form::S0, Form::S0,
                                  Form::S4, Form::S5, Form::S4, Form::S4};
    return forms[v];
}

struct Entry {
    int32_t code;
    int v; // -1: the path without SSE2
    const char* role;
    RowOp op;
    Form form;
};

std::vector<Entry> Entries() {
    std::vector<Entry> out;
    for (int32_t code : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}) {
        const layer::ModeLayout& mode = layer::kModeLayout[size_t(code)];
        for (int v = 0; v < 8; ++v) {
            const LayerOps& ops = mode.variants[v];
            if (ops.main == &layer::NoBlendRow)
                continue; // the no-blend member: checked by the composition tests
            out.push_back({code, v, "main", ops.main, MainForm(v)});
            if (ops.narrow && !(v & 2)) // opaque-source frames never call a narrow operator
                out.push_back({code, v, "narrow", ops.narrow,
                               ops.narrow == ops.main ? MainForm(v) : NarrowForm(v)});
            if (ops.full)
                out.push_back({code, v, "full", ops.full, v == 7 ? Form::Sec7 : Form::Sec6});
        }
        out.push_back({code, -1, "without SSE2", mode.scalar->main, Form::S0});
    }
    return out;
}

TEST(PorterDuffModel, OperatorsMatchTheReferenceModel) {
    static const uint8_t corners[] = {0, 1, 2, 127, 128, 254, 255};
    static const uint8_t weights[] = {0, 1, 254, 255};
    std::mt19937 rng(151);
    auto pick = [&](bool corner) { return corner ? corners[rng() % 7] : uint8_t(rng()); };
    std::vector<uint32_t> lengths;
    for (uint32_t n = 0; n <= 17; ++n)
        lengths.push_back(n);
    lengths.push_back(1920);
    for (const Entry& e : Entries()) {
        const bool opaqueTarget = e.v >= 0 && (e.v & 1);
        const bool opaqueSource = e.v >= 0 && (e.v & 2);
        for (uint32_t n : lengths) {
            for (int trial = 0; trial < 10; ++trial) {
                const uint32_t count = std::max(n, 1u);
                std::vector<uint8_t> src(size_t(count) * 4 + 16), dst(size_t(count + 1) * 4);
                const bool corner = trial % 3 == 0;
                for (uint32_t i = 0; i < count; ++i) {
                    for (int c = 0; c < 4; ++c) {
                        src[4 * i + c] = pick(corner);
                        dst[4 * i + c] = pick(corner);
                    }
                    if (opaqueTarget)
                        dst[4 * i + 3] = 255;
                    if (opaqueSource && trial % 2 == 0)
                        src[4 * i + 3] = 255;
                }
                uint32_t w[3];
                for (auto& x : w)
                    x = trial % 4 == 1 ? weights[rng() % 4] : uint8_t(rng());
                auto expected = dst;
                ref::pd::Row(e.code, e.form, expected.data(), src.data(), n, w[0], w[1], w[2]);
                const TargetView view{dst.data(), count + 1, 1, int32_t(dst.size())};
                e.op(view, 0, 0, n, src.data(), RowWeights{w[0], w[1], w[2], w[2]});
                ASSERT_EQ(dst, expected) << "code " << e.code << " variant " << e.v << " " << e.role
                                         << " n " << n << " trial " << trial;
            }
        }
    }
}

} // namespace
} // namespace qc::pixel
