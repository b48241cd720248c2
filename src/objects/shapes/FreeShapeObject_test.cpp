/*
 * Draws and stores free shapes in a small test container and checks the results by pixel, curve
 * point and redraw count. Most tests go through ShapeScene: points are added as children of one
 * shape, Prepare draws it, and Pixel reads the picture. Light adds the gradient settings that turn
 * a point into a light, and the file tests save a shape and load it into a fresh one.
 * TrackingShape works on a real container with its own video layer instead. The last test draws
 * random shapes twice, on several threads and then one by one, and compares the bytes.
 */
#include "objects/shapes/FreeShapeObject.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "TestEnvironment.h"
#include "model/container/ContainerTestSupport.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterSimple.h"
#include "objects/shapes/EllipseObject.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/shapes/ShapeTestDoubles.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/image/BufferedImage.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::objtest::CTestContainer;

// Colours carry red in the lowest byte, while Pixel returns blue first, so a solid kRed area reads
// back as {0, 0, 255, 255} and kBlue as {255, 0, 0, 255}.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kBlue = 0xFF0000;

// B, G, R, A of a pixel, y from the top.
std::array<int, 4> Pixel(CBufferedImage& image, int x, int y) {
    // The row offset is computed as ptrdiff_t so that a large image does not overflow an int.
    // Neither the bits nor the coordinates are checked: a caller must know that the image exists
    // and holds (x, y).
    const std::uint8_t* p = image.GetBits() + std::ptrdiff_t(y) * image.Stride() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The defaults describe a point that merely continues the current track and contour, so the first
// point of each list sets track to 1. The modes used below are 0 for straight lines, 3 for splines
// and 4 for Bezier curves.
struct PointSpec {
    double x, y;
    int track = 0;
    int newShape = 0;
    int cw = 1;
    int mode = 0;
};

// A free shape in a test container (time 0), lasting 100 frames, with a solid red brush and no
// pen unless a test sets one.
struct ShapeScene {
    CTestContainer container;
    CFreeShapeObject* shape = new CFreeShapeObject;

    // The container's time and the shape's span both start at 0, so the shape is visible at once.
    // A test that wants a pen has to set Transparency as well as LineWidth, as the default-points
    // test does.
    explicit ShapeScene(CRectD rect = {0, 0, 60, 60}) {
        shape->SetRect(rect.left, rect.top, rect.right, rect.bottom);
        shape->SetStartAndDurationQuiet(0, 100);
        container.AddTop(shape);
        ShapeSettings& s = shape->GetShapeSettings();
        s.Transparency = 1;
        s.LineWidth = 0; // the image is the box of the points
        s.BackgroundColor = kRed;
    }
    // A point is a rectangle without extent, its left and top equal to its right and bottom. The
    // qualified SetRect call runs the CDiagramEntity version directly and passes over any override
    // further down.
    CServicePoint* Add(const PointSpec& spec) {
        auto* p = new CServicePoint;
        p->CDiagramEntity::SetRect(spec.x, spec.y, spec.x, spec.y);
        p->SetStartAndDurationQuiet(0, 100);
        p->m_TrackStartPoint = spec.track;
        p->m_NewShapeStartPoint = spec.newShape;
        p->m_CWStartPoint = spec.cw;
        p->m_Mode = spec.mode;
        shape->AddChild(p);
        // Drops the reference from new; the child list keeps the point alive, so the returned
        // pointer is good for as long as the shape holds the child.
        p->Release();
        container.Bind(shape);
        return p;
    }
    void AddAll(std::initializer_list<PointSpec> specs) {
        for (const PointSpec& s : specs) {
            Add(s);
        }
    }
    // The returned reference is the shape's own buffer, not a copy, so a later Prepare on the same
    // scene changes what an earlier reference shows.
    CBufferedImage& Prepare() {
        shape->PreparePreOwnBufferedImage();
        return shape->GetBufferedImage();
    }
    // The list holds just the points shown at the container's time, so indexes shift when a point
    // drops out. Tests that change time spans fetch the list again.
    std::vector<CServicePoint*> Points() { return shape->CollectServicePoints(); }
};

TEST(FreeShapeObject, DefaultPointsMakeTheRectangleWidenedByHalfThePen) {
    ShapeScene scene({10, 20, 50, 60});
    CFreeShapeObject& shape = *scene.shape;
    auto& factory = CObjectFactory::Instance();
    RegisterModelObjectClasses(factory);
    shape.AddDefaultPoints();
    scene.container.Bind(&shape);
    const auto& children = shape.GetChildren().GetObjects();
    ASSERT_EQ(children.size(), 4u);
    // Clockwise from the top left. The order matters, because only the first point may start a
    // track.
    const double corners[4][2] = {{10, 20}, {50, 20}, {50, 60}, {10, 60}};
    for (int i = 0; i < 4; ++i) {
        auto* p = dynamic_cast<CServicePoint*>(children[std::size_t(i)]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetClassId(), 101);
        EXPECT_EQ(p->GetRectF(),
                  (CRectD{corners[i][0], corners[i][1], corners[i][0], corners[i][1]}));
        EXPECT_EQ(p->m_TrackStartPoint, i == 0 ? 1 : 0);
        EXPECT_EQ(p->m_Mode, 0);
        EXPECT_EQ(p->GetCreationLinks(), (std::pair<int, int>{0, 1}));
        EXPECT_EQ(p->GetDuration(), 100);
    }
    ShapeSettings& s = shape.GetShapeSettings();
    s.Transparency = 0;
    s.LineWidth = 4;
    s.ShapeColor = kBlue;
    CBufferedImage& image = scene.Prepare();
    // The 40 pixel box grows by half the pen on both sides: 40 + 2 × (4 / 2) = 44.
    ASSERT_EQ(image.Width(), 44);
    ASSERT_EQ(image.Height(), 44);
    const PreparedPicture& placed = shape.GetPreparedPicture();
    // Positions are in 1/4096 pixel. The image starts half a pen before the rectangle, so x is 10
    // − 2 = 8 and y is 20 − 2 = 18.
    EXPECT_EQ(placed.X, 8 * 4096);
    EXPECT_EQ(placed.Y, 18 * 4096);
    EXPECT_FALSE(image.IsOpaque());
    EXPECT_EQ(Pixel(image, 22, 22), (std::array<int, 4>{0, 0, 255, 255}));
    // Image column 1 is canvas column 8 + 1 = 9, left of the outline at 10 but still within the
    // pen's reach of 2.
    EXPECT_EQ(Pixel(image, 1, 22), (std::array<int, 4>{255, 0, 0, 255}));  // outer half of the pen
    EXPECT_EQ(Pixel(image, 43, 43), (std::array<int, 4>{255, 0, 0, 255})); // mitred corner
}

TEST(FreeShapeObject, TracksGiveTheirCurves) {
    // Spline: 21 samples per side, neighbours sharing the corner sample; the curve swells out
    // of the rectangle between the corners.
    {
        // Only the first point carries mode 3. The others start no track, so they take the mode of
        // the track they continue, and all four sides become splines.
        ShapeScene scene({10, 10, 50, 50});
        scene.AddAll({{10, 10, 1, 0, 1, 3}, {50, 10}, {50, 50}, {10, 50}});
        ASSERT_TRUE(scene.shape->RefreshCurves());
        const auto points = scene.Points();
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& curve = points[i]->m_PathPoints;
            ASSERT_EQ(curve.size(), 21u) << i;
            // The modulo closes the outline: the last point's curve has to end where the first
            // point's curve begins.
            const auto& next = points[(i + 1) % 4]->m_PathPoints;
            EXPECT_NEAR(curve.back().x, next.front().x, 1e-9);
            EXPECT_NEAR(curve.back().y, next.front().y, 1e-9);
        }
        // Starts at the y of the two upper corners, so a straight side would leave it at 10. The
        // spline must rise more than one pixel above them.
        double top = 10;
        for (const CPointD& p : points[0]->m_PathPoints)
            top = std::min(top, p.y);
        EXPECT_LT(top, 9.0);
    }
    // Bezier with zero handles: straight sides, drawn like the linear shape.
    {
        // Both scenes use the same corners and differ only in the mode of the first point; the
        // Bezier handles keep their zero default.
        ShapeScene linear;
        linear.AddAll({{5, 5, 1}, {55, 5}, {55, 55}, {5, 55}});
        ShapeScene bezier;
        bezier.AddAll({{5, 5, 1, 0, 1, 4}, {55, 5}, {55, 55}, {5, 55}});
        bezier.shape->RefreshCurves();
        for (const CPointD& p : bezier.Points()[0]->m_PathPoints)
            EXPECT_DOUBLE_EQ(p.y, 5.0);
        CBufferedImage& a = linear.Prepare();
        CBufferedImage& b = bezier.Prepare();
        ASSERT_EQ(a.Width(), b.Width());
        // Only alpha is compared, since both shapes have the same fill. One step of tolerance
        // allows for rounding in the curve points at the antialiased edges.
        int worst = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                worst = std::max(worst, std::abs(Pixel(a, x, y)[3] - Pixel(b, x, y)[3]));
        EXPECT_LE(worst, 1);
    }
}

