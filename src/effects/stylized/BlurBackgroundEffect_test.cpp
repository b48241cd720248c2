// The background blur effect: what it hands to the blur (the descriptor of one frame), its own
// rendering with "WorkMode" off on a straight and a turned parent, and its rows in the grid.
#include <gtest/gtest.h>

#include <cmath>

#include "LogCapture.h"
#include "effects/stylized/BlurBackgroundEffect.h"
#include "effects/stylized/StylizedTestSupport.h"
#include "model/objectbase/BlurBackgroundGrid.h"
#include "model/params/ParameterComplexLong.h"

using qc::lighttest::Drawn;
using qc::lighttest::FillGradient;
using qc::lighttest::Px;

namespace {

// An effect with a 64 x 36 parent at (10, 20); the expected sizes and positions in the tests below
// follow from this rectangle unless they set another.
struct Blur : Drawn<CBlurBackgroundEffect> {
    CBaseObject* parent = nullptr;
    Blur() {
        parent = effect->GetParentObject();
        parent->SetRect(10, 20, 74, 56); // 64 x 36
    }
    // Moves the container to the frame first, because keyed values are read at its current time.
    // The effect is passed twice, as DrawAdjustments does, and must come back as the source of the
    // settings.
    qc::pixel::BlurBackgroundParams Descriptor(int frame = 10) {
        container.CurrentTime = frame;
        qc::pixel::BlurBackgroundParams p;
        EXPECT_EQ(GetBlurBackgroundSettings(effect, effect, p), effect);
        return p;
    }
};

} // namespace

TEST(BlurBackground, DescriptorTakesTheMotionValues) {
    struct Case {
        int mode, angle;
        double wantAngle;
    };
    // The blur gets 180 minus the angle in the grid: 90 stays 90, 0 becomes 180 and 360 becomes
    // -180. A new Blur for each case keeps values from carrying over.
    for (const Case c : {Case{1, 90, 90.0}, Case{1, 0, 180.0}, Case{1, 360, -180.0}}) {
        Blur run;
        run.Set("BlurMode", c.mode);
        run.Set("LinearAngle", c.angle);
        run.Set("LinearDistance", 30);
        const auto p = run.Descriptor();
        EXPECT_EQ(p.mode, 1);
        EXPECT_DOUBLE_EQ(p.angle, c.wantAngle) << c.angle;
        EXPECT_DOUBLE_EQ(p.distance, 30.0);
    }
    Blur zoom;
    zoom.Set("BlurMode", 2);
    zoom.Set("ZoomDistance", -40);
    zoom.Set("ZoomPrOffset", 250);
    zoom.Set("ZoomSecOffset", -500);
    const auto z = zoom.Descriptor();
    EXPECT_DOUBLE_EQ(z.distance, -40.0);
    // The offsets are percentages and arrive as fractions: 250 becomes 2.5 and -500 becomes -5.
    // The negative distance is passed on unchanged.
    EXPECT_DOUBLE_EQ(z.zoomShiftX, 2.5);
    EXPECT_DOUBLE_EQ(z.zoomShiftY, -5.0);
    // Defaults: level 4, black at full opacity.
    Blur plain;
    const auto d = plain.Descriptor();
    EXPECT_EQ(d.mode, 0);
    EXPECT_DOUBLE_EQ(d.level, 4.0);
    // The declared opacity of 1000 is the top of its range and maps to 255. The declared colour is
    // 0, and the descriptor adds the full alpha byte.
    EXPECT_EQ(d.colourOpacity, 255);
    EXPECT_EQ(d.colour, 0xFF000000u);
}

