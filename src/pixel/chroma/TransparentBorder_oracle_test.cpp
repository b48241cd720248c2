// The transparent-border kernels against a numpy model written from the border rules (distance,
// fade, gradients, and the bilinear squeeze into the inner rectangle), byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/chroma/ChromaModelRunner.h"
#include "pixel/chroma/TransparentBorder.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using kernel_images::Images;

using chroma_test::Put;

// Runs both kernels over a table of cases on one random picture and checks every pixel against a
// Python model. Each case is run at once and its parameters are appended to a single input buffer,
// so the model is started once, after the loop, and its results are matched to the cases by index.
TEST(TransparentBorderOracle, KernelsEqualTheModel) {
    QC_REQUIRE_TOOL("python3");
    constexpr int W = 37, H = 23;
    // The fixed seed makes a failing case repeatable; the picture is drawn first, then the colours
    // in case order.
    std::mt19937 rng(40107);
    std::vector<uint32_t> source(size_t(W) * H);
    for (uint32_t& p : source)
        p = rng();
    // kernel 0 is the fade and 1 the fill; the fade ignores colour and resize.
    struct Case {
        int32_t kernel, code, width, colour, resize;
    };
    std::vector<Case> cases;
    // Side 7 lies outside the table and must give a plain copy. Width 50 on side 3 is cut to 23 /
    // 2 - 1 = 10.
    for (int side = 0; side <= 7; ++side) {
        cases.push_back({0, TransparentBorderPosition(1, side), 5, 0, 0});
        for (int type : {0, 2, 3})
            for (int resize : {0, 1})
                cases.push_back({1, TransparentBorderPosition(type, side), side == 3 ? 50 : 4,
                                 int32_t(rng() & 0xFFFFFF), resize});
    }
    cases.push_back({1, TransparentBorderPosition(2, 0), 10, 0x7F80FF, 1}); // limited to 10
    std::string input;
    // The count and size lead, then the pixels, then five values per case; the model has to read
    // them in this order.
    Put(input, int32_t(cases.size()));
    Put(input, int32_t(W));
    Put(input, int32_t(H));
    for (uint32_t p : source)
        Put(input, p);
    std::vector<std::vector<uint32_t>> ours;
    for (const Case& c : cases) {
        // A fresh image pair per case keeps one result from leaking into the next.
        Images im(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                im.src(x, y) = source[size_t(y) * W + x];
        if (c.kernel == 0)
            TransparentBorderFadeKernel(&im.params, c.code, c.width);
        else
            TransparentBorderFillKernel(nullptr, &im.params, c.code, 0, c.width, c.colour,
                                        c.resize);
        std::vector<uint32_t> rows;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                rows.push_back(im.dst(x, y));
        ours.push_back(rows);
        for (int32_t v : {c.kernel, c.code, c.width, c.colour, c.resize})
            Put(input, v);
    }
    const auto model = chroma_test::RunModel("border_model.py", input, cases.size(), size_t(W) * H);
    // Stops here on a short result, before the loop indexes model by case.
    ASSERT_EQ(model.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        for (size_t p = 0; p < model[i].size(); ++p)
            ASSERT_EQ(ours[i][p], model[i][p])
                << "case " << i << " code " << cases[i].code << " pixel " << p % W << "," << p / W;
    }
}

} // namespace
} // namespace qc::pixel