TEST(FreeShapeObject, AnOppositelyTurnedContourCutsAHole) {
    // Both contours list their corners in the same turning order, so the direction comes from the
    // cw flag of the contour's first point and not from the order of the points. With 1 the inner
    // square turns like the outer one and stays filled; with 0 it turns the other way and is cut
    // out.
    for (int innerCw : {0, 1}) {
        ShapeScene scene;
        scene.AddAll({{0, 0, 1, 0, 1},
                      {60, 0},
                      {60, 60},
                      {0, 60},
                      {20, 20, 1, 1, innerCw},
                      {40, 20},
                      {40, 40},
                      {20, 40}});
        CBufferedImage& image = scene.Prepare();
        ASSERT_EQ(image.Width(), 60);
        // A pixel between the two contours, which must be filled in both runs. It shows that the
        // inner contour alone changes.
        EXPECT_EQ(Pixel(image, 10, 10)[3], 255);
        EXPECT_EQ(Pixel(image, 30, 30)[3], innerCw ? 255 : 0) << innerCw;
    }
}

TEST(FreeShapeObject, ClipBordersKeepTheImageOnTheRectangle) {
    for (bool clip : {false, true}) {
        ShapeScene scene({0, 0, 40, 40});
        scene.shape->SetClipBorders(clip);
        // The third corner lies 30 pixels outside the 40 pixel rectangle. Without clipping the
        // image takes the box of the points, 70 wide; with clipping it stays at 40. Pixel (39, 30)
        // is inside the outline either way.
        scene.AddAll({{0, 0, 1}, {40, 0}, {70, 40}, {0, 40}});
        CBufferedImage& image = scene.Prepare();
        EXPECT_EQ(image.Width(), clip ? 40 : 70) << clip;
        EXPECT_EQ(image.Height(), 40);
        EXPECT_EQ(Pixel(image, 39, 30)[3], 255) << clip;
    }
}