TEST(BlurBackground, OffsetRangesDifferAndKeyedLevelsReachTheDescriptor) {
    Blur run;
    int lo = 0, hi = 0;
    // The primary offset cannot be negative while the secondary one can, so the two rows must not
    // share a range.
    ASSERT_TRUE(run.effect->FindParameter("PrOffset")->GetIntRange(&lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    ASSERT_TRUE(run.effect->FindParameter("SecOffset")->GetIntRange(&lo, &hi));
    EXPECT_EQ(lo, -100);
    EXPECT_EQ(hi, 100);
    // "Levels" keyed 0 -> 16 over the 101 frames: 8 at frame 50, times the zoom.
    run.Keys("Levels", 0, 16);
    EXPECT_DOUBLE_EQ(run.Descriptor(50).level, 8.0);
    // Effect and parent get the same zoom. The keyed 8 at frame 50 then doubles to 16, so the blur
    // looks the same at either zoom.
    run.effect->SetZoom(2);
    run.parent->SetZoom(2);
    EXPECT_DOUBLE_EQ(run.Descriptor(50).level, 16.0);
}

TEST(BlurBackground, WithParentPropertiesTheEffectDrawsNothing) {
    Blur run;
    CBufferedImage frame;
    FillGradient(frame, 64, 36);
    const PreparedPicture out = run.At(frame, 10, 10, 20);
    // The frame itself comes back, and the effect's own image stays empty because DrawAdjustments
    // releases it.
    EXPECT_EQ(out.Image, &frame);
    EXPECT_TRUE(ImageIsEmpty(run.effect->GetBufferedImage()));
    EXPECT_TRUE(run.effect->IsAnimatedAt(10)) << "shown with the parent's properties";
    // Asked of the parent, since it is the one that fills its free area in this mode.
    const auto state = GetBlurBackgroundState(run.parent, true);
    EXPECT_TRUE(state.first);
    EXPECT_TRUE(state.second);
}

TEST(BlurBackground, OwnRenderingHasTheParentsSizeWithTheFrameOnTop) {
    Blur run;
    run.Set("WorkMode", 0);
    run.Set("Levels", 6);
    CBufferedImage frame;
    // The free width is 64 - 40 = 24, so each bar is 12 wide and the frame covers columns 12 to
    // 51. The columns compared below are its two edges and one between them.
    FillGradient(frame, 40, 36); // fitted inside the 64 x 36 parent, 12 px from its left
    const PreparedPicture out = run.At(frame, 10, 22, 20);
    CBufferedImage& own = run.effect->GetBufferedImage();
    ASSERT_EQ(out.Image, &own);
    EXPECT_EQ(own.Width(), 64);
    EXPECT_EQ(own.Height(), 36);
    EXPECT_EQ(out.X, 10 * 4096);
    EXPECT_EQ(out.Y, 20 * 4096);
    EXPECT_EQ(out.Width, 64 * 4096);
    EXPECT_EQ(run.effect->LastOutputWidth(), 64);
    // The frame on top at its own place, the blurred copy in the bars.
    for (int x : {12, 30, 51})
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(Px(own, x, 10)[c], Px(frame, x - 12, 10)[c], 1) << x << " " << c;
    // Column 3 lies in the left bar, outside the frame, so its colour can only come from the
    // background.
    EXPECT_EQ(Px(own, 3, 18)[3], 255);
    EXPECT_NE(Px(own, 3, 18)[2], 0) << "the blurred copy, not the black colour";
    // Unchanged size: no redraw asked; a resized parent asks for one.
    EXPECT_FALSE(run.effect->IsAnimatedAt(10));
    // Moving the right edge from 74 to 80 makes the parent 70 wide against the stored 64.
    run.parent->SetRect(10, 20, 80, 56);
    EXPECT_TRUE(run.effect->IsAnimatedAt(10));
}

TEST(BlurBackground, TurnedParentGivesTheBoundingBoxOfItsOutline) {
    Blur run;
    run.Set("WorkMode", 0);
    run.parent->SetRotateAngle(30);
    ASSERT_DOUBLE_EQ(run.parent->GetRotateAngle(), 30.0);
    CBufferedImage frame;
    FillGradient(frame, 64, 36);
    const PreparedPicture out = run.At(frame, 10, 10, 20);
    CBufferedImage& own = run.effect->GetBufferedImage();
    ASSERT_EQ(out.Image, &own);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // The box of a turned rectangle is w * cos + h * sin wide and w * sin + h * cos high. For 64 x
    // 36 at 30 degrees that is about 73.43 x 63.18, so the image is 73 x 63.
    const double bw = 64 * c + 36 * s, bh = 64 * s + 36 * c;
    EXPECT_EQ(own.Width(), int(std::nearbyint(bw)));
    EXPECT_EQ(own.Height(), int(std::nearbyint(bh)));
    EXPECT_FALSE(own.IsOpaque());
    // The parent turns about its centre, (10 + 32, 20 + 18) = (42, 38), so the box extends half
    // its size to each side of that point. The area is taken from the unrounded size, unlike the
    // image.
    EXPECT_EQ(out.X, std::int32_t((42 - bw / 2) * 4096));
    EXPECT_EQ(out.Y, std::int32_t((38 - bh / 2) * 4096));
    EXPECT_EQ(out.Width, std::int32_t(bw * 4096));
    EXPECT_EQ(out.Height, std::int32_t(bh * 4096));
}

TEST(BlurBackground, ZeroSizeParentsDrawNothing) {
    // Set up before the drawing, which logs an error for a size of zero.
    qc::test::LogCapture log;
    Blur run;
    run.Set("WorkMode", 0);
    // The smallest parent (1 x 1) seen at a zoom that leaves no whole pixel.
    run.parent->SetRect(10, 20, 10, 20);
    // One pixel at this zoom is 0.25 wide and rounds to 0, which DrawAdjustments rejects. It
    // scales the parent's rectangle by the effect's zoom, so setting that one is enough.
    run.effect->SetZoom(0.25);
    CBufferedImage frame;
    FillGradient(frame, 8, 8);
    const PreparedPicture out = run.At(frame, 10, 10, 20);
    const CRectD r = run.parent->GetRectF();
    EXPECT_EQ(out.Image, &frame) << r.left << " " << r.top << " " << r.right << " " << r.bottom
                                 << " own " << run.effect->GetBufferedImage().Width();
    EXPECT_TRUE(ImageIsEmpty(run.effect->GetBufferedImage()));
}

TEST(BlurBackground, TheMotionTypeShowsItsRowsAndATurnedParentLocksTheOffsets) {
    qc::stylizedtest::Filled<CBlurBackgroundEffect> run;
    struct Case {
        int mode;
        bool levels, linear, zoom;
    };
    // Each mode shows one group of rows and hides the other two; the colour and offset rows stay
    // visible throughout.
    for (const Case c :
         {Case{0, true, false, false}, Case{1, false, true, false}, Case{2, false, false, true}}) {
        run.Change("BlurMode", c.mode);
        EXPECT_EQ(!run.Hidden("Levels"), c.levels) << c.mode;
        EXPECT_EQ(!run.Hidden("LinearAngle"), c.linear) << c.mode;
        EXPECT_EQ(!run.Hidden("LinearDistance"), c.linear) << c.mode;
        for (const char* key : {"ZoomDistance", "BlurBgFocus", "ZoomPrOffset", "ZoomSecOffset"})
            EXPECT_EQ(!run.Hidden(key), c.zoom) << c.mode << " " << key;
        EXPECT_FALSE(run.Hidden("BlurBgColor"));
        EXPECT_FALSE(run.Hidden("BlurBgOffset"));
    }
    EXPECT_FALSE(run.ReadOnly("PrOffset"));
    run.effect->GetParentObject()->SetRotateAngle(30);
    // The value is already 1 by default, but turning the parent does not update the rows by
    // itself. The lock is worked out again when "WorkMode" is reported as changed.
    run.Change("WorkMode", 1);
    EXPECT_TRUE(run.ReadOnly("PrOffset"));
    EXPECT_TRUE(run.ReadOnly("SecOffset"));
    // The parent is still turned here, so the lock goes away through the mode alone.
    run.Change("WorkMode", 0);
    EXPECT_FALSE(run.ReadOnly("PrOffset"));
}
