// The scene window's view of the main window: the ribbon's colour context, style groups and
// contextual tabs.
#include "ui/mainwindow/SceneWindowLink.h"

#include <gtest/gtest.h>

#include "model/editorcontext/EditorContext.h"
#include "model/project/ProjectsManager.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/mainwindow/Pages.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

namespace qc::ui {
namespace {

TEST(SceneWindowLink, RibbonGroupsAndContextTabs) {
    wk::test::Harness harness;
    project::CProjectsManager manager;
    editor::CEditorContext context;
    project::SetProjectsManager(&manager);
    editor::SetEditorContext(&context);
    const settings::AppParams saved = settings::GetAppParams();
    {
        auto main = std::make_unique<CQuillcutMainDlg>(std::function<void()>{}, false);
        MainWindowServices services;
        services.screen = SIZE{1920, 1080};
        main->SetServices(services);
        ASSERT_TRUE(main->Create(IDD_MAIN_WINDOW, nullptr));
        CMainWindowSceneLink link(*main);
        ASSERT_NE(main->m_pGroupLineStyle, nullptr);
        link.ShowRibbonGroup(RibbonGroup::LineStyle, false);
        EXPECT_FALSE(main->m_pGroupLineStyle->IsVisible());
        link.ShowRibbonGroup(RibbonGroup::QuickStyle, true);
        EXPECT_TRUE(main->m_pGroupQuickStyle->IsVisible());
        link.SetColorContext(7);
        EXPECT_EQ(main->m_nColorContext, 7);
        // The free-shape tab shown and made current; hiding both goes back to the first tab.
        link.SetContextTabVisible(13, true);
        EXPECT_TRUE(link.IsContextTabVisible(13));
        link.SelectContextTab(13);
        EXPECT_EQ(main->GetRibbonBar()->GetSelectedTab(), main->m_pTabFreeShape);
        link.HideContextTabs();
        EXPECT_FALSE(link.IsContextTabVisible(13));
        EXPECT_FALSE(link.IsContextTabVisible(41));
        EXPECT_EQ(main->GetRibbonBar()->GetSelectedIndex(), 0);
        main->DestroyWindow();
    }
    settings::GetAppParams() = saved;
    editor::SetEditorContext(nullptr);
    project::SetProjectsManager(nullptr);
}

} // namespace
} // namespace qc::ui
