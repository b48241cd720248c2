// The rows the tone effects put in the property grid.
#include "effects/color/ToneEffects.h"

#include "model/params/ParameterComplexLong.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using qc::ui::test::GridFixture;

class ToneEffectRows : public GridFixture {};

TEST_F(ToneEffectRows, SharedRowsHideByClassAndCurvesShowUnderTheSettings) {
    CRGBCorrectionEffect rgb;
    auto master = CBaseCurve::CreateCurveParameter(0, 0);
    SetStartEndValuesRaw(master.get(), 20, 230);
    rgb.Curves().SetCurve(0, std::move(master));
    rgb.FillPropertyGrid(Context());
    CBaseParameter* settings = rgb.FindParameter("RGBSettings");
    ASSERT_NE(settings->GetGridItem(), nullptr);
    IGridItem* curveRow = rgb.Curves().GetCurve(0)->GetGridItem();
    ASSERT_NE(curveRow, nullptr);
    EXPECT_EQ(curveRow->GetParentItem(), settings->GetGridItem());
    EXPECT_EQ(rgb.Curves().GetCurve(1), nullptr);
    // The extended boundaries are hidden for a colour effect; the shared category is not.
    ASSERT_NE(rgb.FindParameter("ExpendBounderies")->GetGridItem(), nullptr);
    EXPECT_TRUE(rgb.FindParameter("ExpendBounderies")->GetGridItem()->IsHidden());
    EXPECT_TRUE(rgb.FindParameter("ExtendBounderiesCX")->GetGridItem()->IsHiddenOrParentHidden());
    EXPECT_FALSE(rgb.FindParameter("AdjustmentsSettings")->GetGridItem()->IsHidden());
    EXPECT_FALSE(rgb.FindParameter("RMultiplier")->GetGridItem()->IsHidden());
}

} // namespace
