// Frames of the classic pens through the outline road: the visible span, the pen width and
// colour, pen mode 4 and the kept image of an unchanged frame.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "model/library/ResourceImage.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/polyline/GradientStroke.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/polyline/PolylineTestScene.h"
#include "objects/richtext/TextPathTransformer.h"
#include "pixel/image/BufferedImage.h"

namespace {

using qc::objtest::CTestContainer;
using qc::pixel::CBufferedImage;
using qc::polylinetest::PolylineScene;

TEST(PolylineRender, SolidZigZag) {
    PolylineScene scene({{20, 200}, {80, 40}, {140, 200}, {200, 40}, {260, 200}}, false);
    scene.Set("PolylinePenWidth", 80);
    CBufferedImage& image = scene.Prepare();
    ASSERT_NE(image.GetBits(), nullptr);
    EXPECT_DOUBLE_EQ(scene.polyline->GetStrokeWidth(), 8.0);
    EXPECT_EQ(scene.Alpha(50, 120), 255); // the middle of the first leg
    EXPECT_EQ(scene.Bgr(50, 120), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(scene.Alpha(56, 120), 0);  // beyond half the pen (4.3 px across) from the centre
    EXPECT_EQ(scene.Alpha(140, 120), 0); // between the legs
    EXPECT_EQ(scene.Alpha(20, 40), 0);
    // The path is open: nothing joins the last point back to the first.
    EXPECT_EQ(scene.Alpha(140, 200.5), 255);
    EXPECT_EQ(scene.Alpha(100, 200), 0);
    // An unchanged frame keeps its image.
    const int redraws = scene.polyline->GetRedrawCount();
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws);
    EXPECT_EQ(scene.polyline->GetRenderedState().penMode, kPenSolid);
    // A wider pen, another colour or another span redraws.
    struct Change {
        const char* key;
        std::int32_t value;
    };
    for (const Change& c : {Change{"PolylinePenWidth", 200}, Change{"PolylinePenOpacity", 100},
                            Change{"PolylineLength", 500}, Change{"PolylineInvert", -1}}) {
        const int before = scene.polyline->GetRedrawCount();
        scene.Set(c.key, c.value);
        scene.Prepare();
        EXPECT_EQ(scene.polyline->GetRedrawCount(), before + 1) << c.key;
    }
    EXPECT_EQ(scene.Alpha(230, 120), 100); // the second half, at the last opacity
    EXPECT_EQ(scene.Alpha(50, 120), 0);
}

TEST(PolylineRender, SpanOfAClosedTriangle) {
    PolylineScene scene({{40, 60}, {160, 60}, {100, 160}}, true);
    scene.Set("PolylinePenWidth", 40);
    scene.Set("PolylineStart", 250);
    scene.Set("PolylineLength", 500);
    ASSERT_NE(scene.Prepare().GetBits(), nullptr);
    // Perimeter 120 + 2 × 116.62; the span runs from 88.3 to 264.9 along it.
    EXPECT_EQ(scene.Alpha(60, 60), 0);    // 20 along the first side
    EXPECT_EQ(scene.Alpha(120, 60), 0);   // 6 px before the start
    EXPECT_EQ(scene.Alpha(150, 60), 255); // inside
    EXPECT_EQ(scene.Alpha(130, 110), 255);
    const double back = 264.9 - 236.6 + 6; // 6 px beyond the end on the third side
    EXPECT_EQ(scene.Alpha(100 - 60 * back / 116.62, 160 - 100 * back / 116.62), 0);
    EXPECT_EQ(scene.Alpha(55, 85), 0);
}

TEST(PolylineRender, PathOnlyReleasesTheImage) {
    PolylineScene scene({{20, 20}, {300, 20}}, false);
    ASSERT_NE(scene.Prepare().GetBits(), nullptr);
    scene.Set("PenMode", kPenPathOnly);
    EXPECT_EQ(scene.Prepare().GetBits(), nullptr);
    EXPECT_EQ(scene.polyline->GetRenderedState().penMode, -1);
}

TEST(PolylineRender, StrokeMargin) {
    CPolylineObject o;
    EXPECT_EQ(o.GetStrokeMargin(8), 8);
}

} // namespace

