/*
 * Checks how a shape paints its fill and outline into a 32-bit bitmap. Canvas sizes the shape and
 * its bitmap, puts a polygon into a rasteriser and runs DrawFill; the tests then compare pixel
 * bytes and the returned flag with expected values. The striped tests run one fill with the thread
 * setting at 0 and at 1 and demand identical bytes. A Canvas refers to the shape and draws into
 * the shape's own bitmap, so settings changed between two fills apply to the next one, and the
 * shape must outlive the Canvas.
 */
#include <gtest/gtest.h>

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/shapes/ShapeTestDoubles.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/image/BufferedImage.h"

namespace {

using namespace qc::shapetest;
using qc::objtest::CTestContainer;
using qc::objtest::CTestMoveEffectEx;

// A w × h canvas on the shape with a polygon outline in its rasteriser.
struct Canvas {
    CTestRectangleShape& shape;
    ShapeRasterizer rasterizer;
    std::unique_ptr<ShapeRenderTarget> target;
    std::vector<std::pair<double, double>> outline;

    // The bitmap has to be created before the target, which is built on it. Without points the
    // outline is the full w × h rectangle, so every pixel is completely covered and shows the
    // plain fill value.
    Canvas(CTestRectangleShape& s, int w, int h, std::vector<std::pair<double, double>> points = {})
        : shape(s), outline(std::move(points)) {
        shape.SetRect(0, 0, w, h);
        shape.GetBufferedImage().Create(w, h, 32, true);
        target = std::make_unique<ShapeRenderTarget>(shape.GetBufferedImage());
        if (outline.empty()) {
            outline = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
        }
        AddOutline(rasterizer);
    }
    // Reads the first point unconditionally; the constructor guarantees one by replacing an empty
    // outline.
    void AddOutline(ShapeRasterizer& r) const {
        r.move_to_d(outline[0].first, outline[0].second);
        for (size_t i = 1; i < outline.size(); ++i) {
            r.line_to_d(outline[i].first, outline[i].second);
        }
        r.close_polygon();
    }
    // The filler captures this Canvas by pointer, so it can be called only while the Canvas
    // exists.
    PathRasterFiller Filler() const {
        return [this](ShapeRasterizer& r) { AddOutline(r); };
    }
    // Builds a new filler and shift for each call because DrawFill changes both: it must leave the
    // filler empty and the shift with applied false, which the two checks confirm for every fill
    // in these tests.
    bool Fill(int kind, bool colourOnly = false, bool withFiller = true) {
        PathRasterFiller filler = withFiller ? Filler() : PathRasterFiller{};
        GradientOriginShift shift{true, 0, 0};
        const bool result = shape.DrawFill(kind, rasterizer, target->buffer, target->renderer,
                                           colourOnly, filler, shift);
        EXPECT_FALSE(shift.applied);
        EXPECT_FALSE(filler);
        return result;
    }
    // B, G, R, A of a pixel, y from the top.
    const std::uint8_t* At(int x, int y) const { return target->buffer.row_ptr(y) + x * 4; }
    // Goes through row_ptr for each row, so the copy runs from the top whatever the order of rows
    // in memory, and holds width * 4 bytes per row without padding.
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out;
        for (unsigned y = 0; y < target->buffer.height(); ++y) {
            out.insert(out.end(), target->buffer.row_ptr(int(y)),
                       target->buffer.row_ptr(int(y)) + target->buffer.width() * 4);
        }
        return out;
    }
};

TEST(ShapeDrawing, RampLengthFollowsTheSteepestSegment) {
    struct Case {
        std::vector<GradientStop> stops;
        int expected;
    };
    // The expected values fit the steepest slope scaled to the whole range 0 to 10000, plus one. A
    // rise of 255 over 10000 gives 255 + 1 = 256; the same rise over 5000 gives 2 * 255 + 1 = 511.
    // A single stop or a flat ramp needs one entry.
    const Case cases[] = {
        {{{0, 0}, {10000, 255}}, 256},
        {{{0, 0}, {5000, 255}, {10000, 255}}, 511},
        {{{3000, 77}}, 1},
        {{{0, 10}, {10000, 10}}, 1},
        // The second stop at 5000 is skipped: 0 → 255 over 5000 … 10000 only counts once.
        {{{0, 0}, {5000, 0}, {5000, 255}, {10000, 255}}, 511},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GradientRampLength(c.stops, 0, 0, 0, 0), c.expected);
    }
    // Brush colours by source, shifted channel.
    const std::vector<GradientStop> sourced{{0, 0, 1}, {10000, 0, 2}};
    // Shift 8 picks the middle byte: 0x00 against 0xFF gives the full ramp. With shift 0 both low
    // bytes are 0, so one entry is enough, although the stops themselves hold colour 0 in both
    // cases.
    EXPECT_EQ(GradientRampLength(sourced, 8, 0x0000, 0xFF00, 0), 256);
    EXPECT_EQ(GradientRampLength(sourced, 0, 0x0000, 0xFF00, 0), 1);
}

