/*
 * Checks the zoom effect through its drawn pictures, its output rectangle, its canvas handle and
 * outline, its loading of the older section and its buttons. The drawing cases build a Zoom, whose
 * effect rectangle matches the picture, give it constant levels and call At for the prepared
 * picture with its position and size in 1/4096 pixel. The expected sizes rest on a transparent
 * frame of one pixel put round the picture before scaling, so 10 x 6 is scaled as 12 x 8. The last
 * case draws equal inputs on the CPU and on the GL device and compares them.
 */
#include "effects/geometry/ZoomEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/messages/Message.h"
#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterSimple.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

// Sets the rectangle first, because the centre is a percentage of it: with the default 50 % a 10 x
// 6 picture is zoomed about (5, 3).
struct Zoom : qc::geomtest::Run<CZoomEffect> {
    // The effect's rectangle covers the picture drawn at (0, 0).
    Zoom(int width, int height, double levels, int mode = 2) {
        effect->SetRect(0, 0, width, height);
        Set("Levels", levels);
        SetFirst("Mode", mode);
    }
    // Start and end get the same value, so the result doesn't depend on the frame that is drawn.
    // The key must name a CParameterComplexDouble; "Mode" is of another kind and goes through
    // SetFirst.
    void Set(const char* key, double value) {
        dynamic_cast<CParameterComplexDouble*>(effect->FindParameter(key))
            ->SetStartEndValues(value, value);
    }
};

} // namespace

// At 100 % the samples fall on pixel centres, so nearest and the smoothing modes alike must return
// the source bytes unchanged, moved by the one-pixel frame: 12 x 7 becomes 14 x 9 at (-1, -1).
TEST(ZoomEffect, UnitZoomFramesThePictureOnePixelUpAndLeft) {
    for (int mode : {1, 2, 4}) {
        CBufferedImage image;
        FillPattern(image, 12, 7);
        Zoom run(12, 7, 100, mode);
        const PreparedPicture out = run.At(image);
        ASSERT_NE(out.Image, &image);
        EXPECT_EQ(out.X, -4096);
        EXPECT_EQ(out.Y, -4096);
        EXPECT_EQ(out.Width, 14 * 4096);
        EXPECT_EQ(out.Height, 9 * 4096);
        CBufferedImage& own = *out.Image;
        ASSERT_EQ(own.Width(), 14);
        ASSERT_EQ(own.Height(), 9);
        EXPECT_FALSE(own.IsOpaque());
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 14; ++x) {
                // The frame pixels need zero alpha only; their colour is left open.
                if (x == 0 || y == 0 || x == 13 || y == 8) {
                    ASSERT_EQ(Px(own, x, y)[3], 0) << "mode " << mode << " at " << x << "," << y;
                    continue;
                }
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(Px(own, x, y)[c], Px(image, x - 1, y - 1)[c])
                        << "mode " << mode << " at " << x << "," << y;
            }
    }
}

// The expected position is centre - 2 * (centre + 1), the added 1 being the frame. For 50 % the
// centre is (5, 3), which gives 5 - 12 = -7 and 3 - 8 = -5; for 100 % it is (10, 6), which gives
// -12 and -8.
TEST(ZoomEffect, DoubleZoomKeepsTheCentreOnTheCanvas) {
    struct Case {
        double centreX, centreY;
        std::int32_t x, y; // expected output position, pixels
    };
    // A 10 x 6 picture extended to 12 x 8 at (-1, -1), doubled to 24 x 16.
    for (const Case& c : {Case{50, 50, -7, -5}, Case{0, 0, -2, -2}, Case{100, 100, -12, -8}}) {
        CBufferedImage image;
        FillPattern(image, 10, 6);
        Zoom run(10, 6, 200, 1);
        run.Set("CenterX", c.centreX);
        run.Set("CenterY", c.centreY);
        const PreparedPicture out = run.At(image);
        EXPECT_EQ(out.X, c.x * 4096) << c.centreX;
        EXPECT_EQ(out.Y, c.y * 4096) << c.centreY;
        EXPECT_EQ(out.Width, 24 * 4096);
        EXPECT_EQ(out.Height, 16 * 4096);
        // The centre point of the picture lands where it was: the nearest pixel there shows the
        // source pixel under the centre.
        if (c.centreX == 50) {
            const CBufferedImage& own = *out.Image;
            // Canvas point (5, 3) is output pixel (5 + 7, 3 + 5) because the output starts at (-7,
            // -5). Halved, pixel 12 falls in framed column 6, which is source column 5.
            EXPECT_EQ(Px(const_cast<CBufferedImage&>(own), 5 + 7, 3 + 5)[0], Px(image, 5, 3)[0]);
        }
    }
}

