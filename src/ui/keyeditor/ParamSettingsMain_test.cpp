// The stand-alone key editor on the headless backend: its placement kept per language on OK and
// Cancel (centred without one or when it lies off the screens), the page laid between the keys bar
// and the scroll bar at every size, the status bar, and the commands handed to the page.
#include "ui/keyeditor/ParamSettingsMain.h"

#include <gtest/gtest.h>

#include "model/params/KeyView.h"
#include "platform/window/core/App.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/params/AppParams.h"
#include "ui/keyeditor/KeyEditorOps.h"
#include "ui/scene/SceneToolbars.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

using splinetest::SetKeys;

class StandaloneKeyEditor : public ::testing::Test {
protected:
    void SetUp() override {
        container.SetUndoLimit(20);
        object = objtest::MakeDrawable(7, 100, 101);
        container.AddTop(object);
        auto p = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0}, "Level",
                                                           "Level");
        level = p.get();
        level->SetRange(0.0, 100.0);
        SetKeys(*level, {{0, 10}, {0.5, 50}, {1, 90}}, 2);
        object->GetParameters().push_back(std::move(p));
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{100, 100, 1100, 800}, nullptr, 0));
        wk::App::Get()->WriteProfileString(CParamSettingsMain::PlacementKey(), "WindowPlacement",
                                           "");
    }
    // Runs the window; `inside` drives it and ends it.
    INT_PTR Run(std::function<void(CParamSettingsMain&)> inside) {
        CParamSettingsMain window(&owner);
        window.SetObject(object, level);
        h.OnModal<CParamSettingsMain>(inside);
        return window.DoModal();
    }
    static RECT Screen(const wk::Wnd& w) {
        RECT r{};
        w.GetWindowRect(&r);
        return r;
    }

    wk::test::Harness h;
    splinetest::CountingContainer container;
    objtest::CTestDrawable* object = nullptr;
    CParameterComplexDouble* level = nullptr;
    wk::Wnd owner;
};

TEST_F(StandaloneKeyEditor, PlacementIsKeptOnOkAndCancelAndCentredWithoutOne) {
    RECT first{};
    Run([&](CParamSettingsMain& w) {
        first = Screen(w);
        EXPECT_EQ(w.GetWindowText(), "Level");
        w.MoveWindow(RECT{150, 120, 850, 520});
        w.OnCancel();
    });
    // Without a stored placement the window was centred on its owner.
    EXPECT_NEAR((first.left + first.right) / 2, 600, 1);
    EXPECT_NEAR((first.top + first.bottom) / 2, 450, 1);
    wk::WindowPlacement stored;
    ASSERT_TRUE(wk::LoadWindowPlacement(CParamSettingsMain::PlacementKey(), stored));
    EXPECT_EQ(stored.normal.left, 150);
    EXPECT_EQ(stored.normal.bottom, 520);

    RECT second{};
    Run([&](CParamSettingsMain& w) {
        second = Screen(w);
        w.MoveWindow(RECT{200, 200, 900, 600});
        w.OnOK();
    });
    EXPECT_EQ(second.left, 150);
    EXPECT_EQ(second.top, 120);
    ASSERT_TRUE(wk::LoadWindowPlacement(CParamSettingsMain::PlacementKey(), stored));
    EXPECT_EQ(stored.normal.left, 200);

    // A placement off every screen is centred again.
    wk::SaveWindowPlacement(CParamSettingsMain::PlacementKey(),
                            wk::WindowPlacement{RECT{60000, 60000, 60700, 60400}, false});
    RECT third{};
    Run([&](CParamSettingsMain& w) {
        third = Screen(w);
        w.OnCancel();
    });
    EXPECT_NEAR((third.left + third.right) / 2, 600, 1);
    EXPECT_EQ(CParamSettingsMain::PlacementKey().rfind("CParamSettingsMain_", 0), 0u);
}

