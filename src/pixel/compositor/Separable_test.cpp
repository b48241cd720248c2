// Separable modes of the compositor that add, subtract, multiply, screen, take the darker or
// lighter channel, invert or change contrast: worked rows of each operator by pixel class, and
// whole compositions through CompositeLayer, where pixels the layer does not cover must stay.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/modes/Contrast.h"
#include "pixel/compositor/modes/Darken.h"
#include "pixel/compositor/modes/GrainExtract.h"
#include "pixel/compositor/modes/GrainMerge.h"
#include "pixel/compositor/modes/Invert.h"
#include "pixel/compositor/modes/InvertRgb.h"
#include "pixel/compositor/modes/Lighten.h"
#include "pixel/compositor/modes/LinearBurn.h"
#include "pixel/compositor/modes/LinearDodge.h"
#include "pixel/compositor/modes/Minus.h"
#include "pixel/compositor/modes/Multiply.h"
#include "pixel/compositor/modes/Plus.h"
#include "pixel/compositor/modes/Screen.h"
#include "pixel/compositor/ref/RandomCases.h"
#include "pixel/compositor/ref/SeparableReference.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

using Px = std::array<uint8_t, 4>; // B, G, R, A
using namespace layer;

std::string Show(const Px& p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
           ", " + std::to_string(p[3]) + ")";
}

// One operator on a row whose source pixels are all alike and whose target pixels are all alike,
// with a guard pixel on either side. Returns the n + 2 pixels.
std::vector<Px> RunRow(RowOp op, uint32_t n, const Px& s, const Px& d, uint32_t w1 = 255,
                       uint32_t w2 = 255, uint32_t w3 = 255) {
    std::vector<uint8_t> src(size_t(n) * 4 + 16), dst(size_t(n + 2) * 4);
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(&src[4 * i], s.data(), 4);
    for (uint32_t i = 0; i < n + 2; ++i)
        std::memcpy(&dst[4 * i], d.data(), 4);
    const TargetView view{dst.data(), n + 2, 1, int32_t(dst.size())};
    op(view, 1, 0, n, src.data(), RowWeights{w1, w2, w3, w3});
    std::vector<Px> out(n + 2);
    for (uint32_t i = 0; i < n + 2; ++i)
        std::memcpy(out[i].data(), &dst[4 * i], 4);
    return out;
}

// A row of seven: first pixel, one block (pixels 1-4), one tail pixel (5), last pixel (6).
struct RowCase {
    const char* what;
    RowOp op;
    Px src, dst;
    uint32_t w1, w2, w3;
    Px first, block, tail, last;
};

void Check(const RowCase& c) {
    const std::vector<Px> out = RunRow(c.op, 7, c.src, c.dst, c.w1, c.w2, c.w3);
    EXPECT_EQ(Show(out[0]), Show(c.dst)) << c.what << ": pixel before the row";
    EXPECT_EQ(Show(out[8]), Show(c.dst)) << c.what << ": pixel after the row";
    EXPECT_EQ(Show(out[1]), Show(c.first)) << c.what << ": first";
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(Show(out[size_t(i)]), Show(c.block)) << c.what << ": block pixel " << i - 1;
    EXPECT_EQ(Show(out[6]), Show(c.tail)) << c.what << ": tail";
    EXPECT_EQ(Show(out[7]), Show(c.last)) << c.what << ": last";
}

const Px kWhite{255, 255, 255, 255};
const Px kBlack{0, 0, 0, 255};