TEST(ZoomEffect, ZoomRectangleRoundsUpToWholePixels) {
    CZoomEffect e;
    // 1.3 pixels become 2, started 0.35 pixel before the scaled picture.
    const auto r = e.GetZoomRect(0, 0, 1.3, 1.0, 0, 0, 4096, 4096);
    EXPECT_EQ(r.width, 2 * 4096);
    EXPECT_EQ(r.height, 4096);
    EXPECT_NEAR(r.dx, 0.35 * 4096, 1e-6);
    // 1.3 pixels are 5324.8 units and two pixels are 8192, so the excess is 2867.2. Half of it,
    // 1433.6, goes before the picture and is rounded to -1434 in x, while dx keeps the fraction.
    EXPECT_EQ(r.x, -1434);
    EXPECT_EQ(r.y, 0);
    // Below one pixel: one pixel; NaN scales from files give a one-pixel rectangle too.
    const auto tiny = e.GetZoomRect(0, 0, 0.0, 0.1, 4096, 8192, 40960, 4096);
    EXPECT_EQ(tiny.width, 4096);
    EXPECT_EQ(tiny.height, 4096);
    // The huge scale must still end in a positive height; its exact size is left open.
    const auto bad = e.GetZoomRect(0, 0, std::nan(""), 1e300, 0, 0, 4096, 4096);
    EXPECT_EQ(bad.width, 4096);
    EXPECT_GT(bad.height, 0);
}

// A level of 0 would give an empty picture, so the smallest allowed size of one pixel is expected,
// and it must be see-through rather than show a source pixel.
TEST(ZoomEffect, ZeroLevelGivesOneTransparentPixel) {
    CBufferedImage image;
    FillPattern(image, 9, 9);
    Zoom run(9, 9, 0);
    const PreparedPicture out = run.At(image);
    ASSERT_NE(out.Image, &image);
    ASSERT_EQ(out.Image->Width(), 1);
    ASSERT_EQ(out.Image->Height(), 1);
    EXPECT_EQ(Px(*out.Image, 0, 0)[3], 0);
}

TEST(ZoomEffect, GpuOnlyModesDrawCubicOnTheCpu) {
    CBufferedImage image;
    FillPattern(image, 16, 11);
    // 173 % puts the samples between source pixels, so a different filter would show up in the
    // comparison.
    Zoom cubic(16, 11, 173, 4);
    CBufferedImage* reference = cubic.At(image).Image;
    for (int mode : {8, 16}) {
        Zoom run(16, 11, 173, mode);
        CBufferedImage* out = run.At(image).Image;
        ASSERT_EQ(out->Width(), reference->Width());
        EXPECT_EQ(qc::geomtest::WorstDifference(*out, *reference), 0) << mode;
    }
    // Separate axes: X levels 50 % of an overall 200 % keeps the width.
    Zoom axes(16, 11, 200);
    // The levels multiply: 200 % * 50 % is 100 % across and 200 % down. With the frame, 16 + 2
    // stays 18 wide and (11 + 2) * 2 makes 26 high.
    axes.Set("XLevels", 50);
    const PreparedPicture out = axes.At(image);
    EXPECT_EQ(out.Width, 18 * 4096);
    EXPECT_EQ(out.Height, 26 * 4096);
}

// In a 200 x 100 rectangle the default centre lies at (100, 50). Dropping the handle at (200, 25)
// must store 100 % and 25 %, and the hit area must move along with it.
TEST(ZoomEffect, CentreHandleDragSetsTheCentre) {
    Zoom run(200, 100, 100);
    CZoomEffect& e = *run.effect;
    const CRectD rect{0, 0, 200, 100};
    EXPECT_EQ(e.GetHandleHitCode({100, 50}, rect), 1);
    EXPECT_EQ(e.GetHandleHitCode({150, 50}, rect), -1);
    e.BeginHandleDrag(1);
    e.DragHandleTo(1, 200, 25);
    const int d = e.GetDuration();
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("CenterX"), 0, d), 100, 1e-9);
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("CenterY"), 0, d), 25, 1e-9);
    EXPECT_EQ(e.GetHandleHitCode({200, 25}, rect), 1);
    // "Show center" off: no handle.
    (void)e.OnPropertyChanged(e.FindParameter("ShowCenter"));
    EXPECT_EQ(e.GetHandleHitCode({200, 25}, rect), -1);
}

