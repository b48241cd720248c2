/*
 * Tests the lens distortion effect on small pictures: the rendered pixels, the camera computed
 * from the parameters, and the controls for the centre. The tests build a Lens run, which gives
 * the effect and its parent object the same rectangle, then set parameters by key and either
 * render with At or call the effect's methods directly. Values stay set within a run, so later
 * checks in a test build on the earlier ones.
 */
#include "effects/geometry/LensDistortionEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/geometry/GeometryTestSupport.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

struct Lens : qc::geomtest::Run<CLensDistortionEffect> {
    Lens(int width, int height) {
        effect->SetRect(0, 0, width, height);
        effect->GetParentObject()->SetRect(0, 0, width, height);
    }
    // Makes a value constant in time: the two complex kinds get it at both ends, other kinds at
    // key 0. The key must exist, because the last branch dereferences the lookup without a test.
    void Set(const char* key, std::int32_t value) {
        if (auto* l = dynamic_cast<CParameterComplexLong*>(effect->FindParameter(key)))
            l->SetStartEndValues(value, value);
        else if (auto* d = dynamic_cast<CParameterComplexDouble*>(effect->FindParameter(key)))
            d->SetStartEndValues(double(value), double(value));
        else
            effect->FindParameter(key)->SetKeyValue(0, value);
    }
};

} // namespace

TEST(LensDistortionEffect, NoCoefficientsKeepTheColoursWithFullAlpha) {
    CBufferedImage image;
    FillPattern(image, 60, 40, false);
    Lens run(60, 40);
    const PreparedPicture out = run.At(image);
    ASSERT_NE(out.Image, &image);
    CBufferedImage& own = *out.Image;
    ASSERT_EQ(own.Width(), 60);
    // worst keeps the largest colour error and alpha the smallest alpha, so a single wrong pixel
    // fails the test.
    int worst = 0, alpha = 255;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(Px(own, x, y)[c]) - int(Px(image, x, y)[c])));
            alpha = std::min(alpha, int(Px(own, x, y)[3]));
        }
    EXPECT_EQ(worst, 0);
    EXPECT_EQ(alpha, 255);
    EXPECT_FALSE(own.IsOpaque());
    // Barrel distortion moves the corners but keeps the centre.
    Lens barrel(60, 40);
    barrel.Set("Distortion1", 50);
    CBufferedImage& bent = *barrel.At(image).Image;
    // Two channels are summed, so a shift that shows in just one of them still counts.
    EXPECT_NE(std::abs(int(Px(bent, 2, 2)[0]) - int(Px(image, 2, 2)[0])) +
                  std::abs(int(Px(bent, 2, 2)[1]) - int(Px(image, 2, 2)[1])),
              0);
    EXPECT_EQ(Px(bent, 30, 20)[0], Px(image, 30, 20)[0]);
}

TEST(LensDistortionEffect, CameraFromModeFocusAndCentre) {
    Lens run(200, 100);
    CLensDistortionEffect& e = *run.effect;
    CLensDistortionEffect::Camera c;
    // Mode 1 with the default focus: the width and the height.
    ASSERT_TRUE(e.CameraAt(0, 200, 100, 0, 0, &c));
    EXPECT_FLOAT_EQ(c.fx, 200);
    EXPECT_FLOAT_EQ(c.fy, 100);
    EXPECT_FLOAT_EQ(c.cx, 100);
    EXPECT_FLOAT_EQ(c.cy, 50);
    // Mode 0 at 100 %: the diagonal for both; the centre a quarter down is 75 % up from the bottom.
    run.Set("FocusMode", 0);
    run.Set("CenterY", 25);
    run.Set("Distortion1", -20);
    run.Set("Distortion2", 5);
    ASSERT_TRUE(e.CameraAt(0, 200, 100, 0, 0, &c));
    // sqrt(200 * 200 + 100 * 100) = sqrt(50000), about 223.6.
    EXPECT_FLOAT_EQ(c.fx, float(std::sqrt(50000.0)));
    EXPECT_FLOAT_EQ(c.fy, c.fx);
    EXPECT_FLOAT_EQ(c.cy, 75);
    // The percentages change sign and are divided by 100: -20 becomes 0.2 and 5 becomes -0.05.
    EXPECT_FLOAT_EQ(c.k1, 0.2f);
    EXPECT_FLOAT_EQ(c.k2, -0.05f);
    // A focus of 0 from a file is the default; a centre that is not a number draws nothing.
    dynamic_cast<CParameterComplexLong*>(e.FindParameter("Focus"))->GetPoints().front()->m_Value =
        0;
    // The 0 was written straight into the key point, past the parameter's setters.
    ASSERT_TRUE(e.CameraAt(0, 200, 100, 0, 0, &c));
    EXPECT_FLOAT_EQ(c.fx, float(std::sqrt(50000.0)));
    dynamic_cast<CParameterComplexDouble*>(e.FindParameter("CenterX"))
        ->SetStartEndValues(std::nan(""), std::nan(""));
    EXPECT_FALSE(e.CameraAt(0, 200, 100, 0, 0, &c));
    CBufferedImage image;
    FillPattern(image, 200, 100);
    // Without a camera the run hands back the input picture itself, not a rendered copy.
    EXPECT_EQ(run.At(image).Image, &image);
    EXPECT_EQ(e.RowsHidden().at("Focus"), false);
    EXPECT_EQ(e.RowsHidden().at("FocusX"), true);
}

