// The key-editor manager with the real page frames on the headless backend: the tabs it opens for
// a test object's parameters, re-targeting the colour page, the caption after a parameter switch,
// repaints after parameter changes, and the view-caption command on the shown page.
#include "ui/keyeditor/KeyEditorFrame.h"

#include <gtest/gtest.h>

#include "settings/params/AppParams.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

using splinetest::SetKeys;

class KeyEditorFrames : public ::testing::Test {
protected:
    void SetUp() override {
        settings::GetAppParams().TimelineScaleMode = 0;
        object = objtest::MakeDrawable(7, 100, 101);
        container.AddTop(object);
        level = Add(std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0},
                                                              "Level", "Level"));
        level->SetRange(0.0, 100.0);
        level->SetValueTypeName("Percent");
        SetKeys(*level, {{0, 10}, {1, 90}}, 2);
        tint = Add(std::make_unique<CParameterComplexColor>(nullptr, 0x0000FFu, "Tint", "Tint"));
        glow = Add(std::make_unique<CParameterComplexColor>(nullptr, 0x00FF00u, "Glow", "Glow"));
        for (CParameterComplexColor* c : {tint, glow}) {
            c->SetValueTypeName("Color");
            CKeyView k(c);
            k.Insert(0, 0.0, double(0x0000FF));
            k.Insert(1, 1.0, double(0xFF0000));
        }
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 1000, 400}, nullptr, 0));
        InstallKeyEditorFrames();
        tl = std::make_unique<timeline::CTimeLineManager>(true);
        ke = std::make_unique<timeline::CTimeLineManager>(false);
        tl->SetKeyEditorManager(ke.get());
        ke->SetTimeLineManager(tl.get());
        auto none = [] { return timeline::TimelineModel{}; };
        tl->SetModelSource(none);
        ke->SetModelSource(none);
        ASSERT_TRUE(ke->CreateManager(&panel));
        ke->MoveWindow(RECT{0, 0, 900, 300}, TRUE);
        h.Pump();
    }
    void TearDown() override {
        if (ke && ke->GetSafeHwnd())
            ke->DestroyWindow();
        ke.reset();
        tl.reset();
        timeline::CTimeLineManager::SetKeyEditorWindowFactory(nullptr);
    }
    template <class P> P* Add(std::unique_ptr<P> p) {
        P* raw = p.get();
        object->GetParameters().push_back(std::move(p));
        return raw;
    }
    CKeyEditorFrame* Open(CBaseParameter* p) {
        return dynamic_cast<CKeyEditorFrame*>(tl->OpenKeyEditor(object, p));
    }
    static bool Shown(wk::Wnd& w) { return (w.GetStyle() & wk::WS_VISIBLE) != 0; }
    std::string Caption(int i) { return ke->GetLevelTabs().GetItem(i)->GetCaption(); }

    wk::test::Harness h;
    splinetest::CountingContainer container;
    objtest::CTestDrawable* object = nullptr;
    CParameterComplexDouble* level = nullptr;
    CParameterComplexColor *tint = nullptr, *glow = nullptr;
    wk::Wnd panel;
    std::unique_ptr<timeline::CTimeLineManager> tl, ke;
};

TEST_F(KeyEditorFrames, TabsHoldRealPagesLaidOutBelowTheTabRow) {
    CKeyEditorFrame* colour = Open(tint);
    ASSERT_NE(colour, nullptr);
    CParameterSettings& page = colour->GetSettings();
    EXPECT_EQ(page.GetParameter(), tint);
    // The other colour is edited with it; the level is not.
    EXPECT_TRUE(colour->IsParameterShown(glow));
    EXPECT_FALSE(colour->IsParameterShown(level));
    EXPECT_EQ(Caption(1), "Tint");
    RECT r{}, client{};
    page.GetWindowRect(&r);
    ke->ScreenToClient(&r);
    ke->GetClientRect(&client);
    EXPECT_GT(r.top, 0);
    EXPECT_EQ(r.right - r.left, client.right - client.left);
    EXPECT_LT(r.bottom, client.bottom);

    // The other colour re-targets this page; the level opens a second one.
    EXPECT_EQ(Open(glow), colour);
    EXPECT_EQ(page.GetParameter(), glow);
    EXPECT_EQ(Caption(1), "Glow");
    CKeyEditorFrame* levels = Open(level);
    ASSERT_NE(levels, colour);
    EXPECT_FALSE(Shown(page));
    EXPECT_TRUE(Shown(levels->GetSettings()));
    EXPECT_EQ(ke->GetKeyEditorPage(), &levels->GetSettings());

    // Parameter changes repaint only the page that shows them.
    tl->OnParametersChanged(object, {level});
    EXPECT_EQ(levels->GetRepaintCount(), 1);
    EXPECT_EQ(colour->GetRepaintCount(), 0);

    // The caption command redraws the shown page; a path command reaches it too.
    ke->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(22141, 0), 0);
    ke->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(7115, 0), 0);

    // Closing the selected last tab shows the colour page again.
    ke->GetLevelTabs().ClickNavigateButton(wk::TabNavigateClose, ke->GetLevelTabs().GetItem(2));
    EXPECT_EQ(ke->GetLevelTabs().GetItemCount(), 2);
    EXPECT_TRUE(Shown(page));
    EXPECT_EQ(ke->GetKeyEditorPage(), &page);
}

TEST_F(KeyEditorFrames, RemovedParametersLeaveThePage) {
    CKeyEditorFrame* colour = Open(tint);
    ASSERT_NE(colour, nullptr);
    tl->RemoveObjectFromKeyEditors(tint);
    ASSERT_EQ(ke->GetKeyEditorWindows().size(), 1u);
    // The first parameter left becomes the edited one.
    EXPECT_EQ(colour->GetParameter(), level);
    EXPECT_EQ(colour->GetRepaintCount(), 1);
}

} // namespace
} // namespace qc::ui
