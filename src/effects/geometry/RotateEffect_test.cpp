/*
 * Checks the turn against geometry worked out by hand, the reading of older angles into key
 * points, and the canvas side: outline, handle and position buttons. Most cases build a Rotate
 * run, change parameters by key and compare the prepared picture that comes out, whose placement
 * is in units of 4096 per pixel. Two cases also draw through the shader and compare its pixels or
 * edges with what the CPU path or the mode should give.
 */
#include "effects/geometry/RotateEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterLong.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

// Sets rectangle, angle and mode before any drawing, so a test states only what differs.
struct Rotate : qc::geomtest::Run<CRotateEffect> {
    // The effect's rectangle covers the picture drawn at (0, 0).
    Rotate(int width, int height, double angle, int mode = 2) {
        effect->SetRect(0, 0, width, height);
        Set("Angles", angle);
        SetFirst("Mode", mode);
    }
    // Start and end get the same value, so the frame drawn does not matter. The cast result is not
    // tested: the key must name a real-number row.
    void Set(const char* key, double value) {
        dynamic_cast<CParameterComplexDouble*>(effect->FindParameter(key))
            ->SetStartEndValues(value, value);
    }
};

} // namespace

TEST(RotateEffect, WholeTurnsPassThroughUnmoved) {
    struct Case {
        double angle, offset;
    };
    // Covers a sum that makes a full turn (300 + 60), several turns, a negative turn and an angle
    // below the tolerance of a millionth of a degree.
    for (const Case& c : {Case{360, 0}, Case{300, 60}, Case{720, 0}, Case{0.0000005, 0},
                          Case{-360, 0}, Case{0, 0}}) {
        CBufferedImage image;
        FillPattern(image, 20, 10);
        Rotate run(20, 10, c.angle);
        run.Set("Offset", c.offset);
        const PreparedPicture out = run.At(image);
        // The same address means that the source itself came through and no copy was drawn.
        EXPECT_EQ(out.Image, &image) << c.angle;
        EXPECT_EQ(out.X, 0);
        EXPECT_EQ(out.Y, 0);
        EXPECT_EQ(out.Width, 20 * 4096);
    }
}

TEST(RotateEffect, TurnedBoxIsWholePixels) {
    CBufferedImage image;
    FillPattern(image, 100, 50);
    Rotate run(100, 50, 45);
    const PreparedPicture out = run.At(image);
    ASSERT_NE(out.Image, &image);
    // The one-pixel frame makes the source 102 by 52, and (102 + 52) times cos 45° is 108.9,
    // rounded up to 109.
    EXPECT_EQ(out.Width, 109 * 4096);
    EXPECT_EQ(out.Height, 109 * 4096);
    EXPECT_EQ(out.Image->Width(), 109);
    EXPECT_EQ(out.Image->Height(), 109);
    // The corners of the box lie outside the turned picture, so it cannot be opaque.
    EXPECT_FALSE(out.Image->IsOpaque());
    // The box is centred on the centre of the picture (50, 25).
    EXPECT_NEAR((out.X + out.Width / 2.0) / 4096, 50, 1);
    EXPECT_NEAR((out.Y + out.Height / 2.0) / 4096, 25, 1);
    // A centre far outside moves the box only.
    Rotate far(100, 50, 45);
    // Type 2 selects the pixel pair that is set next.
    far.SetFirst("CoordinatesType", 2);
    far.Set("AbsCenterX", 5000);
    far.Set("AbsCenterY", -3000);
    const PreparedPicture moved = far.At(image);
    // The centre affects only the position, so the size matches the first run.
    EXPECT_EQ(moved.Width, 109 * 4096);
    // Its middle is the picture's middle turned about that centre.
    double mx = 50, my = 25;
    CRotateEffect::RotatePointRadians(std::numbers::pi / 4, 5000, -3000, &mx, &my);
    // A pixel of tolerance is allowed, as the box's origin is truncated and its size rounded up.
    EXPECT_NEAR((moved.X + moved.Width / 2.0) / 4096, mx, 1);
    EXPECT_NEAR((moved.Y + moved.Height / 2.0) / 4096, my, 1);
}