TEST(ShapeDrawing, SolidFillsAndColourPreFill) {
    ThreadsSetting threads;
    CTestRectangleShape shape;
    {
        Canvas canvas(shape, 8, 6);
        shape.GetShapeSettings().BackgroundColor = 0; // black: nothing written
        EXPECT_TRUE(canvas.Fill(kBrushSolid, true));
        // The bitmap starts zeroed, so any byte other than 0 would show that the black pre-fill
        // wrote something.
        for (std::uint8_t b : canvas.Bytes()) {
            ASSERT_EQ(b, 0);
        }
        shape.GetShapeSettings().BackgroundColor = 0x3020F0; // R F0, G 20, B 30
        EXPECT_TRUE(canvas.Fill(kBrushSolid, true));
        // Colour-only filling sets the three colour bytes and leaves alpha at 0, yet still returns
        // true.
        const std::uint8_t* p = canvas.At(3, 2);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                  (std::vector<int>{0x30, 0x20, 0xF0, 0}));
    }
    // One step below full opacity is enough to turn the result to true. Red stays 0xF0 at alpha
    // 254, so the colour is stored unmultiplied: premultiplied it would be 240 * 254 / 255, about
    // 239.
    for (int alpha : {255, 254}) {
        Canvas canvas(shape, 8, 6);
        shape.GetShapeSettings().BackgroundAlfa = alpha;
        EXPECT_EQ(canvas.Fill(kBrushSolid), alpha < 255);
        EXPECT_EQ(canvas.At(4, 4)[3], alpha);
        EXPECT_EQ(canvas.At(4, 4)[2], 0xF0);
    }
    // No lights: the point gradient draws the first colour.
    shape.GetShapeSettings().BackgroundAlfa = 255;
    Canvas canvas(shape, 8, 6);
    EXPECT_FALSE(canvas.Fill(kBrushPointGradient));
    EXPECT_EQ(canvas.At(1, 1)[0], 0x30);
}

// Uses fractional corners and a slanted stroke, whose edges cut through pixels. With anti-aliasing
// those pixels would get alphas between 0 and 255.
TEST(ShapeDrawing, WithoutAntiAliasingEdgesAreHard) {
    ThreadsSetting threads;
    CTestRectangleShape shape;
    shape.GetShapeSettings().UseAntiAliasing = 0;
    Canvas canvas(shape, 40, 30, {{3.3, 2.7}, {37.1, 9.6}, {12.4, 27.2}});
    canvas.Fill(kBrushSolid);
    agg::path_storage path;
    path.move_to(5, 25);
    path.line_to(35, 3.5);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(3.3);
    // Drops the polygon first, so the outline drawn next comes from the stroke alone.
    canvas.rasterizer.reset();
    canvas.rasterizer.add_path(stroke);
    shape.DrawOutline(canvas.rasterizer, canvas.target->buffer, canvas.target->renderer);
    int opaque = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int a = canvas.At(x, y)[3];
            ASSERT_TRUE(a == 0 || a == 255) << x << "," << y;
            opaque += a == 255;
        }
    }
    // Guards against a blank canvas, which would pass the per-pixel check as well.
    EXPECT_GT(opaque, 100);
}