namespace {

TEST(PolylineRender, GradientPenAlongThePath) {
    PolylineScene scene({{20, 20}, {300, 20}, {300, 120}}, false);
    scene.Set("PenMode", kPenGradient);
    scene.Set("PolylinePenWidth", 100);
    scene.polyline->GetColorStops() = {{0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}};
    scene.polyline->InvalidateCache();
    ASSERT_NE(scene.Prepare().GetBits(), nullptr);
    int previousRed = 256;
    for (double x = 22; x < 300; x += 20) {
        const auto bgr = scene.Bgr(x, 20);
        EXPECT_LE(bgr[2], previousRed) << x;
        previousRed = bgr[2];
    }
    EXPECT_GE(scene.Bgr(22, 20)[2], 250);
    EXPECT_GE(scene.Bgr(300, 118)[0], 250);
    // One colour stop: the table is empty and the pen colour is drawn.
    scene.polyline->GetColorStops().resize(1);
    scene.polyline->InvalidateCache();
    scene.Set("PolylinePenWidth", 90);
    ASSERT_NE(scene.Prepare().GetBits(), nullptr);
    const std::uint32_t pen = scene.polyline->GetShapeSettings().ShapeColor;
    EXPECT_EQ(scene.Alpha(150, 20), int(pen >> 24));
    EXPECT_EQ(scene.Bgr(150, 20),
              (std::array<int, 3>{int((pen >> 16) & 255), int((pen >> 8) & 255), int(pen & 255)}));
}

TEST(PolylineRender, PointColoursShadeTowardsTheColouredPoints) {
    PolylineScene scene({{20, 20}, {160, 20}, {300, 20}}, false);
    scene.Set("PenMode", kPenPointColours);
    scene.Set("PolylinePenWidth", 100);
    // No point sets a colour: drawn like the solid pen, remembered as the point-colour pen.
    ASSERT_NE(scene.Prepare().GetBits(), nullptr);
    EXPECT_EQ(scene.polyline->GetFramePenMode(), kPenPathOnly);
    EXPECT_EQ(scene.polyline->GetRenderedState().penMode, kPenPointColours);
    EXPECT_EQ(scene.Bgr(250, 20), (std::array<int, 3>{0, 0, 255}));
    const int redraws = scene.polyline->GetRedrawCount();
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws);
    // Blue on the last point: a redraw, red at the start shading to blue at the end.
    std::vector<CServicePoint*> points;
    for (CBaseObject* child : scene.polyline->GetChildren().GetObjects())
        points.push_back(dynamic_cast<CServicePoint*>(child));
    ASSERT_EQ(points.size(), 3u);
    const auto set = [](CBaseObject* o, const char* key, auto v) {
        CBaseParameter* p = o->FindParameter(key);
        ASSERT_NE(p, nullptr) << key;
        p->SetKeyValue(0, v);
    };
    set(points[2], "PointGradientSettings2", 1);
    set(points[2], "PointGradientColor2", std::uint32_t(0xFF0000));
    EXPECT_TRUE(scene.polyline->EvaluatePointStyle(points[2]).colourOn);
    EXPECT_EQ(scene.polyline->EvaluatePointStyle(points[2]).colour, 0xFFFF0000u);
    EXPECT_DOUBLE_EQ(scene.polyline->EvaluatePointStyle(points[2]).weight, 2.0);
    ASSERT_NE(scene.Prepare().GetBits(), nullptr);
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws + 1);
    EXPECT_EQ(scene.polyline->GetFramePenMode(), kPenPointColours);
    int previousRed = 256, previousBlue = -1;
    for (double x = 30; x < 300; x += 30) {
        const auto bgr = scene.Bgr(x, 20);
        EXPECT_LE(bgr[2], previousRed) << x;
        EXPECT_GE(bgr[0], previousBlue) << x;
        previousRed = bgr[2];
        previousBlue = bgr[0];
    }
    EXPECT_GE(scene.Bgr(24, 20)[2], 240);
    EXPECT_GE(scene.Bgr(296, 20)[0], 240);
    // The same styles again keep the image; another weight redraws.
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws + 1);
    set(points[2], "GradientWeight2", 50);
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws + 2);
}

// Bound text asks for the path while frames are prepared on another thread: the object's lock
// keeps the two apart, so every text path has the span's length.
TEST(PolylineRender, BoundTextAndFramesBuildThePathOneAtATime) {
    PolylineScene scene({{20, 20}, {160, 20}, {160, 160}}, false);
    scene.Set("PenMode", kPenPointColours);
    scene.Set("PolylineLength", 500);
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop) {
            scene.polyline->InvalidateCache();
            scene.Prepare();
        }
    });
    for (int i = 0; i < 200; ++i) {
        richtext::CTextPathTransformer transformer;
        transformer.BindSinglePathCallbacks();
        scene.polyline->AddTextPath(transformer, 1);
        ASSERT_NEAR(transformer.TotalLength(), 140, 1e-6) << i;
    }
    stop = true;
    frames.join();
}