TEST(FreeShapeObject, RedrawsFollowThePoints) {
    ShapeScene scene;
    scene.AddAll({{0, 0, 1}, {60, 0}, {60, 60}, {0, 60}});
    scene.Prepare();
    CFreeShapeObject& shape = *scene.shape;
    EXPECT_EQ(shape.GetRedrawCount(), 1);
    // Nothing changed since the last drawing, so the point records equal the snapshot and the
    // image is reused.
    scene.Prepare();
    EXPECT_EQ(shape.GetRedrawCount(), 1);
    // The symmetry of the handles is not part of the drawing.
    scene.Points()[1]->m_CPSymmetrical = false;
    scene.Prepare();
    EXPECT_EQ(shape.GetRedrawCount(), 1);
    // This point starts no track, yet its mode is part of the compared record, so the change still
    // costs one redraw.
    scene.Points()[1]->m_Mode = 4;
    scene.Prepare();
    EXPECT_EQ(shape.GetRedrawCount(), 2);
    // A point whose time span does not hold the current time drops out of the outline.
    CServicePoint* late = scene.Points()[3];
    // The span now begins at 50 while the container is at time 0, which leaves three points and
    // closes the outline from (60, 60) straight back to (0, 0).
    late->SetStartAndDurationQuiet(50, 50);
    EXPECT_EQ(scene.Points().size(), 3u);
    CBufferedImage& image = scene.Prepare();
    EXPECT_EQ(shape.GetRedrawCount(), 3);
    EXPECT_EQ(Pixel(image, 5, 55)[3], 0); // the triangle (0,0)-(60,0)-(60,60)
    EXPECT_EQ(Pixel(image, 55, 5)[3], 255);
    // Time 60 lies in the late point's span again, so the fourth point returns. No image is
    // prepared until the zoom has changed too, so both changes together count as one redraw, from
    // 3 to 4.
    scene.container.CurrentTime = 60;
    EXPECT_EQ(scene.Points().size(), 4u);
    // Another zoom rebuilds the curves and the image.
    shape.SetZoom(2.0);
    scene.Prepare();
    EXPECT_EQ(shape.GetRedrawCount(), 4);
    EXPECT_EQ(shape.GetBufferedImage().Width(), 120);
}