TEST(RotateEffect, HalfTurnIsBothFlipsExactly) {
    CBufferedImage image;
    FillPattern(image, 100, 50);
    for (int mode : {1, 2, 4}) {
        Rotate run(100, 50, 180, mode);
        CBufferedImage& out = *run.At(image).Image;
        // The frame adds one pixel on every side, which is why the comparison below reads the
        // output at x + 1, y + 1.
        ASSERT_EQ(out.Width(), 102);
        ASSERT_EQ(out.Height(), 52);
        int worst = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(int(Px(out, x + 1, y + 1)[c]) -
                                                     int(Px(image, 99 - x, 49 - y)[c])));
        // Source pixel (99, 49) must land on (0, 0) inside the frame, with no deviation in any
        // mode, because a half turn maps pixels onto pixels.
        EXPECT_EQ(worst, 0) << mode;
        // The frame's corner stays fully transparent.
        EXPECT_EQ(Px(out, 0, 0)[3], 0);
    }
}

TEST(RotateEffect, GeometryRoutines) {
    double x = 3, y = 0;
    // The point lies 2 to the right of the centre, so a quarter turn puts it 2 below, at (1, 2).
    CRotateEffect::RotatePointRadians(std::numbers::pi / 2, 1, 0, &x, &y);
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    x = 1, y = -4; // straight above the centre
    // With dx = 0 this takes the branch measured from the vertical axis; the distance of 4 ends up
    // to the right, at x = 5.
    CRotateEffect::RotatePointRadians(std::numbers::pi / 2, 1, 0, &x, &y);
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    std::int32_t ox, oy, ow, oh;
    // Two whole turns back: the call refuses, yet the outputs must hold the input rectangle.
    EXPECT_FALSE(CRotateEffect::CalcRotatedBounds(-720, 0, 0, 4, 5, 6, 7, &ox, &oy, &ow, &oh));
    EXPECT_EQ(ox, 4);
    EXPECT_EQ(oh, 7);
    // NaN must be refused rather than spread into the box.
    EXPECT_FALSE(
        CRotateEffect::CalcRotatedBounds(std::nan(""), 0, 0, 4, 5, 6, 7, &ox, &oy, &ow, &oh));
    // A box of 3 by 1 pixels turned about its top-left corner reaches from -1 to 0 across and from
    // 0 to 3 down.
    ASSERT_TRUE(
        CRotateEffect::CalcRotatedBounds(90, 0, 0, 0, 0, 3 * 4096, 4096, &ox, &oy, &ow, &oh));
    // Exactly one pixel: without the allowance for rounding noise the width could grow to two.
    EXPECT_EQ(ow, 4096);
    EXPECT_EQ(oh, 3 * 4096);
    EXPECT_EQ(ox, -4096);
    EXPECT_EQ(oy, 0);
}