// About the centre (100, 50) the top edge goes to 50 - 2 * 50 = -50 and the bottom edge to 50 + 2
// * 50 = 150, while x stays as it was.
TEST(ZoomEffect, OutlineFollowsTheZoomAndMapsBack) {
    Zoom run(200, 100, 200);
    run.Set("XLevels", 50); // 100 % across, 200 % down
    CZoomEffect& e = *run.effect;
    CRectD rect{0, 0, 200, 100};
    std::vector<CPointD> points{{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    e.GetOutline(1.0, rect, &points, 0);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_NEAR(points[0].x, 0, 1e-9);
    EXPECT_NEAR(points[0].y, -50, 1e-9);
    EXPECT_NEAR(points[2].x, 200, 1e-9);
    EXPECT_NEAR(points[2].y, 150, 1e-9);
    // Feeds the scaled points straight back in, so this also shows that the two mappings are
    // inverses: y 150 returns to 100 and -50 to 0.
    ASSERT_TRUE(e.GetTransformedOutline(1.0, &rect, &points, 1));
    EXPECT_NEAR(points[2].y, 100, 1e-9);
    EXPECT_NEAR(points[0].y, 0, 1e-9);
}

// The rectangle moves by 40 while frozen. A centre taken from the new rectangle would be x = 90;
// the frozen one has to stay at 50.
TEST(ZoomEffect, FrozenCentreKeepsItsCanvasPoint) {
    Zoom run(100, 100, 100);
    CZoomEffect& e = *run.effect;
    e.FreezeCenter();
    EXPECT_TRUE(e.IsCenterFrozen());
    e.SetRect(40, 0, 140, 100);
    const CPointD c = e.CenterOf(e.GetRectF());
    EXPECT_NEAR(c.x, 50, 1e-9);
    EXPECT_NEAR(c.y, 50, 1e-9);
    e.UnfreezeCenter();
    EXPECT_FALSE(e.IsCenterFrozen());
}

TEST(ZoomEffect, OlderSectionLevelsModeAndPlacement) {
    CZoomEffect e;
    // Eleven frames make frame 10 the last one, which is where the end level of 300 is checked.
    e.SetStartAndDuration(0, 11);
    static const FMTID kSection = {
        0x3143B01B, 0xED6B, 0x4FFC, {0x8E, 0x02, 0xA6, 0x83, 0xAE, 0x82, 0x70, 0x39}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(e, kSection, [](CPropertiesWriter& w) {
        w.WriteInt("XBegLevel", 50);
        w.WriteInt("XEndLevel", 300);
        w.WriteInt("YBegLevel", 120);
        w.WriteInt("YEndLevel", 120);
        w.WriteInt("Mode", 4);
        // Horizontal placement 2 must arrive as a CenterX of 100 %; 7 below is a vertical value
        // the loader doesn't know.
        w.WriteInt("Aligment", 2);
        w.WriteInt("Layout", 7);
    }));
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("XLevels"), 0, 11), 50, 1e-9);
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("XLevels"), 10, 11), 300, 1e-9);
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("YLevels"), 5, 11), 120, 1e-9);
    std::int32_t mode = 0;
    e.FindParameter("Mode")->GetKeyValue(0, &mode);
    EXPECT_EQ(mode, 4);
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("CenterX"), 5, 11), 100, 1e-9);
    // An unknown layout leaves the centre where it was.
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("CenterY"), 5, 11), 50, 1e-9);
}

// The menu scope answers in place of a user: the answer is the number of the chosen entry, counted
// from 1, and 0 stands for a dismissed menu.
TEST(ZoomEffect, PositionButtonsAndTheSlowModeWarning) {
    qc::effecttest::MenuScope scope;
    Zoom run(100, 50, 150);
    run.container.CurrentTime = 10;
    CBaseParameter* cx = run.effect->FindParameter("CenterX");
    CBaseParameter* cy = run.effect->FindParameter("CenterY");
    scope.menus->answer = 3; // "Right"
    EXPECT_TRUE(run.effect->OnInplaceButton(cx, 1003));
    EXPECT_EQ(scope.menus->shown.size(), 3u);
    EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(cx, 10, run.effect->GetDuration()), 100);
    scope.menus->answer = 1; // "Top"
    EXPECT_TRUE(run.effect->OnInplaceButton(cy, 1004));
    EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(cy, 10, run.effect->GetDuration()), 0);
    scope.menus->answer = 0; // dismissed: nothing changes
    // A dismissed menu still counts as a handled button, so the result stays true although the
    // value is kept.
    EXPECT_TRUE(run.effect->OnInplaceButton(cx, 1003));
    EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(cx, 10, run.effect->GetDuration()), 100);
    // Button 1004 belongs to CenterY, so it is refused for the CenterX row.
    EXPECT_FALSE(run.effect->OnInplaceButton(cx, 1004));

    // Choosing a mode of the GL device only shows the warning popup once per choice.
    std::vector<std::string> shown;
    // The presenter stays installed beyond this statement and refers to the local list, so it has
    // to be taken out again before the test ends.
    msg::SetTaskMessagePresenter([&](const std::string&, const std::string& content, DWORD flags,
                                     wk::Wnd*, int, const std::vector<std::int32_t>&,
                                     qc::base::MessageSettings*) -> INT_PTR {
        EXPECT_NE(flags & msg::kPopup, 0u);
        shown.push_back(content);
        return 0;
    });
    CBaseParameter* mode = run.effect->FindParameter("Mode");
    mode->SetKeyValue(0, std::int32_t(2));
    run.effect->OnPropertyChanged(mode);
    EXPECT_TRUE(shown.empty());
    mode->SetKeyValue(0, std::int32_t(16));
    run.effect->OnPropertyChanged(mode);
    EXPECT_EQ(shown.size(), 1u);
    msg::SetTaskMessagePresenter(nullptr);
    // On the CPU mode 16 draws as cubic.
    CBufferedImage a, b;
    FillPattern(a, 20, 10);
    FillPattern(b, 20, 10);
    Zoom cubic(20, 10, 150, 4), lanczos(20, 10, 150, 16);
    EXPECT_EQ(qc::geomtest::WorstDifference(*cubic.At(a).Image, *lanczos.At(b).Image), 0);
}

