/*
 * Checks the pattern fills pixel by pixel. Each pattern pixel stores its own column and row in B
 * and G, so a painted target pixel tells which pattern pixel it came from. The draw tests go
 * through Draw and compare with the plain arithmetic of Repeat and Mirror, while the copy test
 * calls CopyPatternFill on the raw buffer.
 */
#include "pixel/agg_ext/PatternFill.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc::pixel::agg_ext {
namespace {

// A pattern whose pixel (x, y) is B = x, G = y, R = 7, A = 255 (or 90 for the copy test).
struct Pattern {
    std::vector<agg::int8u> pixels;
    agg::rendering_buffer rbuf;
    PatternSource pixfmt;
    Pattern(int w, int h, agg::int8u alpha = 255) : pixels(size_t(w) * h * 4) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                agg::int8u* p = &pixels[(size_t(y) * w + x) * 4];
                p[0] = agg::int8u(x);
                p[1] = agg::int8u(y);
                p[2] = 7;
                p[3] = alpha;
            }
        }
        rbuf.attach(pixels.data(), unsigned(w), unsigned(h), w * 4);
        pixfmt.attach(rbuf);
    }
};

// The pixels start as 0xEE so that untouched ones can be recognised. The members are attached to
// one another by address, so after a Target is returned by value only its size and pixels, as read
// by At, should be relied on.
struct Target {
    int width;
    int height;
    std::vector<agg::int8u> pixels;
    agg::rendering_buffer rbuf;
    PixfmtBgra32Plain pixfmt;
    ShapeRenderer renderer;
    Target(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4, 0xEE) {
        rbuf.attach(pixels.data(), unsigned(w), unsigned(h), w * 4);
        pixfmt.attach(rbuf);
        renderer.attach(pixfmt);
    }
    const agg::int8u* At(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

Target Draw(Pattern& pattern, int modeX, int modeY, int offsetX, int offsetY) {
    Target t(300, 260);
    ShapeRasterizer ras;
    AddTargetRectangle(ras, t.width, t.height);
    DrawPatternFill(ras, t.renderer, pattern.pixfmt, modeX, modeY, offsetX, offsetY, false);
    return t;
}

// In C++ the remainder keeps the sign of v, so the size is added back: for -75 and 64, -11 becomes
// 53.
int Repeat(int v, int size) {
    return ((v % size) + size) % size;
}
int Mirror(int v, int size) {
    // The second half of the period runs backwards: with size 5, 5 maps to 4 and -1, which wraps
    // to 9, maps to 0.
    const int r = Repeat(v, 2 * size);
    return r < size ? r : 2 * size - 1 - r;
}

TEST(PatternFill, TilesRepeatAndMirrorWithOffsetsOfAnySign) {
    struct Case {
        int w, h, modeX, modeY, offsetX, offsetY;
    };
    // Sizes 64 and 32 use the power-of-two wraps, and 100, 50 and 48 the general ones. Mode 2
    // shows that a mode other than 1 mirrors. Sizes must stay within 256 to fit the byte that
    // stores them.
    const Case cases[] = {
        {64, 100, 1, 1, 0, 0},     {64, 100, 0, 0, 0, 0},      {64, 100, 1, 1, 10, 0},
        {64, 100, 1, 0, -75, 333}, {50, 32, 2, 1, 1000, -999}, {48, 64, 0, 1, -1, -1},
    };
    for (const Case& c : cases) {
        Pattern pattern(c.w, c.h);
        const Target t = Draw(pattern, c.modeX, c.modeY, c.offsetX, c.offsetY);
        for (int y = 0; y < t.height; y += 7) {
            for (int x = 0; x < t.width; x += 3) {
                const int px = x + c.offsetX;
                const int py = y + c.offsetY;
                const int wantX = c.modeX == 1 ? Repeat(px, c.w) : Mirror(px, c.w);
                const int wantY = c.modeY == 1 ? Repeat(py, c.h) : Mirror(py, c.h);
                ASSERT_EQ(t.At(x, y)[0], wantX) << x << "," << y << " case " << c.w << "x" << c.h;
                ASSERT_EQ(t.At(x, y)[1], wantY) << x << "," << y;
                ASSERT_EQ(t.At(x, y)[3], 255);
            }
        }
    }
}

TEST(PatternFill, MirroredColumnsRepeatTheEdgeColumn) {
    Pattern pattern(5, 4);
    const Target t = Draw(pattern, 0, 1, 0, 0);
    const int expected[] = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1};
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(t.At(x, 0)[0], expected[x]) << x;
    }
}

TEST(PatternFill, CopyPassLeavesAlphaZero) {
    // Alpha 90 would show up in the result if the copy blended or kept the pattern's alpha.
    Pattern pattern(16, 16, 90);
    Target t(40, 30);
    CoverRasterizer ras;
    AddTargetRectangle(ras, t.width, t.height);
    CopyPatternFill(ras, t.rbuf, pattern.pixfmt, 1, 1, 3, 0, false);
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            ASSERT_EQ(t.At(x, y)[3], 0);
            ASSERT_EQ(t.At(x, y)[0], (x + 3) % 16);
            ASSERT_EQ(t.At(x, y)[2], 7);
        }
    }
}

TEST(PatternFill, EmptyPatternDrawsNothing) {
    Pattern pattern(0, 0);
    const Target t = Draw(pattern, 1, 1, 0, 0);
    EXPECT_EQ(t.At(10, 10)[0], 0xEE);
}

} // namespace
} // namespace qc::pixel::agg_ext
