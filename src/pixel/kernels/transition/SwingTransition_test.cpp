#include <gtest/gtest.h>

#include <vector>

#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/transition/Transitions.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

Images Picture(int w, int h) {
    Images im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.src(x, y) = Pixel(x * 9 & 255, y * 5 & 255, 99, 200 + (x + y) % 50);
    return im;
}

void Draw(Images& im, double e, int cw, int ch, int type, int kind, int o = 255) {
    TransitionSettings s;
    s.reverse = true;
    s.progress = e;
    s.cellWidth = cw;
    s.cellHeight = ch;
    s.type = type;
    s.kind = kind;
    s.opacity = o;
    SwingTransitionRows32(im.TargetImage(), im.SourceImage(), s);
}

// Kernel row r is the lowest-address row: y = height - 1 - r of the test images.
uint32_t At(Images& im, std::vector<uint32_t>& v, int x, int r) {
    return v[size_t(r) * im.width + x];
}

const std::pair<int, int> kPairs[] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},    {1, 4},
                                      {2, 5}, {2, 6}, {2, 7}, {2, 8}, {3, 1400}, {3, 1401}};

TEST(SwingTransition, FullShareGivesTheSourceForEveryTypeAndKind) {
    for (auto [type, kind] : kPairs) {
        Images im = Picture(19, 13);
        Draw(im, 1.0, 6, 5, type, kind);
        EXPECT_EQ(im.target, im.source) << type << " " << kind;
    }
}

TEST(SwingTransition, NothingShownLeavesOnlyTheHingeOfEachPanel) {
    // Kind 1: the hinge is each cell's first column; kind 4: each cell's first row (lowest
    // address); kinds 2 and 3: the last column and the last row.
    for (int kind = 1; kind <= 4; ++kind)
        for (int cell : {-1, 1, 2, 5}) {
            Images im = Picture(15, 10);
            Draw(im, 0.0, cell, cell, 0, kind);
            const int c = std::max(cell, 2);
            for (int r = 0; r < 10; ++r)
                for (int x = 0; x < 15; ++x) {
                    const int k = x % c, i = r % c;
                    const bool hinge = kind == 1   ? k == 0
                                       : kind == 2 ? k == c - 1
                                       : kind == 3 ? i == c - 1
                                                   : i == 0;
                    // Partial cells at the far edges have their last column or row outside.
                    const uint32_t want = hinge ? At(im, im.source, x, r) : 0u;
                    ASSERT_EQ(At(im, im.target, x, r), want)
                        << kind << " cell " << cell << " x " << x << " r " << r;
                }
        }
}

TEST(SwingTransition, HalfBlindsClearHalvesByRow) {
    // 1400, ch = 4, cw = 6, e = 0.5: r = 2; first half (3 px) cleared on rows i > 1, second half
    // on rows i < 2.
    Images im = Picture(8, 4);
    Draw(im, 0.5, 6, 4, 3, 1400);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 8; ++x) {
            const int k = x % 6;
            const bool cleared = k < 3 ? r > 1 : r < 2;
            EXPECT_EQ(At(im, im.target, x, r), cleared ? 0u : At(im, im.source, x, r)) << x << r;
        }
    // 1401, cw = 4, ch = 4, e = 0.5: r = 2; rows i > 1 clear the first two pixels of each cell,
    // rows i <= 1 the last two.
    Images b = Picture(6, 4);
    Draw(b, 0.5, 4, 4, 3, 1401);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 6; ++x) {
            const int k = x % 4;
            const bool cleared = r > 1 ? k < 2 : k >= 2;
            EXPECT_EQ(At(b, b.target, x, r), cleared ? 0u : At(b, b.source, x, r)) << x << r;
        }
}

TEST(SwingTransition, CornerFoldMirrorsAcrossTheDiagonal) {
    // Kind 6, one 4 x 4 cell, e = 0.5: P = trunc(7 x 0.5) = 3. Pixel (k, i) = (1, 1): drawn
    // (1 > 2? no) -> transparent; (3, 1): identity (k > P? no, i > P? no) -> folded to (P - i,
    // P - k) = (2, 0).
    Images im = Picture(4, 4);
    Draw(im, 0.5, 4, 4, 2, 6);
    EXPECT_EQ(At(im, im.target, 1, 1), 0u);
    EXPECT_EQ(At(im, im.target, 3, 1), At(im, im.source, 2, 0));
    EXPECT_EQ(At(im, im.target, 3, 3), At(im, im.source, 0, 0));
}

TEST(SwingTransition, UnknownPairsClearAndFailedMapsDrawNothing) {
    for (auto [type, kind] : {std::pair{0, 1100}, std::pair{1, 1}, std::pair{4, 5}}) {
        Images im = Picture(7, 5);
        Draw(im, 0.4, 4, 4, type, kind);
        EXPECT_EQ(im.target, std::vector<uint32_t>(35, 0u));
    }
    // Huge cells stay in range: one partial cell covers the picture.
    for (auto [type, kind] : kPairs) {
        Images big = Picture(5, 4);
        Draw(big, 0.3, 0x7FFFFFFF, 0x7FFFFFFF, type, kind);
    }
    Images im = Picture(7, 5);
    const std::vector<uint32_t> before = im.target;
    {
        ipp::ScopedAllocationFailure fail;
        Draw(im, 0.4, 4, 4, 0, 1, 0); // the opacity mix still runs
    }
    EXPECT_EQ(im.target, im.source);
    (void)before;
}

} // namespace
} // namespace qc::pixel
