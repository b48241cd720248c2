/*
 * Checks the perspective effect's quad helpers, its drawn pictures, its property rows and the
 * command that makes tracking points. The picture tests build a Perspective, set keys by name,
 * bind points to corners and then draw with At, comparing the result with the source or with a
 * second run. The key "Vertical" picks the path: 0 and 1 turn the picture by an angle, 101 maps it
 * onto a quad of bound points. Corners run clockwise from 0 at the top left to 3 at the bottom
 * left. The device tests draw equal inputs on the processor and on the device and compare the two
 * pictures.
 */
#include "effects/geometry/PerspEffect.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/GridItem.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "objects/text/TextGridTestRows.h"
#include "pixel/kernels/KernelInstaller.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

// A run starts in processing mode 1, the processor path; a test that wants the device calls
// SetMode(2) before it draws. The kernels are installed in the constructor, so they are in place
// before the first At.
struct Perspective : qc::geomtest::Run<CPerspectiveEffect> {
    explicit Perspective(double angle = 30, int mode = 0, int strength = 100) : Run(1, strength) {
        qc::pixel::InstallCpuEffectKernels();
        auto* a = dynamic_cast<CParameterComplexDouble*>(effect->FindParameter("Angles"));
        // Start and end get the same value, so the angle does not depend on the frame a test
        // draws.
        a->SetStartEndValues(angle, angle);
        SetFirst("Vertical", mode);
    }
    // A tracking point of the container at (x, y), bound to a corner.
    qc::objtest::CTestTrackingPoint* Bind(int corner, int id, double x, double y) {
        // The rectangle has no size, so the point's position is exactly (x, y). The id is set
        // before the point enters the container, and the same id goes into the corner's key: that
        // number is the only link between corner and point.
        auto* point = new qc::objtest::CTestTrackingPoint();
        point->SetObjectId(id);
        point->SetStartAndDuration(0, 100);
        point->SetRect(x, y, x, y);
        container.AddTop(point);
        SetFirst(("BindPoint" + std::to_string(corner)).c_str(), id);
        return point;
    }
};

int Alpha(CBufferedImage& image, int x, int y) {
    return Px(image, x, y)[3];
}

// The largest channel difference of two 64 x 48 pictures where the first is opaque over 5 x 5
// pixels, and how many pixels that is.
std::pair<int, int> InsideDifference(CBufferedImage& a, CBufferedImage& b) {
    // Both counters start at 0, so a picture with no solid area gives a worst difference of 0 as
    // well. Callers must therefore also check the compared count, or an empty result would pass.
    // The loops stay 2 pixels inside the border so that the 5 x 5 window never reads outside
    // columns 0 to 63 and rows 0 to 47.
    int worst = 0, compared = 0;
    for (int row = 2; row < 46; ++row)
        for (int col = 2; col < 62; ++col) {
            // Only the first picture decides which pixels count. Requiring opaque neighbours keeps
            // out the blended edge, where the two renderers may round coverage differently.
            bool solid = true;
            for (int dy = -2; dy <= 2 && solid; ++dy)
                for (int dx = -2; dx <= 2 && solid; ++dx)
                    solid = Alpha(a, col + dx, row + dy) == 255;
            if (!solid)
                continue;
            ++compared;
            for (int c = 0; c < 4; ++c)
                worst =
                    std::max(worst, std::abs(int(Px(a, col, row)[c]) - int(Px(b, col, row)[c])));
        }
    return {worst, compared};
}

} // namespace

