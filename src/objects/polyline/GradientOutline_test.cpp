// The gradient pen's outline renderer: the run-time bound of the stroke's half width, the
// pattern's colours along and across the stroke, long segments and wide pens.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "objects/polyline/GradientStroke.h"
#include "pixel/image/BufferedImage.h"

namespace {

using qc::pixel::CBufferedImage;
using qc::polyline::LineGradientPattern;
using qc::polyline::PolylineSegmentStyle;

PolylineSegmentStyle Record(std::array<double, 4> from, std::array<double, 4> to, double end,
                            double w0 = 100, double w1 = 100) {
    PolylineSegmentStyle r;
    for (int k = 0; k < 4; ++k)
        r.start.c[k] = from[size_t(k)], r.end.c[k] = to[size_t(k)];
    r.start.weight = w0;
    r.end.weight = w1;
    r.endPosition = end;
    return r;
}

// The pattern's colour at a path position (pixels) on a row with a fraction across the stroke.
agg::rgba8 At(const LineGradientPattern& p, double width, double x, int row = 1, int f = 128) {
    const int yOffset = int(width * 256 * 0.5 + 0.5) - 128;
    agg::rgba8 c;
    p.pixel(&c, int(std::lround(x * 256)), row * 256 + f - yOffset);
    return c;
}

TEST(GradientOutline, MaximumHalfWidthFollowsThePen) {
    for (auto [width, half] :
         {std::pair{10.0, 8u}, {41.0, 30u}, {42.0, 31u}, {100.0, 71u}, {200.0, 141u}})
        EXPECT_EQ(qc::polyline::OutlineMaxHalfWidth(width), half) << width;
    EXPECT_EQ(qc::polyline::OutlineMaxHalfWidth(std::nan("")), 1u);
}

TEST(GradientOutline, PatternColoursAlongAndAcross) {
    const std::vector<PolylineSegmentStyle> records = {
        Record({0, 0, 0, 255}, {200, 100, 50, 255}, 200),
        Record({0, 0, 255, 255}, {0, 0, 255, 255}, 300, 0, 0)};
    const std::vector<double> lengths = {200, 100};
    const LineGradientPattern p(6, 300, records, lengths, 0x80112233);
    // Equal weights: halfway is the rounded average; at or before the first end: record 0.
    const agg::rgba8 half = At(p, 6, 100);
    EXPECT_EQ((std::array<int, 3>{half.r, half.g, half.b}), (std::array<int, 3>{100, 50, 25}));
    EXPECT_EQ(At(p, 6, 200).r, 200);
    // Both weights 0: the pen colour with its alpha (red in the lowest byte).
    const agg::rgba8 pen = At(p, 6, 250);
    EXPECT_EQ((std::array<int, 4>{pen.r, pen.g, pen.b, pen.a}),
              (std::array<int, 4>{0x33, 0x22, 0x11, 0x80}));
    // 255/256 of the way into a pixel counts as the pixel's end.
    agg::rgba8 c;
    const int yOffset = int(6 * 256 * 0.5 + 0.5) - 128;
    p.pixel(&c, 99 * 256 + 255, 256 + 128 - yOffset);
    EXPECT_EQ(c.r, 100);

    // Across: for a pen 7 wide row -1 fades in, rows 0..5 are full, row 6 fades out; for a pen
    // 8 wide row 6 fades out and row 7 is transparent.
    const auto alpha = [&](double width, int row, int f) {
        const LineGradientPattern q(width, 300, records, lengths, 0);
        return int(At(q, width, 50, row, f).a);
    };
    EXPECT_EQ(alpha(7, -1, 128), (255 * 128 + ((255 * 128) >> 8) + 1) >> 8);
    for (int row = 0; row <= 5; ++row)
        EXPECT_EQ(alpha(7, row, 64), 255) << row;
    EXPECT_EQ(alpha(7, 6, 64), (255 * 191 + ((255 * 191) >> 8) + 1) >> 8);
    EXPECT_EQ(alpha(7, 7, 64), 0);
    EXPECT_EQ(alpha(8, 5, 64), 255);
    EXPECT_EQ(alpha(8, 6, 64), (255 * 191 + ((255 * 191) >> 8) + 1) >> 8);
    EXPECT_EQ(alpha(8, 7, 64), 0);
}

struct Canvas {
    CBufferedImage image;
    Canvas(int w, int h) { EXPECT_TRUE(image.Create(w, h, 32, true)); }
    void Draw(CPointD a, CPointD b, double width, const std::vector<PolylineSegmentStyle>& r,
              const std::vector<double>& lengths, double total) {
        ShapeRenderTarget target(image);
        ShapePath path;
        path.move_to(a.x, a.y);
        path.line_to(b.x, b.y);
        qc::polyline::DrawGradientOutline(path, width, r, lengths, total, 0, 0, target);
    }
    const std::uint8_t* Px(int x, int y) {
        return image.GetBits() + std::ptrdiff_t(y) * image.Stride() + x * 4;
    }
};

TEST(GradientOutline, AWidePenIsDrawnAcrossItsWholeWidth) {
    Canvas c(400, 300);
    const std::vector<PolylineSegmentStyle> red = {Record({255, 0, 0, 255}, {255, 0, 0, 255}, 300)};
    c.Draw({50, 150}, {350, 150}, 200, red, {300}, 300);
    // Rows 60 px from the centre line and more are drawn (fixed tables stopped at 64).
    for (int dy : {0, 60, 70, 90, -90})
        EXPECT_EQ(c.Px(200, 150 + dy)[3], 255) << dy;
    EXPECT_EQ(c.Px(200, 150 + 103)[3], 0);
    EXPECT_EQ(c.Px(200, 150 - 103)[3], 0);
}

TEST(GradientOutline, ALongSegmentKeepsItsGradientAcrossItsHalves) {
    Canvas c(1520, 20);
    const std::vector<PolylineSegmentStyle> ramp = {
        Record({255, 0, 0, 255}, {0, 0, 255, 255}, 1500)};
    c.Draw({10, 10}, {1510, 10}, 6, ramp, {1500}, 1500);
    int previous = 256, largestStep = 0;
    for (int x = 20; x < 1500; ++x) {
        const int r = c.Px(x, 10)[2];
        ASSERT_LE(r, previous) << x;
        largestStep = std::max(largestStep, previous == 256 ? 0 : previous - r);
        previous = r;
    }
    EXPECT_LE(largestStep, 2) << "no colour step where the halves meet";
    EXPECT_NEAR(c.Px(760, 10)[2], 255 * (1 - 750.0 / 1500), 3);
}

} // namespace
