// Every operator of the Porter-Duff modes, in every variant and role the layout gives it, against
// the reference model on random rows of every length 0..17 and 1920, with corner pixel values
// and weights 0, 1, 254, 255 in a share of the cases.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/RowWalk.h"
#include "pixel/compositor/ref/PorterDuffReference.h"
#include "pixel/compositor/ref/RandomCases.h"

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
    std::mt19937 rng(151);
    for (const Entry& e : Entries()) {
        const bool opaqueTarget = e.v >= 0 && (e.v & 1);
        const bool opaqueSource = e.v >= 0 && (e.v & 2);
        const std::string what =
            "code " + std::to_string(e.code) + " variant " + std::to_string(e.v) + " " + e.role;
        const auto reference = [&](uint8_t* d, const uint8_t* s, uint32_t n, uint32_t w1,
                                   uint32_t w2, uint32_t w3) {
            ref::pd::Row(e.code, e.form, d, s, n, w1, w2, w3);
        };
        ASSERT_NO_FATAL_FAILURE(ref::ExpectRowsMatchReference(
            {what, e.op, opaqueTarget, opaqueSource}, reference, {1920, 10}, rng));
    }
}

} // namespace
} // namespace qc::pixel