TEST(RotateEffect, OlderAnglesBeyondATurnJumpAtEveryTurn) {
    CRotateEffect e;
    e.SetStartAndDuration(0, 431);
    static const FMTID kSection = {
        0x3143B01B, 0xED6B, 0x4FFC, {0x8E, 0x02, 0xA6, 0x83, 0xAE, 0x82, 0x70, 0x39}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(e, kSection, [](CPropertiesWriter& w) {
        // The start is shifted to 330 and the end to 760, a sweep of 430 degrees that passes 360
        // after 30 and 720 after 390. This gives two jump pairs between the first and last key,
        // six in all, ending at 760 - 720 = 40.
        w.WriteInt("BegAngle", -30);
        w.WriteInt("EndAngle", 400);
        w.WriteInt("Mode", 0);
    }));
    auto* angles = dynamic_cast<CParameterComplexDouble*>(e.FindParameter("Angles"));
    ASSERT_EQ(angles->GetKeyPointCount(), 6);
    EXPECT_EQ(angles->GetChangingMode(), 2);
    const auto& keys = angles->GetPoints();
    const double expected[6][2] = {{0, 330},           {30.0 / 430, 360}, {30.0 / 430, 0},
                                   {390.0 / 430, 360}, {390.0 / 430, 0},  {1, 40}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(keys[i]->m_Position, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(keys[i]->m_Value, expected[i][1], 1e-9) << i;
    }
    std::int32_t mode = 0;
    e.FindParameter("Mode")->GetKeyValue(0, &mode);
    // The stored 0 is read as 1.
    EXPECT_EQ(mode, 1);
}

// Stored angles at the ends of the integer range read within a bounded number of turns: the
// jump keys stay few (one pair per turn), and what is read stays finite.
TEST(RotateEffect, ExtremeOlderAnglesReadWithinBoundedTurns) {
    static const FMTID kSection = {
        0x3143B01B, 0xED6B, 0x4FFC, {0x8E, 0x02, 0xA6, 0x83, 0xAE, 0x82, 0x70, 0x39}};
    // The limit of each case allows two keys per turn, with a little room for the first and last
    // key.
    struct Case {
        std::int32_t begin, end;
        int maxKeys;
    } cases[] = {
        {0, INT32_MAX, 2 * CRotateEffect::kMaxStoredTurns + 4},
        {INT32_MIN, INT32_MAX, 2 * CRotateEffect::kMaxStoredTurns + 4},
        {INT32_MAX, INT32_MIN, 2 * CRotateEffect::kMaxStoredTurns + 4},
        {INT32_MIN, 0, 2 * CRotateEffect::kMaxStoredTurns + 4},
        {-30, 400, 6}, // within the bound: read as it is
    };
    for (const Case& c : cases) {
        CRotateEffect e;
        e.SetStartAndDuration(0, 100);
        EXPECT_TRUE(qc::effecttest::LoadWithSection(e, kSection, [&](CPropertiesWriter& w) {
            w.WriteInt("BegAngle", c.begin);
            w.WriteInt("EndAngle", c.end);
        }));
        auto* angles = dynamic_cast<CParameterComplexDouble*>(e.FindParameter("Angles"));
        ASSERT_TRUE(angles);
        EXPECT_LE(angles->GetKeyPointCount(), c.maxKeys) << c.begin << " " << c.end;
        // Whatever was stored, each key must stay within one turn.
        for (const auto& key : angles->GetPoints())
            EXPECT_TRUE(std::isfinite(key->m_Value) && std::fabs(key->m_Value) <= 360.0);
    }
}

TEST(RotateEffect, CoordinateTypeSwitchKeepsTheCentre) {
    Rotate run(200, 100, 30);
    CRotateEffect& e = *run.effect;
    run.Set("CenterX", 25);
    run.Set("CenterY", 80);
    // The value is written first and the change reported afterwards, since the conversion reads
    // the new type to know its direction.
    e.FindParameter("CoordinatesType")->SetKeyValue(0, std::int32_t(2));
    (void)e.OnPropertyChanged(e.FindParameter("CoordinatesType"));
    EXPECT_FALSE(e.IsCenterRelative());
    // 25 percent of 200 is 50 and 80 percent of 100 is 80; the tolerance covers the rounding of
    // the written value.
    EXPECT_NEAR(e.CenterAt(0).x, 50, 0.05);
    EXPECT_NEAR(e.CenterAt(0).y, 80, 0.05);
    run.Set("AbsCenterX", 150);
    e.FindParameter("CoordinatesType")->SetKeyValue(0, std::int32_t(0));
    (void)e.OnPropertyChanged(e.FindParameter("CoordinatesType"));
    EXPECT_TRUE(e.IsCenterRelative());
    // Going back, 150 of 200 pixels is 75 percent.
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("CenterX"), 0, e.GetDuration()), 75, 1e-3);
    EXPECT_NEAR(e.CenterAt(0).x, 150, 0.05);
}

TEST(RotateEffect, OutlineTurnsAndMapsBack) {
    Rotate run(200, 100, 90);
    CRotateEffect& e = *run.effect;
    CRectD rect{0, 0, 200, 100};
    // Relative to the centre (100, 50) the first corner is (-100, -50); a quarter turn makes that
    // (50, -100), which is (150, -50) on the canvas.
    std::vector<CPointD> points{{0, 0}, {200, 100}};
    e.GetOutline(1.0, rect, &points, 0);
    // Clockwise on the screen about (100, 50): the top-left corner goes to the top right.
    EXPECT_NEAR(points[0].x, 150, 1e-9);
    EXPECT_NEAR(points[0].y, -50, 1e-9);
    // The same centre with the opposite angle must restore both corners.
    ASSERT_TRUE(e.GetTransformedOutline(1.0, &rect, &points, 0));
    EXPECT_NEAR(points[0].x, 0, 1e-9);
    EXPECT_NEAR(points[1].y, 100, 1e-9);
    // The centre handle sits on the centre and drags it.
    EXPECT_EQ(e.GetHandleHitCode({100, 50}, rect), 1);
    e.BeginHandleDrag(1);
    // The arguments are the point to drag to, not a distance: the centre ends at (50, 25).
    e.DragHandleTo(1, 50, 25);
    EXPECT_NEAR(e.CenterAt(0).x, 50, 1e-9);
    EXPECT_NEAR(e.CenterAt(0).y, 25, 1e-9);
}

