/*
 * Tests the docking page on the headless backend, with four bare windows in place of the LUT
 * panes. The fixture swaps in plain templates and keeps the profile in a map, so a layout saved by
 * one page can be read by the next within a test. Make follows the order the page needs: pointers,
 * window, size, then CreatePanes. Destroy undoes it so that the same four dialog members can be
 * created again.
 */
#include "ui/luteditor/PaneManager.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

using wk::DockingState;

class LutPaneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (UINT id :
             {IDD_LUT_SCOPES, IDD_LUT_CONTROL, IDD_LUT_COEFFICIENTS, IDD_LUT_ADJUSTMENTS}) {
            // The panes' own templates come back after the test.
            if (const wk::DialogTemplate* own = wk::FindDialogTemplate(id))
                saved.push_back(*own);
            // A bare child window under the pane's id, so the page's Create calls need none of the
            // real panes' controls.
            wk::DialogTemplate t;
            t.id = id;
            t.size = SIZE{100, 60};
            t.style = wk::WS_CHILD;
            wk::RegisterDialogTemplate(t);
        }
        // Keys are "section/entry", so the saved arrangement is found under
        // "DockingPaneLayouts/LUTLayout".
        h.GetApp().SetProfileStore(
            [this](const std::string& s, const std::string& e, std::string& v) {
                auto it = store.find(s + "/" + e);
                if (it == store.end())
                    return false;
                v = it->second;
                return true;
            },
            [this](const std::string& s, const std::string& e, const std::string& v) {
                store[s + "/" + e] = v;
                return true;
            });
        ASSERT_TRUE(host.CreateEx(0, "Host", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1200, 800}, nullptr, 0));
    }
    void TearDown() override {
        // The callbacks capture this fixture, so they are taken out before it goes.
        h.GetApp().SetProfileStore(nullptr, nullptr);
        for (const wk::DialogTemplate& t : saved)
            wk::RegisterDialogTemplate(t);
    }
    std::vector<wk::DialogTemplate> saved;
    // A page with its four windows, made as the LUT settings dialog makes it.
    std::unique_ptr<CPaneManager> Make() {
        auto page = std::make_unique<CPaneManager>();
        // CreatePanes reads these pointers, so they are set before it runs; the fixture keeps
        // owning the windows.
        page->m_pCentral = &central, page->m_pControl = &control;
        page->m_pCoefficients = &coefficients, page->m_pAdjustments = &adjustments;
        EXPECT_TRUE(page->Create(IDD_LUT_PANE_MANAGER, &host));
        page->MoveWindow(RECT{0, 0, 1200, 800});
        page->ShowWindow(wk::SW_SHOW);
        page->CreatePanes();
        return page;
    }
    void Destroy(std::unique_ptr<CPaneManager>& page) {
        // The children go before the page. Without handles they are made anew by the next
        // CreatePanes, which skips a window that already has one.
        for (wk::Dialog* w : {&central, &control, &coefficients, &adjustments})
            if (w->GetSafeHwnd())
                w->DestroyWindow();
        page->DestroyWindow();
        page.reset();
    }
    wk::DockingPane* Pane(CPaneManager& p, UINT id) {
        return p.GetDockingPaneManager().FindPane(id);
    }

    // Declared first and so destroyed last, after the windows that run on it.
    wk::test::Harness h;
    std::map<std::string, std::string> store;
    wk::Wnd host;
    wk::Dialog central{IDD_LUT_SCOPES}, control{IDD_LUT_CONTROL},
        coefficients{IDD_LUT_COEFFICIENTS}, adjustments{IDD_LUT_ADJUSTMENTS};
};

TEST_F(LutPaneManagerTest, WithoutALayoutThePanesShareOneGroupWithControlInFront) {
    auto page = Make();
    ASSERT_TRUE(page->IsReady());
    wk::DockingPane* c = Pane(*page, kLutControlPane);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsFront());
    EXPECT_EQ(c->GetTitle(), "Control");
    EXPECT_EQ(Pane(*page, kLutCoefficientsPane)->GetGroupId(), c->GetGroupId());
    EXPECT_EQ(Pane(*page, kLutAdjustmentsPane)->GetGroupId(), c->GetGroupId());
    EXPECT_EQ(Pane(*page, kLutAdjustmentsPane)->GetTitle(), "Adjustments");
    // The pane holds its window only if the show notification reached the page.
    EXPECT_EQ(c->GetChild(), &control);
    EXPECT_TRUE(control.IsWindowVisible());
    EXPECT_TRUE(c->GetOptions() & wk::DockingPaneNoCaption);
    // The scopes fill what the panes leave.
    RECT r{};
    // The window rectangle comes in screen coordinates, so it is brought into the page's before
    // the comparison.
    central.GetWindowRect(&r);
    page->ScreenToClient(&r);
    EXPECT_EQ(r, page->GetDockingPaneManager().GetClientRect());
    EXPECT_GT(r.Width(), 0);
    Destroy(page);
}