TEST(PolylineRender, BoundTextFollowsTheTurnedPath) {
    PolylineScene scene({{20, 20}, {160, 20}}, false);
    // Unturned, a control point stays where it is.
    const CPointD still = scene.polyline->TransformControlPoint({20, 20});
    EXPECT_NEAR(still.x, 20, 1e-9);
    EXPECT_NEAR(still.y, 20, 1e-9);
    // A quarter turn about the centre (160, 120) moves it round the centre.
    scene.polyline->SetRotateAngle(90);
    const CPointD turned = scene.polyline->TransformControlPoint({20, 20});
    EXPECT_NEAR(std::hypot(turned.x - 160, turned.y - 120), std::hypot(140.0, 100.0), 1e-6);
    EXPECT_GT(std::hypot(turned.x - 20, turned.y - 20), 100);
    // The text's path has the turned line's length.
    richtext::CTextPathTransformer transformer;
    transformer.BindSinglePathCallbacks();
    scene.polyline->AddTextPath(transformer, 1);
    EXPECT_NEAR(transformer.TotalLength(), 140, 1e-6);
}

TEST(PolylineRender, GradientColourAt) {
    using qc::polyline::GradientColourAt;
    const std::vector<qc::pixel::agg_ext::MergedGradientStop> table = {
        {255, 0, 0, 255, 0.0}, {0, 0, 255, 255, 0.5}, {0, 255, 0, 255, 0.5}, {0, 0, 0, 0, 1.0}};
    EXPECT_EQ(GradientColourAt(table, -1).r, 255);
    EXPECT_EQ(GradientColourAt(table, 0.25).b, 128);
    EXPECT_EQ(GradientColourAt(table, 0.5).b, 255); // the first of two stops at one place
    EXPECT_EQ(GradientColourAt(table, 0.50001).g, 255);
    EXPECT_EQ(GradientColourAt(table, 2).a, 0);
    EXPECT_EQ(GradientColourAt({}, 0.5).a, 0);
    EXPECT_EQ(GradientColourAt(table, std::nan("")).r, 255);
}

} // namespace

namespace {

// A 32-bit pattern: columns below `split` red, the others blue, opaque.
void FillHalves(CBufferedImage& image, int width, int height, int split) {
    ASSERT_TRUE(image.Create(width, height, 32, true));
    std::uint8_t* bits = image.GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bits + std::ptrdiff_t(y) * image.Stride() + x * 4;
            p[0] = x < split ? 0 : 255, p[1] = 0, p[2] = x < split ? 255 : 0, p[3] = 255;
        }
}

// The colour along a horizontal image-pen stroke from (0, 20) to (300, 20).
struct PatternStroke {
    CBufferedImage canvas;
    CBufferedImage pattern;
    PatternStroke(int width, int split, double height, double scale, double start) {
        EXPECT_TRUE(canvas.Create(320, 40, 32, true));
        FillHalves(pattern, width, 10, split);
        ShapeRenderTarget target(canvas);
        ShapePath path;
        path.move_to(0, 20);
        path.line_to(300, 20);
        qc::polyline::DrawImagePatternStroke(path, pattern.GetBits(), pattern.Width(),
                                             pattern.Height(), pattern.Stride(), height, scale,
                                             start, target);
    }
    // 'r', 'b', '-' (transparent) or '?' at (x, y), y from the top.
    char At(int x, int y) {
        const std::uint8_t* p = canvas.GetBits() + std::ptrdiff_t(y) * canvas.Stride() + x * 4;
        if (p[3] < 128)
            return '-';
        return p[2] > 200 && p[0] < 60 ? 'r' : p[0] > 200 && p[2] < 60 ? 'b' : '?';
    }
};

