// The HSL/HSV colour-point page on the headless backend with a real HSL effect.
#include "ui/colorpages/HSLVEffectsCurves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/color/PixelEffects.h"
#include "platform/window/headless/Harness.h"
#include "ui/colorpages/ColorPagesTestSupport.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

// The page keeps a pointer to a curve inside an effect, so TearDown detaches it before the members
// are destroyed. Both effects sit in one container, whose snapshots list records the caption of
// each undo step.
class ColourPoints : public ::testing::Test {
protected:
    void SetUp() override {
        effect = new CHueSaturationLigthnessEffect();
        other = new CHueSaturationLigthnessEffect();
        container.AddTop(effect);
        container.AddTop(other);
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 600, 600}, nullptr, 0));
        page.m_bAcceptCorrectionEffects = true;
        page.SetColorMode(0);
        ASSERT_TRUE(page.Create(IDD_HSLV_CURVES, &panel));
        page.ShowWindow(wk::SW_SHOW);
        page.SetObject(effect, &effect->HueCurve());
    }
    void TearDown() override { page.SetObject(nullptr, nullptr); }
    std::vector<int> Hues() {
        std::vector<int> out;
        for (const HSLCurvePoint& p : effect->HueCurve())
            out.push_back(int(std::lround(p.X)));
        return out;
    }
    void Key(UINT vk) { page.OnKeyDown(vk, 0); }

    wk::test::Harness h;
    splinetest::CountingContainer container;
    CHueSaturationLigthnessEffect* effect = nullptr;
    CHueSaturationLigthnessEffect* other = nullptr;
    pagetest::Panel panel;
    CHSLVEffectsCurves page;
};

TEST_F(ColourPoints, HueButtonsPlaceThreePointsAroundTheirHue) {
    // The expected hues are in stored order, which is ascending after wrapping: 0 gives -20, 0 and
    // 20, and -20 is kept as 340. For 360 the upper neighbour 380 wraps to 20, while 360 itself
    // stays 360 and is not folded to 0.
    struct Case {
        int hue;
        std::vector<int> expected;
    } cases[] = {
        {0, {0, 20, 340}},      // the red button
        {300, {280, 300, 320}}, // magenta
        {360, {20, 340, 360}},  // a picked hue that rounds to 360
    };
    for (const Case& c : cases) {
        effect->HueCurve().clear();
        // The curve was cleared directly, without the page taking part, so the page is detached
        // and attached again before points are added.
        page.SetObject(nullptr, nullptr);
        page.SetObject(effect, &effect->HueCurve());
        page.AddHuePoints(c.hue);
        EXPECT_EQ(Hues(), c.expected) << c.hue;
        for (const HSLCurvePoint& p : effect->HueCurve())
            EXPECT_EQ(p.Y, 0); // a curve without points gives amount 0
    }
}

TEST_F(ColourPoints, ARunOfNudgesIsOneUndoStep) {
    page.AddHuePoints(120);
    ASSERT_EQ(effect->HueCurve().size(), 3u);
    container.snapshots.clear();
    // Nudges move the selected points. The hues are 100, 120 and 140, so index 1 is the point at
    // 120.
    page.Wheel().Mapping().points[1].selected = 1;
    // A left key adds one degree, so five of them take the hue from 120 to 125 under one undo
    // step.
    for (int i = 0; i < 5; ++i)
        Key(wk::VK_LEFT);
    EXPECT_EQ(container.snapshots, (std::vector<std::string>{"Undo change color point(s)"}));
    EXPECT_NEAR(effect->HueCurve()[1].X, 125, 1e-9);
    // Changing from hue to amount does not end the run: three steps lift the amount from 0 to 3
    // and the snapshot count stays at 1.
    for (int i = 0; i < 3; ++i)
        Key(wk::VK_UP);
    EXPECT_EQ(container.snapshots.size(), 1u);
    EXPECT_EQ(effect->HueCurve()[1].Y, 3);
}

TEST_F(ColourPoints, SwitchingObjectsRecordsNothingAndDeleteNeedsASelection) {
    page.AddHuePoints(60);
    container.snapshots.clear();
    page.SetObject(other, &other->HueCurve());
    page.SetObject(effect, &effect->HueCurve());
    EXPECT_TRUE(container.snapshots.empty());
    EXPECT_EQ(page.Wheel().Points().size(), 3u);
    // After the switch back no point is selected, so the key must neither remove a point nor
    // record an undo step.
    Key(wk::VK_DELETE);
    EXPECT_TRUE(container.snapshots.empty());
    EXPECT_EQ(effect->HueCurve().size(), 3u);
}

TEST_F(ColourPoints, ResetAsksFirst) {
    page.AddHuePoints(0);
    // The lambda holds this by reference, so changing it later turns the second reset into a
    // confirmed one.
    INT_PTR answer = wk::IDNO;
    std::vector<UINT> asked;
    page.m_ShowMessage = [&](UINT id, DWORD, const std::string&) -> INT_PTR {
        asked.push_back(id);
        return answer;
    };
    page.OnResetPoints();
    EXPECT_EQ(effect->HueCurve().size(), 3u);
    answer = wk::IDYES;
    page.OnResetPoints();
    EXPECT_TRUE(effect->HueCurve().empty());
    EXPECT_EQ(asked, (std::vector<UINT>{24113, 24113}));
}

TEST_F(ColourPoints, WithoutAnObjectTheRingIsDimmedAndCommandsDoNothing) {
    page.SetObject(nullptr, nullptr);
    // A detached page shows its ring at level 0.3 and an attached one at 0.5.
    EXPECT_DOUBLE_EQ(page.Wheel().m_dRingLevel, 0.3);
    EXPECT_FALSE(page.Wheel().IsWindowEnabled());
    page.AddHuePoints(0);
    EXPECT_TRUE(page.Wheel().Points().empty());
    page.SetObject(effect, &effect->HueCurve());
    EXPECT_DOUBLE_EQ(page.Wheel().m_dRingLevel, 0.5);
}

} // namespace
} // namespace qc::ui