TEST_F(StandaloneKeyEditor, PageStaysBetweenTheKeysBarAndTheScrollBar) {
    Run([&](CParamSettingsMain& w) {
        for (RECT size :
             {RECT{100, 100, 900, 500}, RECT{100, 100, 1300, 900}, RECT{100, 100, 600, 350}}) {
            w.MoveWindow(size);
            RECT page{}, scroll{}, status{}, client{};
            w.GetClientRect(&client);
            w.GetPage().GetWindowRect(&page);
            w.ScreenToClient(&page);
            w.GetScrollBar().GetWindowRect(&scroll);
            w.ScreenToClient(&scroll);
            w.GetStatusBar().GetWindowRect(&status);
            w.ScreenToClient(&status);
            EXPECT_EQ(page.top, CSceneToolBarWnd::Thickness()) << size.right;
            EXPECT_EQ(page.bottom, scroll.top) << size.right;
            EXPECT_EQ(scroll.bottom, status.top) << size.right;
            EXPECT_EQ(status.bottom, client.bottom) << size.right;
            EXPECT_GT(page.right - page.left, (client.right - client.left) * 9 / 10);
        }
        w.OnCancel();
    });
}

TEST_F(StandaloneKeyEditor, StatusBarAndCommandsGoToThePage) {
    settings::GetAppParams().TimeFormat = 1;
    int mode = 0;
    std::vector<int> told;
    CParamSettingsMain window(&owner);
    window.SetObject(object, level);
    window.SetTimeMode(&mode, [&](int m) { told.push_back(m); });
    h.OnModal<CParamSettingsMain>([&](CParamSettingsMain& w) {
        wk::StatusBar& status = w.GetStatusBar();
        ASSERT_EQ(status.GetCount(), 7);
        EXPECT_EQ(status.GetPaneText(0), "");
        EXPECT_EQ(status.GetPaneText(1), "Position:");
        EXPECT_EQ(status.GetPaneText(3), "Point position:");
        EXPECT_EQ(status.GetPaneText(5), "Point value:");
        // The page writes the cursor's time into pane 2.
        w.GetPage().SetCursorFrame(25, true);
        w.GetPage().UpdateStatusBar();
        EXPECT_NE(status.GetPaneText(2), "00:00:00.000");

        // A key inserted through the window's command reaches the page.
        const int keys = CKeyView(level).Count();
        w.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(7220, 0), 0);
        EXPECT_EQ(CKeyView(level).Count(), keys + 1);
        wk::CmdUIState state;
        state.m_nID = 7221;
        state.DoUpdate(&w, FALSE);
        EXPECT_TRUE(state.enabled);

        // The time mode toggles between frames and time codes.
        w.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(7200, 0), 0);
        w.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(7200, 0), 0);
        wk::CmdUIState toggle;
        toggle.m_nID = 7200;
        toggle.DoUpdate(&w, FALSE);
        EXPECT_TRUE(toggle.enabled);
        w.OnOK();
    });
    EXPECT_EQ(window.DoModal(), wk::IDOK);
    EXPECT_EQ(told, (std::vector<int>{2, 0}));

    // Without a time mode the toggle is disabled.
    Run([&](CParamSettingsMain& w) {
        wk::CmdUIState toggle;
        toggle.m_nID = 7200;
        toggle.DoUpdate(&w, FALSE);
        EXPECT_FALSE(toggle.enabled);
        w.OnCancel();
    });
}

// The point value's spin buttons on the keys bar step the selected point's value: a click in the
// upper half of the column beside the box steps up, the lower half down.
TEST_F(StandaloneKeyEditor, PointValueSpinButtonsStepTheSelectedPoint) {
    Run([&](CParamSettingsMain& w) {
        CSceneToolBarWnd* strip = nullptr;
        for (wk::HWND c : wk::FindWindowData(w.m_hWnd)->children)
            if (auto* s = dynamic_cast<CSceneToolBarWnd*>(wk::Wnd::FromHandle(c)))
                strip = s;
        ASSERT_NE(strip, nullptr);
        wk::BarControl* box = strip->GetBar()->FindControl(kKeyValueEdit);
        ASSERT_TRUE(box && box->HasSpinButtons());
        const RECT r = strip->GetControlRect(strip->GetBar()->IndexOf(box));
        w.GetPage().GetCurve().SelectPoint(1);
        w.SetBoxText(kKeyValueEdit, "50");
        const double before = CKeyView(level).StoredValue(1);
        auto click = [&](int x, int y) {
            strip->SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, wk::MAKELPARAM(x, y));
        };
        click(r.right - 2, r.top + 3);
        const double up = CKeyView(level).StoredValue(1);
        EXPECT_GT(up, before);
        w.SetBoxText(kKeyValueEdit, FormatKeyValue(level, up));
        click(r.right - 2, r.bottom - 3);
        EXPECT_DOUBLE_EQ(CKeyView(level).StoredValue(1), before);
        w.OnCancel();
    });
}

} // namespace
} // namespace qc::ui