// Switches the point's gradient settings on and gives it one colour by using the same start and
// end. The weight is a percentage: 100 becomes a light weight of 1.0.
void Light(CServicePoint* p, std::uint32_t colour, int weight) {
    dynamic_cast<CParameterCatBool*>(p->FindParameter("PointGradientSettings"))
        ->SetChecked(1, false);
    SetConstantValue(p->FindParameter("GradientWeight"), weight);
    dynamic_cast<CParameterComplexColor*>(p->FindParameter("PointGradientColor"))
        ->SetStartEndColors(colour, colour);
}

TEST(FreeShapeObject, LitPointsBecomeTheLights) {
    ShapeScene scene({0, 0, 100, 20});
    scene.shape->GetShapeSettings().FillBackground = kBrushPointGradient;
    scene.shape->GetShapeSettings().PointGradient = qc::pixel::agg_ext::kPointVividLight;
    // Four points but two lights: the third gets weight 0 below and the fourth is never switched
    // on.
    scene.AddAll({{0, 0, 1}, {100, 0}, {100, 20}, {0, 20}});
    auto points = scene.Points();
    Light(points[0], kRed, 100);
    Light(points[1], kBlue, 100);
    Light(points[2], 0x00FF00, 0); // weight 0: no light
    CBufferedImage& image = scene.Prepare();
    ASSERT_EQ(scene.shape->GetPointGradientCacheSize(), 2u);
    const auto& lights = scene.shape->GetGradientPoints();
    // Light positions are fractions of the image: x = 100 in a 100 pixel wide image gives 1.0.
    EXPECT_FLOAT_EQ(lights[1].x, 1.0f);
    EXPECT_FLOAT_EQ(lights[1].weight, 1.0f);
    // Red near the first light, blue near the second, both in the middle.
    const auto left = Pixel(image, 2, 2), right = Pixel(image, 97, 2), mid = Pixel(image, 50, 2);
    EXPECT_GT(left[2], 200);
    EXPECT_LT(left[0], 60);
    EXPECT_GT(right[0], 200);
    EXPECT_LT(right[2], 60);
    // Column 50 is about equally far from both lights, so blue and red must nearly balance.
    EXPECT_NEAR(mid[0], mid[2], 3);
    const int redraws = scene.shape->GetRedrawCount();
    // Moves a point that is also a light. Outline and lights both change, but the next Prepare
    // must draw only once.
    points[1]->CDiagramEntity::SetRect(90, 0, 90, 0);
    scene.Prepare();
    EXPECT_EQ(scene.shape->GetRedrawCount(), redraws + 1);
}