TEST(PerspectiveEffect, AngleQuadsFollowTheTurn) {
    CPerspectiveEffect::Quad q;
    ASSERT_TRUE(CPerspectiveEffect::AngleQuad(100, 60, 30, true, &q));
    // The expected numbers scale with angle / 90, here 1/3. The side edges move in by half of 99.5
    // times 1/3, about 16.58, and the shortened left edge loses a quarter of the height times 1/3
    // at each end: 60 / 4 / 3 = 5, so it runs from 5 to 55.
    const double e = 99.5 / 3 * 0.5, d = 5;
    const CPointD horizontal[4] = {{e, d}, {100 - e, 0}, {100 - e, 60}, {e, 55}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[std::size_t(i)].x, horizontal[i].x, 1e-9) << i;
        EXPECT_NEAR(q[std::size_t(i)].y, horizontal[i].y, 1e-9) << i;
    }
    // A negative angle shortens the other edge; the vertical mode turns about the middle row.
    ASSERT_TRUE(CPerspectiveEffect::AngleQuad(100, 60, -30, true, &q));
    EXPECT_NEAR(q[1].y, d, 1e-9);
    EXPECT_NEAR(q[0].y, 0, 1e-9);
    // At the limit of 90 the factor is 1: the top edge drops by 59.5 / 2 = 29.75, and the
    // shortened edge loses 100 / 4 = 25 at its end.
    ASSERT_TRUE(CPerspectiveEffect::AngleQuad(100, 60, 120, false, &q));
    EXPECT_NEAR(q[0].y, 59.5 * 0.5, 1e-9); // 120 acts as 90
    EXPECT_NEAR(q[3].x, 25, 1e-9);
    // No turn: a small angle or a picture narrower than 2 pixels.
    EXPECT_FALSE(CPerspectiveEffect::AngleQuad(100, 60, 0.0005, true, &q));
    EXPECT_FALSE(CPerspectiveEffect::AngleQuad(1, 60, 30, true, &q));
    double m[3][3];
    // Three results are told apart: 1 for no turn, -1 for an angle that is not a number, and 0
    // when a matrix was made.
    EXPECT_EQ(CPerspectiveEffect::GetAngleTransform(m, 100, 60, 0.0005, true), 1);
    EXPECT_EQ(CPerspectiveEffect::GetAngleTransform(m, 100, 60, NAN, true), -1);
    EXPECT_EQ(CPerspectiveEffect::GetAngleTransform(m, 100, 60, 30, true), 0);
}

TEST(PerspectiveEffect, AngleModesKeepTheSourceOnlyAtZero) {
    CBufferedImage image;
    FillPattern(image, 40, 20);
    // 0.0005 is too small to turn the picture but is not 0. The pixels equal the source in both
    // cases, yet only exactly 0 lets the result be marked opaque.
    for (double angle : {0.0, 0.0005}) {
        Perspective run(angle);
        CBufferedImage* out = run.At(image).Image;
        ASSERT_NE(out, &image);
        EXPECT_EQ(qc::geomtest::WorstDifference(*out, image), 0) << angle;
        EXPECT_EQ(out->IsOpaque(), angle == 0.0) << angle;
    }
    // At 90 degrees both vertical edges meet near the middle; 120 draws the same.
    Perspective ninety(90), beyond(120);
    CBufferedImage& a = *ninety.At(image).Image;
    CBufferedImage& b = *beyond.At(image).Image;
    EXPECT_EQ(qc::geomtest::WorstDifference(a, b), 0);
    // At 90 degrees the edges move in by 39.5 / 2 = 19.75 from each side and leave half a pixel
    // between 19.75 and 20.25. It touches columns 19 and 20 at most, so a limit of 3 leaves one to
    // spare.
    int covered = 0;
    for (int x = 0; x < 40; ++x)
        covered += Alpha(a, x, 10) > 0;
    EXPECT_LE(covered, 3);
    EXPECT_EQ(Alpha(a, 5, 10), 0);
    // ... as a sliver down the whole height.
    int tall = 0;
    // The sliver may fall on either middle column in a given row, so the row counts if one of them
    // is drawn. The shortened left edge loses 20 / 4 = 5 rows at each end while the right one
    // keeps all 20, hence 15 and not 20.
    for (int y = 0; y < 20; ++y)
        tall += std::max(Alpha(a, 19, y), Alpha(a, 20, y)) > 0;
    EXPECT_GE(tall, 15);
}