// Where the CPU picture is opaque within reach of a pixel, the largest channel difference.
static int WorstOpaque(CBufferedImage& a, CBufferedImage& b, int reach) {
    // Pixels nearer than reach to the border are left out, and so are those with a see-through
    // pixel in the square of 2 * reach + 1 around them, where the edge filters may differ. The
    // result is also 0 if no pixel qualifies.
    int worst = 0;
    for (int y = reach; y + reach < a.Height(); ++y)
        for (int x = reach; x + reach < a.Width(); ++x) {
            bool inside = true;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    inside = inside && Px(a, x + dx, y + dy)[3] == 255;
            if (inside)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(int(Px(a, x, y)[c]) - int(Px(b, x, y)[c])));
        }
    return worst;
}

// Bound is the channel difference allowed for a mode: none for mode 1, which picks whole pixels,
// and 2 or 3 where both sides calculate a filter with their own rounding.
TEST(ZoomEffect, ShaderAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // A gentle ramp with values up to 39 * 4 = 156, so nothing wraps in a byte and a tiny shift of
    // the sample point changes a channel by little.
    auto smooth = [](CBufferedImage& image) {
        ASSERT_TRUE(image.Create(40, 30, 32, false));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                std::uint8_t* p = Px(image, x, y);
                p[0] = std::uint8_t(x * 4);
                p[1] = std::uint8_t(y * 5);
                p[2] = 100;
                p[3] = 255;
            }
        image.SetOpaque(true);
    };
    struct Case {
        int mode, bound, reach;
    };
    // Supersampling and Lanczos are the device's own (the CPU draws them cubic); Lanczos reaches
    // three texels (six output pixels) toward the transparent frame.
    for (const Case& c :
         {Case{1, 0, 2}, Case{2, 2, 2}, Case{4, 2, 2}, Case{8, 3, 2}, Case{16, 3, 7}}) {
        CBufferedImage a, b;
        smooth(a);
        smooth(b);
        Zoom cpu(40, 30, 200, c.mode), gpu(40, 30, 200, c.mode);
        // Switches this run to the device; the other one keeps drawing on the CPU.
        gpu.SetMode(2);
        const PreparedPicture x = cpu.At(a);
        const PreparedPicture y = gpu.At(b);
        ASSERT_EQ(x.Width, y.Width);
        ASSERT_EQ(x.X, y.X);
        // The comparison reads pixels from memory, so the device's picture must have been brought
        // back there.
        ASSERT_NE(y.Image->GetBits(), nullptr);
        EXPECT_FALSE(y.Image->IsOpaque());
        EXPECT_LE(WorstOpaque(*x.Image, *y.Image, c.reach), c.bound) << c.mode;
    }
    // A failed job draws the CPU picture; a zero scale one transparent pixel.
    CBufferedImage a, b;
    smooth(a);
    smooth(b);
    Zoom cpu(40, 30, 150), gpu(40, 30, 150);
    gpu.SetMode(2);
    // Makes the next device job fail. The result must then equal the CPU picture exactly, without
    // the tolerance used above.
    device.device->TestHooks().failedJobs = 1;
    CBufferedImage* y = gpu.At(b).Image;
    EXPECT_EQ(qc::geomtest::WorstDifference(*cpu.At(a).Image, *y), 0);
}
