// The scene window's view of the main window: the ribbon's colour context, style groups and
// contextual tabs, the busy and start-up states, the status-bar text and the gallery sets.
#include "ui/mainwindow/SceneWindowLink.h"

#include <gtest/gtest.h>

#include "model/editorcontext/EditorContext.h"
#include "model/project/ProjectsManager.h"
#include "objects/shapes/RectangleObject.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/mainwindow/Pages.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scene/SceneTestDoubles.h"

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
        std::unique_ptr<CMainWindowSceneLink> link = main->MakeSceneLink();
        ASSERT_NE(main->GetRibbon().m_pGroupLineStyle, nullptr);
        link->ShowRibbonGroup(RibbonGroup::LineStyle, false);
        EXPECT_FALSE(main->GetRibbon().m_pGroupLineStyle->IsVisible());
        link->ShowRibbonGroup(RibbonGroup::QuickStyle, true);
        EXPECT_TRUE(main->GetRibbon().m_pGroupQuickStyle->IsVisible());
        link->SetColorContext(7);
        EXPECT_EQ(main->m_Colors.ColorContext(), 7);
        // The free-shape tab shown and made current; hiding both goes back to the first tab.
        link->SetContextTabVisible(13, true);
        EXPECT_TRUE(link->IsContextTabVisible(13));
        link->SelectContextTab(13);
        EXPECT_EQ(main->GetRibbonBar()->GetSelectedTab(), main->GetRibbon().m_pTabFreeShape);
        link->HideContextTabs();
        EXPECT_FALSE(link->IsContextTabVisible(13));
        EXPECT_FALSE(link->IsContextTabVisible(41));
        EXPECT_EQ(main->GetRibbonBar()->GetSelectedIndex(), 0);

        // Busy while a task of the main window or a tracking analysis runs.
        EXPECT_FALSE(link->IsBusy());
        main->m_nTaskFlags = 2;
        EXPECT_TRUE(link->IsBusy());
        main->m_nTaskFlags = 0;
        context.TrackingRunning = true;
        EXPECT_TRUE(link->IsBusy());
        context.TrackingRunning = false;
        EXPECT_TRUE(link->IsStartupComplete());
        EXPECT_EQ(link->IsMoveMapEditing(), manager.IsMoveMapMode());
        // The status bar shows the scene window's text.
        link->OnSetMessageString(0, reinterpret_cast<LPARAM>("Drawing a free shape"));
        EXPECT_EQ(main->GetStatusBar().GetWindowText(), "Drawing a free shape");
        // The shape galleries' sets are the main window's.
        wk::CommandBars* bars = main->GetCommandBars();
        ASSERT_NE(bars, nullptr);
        wk::GalleryItems* shapes = bars->GetGalleryItems().Create(22258);
        EXPECT_EQ(link->FindGalleryItems(22258), shapes);
        EXPECT_EQ(link->FindGalleryItems(1), nullptr);
        // While the preview plays the page's panes are disabled, the timeline only when asked.
        CQuillcutDlg& page = main->GetEditorPage();
        wk::Wnd* properties = page.GetPaneWindow(PaneProperties);
        wk::Wnd* timeline = page.GetPaneWindow(PaneTimeline);
        ASSERT_TRUE(properties && properties->IsWindow());
        ASSERT_TRUE(timeline && timeline->IsWindow());
        link->EnableEditor(false, false);
        EXPECT_FALSE(properties->IsWindowEnabled());
        EXPECT_TRUE(timeline->IsWindowEnabled());
        link->EnableEditor(false, true);
        EXPECT_FALSE(timeline->IsWindowEnabled());
        link->EnableEditor(true, true);
        EXPECT_TRUE(properties->IsWindowEnabled());
        EXPECT_TRUE(timeline->IsWindowEnabled());
        main->DestroyWindow();
    }
    settings::GetAppParams() = saved;
    editor::SetEditorContext(nullptr);
    project::SetProjectsManager(nullptr);
}

// The selected blocks of a timeline the scene window asks.
struct BlocksTimeline : ISceneTimeline {
    std::vector<CBaseObject*> blocks;
    void GetSelectedBlockObjects(std::vector<CBaseObject*>& out) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    CBaseObject* GetFirstSelectedObject() override { return blocks.empty() ? nullptr : blocks[0]; }
    void SelectBlocksOfSelectedObjects(bool) override {}
    void SwitchLevelTab(int) override {}
    void ResetLevelTabs(const std::string&) override {}
    void ScrollToObjectBlock(CBaseObject*) override {}
    void Done() override {}
    void UpdateMulticamTab() override {}
};

// The ribbon's colour commands reach the selection through the editor page: the page's shell
// left the style unapplied, so a colour chosen in the ribbon never reached the object.
TEST(SceneWindowLink, RibbonColoursReachTheSelectedObject) {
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
        std::unique_ptr<CMainWindowSceneLink> link = main->MakeSceneLink();
        CSceneDlg* scene = CreateSceneDlg(link.get());
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(CreateSceneWindowIn(&main->GetEditorPage()), nullptr);
        test::FakeCanvas canvas;
        BlocksTimeline timeline;
        CRectangleObject rectangle;
        rectangle.GetShapeSettings().BackgroundColor = 0x777777;
        timeline.blocks = {&rectangle};
        scene->UseCanvas(&canvas);
        scene->SetTimeline(&timeline);
        main->m_Colors.ColorContext() = 2;

        // More colors for the brush: the colour chosen fills the rectangle, one step to undo.
        wk::ModalAnswers::Get().QueueColor(0x00C0FF);
        main->SendMessage(wk::WM_COMMAND, 34884);
        EXPECT_EQ(rectangle.GetShapeSettings().BackgroundColor, 0x00C0FFu);
        EXPECT_EQ(std::count(canvas.calls.begin(), canvas.calls.end(), "undo step "), 1);
        // Automatic brush colour: the automatic colour (white) fills it.
        main->SendMessage(wk::WM_COMMAND, 34881);
        EXPECT_EQ(rectangle.GetShapeSettings().BackgroundColor, 0xFFFFFFu);
        EXPECT_EQ(std::count(canvas.calls.begin(), canvas.calls.end(), "undo step "), 2);

        scene->SetTimeline(nullptr);
        DestroySceneDlg();
        main->DestroyWindow();
    }
    settings::GetAppParams() = saved;
    editor::SetEditorContext(nullptr);
    project::SetProjectsManager(nullptr);
}

} // namespace
} // namespace qc::ui
