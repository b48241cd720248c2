// The LUT settings dialog's colour web: a dragged point reaches the working record's current stage
// 250 ms later with one undo step, a range typed meanwhile is kept, Undo shows the web as before,
// and the stage choice shows that stage's web.
#include "ui/luteditor/ColorCorrectionPane.h"

#include "ui/luteditor/ColorCorrectionCoeffsPane.h"
#include "ui/luteditor/LUTSettingsDlgTestSupport.h"

namespace qc::ui::luttest {
namespace {

TEST_F(LutDialogTest, AWebPointDraggedInTheDialogReachesTheWorkingStage) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    ASSERT_TRUE(pane && pane->GetSafeHwnd());
    CSpiderwebControl& web = pane->GetWeb();
    ASSERT_EQ(web.GetPointCount(), 37);
    EXPECT_FALSE(d.CanUndo());
    const colorweb::CColorWebPoint& p = web.Web().Point(2, 3);
    const POINT at = web.WebToClient(p.x, p.y);
    h.Drag(web.m_hWnd, at, POINT{at.x + 10, at.y + 10});
    EXPECT_TRUE(d.CanUndo());
    EXPECT_TRUE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty()); // not before the rest
    d.CoefficientsPane()->GetEdit(2453)->SetWindowText("30");           // saturation low
    h.Advance(300);
    EXPECT_FALSE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty());
    EXPECT_NEAR(d.WorkingRecord().m_Stages[0].m_Ranges[2], 0.3, 1e-9); // the range stays
    // Typing a saturation for the selected point: one more step, written after the rest.
    pane->GetEdit(1).SetWindowText("40");
    h.Advance(300);
    bool found = false;
    const auto& stage = d.WorkingRecord().m_Stages[0];
    for (std::size_t i = 0; i < stage.m_ChangedPoints.size(); ++i)
        if (stage.m_ChangedPoints[i] == colorweb::MakePointId(2, 3)) {
            found = true;
            EXPECT_NEAR(stage.m_ChangedSaturation[i], 0.4, 1e-9);
        }
    EXPECT_TRUE(found);
    // Undo until the start: the web shows no moved point again.
    for (int i = 0; i < 10 && d.CanUndo(); ++i)
        Click(2467);
    EXPECT_TRUE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty());
    EXPECT_TRUE(web.Web().Point(2, 3).IsAtRestPosition());
    // A second stage has its own (untouched) web; the first keeps its points.
    for (int i = 0; i < 10 && d.CanRedo(); ++i)
        Click(2468);
    EXPECT_FALSE(web.Web().Point(2, 3).IsAtRestPosition());
    Click(2505);
    EXPECT_TRUE(web.Web().Point(2, 3).IsAtRestPosition());
    EXPECT_FALSE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty());
}

} // namespace
} // namespace qc::ui::luttest