TEST(PerspectiveEffect, PointsModeMapsThePictureOntoTheBoundQuad) {
    CBufferedImage image;
    FillPattern(image, 40, 30);
    // No corner bound: the effect holds no picture of its own.
    {
        Perspective run(0, 101);
        run.At(image);
        EXPECT_EQ(run.effect->GetBufferedImage().GetBits(), nullptr);
    }
    // The four corners on the picture's corners: the inside is the source, for either mapping.
    for (int kind : {0, 1, 2, 3}) {
        // The angle is 0 in points mode, so the bound corners alone shape the picture.
        Perspective run(0, 101);
        run.SetFirst("PerspBindMode", kind);
        run.SetFirst("Mode", 1);
        run.Bind(0, 70, 0, 0);
        run.Bind(1, 71, 40, 0);
        run.Bind(2, 72, 40, 30);
        run.Bind(3, 73, 0, 30);
        CBufferedImage& out = *run.At(image).Image;
        // Points mode does not mark its result opaque, even when the quad covers the whole
        // picture.
        EXPECT_FALSE(out.IsOpaque());
        EXPECT_LE(qc::geomtest::WorstDifference(out, image, 2), 0) << kind;
    }
    // Corner 2 pulled to the centre: a concave quad; the bottom-right corner is left transparent
    // and what maps outside the picture stays so, the rest shows the source.
    auto count = [](CBufferedImage& out, int least) {
        // A least of 1 counts each pixel that was touched, partly covered edges included; 255
        // counts fully opaque ones alone.
        int n = 0;
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x)
                n += Alpha(out, x, y) >= least;
        return n;
    };
    for (int kind : {0, 1}) {
        Perspective run(0, 101);
        run.SetFirst("PerspBindMode", kind);
        // The three corners left unbound stay on the picture's own corners. With corner 2 at (20,
        // 15) the quad covers about 600 of the 1200 pixels, so the upper limit of 900 and the
        // lower one of 400 both leave room for the edges.
        run.Bind(2, 72, 20, 15);
        CBufferedImage& out = *run.At(image).Image;
        EXPECT_EQ(Alpha(out, 38, 28), 0) << kind;
        EXPECT_LT(count(out, 1), 40 * 30 * 3 / 4) << kind;
        if (kind == 0) { // the bilinear mapping keeps the whole picture inside the quad
            EXPECT_GT(count(out, 255), 400);
        }
    }
    // Two corners on one spot: the repair moves the later one and the perspective renders.
    for (int kind : {1}) {
        Perspective run(0, 101);
        run.SetFirst("PerspBindMode", kind);
        // Corners 1 and 2 coincide, which leaves the quad with an edge of no length. The check
        // asks for no exact shape, just that more than 50 pixels are drawn.
        run.Bind(1, 71, 20, 15);
        run.Bind(2, 72, 20, 15);
        EXPECT_GT(count(*run.At(image).Image, 1), 50) << kind;
    }
}

TEST(PerspectiveEffect, WholeOutputRemapWritesEveryPixelThatLandsInThePicture) {
    CBufferedImage image;
    FillPattern(image, 40, 30);
    Perspective run(0, 101);
    run.SetFirst("PerspBindMode", 3);
    // The quad reaches 10 pixels past the picture on each side, 60 x 50 around 40 x 30, so no
    // output pixel lies near its edge and each sampled one must be fully opaque. Steps of 7 and 9
    // give a grid of 25 samples.
    run.Bind(0, 70, -10, -10);
    run.Bind(1, 71, 50, -10);
    run.Bind(2, 72, 50, 40);
    run.Bind(3, 73, -10, 40);
    CBufferedImage& out = *run.At(image).Image;
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9)
            EXPECT_EQ(Alpha(out, x, y), 255) << x << "," << y;
}

TEST(PerspectiveEffect, LevelLeavesPointsModeAloneAndMovedPointsRedraw) {
    CBufferedImage image;
    FillPattern(image, 40, 30);
    // The two runs differ in strength alone, 100 against 50, so equal pictures show that strength
    // has no effect in this mode.
    Perspective full(0, 101, 100), half(0, 101, 50);
    for (Perspective* run : {&full, &half}) {
        run->SetFirst("PerspBindMode", 1);
        run->Bind(2, 72, 30, 20);
    }
    CBufferedImage& a = *full.At(image).Image;
    CBufferedImage& b = *half.At(image).Image;
    EXPECT_EQ(qc::geomtest::WorstDifference(a, b), 0);
    // An unchanged scene needs no new render; a moved point does, at the same frame.
    EXPECT_FALSE(full.effect->IsAnimatedAt(10));
    auto* point = dynamic_cast<CBaseObject*>(full.container.GetObjectByID(72));
    ASSERT_NE(point, nullptr);
    point->SetRect(25, 20, 25, 20);
    EXPECT_TRUE(full.effect->IsAnimatedAt(10));
    // The angle modes always redraw.
    full.SetFirst("Vertical", 1);
    EXPECT_TRUE(full.effect->IsAnimatedAt(10));
}