TEST_F(LutPaneManagerTest, CaptionsFollowTheTabRule) {
    auto page = Make();
    wk::DockingPaneManager& m = page->GetDockingPaneManager();
    // Adjustments docked on its own shows its caption; the two left in the group keep none.
    m.ShowPane(Pane(*page, kLutAdjustmentsPane), false);
    page->RepositionChildren(RECT{0, 0, 1200, 800});
    // Docking raises an action that makes the page set the captions again; control and
    // coefficients are still two in their group.
    m.DockPane(Pane(*page, kLutAdjustmentsPane), wk::DockSide::Right);
    EXPECT_EQ(Pane(*page, kLutAdjustmentsPane)->GetOptions() & wk::DockingPaneNoCaption, 0u);
    EXPECT_NE(Pane(*page, kLutControlPane)->GetOptions() & wk::DockingPaneNoCaption, 0u);
    // Docking the coefficients apart leaves control alone: its caption comes back; floating a
    // lone pane keeps its caption.
    m.ShowPane(Pane(*page, kLutCoefficientsPane), false);
    page->RepositionChildren(RECT{0, 0, 1200, 800});
    m.DockPane(Pane(*page, kLutCoefficientsPane), wk::DockSide::Bottom);
    page->GetDockingFrames().FloatPane(Pane(*page, kLutCoefficientsPane));
    EXPECT_EQ(Pane(*page, kLutCoefficientsPane)->GetState(), DockingState::Floating);
    EXPECT_EQ(Pane(*page, kLutCoefficientsPane)->GetOptions() & wk::DockingPaneNoCaption, 0u);
    EXPECT_EQ(Pane(*page, kLutControlPane)->GetOptions() & wk::DockingPaneNoCaption, 0u);
    // The reset puts all three back together.
    page->ResetLayout();
    wk::DockingPane* c = Pane(*page, kLutControlPane);
    EXPECT_EQ(c->GetState(), DockingState::Docked);
    EXPECT_EQ(Pane(*page, kLutCoefficientsPane)->GetGroupId(), c->GetGroupId());
    EXPECT_EQ(Pane(*page, kLutAdjustmentsPane)->GetGroupId(), c->GetGroupId());
    EXPECT_TRUE(c->IsFront());
    EXPECT_NE(c->GetOptions() & wk::DockingPaneNoCaption, 0u);
    Destroy(page);
}

TEST_F(LutPaneManagerTest, SavedLayoutComesBackInANewManager) {
    auto page = Make();
    page->GetDockingPaneManager().DockPane(Pane(*page, kLutAdjustmentsPane), wk::DockSide::Bottom);
    page->SaveLayout();
    // SaveLayout destroys the panes, so the lookup finds none, while their windows return to the
    // page as parent.
    EXPECT_EQ(Pane(*page, kLutControlPane), nullptr);
    EXPECT_EQ(control.GetParent(), page.get()) << "the host's windows stay";
    ASSERT_TRUE(store.count("DockingPaneLayouts/LUTLayout"));
    Destroy(page);

    // A second page over the same store; only the saved text carries the arrangement over.
    auto again = Make();
    wk::DockingPane* adj = Pane(*again, kLutAdjustmentsPane);
    ASSERT_NE(adj, nullptr);
    // Adjustments was docked at the bottom before saving, so it must not be back in control's
    // group as in the default.
    EXPECT_NE(adj->GetGroupId(), Pane(*again, kLutControlPane)->GetGroupId());
    EXPECT_EQ(Pane(*again, kLutCoefficientsPane)->GetGroupId(),
              Pane(*again, kLutControlPane)->GetGroupId());
    Destroy(again);

    // A stored layout that does not read gives the default arrangement.
    store["DockingPaneLayouts/LUTLayout"] = "<DockingLayout";
    // The text is cut off before its tag closes, so it fails to parse and CreatePanes tabs the
    // three panes as if nothing were stored.
    auto fresh = Make();
    EXPECT_EQ(Pane(*fresh, kLutAdjustmentsPane)->GetGroupId(),
              Pane(*fresh, kLutControlPane)->GetGroupId());
    Destroy(fresh);
}

} // namespace
} // namespace qc::ui