TEST(FreeShapeObject, BadShapesDrawWhatTheyCan) {
    struct Case {
        const char* name;
        std::vector<PointSpec> points;
        // The sample count as set on the shape, before the drawing limits it to 1 …
        // kMaxApproximationPoints. The last field tells whether at least one fully opaque pixel is
        // expected.
        int approximation;
        bool fill;
    };
    const Case cases[] = {
        {"no point", {}, 20, false},
        {"one point", {{10, 10, 1}}, 20, false},
        {"spline of two points", {{0, 0, 1, 0, 1, 3}, {60, 60}}, 20, false},
        {"no samples asked", {{0, 0, 1, 0, 1, 3}, {60, 0}, {60, 60}, {0, 60}}, 0, true},
        {"a billion samples asked",
         {{0, 0, 1, 0, 1, 3}, {60, 0}, {60, 60}, {0, 60}},
         1000000000,
         true},
    };
    for (const Case& c : cases) {
        ShapeScene scene;
        scene.shape->SetApproximationPtCount(c.approximation);
        for (const PointSpec& p : c.points)
            scene.Add(p);
        // The limits make both extreme counts drawable: 0 is raised to 1 sample per segment, and a
        // billion is cut to 1000, which gives at most 1001 curve points because both ends of a
        // segment are stored.
        CBufferedImage& image = scene.Prepare();
        for (CServicePoint* p : scene.Points())
            EXPECT_LE(p->m_PathPoints.size(), std::size_t(kMaxApproximationPoints) + 1) << c.name;
        int opaque = 0;
        // A shape without area may have no bits at all, and Pixel must not be called then.
        if (image.GetBits() != nullptr)
            for (int y = 0; y < image.Height(); ++y)
                for (int x = 0; x < image.Width(); ++x)
                    opaque += Pixel(image, x, y)[3] == 255;
        EXPECT_EQ(opaque > 0, c.fill) << c.name;
    }
    // Zero-size and turned-over rectangles give no image.
    for (FixedRect r :
         {FixedRect{0, 0, 0, 40 << 12}, FixedRect{50 << 12, 50 << 12, 10 << 12, 10 << 12}}) {
        ShapeScene scene;
        // With clipping on, the target rectangle sets the image size. Otherwise the box of the
        // points, which is valid here, would decide.
        scene.shape->SetClipBorders(true);
        scene.AddAll({{10, 10, 1}, {40, 10}, {40, 40}});
        // Draws a valid picture first, so the null bits afterwards show that PrepareImage gave up
        // the old image and did not merely fail to make one.
        scene.Prepare();
        scene.shape->PrepareImage(r);
        EXPECT_EQ(scene.shape->GetBufferedImage().GetBits(), nullptr);
    }
    // A point that names another shape as its owner is still this shape's point.
    ShapeScene scene;
    scene.AddAll({{0, 0, 1}, {60, 0}, {60, 60}});
    // Were this point left out, only two would remain and the outline would enclose nothing, so
    // the opaque pixel proves that it still counts.
    scene.Points()[1]->m_OwnerId = 9999;
    EXPECT_EQ(Pixel(scene.Prepare(), 55, 5)[3], 255);
}