TEST(RotateEffect, ShaderAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (double angle : {30.0, -75.0, 180.0}) {
        CBufferedImage a, b;
        qc::geomtest::FillGradient(a, 64, 40);
        qc::geomtest::FillGradient(b, 64, 40);
        // Both runs have identical settings and sources; only the run called gpu is switched with
        // SetMode, so differences come from the drawing path.
        Rotate cpu(64, 40, angle, 2), gpu(64, 40, angle, 2);
        gpu.SetMode(2);
        const PreparedPicture x = cpu.At(a);
        const PreparedPicture y = gpu.At(b);
        ASSERT_EQ(x.Width, y.Width);
        ASSERT_EQ(x.X, y.X);
        ASSERT_NE(y.Image->GetBits(), nullptr);
        int worst = 0, compared = 0;
        // Starting two pixels in keeps the 5 by 5 neighbourhood tested below inside the image.
        for (int r = 2; r < x.Image->Height() - 2; ++r)
            for (int c = 2; c < x.Image->Width() - 2; ++c) {
                // Inside the turned picture on both paths, away from its soft edge.
                bool inside = true;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        inside = inside && Px(*x.Image, c + dx, r + dy)[3] == 255;
                if (!inside)
                    continue;
                ++compared;
                for (int ch = 0; ch < 4; ++ch)
                    worst = std::max(
                        worst, std::abs(int(Px(*x.Image, c, r)[ch]) - int(Px(*y.Image, c, r)[ch])));
            }
        // Guards against a pass with nothing compared, which would leave the worst difference at
        // zero.
        EXPECT_GT(compared, 500) << angle;
        // Two levels per channel are allowed for different arithmetic on the two paths.
        EXPECT_LE(worst, 2) << angle;
    }
}

TEST(RotateEffect, ShaderEdgesHardInNearestModeSoftOtherwise) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int mode : {1, 2, 4}) {
        CBufferedImage image;
        qc::geomtest::FillGradient(image, 50, 30);
        Rotate run(50, 30, 30, mode);
        run.SetMode(2);
        CBufferedImage* out = run.At(image).Image;
        ASSERT_NE(out->GetBits(), nullptr);
        // Counts pixels that are neither fully transparent nor fully opaque, which only blended
        // edges produce.
        int partial = 0;
        for (int y = 0; y < out->Height(); ++y)
            for (int x = 0; x < out->Width(); ++x)
                partial += Px(*out, x, y)[3] != 0 && Px(*out, x, y)[3] != 255;
        if (mode == 1)
            EXPECT_EQ(partial, 0);
        else
            EXPECT_GT(partial, 60) << mode; // about one pixel along the four edges
    }
}

TEST(RotateEffect, PositionButtonsAndAnAbsoluteCentreThatStays) {
    qc::effecttest::MenuScope scope;
    Rotate run(100, 50, 30);
    // The button writes at the cursor's frame, so the value is read back at frame 10 too.
    run.container.CurrentTime = 10;
    const int d = run.effect->GetDuration();
    scope.menus->answer = 2; // "Center"
    // 1004 is the vertical button and so fits CenterY; the menu's second answer means 50 percent.
    EXPECT_TRUE(run.effect->OnInplaceButton(run.effect->FindParameter("CenterY"), 1004));
    EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(run.effect->FindParameter("CenterY"), 10, d), 50);
    // Absolute: the effect rectangle's right edge.
    run.SetFirst("CoordinatesType", 2);
    run.effect->OnPropertyChanged(run.effect->FindParameter("CoordinatesType"));
    // The third answer is the far edge, which for a rectangle 100 wide is x = 100 in pixels.
    scope.menus->answer = 3;
    EXPECT_TRUE(run.effect->OnInplaceButton(run.effect->FindParameter("AbsCenterX"), 1003));
    EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(run.effect->FindParameter("AbsCenterX"), 10, d), 100);
    // A centre fixed in the scene: the same placement draws once, a moved one again.
    CBufferedImage image;
    FillPattern(image, 100, 50);
    const PreparedPicture still = run.At(image);
    // A placement not yet remembered would give true here.
    EXPECT_FALSE(run.effect->IsAnimatedAt(10));
    run.container.CurrentTime = 11; // the next frame, the parent moved by 20 px
    run.effect->ApplyFilter(nullptr, {},
                            PreparedPicture{&image, 4096 * 20, 0, 100 * 4096, 50 * 4096, 0});
    // Redrawn about the fixed point: the box does not simply follow the picture by 20 px.
    const PreparedPicture moved = run.effect->GetPreparedPicture();
    // Turned by 30 degrees, a shift of 20 px to the right moves the box by only about 17.3 px
    // across (20 times cos 30°).
    EXPECT_NE(moved.X - still.X, 20 * 4096);
}
