#include <gtest/gtest.h>

#include <vector>

#include "pixel/core/StripeExecutor.h"
#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/transition/AlphaTransitions.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

Images Picture(int w, int h, double opacity = 1.0) {
    Images im(w, h, opacity);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.src(x, y) = Pixel(x & 255, y & 255, 33, 200 + (x * 3 + y) % 56);
    return im;
}

// Pixel (j, i) with row i counted from the lowest address (the bottom row of the test images).
uint32_t Src(Images& im, int j, int i) {
    return im.src(j, im.height - 1 - i);
}
uint32_t Dst(Images& im, int j, int i) {
    return im.dst(j, im.height - 1 - i);
}
uint32_t WithA(uint32_t p, int a) {
    return (p & 0xFFFFFFu) | uint32_t(a) << 24;
}

TEST(ChessTransition, HalfTurnClearsOddCellsAndPartialCellsLieAtTheHighRows) {
    // 7 rows with cells 3 high: rows 6 is a partial cell (the highest addresses).
    Images im = Picture(10, 7);
    ChessTransition32(&kOff, im.params, 0, 0.5, 4, 3);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 10; ++j) {
            const bool odd = (j / 4 + i / 3) % 2 == 1;
            EXPECT_EQ(Dst(im, j, i), odd ? WithA(Src(im, j, i), 0) : Src(im, j, i)) << j << i;
        }
    // Second half at y = 0.75: e = 49152, even cells A * 16384 >> 15; reversed progress 0.25.
    Images b = Picture(4, 4);
    ChessTransition32(&kOff, b.params, 1, 0.25, 2, 2);
    EXPECT_EQ(Dst(b, 0, 0), WithA(Src(b, 0, 0), A(Src(b, 0, 0)) / 2));
    EXPECT_EQ(Dst(b, 1, 1), WithA(Src(b, 1, 1), A(Src(b, 1, 1)) / 2));
    EXPECT_EQ(Dst(b, 2, 0) >> 24, 0u);
    // Ends and bad progress: y = 0 copies, y = 1 (or beyond, or NaN reversed) clears alpha.
    Images c = Picture(5, 5);
    ChessTransition32(&kOff, c.params, 0, -3.0, 0, 1);
    EXPECT_EQ(c.target, c.source);
    ChessTransition32(&kOff, c.params, 0, 7.0, 0, 1);
    for (uint32_t p : c.target)
        EXPECT_EQ(p >> 24, 0u);
}

TEST(FadeFXTransition, ZonesPatternsAndRamps) {
    // Cell size 2: column 1 maps to zone 8, clamped to 7. Type 7's pattern row 0 is all ones,
    // rows 1..3 zeros: at z = 0.5 (y = 0.5) entries 1 get r1 = 0 and entries 0 keep alpha.
    Images im = Picture(4, 4);
    FadeFXTransition32(&kOff, im.params, 0, 0.5, 2, 2, 7);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Row zone: row 0 of a cell is zone 0 (ones), row 1 zone 7 (zeros).
            const bool one = i % 2 == 0;
            EXPECT_EQ(Dst(im, j, i), one ? WithA(Src(im, j, i), 0) : Src(im, j, i)) << j << i;
        }
    // Types 0, 2 and 14 share the first pattern: entry [7][7] is 0, [0][0] is 1, [0][4] is 1.
    for (int type : {0, 2, 14}) {
        Images a = Picture(16, 16);
        FadeFXTransition32(&kOff, a.params, 0, 0.5, 8, 8, type);
        EXPECT_EQ(A(Dst(a, 0, 0)), 0) << type;
        EXPECT_EQ(A(Dst(a, 4, 0)), 0) << type;
        EXPECT_EQ(Dst(a, 7, 7), Src(a, 7, 7)) << type;
        EXPECT_EQ(Dst(a, 1, 0), Src(a, 1, 0)) << type;
    }
    // Quarter turn: r0 = 1 (kept), r1 = 0.5 x 2^24: A * 2^23 >> 24.
    Images q = Picture(8, 8);
    FadeFXTransition32(&kOff, q.params, 0, 0.25, 8, 8, 2);
    EXPECT_EQ(A(Dst(q, 0, 0)), A(Src(q, 0, 0)) / 2);
    EXPECT_EQ(Dst(q, 1, 1), Src(q, 1, 1));
}