TEST(LensDistortionEffect, CentreMenusHandleAndSwitch) {
    Lens run(200, 100);
    CLensDistortionEffect& e = *run.effect;
    const CRectD rect{0, 0, 200, 100};
    auto value = [&](const char* key) {
        return GetDoubleParamValueAt(e.FindParameter(key), 0, e.GetDuration());
    };
    // Choices count from 0: 0, 1 and 2 give 0, 50 and 100 percent. 1003 addresses CenterX and 1004
    // CenterY.
    e.ApplyCentrePosition(1003, 1);
    EXPECT_DOUBLE_EQ(value("CenterX"), 50);
    e.ApplyCentrePosition(1003, 2);
    EXPECT_DOUBLE_EQ(value("CenterX"), 100);
    e.ApplyCentrePosition(1003, 0); // closed without a choice
    EXPECT_DOUBLE_EQ(value("CenterX"), 0);
    e.ApplyCentrePosition(1004, 2);
    EXPECT_DOUBLE_EQ(value("CenterY"), 100);
    // The in-place buttons ask the position menus at the mouse.
    {
        qc::effecttest::MenuScope menus;
        // Menu answers count from 1, so answer 2 ends as choice 1, which is 50 percent.
        menus.menus->answer = 2; // "Center"
        EXPECT_TRUE(e.OnInplaceButton(e.FindParameter("CenterX"), 1003));
        ASSERT_EQ(menus.menus->shown.size(), 3u);
        EXPECT_DOUBLE_EQ(value("CenterX"), 50);
        menus.menus->answer = 0; // closed without a choice
        EXPECT_TRUE(e.OnInplaceButton(e.FindParameter("CenterY"), 1004));
        EXPECT_DOUBLE_EQ(value("CenterY"), 0);
        EXPECT_FALSE(e.OnInplaceButton(e.FindParameter("CenterY"), 1005));
    }
    e.ApplyCentrePosition(1003, 0);
    e.ApplyCentrePosition(1004, 2);
    // The handle at (0, 100) drags; switched off it is neither hit nor drawn.
    EXPECT_EQ(e.GetHandleHitCode({0, 100}, rect), 1);
    e.BeginHandleDrag(1);
    // In the 200 x 100 rectangle, 50 across and 25 down are both 25 percent.
    e.DragHandleTo(1, 50, 25);
    EXPECT_DOUBLE_EQ(value("CenterX"), 25);
    EXPECT_DOUBLE_EQ(value("CenterY"), 25);
    e.Select(1);
    CBufferedImage canvas;
    ASSERT_TRUE(canvas.Create(200, 100, 32, true));
    e.PostDrawServiceInRect(&canvas, rect);
    // The probe sits half a marker left of the handle's position, on the marker's edge.
    const int half = e.GetSelectionMarkerSize().cx / 2;
    EXPECT_GT(Px(canvas, 50 - half, 25)[3], 0);
    (void)e.OnPropertyChanged(e.FindParameter("ShowCenter"));
    // No value is written to ShowCenter first: the change notification alone switches the handle
    // off.
    EXPECT_EQ(e.GetHandleHitCode({50, 25}, rect), -1);
    // A new canvas, since the marker drawn before would still cover the probed pixel.
    ASSERT_TRUE(canvas.Create(200, 100, 32, true));
    e.PostDrawServiceInRect(&canvas, rect);
    EXPECT_EQ(Px(canvas, 50 - half, 25)[3], 0);
}