TEST(FreeShapeObject, SectionAndPointsComeBack) {
    RegisterModelObjectClasses(CObjectFactory::Instance());
    ShapeScene scene({0, 0, 60, 60});
    scene.shape->SetApproximationPtCount(33);
    scene.shape->SetDrawPath(false);
    scene.shape->SetClipBorders(true);
    scene.shape->GetShapeSettings().LineWidth = 5;
    scene.AddAll({{0, 0, 1, 0, 1, 3}, {60, 0}, {30, 60}});
    // Set on the last point only, so finding it there after loading also shows that the values
    // stay with their own point.
    scene.Points()[2]->m_CP.X(1) = 4.5;
    const std::string file = (qc::test::TestRoot() / "freeshape.obj").string();
    {
        // Written and committed in a scope of its own, so both writers are gone before the file is
        // opened for reading.
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        EXPECT_TRUE(scene.shape->Save(sub, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    ObjectRef loaded = ObjectRef::Attach(new CFreeShapeObject);
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(loaded->Load(sub, nullptr));
    auto* shape = dynamic_cast<CFreeShapeObject*>(loaded.Get());
    EXPECT_EQ(shape->GetApproximationPtCount(), 33);
    EXPECT_FALSE(shape->GetDrawPath());
    EXPECT_TRUE(shape->GetClipBorders());
    EXPECT_EQ(shape->GetShapeSettings().LineWidth, 5);
    const auto& children = shape->GetChildren().GetObjects();
    ASSERT_EQ(children.size(), 3u);
    auto* first = dynamic_cast<CServicePoint*>(children[0]);
    auto* last = dynamic_cast<CServicePoint*>(children[2]);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->m_Mode, 3);
    EXPECT_EQ(first->m_TrackStartPoint, 1);
    EXPECT_EQ(last->m_TrackStartPoint, 0);
    EXPECT_EQ(last->GetRectF(), (CRectD{30, 60, 30, 60}));
    EXPECT_DOUBLE_EQ(last->m_CP.X(1), 4.5);

    // A copy takes the settings; the draw-path flag only with the whole copy or the settings.
    CFreeShapeObject copy;
    // The loaded shape has the flag off. Starting from the opposite value makes it visible whether
    // a copy touched it: flag 1 brings the sample count but leaves this on, flag 4 turns it off.
    copy.SetDrawPath(true);
    copy.Copy(shape, 1);
    EXPECT_EQ(copy.GetApproximationPtCount(), 33);
    EXPECT_TRUE(copy.GetDrawPath());
    copy.Copy(shape, 4);
    EXPECT_FALSE(copy.GetDrawPath());
}

TEST(FreeShapeObject, PointsBeyondReachInAFileAreRecovered) {
    RegisterModelObjectClasses(CObjectFactory::Instance());
    ShapeScene scene({0, 0, 60, 60});
    scene.AddAll({{0, 0, 1}, {60, 0}, {30, 60}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Puts one value far out of range and one that is no number into the same point, x = 1e12 and
    // y = NaN, so the file holds both kinds of damage.
    scene.Points()[0]->CDiagramEntity::SetRect(1e12, nan, 1e12, nan);
    const std::string file = (qc::test::TestRoot() / "farpoints.obj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        EXPECT_TRUE(scene.shape->Save(sub, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    // Loads into the shape of a fresh scene, not a bare object, because collecting and drawing the
    // points needs a container and its current time.
    ShapeScene loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(loaded.shape->Load(sub, nullptr));
    loaded.container.Bind(loaded.shape);
    const auto points = loaded.Points();
    // The damaged point must be kept and repaired, not dropped, or the outline would lose a
    // corner.
    ASSERT_EQ(points.size(), 3u);
    const CRectD r = points[0]->GetRectF();
    EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.top));
    // The bound is 2^24. Only x had a finite but huge value; for y it is enough that it became a
    // finite number.
    EXPECT_LE(std::fabs(r.left), 16777216.0);
    CBufferedImage& image = loaded.Prepare();
    EXPECT_NE(image.GetBits(), nullptr);
    EXPECT_LE(image.Width(), 1 << 16);
}

TEST(FreeShapeObject, PointsStayWhileTheOpenedShapeIsEdited) {
    for (bool editing : {false, true}) {
        ShapeScene scene({0, 0, 60, 60});
        scene.shape->SetObjectId(7);
        scene.AddAll({{0, 0, 1}, {60, 0}, {60, 60}});
        scene.shape->UpdateMotionLinks(nullptr);
        scene.container.Active = scene.shape;
        // Edited point 0 means none, so the drag flag alone decides whether the shape counts as
        // being edited.
        scene.shape->SetEditingState(0, editing);
        EXPECT_EQ(scene.shape->HasShapeEditingState(), editing);
        // A move by 10 without a change of size. Normally the points follow and the second goes
        // from 60 to 70; during editing the rectangle moves alone and it stays at 60.
        scene.shape->SetRect(10, 10, 70, 70);
        EXPECT_EQ(scene.Points()[1]->GetRectF().left, editing ? 60 : 70) << editing;
    }
}

// A movement-map layer's first tracking shape is a free shape with its default outline.
class TrackingShape : public qc::containertest::ContainerTest {
protected:
    struct VideoResource : IResource {
        int GetKind() const override { return IResource::kVideo; }
    };
    // A video with a resource of its own at index 0; other indexes go to the base test object.
    class CVideoWithSource : public qc::objtest::CTestMediaObject {
    public:
        ResourceRef Source = ResourceRef::Attach(new VideoResource);
        CVideoWithSource() : CTestMediaObject(kClassVideo, "CVideoObject", 0x8020025) {}
        int GetResourceCount() const override { return 2; }
        ResourceRef GetResource(int index) const override {
            return index == 0 ? Source : CTestMediaObject::GetResource(index);
        }
    };
    // The least a movement map host has to answer: editor time 0, no merging, and a video layer
    // that stays -1 until SetUp knows its id.
    struct MovementMap : IMovementMapHost {
        int videoLayer = -1;
        int GetVideoLayerId() const override { return videoLayer; }
        int GetEditorTime() const override { return 0; }
        bool IsMergeAllowed() const override { return false; }
    } map;

    void SetUp() override {
        ContainerTest::SetUp();
        // The tests here need the real shape and point classes, because the container creates the
        // tracking shape itself and the result is cast to CFreeShapeObject.
        RegisterShapeObjectClasses(CObjectFactory::Instance());
        RegisterPointObjectClasses(CObjectFactory::Instance());
        auto* video = new CVideoWithSource();
        video->SetStartAndDuration(0, 100);
        // The video has to be added before the layer id is read, since the map refers to the layer
        // it lies on.
        Add(video);
        c.SetTrackingMode(1);
        map.videoLayer = Layers()[0]->GetObjectId();
        c.SetMovementMapHost(&map);
    }
    // The factory is one instance shared by all tests, so the test classes are registered again
    // for those that run afterwards.
    void TearDown() override { qc::objtest::RegisterTestObjectClasses(); }
};

TEST_F(TrackingShape, FirstShapeGetsFourCornerPoints) {
    const int id = c.PlaceTrackingShape(Layers()[0], 30, true, false);
    ASSERT_NE(id, -1);
    auto* shape = dynamic_cast<CFreeShapeObject*>(c.FindObjectByID(id));
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->GetDrawPath());
    // A rectangle of 960 × 540 centred on (960, 540); the corner points below must lie exactly on
    // it.
    EXPECT_EQ(shape->GetRectF(), (CRectD{480, 270, 1440, 810}));
    std::vector<CRectD> corners;
    for (CBaseObject* child : shape->GetChildren().GetObjects())
        if (child->IsClassId(kClassControlPoint)) {
            // Collected in child order, which is also the order of the outline: clockwise from the
            // top left.
            corners.push_back(child->GetRectF());
            EXPECT_EQ(child->GetParentObject(), shape);
            EXPECT_NE(child->GetObjectId(), -1);
        }
    EXPECT_EQ(corners, (std::vector<CRectD>{{480, 270, 480, 270},
                                            {1440, 270, 1440, 270},
                                            {1440, 810, 1440, 810},
                                            {480, 810, 480, 810}}));
    EXPECT_EQ(shape->CollectServicePoints().size(), 4u);
}

// Preparing threads draw different objects at once while each fill may run in stripes on the
// shared workers: the pictures equal those drawn one by one without stripes.
TEST(ShapePreparation, RandomShapesOnFourThreadsEqualOneByOne) {
    qc::pixel::CStripeExecutor::GetInstance()->StartWorkers(3);
    CTestContainer container;
    // The fixed seed repeats the same shapes on each run of a build. Another standard library may
    // produce others, which does no harm because both passes draw the same objects.
    std::mt19937 rng(11);
    const auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<CBaseShapeObject*> shapes;
    for (int i = 0; i < 200; ++i) {
        // Every tenth shape is large enough for a striped solid fill.
        const double size = i % 10 == 0 ? 1100 : uniform(30, 300);
        const double l = uniform(0, 50), t = uniform(0, 50);
        CBaseShapeObject* shape = nullptr;
        // Kind and size follow different cycles, so each kind gets large shapes too: index 0 is a
        // rectangle, 10 an ellipse (10 % 3 = 1) and 20 a free shape (20 % 3 = 2).
        const int kind = i % 3;
        if (kind == 0) {
            auto* rect = new CRectangleObject;
            rect->SetRoundSize({pick(0, 40), pick(0, 40)});
            shape = rect;
        } else if (kind == 1) {
            shape = new CEllipseObject;
        } else {
            shape = new CFreeShapeObject;
        }
        shape->SetRect(l, t, l + size, t + size * uniform(0.5, 1.0));
        shape->SetStartAndDurationQuiet(0, 100);
        container.AddTop(shape);
        ShapeSettings& s = shape->GetShapeSettings();
        s.Transparency = pick(0, 1);
        s.LineWidth = pick(0, 12);
        s.ShapeColor = std::uint32_t(rng()) & 0xFFFFFF;
        s.BackgroundColor = std::uint32_t(rng()) & 0xFFFFFF;
        s.BackgroundColor2 = std::uint32_t(rng()) & 0xFFFFFF;
        s.BackgroundAlfa = pick(128, 255);
        // Only free shapes draw from the wider range, because a point gradient needs control
        // points as its lights. A pattern brush is replaced by a gradient, as no pattern is set up
        // here.
        s.FillBackground = kind == 2 ? pick(1, 4) : pick(1, 2);
        if (s.FillBackground == kBrushPattern)
            s.FillBackground = kBrushGradient;
        if (auto* free = dynamic_cast<CFreeShapeObject*>(shape)) {
            const CRectD r = shape->GetRectF();
            const int count = pick(3, 8);
            for (int k = 0; k < count; ++k) {
                auto* p = new CServicePoint;
                const double x = uniform(r.left, r.right), y = uniform(r.top, r.bottom);
                p->CDiagramEntity::SetRect(x, y, x, y);
                p->SetStartAndDurationQuiet(0, 100);
                // The first point has to start a track; each later one does so with a chance of
                // one in four, which mixes lines, splines and Bezier curves in one outline.
                p->m_TrackStartPoint = k == 0 || pick(0, 3) == 0;
                p->m_Mode = std::array<int, 3>{0, 3, 4}[std::size_t(pick(0, 2))];
                p->m_CP.X(1) = uniform(-20, 20);
                p->m_CP.Y(1) = uniform(-20, 20);
                // The second handle mirrors the first, so a Bezier curve passes smoothly through
                // the point.
                p->m_CP.X(0) = -p->m_CP.X(1);
                p->m_CP.Y(0) = -p->m_CP.Y(1);
                // The shape has at least three points, so a point gradient gets exactly three
                // lights.
                if (s.FillBackground == kBrushPointGradient && k < 3)
                    Light(p, std::uint32_t(rng()) & 0xFFFFFF, pick(50, 300));
                free->AddChild(p);
                p->Release();
            }
            free->SetClipBorders(pick(0, 1) == 1);
            container.Bind(free);
        }
        shapes.push_back(shape);
    }
    // Takes the pictures out of the shapes and leaves them without an image. Only after the cache
    // is invalidated and the buffer released does the next pass really draw again; otherwise the
    // comparison would read the first pass twice.
    const auto pictures = [&] {
        std::vector<std::vector<std::uint8_t>> out;
        for (CBaseShapeObject* shape : shapes) {
            CBufferedImage& image = shape->GetBufferedImage();
            std::vector<std::uint8_t> bytes;
            // Copies row by row without the padding a stride may add, since those bytes are not
            // part of the picture. A shape without bits yields an empty entry, so the indexes
            // still match.
            for (int y = 0; image.GetBits() && y < image.Height(); ++y) {
                const std::uint8_t* row = image.GetBits() + std::ptrdiff_t(y) * image.Stride();
                bytes.insert(bytes.end(), row, row + std::size_t(image.Width()) * 4);
            }
            out.push_back(std::move(bytes));
            shape->InvalidateCache();
            image.Release();
        }
        return out;
    };
    qc::shapetest::ThreadsSetting threads;
    // The value 1 lets fills run in stripes for the first pass; 0 turns the stripes off for the
    // second.
    threads.Threads = 1;
    {
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w)
            workers.emplace_back([&, w] {
                // Each thread takes every fourth shape from its own number on, thread 1 for
                // instance 1, 5, 9 and so on. No shape is prepared by two threads, and the vector
                // itself is only read.
                for (std::size_t i = std::size_t(w); i < shapes.size(); i += 4)
                    shapes[i]->PreparePreOwnBufferedImage();
            });
        // All threads must have ended before the pictures are taken, because that step reads and
        // releases the same buffers.
        for (std::thread& t : workers)
            t.join();
    }
    const auto striped = pictures();
    threads.Threads = 0;
    for (CBaseShapeObject* shape : shapes)
        shape->PreparePreOwnBufferedImage();
    const auto single = pictures();
    // Compares whole byte vectors, so a picture of another size counts as different too. The index
    // and class name tell which shape failed.
    for (std::size_t i = 0; i < shapes.size(); ++i)
        EXPECT_TRUE(striped[i] == single[i]) << i << " " << shapes[i]->GetRuntimeClassName();
}

} // namespace