TEST(PerspectiveEffect, GridShowsTheRowsOfTheMode) {
    // Declared before the grid, the row factory is there for the first fill and is destroyed after
    // the grid.
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    Perspective run(0, 0);
    CPerspectiveEffect& e = *run.effect;
    e.FillPropertyGrid(GridRefreshContext{&grid});
    auto hidden = [&](const char* key) { return e.RowsHidden().at(key); };
    // Writing the key alone does not tell the effect, so the notification is sent by hand, as an
    // edit in the grid would.
    auto change = [&](const char* key, int value) {
        run.SetFirst(key, value);
        (void)e.OnPropertyChanged(e.FindParameter(key));
    };
    EXPECT_FALSE(hidden("Angles"));
    EXPECT_TRUE(hidden("BindPoint0"));
    EXPECT_TRUE(hidden("PerspWrapdMode"));
    EXPECT_TRUE(hidden("AddTrackingPoints"));
    change("Vertical", 101);
    EXPECT_TRUE(hidden("Angles"));
    EXPECT_TRUE(hidden("UseAntialiasing"));
    EXPECT_FALSE(hidden("BindPoint3"));
    EXPECT_FALSE(hidden("PerspWrapdMode"));
    EXPECT_FALSE(hidden("AddTrackingPoints"));
    // The wrap row belongs to the quad mappings; with kind 2, a whole-output remap, it goes away
    // although points mode stays on.
    change("PerspBindMode", 2);
    EXPECT_TRUE(hidden("PerspWrapdMode"));
    // All four bound: the button goes.
    for (int i = 0; i < 4; ++i)
        run.Bind(i, 80 + i, i * 10, 5);
    // Bind writes keys and points without a notification, so the rows must be filled again to see
    // the new state.
    e.FillPropertyGrid(GridRefreshContext{&grid});
    EXPECT_TRUE(hidden("AddTrackingPoints"));
    auto* bind = dynamic_cast<CParameterEnum*>(e.FindParameter("BindPoint2"));
    // Corner 2 itself holds 82. Finding 83, the point of corner 3, shows that the row offers
    // points bound elsewhere too, and -1 is the entry for none.
    EXPECT_TRUE(bind->HasItemValue(83));
    EXPECT_TRUE(bind->HasItemValue(-1));
    // A deleted point: the next fill shows "none".
    run.SetFirst("BindPoint1", 99);
    e.FillPropertyGrid(GridRefreshContext{&grid});
    std::int32_t v = 0;
    e.FindParameter("BindPoint1")->GetKeyValue(0, &v);
    EXPECT_EQ(v, -1);
    // The list has one entry per corner even though corner 1 is unbound now, so an index into it
    // is a corner number.
    EXPECT_EQ(e.GetSubSelection(true).size(), 4u);
    EXPECT_TRUE(e.GetSubSelection(false).empty());
}

// Sets up a project with one scene, a drawable at (10, 20) to (110, 80) and the effect as its
// child in points mode. Tests reach the scene's objects through Container, and the effect's
// rectangle equals the drawable's, so its corners are known numbers.
class PerspectivePoints : public qc::project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        qc::project::InstallSceneFactory();
        qc::objtest::RegisterTestObjectClasses();
        project = qc::project::CProject::CreateNew(nullptr, false);
        project->AddNewScene();
        auto& c = Container();
        auto* drawable = new qc::objtest::CTestDrawable();
        drawable->SetRect(10, 20, 110, 80);
        drawable->SetStartAndDuration(0, 50);
        // A fatal failure in SetUp keeps the test body from running, so a test never uses the
        // effect pointer while it is still null.
        ASSERT_TRUE(c.Add(drawable));
        // The container holds its own reference by now; that is what keeps the drawable usable in
        // the lines below. The effect is handed to the drawable in the same way.
        drawable->Release();
        effect = new CPerspectiveEffect();
        drawable->AddChild(effect);
        effect->Release();
        // The effect hangs under the drawable, but the points belong in the container that holds
        // the drawable, the one Points counts.
        effect->SetParentContainer(drawable->GetParent());
        effect->SetRect(10, 20, 110, 80);
        effect->SetStartAndDuration(0, 50);
        effect->FindParameter("Vertical")->SetKeyValue(0, std::int32_t(101));
    }
    CObjectsContainer& Container() {
        return *dynamic_cast<qc::project::CSceneSettings*>(project->GetScene(0).Get())
                    ->GetContainer();
    }
    // Counts tracking points at the top level of the scene's container; children of its objects
    // are not searched.
    int Points() {
        int n = 0;
        for (int i = 0; i < Container().GetSize(); ++i)
            if (auto* o = dynamic_cast<CBaseObject*>(Container().GetAt(i)))
                n += o->IsClassId(kClassTrackingPoint);
        return n;
    }
    qc::project::ProjectRef project;
    CPerspectiveEffect* effect = nullptr;
};

