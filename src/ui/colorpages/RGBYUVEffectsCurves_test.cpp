// The RGB/YUV curves page on the headless backend with a real RGB correction effect.
#include "ui/colorpages/RGBYUVEffectsCurves.h"

#include <gtest/gtest.h>

#include "effects/color/ToneEffects.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "platform/window/headless/Harness.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

class Panel : public wk::Wnd {
protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnCtlColor(WPARAM w, LPARAM) {
        auto* c = reinterpret_cast<wk::CtlColor*>(w);
        c->background = c->brush = RGB(240, 240, 240);
        return 1;
    }
};
WK_BEGIN_MESSAGE_MAP(Panel, wk::Wnd)
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnCtlColor)
WK_END_MESSAGE_MAP()

class CurvesPage : public ::testing::Test {
protected:
    void SetUp() override {
        effect = new CRGBCorrectionEffect();
        container.AddTop(effect);
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 600, 600}, nullptr, 0));
        page.m_bAcceptCorrectionEffects = true;
        page.SetCurveMode(0, &templates);
        ASSERT_TRUE(page.Create(IDD_RGBYUV_CURVES, &panel));
        page.ShowWindow(wk::SW_SHOW);
        page.SetObject(effect, &effect->Curves());
    }
    void TearDown() override { page.SetObject(nullptr, nullptr); }
    CParameterComplexLong* Master() {
        return dynamic_cast<CParameterComplexLong*>(effect->Curves().GetCurve(0));
    }
    std::string ComboText() { return page.TemplateCombo().GetLBText(page.TemplateCombo().GetCurSel()); }

    wk::test::Harness h;
    splinetest::CountingContainer container;
    CRGBCorrectionEffect* effect = nullptr;
    Panel panel;
    CRGBYUVEffectsCurves::Templates templates;
    CRGBYUVEffectsCurves page;
};

TEST_F(CurvesPage, FirstPointMovesTheDefaultsIntoTheEffectWithOneUndoStep) {
    EXPECT_TRUE(page.DefaultsInUse());
    EXPECT_EQ(ComboText(), "None");
    EXPECT_EQ(effect->Curves().GetCurve(0), nullptr);
    page.InsertPointAt(0.5, 190.4);
    ASSERT_NE(Master(), nullptr);
    EXPECT_FALSE(page.DefaultsInUse());
    ASSERT_EQ(Master()->GetKeyPointCount(), 3);
    EXPECT_DOUBLE_EQ(Master()->GetKeyPoint(1)->m_Position, 128 / 255.0);
    EXPECT_EQ(Master()->GetKeyPoint(1)->m_Value, 190);
    ASSERT_EQ(container.snapshots.size(), 1u);
    EXPECT_EQ(container.snapshots[0], "Undo Add color point");
    EXPECT_EQ(ComboText(), "Custom");
    EXPECT_EQ(page.Editor().m_pActiveParameter, Master());
}

TEST_F(CurvesPage, InStopsAtTheNeighboursInputAndOutWritesTheValue) {
    page.InsertPointAt(0.5, 100);
    page.InsertPointAt(0.25, 60);
    ASSERT_EQ(Master()->GetKeyPointCount(), 4);
    page.Editor().SelectPoint(1);
    page.OnPointSelected();
    container.snapshots.clear();
    page.InEdit().SetPos(200); // past the neighbour at 128: stops there (equal accepted)
    page.ApplyEdits();
    EXPECT_DOUBLE_EQ(Master()->GetKeyPoint(1)->m_Position, 128 / 255.0);
    EXPECT_EQ(page.InEdit().GetPos(), 128);
    page.OutEdit().SetPos(77);
    page.ApplyEdits();
    EXPECT_EQ(Master()->GetKeyPoint(1)->m_Value, 77);
    EXPECT_EQ(container.snapshots,
              (std::vector<std::string>{"Undo change color In value", "Undo change color Out value"}));
}

TEST_F(CurvesPage, RemovingTheLastInnerPointDropsTheSet) {
    page.InsertPointAt(0.5, 100);
    ASSERT_NE(Master(), nullptr);
    page.Editor().SelectPoint(1);
    page.RemoveSelectedPoint(false);
    EXPECT_EQ(effect->Curves().GetCurve(0), nullptr);
    EXPECT_TRUE(page.DefaultsInUse());
    EXPECT_EQ(ComboText(), "None");
}

TEST_F(CurvesPage, TemplateChannelsWithFewerThanTwoPointsBecomeTheIdentity) {
    settings::structCurvesTemplate t;
    t.name = "T";
    t.curves[0] = {{0.0, 0}, {1.0, 200}};
    t.curves[1] = {{0.5, 99}}; // one point
    // curves[2] empty, curves[3] empty
    page.ApplyTemplate(t);
    ASSERT_NE(Master(), nullptr);
    EXPECT_EQ(Master()->LastKey()->m_Value, 200);
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_TRUE(IsIdentityCurve(effect->Curves().GetCurve(slot))) << slot;
    ASSERT_EQ(container.snapshots.size(), 1u);
    EXPECT_EQ(container.snapshots[0], "Undo RGB template change");
}

TEST_F(CurvesPage, CorrectionEffectsNeedTheFlagAndNoObjectDisablesThePage) {
    CRGBYUVEffectsCurves other;
    other.SetCurveMode(0, &templates);
    ASSERT_TRUE(other.Create(IDD_RGBYUV_CURVES, &panel));
    other.SetObject(effect, &effect->Curves());
    EXPECT_EQ(other.GetAttachedObject(), nullptr);
    EXPECT_FALSE(other.Editor().IsWindowEnabled());
    EXPECT_GT(page.GetPageHeight(), 0);
    EXPECT_TRUE(page.Editor().IsWindowEnabled());
}

} // namespace
} // namespace qc::ui
