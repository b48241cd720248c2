// The SSE2 path of the in-place family: worked body and tail results, tails against the scalar
// members, quads against an independent per-pixel model of the body arithmetic (single-precision
// quotients, round to nearest even), the mask members against the scalar mask loops, and
// self-overlapping blends.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pixel/blend/InPlaceBlend.h"
#include "pixel/blend/MaskMode.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

using Px = std::array<int, 4>; // B, G, R, A

// Owns a tightly packed pixel buffer: four bytes a pixel, rows from y = 0 down, w * 4 bytes from
// one row to the next. Copying an Image copies its bytes, and the tests lean on that to keep a
// snapshot of a target before it is blended over.
struct Image {
    int w, h;
    std::vector<uint8_t> bytes;
    // The size of bytes is computed from the members w and h, so both must stay declared ahead of
    // bytes. Widening to size_t first keeps the product out of int. A width of 0 gives an empty
    // buffer, and the loop then does not run, so i % w never divides by zero.
    Image(int w_, int h_, Px fill = {0, 0, 0, 0}) : w(w_), h(h_), bytes(size_t(w) * h * 4) {
        for (int i = 0; i < w * h; ++i)
            Set(i % w, i / w, fill);
    }
    void Set(int x, int y, Px p) {
        // The cast keeps the low eight bits, so a component outside 0 to 255 would wrap silently:
        // 256 would be stored as 0. Neither Set nor Get checks x and y against the size.
        for (int c = 0; c < 4; ++c)
            bytes[(size_t(y) * w + x) * 4 + c] = uint8_t(p[c]);
    }
    Px Get(int x, int y) const {
        const uint8_t* p = &bytes[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // The view points into bytes and does not keep them alive, so the Image has to outlive each
    // use of it. For an empty Image the data pointer may be null.
    ImageView View() { return ImageView{bytes.data(), w, h, w * 4}; }
};

// Bit 0 of a variant stands for full opacity and overrides the number given: variant 5 with 100
// blends at 255, variant 4 with 100 blends at 100. Applying the function twice changes nothing, so
// callers may pass a value that has already been resolved.
int OpacityFor(int variant, int opacity) {
    return (variant & 1) ? 255 : opacity;
}

// Runs one blend with the variant number unpacked into its flags: bit 2 marks the target opaque,
// bit 1 the source, bit 0 full opacity. Features of 0 select the scalar path and CPU_SSE2 the
// vector path. The three zeros sit where the mask test passes its sub-mode, alpha and invert
// arguments. The target t is overwritten, so callers copy it first when they need the old pixels.
void Blend(uint32_t features, int code, int variant, int opacity, Image& t, Image& s, int x = 0,
           int y = 0) {
    // The override has to be a named local: an unnamed temporary would be destroyed at the end of
    // its own statement, before the blend below runs.
    ScopedCpuFeatureOverride path(features);
    BlendInPlace(variant & 4, variant & 2, code, 0, 0, 0, OpacityFor(variant, opacity), t.View(),
                 s.View(), x, y);
}

// A run of five identical pairs on the SSE2 path: pixels 0 to 3 are one quad, pixel 4 the tail.
std::pair<Px, Px> BodyAndTail(int code, int variant, int opacity, Px target, Px source) {
    Image t(5, 1, target), s(5, 1, source);
    Blend(CPU_SSE2, code, variant, opacity, t, s);
    // Pixel 0 is returned on behalf of the whole quad, which holds only if the other three lanes
    // agree with it. EXPECT is used because the fatal ASSERT macros cannot appear in a function
    // that returns a value.
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(t.Get(x, 0), t.Get(0, 0)) << "every lane of a quad alike";
    return {t.Get(0, 0), t.Get(4, 0)};
}

// One worked case: a mode, a variant and one pixel pair, with separate expectations for quad and
// tail because the two round differently. For example, clear at opacity 100 on an opaque target
// turns a blue of 10 into 12 in the body and 11 in the tail.
struct Golden {
    int code, variant, opacity;
    Px target, source, body, tail; // -1 in an expected byte: not checked
};

// Compares the four bytes in B, G, R, A order and carries on after a mismatch, so a bad row
// reports each wrong byte together with its mode, variant and opacity.
void ExpectPx(const Px& got, const Px& want, const char* where, const Golden& g) {
    for (int c = 0; c < 4; ++c) {
        if (want[c] >= 0) {
            EXPECT_EQ(got[c], want[c]) << where << " byte " << c << " of code " << g.code
                                       << " variant " << g.variant << " opacity " << g.opacity;
        }
    }
}

// Checks fixed numbers that can be recomputed by hand. First clear row: opacity 100 leaves a
// weight of 155, so blue 10 becomes (10 * 155 + 255) >> 8 = 7 and alpha becomes 155. Dividing back
// gives 255 * 7 / 155 = 11.5, which the body rounds to 12 while the tail is expected to give 11.
TEST(InPlaceSse2, WorkedBodyAndTailResults) {
    // clang-format off
    const Golden cases[] = {
        // clear
        {kBlendClear, 4, 100, {10, 20, 30, 255}, {1, 2, 3, 4}, {12, 21, 31, 155}, {11, 21, 31, 155}},
        {kBlendClear, 0, 0, {100, 100, 100, 128}, {1, 2, 3, 4}, {100, 100, 100, 128}, {99, 99, 99, 128}},
        {kBlendClear, 1, 255, {9, 8, 7, 6}, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {kBlendClear, 3, 255, {9, 8, 7, 255}, {1, 2, 3, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {kBlendClear, 5, 255, {9, 8, 7, 255}, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {kBlendClear, 7, 255, {9, 8, 7, 255}, {1, 2, 3, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // color_burn
        {kBlendColorBurn, 1, 255, {255, 255, 255, 255}, {10, 100, 200, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
        {kBlendColorBurn, 5, 255, {255, 255, 255, 255}, {10, 100, 200, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
        {kBlendColorBurn, 7, 255, {255, 255, 255, 255}, {10, 100, 200, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {kBlendColorBurn, 1, 255, {100, 100, 100, 128}, {50, 60, 70, 0}, {100, 100, 100, 128}, {99, 99, 99, 128}},
        {kBlendColorBurn, 1, 255, {0, 0, 0, 100}, {0, 0, 0, 100}, {-1, -1, -1, 161}, {-1, -1, -1, 160}},
        {kBlendColorBurn, 1, 255, {0, 0, 0, 0}, {255, 255, 255, 1}, {0, 0, 0, 1}, {255, 255, 255, 1}},
        // color_dodge
        {kBlendColorDodge, 7, 255, {136, 117, 52, 255}, {255, 201, 17, 255}, {255, 255, 56, 255}, {255, 255, 55, 255}},
        {kBlendColorDodge, 1, 255, {0, 0, 0, 255}, {255, 255, 255, 128}, {255, 255, 255, 255}, {128, 128, 128, 255}},
        // contrast
        {kBlendContrast, 1, 255, {200, 200, 200, 255}, {9, 9, 9, 0}, {199, 199, 199, 255}, {199, 199, 199, 255}},
        {kBlendContrast, 7, 255, {128, 128, 128, 255}, {255, 255, 255, 255}, {127, 127, 127, 255}, {128, 128, 128, 255}},
        // darken
        {kBlendDarken, 1, 255, {100, 150, 200, 128}, {50, 200, 120, 200}, {56, 171, 129, 228}, {57, 171, 129, 228}},
        {kBlendDarken, 0, 128, {100, 150, 200, 128}, {50, 200, 120, 200}, {72, 163, 153, 178}, {73, 163, 154, 178}},
        {kBlendDarken, 4, 128, {100, 150, 200, 255}, {50, 200, 120, 200}, {80, 150, 168, 255}, {81, 150, 168, 255}},
        {kBlendDarken, 1, 255, {0, 0, 0, 100}, {0, 0, 0, 100}, {-1, -1, -1, 161}, {-1, -1, -1, 160}},
        // difference
        {kBlendDifference, 1, 255, {100, 150, 200, 128}, {50, 200, 120, 200}, {56, 128, 112, 228}, {55, 127, 111, 228}},
        {kBlendDifference, 5, 255, {100, 100, 100, 255}, {60, 200, 128, 255}, {41, 100, 29, 255}, {40, 100, 28, 255}},
        {kBlendDifference, 1, 255, {100, 100, 100, 255}, {60, 200, 128, 255}, {40, 100, 28, 255}, {-1, -1, -1, 255}},
        {kBlendDifference, 3, 255, {100, 100, 100, 255}, {60, 200, 128, 255}, {40, 100, 28, 255}, {-1, -1, -1, 255}},
        {kBlendDifference, 7, 255, {200, 200, 200, 255}, {150, 250, 200, 255}, {50, 50, 0, 255}, {50, 50, 0, 255}},
        // divide
        {kBlendDivide, 1, 255, {100, 100, 100, 255}, {200, 150, 250, 255}, {127, 170, 102, 255}, {127, 169, 101, 255}},
        {kBlendDivide, 5, 255, {100, 100, 100, 255}, {200, 150, 250, 255}, {127, 170, 102, 255}, {127, 169, 101, 255}},
        {kBlendDivide, 7, 255, {100, 100, 100, 255}, {200, 150, 250, 255}, {127, 170, 102, 255}, {127, 169, 101, 255}},
        {kBlendDivide, 1, 255, {10, 0, 10, 255}, {0, 0, 0, 0}, {255, 0, 255, 255}, {255, 0, 255, 255}},
        {kBlendDivide, 1, 255, {1, 1, 1, 255}, {1, 1, 1, 1}, {255, 255, 255, 255}, {128, 128, 128, 255}},
        // dst_atop
        {kBlendDstAtop, 1, 255, {10, 20, 30, 200}, {100, 100, 100, 128}, {30, 38, 46, 128}, {29, 37, 45, 128}},
        {kBlendDstAtop, 4, 200, {10, 20, 30, 255}, {100, 100, 100, 128}, {12, 21, 31, 155}, {11, 21, 31, 155}},
        // (the tail is the scalar operator, which rounds its mix with the target apart)
        {kBlendDstAtop, 6, 100, {100, 120, 140, 255}, {1, 2, 3, 255}, {100, 120, 140, 255}, {-1, -1, -1, 255}},
        {kBlendDstAtop, 1, 255, {10, 20, 30, 200}, {100, 100, 100, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // dst_in
        {kBlendDstIn, 4, 100, {100, 100, 100, 255}, {0, 0, 0, 100}, {101, 101, 101, 195}, {99, 99, 99, 194}},
        {kBlendDstIn, 2, 100, {100, 100, 100, 128}, {0, 0, 0, 255}, {100, 100, 100, 128}, {99, 99, 99, 128}},
        {kBlendDstIn, 6, 100, {100, 120, 140, 255}, {1, 2, 3, 255}, {100, 120, 140, 255}, {100, 120, 140, 255}},
        // dst_out
        {kBlendDstOut, 1, 255, {100, 50, 7, 128}, {1, 2, 3, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {kBlendDstOut, 1, 255, {100, 50, 7, 128}, {1, 2, 3, 0}, {100, 50, 8, 128}, {99, 49, 7, 128}},
        {kBlendDstOut, 1, 255, {1, 1, 1, 2}, {1, 2, 3, 0}, {128, 128, 128, 2}, {127, 127, 127, 2}},
        {kBlendDstOut, 0, 128, {100, 50, 7, 128}, {1, 2, 3, 255}, {100, 52, 8, 64}, {99, 51, 7, 64}},
        {kBlendDstOut, 5, 255, {100, 50, 7, 255}, {1, 2, 3, 128}, {100, 50, 8, 127}, {100, 50, 8, 127}},
        {kBlendDstOut, 5, 255, {100, 50, 7, 0}, {1, 2, 3, 0}, {100, 50, 7, 0}, {100, 50, 7, 0}},
        {kBlendDstOut, 7, 255, {100, 50, 7, 255}, {1, 2, 3, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // dst
        {kBlendDst, 0, 100, {100, 50, 7, 128}, {1, 2, 3, 4}, {100, 50, 8, 128}, {99, 49, 7, 128}},
        {kBlendDst, 1, 255, {200, 100, 50, 0}, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {kBlendDst, 3, 255, {255, 128, 1, 2}, {1, 2, 3, 255}, {255, 128, 128, 2}, {255, 127, 127, 2}},
        {kBlendDst, 5, 255, {100, 50, 7, 128}, {1, 2, 3, 4}, {199, 100, 14, 128}, {199, 99, 13, 128}},
        {kBlendDst, 4, 9, {100, 50, 7, 0}, {1, 2, 3, 4}, {100, 50, 7, 0}, {100, 50, 7, 0}},
        {kBlendDstOver, 6, 9, {100, 50, 7, 128}, {1, 2, 3, 255}, {199, 100, 14, 128}, {199, 99, 13, 128}},
        // dst_over
        {kBlendDstOver, 1, 255, {0, 0, 0, 0}, {200, 100, 50, 128}, {199, 100, 50, 128}, {199, 99, 49, 128}},
        {kBlendDstOver, 1, 255, {100, 50, 7, 128}, {200, 100, 50, 128}, {131, 65, 21, 192}, {132, 66, 22, 192}},
        {kBlendDstOver, 1, 255, {5, 5, 5, 1}, {255, 255, 255, 1}, {128, 128, 128, 2}, {255, 255, 255, 1}},
        {kBlendDstOver, 3, 255, {100, 50, 7, 64}, {200, 100, 50, 255}, {174, 87, 39, 255}, {175, 88, 40, 255}},
        {kBlendDstOver, 0, 77, {10, 20, 30, 255}, {200, 100, 50, 128}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        // src_over
        {kBlendSrcOver, 1, 255, {0, 0, 0, 128}, {200, 100, 50, 64}, {80, 40, 21, 160}, {79, 39, 20, 160}},
        {kBlendSrcOver, 0, 200, {0, 0, 0, 128}, {200, 100, 50, 64}, {67, 33, 17, 153}, {66, 33, 18, 153}},
        {kBlendSrcOver, 1, 255, {10, 20, 30, 40}, {100, 150, 200, 255}, {100, 150, 200, 255}, {100, 150, 200, 255}},
        {kBlendSrcOver, 1, 255, {9, 9, 9, 9}, {1, 2, 3, 0}, {28, 28, 28, 9}, {28, 28, 28, 9}},
        {kBlendSrcOver, 1, 255, {0, 0, 0, 0}, {100, 100, 100, 10}, {102, 102, 102, 10}, {102, 102, 102, 10}},
        {kBlendSrcOver, 5, 255, {10, 20, 30, 255}, {1, 2, 3, 0}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {kBlendSrcOver, 0, 128, {10, 20, 30, 255}, {200, 100, 50, 255}, {105, 60, 40, 255}, {105, 60, 40, 255}},
        {kBlendSrcOver, 4, 128, {10, 20, 30, 255}, {200, 100, 50, 255}, {105, 60, 40, 255}, {105, 60, 40, 255}},
        {kBlendSrcOver, 6, 128, {10, 20, 30, 255}, {200, 100, 50, 255}, {105, 60, 40, 255}, {105, 60, 40, 255}},
        {kBlendSrcOver, 7, 255, {1, 2, 3, 255}, {62, 59, 249, 238}, {62, 59, 249, 238}, {62, 59, 249, 255}},
    };
    // clang-format on
    for (const Golden& g : cases) {
        const auto [body, tail] = BodyAndTail(g.code, g.variant, g.opacity, g.target, g.source);
        ExpectPx(body, g.body, "body", g);
        ExpectPx(tail, g.tail, "tail", g);
    }
}

// Worked results of the remaining modes: each row blends one pixel pair into a run of five in
// every listed variant (the full-opacity variants at 255, the others at the row's opacity).
struct GoldenRow {
    int code;
    // The listed variants share one body and one tail expectation, so a variant whose rounding
    // differs needs a row of its own. Exclusion of white on black shows it: variants 1, 3 and 5
    // give 254 in the body, variant 7 gives 255.
    std::vector<int> variants;
    // Applies to the even variants; the odd ones are raised to 255 by OpacityFor. A grain extract
    // row listing all eight variants at 100 therefore runs four of them at 100 and four at 255.
    int opacity;
    Px target, source, body, tail; // -1 in an expected byte: not checked
};

// clang-format off
const GoldenRow kRemainingModes[] = {
    // destination out, source flagged opaque at opacity 0: requantised as under a transparent source
    {kBlendDstOut, {2}, 0, {100, 50, 7, 128}, {1, 2, 3, 9}, {100, 50, 8, 128}, {99, 49, 7, 128}},
    // exclusion
    {kBlendExclusion, {1, 3, 5}, 255, {0, 0, 0, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
    {kBlendExclusion, {7}, 255, {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendExclusion, {1, 3, 5}, 255, {0, 0, 0, 255}, {200, 100, 0, 255}, {199, 99, 0, 255}, {200, 100, 0, 255}},
    {kBlendExclusion, {1, 3}, 255, {0, 0, 0, 0}, {200, 100, 0, 255}, {199, 99, 0, 255}, {200, 100, 0, 255}},
    {kBlendExclusion, {1, 3, 5, 7}, 255, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendExclusion, {1, 3, 5, 7}, 255, {10, 20, 30, 255}, {0, 0, 0, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}},
    {kBlendExclusion, {1}, 255, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendExclusion, {1}, 255, {0, 0, 0, 1}, {0, 0, 0, 1}, {-1, -1, -1, 2}, {-1, -1, -1, 1}},
    // grain extract: the opacity plays no part
    {kBlendGrainExtract, {0, 1, 2, 3, 4, 5, 6, 7}, 100, {200, 100, 50, 255}, {0, 0, 0, 255}, {255, 228, 178, 255}, {255, 228, 178, 255}},
    {kBlendGrainExtract, {0, 1, 2, 3, 4, 5, 6, 7}, 100, {200, 100, 50, 255}, {255, 255, 255, 255}, {73, 0, 0, 255}, {73, 0, 0, 255}},
    {kBlendGrainExtract, {0, 1, 2, 3, 4, 5, 6, 7}, 100, {200, 100, 50, 255}, {100, 100, 100, 255}, {228, 128, 78, 255}, {228, 128, 78, 255}},
    {kBlendGrainExtract, {0, 1, 2, 3, 4, 5, 6, 7}, 7, {60, 70, 80, 255}, {60, 70, 80, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}},
    {kBlendGrainExtract, {0, 1, 4, 5}, 100, {200, 100, 50, 255}, {1, 2, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {kBlendGrainExtract, {0, 1, 2, 3}, 100, {200, 100, 50, 0}, {1, 2, 3, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // grain merge
    {kBlendGrainMerge, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {128, 128, 128, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
    {kBlendGrainMerge, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {200, 100, 50, 255}, {255, 72, 0, 255}, {255, 72, 0, 255}},
    {kBlendGrainMerge, {0, 1, 4, 5}, 77, {200, 200, 200, 255}, {9, 9, 9, 0}, {72, 72, 72, 255}, {72, 72, 72, 255}},
    {kBlendGrainMerge, {7}, 255, {200, 200, 200, 255}, {9, 9, 9, 0}, {81, 81, 81, 255}, {81, 81, 81, 255}},
    {kBlendGrainMerge, {1, 3}, 255, {10, 20, 30, 0}, {200, 100, 50, 255}, {72, 0, 0, 255}, {72, 0, 0, 255}},
    // hard light
    {kBlendHardLight, {0, 1, 2, 3, 4, 5, 6}, 200, {255, 255, 255, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
    {kBlendHardLight, {7}, 255, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendHardLight, {1}, 255, {200, 200, 200, 255}, {127, 127, 127, 3}, {199, 199, 199, 255}, {200, 200, 200, 255}},
    {kBlendHardLight, {7}, 255, {100, 100, 100, 255}, {200, 128, 0, 255}, {187, 101, 0, 255}, {188, 101, 0, 255}},
    {kBlendHardLight, {7}, 255, {100, 150, 200, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendHardLight, {1}, 255, {10, 20, 30, 0}, {200, 100, 50, 255}, {199, 99, 49, 255}, {200, 99, 49, 255}},
    {kBlendHardLight, {1}, 255, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendHardLight, {0, 2}, 0, {100, 150, 200, 128}, {1, 2, 3, 255}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendHardLight, {4, 6}, 0, {100, 150, 200, 255}, {1, 2, 3, 255}, {100, 150, 200, 255}, {100, 150, 200, 255}},
    {kBlendHardLight, {1}, 255, {0, 0, 0, 1}, {0, 0, 0, 1}, {-1, -1, -1, 2}, {-1, -1, -1, 1}},
    // invert RGB
    {kBlendInvertRgb, {1, 3, 5, 7}, 255, {100, 150, 200, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendInvertRgb, {1, 3, 5}, 255, {100, 100, 100, 255}, {255, 255, 255, 255}, {154, 154, 154, 255}, {155, 155, 155, 255}},
    {kBlendInvertRgb, {7}, 255, {100, 100, 100, 255}, {255, 255, 255, 255}, {155, 155, 155, 255}, {155, 155, 155, 255}},
    {kBlendInvertRgb, {1, 3, 5, 7}, 255, {200, 200, 200, 255}, {255, 255, 255, 255}, {55, 55, 55, 255}, {55, 55, 55, 255}},
    {kBlendInvertRgb, {1}, 255, {255, 255, 255, 128}, {255, 255, 255, 128}, {84, 84, 84, 192}, {85, 85, 85, 192}},
    {kBlendInvertRgb, {1}, 255, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendInvertRgb, {1}, 255, {0, 0, 0, 1}, {0, 0, 0, 1}, {-1, -1, -1, 2}, {-1, -1, -1, 1}},
    // invert: the source colour never matters
    {kBlendInvert, {1, 3, 5, 7}, 255, {10, 20, 30, 255}, {1, 2, 3, 255}, {245, 235, 225, 255}, {245, 235, 225, 255}},
    {kBlendInvert, {1, 5}, 255, {10, 20, 30, 255}, {7, 7, 7, 128}, {128, 128, 128, 255}, {128, 128, 128, 255}},
    {kBlendInvert, {2, 6}, 128, {10, 20, 30, 255}, {7, 7, 7, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}},
    {kBlendInvert, {1}, 255, {50, 60, 70, 0}, {1, 2, 3, 200}, {0, 0, 0, 200}, {0, 0, 0, 200}},
    {kBlendInvert, {7}, 255, {10, 20, 30, 77}, {1, 2, 3, 4}, {245, 235, 225, 255}, {245, 235, 225, 255}},
    {kBlendInvert, {1}, 255, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendInvert, {1}, 255, {0, 0, 0, 1}, {0, 0, 0, 1}, {-1, -1, -1, 2}, {-1, -1, -1, 1}},
    // linear burn
    {kBlendLinearBurn, {0, 2, 4, 6}, 0, {200, 100, 50, 255}, {5, 6, 7, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendLinearBurn, {0, 4}, 0, {255, 100, 50, 255}, {5, 6, 7, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendLinearBurn, {1}, 255, {200, 100, 50, 128}, {1, 2, 3, 0}, {0, 0, 0, 128}, {0, 0, 0, 128}},
    {kBlendLinearBurn, {1}, 255, {10, 20, 30, 0}, {255, 128, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendLinearBurn, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {100, 200, 250, 255}, {45, 45, 45, 255}, {45, 45, 45, 255}},
    {kBlendLinearBurn, {1}, 255, {200, 100, 50, 128}, {100, 200, 250, 64}, {0, 0, 0, 160}, {0, 0, 0, 160}},
    // linear dodge
    {kBlendLinearDodge, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {100, 200, 250, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendLinearDodge, {1}, 255, {200, 100, 50, 128}, {100, 200, 250, 64}, {199, 159, 140, 160}, {199, 159, 140, 160}},
    {kBlendLinearDodge, {0, 1}, 77, {100, 100, 100, 100}, {1, 2, 3, 0}, {102, 102, 102, 100}, {102, 102, 102, 100}},
    // lighten
    {kBlendLighten, {1, 3, 5, 7}, 255, {10, 200, 30, 255}, {100, 100, 100, 255}, {100, 200, 100, 255}, {100, 200, 100, 255}},
    {kBlendLighten, {1}, 255, {200, 100, 50, 128}, {100, 200, 250, 64}, {178, 139, 129, 160}, {180, 140, 130, 160}},
    {kBlendLighten, {1}, 255, {0, 0, 0, 100}, {0, 0, 0, 100}, {-1, -1, -1, 161}, {-1, -1, -1, 160}},
    {kBlendLighten, {1}, 255, {0, 0, 0, 1}, {0, 0, 0, 1}, {-1, -1, -1, 2}, {-1, -1, -1, 1}},
    {kBlendLighten, {0, 1}, 77, {100, 100, 100, 100}, {1, 2, 3, 0}, {102, 102, 102, 100}, {102, 102, 102, 100}},
    {kBlendLighten, {0}, 0, {200, 100, 50, 100}, {1, 2, 3, 200}, {201, 102, 51, 100}, {201, 102, 51, 100}},
    {kBlendLighten, {5}, 255, {200, 100, 50, 100}, {1, 2, 3, 0}, {200, 100, 50, 255}, {255, 255, 127, 100}},
    {kBlendLighten, {3}, 255, {100, 100, 100, 100}, {10, 20, 30, 0}, {46, 52, 58, 255}, {102, 102, 102, 100}},
    // minus
    {kBlendMinus, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {100, 150, 200, 255}, {100, 0, 0, 255}, {100, 0, 0, 255}},
    {kBlendMinus, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {128, 128, 128, 255}, {72, 0, 0, 255}, {72, 0, 0, 255}},
    {kBlendMinus, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {0, 0, 0, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
    {kBlendMinus, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendMinus, {1, 3}, 255, {10, 20, 30, 0}, {100, 150, 200, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendMinus, {0, 2}, 200, {10, 20, 30, 0}, {100, 150, 200, 255}, {0, 0, 0, 200}, {0, 0, 0, 200}},
    {kBlendMinus, {1}, 255, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendMinus, {1}, 255, {100, 100, 100, 128}, {40, 40, 40, 128}, {40, 40, 40, 192}, {39, 39, 39, 192}},
    {kBlendMinus, {1}, 255, {0, 0, 0, 1}, {0, 0, 0, 1}, {-1, -1, -1, 2}, {-1, -1, -1, 1}},
    {kBlendMinus, {0, 2, 4, 6}, 1, {200, 100, 50, 255}, {10, 20, 30, 255}, {199, 99, 49, 255}, {199, 99, 49, 255}},
    {kBlendMinus, {0, 2, 4, 6}, 1, {200, 100, 50, 255}, {0, 20, 30, 255}, {200, 99, 49, 255}, {200, 99, 49, 255}},
    {kBlendMinus, {0, 2}, 0, {100, 150, 200, 128}, {1, 2, 3, 255}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendMinus, {7}, 255, {200, 100, 50, 255}, {100, 150, 200, 0}, {100, 0, 0, 255}, {200, 100, 50, 255}},
    // multiply
    {kBlendMultiply, {1, 3, 5}, 255, {255, 255, 255, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
    {kBlendMultiply, {7}, 255, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendMultiply, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {128, 128, 128, 255}, {100, 50, 25, 255}, {100, 50, 25, 255}},
    {kBlendMultiply, {1, 3, 5}, 255, {200, 100, 50, 255}, {100, 150, 200, 255}, {78, 58, 39, 255}, {79, 59, 40, 255}},
    {kBlendMultiply, {7}, 255, {200, 100, 50, 255}, {100, 150, 200, 255}, {79, 59, 40, 255}, {79, 59, 40, 255}},
    {kBlendMultiply, {1, 3, 5, 7}, 255, {200, 100, 50, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendMultiply, {1, 5}, 255, {200, 100, 50, 255}, {1, 2, 3, 0}, {199, 99, 49, 255}, {200, 100, 50, 255}},
    {kBlendMultiply, {0, 2, 4, 6}, 0, {200, 100, 50, 255}, {10, 20, 30, 255}, {199, 99, 49, 255}, {200, 100, 50, 255}},
    {kBlendMultiply, {0, 2, 4, 6}, 1, {200, 100, 50, 255}, {10, 20, 30, 255}, {199, 99, 49, 255}, {200, 100, 50, 255}},
    {kBlendMultiply, {1, 3}, 255, {1, 2, 3, 0}, {100, 150, 200, 255}, {99, 149, 199, 255}, {100, 150, 200, 255}},
    {kBlendMultiply, {0, 2}, 200, {1, 2, 3, 0}, {100, 150, 200, 255}, {99, 149, 199, 200}, {100, 150, 200, 200}},
    {kBlendMultiply, {1}, 255, {100, 100, 100, 128}, {100, 100, 100, 128}, {78, 78, 78, 192}, {79, 79, 79, 192}},
    // overlay
    {kBlendOverlay, {1, 3, 5}, 255, {200, 100, 50, 255}, {100, 150, 200, 255}, {188, 117, 78, 255}, {188, 117, 78, 255}},
    {kBlendOverlay, {7}, 255, {200, 100, 50, 255}, {100, 150, 200, 255}, {187, 118, 80, 255}, {188, 117, 78, 255}},
    {kBlendOverlay, {1, 3, 5}, 255, {200, 100, 50, 255}, {0, 0, 0, 255}, {144, 0, 0, 255}, {145, 0, 0, 255}},
    {kBlendOverlay, {7}, 255, {200, 100, 50, 255}, {0, 0, 0, 255}, {145, 0, 0, 255}, {145, 0, 0, 255}},
    {kBlendOverlay, {1, 3, 5}, 255, {200, 100, 50, 255}, {128, 128, 128, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
    {kBlendOverlay, {7}, 255, {200, 100, 50, 255}, {128, 128, 128, 255}, {201, 100, 50, 255}, {200, 100, 50, 255}},
    {kBlendOverlay, {1, 3, 5}, 255, {255, 255, 255, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
    {kBlendOverlay, {7}, 255, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendOverlay, {1, 3, 5, 7}, 255, {0, 0, 0, 255}, {200, 100, 50, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {kBlendOverlay, {1, 5}, 255, {200, 100, 50, 255}, {1, 2, 3, 0}, {199, 99, 49, 255}, {200, 100, 50, 255}},
    {kBlendOverlay, {0, 2, 4, 6}, 1, {200, 100, 50, 255}, {10, 20, 30, 255}, {199, 99, 49, 255}, {200, 100, 50, 255}},
    {kBlendOverlay, {1, 3}, 255, {1, 2, 3, 0}, {100, 150, 200, 255}, {99, 149, 199, 255}, {100, 150, 200, 255}},
    {kBlendOverlay, {0, 2}, 200, {1, 2, 3, 0}, {100, 150, 200, 255}, {99, 149, 199, 200}, {100, 150, 200, 200}},
    {kBlendOverlay, {1}, 255, {100, 100, 100, 128}, {100, 100, 100, 128}, {92, 92, 92, 192}, {91, 91, 91, 192}},
    {kBlendOverlay, {1}, 255, {116, 116, 116, 8}, {85, 229, 205, 142}, {86, 225, 201, 146}, {87, 228, 204, 145}},
    {kBlendOverlay, {7}, 255, {127, 128, 0, 255}, {255, 255, 255, 255}, {254, 255, 0, 255}, {253, 255, 0, 255}},
    {kBlendOverlay, {7}, 255, {127, 128, 255, 255}, {0, 0, 0, 255}, {0, 1, 255, 255}, {0, 1, 255, 255}},
    // plus
    {kBlendPlus, {1}, 255, {100, 100, 100, 128}, {100, 100, 100, 128}, {100, 100, 100, 255}, {100, 100, 100, 255}},
    {kBlendPlus, {0, 1}, 50, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendPlus, {0, 2}, 0, {100, 150, 200, 128}, {1, 2, 3, 255}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendPlus, {7}, 255, {200, 100, 50, 255}, {100, 200, 250, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendPlus, {7}, 255, {10, 20, 30, 255}, {1, 2, 3, 0}, {11, 22, 33, 255}, {10, 20, 30, 255}},
    // screen
    {kBlendScreen, {1, 3, 5, 7}, 255, {10, 20, 30, 255}, {0, 0, 0, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}},
    {kBlendScreen, {1, 3, 5}, 255, {10, 20, 30, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
    {kBlendScreen, {1, 3, 5}, 255, {0, 0, 0, 255}, {200, 100, 50, 255}, {199, 99, 49, 255}, {200, 100, 50, 255}},
    {kBlendScreen, {1, 3}, 255, {0, 0, 0, 0}, {200, 100, 50, 255}, {199, 99, 49, 255}, {200, 100, 50, 255}},
    {kBlendScreen, {7}, 255, {200, 100, 50, 255}, {100, 100, 100, 255}, {221, 160, 130, 255}, {221, 160, 130, 255}},
    {kBlendScreen, {7}, 255, {10, 20, 30, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendScreen, {7}, 255, {10, 20, 30, 255}, {100, 100, 100, 0}, {106, 112, 118, 255}, {10, 20, 30, 255}},
    {kBlendScreen, {1}, 255, {50, 50, 50, 1}, {50, 50, 50, 1}, {128, 128, 128, 2}, {255, 255, 255, 1}},
    {kBlendScreen, {1}, 255, {100, 100, 100, 128}, {100, 100, 100, 128}, {120, 120, 120, 192}, {119, 119, 119, 192}},
    {kBlendScreen, {0, 2}, 0, {100, 150, 200, 128}, {1, 2, 3, 255}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    // soft light
    {kBlendSoftLight, {1, 3, 5}, 255, {32, 32, 32, 255}, {255, 255, 255, 255}, {87, 87, 87, 255}, {90, 90, 90, 255}},
    {kBlendSoftLight, {7}, 255, {32, 32, 32, 255}, {255, 255, 255, 255}, {88, 88, 88, 255}, {90, 90, 90, 255}},
    {kBlendSoftLight, {7}, 255, {32, 32, 32, 255}, {255, 255, 255, 0}, {88, 88, 88, 255}, {90, 90, 90, 255}},
    {kBlendSoftLight, {1, 3, 5, 7}, 255, {128, 128, 128, 255}, {0, 0, 0, 255}, {64, 64, 64, 255}, {64, 64, 64, 255}},
    {kBlendSoftLight, {1, 3, 5}, 255, {64, 64, 64, 255}, {255, 255, 255, 255}, {127, 127, 127, 255}, {128, 128, 128, 255}},
    {kBlendSoftLight, {7}, 255, {64, 64, 64, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}},
    {kBlendSoftLight, {0, 1, 2, 3, 4, 5, 6}, 100, {255, 255, 255, 255}, {10, 128, 200, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
    {kBlendSoftLight, {7}, 255, {255, 255, 255, 255}, {10, 128, 200, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendSoftLight, {1, 3}, 255, {0, 0, 0, 0}, {200, 100, 50, 255}, {199, 99, 49, 255}, {199, 100, 50, 255}},
    {kBlendSoftLight, {1}, 255, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendSoftLight, {0, 2}, 0, {100, 150, 200, 128}, {1, 2, 3, 255}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    // source atop
    {kBlendSrcAtop, {0, 1, 2, 3}, 100, {77, 88, 99, 0}, {200, 100, 50, 128}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {kBlendSrcAtop, {1}, 255, {10, 20, 30, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
    {kBlendSrcAtop, {1}, 255, {0, 0, 0, 128}, {200, 100, 50, 64}, {50, 26, 14, 128}, {49, 25, 13, 128}},
    {kBlendSrcAtop, {5}, 255, {10, 20, 30, 255}, {200, 100, 50, 128}, {105, 60, 40, 255}, {105, 60, 40, 255}},
    {kBlendSrcAtop, {4, 6}, 128, {10, 20, 30, 255}, {200, 100, 50, 255}, {105, 60, 40, 255}, {105, 60, 40, 255}},
    {kBlendSrcAtop, {7}, 255, {217, 30, 63, 114}, {62, 59, 249, 238}, {62, 59, 249, 238}, {62, 59, 249, 114}},
    // source in
    {kBlendSrcIn, {0, 1, 2, 3}, 100, {255, 255, 255, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
    {kBlendSrcIn, {0, 2}, 0, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendSrcIn, {0}, 128, {10, 20, 30, 128}, {200, 100, 50, 64}, {48, 35, 35, 80}, {51, 38, 38, 80}},
    {kBlendSrcIn, {5}, 255, {9, 9, 9, 255}, {200, 100, 50, 3}, {255, 170, 85, 3}, {255, 170, 85, 3}},
    {kBlendSrcIn, {7}, 255, {9, 9, 9, 255}, {62, 59, 249, 238}, {62, 59, 249, 238}, {62, 59, 249, 238}},
    // source out
    {kBlendSrcOut, {1}, 255, {10, 20, 30, 255}, {200, 100, 50, 128}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {kBlendSrcOut, {1}, 255, {77, 88, 99, 0}, {200, 100, 50, 128}, {199, 100, 50, 128}, {199, 99, 49, 128}},
    {kBlendSrcOut, {2}, 128, {10, 20, 30, 128}, {200, 100, 50, 255}, {106, 60, 40, 127}, {105, 59, 41, 128}},
    {kBlendSrcOut, {4, 6}, 128, {10, 20, 30, 255}, {1, 2, 3, 99}, {10, 20, 30, 127}, {10, 20, 30, 127}},
    {kBlendSrcOut, {5, 7}, 255, {10, 20, 30, 255}, {1, 2, 3, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // source
    {kBlendSrc, {1}, 255, {9, 9, 9, 9}, {100, 100, 100, 128}, {100, 100, 100, 128}, {99, 99, 99, 128}},
    {kBlendSrc, {5}, 255, {9, 9, 9, 255}, {100, 100, 100, 128}, {100, 100, 100, 128}, {99, 99, 99, 128}},
    {kBlendSrc, {0}, 128, {200, 100, 50, 255}, {100, 100, 100, 128}, {167, 100, 67, 191}, {166, 100, 66, 191}},
    {kBlendSrc, {2}, 0, {200, 100, 50, 77}, {1, 2, 3, 255}, {202, 103, 53, 77}, {202, 102, 52, 77}},
    {kBlendSrc, {7}, 255, {9, 9, 9, 255}, {1, 2, 3, 7}, {1, 2, 3, 7}, {1, 2, 3, 7}},
    {kBlendSrc, {1, 5}, 255, {9, 9, 9, 255}, {40, 50, 60, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // xor
    {kBlendXor, {1, 3}, 255, {10, 20, 30, 255}, {40, 50, 60, 255}, {0, 0, 0, 1}, {0, 0, 0, 1}},
    {kBlendXor, {5, 7}, 255, {10, 20, 30, 255}, {40, 50, 60, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {kBlendXor, {0, 2, 4, 6}, 100, {10, 20, 30, 255}, {40, 50, 60, 255}, {12, 21, 31, 155}, {11, 21, 31, 155}},
    {kBlendXor, {1}, 255, {100, 150, 200, 255}, {40, 50, 60, 200}, {100, 150, 196, 56}, {100, 150, 195, 56}},
    {kBlendXor, {5}, 255, {100, 150, 200, 255}, {40, 50, 60, 200}, {102, 153, 199, 55}, {102, 153, 199, 55}},
    {kBlendXor, {1, 5}, 255, {100, 150, 200, 255}, {40, 50, 60, 127}, {-1, -1, -1, 128}, {-1, -1, -1, 128}},
    {kBlendXor, {1}, 255, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendXor, {0}, 0, {100, 150, 200, 128}, {1, 2, 3, 200}, {100, 149, 199, 128}, {99, 149, 199, 128}},
    {kBlendXor, {1}, 255, {255, 255, 255, 1}, {255, 255, 255, 1}, {255, 255, 255, 1}, {255, 255, 255, 1}},
    {kBlendXor, {0}, 200, {255, 255, 255, 1}, {255, 255, 255, 1}, {255, 255, 255, 1}, {255, 255, 255, 1}},
    {kBlendXor, {1}, 255, {10, 20, 30, 0}, {40, 50, 60, 128}, {40, 50, 60, 128}, {39, 49, 59, 128}},
    {kBlendXor, {5}, 255, {100, 150, 200, 128}, {1, 2, 3, 0}, {100, 150, 200, 255}, {199, 255, 255, 128}},
    // opaque flags whose stored alpha bytes say otherwise: variant 7 reads no alpha byte unless its
    // mode tests the source alpha; flagged targets combine with 255
    {kBlendExclusion, {7}, 255, {0, 0, 0, 9}, {255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendExclusion, {5}, 255, {0, 0, 0, 100}, {200, 100, 0, 255}, {199, 99, 0, 255}, {200, 100, 0, 255}},
    {kBlendGrainExtract, {7}, 255, {200, 100, 50, 9}, {0, 0, 0, 0}, {255, 228, 178, 255}, {255, 228, 178, 255}},
    {kBlendHardLight, {7}, 255, {100, 100, 100, 9}, {200, 128, 0, 0}, {187, 101, 0, 255}, {188, 101, 0, 255}},
    {kBlendLighten, {7}, 255, {10, 200, 30, 0}, {100, 100, 100, 0}, {100, 200, 100, 255}, {100, 200, 100, 255}},
    {kBlendLinearDodge, {7}, 255, {200, 100, 50, 0}, {100, 200, 250, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {kBlendMultiply, {7}, 255, {200, 100, 50, 9}, {100, 150, 200, 0}, {79, 59, 40, 255}, {79, 59, 40, 255}},
    {kBlendSrcIn, {7}, 255, {9, 9, 9, 100}, {62, 59, 249, 238}, {62, 59, 249, 238}, {62, 59, 249, 238}},
    {kBlendSrcIn, {5}, 255, {9, 9, 9, 100}, {200, 100, 50, 3}, {255, 170, 85, 3}, {255, 170, 85, 3}},
    {kBlendSrcOut, {4, 6}, 128, {10, 20, 30, 100}, {1, 2, 3, 99}, {26, 51, 76, 50}, {25, 51, 76, 50}},
    {kBlendSrcOver, {3}, 255, {7, 8, 9, 10}, {200, 100, 50, 128}, {200, 100, 50, 255}, {100, 50, 25, 255}},
    {kBlendSrcOver, {5}, 255, {10, 20, 30, 100}, {200, 100, 50, 128}, {105, 60, 40, 255}, {105, 60, 40, 255}},
    // a source flagged opaque weighs by the opacity in the tail too, whatever its alpha byte holds
    {kBlendMultiply, {2, 6}, 100, {200, 100, 50, 255}, {10, 20, 30, 0}, {-1, -1, -1, 255}, {122, 61, 31, 255}},
    {kBlendDstOut, {2}, 128, {100, 50, 7, 128}, {1, 2, 3, 0}, {100, 52, 8, 64}, {99, 51, 7, 64}},
};
// clang-format on

TEST(InPlaceSse2, WorkedResultsOfTheRemainingModes) {
    for (const GoldenRow& row : kRemainingModes) {
        for (int variant : row.variants) {
            // Each variant of a row is turned into a Golden of its own, with the opacity already
            // resolved, so that a failure message from ExpectPx names the variant and opacity that
            // were really blended.
            const Golden g{row.code,   variant,    OpacityFor(variant, row.opacity),
                           row.target, row.source, row.body,
                           row.tail};
            const auto [body, tail] = BodyAndTail(g.code, variant, g.opacity, g.target, g.source);
            ExpectPx(body, g.body, "body", g);
            ExpectPx(tail, g.tail, "tail", g);
        }
    }
}

// Random pixels whose alpha bytes keep the promise of the variant's flags, with a share of bytes
// from the corner set (0, 1, 127, 128, 254, 255), and opacities below 255 with 0, 1 and 254 forced
// into a share of draws.
struct PairGen {
    // The fixed seed makes each generator repeat the same sequence on each run. The raw engine
    // output is reduced with % and not through a standard distribution, whose results may differ
    // between libraries. Adding or removing a draw shifts all later pixels and opacities of a
    // test.
    std::mt19937 rng{12345};
    // A quarter of the draws come from the corner values, where rounding, clamping and the split
    // at 127 and 128 are most likely to go wrong; the rest are spread over 0 to 255.
    int Byte() {
        static const int corners[] = {0, 1, 127, 128, 254, 255};
        return rng() % 4 == 0 ? corners[rng() % 6] : int(rng() % 256);
    }
    // An opaque pixel gets alpha 255, as the flags promise. Otherwise one draw in eight forces
    // alpha 0, one in eight forces 255, and the rest go through Byte. The braced return evaluates
    // from left to right, so the order of the draws is fixed.
    Px Next(bool opaque) {
        const int pick = int(rng() % 8);
        const int a = opaque ? 255 : (pick == 0 ? 0 : (pick == 1 ? 255 : Byte()));
        return {Byte(), Byte(), Byte(), a};
    }
    int Opacity() {
        static const int corners[] = {0, 1, 254};
        // The remainder by 255 stops at 254, so 255 is never drawn here: full opacity belongs to
        // the odd variants, where OpacityFor puts it in place of whatever was drawn.
        return rng() % 4 == 0 ? corners[rng() % 3] : int(rng() % 255);
    }
};

// Maps a mode and variant to the mode whose arithmetic the body is expected to follow. Destination
// over on a target flagged opaque has no room for the source, so variants 4 to 6 are modelled as
// plain destination. Variant 7 is not mapped, because the tests treat it as drawing nothing. The
// blend itself still gets the original code; only the model and the skip conditions use the mapped
// one.
int CellCode(int code, int variant) {
    if (code == kBlendDstOver && variant >= 4 && variant < 7)
        return kBlendDst;
    return code;
}

// The mask mode is left out because it takes its own arguments and has its own test. A new blend
// mode must be added here by hand, or the loops over this table will not cover it.
const int kAllModes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                         17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Tails (runs of 1 to 3, and the fifth pixel of a run of 5) equal the scalar member of the
// variant's group, variant 7 included where the mode's tail is the scalar operator.
TEST(InPlaceSse2, TailsEqualScalarMembers) {
    PairGen gen;
    for (int code : kAllModes) {
        for (int variant = 0; variant < 8; ++variant) {
            if (variant == 7 &&
                (code == kBlendContrast || code == kBlendDifference || code == kBlendXor))
                continue; // tails of their own, checked in the worked results
            if (variant >= 4 && variant < 7 && (code == kBlendSrcAtop || code == kBlendXor))
                continue; // flagged-target tails of their own, checked in the worked results
            // Runs of 1, 2 and 3 are too short for a quad and consist of tail pixels alone. A run
            // of 5 puts one tail pixel behind a quad, which checks that the tail carries on at the
            // right column.
            for (int len : {1, 2, 3, 5}) {
                for (int trial = 0; trial < 200; ++trial) {
                    Image t(len, 1), s(len, 1);
                    for (int x = 0; x < len; ++x) {
                        t.Set(x, 0, gen.Next(variant & 4));
                        s.Set(x, 0, gen.Next(variant & 2));
                    }
                    const int opacity = gen.Opacity();
                    // Both copies are taken before the first blend, since it overwrites t; the
                    // scalar run must start from the same pixels.
                    Image scalarT = t, scalarS = s;
                    Blend(CPU_SSE2, code, variant, opacity, t, s);
                    Blend(0, code, variant, opacity, scalarT, scalarS);
                    // In a run of 5 the first four pixels come from the quad, whose rounding may
                    // differ from the scalar result, so the comparison starts at pixel 4. The
                    // quads are held to BodyModel in another test.
                    const int first = len == 5 ? 4 : 0;
                    for (int x = first; x < len; ++x)
                        ASSERT_EQ(t.Get(x, 0), scalarT.Get(x, 0))
                            << "code " << code << " variant " << variant << " len " << len
                            << " opacity " << opacity;
                }
            }
        }
    }
}

// Independent per-pixel model of the body, written from the formulas with plain integers and one
// single-precision division per quotient.
int M(int a, int b) {
    return (a * b + 255) >> 8;
}
// Brings a sum of triple products back to 0 to 255, close to a division by 65025 but slightly low.
// Full white, 65025 * 255 = 16581375, becomes 16710916 >> 16 = 254, which is why many expected
// bodies read 254 where the tail has 255. The argument is unsigned, so formulas that can go
// negative repeat the shifts on a signed int instead.
int Q(uint32_t e) {
    return int((e + (e >> 7)) >> 16);
}
// Both operands become float before one single-precision division, and nearbyint then rounds with
// the current mode, by default ties to even: 5 / 2 gives 2 and 7 / 2 gives 4. Using double or
// adding 0.5 would change some results. The divisor must not be zero; callers substitute one.
int Rne(long x, long y) {
    return int(std::nearbyint(float(x) / float(y)));
}
// Turns an alpha-weighted colour back into a plain one, capped at 255. An alpha of 0 is replaced
// by 255, so the colour comes back unchanged: that is how plain destination keeps {100, 50, 7, 0}
// on a flagged target whose stored alpha is 0.
int DivBack(int c, int a) {
    return std::min(255, Rne(255L * c, a == 0 ? 255 : a));
}

// Predicts one pixel of a quad. Variant 7 takes a short path on the plain colours and returns
// without a division. The other variants weight the target colour by its alpha, compute r for each
// channel, choose the result alpha in a second switch and divide back by it. The code passed in
// must have gone through CellCode, and o may be the drawn opacity, since it is raised to 255 here
// for odd variants.
Px BodyModel(int code, int variant, const Px& t, const Px& s, int o) {
    const bool T = variant & 4, S = variant & 2, F = variant & 1;
    if (F)
        o = 255;
    // Effective source alpha. A flagged source weighs by the opacity alone and its alpha byte is
    // not read. Otherwise the byte is scaled by the opacity: alpha 200 at opacity 128 gives (25600
    // + 255) >> 8 = 100.
    const int sa = S ? o : (F ? s[3] : M(s[3], o));
    // A flagged target counts as 255 even if its stored byte differs. Formulas that need the
    // stored byte read t[3] directly, so the two are not interchangeable.
    const int da = T ? 255 : t[3];
    int dca[3], r[3];
    for (int c = 0; c < 3; ++c)
        dca[c] = T ? t[c] : M(t[c], t[3]);
    // Default result alpha, the combined coverage of both pixels: 128 under 200 gives 128 + M(127,
    // 200) = 228. Modes without a case in the second switch keep this value.
    int ra = da + M(255 - da, sa);
    for (int c = 0; c < 3; ++c) {
        const int sc = s[c], d = dca[c];
        // With both images flagged opaque at full opacity no weighting is needed, so the formulas
        // work on the stored colours and skip the loss in Q and DivBack. That is why variant 7
        // often ends one higher than its neighbours.
        if (variant == 7) {
            const int dc = t[c];
            switch (code) {
            case kBlendColorBurn:
                // The inverted target is divided by the source, capped and inverted again: target
                // 200 under source 100 gives 255 * 55 / 100 = 140.25, so 255 - 140 = 115. A source
                // of 0 cannot be a divisor; then only a white target stays white and anything else
                // turns black.
                r[c] = sc > 0 ? 255 - std::min(255, Rne(255L * (255 - dc), sc)) : (dc == 255) * 255;
                break;
            case kBlendColorDodge:
                // A source of 255 is answered first because the divisor would be 0. Otherwise
                // target 52 under source 17 gives 13260 / 238 = 55.7, rounded to 56.
                r[c] = sc == 255 ? 255 : std::min(255, Rne(255L * dc, 255 - sc));
                break;
            case kBlendContrast:
                // The difference from 128 can be negative, so the shifts have to work on a signed
                // value. A target of exactly 128 gives (0 + 255) >> 1 = 127 whatever the source
                // is, one below where it started.
                r[c] = std::clamp(((((dc - 128) * sc) >> 6) + 255) >> 1, 0, 255);
                break;
            case kBlendDarken:
                r[c] = std::min(dc, sc);
                break;
            case kBlendDifference:
                r[c] = std::abs(dc - sc);
                break;
            case kBlendDivide:
                // The divisor runs from 1 to 256, so a black source needs no special case. Target
                // 100 with source 150 gives 25600 / 151 = 169.5, rounded to 170.
                r[c] = std::min(255, Rne(256L * dc, sc + 1));
                break;
            case kBlendSrcOver:
            case kBlendSrcAtop:
            case kBlendSrcIn:
            case kBlendSrc:
                r[c] = sc;
                break;
            case kBlendExclusion:
                r[c] = dc + sc - 2 * M(dc, sc);
                break;
            case kBlendGrainExtract:
                r[c] = std::clamp(dc - sc + 128, 0, 255);
                break;
            case kBlendGrainMerge:
                r[c] = std::clamp(dc + sc - 128, 0, 255);
                break;
            case kBlendHardLight:
                // The split is on the source, and both halves double an M that is already
                // truncated. Target 100 with source 200: M is 79, so 200 + 400 - 158 - 255 = 187,
                // where the tail expects 188. Overlay below uses the same two expressions but
                // splits on the target.
                r[c] = sc <= 127 ? 2 * M(dc, sc) : 2 * dc + 2 * sc - 2 * M(dc, sc) - 255;
                break;
            case kBlendOverlay:
                r[c] = dc <= 127 ? 2 * M(dc, sc) : 2 * dc + 2 * sc - 2 * M(dc, sc) - 255;
                break;
            case kBlendInvertRgb:
                r[c] = M(255 - dc, sc);
                break;
            case kBlendInvert:
                r[c] = 255 - dc;
                break;
            case kBlendLighten:
                r[c] = std::max(dc, sc);
                break;
            case kBlendLinearBurn:
                r[c] = std::max(dc + sc - 255, 0);
                break;
            case kBlendLinearDodge:
            case kBlendPlus:
                r[c] = std::min(dc + sc, 255);
                break;
            case kBlendMinus:
                r[c] = std::max(dc - sc, 0);
                break;
            case kBlendMultiply:
                r[c] = M(dc, sc);
                break;
            case kBlendScreen:
                r[c] = dc + sc - M(dc, sc);
                break;
            case kBlendSoftLight: {
                // cb is the target as a fraction and v the signed strength of the source, negative
                // up to 127 and positive from 128 on. A negative v darkens; a positive one
                // lightens along a square root curve above a quarter and along a polynomial below
                // it.
                const float cb = float(dc) / 255.0f, v = float(2 * sc - 255);
                const bool m = v > 0, q = cb > 0.25f;
                const float g =
                    !m ? 1.0f - cb : (q ? std::sqrt(cb) - cb : cb * cb * 16.0f - cb * 12.0f + 3.0f);
                // The square root branch is a complete delta, while the other two still need the
                // factor cb. Target 32 under white: g is about 1.746, times 32 gives 55.9, so the
                // result is 32 + 56 = 88.
                const float x = m && q ? 1.0f : cb;
                r[c] = dc + int(std::nearbyint(g * (x * v)));
                break;
            }
            // Reached by clear, destination, destination over, in, out and atop, source out and
            // xor. The tests either skip these in variant 7 or put their own expectation in place
            // of the model's.
            default:
                r[c] = 0;
            }
            continue;
        }
        switch (code) {
        case kBlendClear:
            // The source plays no part: the target fades by 255 minus the opacity, and the alpha
            // in the second switch fades by the same factor.
            r[c] = M(T ? t[c] : d, 255 - o);
            break;
        case kBlendColorBurn: {
            const long X = long(da - d) * 65025, Y = long(sc) * da;
            const int z = std::min(255, Rne(X, Y == 0 ? 255 : Y));
            const int u = sc > 0 ? 255 - z : (X == 0 ? 255 : 0);
            // Three areas are added before a single scaling: source where the target is absent,
            // target where the source is absent, and the burned value where both overlap. The
            // total stays within 65025 * 255, which fits in 32 bits.
            const uint32_t e = uint32_t(sa * sc * (255 - da) + (255 - sa) * d * 255 + sa * da * u);
            // A transparent source returns d directly because Q would take one off it. Colour 100
            // at alpha 128 has d = 50 and divides back to 100; passing through Q would give 49 and
            // come back as 98.
            r[c] = sa == 0 ? d : Q(e);
            break;
        }
        case kBlendColorDodge: {
            // A zero W means a white source or a transparent target. In the first case the result
            // is set to 255 outright two lines on, and in the second z is multiplied by a da of 0,
            // so the value 0 chosen here does not show.
            const long W = long(255 - sc) * da;
            const int z = W == 0 ? 0 : std::min(255, Rne(long(d) * 65025, W));
            const uint32_t e = uint32_t(sa * sc * (255 - da) + (255 - sa) * d * 255 + sa * da * z);
            r[c] = sa == 0 ? d : (sc == 255 ? 255 : Q(e));
            break;
        }
        case kBlendContrast: {
            // The pivot h is half of the stored alpha, not a fixed 128, because d is weighted by
            // alpha; for the same reason the result is capped at t[3]. Target 200 at alpha 255
            // under a transparent source gives 127 + ((73 * 255) >> 8) = 199.
            const int h = t[3] / 2, sca = M(sc, sa), k = 2 * sca - sa + 255;
            r[c] = std::clamp(h + (((d - h) * k) >> 8), 0, t[3]);
            break;
        }
        case kBlendDarken: {
            const int sca = M(sc, sa);
            // Adds both weighted colours and takes away the larger overlap. Target 100 at alpha
            // 128 with source 50 at alpha 200: 50 + 40 - max(20, 40) = 50, which divided back by
            // alpha 228 gives 56. Lighten is the same sum with the smaller overlap taken away.
            r[c] = d + sca - std::max(M(sca, da), M(d, sa));
            break;
        }
        // The two forms round at different points and must not be merged. For 100 against 60 at
        // full alpha, the first rounds the whole sum, 10455 >> 8 = 40, while the flagged form
        // rounds the negative change alone, -15045 >> 8 = -59, and ends at 41.
        case kBlendDifference:
            if (!T)
                r[c] = (255 * d + sa * (sc - 2 * std::min(d, M(sc, da))) + 255) >> 8;
            else
                r[c] = d + ((sa * (sc - 2 * std::min(sc, d)) + 255) >> 8);
            break;
        case kBlendDivide:
            // The added 255 keeps the divisor above zero, so a transparent or black source turns a
            // non-zero d into 255 and leaves 0 at 0. The factor 65280 is 255 * 256, which matches
            // the 256 / (source + 1) form of variant 7.
            r[c] = std::min(255, Rne(65280L * d, long(sa) * sc + 255));
            break;
        case kBlendDstAtop:
            // The target keeps the source coverage plus the part the opacity leaves alone. As sa
            // does not exceed o, that weight stays within 255; for a flagged source it is exactly
            // 255 and the target term passes through whole.
            r[c] = (d * (sa + 255 - o) + sc * M(sa, 255 - da) + 255) >> 8;
            break;
        case kBlendDstIn:
            // The factor moves from 255 at opacity 0 to the source alpha at full opacity. Source
            // alpha 100 at opacity 100 gives M(100, 100) + 155 = 195, and the alpha in the second
            // switch uses the same factor, so the colour hardly shifts.
            r[c] = M(d, M(S ? 255 : s[3], o) + 255 - o);
            break;
        case kBlendDstOut:
            r[c] = M(d, 255 - sa);
            break;
        case kBlendDst:
            r[c] = d;
            break;
        case kBlendDstOver: {
            const uint32_t p = uint32_t(sc * sa * (255 - da));
            r[c] = d + Q(p);
            break;
        }
        case kBlendSrcOver:
            // Both terms share one rounding. Source 200 at alpha 64 over black at alpha 128 gives
            // 13055 >> 8 = 50, and 255 * 50 / 160 = 79.7 comes back as 80.
            r[c] = (d * (255 - sa) + sc * sa + 255) >> 8;
            break;
        case kBlendExclusion: {
            // q turns negative once d passes 127, so the shifts are done on a signed int, where
            // they round down. White on white gives q = -16581375, which scales to -255 and takes
            // d exactly to 0; Q works on unsigned values and could not express this.
            const int p = sc * sa, q = p * 255 - p * 2 * d;
            r[c] = d + ((q + (q >> 7)) >> 16);
            break;
        }
        case kBlendGrainExtract: {
            // This mode ignores the opacity, so the source alpha is taken from the byte again and
            // not from sa. The clamped difference is then weighted by the product of both alphas,
            // which is also the result alpha, so either side being transparent leaves all four
            // bytes 0.
            const int as = S ? 255 : s[3], a = M(da, as);
            r[c] = M(std::clamp(d - M(sc, as) + 128, 0, 255), a);
            break;
        }
        case kBlendGrainMerge:
            r[c] = std::clamp(d + M(sc, sa) - 128, 0, 255);
            break;
        case kBlendHardLight: {
            const uint32_t p = uint32_t(sc * sa);
            // The two halves meet at source 128, and each is a sum over 65025 that is scaled once.
            // White on white gives 33162750 + 0 - 16581375 = 16581375, which Q turns into 254.
            // Neither bracketed factor goes below zero, because d does not exceed da.
            const uint32_t x = sc >= 128
                                   ? 255u * d * (255 + sa) + (255 + da - 2 * d) * p - 255u * da * sa
                                   : 255u * d * (255 - sa) + (255 + 2 * d - da) * p;
            r[c] = sa == 0 ? d : Q(x);
            break;
        }
        case kBlendInvertRgb: {
            // Negative when the inverted target, scaled by the source, is darker than the target
            // itself, hence signed shifts instead of Q. Target 100 under white at full alpha:
            // 3576375 scales to 54, giving 154 where variant 7 gives 155.
            const int x = sc * sa * (da - d) - 255 * d * sa;
            r[c] = d + ((x + (x >> 7)) >> 16);
            break;
        }
        case kBlendInvert:
            r[c] = ((da - 2 * d) * sa + 255 * d + 255) >> 8;
            break;
        case kBlendLighten: {
            const int sp = M(sc, sa);
            // Target 200 at alpha 128 with source 100 at alpha 64 gives 100 + 25 - min(13, 25) =
            // 112. Divided back by alpha 160 this is exactly 178.5, and rounding to even settles
            // on 178.
            r[c] = d + sp - std::min(M(sp, da), M(d, sa));
            break;
        }
        case kBlendLinearBurn:
            // The 255 comes off regardless of the alphas, so any pair whose weighted colours add
            // up to 255 or less ends black. Target 200 at alpha 128 has d = 100 and goes to 0 even
            // under a transparent source.
            r[c] = std::max(d + M(sc, sa) - 255, 0);
            break;
        case kBlendLinearDodge:
        case kBlendPlus:
            r[c] = std::min(d + M(sc, sa), 255);
            break;
        case kBlendMinus:
            r[c] = std::max(d - M(sc, sa), 0);
            break;
        case kBlendMultiply: {
            // The target's own share uses the raw product of alpha and opacity, while the source
            // term below uses the already rounded sa. Swapping in sa * 255 would shift some
            // results by a step when the opacity is below 255.
            const uint32_t w = 65025u - uint32_t((S ? 255 : s[3]) * o);
            r[c] = Q(d * w + uint32_t(sc * sa) * uint32_t(d + 255 - da));
            break;
        }
        case kBlendOverlay: {
            // The split compares 2 * d with da, so it follows the plain target colour, not its
            // weighted value. Target 200 with source 100 at full alpha sums to 12233625, which
            // scales to 188; variant 7 doubles a truncated product and gets 187.
            const uint32_t p = uint32_t(sc * sa), base = 255u * (255u * d + p);
            const uint32_t x = 2 * d > da
                                   ? base + p * da + 255u * d * sa - 2u * d * p - 255u * da * sa
                                   : base + 2u * d * p - p * da - 255u * d * sa;
            r[c] = Q(x);
            break;
        }
        case kBlendScreen:
            r[c] = d + Q(uint32_t((255 - d) * sc * sa));
            break;
        case kBlendSoftLight: {
            // A source of 128 or more lightens, the same split as the sign of v in variant 7. The
            // weight w carries da when lightening and d when darkening, so the darkening factor
            // lacks a cb that the polynomial has to include.
            const bool m = sc >= 128;
            const int tt = std::abs(2 * sc - 255), w = sa * (m ? da : d), p = w * tt;
            const float cb = float(d) / float(da == 0 ? 255 : da);
            const bool q = 4 * d > da;
            const float f =
                !m ? 1.0f - cb
                   : (q ? std::sqrt(cb) - cb : (cb * cb * 16.0f - cb * 12.0f + 3.0f) * cb);
            // The signed change is rounded once as a float and then added to 65025 * d, so it is a
            // step away from the target and not a full mix. Target 32 under white reaches about
            // 5.71 million and scales to 87, one below variant 7.
            const int k = int(std::nearbyint(f * float(m ? p : -p)));
            const uint32_t y = uint32_t(k + (T ? 0 : sa * sc * (255 - da)) + 65025 * d);
            r[c] = sa == 0 ? d : Q(y);
            break;
        }
        case kBlendSrcAtop:
            r[c] = (sc * M(da, sa) + d * (255 - sa) + 255) >> 8;
            break;
        case kBlendSrcIn: {
            // Variants 4 and 6 weight the target by its stored colour, and variant 5 has no target
            // share at all. Variant 0 at opacity 128 with target 10 at alpha 128 and source 200 at
            // alpha 64: 12 + 3 = 15, divided back by alpha 80 to give 48.
            const int k = o;
            if (variant == 1)
                r[c] = Q(uint32_t(sc * sa * da));
            else if (variant < 4)
                r[c] = Q(uint32_t(sc * sa * da)) + M(d, 255 - k);
            else if (variant == 5)
                r[c] = M(sc, sa);
            else
                r[c] = M(t[c], 255 - k) + M(sc, sa);
            break;
        }
        case kBlendSrcOut:
            // Under a flagged target the source has no uncovered area to show in, so what remains
            // is the target faded by the opacity. At opacity 128, colour 10 becomes 5 and alpha
            // 255 becomes 127, which divides back to 10.
            if (variant == 1)
                r[c] = M(M(sc, sa), 255 - da);
            else if (variant < 4)
                r[c] = (d * (255 - o) + M(sc, sa) * (255 - da) + 255) >> 8;
            else
                r[c] = M(t[c], 255 - o);
            break;
        case kBlendSrc:
            r[c] = M(sc, sa) + M(d, 255 - o);
            break;
        case kBlendXor:
            if (!T)
                r[c] = (d * (255 - sa) + sc * M(sa, 255 - da) + 255) >> 8;
            else
                r[c] = M(t[c], 255 - sa);
            break;
        }
    }
    // Replaces the default alpha for the modes that define their own. It runs after the channel
    // loop because ra is one value for the pixel and is the divisor for all three colours.
    switch (code) {
    case kBlendClear:
        ra = M(t[3], 255 - o);
        break;
    case kBlendContrast:
    case kBlendDst:
        ra = t[3];
        break;
    case kBlendDivide:
        // The same coverage as the default with the operands swapped, which can round differently:
        // target alpha 200 with source alpha 10 gives 203 by the default and 202 here. The linear
        // modes use this order too.
        ra = sa + M(255 - sa, da);
        break;
    case kBlendDstAtop:
        ra = sa + M(da, 255 - o);
        break;
    case kBlendDstIn:
        ra = M(t[3], M(S ? 255 : s[3], o) + 255 - o);
        break;
    case kBlendDstOut:
        ra = M(t[3], 255 - sa);
        break;
    case kBlendGrainExtract:
        ra = M(da, S ? 255 : s[3]);
        break;
    case kBlendHardLight:
    case kBlendSoftLight:
        // With no source weight the default already equals da. The case matters when a flagged
        // target stores something other than 255: then the stored byte is kept.
        ra = sa == 0 ? t[3] : ra;
        break;
    case kBlendLinearBurn:
    case kBlendLinearDodge:
        ra = sa + M(255 - sa, da);
        break;
    case kBlendPlus:
        ra = std::min(da + sa, 255);
        break;
    case kBlendSrcAtop:
        ra = t[3];
        break;
    case kBlendSrcIn:
        if (variant == 1)
            ra = M(da, sa);
        else if (variant < 4)
            ra = (da * (255 - o) + sa * da + 255) >> 8;
        else if (variant == 5)
            ra = sa;
        else
            ra = M(t[3], 255 - o) + sa;
        break;
    case kBlendSrcOut:
        if (variant == 1)
            ra = M(sa, 255 - da);
        else if (variant < 4)
            ra = (da * (255 - o) + sa * (255 - da) + 255) >> 8;
        else
            ra = M(t[3], 255 - o);
        break;
    case kBlendSrc:
        ra = sa + M(t[3], 255 - o);
        break;
    case kBlendXor:
        // For two unflagged opaque pixels the subtraction rounds to 510 - 509 = 1, so a faint
        // alpha of 1 survives. The flagged form gives 0 for the same pair, which is why variants 1
        // and 3 have a different row from 5 and 7.
        ra = T ? 255 - sa : sa + da - ((2 * sa * da + 255) >> 8);
        break;
    }
    // No division is needed, as r already holds plain colours. Four source-copying modes pass on
    // the source's stored alpha, even when it contradicts the opaque flag: 238 stays 238. The
    // others write 255.
    if (variant == 7)
        return {r[0], r[1], r[2],
                code == kBlendSrcOver || code == kBlendSrcAtop || code == kBlendSrcIn ||
                        code == kBlendSrc
                    ? s[3]
                    : 255};
    return {DivBack(r[0], ra), DivBack(r[1], ra), DivBack(r[2], ra), ra};
}

// Compares quads with the model on random pixels. The combinations passed over here are those
// where the blend leaves the target alone or fills with zeros, which the model does not describe
// in variant 7.
TEST(InPlaceSse2, QuadsEqualBodyModel) {
    PairGen gen;
    for (int code : kAllModes) {
        for (int variant = 0; variant < 8; ++variant) {
            const int cell = CellCode(code, variant);
            if (variant == 7 && (cell == kBlendDst || cell == kBlendDstOver ||
                                 cell == kBlendDstIn || cell == kBlendDstAtop))
                continue; // nothing drawn
            if ((cell == kBlendClear && (variant & 1)) ||
                ((cell == kBlendDstOut || cell == kBlendXor) && variant == 7) ||
                (cell == kBlendSrcOut && (variant == 5 || variant == 7)))
                continue; // zero fill, in the worked results
            for (int trial = 0; trial < 3000; ++trial) {
                // A width of four is exactly one quad, so no tail pixel with its other rounding
                // can slip into the comparison.
                Image t(4, 1), s(4, 1);
                for (int x = 0; x < 4; ++x) {
                    t.Set(x, 0, gen.Next(variant & 4));
                    s.Set(x, 0, gen.Next(variant & 2));
                }
                const int opacity = gen.Opacity();
                // The model needs the target as it was before the blend. The source is read back
                // afterwards, so the check also relies on the blend leaving s unchanged.
                const Image before = t;
                Blend(CPU_SSE2, code, variant, opacity, t, s);
                for (int x = 0; x < 4; ++x)
                    ASSERT_EQ(t.Get(x, 0),
                              BodyModel(cell, variant, before.Get(x, 0), s.Get(x, 0), opacity))
                        << "code " << code << " variant " << variant << " opacity " << opacity;
            }
        }
    }
}

// Every pair of target and source alpha in quads, for every mode and variant whose alphas are
// read: the body's result alpha Da + m(255 - Da, Sa') and its colours against the model.
TEST(InPlaceSse2, QuadsEqualBodyModelOnEveryAlphaPair) {
    PairGen gen;
    // Column x carries source alpha x, and the target below stores row number y as its alpha, so
    // one 256 by 256 blend meets each pair of alphas once. The width is a multiple of four and
    // leaves no tail.
    Image source(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            source.Set(x, y, {gen.Byte(), gen.Byte(), gen.Byte(), x});
    for (int code : kAllModes)
        for (int variant : {0, 1, 4, 5}) {
            const int cell = CellCode(code, variant);
            if (cell == kBlendClear && (variant & 1))
                continue; // zero fill
            Image t(256, 256);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    t.Set(x, y, {gen.Byte(), gen.Byte(), gen.Byte(), (variant & 4) ? 255 : y});
            // The 200 takes effect for variant 4; variants 1 and 5 are raised to 255 inside Blend.
            const int opacity = variant == 0 ? 77 : 200;
            const Image before = t;
            Image s = source;
            Blend(CPU_SSE2, code, variant, opacity, t, s);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    ASSERT_EQ(t.Get(x, y),
                              BodyModel(cell, variant, before.Get(x, y), source.Get(x, y), opacity))
                        << "code " << code << " variant " << variant << " Da " << y << " Sa " << x;
        }
}

// The mask members equal the scalar mask loops for every pair of mask value and target alpha at
// several opacities, in quads and in tails, at x offsets 0 to 3: the source's column gives the
// channel (and, in one pass, the alpha) the mask value comes from, the target's row its alpha.
TEST(InPlaceSse2, MaskMembersEqualScalarLoops) {
    // Three columns wider than the sources, so that offsets up to 3 still fit the whole source.
    // The uncovered columns are part of the comparison too and would show a stray write.
    Image target(259, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 259; ++x)
            target.Set(x, y, {(x * 5) % 256, (x + y) % 256, 17, y});
    std::vector<Image> sources(3, Image(256, 256));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The three sources separate the inputs: a grey ramp that is fully opaque, the same
            // ramp with scattered alphas, and unequal channels whose alpha equals the column. A
            // mix-up between channels or between colour and alpha shows in the third.
            sources[0].Set(x, y, {x, x, x, 255});
            sources[1].Set(x, y, {x, x, x, (x * 7 + y * 13) % 256});
            sources[2].Set(x, y, {(x * 3 + y) % 256, (x + y * 5) % 256, (x * 11) % 256, x});
        }
    for (const Image& source : sources)
        for (int sub = 0; sub <= 4; ++sub)
            for (int alpha = 0; alpha < 2; ++alpha)
                for (int invert = 0; invert < 2; ++invert)
                    for (int opacity : {0, 1, 100, 128, 254, 255})
                        for (int dx : {0, 1, 2, 3}) {
                            Image a = target, b = target, s = source;
                            {
                                // Each override has a block of its own, so the SSE2 one has ended
                                // before the scalar one begins and both runs start from the same
                                // surrounding state.
                                ScopedCpuFeatureOverride vec(CPU_SSE2);
                                BlendInPlace(0, 0, kBlendMask, sub, alpha, invert, opacity,
                                             a.View(), s.View(), dx, 0);
                            }
                            {
                                ScopedCpuFeatureOverride scalar(0);
                                BlendInPlace(0, 0, kBlendMask, sub, alpha, invert, opacity,
                                             b.View(), s.View(), dx, 0);
                            }
                            // Whole buffers are compared, so colours and untouched columns count
                            // as well as the alphas that the mask changes.
                            ASSERT_EQ(a.bytes, b.bytes)
                                << sub << alpha << invert << " " << opacity << " at " << dx;
                        }
    // Worked values in quads and tails: (sub-mode, alpha flag, invert flag, source, opacity, target
    // alpha, result alpha).
    struct MaskCase {
        int sub, alpha, invert;
        Px source;
        int opacity, targetAlpha, want;
    };
    // The first case scales alpha 200 by a mask value of 100: (20000 + 255) >> 8 = 79. The second
    // fades the mask by opacity: M(128, 128) + 127 = 191, and M(200, 191) = 150. The last has
    // opacity 0 and leaves 200 as it is.
    const MaskCase cases[] = {
        {1, 0, 0, {0, 0, 100, 255}, 255, 200, 79},
        {0, 0, 0, {128, 128, 128, 255}, 128, 200, 150},
        {0, 0, 0, {255, 255, 255, 0}, 255, 200, 200},
        {0, 0, 0, {0, 0, 0, 0}, 255, 200, 0},
        {0, 1, 0, {9, 99, 199, 0}, 255, 200, 200},
        {2, 1, 1, {9, 99, 199, 0}, 255, 200, 0},
        {4, 0, 1, {9, 99, 199, 255}, 255, 200, 0},
        {3, 1, 1, {255, 0, 0, 255}, 255, 0, 0},
        {0, 1, 1, {1, 2, 3, 4}, 0, 200, 200},
    };
    for (const MaskCase& c : cases) {
        Image t(5, 1, {1, 2, 3, c.targetAlpha}), s(5, 1, c.source);
        ScopedCpuFeatureOverride vec(CPU_SSE2);
        BlendInPlace(0, 0, kBlendMask, c.sub, c.alpha, c.invert, c.opacity, t.View(), s.View(), 0,
                     0);
        // All five pixels must agree, which covers the quad and the tail behind it, and the
        // colours 1, 2, 3 must survive because a mask changes the alpha alone.
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(t.Get(x, 0), (Px{1, 2, 3, c.want}))
                << c.sub << c.alpha << c.invert << " " << x;
    }
}

// Rows of any width start at any column: for every mode and variant, placements at x offsets -3 to
// 3 over rows of 0 to 13 overlapping pixels give the body model on the columns of the quads and the
// one-pixel result on the last width mod 4 columns, the same columns on every row, and leave every
// pixel outside the overlap as it was.
TEST(InPlaceSse2, UnalignedOffsetsAndWidths) {
    PairGen gen;
    for (int code : kAllModes)
        for (int variant = 0; variant < 8; ++variant) {
            const int cell = CellCode(code, variant);
            // In these cells the expected pixel is simply the old one, so neither the model nor
            // the one-pixel blend is consulted.
            const bool drawsNothing =
                variant == 7 && (cell == kBlendDst || cell == kBlendDstOver ||
                                 cell == kBlendDstIn || cell == kBlendDstAtop);
            for (int dx = -3; dx <= 3; ++dx)
                for (int width = 0; width <= 10; width += (width < 4 ? 1 : 3)) {
                    // For a negative dx the first -dx source columns fall to the left of the
                    // target, so the source is widened by that much and the overlap stays at width
                    // columns. With dx = -3 and width 7 the source has 10 columns.
                    const int sw = width + std::max(-dx, 0);
                    // The target gets dx spare columns on the left when dx is positive and two on
                    // the right, so a write beyond either end of the overlap is noticed.
                    Image t(std::max(dx, 0) + width + 2, 2), s(sw, 2);
                    for (int i = 0; i < t.w * 2; ++i)
                        t.Set(i % t.w, i / t.w, gen.Next(variant & 4));
                    for (int i = 0; i < s.w * 2; ++i)
                        s.Set(i % s.w, i / s.w, gen.Next(variant & 2));
                    const int opacity = gen.Opacity();
                    const Image before = t;
                    Blend(CPU_SSE2, code, variant, opacity, t, s, dx, 0);
                    // First overlapping column in the target and in the source. At least one of
                    // them is 0, depending on the sign of dx.
                    const int tx = std::max(dx, 0), sx = std::max(-dx, 0);
                    for (int y = 0; y < 2; ++y)
                        for (int x = 0; x < t.w; ++x) {
                            const int i = x - tx;
                            Px want = before.Get(x, y);
                            if (i >= 0 && i < width && !drawsNothing) {
                                // A one-pixel blend is a tail by itself and gives the expectation
                                // for the last columns. It is run for quad columns too, but its
                                // result is not used there.
                                Image one(1, 1, want), src(1, 1, s.Get(sx + i, y));
                                Blend(CPU_SSE2, code, variant, opacity, one, src);
                                // The product width / 4 * 4 is the number of columns covered by
                                // quads: 4 of 7, 8 of 10. Quads are counted from the first
                                // overlapping column, not from an aligned address, so dx must not
                                // move the border between body and tail.
                                want = i < width / 4 * 4 ? BodyModel(cell, variant, want,
                                                                     s.Get(sx + i, y), opacity)
                                                         : one.Get(0, 0);
                                // For these cells the body fills with zeros, alpha included, and
                                // the model's answer is replaced. In variant 7 the model would
                                // have returned an alpha of 255.
                                if (i < width / 4 * 4 &&
                                    ((cell == kBlendClear && (variant & 1)) ||
                                     ((cell == kBlendDstOut || cell == kBlendXor) &&
                                      variant == 7) ||
                                     (cell == kBlendSrcOut && (variant == 5 || variant == 7))))
                                    want = {0, 0, 0, 0};
                            }
                            ASSERT_EQ(t.Get(x, y), want)
                                << "code " << code << " variant " << variant << " dx " << dx
                                << " width " << width << " column " << x;
                        }
                }
        }
}

// An image blended onto an overlapping part of itself gives what blending from a copy gives, on the
// SSE2 path as on the scalar one.
TEST(InPlaceSse2, SelfOverlapEqualsBlendFromCopy) {
    // Blending an image onto itself risks reading pixels that were already written: with dx = 1, a
    // plain pass from left to right would feed each result into the next pixel. The expectation
    // comes from a separate copy of the source, so the in-place call has to behave as if the
    // source had been read first.
    ScopedCpuFeatureOverride vec(CPU_SSE2);
    PairGen gen;
    // The offsets move right, left, down, up and diagonally, so no single fixed order of rows or
    // columns satisfies them all; a zero shift puts each pixel onto itself. The shift of one pixel
    // overlaps within a single quad.
    for (auto [dx, dy] : {std::pair{1, 0}, {3, 1}, {0, 2}, {-1, -2}, {5, -1}, {0, 0}, {-4, 0}}) {
        // The step goes from 32 straight to 101, so the mask mode is reached only while kBlendMask
        // is 101. A change to its value, or a new mode after 32, needs this step adjusted.
        for (int code = 0; code <= kBlendMask; code += (code == 32 ? 69 : 1)) {
            for (int variant = 0; variant < 8; ++variant) {
                Image img(11, 6);
                for (int i = 0; i < 66; ++i)
                    img.Set(i % 11, i / 11, gen.Next(false));
                // Both copies must be made before either blend: copy stays the untouched source,
                // while expected receives the result.
                Image copy = img, expected = img;
                // BlendInPlace is called directly here and not through Blend, so the opacity has
                // to be raised to 255 for odd variants at this point.
                const int opacity = OpacityFor(variant, 180);
                BlendInPlace(variant & 4, variant & 2, code, 0, 1, 0, opacity, expected.View(),
                             copy.View(), dx, dy);
                const ImageView view = img.View();
                // One view serves as both target and source, so the two arguments share their
                // memory completely.
                BlendInPlace(variant & 4, variant & 2, code, 0, 1, 0, opacity, view, view, dx, dy);
                EXPECT_EQ(img.bytes, expected.bytes)
                    << code << " variant " << variant << " at " << dx << "," << dy;
            }
        }
    }
}

} // namespace
} // namespace qc::pixel