TEST_F(PerspectivePoints, AddTrackingPointsBindsOnlyTheFreeCorners) {
    std::int32_t bound[2] = {};
    for (int i = 0; i < 2; ++i) {
        CBaseObject* point = CObjectFactory::Instance().Create(kClassTrackingPoint);
        // Both points sit near the middle, away from all four corners of the rectangle, so a point
        // found on a corner later must be a new one.
        point->SetRect(50 + i, 50, 50 + i, 50);
        point->SetStartAndDuration(0, 50);
        ASSERT_TRUE(Container().Add(point));
        bound[i] = point->GetObjectId();
        point->Release();
    }
    effect->FindParameter("BindPoint0")->SetKeyValue(0, bound[0]);
    effect->FindParameter("BindPoint2")->SetKeyValue(0, bound[1]);
    effect->AddTrackingPoints();
    // Two points existed and corners 1 and 3 were free, so two more make four.
    EXPECT_EQ(Points(), 4);
    const std::vector<std::int32_t> ids = effect->GetSubSelection(true);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], bound[0]);
    EXPECT_EQ(ids[2], bound[1]);
    auto* topRight = dynamic_cast<CBaseObject*>(Container().GetObjectByID(ids[1]));
    auto* bottomLeft = dynamic_cast<CBaseObject*>(Container().GetObjectByID(ids[3]));
    ASSERT_NE(topRight, nullptr);
    ASSERT_NE(bottomLeft, nullptr);
    // New points land on the corners of the effect's rectangle: corner 1 at its right and top,
    // (110, 20), and corner 3 at its left and bottom, (10, 80).
    EXPECT_DOUBLE_EQ(topRight->GetRectF().left, 110);
    EXPECT_DOUBLE_EQ(topRight->GetRectF().top, 20);
    EXPECT_DOUBLE_EQ(bottomLeft->GetRectF().left, 10);
    EXPECT_DOUBLE_EQ(bottomLeft->GetRectF().top, 80);
    // Every corner bound now: the command makes nothing more.
    effect->AddTrackingPoints();
    EXPECT_EQ(Points(), 4);
}

TEST(PerspectiveEffect, OlderProjectsLoadTheirAnglesAndMode) {
    CPerspectiveEffect e;
    // Eleven frames make frame 10 the last one, so the linear change from 10 to -20 is -3 a frame:
    // frame 5 gives 10 - 15 = -5.
    e.SetStartAndDuration(0, 11);
    static const FMTID kSection = {
        0x23633FF9, 0xAC30, 0x4616, {0xA5, 0xE9, 0x52, 0xFC, 0xF8, 0x88, 0x2B, 0xED}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(e, kSection, [](CPropertiesWriter& w) {
        w.WriteInt("BegAngle", 10);
        w.WriteInt("EndAngle", -20);
        w.WriteInt("Vertical", 1);
    }));
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("Angles"), 0, 11), 10, 1e-9);
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("Angles"), 5, 11), -5, 1e-9);
    // Starts at a value the file does not hold, so a read that fails to write cannot pass as 1.
    std::int32_t mode = -1;
    e.FindParameter("Vertical")->GetKeyValue(0, &mode);
    EXPECT_EQ(mode, 1);
}

TEST(PerspectiveEffect, ShaderAgreesWithTheCpuInsideTheTurnedPicture) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int mode : {0, 1})
        for (double angle : {30.0, -45.0}) {
            // Each path gets its own copy of the input, so neither run can see what the other did
            // to its picture.
            CBufferedImage a, b;
            qc::geomtest::FillGradient(a, 64, 48);
            qc::geomtest::FillGradient(b, 64, 48);
            Perspective cpu(angle, mode), gpu(angle, mode);
            gpu.SetMode(2);
            CBufferedImage* x = cpu.At(a).Image;
            CBufferedImage* y = gpu.At(b).Image;
            ASSERT_NE(y->GetBits(), nullptr);
            const auto [worst, compared] = InsideDifference(*x, *y);
            // The floor proves that enough was compared. At 45 degrees the quad is about 32 pixels
            // wide with edges of 48 and 36, some 1350 pixels, and more than 800 remain after the
            // two-pixel rim is dropped.
            EXPECT_GT(compared, 800) << angle << " mode " << mode;
            EXPECT_LE(worst, 2) << angle << " mode " << mode;
        }
    // No turn: the copy program, opaque only at exactly 0.
    CBufferedImage a;
    qc::geomtest::FillGradient(a, 64, 48);
    for (double angle : {0.0, 0.0005}) {
        Perspective run(angle);
        run.SetMode(2);
        CBufferedImage* out = run.At(a).Image;
        ASSERT_NE(out->GetBits(), nullptr);
        EXPECT_EQ(qc::geomtest::WorstDifference(*out, a), 0) << angle;
        EXPECT_EQ(out->IsOpaque(), angle == 0.0) << angle;
    }
}