TEST(SeparableRows, MultiplyScreenDarkenLighten) {
    const Px t0{1, 2, 3, 0};
    const Px opaque{200, 100, 50, 255};
    // clang-format off
    const RowCase cases[] = {
        // The 65025 quotient gives k - 1 for an exact multiple: blocks one below the others.
        {"multiply v4 white over white", multiply::kOps[4].main, kWhite, kWhite, 0, 0, 0, kWhite, {254, 254, 254, 255},
         kWhite, kWhite},
        {"multiply v6 white over white", multiply::kOps[6].main, kWhite, kWhite, 0, 0, 0, kWhite, {254, 254, 254, 255},
         kWhite, kWhite},
        {"multiply v4 transparent source", multiply::kOps[4].main, t0, opaque, 0, 0, 0, opaque, {199, 99, 49, 255},
         opaque, opaque},
        {"multiply v0 interior weight 0", multiply::kOps[0].main, {90, 80, 70, 200}, opaque, 0, 0, 0, opaque,
         {199, 99, 49, 255}, opaque, opaque},
        {"screen v4 white over black", screen::kOps[4].main, kWhite, kBlack, 0, 0, 0, kWhite, {254, 254, 254, 255},
         kWhite, kWhite},
        // Alpha forms: A1 per pixel, A2 in blocks.
        {"multiply v4 alpha 1 over alpha 1", multiply::kOps[4].main, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0, 0, {0, 0, 0, 1},
         {0, 0, 0, 2}, {0, 0, 0, 1}, {0, 0, 0, 1}},
        // The tail pixel is premultiplied and divided back in integers even under alpha 0.
        {"darken v4 transparent source", darken::kOps[4].main, t0, {128, 128, 128, 2}, 0, 0, 0, {128, 128, 128, 2},
         {128, 128, 128, 2}, {127, 127, 127, 2}, {128, 128, 128, 2}},
        {"darken v4 transparent target", darken::kOps[4].main, t0, {200, 100, 50, 0}, 0, 0, 0, {200, 100, 50, 0},
         {0, 0, 0, 0}, {0, 0, 0, 0}, {200, 100, 50, 0}},
        // Blocks round each product, the other classes once.
        {"darken v4 red", darken::kOps[4].main, {121, 66, 189, 242}, {33, 6, 240, 255}, 0, 0, 0, {33, 6, 191, 255},
         {33, 6, 192, 255}, {33, 6, 191, 255}, {33, 6, 191, 255}},
        {"darken second 7", darken::kOps[7].full, {10, 200, 30, 0}, {50, 50, 50, 50}, 0, 0, 0, {50, 50, 50, 50},
         {10, 50, 30, 255}, {10, 50, 30, 255}, {50, 50, 50, 50}},
        // Opaque blocks of variants 5 and 7 write A2 from the stored alpha.
        {"multiply v5/7 over alpha 0", multiply::kOps[5].main, {100, 100, 100, 128}, {50, 60, 70, 0}, 0, 0, 0,
         {35, 42, 49, 255}, {34, 41, 48, 128}, {35, 42, 49, 255}, {35, 42, 49, 255}},
        {"multiply v1 first weight 0", multiply::kOps[1].main, kWhite, {100, 100, 100, 7}, 0, 255, 255,
         {100, 100, 100, 7}, {99, 99, 99, 255}, {100, 100, 100, 255}, {100, 100, 100, 255}},
        // The edge formulas of multiply and lighten exceed 255 where the stored colour lies above
        // the stored alpha: saturated, not wrapped (509 would keep 253).
        {"multiply v4 over colour above alpha", multiply::kOps[4].main, kWhite, {255, 255, 255, 0}, 0, 0, 0, kWhite,
         {254, 254, 254, 255}, kWhite, kWhite},
        {"lighten v4 over colour above alpha", lighten::kOps[4].main, kWhite, {255, 255, 255, 0}, 0, 0, 0, kWhite,
         kWhite, kWhite, kWhite},
    };
    // clang-format on
    for (const RowCase& c : cases)
        Check(c);

    // The scalar operator of the path without SSE2, one pixel at full weight.
    for (RowOp op : {darken::kScalarOps.main, screen::kScalarOps.main}) {
        const std::vector<Px> out = RunRow(op, 1, kWhite, {255, 255, 255, 0});
        EXPECT_EQ(Show(out[1]), Show(kWhite));
    }
}