TEST(PageTurnGrid, FoldsEachCellOverItsCorner) {
    // t = 0 on a picture of one cell: types 5..7 turn only the corner pixel away.
    Images im = Picture(6, 5);
    PageTurnGrid32(&kOff, im.params, 0, 0.0, 6, 5, 6);
    EXPECT_EQ(Dst(im, 0, 0), 0u);
    EXPECT_EQ(Dst(im, 1, 0), Src(im, 1, 0));
    // t = 1 turns everything away; reversed, t = 0 again.
    PageTurnGrid32(&kOff, im.params, 1, 0.0, 6, 5, 7);
    for (uint32_t p : im.target)
        EXPECT_EQ(p, 0u);
    // Type 8 at A = 1 (t = 1/7) with 4 x 4 cells: g + m >= 6 turned away; the flap pixels (2, 2),
    // (2, 3), (3, 2) show the source 2, 1, 1 steps further on both axes (neighbouring cells).
    Images b = Picture(8, 8);
    PageTurnGrid32(&kOff, b.params, 0, 1.0 / 7 + 1e-9, 4, 4, 8);
    EXPECT_EQ(Dst(b, 3, 3), 0u);
    EXPECT_EQ(Dst(b, 2, 2), Src(b, 4, 4)); // (j, i) = (m, g)
    EXPECT_EQ(Dst(b, 3, 2), Src(b, 4, 3));
    EXPECT_EQ(Dst(b, 2, 3), Src(b, 3, 4));
    EXPECT_EQ(Dst(b, 1, 1), Src(b, 1, 1));
    // In the top-right cell the mirror leaves the picture: transparent.
    EXPECT_EQ(Dst(b, 6, 6), 0u);
    // Opacity one half halves every copied alpha; types outside 5..8 clear.
    Images h = Picture(4, 4, 0.5);
    PageTurnGrid32(&kOff, h.params, 0, 0.0, 4, 4, 6);
    EXPECT_EQ(Dst(h, 3, 3), WithA(Src(h, 3, 3), A(Src(h, 3, 3)) / 2));
    for (int type : {4, 9}) {
        PageTurnGrid32(&kOff, h.params, 0, 0.3, 4, 4, type);
        for (uint32_t p : h.target)
            EXPECT_EQ(p, 0u);
    }
}

TEST(TransparencyKernel, ScalesAlphaStripedOrNot) {
    Images full = Picture(9, 6, 1.0);
    EXPECT_EQ(TransparencyKernel32(&kOff, full.params), 0);
    EXPECT_EQ(full.target, full.source);
    Images half(3, 2, 0.5);
    half.fill(Pixel(1, 2, 3, 255));
    TransparencyKernel32(&kOff, half.params);
    EXPECT_EQ(half.dst(0, 0), Pixel(1, 2, 3, 127));
    // In place.
    Images inPlace(3, 2, 0.5);
    inPlace.fill(Pixel(1, 2, 3, 255));
    inPlace.params.target = inPlace.params.source;
    TransparencyKernel32(&kOff, inPlace.params);
    EXPECT_EQ(inPlace.src(2, 1), Pixel(1, 2, 3, 127));
    // Striped on the workers equals the calling thread alone.
    CStripeExecutor::GetInstance()->StartWorkers(3);
    Images a = BigRamp(0.3), b = BigRamp(0.3);
    TransparencyKernel32(&kOn, a.params);
    TransparencyKernel32(&kOff, b.params);
    EXPECT_EQ(a.target, b.target);
    EXPECT_NE(a.target, a.source);
}

} // namespace
} // namespace qc::pixel
