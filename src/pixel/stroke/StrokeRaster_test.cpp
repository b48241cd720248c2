/*
 * Checks the stroke rasteriser on small in-memory images and its blend functions on single pixels.
 * The drawing tests build batches by hand, rasterise them into a transparent image and probe
 * chosen pixels, so a non-zero alpha means that something was drawn there. The last test rebuilds
 * the expected picture with AGG directly and compares the two byte for byte.
 */
#include <gtest/gtest.h>

#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <array>
#include <vector>

#include "pixel/stroke/StrokeRaster.h"

namespace qc::pixel::stroke {
namespace {

// Tightly packed B, G, R, A rows, zeroed at the start; Covered relies on that when it counts
// pixels by alpha alone.
struct Image {
    int w, h;
    std::vector<uint8_t> px;
    Image(int width, int height) : w(width), h(height), px(size_t(width * height * 4), 0) {}
    ImageView View() { return {px.data(), w, h, w * 4}; }
    // Addresses rows in memory order, whatever stride the drawing used.
    const uint8_t* At(int x, int y) const { return &px[size_t((y * w + x) * 4)]; }
    int Covered() const {
        int n = 0;
        for (size_t i = 3; i < px.size(); i += 4) {
            n += px[i] != 0 ? 1 : 0;
        }
        return n;
    }
};

// Gives all vertices one colour, opaque red by default, so that interpolation across a triangle
// cannot affect the expected bytes.
StrokeBatch Batch(int mode, const std::vector<std::array<float, 2>>& points,
                  StrokeColor c = {1, 0, 0, 1}) {
    StrokeBatch b;
    b.mode = mode;
    for (const auto& p : points) {
        PushStrokeVertex(b, {p[0], p[1]}, c);
    }
    return b;
}

// Covers how vertices are grouped: three in a strip make one triangle, two make none in either
// mode, and of seven in a triangle batch the last is left over.
TEST(StrokeRaster, TrianglesFromStripsAndTriangleBatches) {
    struct Case {
        int mode;
        std::vector<std::array<float, 2>> points;
        bool left, right;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {kStrokeStrip,     {{1, 1}, {9, 1}, {1, 9}},                                   true,  false},
        {kStrokeStrip,     {{1, 1}, {9, 1}},                                           false, false},
        {kStrokeTriangles, {{1, 1}, {9, 1}, {1, 9}, {11, 1}, {19, 1}, {19, 9}, {5, 5}}, true,  true},
        {kStrokeTriangles, {{1, 1}, {9, 1}},                                           false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        Image img(20, 10);
        RasterizeStrokeBatches({Batch(c.mode, c.points)}, false, img.View());
        // Pixel (2, 2) lies inside the left triangle, where x + y < 10, and (17, 2) inside the
        // right one, where y < x - 10.
        EXPECT_EQ(img.At(2, 2)[3] != 0, c.left);
        EXPECT_EQ(img.At(17, 2)[3] != 0, c.right);
        if (!c.left && !c.right) {
            EXPECT_EQ(img.Covered(), 0);
        }
    }
}

// The triangle covers 0.4 × 0.4 / 2 = 8% of pixel (1, 1). Ordinary anti-aliasing would leave it
// faint, whereas here it must come out fully opaque and no neighbour may be touched.
TEST(StrokeRaster, PartialPixelsGetFullCover) {
    Image img(4, 4);
    RasterizeStrokeBatches({Batch(kStrokeTriangles, {{1.2f, 1.2f}, {1.6f, 1.2f}, {1.2f, 1.6f}})},
                           false, img.View());
    EXPECT_EQ(img.Covered(), 1);
    EXPECT_EQ(img.At(1, 1)[2], 255); // red
    EXPECT_EQ(img.At(1, 1)[3], 255);
}

TEST(StrokeRaster, ColoursAreTruncated) {
    EXPECT_EQ(StrokeColorToByte(1.0f), 255);
    // 127.5 is cut to 127; rounding would give 128.
    EXPECT_EQ(StrokeColorToByte(0.5f), 127);
    EXPECT_EQ(StrokeColorToByte(0.0f), 0);
    EXPECT_EQ(StrokeColorToByte(-0.5f), 0);
    EXPECT_EQ(StrokeColorToByte(2.0f), 255);
}

// Calls the blend functions directly, one pixel per case. In the fourth case stored red 199 at
// alpha 128 premultiplies to 100, x = (100 × 128 + 100 × 127 + 255) >> 8 = 100, and dividing back
// gives 199 again, so repeating a colour does not drift. In the last case cover 128 cuts both red
// and alpha to 128, and red divides back to 255.
TEST(StrokeRaster, BlendersKeepStraightAlpha) {
    struct Case {
        bool useMax;
        std::array<uint8_t, 4> dst;  // B, G, R, A
        std::array<uint32_t, 4> src; // r, g, b, a
        uint32_t cover;
        std::array<uint8_t, 4> want;
    };
    // clang-format off
    const Case cases[] = {
        {false, {0, 0, 0, 0},       {200, 0, 0, 128}, 255, {0, 0, 199, 128}},  // straight, not (100, 128)
        {false, {10, 20, 30, 255},  {200, 0, 0, 255}, 255, {10, 20, 30, 255}}, // opaque over opaque keeps
        {false, {10, 20, 30, 255},  {200, 9, 9, 0},   255, {0, 0, 0, 0}},      // alpha 0 clears
        {false, {0, 0, 199, 128},   {200, 0, 0, 128}, 255, {0, 0, 199, 128}},  // the same colour twice
        {true,  {0, 0, 0, 0},       {200, 0, 0, 128}, 255, {0, 0, 199, 128}},
        {true,  {0, 0, 220, 255},   {200, 0, 0, 128}, 255, {0, 0, 220, 255}},  // red never falls
        {true,  {10, 20, 30, 40},   {200, 9, 9, 0},   255, {10, 20, 30, 40}},  // alpha 0 leaves it
        {true,  {0, 0, 0, 0},       {255, 0, 0, 255}, 128, {0, 0, 255, 128}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::array<uint8_t, 4> px = c.dst;
        if (c.useMax) {
            BlendStrokeMax(px.data(), c.src[0], c.src[1], c.src[2], c.src[3], c.cover);
        } else {
            BlendStrokeDstAtop(px.data(), c.src[0], c.src[1], c.src[2], c.src[3], c.cover);
        }
        // The message names the rule, the stored red and the source red, which helps to find the
        // failing case.
        EXPECT_EQ(px, c.want) << c.useMax << " " << int(c.dst[2]) << " " << c.src[0];
    }
}

TEST(StrokeRaster, LaterBatchesOfTheListAreDrawnFirst) {
    // Two overlapping opaque batches: drawn last to first, destination-atop keeps what is there,
    // so the later batch of the list shows.
    Image img(10, 10);
    StrokeBatchList list;
    list.push_back(Batch(kStrokeTriangles, {{0, 0}, {10, 0}, {0, 10}}, {1, 0, 0, 1}));
    list.push_back(Batch(kStrokeTriangles, {{0, 0}, {10, 0}, {0, 10}}, {0, 0, 1, 1}));
    RasterizeStrokeBatches(list, false, img.View());
    // Blue is drawn first. Red then meets stored alpha 255, so its share is multiplied by 255 -
    // 255 = 0 and blue stays.
    EXPECT_EQ(img.At(2, 2)[0], 255); // blue
    EXPECT_EQ(img.At(2, 2)[2], 0);
}

TEST(StrokeRaster, BottomUpImagesAndClipping) {
    Image img(8, 8);
    // Rows are 8 × 4 = 32 bytes, so the last of the eight starts at 7 × 32 and the negative stride
    // walks back from it.
    ImageView view{img.px.data() + 7 * 32, 8, 8, -32}; // row 0 at the highest address
    // Covers the picture where x + y < 10.
    RasterizeStrokeBatches({Batch(kStrokeTriangles, {{-50, -50}, {60, -50}, {-50, 60}})}, false,
                           view);
    // At reads memory rows, so its row 7 is picture row 0. The centre of picture pixel (7, 0) has
    // x + y = 8, inside the triangle; that of (7, 7) has 15, outside.
    EXPECT_NE(img.At(7, 7)[3], 0); // picture (7, 0) is in the last row in memory
    EXPECT_EQ(img.At(7, 0)[3], 0); // picture (7, 7)
    // The vertex at 1e12 exceeds the coordinate limit, so this triangle is skipped. No expectation
    // follows; the call just has to return.
    RasterizeStrokeBatches({Batch(kStrokeTriangles, {{1e12f, 0}, {5, 5}, {0, 5}})}, false,
                           img.View());
}

// Edges shared by neighbouring triangles are composited by both (any touched pixel gets full
// cover). Measured against the same quad composited once per pixel as one polygon: with a uniform
// half-transparent colour both rules give the same bytes, so no seam shows.
TEST(StrokeRaster, SharedEdgesLeaveNoSeamForAUniformColour) {
    const StrokeColor c{0.8f, 0.4f, 0.2f, 0.5f};
    // Two triangles that share the edge from (17.6, 3.1) to (3.2, 14.4).
    const std::vector<std::array<float, 2>> quad{{2.3f, 1.7f},  {17.6f, 3.1f}, {3.2f, 14.4f},
                                                 {17.6f, 3.1f}, {3.2f, 14.4f}, {16.1f, 15.8f}};
    for (bool useMax : {false, true}) {
        Image twice(20, 18);
        RasterizeStrokeBatches({Batch(kStrokeTriangles, quad, c)}, useMax, twice.View());
        Image once(20, 18);
        agg::rasterizer_scanline_aa<> ras;
        // Same full-cover gamma as in the rasteriser, so that both pictures touch the same border
        // pixels.
        ras.gamma([](double) { return 1.0; });
        // Walks the outline of the quad, leaving out the shared diagonal.
        ras.move_to_d(2.3, 1.7);
        ras.line_to_d(17.6, 3.1);
        ras.line_to_d(16.1, 15.8);
        ras.line_to_d(3.2, 14.4);
        agg::scanline_u8 sl;
        int pixels = 0;
        if (ras.rewind_scanlines()) {
            // The scanline must be sized to the polygon's x range before the sweep fills it.
            sl.reset(ras.min_x(), ras.max_x());
            while (ras.sweep_scanline(sl)) {
                auto span = sl.begin();
                for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
                    for (int x = span->x; x < span->x + span->len; ++x) {
                        uint8_t* p = &once.px[size_t((sl.y() * once.w + x) * 4)];
                        const auto blend = useMax ? BlendStrokeMax : BlendStrokeDstAtop;
                        // Red 204 at alpha 127 premultiplies to 102 and is stored as 102 × 255 /
                        // 127 = 204. A second pass starts from 204, reaches 102 again and stores
                        // the same byte under both rules.
                        blend(p, StrokeColorToByte(c.r), StrokeColorToByte(c.g),
                              StrokeColorToByte(c.b), StrokeColorToByte(c.a), 255);
                        ++pixels;
                    }
                }
            }
        }
        // Two empty images would also compare equal; the quad's area is about 179 pixels, so this
        // shows that the reference was really drawn.
        EXPECT_GT(pixels, 150);
        EXPECT_EQ(twice.px, once.px) << useMax;
    }
}

} // namespace
} // namespace qc::pixel::stroke
