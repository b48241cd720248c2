// Porter-Duff modes of the compositor (clear, source, destination, destination over, in, out,
// atop, xor): worked rows of each operator by pixel class, and whole compositions through
// CompositeLayer on both SIMD paths, where every pixel the layer does not cover must stay.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/modes/Clear.h"
#include "pixel/compositor/modes/Dst.h"
#include "pixel/compositor/modes/DstAtop.h"
#include "pixel/compositor/modes/DstIn.h"
#include "pixel/compositor/modes/DstOut.h"
#include "pixel/compositor/modes/DstOver.h"
#include "pixel/compositor/modes/PorterDuffLanes.h"
#include "pixel/compositor/modes/Src.h"
#include "pixel/compositor/modes/SrcAtop.h"
#include "pixel/compositor/modes/SrcIn.h"
#include "pixel/compositor/modes/SrcOut.h"
#include "pixel/compositor/modes/Xor.h"
#include "pixel/core/CpuFeatures.h"

namespace qc::pixel {
namespace {

using Px = std::array<uint8_t, 4>; // B, G, R, A
using namespace layer;

// ---------------------------------------------------------------------------------------------
// Operators on one row: every source pixel and every target pixel alike, results by class.

struct RowCase {
    const char* what;
    RowOp op;
    uint32_t n;
    Px src, dst;
    uint32_t w1, w2, w3;
    Px first, block, tail, last; // block/tail unused when the row has none
};

std::vector<Px> RunRow(const RowCase& c) {
    std::vector<uint8_t> src(size_t(c.n) * 4 + 16), dst(size_t(c.n + 2) * 4);
    for (uint32_t i = 0; i < c.n; ++i)
        std::memcpy(&src[4 * i], c.src.data(), 4);
    for (uint32_t i = 0; i < c.n + 2; ++i)
        std::memcpy(&dst[4 * i], c.dst.data(), 4);
    // Pixel 0 of the buffer is a guard before the row, pixel n + 1 one after it.
    const TargetView view{dst.data(), c.n + 2, 1, int32_t(dst.size())};
    c.op(view, 1, 0, c.n, src.data(), RowWeights{c.w1, c.w2, c.w3, c.w3});
    std::vector<Px> out(c.n + 2);
    for (uint32_t i = 0; i < c.n + 2; ++i)
        std::memcpy(out[i].data(), &dst[4 * i], 4);
    return out;
}

std::string Show(const Px& p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
           ", " + std::to_string(p[3]) + ")";
}

TEST(PorterDuffRows, WorkedRowsByPixelClass) {
    const Px any{10, 20, 30, 40};
    const Px zero{0, 0, 0, 0};
    // clang-format off
    const RowCase cases[] = {
        // Clear, variant 0: edges scale the stored bytes, block and tail round-trip the colour.
        {"clear v0 at 128", clear::kOps[0].main, 8, any, {200, 100, 50, 255}, 128, 128, 128, {100, 50, 25, 127},
         {201, 100, 50, 127}, {200, 100, 50, 127}, {100, 50, 25, 127}},
        {"clear v0 at 255", clear::kOps[0].main, 8, any, {200, 100, 50, 255}, 255, 255, 255, zero, zero, zero, zero},
        {"clear v1/3 at 128", clear::kOps[3].main, 7, any, {200, 100, 50, 255}, 128, 255, 128, {100, 50, 25, 127},
         {100, 50, 25, 127}, {100, 50, 25, 127}, zero},
        // Source, variant 4: whatever the target, m(s, sa) over sa, divided back by class.
        {"source v4", src::kOps[4].main, 8, {100, 100, 100, 128}, any, 200, 200, 255, {50, 50, 50, 128},
         {100, 100, 100, 128}, {99, 99, 99, 128}, {50, 50, 50, 128}},
        // Source in at variant 5 writes the source alpha into the opaque target.
        {"source in v5, alpha 0", srcin::kOps[5].main, 7, {200, 100, 50, 0}, {10, 20, 30, 255}, 255, 255, 255, zero,
         zero, zero, zero},
        // Destination: a transparent pixel between the edges loses its colour.
        {"destination", dst::kOps[0].main, 7, any, {255, 255, 255, 0}, 0, 0, 0, {255, 255, 255, 0}, zero, zero,
         {255, 255, 255, 0}},
        {"destination, colour 1 at alpha 2", dst::kOps[4].main, 7, any, {1, 1, 1, 2}, 0, 0, 0, {1, 1, 1, 2},
         {128, 128, 128, 2}, {127, 127, 127, 2}, {1, 1, 1, 2}},
        {"destination over an opaque target", dstover::kOps[0].main, 7, {9, 99, 199, 130}, {200, 100, 50, 255}, 77, 200,
         128, {200, 100, 50, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        // Xor, second operator of variant 7: the interior to zero, edges by the source alpha.
        {"xor second 7", xorop::kOps[7].full, 7, {1, 2, 3, 255}, {200, 100, 50, 255}, 255, 255, 255, zero, zero, zero,
         zero},
        {"xor second 7, alpha 128", xorop::kOps[7].full, 7, {1, 2, 3, 128}, {200, 100, 50, 255}, 255, 255, 255,
         {100, 50, 25, 127}, zero, zero, {100, 50, 25, 127}},
        {"xor v3, alpha 0, weight 128", xorop::kOps[3].main, 7, {1, 2, 3, 0}, {200, 100, 50, 255}, 128, 255, 128,
         {100, 50, 25, 127}, {100, 50, 25, 127}, {100, 50, 25, 127}, {200, 100, 50, 255}},
        {"xor v4, alpha 0", xorop::kOps[4].main, 7, {1, 2, 3, 0}, {200, 200, 200, 100}, 255, 255, 255,
         {200, 200, 200, 100}, {201, 201, 201, 100}, {201, 201, 201, 100}, {200, 200, 200, 100}},
        {"xor v4, two opaque pixels", xorop::kOps[4].main, 7, {1, 2, 3, 255}, {200, 100, 50, 255}, 255, 255, 255,
         {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
        // Source in.
        {"source in v0", srcin::kOps[0].main, 7, {200, 100, 50, 128}, {10, 20, 30, 200}, 255, 255, 255,
         {79, 40, 20, 100}, {199, 99, 48, 100}, {201, 102, 51, 100}, {79, 40, 20, 100}},
        {"source in v4 at 128", srcin::kOps[4].main, 7, {200, 100, 50, 64}, {10, 20, 30, 255}, 255, 255, 128,
         {50, 25, 13, 64}, {73, 47, 36, 191}, {199, 99, 51, 64}, {50, 25, 13, 64}},
        {"source in v4 at 255", srcin::kOps[4].main, 7, {200, 100, 50, 64}, {10, 20, 30, 255}, 255, 255, 255,
         {50, 25, 13, 64}, {199, 100, 48, 64}, {199, 99, 51, 64}, {50, 25, 13, 64}},
        {"source in v1", srcin::kOps[1].main, 7, {200, 100, 50, 128}, {10, 20, 30, 77}, 0, 255, 128, {10, 20, 30, 77},
         {55, 35, 28, 103}, {55, 35, 28, 103}, {100, 50, 25, 128}},
        {"source in v3", srcin::kOps[3].main, 7, {200, 100, 50, 128}, {10, 20, 30, 255}, 255, 255, 128,
         {100, 50, 25, 128}, {105, 60, 40, 255}, {55, 35, 28, 191}, {100, 50, 25, 128}},
        {"source in scalar 5", srcin::kOps[5].narrow, 7, {200, 100, 50, 128}, {9, 8, 7, 255}, 1, 2, 3,
         {100, 50, 25, 128}, {100, 50, 25, 128}, {100, 50, 25, 128}, {100, 50, 25, 128}},
        // Destination in.
        {"destination in v0", dstin::kOps[0].main, 7, {1, 2, 3, 100}, {100, 150, 200, 255}, 200, 200, 200,
         {52, 78, 104, 133}, {101, 150, 200, 134}, {99, 149, 199, 133}, {52, 78, 104, 133}},
        {"destination in v1", dstin::kOps[1].main, 7, {1, 2, 3, 100}, {100, 150, 200, 255}, 255, 255, 200,
         {40, 59, 79, 100}, {53, 79, 105, 134}, {52, 78, 104, 133}, {40, 59, 79, 100}},
        {"destination in v3", dstin::kOps[3].main, 7, {1, 2, 3, 100}, {100, 150, 200, 255}, 254, 255, 254,
         {100, 150, 200, 255}, {100, 150, 200, 255}, {100, 150, 200, 255}, {40, 59, 79, 100}},
        // Source out.
        {"source out v1/3", srcout::kOps[1].main, 7, any, {100, 150, 200, 250}, 255, 0, 128, zero, {50, 75, 100, 125},
         {50, 75, 100, 125}, {100, 150, 200, 250}},
        {"source out v5/7", srcout::kOps[7].main, 7, any, {100, 150, 200, 250}, 255, 255, 100, zero, {61, 91, 122, 152},
         zero, zero},
        // Destination out.
        {"destination out v4/6", dstout::kOps[6].main, 7, {1, 2, 3, 255}, {100, 150, 200, 250}, 255, 255, 255, zero,
         zero, zero, zero},
        // Source atop.
        {"source atop v0", srcatop::kOps[0].main, 7, {10, 20, 30, 128}, {200, 100, 50, 0}, 255, 255, 255,
         {100, 50, 25, 0}, zero, zero, {100, 50, 25, 0}},
        // Destination atop.
        {"destination atop v3", dstatop::kOps[3].main, 7, {1, 2, 3, 100}, {100, 150, 200, 30}, 255, 255, 77,
         {40, 59, 79, 100}, {100, 150, 200, 255}, {83, 123, 164, 52}, {40, 59, 79, 100}},
        // Saturation where the formulas leave the range: destination over's edge with a stored
        // colour above the stored alpha, source blocks with a source alpha above the weight.
        {"destination over edge above 255", dstover::kOps[4].main, 7, {255, 255, 255, 128}, {255, 255, 255, 128}, 255,
         255, 255, {255, 255, 255, 192}, {254, 254, 254, 192}, {255, 255, 255, 192}, {255, 255, 255, 192}},
        {"source v5 block above 255", src::kOps[5].main, 7, {255, 255, 255, 255}, {255, 255, 255, 255}, 255, 255, 128,
         {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
        // ... and where only the composed t exceeds 255 before the weighting brings it back.
        {"destination atop weighted edge", dstatop::kOps[0].main, 2, {5, 31, 141, 213}, {108, 25, 234, 112}, 68, 68, 68,
         {104, 29, 241, 139}, {}, {}, {104, 29, 241, 139}},
        {"destination atop edge above 255", dstatop::kOps[4].main, 7, {255, 255, 255, 255}, {200, 200, 200, 0}, 255,
         255, 255, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    // clang-format on
    for (const RowCase& c : cases) {
        const auto out = RunRow(c);
        EXPECT_EQ(out.front(), c.dst) << c.what << ": pixel before the row written";
        EXPECT_EQ(out.back(), c.dst) << c.what << ": pixel after the row written";
        const uint32_t blocks = (c.n - 2) / 4;
        for (uint32_t i = 0; i < c.n; ++i) {
            const Px& want = i == 0            ? c.first
                             : i == c.n - 1    ? c.last
                             : i <= 4 * blocks ? c.block
                                               : c.tail;
            EXPECT_EQ(out[i + 1], want) << c.what << " pixel " << i << " " << Show(out[i + 1]);
        }
    }
}

TEST(PorterDuffRows, RowsOfZeroOrOnePixelComposeOnlyPixelXWithTheLastWeight) {
    // Clear of variant 1 scales by 255 - w: the last weight (128) must be the one applied.
    for (uint32_t n : {0u, 1u}) {
        const RowCase c{
            "clear v1", clear::kOps[1].main, n, {}, {200, 100, 50, 255}, 0, 128, 0, {}, {}, {}, {}};
        std::vector<uint8_t> dst(12);
        for (int i = 0; i < 3; ++i)
            std::memcpy(&dst[4 * size_t(i)], c.dst.data(), 4);
        const uint8_t src[16] = {};
        const TargetView view{dst.data(), 3, 1, 12};
        c.op(view, 1, 0, n, src, RowWeights{0, 128, 0, 0});
        EXPECT_EQ(Px({dst[4], dst[5], dst[6], dst[7]}), Px({100, 50, 25, 127})) << n;
        EXPECT_EQ(dst[0], 200);
        EXPECT_EQ(dst[8], 200);
    }
    // Destination writes nothing for rows of one or two pixels.
    for (uint32_t n : {0u, 1u, 2u}) {
        std::vector<uint8_t> dst(16, 77);
        const uint8_t src[16] = {};
        dst[3] = dst[7] = 100;
        const auto before = dst;
        dst::kOps[0].main(TargetView{dst.data(), 4, 1, 16}, 0, 0, n, src, RowWeights{});
        dst::kOps[0].narrow(TargetView{dst.data(), 4, 1, 16}, 0, 0, n, src, RowWeights{});
        EXPECT_EQ(dst, before) << n;
    }
}

TEST(PorterDuffRows, WeightedCopyAgreesWithItsScalarTwinAtFullWeight) {
    // The copy rule of the effect kernels: the premultiplied source, or a mix by the weight.
    std::vector<uint8_t> src(4 * 9), a(4 * 9), b;
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = uint8_t(37 * i + 11);
        a[i] = uint8_t(91 * i + 5);
    }
    b = a;
    const TargetView va{a.data(), 9, 1, 36}, vb{b.data(), 9, 1, 36};
    BlendRowCopy(va, 0, 0, 9, src.data(), RowWeights{255, 255, 255, 255});
    BlendRowCopyScalar(vb, 0, 0, 9, src.data(), RowWeights{255, 255, 255, 255});
    EXPECT_EQ(a, b);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(a[4 * i + 3], src[4 * i + 3]);
        EXPECT_EQ(a[4 * i], (src[4 * i] * src[4 * i + 3] + 255) >> 8);
    }
    // Below full weight the blocks weight the source alpha first and may differ; the
    // per-pixel rule mixes every byte, alpha included.
    std::vector<uint8_t> one{10, 20, 30, 40}, s1{200, 100, 50, 255};
    BlendRowCopyScalar(TargetView{one.data(), 1, 1, 4}, 0, 0, 1, s1.data(),
                       RowWeights{0, 128, 0, 0});
    EXPECT_EQ(one, (std::vector<uint8_t>{105, 60, 40, 148}));
}

// ---------------------------------------------------------------------------------------------
// Whole compositions.

struct Image {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    Image(int32_t w_, int32_t h_, Px fill) : w(w_), h(h_), px(size_t(w_) * h_ * 4) {
        for (size_t i = 0; i < px.size(); i += 4)
            std::memcpy(&px[i], fill.data(), 4);
    }
    Px At(int32_t x, int32_t y) const {
        Px p;
        std::memcpy(p.data(), &px[(size_t(y) * w + x) * 4], 4);
        return p;
    }
    void Set(int32_t x, int32_t y, Px p) { std::memcpy(&px[(size_t(y) * w + x) * 4], p.data(), 4); }
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Px p) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                Set(x, y, p);
    }
};

void Compose(Image& t, bool tOpaque, const Image& s, bool sOpaque, double x, double y, int32_t code,
             int32_t opacity, uint32_t features) {
    CompositeLayer({t.px.data(), t.w, t.h, t.w * 4}, {s.px.data(), s.w, s.h, s.w * 4},
                   {x, y, tOpaque, sOpaque, code, 0, false, false, opacity, features});
}

// Composes on the SSE2 and the SSSE3 path (the same bytes) and compares every target pixel.
void ExpectComposition(const char* what, const Image& target, bool tOpaque, const Image& source,
                       bool sOpaque, double x, double y, int32_t code, int32_t opacity,
                       const Image& expected) {
    for (uint32_t features : {uint32_t(CPU_SSE2), uint32_t(CPU_SSE2 | CPU_SSSE3)}) {
        Image t = target;
        Compose(t, tOpaque, source, sOpaque, x, y, code, opacity, features);
        for (int32_t yy = 0; yy < t.h; ++yy)
            for (int32_t xx = 0; xx < t.w; ++xx)
                ASSERT_EQ(t.At(xx, yy), expected.At(xx, yy))
                    << what << " features " << features << " at (" << xx << ", " << yy << ") "
                    << Show(t.At(xx, yy));
    }
}

const Px kWhite{255, 255, 255, 255};
const Px kZero{0, 0, 0, 0};

TEST(PorterDuffCompose, ClearAndDestinationAtopAtVariant7) {
    const Px tPx{40, 80, 120, 255};
    const Image target(16, 10, tPx), source(9, 4, {1, 2, 3, 255});
    {
        Image e = target;
        e.Fill(2, 2, 10, 5, kZero);
        ExpectComposition("clear (2, 2)", target, true, source, true, 2, 2, 0, 255, e);
    }
    {
        Image e = target;
        e.Fill(2, 2, 11, 6, kZero);
        ExpectComposition("clear (2.25, 2.75)", target, true, source, true, 2.25, 2.75, 0, 255, e);
    }
    {
        // The layer covers columns 2 to 10 (x integral) and rows 2 to 6: column 11 stays.
        Image e = target;
        e.Fill(2, 2, 10, 6, kZero);
        ExpectComposition("clear (2, 2.5)", target, true, source, true, 2, 2.5, 0, 255, e);
    }
    {
        Image e = target;
        e.Fill(14, 8, 15, 9, kZero);
        ExpectComposition("clear (14, 8)", target, true, source, true, 14, 8, 0, 255, e);
    }
    ExpectComposition("destination atop (2, 2)", target, true, source, true, 2, 2, 10, 255, target);
    {
        auto faded = [&](uint8_t a) {
            auto m = [&](uint8_t c) { return uint8_t((c * a + 255) >> 8); };
            return Px{m(tPx[0]), m(tPx[1]), m(tPx[2]), a};
        };
        Image e = target;
        for (int32_t y = 3; y <= 5; ++y) {
            e.Set(2, y, faded(191));
            e.Set(11, y, faded(64));
        }
        e.Set(2, 2, faded(47));
        e.Set(11, 2, faded(15));
        e.Set(2, 6, faded(191));
        e.Set(11, 6, faded(63));
        ExpectComposition("destination atop (2.25, 2.75)", target, true, source, true, 2.25, 2.75,
                          10, 255, e);
        // A source 3 wide: the rows between have fewer than four columns; the inner pixels of
        // the first and the last row are single pixels taking the row's coverage.
        Image n = target;
        for (int32_t y = 3; y <= 5; ++y) {
            n.Set(2, y, faded(191));
            n.Set(5, y, faded(64));
        }
        n.Set(2, 2, faded(47));
        n.Set(3, 2, faded(64));
        n.Set(4, 2, faded(64));
        n.Set(5, 2, faded(15));
        n.Set(2, 6, faded(191));
        n.Set(3, 6, faded(191));
        n.Set(4, 6, faded(191));
        n.Set(5, 6, faded(63));
        ExpectComposition("destination atop, 3 wide", target, true, Image(3, 4, {1, 2, 3, 255}),
                          true, 2.25, 2.75, 10, 255, n);
        // Cut by the right edge: the last pixel handed in the rows between is an inner pixel
        // of alpha 255 and keeps its bytes.
        Image r = target;
        Compose(r, true, source, true, 10.25, 2.75, 10, 255, CPU_SSE2);
        for (int32_t y = 0; y < r.h; ++y) {
            for (int32_t x = 0; x < r.w; ++x) {
                const bool changed =
                    (y >= 3 && y <= 5 && x == 10) || ((y == 2 || y == 6) && x >= 10);
                if (!changed) {
                    EXPECT_EQ(r.At(x, y), tPx) << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(r.At(10, 4), faded(191));
    }
}

TEST(PorterDuffCompose, FullOpacityOverOpaqueTargetsAtHalfARow) {
    // A 6 x 1 white layer at (0, 0.5) over white: rows 0 and 1 get buffer alphas 127 and 128
    // (127 at the first pixel of row 1); column 6 and row 2 are outside the layer and stay.
    const Image target(8, 3, kWhite), source(6, 1, kWhite);
    const Px p7F{0x7F, 0x7F, 0x7F, 0x7F}, p80{0x80, 0x80, 0x80, 0x80}, pFE{0xFE, 0xFE, 0xFE, 0xFE};
    {
        Image e = target;
        e.Set(0, 0, kZero);
        e.Fill(1, 0, 4, 0, p7F);
        e.Set(5, 0, kZero);
        e.Set(0, 1, kZero);
        e.Fill(1, 1, 4, 1, p80);
        e.Set(5, 1, kZero);
        ExpectComposition("source out", target, true, source, true, 0, 0.5, 7, 255, e);
    }
    {
        Image e = target;
        e.Fill(0, 0, 5, 0, p80);
        e.Set(0, 1, p80);
        e.Fill(1, 1, 5, 1, p7F);
        ExpectComposition("xor", target, true, source, true, 0, 0.5, 11, 255, e);
    }
    for (int32_t code : {1, 5}) {
        // The block sums of row 1 (128 + 128) saturate at 255.
        Image e = target;
        e.Set(0, 0, p7F);
        e.Fill(1, 0, 4, 0, pFE);
        e.Set(5, 0, p7F);
        e.Set(0, 1, p7F);
        e.Fill(1, 1, 4, 1, kWhite);
        e.Set(5, 1, p80);
        ExpectComposition(code == 1 ? "source" : "source in", target, true, source, true, 0, 0.5,
                          code, 255, e);
    }
}

TEST(PorterDuffCompose, PixelsBesideTheLayerStayAtAnIntegralAxis) {
    const Px tPx{30, 60, 90, 255};
    for (int32_t code : {1, 5, 7, 11}) {
        // 5 x 3 at x = 1, y = 0.5: column 6 lies right of the layer.
        Image t(9, 6, tPx);
        Compose(t, true, Image(5, 3, {9, 9, 9, 255}), true, 1, 0.5, code, 255, CPU_SSE2);
        for (int32_t y = 0; y < 6; ++y)
            EXPECT_EQ(t.At(6, y), tPx) << code << " row " << y;
        // 6 x 2 at x = 0.5, y = 1: row 3 lies below the layer.
        Image u(9, 5, tPx);
        Compose(u, true, Image(6, 2, {9, 9, 9, 255}), true, 0.5, 1, code, 255, CPU_SSE2);
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(u.At(x, 3), tPx) << code << " column " << x;
    }
}

TEST(PorterDuffCompose, SourceAndXorForSourcesWithAlpha) {
    {
        // Variant 5: the premultiplied source replaces the target.
        Image e(6, 3, {1, 2, 3, 255});
        const Image target = e, source(4, 2, {200, 100, 50, 128});
        e.Fill(1, 1, 4, 2, {100, 50, 25, 128});
        ExpectComposition("source v5", target, true, source, false, 1, 1, 1, 255, e);
    }
    {
        // Variant 4: two opaque pixels give alpha 1.
        Image e(6, 3, {200, 100, 50, 255});
        const Image target = e, source(6, 3, {9, 9, 9, 255});
        e.Fill(0, 0, 5, 2, {0, 0, 0, 1});
        ExpectComposition("xor v4", target, false, source, false, 0, 0, 11, 255, e);
    }
    {
        // Variant 0, opacity 128 over transparent black: edges unweighed by the target alpha,
        // blocks rounded to nearest, the narrow rows after the first one at a time.
        const Image target(8, 2, kZero), wide(8, 1, {200, 100, 50, 255}),
            narrow(3, 2, {200, 100, 50, 255});
        Image e = target;
        e.Set(0, 0, {100, 50, 25, 128});
        e.Fill(1, 0, 4, 0, {199, 100, 50, 128});
        e.Fill(5, 0, 6, 0, {199, 99, 49, 128});
        e.Set(7, 0, {100, 50, 25, 128});
        ExpectComposition("source v0 wide", target, false, wide, false, 0, 0, 1, 128, e);
        Image f = target;
        f.Set(0, 0, {100, 50, 25, 128});
        f.Set(1, 0, {199, 99, 49, 128});
        f.Set(2, 0, {100, 50, 25, 128});
        f.Set(0, 1, {100, 50, 25, 128});
        f.Set(1, 1, {199, 99, 49, 128});
        f.Set(2, 1, {100, 50, 25, 128});
        ExpectComposition("source v0 narrow", target, false, narrow, false, 0, 0, 1, 128, f);
    }
}

TEST(PorterDuffCompose, DestinationModesOnOpaqueSources) {
    const Image white9(9, 2, kWhite);
    for (int32_t code : {2, 4}) {
        // Opaque targets: the no-blend member, every byte unchanged, on every kind and opacity.
        Image t(12, 5, {7, 8, 9, 100});
        for (double x : {1.0, 1.5})
            for (int32_t op : {255, 128})
                ExpectComposition(code == 2 ? "dst, opaque target" : "dst over, opaque target", t,
                                  true, white9, true, x, 1.25, code, op, t);
        for (int32_t slot = 4; slot < 32; slot += 8) // variants 1, 3, 5, 7
            EXPECT_EQ(SimdMember(slot, code).ops->main, &NoBlendRow) << code << " " << slot;
    }
    {
        // Destination over, variant 6: white under transparent black.
        const Image target(9, 2, kZero);
        Image e = target;
        e.Fill(0, 0, 8, 1, kWhite);
        e.Fill(1, 0, 4, 1, {254, 254, 254, 255});
        ExpectComposition("dst over v6", target, false, white9, true, 0, 0, 4, 255, e);
    }
    {
        // Variant 2 at 128: the edges keep the stored (unweighed) target colour; blocks 253.
        const Image target(12, 1, kZero), white10(10, 1, kWhite);
        Image e = target;
        e.Set(0, 0, {128, 128, 128, 128});
        e.Fill(1, 0, 8, 0, {253, 253, 253, 128});
        e.Set(9, 0, {128, 128, 128, 128});
        ExpectComposition("dst over v2", target, false, white10, true, 0, 0, 4, 128, e);
    }
    {
        // Destination: round trip of the pixels between the edges, nothing else.
        const Image target(7, 1, {200, 200, 200, 100}), src5(5, 1, kWhite);
        Image e = target;
        e.Fill(2, 0, 4, 0, {201, 201, 201, 100});
        ExpectComposition("dst", target, false, src5, true, 1, 0, 2, 255, e);
        ExpectComposition("dst, opacity 100", target, false, src5, true, 1, 0, 2, 100, e);
        const Image one(1, 3, kWhite);
        ExpectComposition("dst, one column", target, false, one, true, 3, 0, 2, 255, target);
    }
}

TEST(PorterDuffCompose, DestinationInAndOutOnOpaqueSources) {
    const Image source(6, 3, {1, 2, 3, 255});
    const Image opaqueT(8, 4, {200, 100, 50, 255});
    ExpectComposition("dst in v7", opaqueT, true, source, true, 1, 1, 6, 255, opaqueT);
    ExpectComposition("dst in v3", opaqueT, true, source, true, 1.5, 0.25, 6, 77, opaqueT);
    {
        Image e = opaqueT;
        e.Fill(1, 1, 6, 3, kZero);
        ExpectComposition("dst out v7", opaqueT, true, source, true, 1, 1, 8, 255, e);
        Image t6(8, 4, {200, 100, 50, 99});
        Image e6 = t6;
        e6.Fill(1, 1, 6, 3, kZero);
        ExpectComposition("dst out v6", t6, false, source, true, 1, 1, 8, 255, e6);
        Image e3 = opaqueT;
        e3.Fill(1, 1, 6, 3, {100, 50, 25, 127});
        ExpectComposition("dst out v3", opaqueT, true, source, true, 1, 1, 8, 128, e3);
    }
    {
        // Variant 2 at 128, alpha 200: blocks round to nearest, tail pixels truncate.
        const Image t(8, 1, {200, 100, 50, 200}), s8(8, 1, {1, 2, 3, 255});
        Image e = t;
        e.Set(0, 0, {100, 50, 25, 100});
        e.Fill(1, 0, 4, 0, {199, 102, 51, 100});
        e.Fill(5, 0, 6, 0, {198, 102, 51, 100});
        e.Set(7, 0, {100, 50, 25, 100});
        ExpectComposition("dst out v2", t, false, s8, true, 0, 0, 8, 128, e);
        const Image ti(7, 1, {200, 200, 200, 100}), s7(7, 1, {1, 2, 3, 255});
        Image ei = ti;
        ei.Fill(1, 0, 5, 0, {201, 201, 201, 100});
        ExpectComposition("dst in v2", ti, false, s7, true, 0, 0, 6, 128, ei);
    }
}

TEST(PorterDuffCompose, PathsAgreeAndNothingOutsideTheLayerChanges) {
    // Random images for every code and variant at integral, fractional and half-integral
    // positions: SSE2 and SSSE3 give the same bytes, and every pixel outside the columns and rows
    // the layer covers (floor(x) .. ceil(x + w) - 1) keeps its bytes.
    std::mt19937 rng(99);
    auto randomImage = [&](int32_t w, int32_t h, bool opaque) {
        Image im(w, h, kZero);
        for (auto& b : im.px)
            b = uint8_t(rng());
        if (opaque)
            for (size_t i = 3; i < im.px.size(); i += 4)
                im.px[i] = 255;
        return im;
    };
    struct Pos {
        double x, y;
    };
    const Pos positions[] = {{3, 2}, {3.25, 2.5}, {3, 2.75}, {2.5, 2}, {-1.5, -0.25}, {9.75, 6.5}};
    for (int32_t code : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11})
        for (int v = 0; v < 8; ++v)
            for (const Pos& p : positions) {
                const bool tOpaque = v & 1, sOpaque = v & 2;
                const int32_t opacity = v & 4 ? 255 : 140;
                const Image target = randomImage(14, 10, tOpaque);
                const Image layer = randomImage(7, 5, sOpaque);
                Image a = target, b = target;
                Compose(a, tOpaque, layer, sOpaque, p.x, p.y, code, opacity, CPU_SSE2);
                Compose(b, tOpaque, layer, sOpaque, p.x, p.y, code, opacity, CPU_SSE2 | CPU_SSSE3);
                ASSERT_EQ(a.px, b.px) << code << " v" << v << " (" << p.x << ", " << p.y << ")";
                const int32_t x0 = int32_t(std::floor(p.x)), y0 = int32_t(std::floor(p.y));
                const int32_t x1 = int32_t(std::ceil(p.x + layer.w)) - 1;
                const int32_t y1 = int32_t(std::ceil(p.y + layer.h)) - 1;
                for (int32_t y = 0; y < target.h; ++y) {
                    for (int32_t x = 0; x < target.w; ++x) {
                        if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                            continue;
                        ASSERT_EQ(a.At(x, y), target.At(x, y))
                            << code << " v" << v << " (" << p.x << ", " << p.y << ") at " << x
                            << ", " << y;
                    }
                }
            }
}

TEST(PorterDuffCompose, WithoutSse2DestinationRoundTripsOpaqueTargetsToo) {
    // The path without SSE2 runs the scalar operator of variant 0 for every variant.
    const Image target(7, 1, {200, 200, 200, 100}), src5(5, 1, kWhite);
    Image e = target;
    e.Fill(2, 0, 4, 0, {201, 201, 201, 100});
    Image t = target;
    Compose(t, true, src5, true, 1, 0, 2, 255, 0);
    EXPECT_EQ(t.px, e.px);
}

TEST(PorterDuffDispatch, EveryPorterDuffCodeReachesItsOwnOperators) {
    for (int32_t code : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}) {
        for (int32_t slot = 0; slot < 32; ++slot) {
            const LayerMember& m = SimdMember(slot, code);
            EXPECT_NE(m.ops, SimdMember(slot, 3).ops) << code << " " << slot;
            EXPECT_NE(m.ops->main, nullptr) << code << " " << slot;
        }
        EXPECT_EQ(ScalarLayerMember(code).ops, kModeLayout[size_t(code)].scalar) << code;
    }
}

TEST(PorterDuffDispatch, DestinationMembersServeSeveralSlots) {
    // Destination of variants 4 to 7 runs the member of variant v - 4; destination over on
    // opaque targets runs destination's member of variant 1 or 3.
    for (int32_t slot = 0; slot < 32; ++slot) {
        const int32_t v = slot / 4;
        const LayerMember& d = SimdMember(slot, 2);
        EXPECT_EQ(d.code, 2);
        EXPECT_EQ(d.variant, v & 3) << slot;
        EXPECT_EQ(d.ops, SimdMember(slot & ~16, 2).ops) << slot;
        const LayerMember& o = SimdMember(slot, 4);
        EXPECT_EQ(o.code, v & 1 ? 2 : 4) << slot;
        EXPECT_EQ(o.variant, v & 1 ? v & 3 : v) << slot;
    }
}

// The lane form of the three-byte product q(s * Y) against Q65025 for every byte s and every
// 16-bit Y.
TEST(PorterDuffLanes, TripleProductForEveryByteAndSixteenBitFactor) {
    int wrong = 0;
    for (uint32_t s = 0; s < 256; ++s) {
        for (uint32_t y0 = 0; y0 < 65536; y0 += 8) {
            const __m128i Y =
                _mm_add_epi16(_mm_set1_epi16(int16_t(y0)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
            alignas(16) uint16_t out[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(out),
                            pd::lanes::Q3(_mm_set1_epi16(int16_t(s)), Y));
            for (uint32_t i = 0; i < 8; ++i)
                if (out[i] != Q65025(s * (y0 + i)) && ++wrong <= 5)
                    ADD_FAILURE() << "s " << s << " Y " << y0 + i << ": " << out[i];
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace qc::pixel