TEST(ShapeDrawing, TrackingModeColoursTheFillByFrameState) {
    ThreadsSetting threads;
    CTestContainer container;
    auto* shape = new CTestRectangleShape;
    container.AddTop(shape);
    auto* trajectory = new CTestMoveEffectEx();
    shape->AddChild(trajectory);
    // Gives up the test's own reference after AddChild. The pointer is used again on the next
    // line, so this relies on the shape keeping the child alive.
    trajectory->Release();
    // One state per frame, counted from start time 10: frame 10 reads 1 and is green, 11 reads 0
    // and is red, 12 is green again. Times 9 and 13 lie outside the list and count as red. With
    // tracking off the shape keeps its own colour.
    trajectory->States = {1, 0, 1};
    container.Bind(shape);
    shape->SetStartTime(10);
    shape->GetShapeSettings().BackgroundColor = 0x123456;
    struct Case {
        bool tracking;
        int time;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {false, 10, 0x56, 0x34, 0x12}, {true, 10, 0, 255, 0}, {true, 11, 255, 0, 0},
        {true, 12, 0, 255, 0},         {true, 9, 255, 0, 0},  {true, 13, 255, 0, 0},
    };
    for (const Case& c : cases) {
        container.Tracking = c.tracking;
        container.CurrentTime = c.time;
        Canvas canvas(*shape, 4, 4);
        canvas.Fill(kBrushSolid);
        const std::uint8_t* p = canvas.At(2, 2);
        EXPECT_EQ((std::vector<int>{p[2], p[1], p[0]}), (std::vector<int>{c.r, c.g, c.b}))
            << c.tracking << " " << c.time;
    }
}

TEST(ShapeDrawing, GradientRunsAlongItsVectorAndInverts) {
    ThreadsSetting threads;
    CTestRectangleShape shape;
    ShapeSettings& s = shape.GetShapeSettings();
    s.BackgroundColor = 0x0000FF;  // red at the start
    s.BackgroundColor2 = 0xFF0000; // blue at the end
    // Sources 1 and 2 make the stops take the two brush colours, so the zero colours written in
    // them do not matter.
    shape.GetColorStops() = {{0, 0, 1}, {10000, 0, 2}};
    shape.GetAlphaStops() = {{0, 0, 1}, {10000, 0, 2}};
    struct Case {
        double x1, y1, x2, y2;
        int invert;
        int startX, startY, endX, endY;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0, 10, 63, 10}, // left to right
        {0, 0, 0, 1, 0, 10, 0, 10, 63}, // downwards
        {0, 1, 0, 0, 0, 10, 63, 10, 0}, // upwards
        {0, 0, 1, 0, 1, 63, 10, 0, 10}, // inverted: the second colour at the start
    };
    for (const Case& c : cases) {
        s.RelativeOffsetX1 = c.x1;
        s.RelativeOffsetY1 = c.y1;
        s.RelativeOffsetX2 = c.x2;
        s.RelativeOffsetY2 = c.y2;
        s.InvertColors = c.invert;
        Canvas canvas(shape, 64, 64);
        EXPECT_FALSE(canvas.Fill(kBrushGradient));
        const std::uint8_t* start = canvas.At(c.startX, c.startY);
        const std::uint8_t* end = canvas.At(c.endX, c.endY);
        // The sampled pixels lie at the very edges, but a 64 pixel ramp changes by about 4 per
        // pixel, so the ends are allowed to miss the pure colour by 5.
        EXPECT_GE(start[2], 250);
        EXPECT_LE(start[0], 5);
        EXPECT_GE(end[0], 250);
        EXPECT_LE(end[2], 5);
        EXPECT_EQ(start[3], 255);
    }
    // Half-transparent second colour: the result says so.
    s.BackgroundAlfa2 = 128;
    Canvas canvas(shape, 16, 16);
    EXPECT_TRUE(canvas.Fill(kBrushGradient));
}

