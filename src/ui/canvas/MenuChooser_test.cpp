#include "ui/canvas/MenuChooser.h"

#include <gtest/gtest.h>

#include "model/entities/EntityServices.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Wnd.h"
#include "platform/window/headless/Harness.h"

// The model's menu choice opens a window-layer menu over the main window and answers the chosen
// command; a greyed item or no main window answers 0.
TEST(MenuChooser, ModelChoicesOpenOverTheMainWindow) {
    wk::test::Harness h;
    qc::canvas::InstallWindowMenuChooser();
    const std::vector<MenuItem> items{{12, "Edit parameter"},
                                      {0, {}},
                                      {13, "Set zero size"},
                                      {1, "Set same borders as parent has", false}};
    EXPECT_EQ(ChooseMenuItemAtMouse(items), 0); // no main window
    wk::Wnd main;
    ASSERT_TRUE(main.CreateEx(0, "Main", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 100, 100},
                              nullptr, 0));
    wk::App::Get()->m_pMainWnd = &main;
    h.AnswerMenu(13);
    EXPECT_EQ(ChooseMenuItemAtMouse(items), 13);
    ASSERT_EQ(h.ShownMenus().size(), 1u);
    EXPECT_EQ(h.ShownMenus()[0].size(), 4u);
    h.AnswerMenu(1);
    EXPECT_EQ(ChooseMenuItemAtMouse(items), 0); // greyed
    wk::App::Get()->m_pMainWnd = nullptr;
    SetMenuChooser(nullptr);
}
