/*
 * Checks the glitch row blenders and the six block-drawing loops on small in-memory pictures. The
 * first row test holds each vector version against its scalar twin on random pixels; the second
 * pins the scalar versions to hand-worked values, which makes them the reference for both. The
 * loop tests place a whole block on a target and check which pixels changed and how strong the
 * edges are. Pixels are 32-bit values with blue in the low byte and alpha in the high byte.
 */
#include "pixel/kernels/glitch/GlitchRowOps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pixel/compositor/modes/Src.h"
#include "pixel/kernels/glitch/Glitch.h"

namespace qc::pixel::glitch {
namespace {

uint32_t Px(int b, int g, int r, int a) {
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
uint8_t Byte(uint32_t p, int c) {
    return uint8_t(p >> (8 * c));
}

// A top-down picture of w x h pixels.
struct Pic {
    int32_t w, h;
    std::vector<uint32_t> px;
    Pic(int32_t w, int32_t h, uint32_t fill) : w(w), h(h), px(size_t(w) * h, fill) {}
    TargetView View() {
        return {reinterpret_cast<uint8_t*>(px.data()), uint32_t(w), uint32_t(h), w * 4};
    }
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(px.data()); }
};

struct Operator {
    const char* name;
    RowOp vector, scalar;
};
const Operator kOperators[] = {
    {"copy", &layer::BlendRowCopy, &layer::BlendRowCopyScalar},
    {"over", &BlendRowOver, &BlendRowOverScalar},
    {"add", &BlendRowAdd, &BlendRowAddScalar},
};

TEST(GlitchRowOps, VectorGroupsStayWithinTwoLevelsOfTheScalarTwin) {
    std::mt19937 rng(7);
    const uint32_t covs[] = {0, 1, 128, 254, 255};
    for (const Operator& op : kOperators) {
        // Lengths 1 to 17 give every remainder of a division by 4, 8 or 16, so full groups and
        // left-over pixels both get compared.
        for (uint32_t n = 1; n <= 17; ++n) {
            for (uint32_t cov : covs) {
                Pic src(int32_t(n), 1, 0), a(int32_t(n), 1, 0), b(int32_t(n), 1, 0);
                for (uint32_t i = 0; i < n; ++i) {
                    src.at(i, 0) = rng();
                    // Both destinations start from the same random pixel, so a later difference
                    // can come only from the two blend versions.
                    a.at(i, 0) = b.at(i, 0) = rng();
                }
                const RowWeights w{cov, cov, cov, cov};
                op.vector(a.View(), 0, 0, n, src.Data(), w);
                op.scalar(b.View(), 0, 0, n, src.Data(), w);
                for (uint32_t i = 0; i < n; ++i)
                    for (int c = 0; c < 4; ++c) {
                        const int d = int(Byte(a.at(i, 0), c)) - int(Byte(b.at(i, 0), c));
                        // A copy at full coverage has to match exactly, even for partly
                        // transparent source pixels; the other cases may differ by up to 2 per
                        // channel through rounding.
                        if (std::string(op.name) == "copy" && cov == 255)
                            EXPECT_EQ(d, 0) << op.name << " n " << n << " px " << i;
                        else
                            EXPECT_LE(std::abs(d), 2) << op.name << " n " << n << " cov " << cov;
                    }
            }
        }
    }
}

TEST(GlitchRowOps, PerPixelRules) {
    struct Case {
        const char* what;
        RowOp op;
        uint32_t src, dst, cov, expected;
    };
    // "copy premultiplies" scales each colour by alpha 128: 200 * 128 / 255 = 100.4, stored as
    // 100. "add saturates" reaches 100 + 200 = 300 in blue and stops at 255.
    const Case cases[] = {
        {"opaque copy reproduces", &layer::BlendRowCopyScalar, Px(10, 20, 30, 255), Px(1, 2, 3, 4),
         255, Px(10, 20, 30, 255)},
        {"opaque over replaces", &BlendRowOverScalar, Px(10, 20, 30, 255), Px(1, 2, 3, 4), 255,
         Px(10, 20, 30, 255)},
        {"copy premultiplies", &layer::BlendRowCopyScalar, Px(200, 100, 50, 128), Px(0, 0, 0, 0),
         255, Px(100, 50, 25, 128)},
        {"over at opacity 0", &BlendRowOverScalar, Px(200, 100, 50, 255), Px(1, 2, 3, 4), 0,
         Px(1, 2, 3, 4)},
        {"add at opacity 0", &BlendRowAddScalar, Px(200, 100, 50, 255), Px(1, 2, 3, 4), 0,
         Px(1, 2, 3, 4)},
        {"add saturates", &BlendRowAddScalar, Px(200, 100, 50, 255), Px(100, 200, 250, 10), 255,
         Px(255, 255, 255, 255)},
        {"add of transparent leaves", &BlendRowAddScalar, Px(200, 100, 50, 0), Px(1, 2, 3, 4), 255,
         Px(1, 2, 3, 4)},
        // p = (50, 25, 13), cov 128: p = (25, 13, 7), a' = 64; d_c = m(d, 191) + p; d_a = 100 +
        // 64 - m(100, 64)
        {"over half", &BlendRowOverScalar, Px(100, 50, 25, 128), Px(200, 100, 0, 100), 128,
         Px(175, 88, 7, 139)},
    };
    for (const Case& c : cases) {
        // Length 1 puts c.cov in second place among other weights, so reading the wrong one shows
        // in the result; length 6 uses one weight throughout.
        for (uint32_t n : {1u, 6u}) {
            Pic src(int32_t(n), 1, c.src), dst(int32_t(n), 1, c.dst);
            // A one-pixel row reads the last-pixel coverage only.
            const RowWeights w =
                n == 1 ? RowWeights{77, c.cov, 33, 0} : RowWeights{c.cov, c.cov, c.cov, c.cov};
            c.op(dst.View(), 0, 0, n, src.Data(), w);
            for (uint32_t i = 0; i < n; ++i)
                EXPECT_EQ(dst.at(i, 0), c.expected) << c.what << " n " << n << " px " << i;
        }
    }
}

using Loop = void (*)(const TargetView&, const uint8_t*, int32_t, double, double, int32_t, int32_t,
                      uint8_t, int32_t);
const Loop kLoops[] = {DrawBlockIntegerAdd,     DrawBlockFractionalAdd, DrawBlockIntegerOver,
                       DrawBlockFractionalOver, DrawBlockIntegerCopy,   DrawBlockFractionalCopy};

TEST(GlitchLoops, BlocksOutsideTheTargetDrawNothing) {
    Pic block(4, 3, Px(9, 9, 9, 255));
    // Each place puts the 4 x 3 block just past one side of the 16 x 8 target: at x = -4 its last
    // column is -1, at x = 16 its first column is one past the end. The fractional places lie up
    // to half a pixel farther out.
    const double places[][2] = {{-4, 0}, {-4.5, 1}, {0, -3}, {1.5, -3.25},
                                {16, 0}, {16.5, 2}, {0, 8},  {3.5, 8.5}};
    for (Loop loop : kLoops)
        for (const auto& p : places) {
            Pic target(16, 8, Px(1, 2, 3, 4));
            loop(target.View(), block.Data(), 16, p[0], p[1], 4, 3, 255, 0);
            for (uint32_t v : target.px)
                ASSERT_EQ(v, Px(1, 2, 3, 4)) << p[0] << ", " << p[1];
        }
}

TEST(GlitchLoops, OpaqueBlockAtIntegerPositionCopiesExactly) {
    Pic block(5, 3, 0);
    // Fifteen different pixels, so a shifted or swapped one is noticed.
    for (int i = 0; i < 15; ++i)
        block.px[i] = Px(i * 10, 255 - i, i, 255);
    for (Loop loop : {DrawBlockIntegerCopy, DrawBlockIntegerOver}) {
        Pic target(9, 6, Px(1, 2, 3, 4));
        loop(target.View(), block.Data(), 20, 2, 1, 5, 3, 255, 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(target.at(x + 2, y + 1), block.at(x, y));
        // The block covers columns 2 to 6; 1 and 7 are its direct neighbours and must keep the
        // fill.
        EXPECT_EQ(target.at(1, 1), Px(1, 2, 3, 4));
        EXPECT_EQ(target.at(7, 1), Px(1, 2, 3, 4));
    }
}

// The span 10.5 to 20.5 touches the eleven columns 10 to 20. Row 2 is the middle of the block's
// rows 1 to 3, away from its top and bottom edges.
TEST(GlitchLoops, HalfPixelBlockCoversElevenColumnsWithWeakEdges) {
    Pic block(10, 3, Px(200, 200, 200, 255));
    Pic target(32, 5, Px(0, 0, 0, 0));
    DrawBlockFractionalOver(target.View(), block.Data(), 40, 10.5, 1, 10, 3, 255, 0);
    EXPECT_EQ(target.at(9, 2), 0u);
    EXPECT_EQ(target.at(21, 2), 0u);
    for (int x = 11; x < 20; ++x)
        EXPECT_EQ(Byte(target.at(x, 2), 3), 255) << x;
    // First and last columns: half the alpha in the resampled row, half again as coverage.
    for (int x : {10, 20}) {
        // A quarter of 255 is about 64; the range 60 to 68 leaves room for rounding in both
        // halvings.
        EXPECT_GE(Byte(target.at(x, 2), 3), 60) << x;
        EXPECT_LE(Byte(target.at(x, 2), 3), 68) << x;
    }
}

} // namespace
} // namespace qc::pixel::glitch