// The points mode on the device: the bilinear and perspective mappings of a bound quad agree with
// the processor within 2 levels inside the quad away from its edges, also for a quad that leaves
// the output with replicate 1 (the source's wrap set to mirror for the pass), for a crossed quad,
// which draws the two triangles that meet at its crossing, and for the whole-output remaps.
TEST(PerspectiveEffect, PointsModeShaderAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Corner {
        double x, y;
    };
    // One bound quad and its settings: kind goes into "PerspBindMode", replicate into
    // "PerspWrapdMode", and the corners are bound in index order. The compared count must be above
    // least, not equal to it.
    struct Case {
        const char* what;
        int kind, replicate;
        std::array<Corner, 4> corners;
        int least; // compared pixels
    };
    // clang-format off
    const Case cases[] = {
        {"bilinear",          0, 0, {{{6, 4}, {58, 10}, {50, 44}, {10, 38}}}, 900},
        {"perspective",       1, 0, {{{6, 4}, {58, 10}, {50, 44}, {10, 38}}}, 900},
        {"off the left",      1, 1, {{{-20, 4}, {58, 10}, {50, 44}, {10, 38}}}, 900},
        {"crossed",           0, 0, {{{58, 4}, {6, 4}, {58, 44}, {6, 44}}}, 100},
        {"remap bilinear",    2, 0, {{{6, 4}, {58, 10}, {50, 44}, {10, 38}}}, 900},
        {"remap perspective", 3, 0, {{{6, 4}, {58, 10}, {50, 44}, {10, 38}}}, 900},
    };
    // clang-format on
    for (const Case& c : cases) {
        CBufferedImage a, b;
        qc::geomtest::FillGradient(a, 64, 48);
        qc::geomtest::FillGradient(b, 64, 48);
        Perspective cpu(0, 101), gpu(0, 101);
        for (Perspective* run : {&cpu, &gpu}) {
            run->SetFirst("PerspBindMode", c.kind);
            run->SetFirst("PerspWrapdMode", c.replicate);
            for (int i = 0; i < 4; ++i)
                run->Bind(i, 70 + i, c.corners[std::size_t(i)].x, c.corners[std::size_t(i)].y);
        }
        gpu.SetMode(2);
        CBufferedImage* x = cpu.At(a).Image;
        CBufferedImage* y = gpu.At(b).Image;
        ASSERT_NE(y->GetBits(), nullptr) << c.what;
        // InsideDifference reads a fixed 64 x 48 area, so the size is checked before it.
        ASSERT_EQ(y->Width(), 64);
        const auto [worst, compared] = InsideDifference(*x, *y);
        EXPECT_GT(compared, c.least) << c.what;
        EXPECT_LE(worst, 2) << c.what;
        // Away from the quad's edges, what maps outside the picture is transparent on both.
        int leaked = 0;
        for (int row = 2; row < 46; ++row)
            for (int col = 2; col < 62; ++col) {
                // The reverse of the solid test: where the processor's whole 5 x 5 window is
                // clear, the device must leave the centre pixel clear. Drawing outside the quad
                // would go unnoticed in the comparison above, which looks at solid areas alone.
                bool clear = true;
                for (int dy = -2; dy <= 2 && clear; ++dy)
                    for (int dx = -2; dx <= 2 && clear; ++dx)
                        clear = Alpha(*x, col + dx, row + dy) == 0;
                leaked += clear && Alpha(*y, col, row) != 0;
            }
        EXPECT_EQ(leaked, 0) << c.what;
        // The edges from (6, 4) to (58, 44) and from (6, 44) to (58, 4) cross at (32, 24). Rows 8
        // and 40 in the middle column lie within the upper and lower triangle; columns 10 and 54
        // in row 24 lie beside the crossing.
        if (std::string(c.what) == "crossed") {
            // Two triangles meet at the crossing: above and below it drawn, beside it not.
            EXPECT_EQ(Alpha(*y, 32, 8), 255);
            EXPECT_EQ(Alpha(*y, 32, 40), 255);
            EXPECT_EQ(Alpha(*y, 10, 24), 0);
            EXPECT_EQ(Alpha(*y, 54, 24), 0);
        }
    }
}