TEST(SeparableRows, AdditiveAndSubtractive) {
    const Px t0{100, 100, 100, 0};
    const Px opaque{200, 100, 50, 255};
    // clang-format off
    const RowCase cases[] = {
        // Plus: a transparent source leaves edges; the tail is premultiplied and divided back.
        {"plus v4 transparent", plus::kOps[4].main, {9, 9, 9, 0}, {128, 128, 128, 2}, 0, 0, 0, {128, 128, 128, 2},
         {128, 128, 128, 2}, {127, 127, 127, 2}, {128, 128, 128, 2}},
        // Blocks: one rounding from the source channel; per pixel two.
        {"plus v0 interior 100", plus::kOps[0].main, {3, 3, 3, 200}, kBlack, 255, 255, 100, {3, 3, 3, 255},
         {1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}},
        {"plus v5/7 over transparent black", plus::kOps[5].main, {10, 10, 10, 100}, {0, 0, 0, 0}, 0, 0, 0,
         {4, 4, 4, 255}, {4, 4, 4, 100}, {4, 4, 4, 255}, {4, 4, 4, 255}},
        {"plus v5/7 transparent", plus::kOps[7].main, {9, 9, 9, 0}, {10, 20, 30, 0}, 0, 0, 0, {10, 20, 30, 0},
         {10, 20, 30, 0}, {10, 20, 30, 0}, {10, 20, 30, 0}},
        {"linear dodge v5/7 transparent", lineardodge::kOps[7].main, {9, 9, 9, 0}, {10, 20, 30, 0}, 0, 0, 0,
         {10, 20, 30, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        // Variant 3 blocks weight by the interior weight and do not read the source alpha.
        {"plus v3 at 255", plus::kOps[3].main, t0, {10, 20, 30, 255}, 255, 255, 255, {10, 20, 30, 255},
         {110, 120, 130, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"plus v3 at 128", plus::kOps[3].main, t0, {10, 20, 30, 255}, 255, 255, 128, {10, 20, 30, 255},
         {60, 70, 80, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"minus v4 alpha 1 over alpha 1", minus::kOps[4].main, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0, 0, {0, 0, 0, 1},
         {0, 0, 0, 2}, {0, 0, 0, 1}, {0, 0, 0, 1}},
        // Second operators of variant 7: the raw source channel between the edges.
        {"plus second 7", plus::kOps[7].full, t0, {10, 20, 30, 0}, 0, 0, 0, {10, 20, 30, 0}, {110, 120, 130, 255},
         {10, 20, 30, 0}, {10, 20, 30, 0}},
        {"linear dodge second 7", lineardodge::kOps[7].full, t0, {10, 20, 30, 0}, 0, 0, 0, {10, 20, 30, 255},
         {110, 120, 130, 255}, {110, 120, 130, 255}, {10, 20, 30, 255}},
        // Grain extract: no weights; the source alpha scales the new alpha.
        {"grain extract v1/5/7", grainextract::kOps[5].main, {100, 100, 100, 128}, opaque, 9, 9, 9,
         {255, 178, 128, 128}, {128, 89, 64, 128}, {255, 178, 128, 128}, {255, 178, 128, 128}},
        {"grain extract v3", grainextract::kOps[3].main, {100, 100, 100, 128}, opaque, 9, 9, 9, {255, 178, 128, 128},
         {228, 128, 78, 255}, {255, 178, 128, 128}, {255, 178, 128, 128}},
    };
    // clang-format on
    for (const RowCase& c : cases)
        Check(c);
}

// A source with alpha 0 over an opaque target: the offsets 128 and 255 still apply, except where
// an operator does not read the source alpha (variant-3 blocks, inside the second operator of
// variant 7).
TEST(SeparableRows, TransparentSourcesStillShiftGrainAndBurn) {
    const Px s{90, 90, 90, 0};
    struct Mode {
        const char* name;
        const LayerOps* ops;
        const LayerOps* scalar;
        Px dst, usual, unweighted;
    };
    // clang-format off
    const Mode modes[] = {
        {"linear burn", linearburn::kOps, &linearburn::kScalarOps, {200, 200, 200, 255}, {0, 0, 0, 255},
         {35, 35, 35, 255}},
        {"grain merge", grainmerge::kOps, &grainmerge::kScalarOps, {200, 100, 50, 255}, {72, 0, 0, 255},
         {162, 62, 12, 255}},
    };
    // clang-format on
    for (const Mode& m : modes) {
        for (int v = 0; v < 8; ++v) {
            const LayerOps& o = m.ops[v];
            for (RowOp op : {o.main, o.narrow, o.full}) {
                if (!op)
                    continue;
                const bool inner = (v == 3 && op == o.main) || (v == 7 && op == o.full);
                const std::vector<Px> out = RunRow(op, 7, s, m.dst, 255, 255, 255);
                for (int i = 1; i <= 7; ++i) {
                    // Variant-3 blocks are pixels 1-4; the second operator's inside is 1-5.
                    const bool between = i >= 2 && i <= (v == 7 ? 6 : 5);
                    const Px& want = inner && between ? m.unweighted : m.usual;
                    EXPECT_EQ(Show(out[size_t(i)]), Show(want)) << m.name << " v" << v << " " << i;
                }
            }
        }
        EXPECT_EQ(Show(RunRow(m.scalar->main, 3, s, m.dst)[2]), Show(m.usual)) << m.name;
    }

    // Grain extract: targets with alpha lose everything, opaque targets keep the shifted colour
    // with alpha 0 per pixel; blocks of 1, 5, 7 scale it by the source alpha.
    const Px dst{200, 100, 50, 255};
    const Px zero{0, 0, 0, 0}, shifted{255, 228, 178, 0}, full{238, 138, 88, 255};
    // clang-format off
    const RowCase ge[] = {
        {"grain extract v0/2/4/6", grainextract::kOps[2].main, s, dst, 1, 1, 1, zero, zero, zero, zero},
        {"grain extract v1/5/7", grainextract::kOps[1].main, s, dst, 1, 1, 1, shifted, zero, shifted, shifted},
        {"grain extract v3", grainextract::kOps[3].main, s, dst, 1, 1, 1, shifted, full, shifted, shifted},
        {"grain extract second 7", grainextract::kOps[7].full, s, dst, 1, 1, 1, shifted, full, full, shifted},
    };
    // clang-format on
    for (const RowCase& c : ge)
        Check(c);
    EXPECT_EQ(Show(RunRow(grainextract::kOps[5].narrow, 3, s, dst)[2]), Show(shifted));
}

TEST(SeparableRows, OpaqueWhiteOverOpaqueWhiteInEveryOperator) {
    struct Mode {
        const char* name;
        const LayerOps* ops;
        Px white, grey;
    };
    const Px grey{128, 128, 128, 255};
    const Mode modes[] = {
        {"plus", plus::kOps, kWhite, grey},
        {"linear dodge", lineardodge::kOps, kWhite, grey},
        {"linear burn", linearburn::kOps, kWhite, grey},
        {"grain merge", grainmerge::kOps, kWhite, grey},
        {"minus", minus::kOps, kBlack, grey},
        {"grain extract", grainextract::kOps, grey, grey},
    };
    const Px target{30, 140, 220, 255};
    for (const Mode& m : modes)
        for (int v = 0; v < 8; ++v)
            for (RowOp op : {m.ops[v].main, m.ops[v].narrow, m.ops[v].full}) {
                if (!op)
                    continue;
                const std::vector<Px> out = RunRow(op, 9, kWhite, kWhite);
                for (int i = 1; i <= 9; ++i)
                    EXPECT_EQ(Show(out[size_t(i)]), Show(m.white)) << m.name << " v" << v;
                // Mid-grey leaves an opaque target as it is in grain merge and extract.
                if (m.ops == grainmerge::kOps || m.ops == grainextract::kOps) {
                    const std::vector<Px> g = RunRow(op, 9, grey, target);
                    for (int i = 1; i <= 9; ++i)
                        EXPECT_EQ(Show(g[size_t(i)]), Show(target)) << m.name << " v" << v;
                }
            }
}

TEST(SeparableRows, ContrastInvertAndInvertRgb) {
    const Px t0{77, 77, 77, 0};
    const Px c200{200, 200, 200, 255};
    // clang-format off
    const RowCase cases[] = {
        // Contrast: target alpha 0 gives colour 0; a transparent source still has factor 255.
        {"contrast over alpha 0", contrast::kOps[4].main, {10, 200, 90, 160}, {50, 60, 70, 0}, 0, 0, 0, {0, 0, 0, 0},
         {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"contrast transparent source", contrast::kOps[5].main, t0, c200, 0, 0, 0, {199, 199, 199, 255},
         {199, 199, 199, 255}, {199, 199, 199, 255}, {199, 199, 199, 255}},
        {"contrast white source", contrast::kOps[4].main, kWhite, c200, 0, 0, 0, kWhite, kWhite, kWhite, kWhite},
        // Second operator of variant 7: blocks write alpha 255, the tail keeps the alpha.
        {"contrast second 7", contrast::kOps[7].full, {200, 100, 0, 0}, {200, 100, 50, 90}, 0, 0, 0, {199, 100, 50, 90},
         {240, 105, 127, 255}, {240, 106, 127, 90}, {199, 100, 50, 90}},
        // Invert at full source alpha over an opaque target: 255 - d in every class.
        {"invert v5/7", invert::kOps[5].main, {1, 2, 3, 255}, {0, 128, 255, 255}, 0, 0, 0, {255, 127, 0, 255},
         {255, 127, 0, 255}, {255, 127, 0, 255}, {255, 127, 0, 255}},
        {"invert second 7", invert::kOps[7].full, {1, 2, 3, 255}, {0, 128, 255, 255}, 0, 0, 0, {255, 127, 0, 255},
         {255, 127, 0, 255}, {255, 127, 0, 255}, {255, 127, 0, 255}},
        // Invert under alpha 0: the pixels between round-trip through premultiply.
        {"invert v4 transparent", invert::kOps[4].main, t0, {200, 200, 200, 100}, 0, 0, 0, {200, 200, 200, 100},
         {201, 201, 201, 100}, {201, 201, 201, 100}, {200, 200, 200, 100}},
        // Invert, variant 3: the weights act as the source alpha, the source is not read.
        {"invert v3", invert::kOps[3].main, t0, {0, 128, 255, 255}, 255, 255, 255, {255, 127, 0, 255},
         {255, 127, 0, 255}, {255, 127, 0, 255}, {255, 127, 0, 255}},
        // Invert RGB: white over black gives 255 per pixel and 254 in blocks.
        {"invert rgb v5/7", invertrgb::kOps[5].main, kWhite, kBlack, 0, 0, 0, kWhite, {254, 254, 254, 255}, kWhite,
         kWhite},
        {"invert rgb v4 transparent", invertrgb::kOps[4].main, t0, {10, 20, 30, 40}, 0, 0, 0, {10, 20, 30, 40},
         {13, 26, 32, 40}, {12, 25, 31, 40}, {10, 20, 30, 40}},
        {"invert rgb black over any", invertrgb::kOps[6].main, kBlack, {90, 17, 230, 70}, 0, 0, 0, kBlack, kBlack,
         kBlack, kBlack},
        // Over a stored colour above its alpha the edge sums fall below 0: they saturate at 0
        // (the low 8 bits would keep 2), so the whole row becomes opaque black.
        {"invert over colour above alpha", invert::kOps[4].main, kWhite, {255, 255, 255, 0}, 0, 0, 0, kBlack, kBlack,
         kBlack, kBlack},
        {"invert rgb over colour above alpha", invertrgb::kOps[4].main, kWhite, {255, 255, 255, 0}, 0, 0, 0, kBlack,
         kBlack, kBlack, kBlack},
    };
    // clang-format on
    for (const RowCase& c : cases)
        Check(c);
}

// The SSE2 blocks equal the block formula composed pixel by pixel, for every variant class, on
// random rows whose pixels come from corner values and from the whole byte range.
void ExpectBlocksMatchPerPixel(const char* name, const LayerOps* simd, const LayerOps* perPixel,
                               std::mt19937& rng) {
    const uint8_t corners[] = {0, 1, 2, 127, 128, 254, 255};
    auto byte = [&]() { return rng() % 3 == 0 ? corners[rng() % 7] : uint8_t(rng()); };
    for (int v = 0; v < 8; ++v)
        for (int role = 0; role < 2; ++role) {
            const RowOp a = role == 0 ? simd[v].main : simd[v].full;
            const RowOp b = role == 0 ? perPixel[v].main : perPixel[v].full;
            if (!a)
                continue;
            for (int trial = 0; trial < 200; ++trial) {
                const uint32_t n = 6 + rng() % 12;
                std::vector<uint8_t> src(n * 4 + 16), d1(n * 4);
                for (auto& x : src)
                    x = byte();
                for (auto& x : d1)
                    x = byte();
                if ((v & 1) && trial % 4 != 0) // opaque targets hold alpha 255, mostly
                    for (uint32_t i = 0; i < n; ++i)
                        d1[4 * i + 3] = 255;
                std::vector<uint8_t> d2 = d1;
                const RowWeights w{byte(), byte(), byte(), 255};
                a(TargetView{d1.data(), n, 1, int32_t(n * 4)}, 0, 0, n, src.data(), w);
                b(TargetView{d2.data(), n, 1, int32_t(n * 4)}, 0, 0, n, src.data(), w);
                ASSERT_EQ(d1, d2) << name << " v" << v << (role ? " full" : " main") << " n " << n;
            }
        }
}

TEST(SeparableRows, Sse2BlocksEqualTheBlockFormulaPixelByPixel) {
    std::mt19937 rng(9);
    auto sep = [&](const char* name, auto rule) {
        using K = decltype(rule);
        ExpectBlocksMatchPerPixel(name, sep::Standard<K, true>::ops, sep::Standard<K, false>::ops,
                                  rng);
    };
    sep("plus", plus::Rule{});
    sep("minus", minus::Rule{});
    sep("multiply", multiply::Rule{});
    sep("screen", screen::Rule{});
    sep("darken", darken::Rule{});
    sep("lighten", lighten::Rule{});
    sep("grain merge", grainmerge::Rule{});
    sep("linear dodge", lineardodge::Rule{});
    sep("linear burn", linearburn::Rule{});
    ExpectBlocksMatchPerPixel("grain extract", grainextract::Build<true>::ops,
                              grainextract::Build<false>::ops, rng);
    ExpectBlocksMatchPerPixel("contrast", contrast::Build<true>::ops, contrast::Build<false>::ops,
                              rng);
    ExpectBlocksMatchPerPixel("invert", invert::Build<true>::ops, invert::Build<false>::ops, rng);
    ExpectBlocksMatchPerPixel("invert rgb", invertrgb::Build<true>::ops,
                              invertrgb::Build<false>::ops, rng);
}

// Every operator of every mode against the reference model, on random rows of every length
// 0..17 and a long one, weights with 0, 1, 254 and 255 forced into a share of the cases and
// pixels from corner values and the whole byte range (opaque targets mostly at alpha 255).
TEST(SeparableRows, OperatorsMatchTheReferenceModel) {
    struct Mode {
        int code;
        const LayerOps* ops;
        const LayerOps* scalar;
    };
    const Mode modes[] = {
        {12, plus::kOps, &plus::kScalarOps},
        {13, minus::kOps, &minus::kScalarOps},
        {14, multiply::kOps, &multiply::kScalarOps},
        {15, screen::kOps, &screen::kScalarOps},
        {17, darken::kOps, &darken::kScalarOps},
        {18, lighten::kOps, &lighten::kScalarOps},
        {25, contrast::kOps, &contrast::kScalarOps},
        {26, invert::kOps, &invert::kScalarOps},
        {27, invertrgb::kOps, &invertrgb::kScalarOps},
        {28, grainmerge::kOps, &grainmerge::kScalarOps},
        {29, grainextract::kOps, &grainextract::kScalarOps},
        {30, lineardodge::kOps, &lineardodge::kScalarOps},
        {31, linearburn::kOps, &linearburn::kScalarOps},
    };
    using ref::sep1::Op;
    struct Slot {
        Op op;
        int variant;
        bool narrow, full;
    };
    const Slot slots[] = {
        {Op::Vector02, 0, false, false}, {Op::Scalar0, 0, true, false},
        {Op::Vector1, 1, false, false},  {Op::Scalar1, 1, true, false},
        {Op::Vector3, 3, false, false},  {Op::Vector46, 4, false, false},
        {Op::Scalar4, 4, true, false},   {Op::Vector57, 5, false, false},
        {Op::Scalar5, 5, true, false},   {Op::Second7, 7, false, true},
    };
    std::mt19937 rng(31);
    const uint8_t corners[] = {0, 1, 2, 127, 128, 254, 255};
    auto byte = [&]() { return rng() % 3 == 0 ? corners[rng() % 7] : uint8_t(rng()); };
    auto weight = [&]() {
        const uint32_t forced[] = {0, 1, 254, 255};
        return rng() % 4 == 0 ? forced[rng() % 4] : uint32_t(rng() & 255);
    };
    for (const Mode& m : modes) {
        // Shares of the member table.
        EXPECT_EQ(m.ops[2].main, m.ops[0].main) << m.code;
        EXPECT_EQ(m.ops[6].main, m.ops[4].main) << m.code;
        EXPECT_EQ(m.ops[7].main, m.ops[5].main) << m.code;
        EXPECT_EQ(m.scalar->main, m.ops[0].narrow) << m.code;
        EXPECT_TRUE(m.ops[6].full == nullptr || m.ops[6].full == m.ops[4].main) << m.code;
        for (const Slot& sl : slots) {
            const LayerOps& o = m.ops[sl.variant];
            const RowOp op = sl.full ? o.full : (sl.narrow ? o.narrow : o.main);
            ASSERT_NE(op, nullptr) << m.code << " variant " << sl.variant;
            for (int trial = 0; trial < 60; ++trial) {
                const uint32_t n = trial < 54 ? uint32_t(trial % 18) : 61;
                std::vector<uint8_t> src(size_t(n) * 4 + 16), mine(size_t(std::max(n, 1u)) * 4);
                for (auto& b : src)
                    b = byte();
                for (auto& b : mine)
                    b = byte();
                if ((sl.variant & 1) && trial % 5 != 0)
                    for (size_t i = 3; i < mine.size(); i += 4)
                        mine[i] = 255;
                std::vector<uint8_t> theirs = mine;
                const uint32_t w1 = weight(), w2 = weight(), w3 = weight();
                op(TargetView{mine.data(), std::max(n, 1u), 1, int32_t(mine.size())}, 0, 0, n,
                   src.data(), RowWeights{w1, w2, w3, w3});
                ref::sep1::Row(m.code, sl.op, theirs.data(), src.data(), n, w1, w2, w3);
                ASSERT_EQ(mine, theirs)
                    << "code " << m.code << " variant " << sl.variant
                    << (sl.narrow ? " narrow"
                        : sl.full ? " full"
                                  : " main")
                    << " n " << n << " weights " << w1 << " " << w2 << " " << w3;
            }
        }
    }
}

// Blocks of targets with alpha whose four alphas come to 255 store their colours without the
// divide back: every mode's alpha-target operators on targets of alpha 255 (a frame whose opaque
// flag is cleared), with one pixel in some rows below 255, against the model.
TEST(SeparableRows, AlphaTargetBlocksOfAlpha255MatchTheReferenceModel) {
    struct Mode {
        int code;
        const LayerOps* ops;
    };
    const Mode modes[] = {
        {12, plus::kOps},       {13, minus::kOps},        {14, multiply::kOps},
        {15, screen::kOps},     {17, darken::kOps},       {18, lighten::kOps},
        {25, contrast::kOps},   {26, invert::kOps},       {27, invertrgb::kOps},
        {28, grainmerge::kOps}, {29, grainextract::kOps}, {30, lineardodge::kOps},
        {31, linearburn::kOps},
    };
    using ref::sep1::Op;
    std::mt19937 rng(59);
    for (const Mode& m : modes)
        for (int variant : {0, 4}) {
            const RowOp op = m.ops[variant].main;
            const Op model = variant == 0 ? Op::Vector02 : Op::Vector46;
            for (int trial = 0; trial < 40; ++trial) {
                const uint32_t n = 6 + uint32_t(trial % 13) * 5;
                std::vector<uint8_t> src(size_t(n) * 4 + 16), mine(size_t(n) * 4);
                for (auto& b : src)
                    b = uint8_t(rng());
                for (auto& b : mine)
                    b = uint8_t(rng());
                for (size_t i = 3; i < mine.size(); i += 4)
                    mine[i] = 255;
                if (trial % 3 == 0)
                    mine[4 * (1 + rng() % (n - 2)) + 3] = uint8_t(rng() % 255);
                if (trial % 4 == 1) // sources of alpha 255 and 0 among them
                    for (size_t i = 3; i < src.size(); i += 8)
                        src[i] = trial % 8 == 1 ? 255 : 0;
                std::vector<uint8_t> theirs = mine;
                const uint32_t w = trial % 5 == 0 ? 255 : rng() & 255;
                op(TargetView{mine.data(), n, 1, int32_t(mine.size())}, 0, 0, n, src.data(),
                   RowWeights{w, w, w, w});
                ref::sep1::Row(m.code, model, theirs.data(), src.data(), n, w, w, w);
                ASSERT_EQ(mine, theirs)
                    << "code " << m.code << " variant " << variant << " n " << n << " w " << w;
            }
        }
}

// ---------------------------------------------------------------------------------------------
// Whole compositions through CompositeLayer.

struct Image {
    int32_t w, h;
    std::vector<uint8_t> px;
    Image(int32_t w_, int32_t h_, const Px& fill) : w(w_), h(h_), px(size_t(w_) * h_ * 4) {
        for (size_t i = 0; i < px.size(); i += 4)
            std::memcpy(&px[i], fill.data(), 4);
    }
    Px At(int32_t x, int32_t y) const {
        Px p;
        std::memcpy(p.data(), &px[(size_t(y) * w + x) * 4], 4);
        return p;
    }
};

constexpr uint32_t kSse2 = CPU_SSE | CPU_SSE2;
constexpr uint32_t kSsse3 = kSse2 | CPU_SSSE3;

void Compose(Image& t, bool tOpaque, const Image& s, bool sOpaque, double x, double y, int32_t code,
             int32_t opacity, uint32_t features = kSse2) {
    CompositeLayer({t.px.data(), t.w, t.h, t.w * 4}, {s.px.data(), s.w, s.h, s.w * 4},
                   {x, y, tOpaque, sOpaque, code, 0, false, false, opacity, features});
}

constexpr int32_t kGrainMerge = 28, kGrainExtract = 29, kInvert = 26, kInvertRgb = 27;

TEST(SeparableCompose, OpaqueSourcesAtWholePositions) {
    const Px t{100, 150, 200, 255};
    struct Case {
        const char* what;
        int32_t code, opacity;
        Px src, want;
    };
    const Case cases[] = {
        {"grain extract v7", kGrainExtract, 255, {200, 50, 128, 255}, {28, 228, 200, 255}},
        {"grain extract v3", kGrainExtract, 100, {200, 50, 128, 255}, {28, 228, 200, 255}},
        {"grain merge v7", kGrainMerge, 255, {200, 50, 128, 255}, {172, 72, 200, 255}},
        {"grain merge v3 at 0", kGrainMerge, 0, {200, 50, 128, 255}, {0, 22, 72, 255}},
        {"invert v7", kInvert, 255, {9, 9, 9, 255}, {155, 105, 55, 255}},
        {"invert rgb v7, rows after the first", kInvertRgb, 255, kWhite, {155, 105, 55, 255}},
    };
    for (uint32_t features : {kSse2, kSsse3})
        for (const Case& c : cases) {
            Image target(12, 4, t);
            Compose(target, true, Image(8, 3, c.src), true, 1, 0, c.code, c.opacity, features);
            for (int32_t x = 2; x <= 7; ++x)
                EXPECT_EQ(Show(target.At(x, 2)), Show(c.want)) << c.what << " column " << x;
            // Nothing right of the layer changes, whatever the opacity.
            for (int32_t y = 0; y < 4; ++y)
                EXPECT_EQ(Show(target.At(9, y)), Show(t)) << c.what << " row " << y;
            for (int32_t x = 0; x < 12; ++x)
                EXPECT_EQ(Show(target.At(x, 3)), Show(t)) << c.what << " below, column " << x;
        }

    // Invert RGB, first row of a white layer 8 wide: its block (pixels 1-4) takes the 65025
    // quotient, one below the rest in blue.
    Image target(12, 2, t);
    Compose(target, true, Image(8, 2, kWhite), true, 0, 0, kInvertRgb, 255);
    for (int32_t x = 0; x < 8; ++x) {
        const bool block = x >= 1 && x <= 4;
        EXPECT_EQ(Show(target.At(x, 0)),
                  Show(block ? Px{154, 105, 55, 255} : Px{155, 105, 55, 255}))
            << x;
        EXPECT_EQ(Show(target.At(x, 1)), Show(Px{155, 105, 55, 255})) << x;
    }
}

// Below full opacity the opaque integer kind hands no pixel past the layer: grain merge and
// grain extract, which change pixels even at weight 0, leave the column right of it alone.
TEST(SeparableCompose, ColumnRightOfTheLayerStaysBelowFullOpacity) {
    for (int32_t code : {kGrainMerge, kGrainExtract})
        for (bool tOpaque : {true, false}) {
            const Px t{100, 150, 200, tOpaque ? uint8_t(255) : uint8_t(128)};
            for (int32_t opacity : {0, 100, 254, 255}) {
                Image target(10, 3, t);
                Compose(target, tOpaque, Image(8, 3, {90, 90, 90, 255}), true, 0, 0, code, opacity);
                for (int32_t y = 0; y < 3; ++y) {
                    EXPECT_EQ(Show(target.At(8, y)), Show(t)) << code << " " << opacity;
                    EXPECT_NE(Show(target.At(3, y)), Show(t)) << code << " " << opacity;
                }
            }
        }
}

TEST(SeparableCompose, OpaqueSourcesOverTargetsWithAlpha) {
    // Grain extract, variant 6: the pixels between premultiply, blend and divide back by the
    // alpha; the row of 6 has one block, rounding to nearest where the tail truncates.
    Image five(7, 1, {200, 200, 200, 128});
    Compose(five, false, Image(5, 1, {100, 100, 100, 255}), true, 0, 0, kGrainExtract, 255);
    for (int32_t x = 1; x <= 3; ++x)
        EXPECT_EQ(Show(five.At(x, 0)), Show(Px{127, 127, 127, 128})) << x;
    Image six(7, 1, {200, 200, 200, 128});
    Compose(six, false, Image(6, 1, {100, 100, 100, 255}), true, 0, 0, kGrainExtract, 255);
    for (int32_t x = 1; x <= 4; ++x)
        EXPECT_EQ(Show(six.At(x, 0)), Show(Px{128, 128, 128, 128})) << x;
    // Over a transparent target every pixel becomes transparent black.
    Image clear(7, 2, {50, 60, 70, 0});
    Compose(clear, false, Image(6, 2, {100, 100, 100, 255}), true, 0, 0, kGrainExtract, 200);
    for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(Show(clear.At(x, 1)), Show(Px{0, 0, 0, 0})) << x;

    // Invert, variant 6: the pixels between are premultiplied first.
    Image inv(8, 2, {200, 100, 0, 128});
    Compose(inv, false, Image(6, 2, {9, 9, 9, 255}), true, 0, 0, kInvert, 255);
    for (int32_t x = 1; x <= 4; ++x)
        EXPECT_EQ(Show(inv.At(x, 1)), Show(Px{28, 78, 128, 255})) << x;

    // Grain merge, variant 2 at opacity 128, white over (50, 50, 50, 64): the block rounds to
    // nearest, the tail and the first pixel truncate.
    Image gm(10, 1, {50, 50, 50, 64});
    Compose(gm, false, Image(8, 1, kWhite), true, 0, 0, kGrainMerge, 128);
    EXPECT_EQ(Show(gm.At(2, 0)), Show(Px{21, 21, 21, 160}));
    EXPECT_EQ(Show(gm.At(5, 0)), Show(Px{20, 20, 20, 160}));
    EXPECT_EQ(Show(gm.At(8, 0)), Show(Px{50, 50, 50, 64}));
}

// At a fractional y the top row carries its coverage in the source alpha: grain extract weights
// the source by it in the first, last and tail pixels, and its blocks of variant 7 also scale the
// colour by it, while the blocks of variant 3 take the source at full weight.
TEST(SeparableCompose, GrainExtractAlongAHalfCoveredTopRow) {
    for (uint32_t features : {kSse2, kSsse3})
        for (int32_t opacity : {255, 100}) {
            Image target(12, 4, {100, 100, 100, 255});
            Compose(target, true, Image(8, 2, {100, 100, 100, 255}), true, 0, 0.5, kGrainExtract,
                    opacity, features);
            // At y = 0.5 the top row's coverage is 127.
            const Px tail{178, 178, 178, 127};
            const Px block = opacity == 255 ? Px{89, 89, 89, 127} : Px{128, 128, 128, 255};
            EXPECT_EQ(Show(target.At(5, 0)), Show(tail)) << opacity;
            EXPECT_EQ(Show(target.At(2, 0)), Show(block)) << opacity;
            EXPECT_EQ(Show(target.At(8, 0)), Show(Px{100, 100, 100, 255})) << opacity;
        }
}

// Whole compositions of every mode against the reference model: random images, positions
// (whole, near-whole, fractional, clipped, slivers), opacities and flags, on every path.
TEST(SeparableCompose, EveryModeMatchesTheReferenceModelOnEveryPath) {
    std::mt19937 rng(71);
    const int32_t codes[] = {12, 13, 14, 15, 17, 18, 25, 26, 27, 28, 29, 30, 31};
    for (int trial = 0; trial < 700; ++trial) {
        const int32_t code = codes[size_t(trial) % 13];
        const ref::RandomPlacement p = ref::MakeRandomPlacement(rng, 10, 6);
        const int32_t tw = p.targetWidth, th = p.targetHeight, lw = p.layerWidth,
                      lh = p.layerHeight;
        Image base(tw, th, {0, 0, 0, 0}), layer(lw, lh, {0, 0, 0, 0});
        base.px = p.target;
        layer.px = p.layer;
        // With AVX2 the fractional rows come from the eight-pixel builder.
        std::vector<std::pair<uint32_t, ref::Path>> runs = {
            {0, ref::Path::Scalar}, {kSse2, ref::Path::Simd}, {kSsse3, ref::Path::Simd}};
        if (GetPixelEngineContext()->features & CPU_AVX2)
            runs.push_back({kSsse3 | CPU_AVX | CPU_AVX2, ref::Path::Simd});
        for (const auto& [features, path] : runs) {
            Image got = base, want = base;
            Compose(got, p.targetOpaque, layer, p.layerOpaque, p.x, p.y, code, int32_t(p.opacity),
                    features);
            ref::sep1::Composite(code, ref::Image{want.px.data(), tw, th, tw * 4}, p.targetOpaque,
                                 ref::Image{layer.px.data(), lw, lh, lw * 4}, p.layerOpaque, p.x,
                                 p.y, p.opacity, path);
            ASSERT_EQ(got.px, want.px) << "trial " << trial << " code " << code << " features "
                                       << features << p.Describe();
        }
    }
}

TEST(SeparableDispatch, EveryCodeReachesItsOwnOperators) {
    struct Code {
        int32_t code;
        const LayerOps* ops;
    };
    const Code codes[] = {{12, plus::kOps},       {13, minus::kOps},        {14, multiply::kOps},
                          {15, screen::kOps},     {17, darken::kOps},       {18, lighten::kOps},
                          {25, contrast::kOps},   {26, invert::kOps},       {27, invertrgb::kOps},
                          {28, grainmerge::kOps}, {29, grainextract::kOps}, {30, lineardodge::kOps},
                          {31, linearburn::kOps}};
    for (const Code& c : codes) {
        for (int32_t slot = 0; slot < 32; ++slot) {
            const LayerMember& m = SimdMember(slot, c.code);
            EXPECT_EQ(m.code, c.code);
            EXPECT_EQ(m.ops, &c.ops[slot / 4]) << c.code << " slot " << slot;
        }
        EXPECT_EQ(ScalarLayerMember(c.code).code, c.code);
    }
    // Code 31, opacity 255, a source with alpha over an opaque target at (10.25, 4): variant 5,
    // fractional, SSSE3; at (10.0004, 4) the integral slot, the same for SSE2 alone.
    const LayerRoute frac = SelectLayerRoute({10.25, 4, 1, 0, 31, 0, 0, 0, 255, kSsse3});
    EXPECT_EQ(frac.slot, LayerSlot(5, true, true));
    const LayerRoute whole = SelectLayerRoute({10.0004, 4, 1, 0, 31, 0, 0, 0, 255, kSsse3});
    EXPECT_EQ(SimdMember(whole.slot, 31).ops, SimdMember(LayerSlot(5, false, false), 31).ops);
    EXPECT_EQ(SimdMember(whole.slot, 31).loop, SimdMember(LayerSlot(5, false, false), 31).loop);

    // Screen at opacity 255 over an opaque target at (10.5, 3) with an opaque source: variant 7,
    // fractional; the rows between go to the second operator.
    const LayerRoute screen7 = SelectLayerRoute({10.5, 3, 1, 1, 15, 0, 0, 0, 255, kSsse3});
    EXPECT_EQ(screen7.slot, LayerSlot(7, true, true));
    EXPECT_EQ(SimdMember(screen7.slot, 15).ops->full, screen::kOps[7].full);
    // Invert at opacity 200 over a target with alpha at (10, 3.0004): integral, variant 2, the
    // vector operator for every row; at 3.0005 fractional, the same operator.
    const LayerRoute inv = SelectLayerRoute({10, 3.0004, 0, 1, 26, 0, 0, 0, 200, kSsse3});
    EXPECT_EQ(inv.slot, LayerSlot(2, false, true));
    EXPECT_EQ(SimdMember(inv.slot, 26).ops->main, invert::kOps[0].main);
    EXPECT_EQ(SimdMember(inv.slot, 26).ops->full, nullptr);
    const LayerRoute invFrac = SelectLayerRoute({10, 3.0005, 0, 1, 26, 0, 0, 0, 200, kSsse3});
    EXPECT_EQ(invFrac.slot, LayerSlot(2, true, true));
    EXPECT_EQ(SimdMember(invFrac.slot, 26).ops->main, invert::kOps[0].main);
}

} // namespace
} // namespace qc::pixel