TEST(ShapeDrawing, AspectScalingStretchesGradientSpace) {
    ThreadsSetting threads;
    CTestRectangleShape shape;
    ShapeSettings& s = shape.GetShapeSettings();
    s.GradientType = 2; // radial: circles become ellipses
    s.BackgroundColor = 0;
    s.BackgroundColor2 = 0xFFFFFF;
    shape.GetColorStops() = {{0, 0, 1}, {10000, 0, 2}};
    s.RelativeOffsetX1 = 0.5;
    s.RelativeOffsetY1 = 0.5;
    s.RelativeOffsetX2 = 0.5;
    s.RelativeOffsetY2 = 1.0; // length 50 down from the centre
    for (int aspect : {0, 1}) {
        s.AspectScaling = aspect;
        Canvas canvas(shape, 200, 100);
        canvas.Fill(kBrushGradient);
        // 40 px to the right of the centre: twice as far in gradient units without scaling.
        const int right = canvas.At(140, 50)[0];
        const int below = canvas.At(100, 70)[0];
        // Without scaling, 40 px to the right is 40 / 50 = 0.8 of the ramp, about 204, and 20 px
        // down is 0.4, about 102. With aspect 1 the 200 × 100 shape halves horizontal distances,
        // so both points come to about 102.
        if (aspect == 0) {
            EXPECT_GT(right, below + 40);
        } else {
            EXPECT_NEAR(right, below, 3);
        }
    }
}

TEST(ShapeDrawing, StripedFillsEqualUnstripedOnes) {
    qc::pixel::CStripeExecutor::GetInstance()->StartWorkers(3);
    CTestRectangleShape shape;
    ShapeSettings& s = shape.GetShapeSettings();
    s.BackgroundColor = 0x4080C0;
    s.BackgroundAlfa = 200;
    s.BackgroundColor2 = 0x10F020;
    shape.GetColorStops() = {{0, 0, 1}, {4000, 0x777777, 0}, {10000, 0, 2}};
    shape.GetAlphaStops() = {{0, 0, 1}, {10000, 0, 2}};
    const std::vector<std::pair<double, double>> outline{
        {10.5, 3.25}, {1020.0, 100.7}, {900.3, 1010.9}, {30.1, 700.2}};
    for (int kind : {kBrushSolid, kBrushGradient}) {
        std::vector<std::uint8_t> results[2];
        // Everything but the thread setting is the same in both runs. The slanted, fractional
        // outline brings partly covered edge pixels into the comparison, and alpha 200 brings in
        // blending values.
        for (int threaded : {0, 1}) {
            ThreadsSetting threads;
            threads.Threads = threaded;
            Canvas canvas(shape, 1024, 1024, outline);
            canvas.Fill(kind);
            results[threaded] = canvas.Bytes();
        }
        EXPECT_TRUE(results[0] == results[1]) << kind;
    }
}

} // namespace

namespace qc::shapetest {

// A shape whose lights the test sets.
class CLitShape : public CTestRectangleShape {
public:
    // Writes the light cache directly, so the drawing code finds these lights without any being
    // set up through the shape's objects.
    void SetLights(std::vector<qc::pixel::agg_ext::gradient_point> lights) {
        m_PointGradientCache = std::move(lights);
    }
};

} // namespace qc::shapetest

namespace {

TEST(ShapeDrawing, PointGradientStripesMatchAndReportTranslucentLights) {
    qc::pixel::CStripeExecutor::GetInstance()->StartWorkers(3);
    CLitShape shape;
    shape.GetShapeSettings().PointGradient = 1;
    for (float alpha : {1.0f, 0.99f}) {
        // Taken as fractions of the 300 × 200 canvas, the lights sit at (30, 40) in red and (240,
        // 140) in blue. The pixels sampled below are each much closer to one of them than to the
        // other.
        shape.SetLights({{0.1f, 0.2f, 1, 0, 0, 1, 1}, {0.8f, 0.7f, 0, 0, 1, alpha, 2}});
        std::vector<std::uint8_t> results[2];
        bool translucent[2] = {};
        for (int threaded : {0, 1}) {
            ThreadsSetting threads;
            threads.Threads = threaded;
            Canvas canvas(shape, 300, 200, {{5, 5}, {295, 20}, {150, 195}});
            translucent[threaded] = canvas.Fill(kBrushPointGradient);
            results[threaded] = canvas.Bytes();
            // Near the first light red leads, near the second blue.
            EXPECT_GT(canvas.At(40, 40)[2], canvas.At(40, 40)[0]);
            EXPECT_GT(canvas.At(235, 60)[0], canvas.At(235, 60)[2]);
        }
        EXPECT_TRUE(results[0] == results[1]);
        // A light at 0.99 is enough for the fill to report translucency; two lights at 1.0 must
        // report an opaque result.
        EXPECT_EQ(translucent[0], alpha < 1.0f);
    }
}

} // namespace
