// The LUT settings dialog's panes and preview: the three panes docked around the scopes in the
// pane manager (the arrangement kept as "LUTLayout"), Export's drop-down, and the working record
// baked into the resource's table while the user edits, gone again on Cancel.
#include <map>

#include "platform/window/core/Messages.h"
#include "platform/window/core/SplitButton.h"
#include "ui/luteditor/ColorCorrectionPane.h"
#include "ui/luteditor/LUTSettingsDlgTestSupport.h"
#include "ui/luteditor/PaneManager.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"

namespace qc::ui::luttest {
namespace {

TEST_F(LutDialogTest, ThePanesSitAroundTheScopesAndTheirLayoutIsKept) {
    std::map<std::string, std::string> store;
    h.GetApp().SetProfileStore(
        [&](const std::string& s, const std::string& e, std::string& v) {
            auto it = store.find(s + "/" + e);
            if (it == store.end())
                return false;
            v = it->second;
            return true;
        },
        [&](const std::string& s, const std::string& e, const std::string& v) {
            store[s + "/" + e] = v;
            return true;
        });
    int exports = 0;
    GetResourceDialogServices().exportResource = [&](CResourceObject*) { ++exports; };
    {
        CLUTSettingsDlg& d = Open(Empty());
        CPaneManager* manager = d.PaneManager();
        ASSERT_TRUE(manager && manager->IsReady());
        wk::DockingPaneManager& panes = manager->GetDockingPaneManager();
        for (UINT id : {kLutControlPane, kLutCoefficientsPane, kLutAdjustmentsPane})
            EXPECT_TRUE(panes.FindPane(id)) << id;
        // "Control" in front with the colour web; the scopes in the centre, hosted by the dialog.
        EXPECT_EQ(panes.FindPane(kLutControlPane)->GetChild(), d.WebPane());
        EXPECT_TRUE(d.WebPane()->IsWindowVisible());
        ASSERT_TRUE(d.HistogramPane()->GetSafeHwnd());
        EXPECT_TRUE(d.HistogramPane()->IsWindowVisible());
        EXPECT_FALSE(d.HistogramPane()->IsEditor());
        EXPECT_EQ(d.GetSampleObjectID(), -1); // no scene: nothing to sample
        // Export's drop-down: menu 266; its second item exports the source file.
        wk::ModalAnswers::Get().QueueMenu(2261);
        wk::NMHDR hdr{};
        hdr.hwndFrom = d.GetDlgItemHwnd(2253);
        hdr.idFrom = 2253;
        hdr.code = wk::kSplitButtonDropDown;
        d.SendMessage(wk::WM_NOTIFY, 2253, reinterpret_cast<LPARAM>(&hdr));
        EXPECT_EQ(exports, 1);
        EXPECT_FALSE(wk::ModalAnswers::Get().HasMenu());
        Click(2509); // the layout reset keeps "Control" in front
        EXPECT_EQ(panes.FindPane(kLutControlPane)->GetChild(), d.WebPane());
        Click(wk::IDCANCEL);
    }
    EXPECT_EQ(store.count("DockingPaneLayouts/LUTLayout"), 1u);
    EXPECT_NE(store["DockingPaneLayouts/LUTLayout"].find(std::to_string(kLutControlPane)),
              std::string::npos);
    // A second dialog takes the saved arrangement.
    CLUTSettingsDlg& again = Open(Empty());
    EXPECT_TRUE(again.PaneManager()->IsReady());
    EXPECT_EQ(again.PaneManager()->GetDockingPaneManager().FindPane(kLutControlPane)->GetChild(),
              again.WebPane());
    Click(2453);
    GetResourceDialogServices().exportResource = nullptr;
    h.GetApp().SetProfileStore(nullptr, nullptr);
}

TEST_F(LutDialogTest, EditsArePreviewedInTheResourcesTableUntilCancel) {
    LutRef lut = Empty();
    ASSERT_TRUE(lut->AssignLUT(false, true));
    const std::string untouched = lut->GetLUTMD5();
    colorweb::CColorWebData stored;
    lut->GetAdjustments(stored);
    CLUTSettingsDlg& d = Open(lut);
    std::vector<const void*> previews;
    boost::signals2::scoped_connection watch = d.GetEventSignal().connect([&](double* p, int code) {
        if (code == kLutPreviewEvent)
            previews.push_back(p);
    });
    CSpiderwebControl& web = d.WebPane()->GetWeb();
    const colorweb::CColorWebPoint& p = web.Web().Point(0, 5); // red's rim point
    const POINT at = web.WebToClient(p.x, p.y);
    h.Drag(web.m_hWnd, at, POINT{at.x, at.y + 25});
    EXPECT_EQ(d.PreviewCount(), 0); // not before the edits rest
    h.Advance(300);
    EXPECT_GE(d.PreviewCount(), 1);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0], lut.Get());
    // The table shows the edit; the resource's record and name are as they were.
    EXPECT_NE(lut->GetLUTMD5(), untouched);
    colorweb::CColorWebData now;
    lut->GetAdjustments(now);
    EXPECT_TRUE(now.IsEqual(stored, true));
    EXPECT_FALSE(lut->ColorWebEquals(d.WorkingRecord()));
    // The same record again is no new notification.
    double minus = -101;
    d.GetEventSignal()(&minus, 10004);
    EXPECT_EQ(previews.size(), 1u);
    Click(wk::IDCANCEL);
    EXPECT_EQ(lut->GetLUTMD5(), untouched);
    EXPECT_EQ(previews.size(), 2u); // the source viewer hears the resource is back
    lut->GetAdjustments(now);
    EXPECT_TRUE(now.IsEqual(stored, true));
}

} // namespace
} // namespace qc::ui::luttest