TEST(PolylineImagePen, ThePatternRepeatsAlongThePath) {
    struct Case {
        int width, split;
        double height, scale, start;
        std::string along; // at x = 10, 60, 110 on the centre line
        int halfHeight;    // rows coloured on each side of the centre line
    } cases[] = {
        {100, 50, 0, 1, 0, "rbr", 5},   // any width, unscaled
        {100, 50, 0, 1, 50, "brb", 5},  // starting in the pattern's middle
        {64, 32, 0, 1, 0, "rbb", 5},    // a power of two wraps at 64: x 110 takes column 46
        {100, 50, 0, 2, 0, "rrb", 5},   // stretched twice along the path
        {100, 50, 20, 1, 0, "rbr", 10}, // resampled to 20 rows
    };
    for (const Case& c : cases) {
        PatternStroke s(c.width, c.split, c.height, c.scale, c.start);
        std::string along;
        for (int x : {10, 60, 110})
            along += s.At(x, 20);
        EXPECT_EQ(along, c.along) << c.width << " " << c.scale << " " << c.start;
        EXPECT_NE(s.At(10, 20 - (c.halfHeight - 2)), '-') << c.height;
        EXPECT_EQ(s.At(10, 20 - (c.halfHeight + 3)), '-') << c.height;
    }
    // A pattern taller than 128 rows is drawn whole (beyond AGG's fixed 64-row reach).
    {
        CBufferedImage canvas, pattern;
        ASSERT_TRUE(canvas.Create(320, 200, 32, true));
        FillHalves(pattern, 100, 10, 50);
        ShapeRenderTarget target(canvas);
        ShapePath path;
        path.move_to(0, 100);
        path.line_to(300, 100);
        qc::polyline::DrawImagePatternStroke(path, pattern.GetBits(), 100, 10, pattern.Stride(),
                                             160, 1, 0, target);
        for (int y : {100 - 75, 100 + 75})
            EXPECT_GT(canvas.GetBits()[std::ptrdiff_t(y) * canvas.Stride() + 10 * 4 + 3], 150) << y;
        EXPECT_EQ(canvas.GetBits()[std::ptrdiff_t(100 - 85) * canvas.Stride() + 10 * 4 + 3], 0);
    }
    // Nothing without pixels or with a bad scale.
    CBufferedImage canvas;
    ASSERT_TRUE(canvas.Create(20, 20, 32, true));
    ShapeRenderTarget target(canvas);
    ShapePath path;
    path.move_to(0, 10);
    path.line_to(20, 10);
    qc::polyline::DrawImagePatternStroke(path, nullptr, 10, 10, 40, 0, 1, 0, target);
    std::uint8_t one[4] = {255, 255, 255, 255};
    qc::polyline::DrawImagePatternStroke(path, one, 1, 1, 4, 0, std::nan(""), 0, target);
    EXPECT_EQ(canvas.GetBits()[10 * canvas.Stride() + 10 * 4 + 3], 0);
}

TEST(PolylineImagePen, ThePolylineDrawsItsPatternImage) {
    PolylineScene scene({{20, 40}, {300, 40}}, false);
    scene.Set("PenMode", kPenImage);
    auto* resource = new CResourceImage(nullptr);
    FillHalves(resource->GetImage(), 100, 10, 50);
    ASSERT_TRUE(scene.polyline->SetPatternImage(ResourceRef::Attach(resource)));
    scene.polyline->InvalidateCache();
    ASSERT_NE(scene.Prepare().GetBits(), nullptr);
    EXPECT_EQ(scene.Bgr(30, 40)[2], 255);
    EXPECT_EQ(scene.Bgr(90, 40)[0], 255);
    // The image reaches out by the pattern's width.
    EXPECT_EQ(scene.polyline->GetStrokeMargin(8), 8 + 100);
    // Without a decodable pattern image nothing is drawn.
    scene.polyline->SetPatternImage({});
    scene.polyline->InvalidateCache();
    scene.Prepare();
    EXPECT_EQ(scene.Alpha(30, 40), 0);
}

} // namespace

namespace {

TEST(PolylineBadInputs, NanHandlesAndTinyOrTallPatterns) {
    // A point with NaN handles in a Bezier track: the frame is prepared, no crash, no NaN place.
    PolylineScene curve({{20, 20}, {200, 80}, {300, 20}}, false);
    for (CServicePoint* p : curve.polyline->CollectServicePoints()) {
        p->m_Mode = 4;
        p->m_CP.X(CServicePointData::GreenHandle) = std::nan("");
        p->m_CP.Y(CServicePointData::RedHandle) = std::nan("");
    }
    curve.polyline->InvalidateCache();
    curve.Prepare();
    const PreparedPicture& placed = curve.polyline->GetPreparedPicture();
    EXPECT_TRUE(std::isfinite(double(placed.X)) && std::isfinite(double(placed.Y)));

    // Image pens with a 1 x 1 pattern and with one 20,000 rows tall.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 20000}}) {
        PolylineScene scene({{20, 40}, {300, 40}}, false);
        scene.Set("PenMode", kPenImage);
        auto* resource = new CResourceImage(nullptr);
        FillHalves(resource->GetImage(), w, h, 1);
        ASSERT_TRUE(scene.polyline->SetPatternImage(ResourceRef::Attach(resource)));
        scene.polyline->InvalidateCache();
        scene.Prepare();
        if (h == 1) {
            // The one red pixel along the path, faded by the filter's border.
            EXPECT_GT(scene.Alpha(150, 40), 0);
            EXPECT_GT(scene.Bgr(150, 40)[2], scene.Bgr(150, 40)[0]);
        }
    }
}

} // namespace
