#include "ui/editor/QuillcutDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "base/resources/ResourceStore.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/automation/WindowDescribe.h"
#include "ui/uihelpers/ReportHelpers.h"

namespace qc::ui {
namespace {

using wk::DockingState;

class SceneWnd : public wk::Wnd {};

// A pane window of the program that counts the page's idle steps.
class IdlePane : public wk::Wnd, public IPageIdle {
public:
    int idles = 0;
    void OnPageIdle() override { ++idles; }
};

class EditorPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's menus, as the install folder holds them.
        install = std::filesystem::path(::testing::TempDir()) /
                  ("editor_install_" + std::to_string(::getpid()));
        std::filesystem::create_directories(install / "Resources" / "MENU");
        std::filesystem::copy_file(std::filesystem::path(QC_RESOURCES_DIR) / "MENU" / "174",
                                   install / "Resources" / "MENU" / "174",
                                   std::filesystem::copy_options::overwrite_existing);
        store = std::make_unique<resources::ResourceStore>(install.string() + "/");
        resources::ResourceStore::SetCurrent(store.get());
        project::SetProjectsManager(&manager);
        wk::DialogTemplate page;
        page.id = IDD_EDITOR_PAGE;
        page.size = SIZE{320, 200};
        page.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        wk::RegisterDialogTemplate(page);
        ASSERT_TRUE(main.CreateEx(0, "Main", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1920, 1000}, nullptr, 0));
        CQuillcutDlg::SetSceneWindowFactory([this](CQuillcutDlg& p) -> wk::Wnd* {
            scene.Create("Scene", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 10, 10}, &p, 105);
            return &scene;
        });
        ASSERT_TRUE(dlg.Create(IDD_EDITOR_PAGE, &main));
        dlg.MoveWindow(RECT{0, 0, 1920, 900});
        auto& s = dlg.GetServices();
        s.loadString = [](UINT id) -> std::optional<std::string> {
            if (id == ID_VIEW_VIEWPROJECTS)
                return "View / hide projects explorer window\nProjects explorer";
            return std::nullopt;
        };
        s.loadLayout = [this]() -> std::optional<std::string> {
            ++reads;
            return saved;
        };
        s.saveLayout = [this](const std::string& xml) { saved = xml; };
        s.log = [this](const std::string& line) { logs.push_back(line); };
        s.clearPendingPropertyEdits = [this](project::CProject* p) { cleared.push_back(p); };
        dlg.CreateChildWindows();
        dlg.ShowWindow(wk::SW_SHOW);
    }
    void TearDown() override {
        resources::ResourceStore::SetCurrent(nullptr);
        std::filesystem::remove_all(install);
        CQuillcutDlg::SetSceneWindowFactory(nullptr);
        wk::ModalAnswers::Get().Clear();
        dlg.m_bActive = false;
        manager.CloseAllProjects();
        project::SetProjectsManager(nullptr);
    }
    wk::DockingPane* Pane(UINT id) { return dlg.GetPane(id); }
    // A project with scenes of these titles, opened as the main window does.
    project::ProjectRef Open(const std::string& title, std::vector<std::string> scenes) {
        project::ProjectRef p = manager.CreateProject(false);
        p->GetMetaTagsBlock().title = title;
        for (const auto& s : scenes)
            p->AddNewScene()->SetTitle(s);
        CProjectsExplorer& tree = dlg.GetProjectsTree();
        const HTREEITEM item = tree.InsertProjectItem(p.Get());
        manager.AddProject(p.Get());
        manager.SetCurrentProject(p.Get());
        dlg.CreatePanes();
        tree.FillProjectItem(p.Get(), item);
        return p;
    }
    HTREEITEM Child(HTREEITEM parent, int index) {
        HTREEITEM c = dlg.GetProjectsTree().GetChildItem(parent);
        while (c && index--)
            c = dlg.GetProjectsTree().GetNextSiblingItem(c);
        return c;
    }

    std::filesystem::path install;
    std::unique_ptr<resources::ResourceStore> store;
    wk::test::Harness h;
    project::CProjectsManager manager;
    wk::test::Recorder main;
    SceneWnd scene;
    CQuillcutDlg dlg;
    std::optional<std::string> saved;
    int reads = 0;
    std::vector<std::string> logs;
    std::vector<project::CProject*> cleared;
};

TEST_F(EditorPageTest, PanesHostTheirWindowsAroundTheSceneWindow) {
    dlg.CreatePanes();
    // Every shown pane's window sits inside its group's frame; the scene window fills the rest.
    EXPECT_EQ(Pane(110)->GetChild(), &dlg.GetProjectsTree());
    EXPECT_EQ(Pane(115)->GetChild(), &dlg.GetBasicEffectsPanel());
    // The basic-effects panel takes the program's look.
    EXPECT_EQ(dlg.GetBasicEffectsPanel().GetTheme(), GetKitTheme(StyledKind::TaskPanel));
    for (UINT id : {110u, 112u, 114u, 117u}) {
        SCOPED_TRACE(id);
        wk::DockingPane* p = Pane(id);
        ASSERT_TRUE(p->IsFront());
        wk::Wnd* frame = dlg.GetDockingFrames().GetGroupFrame(p->GetGroupId());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(p->GetChild()->GetParent(), frame);
        EXPECT_TRUE(p->GetChild()->IsWindowVisible());
    }
    // Non-front tabs and closed panes keep their windows hidden.
    EXPECT_FALSE(Pane(111)->GetChild() && Pane(111)->GetChild()->IsWindowVisible());
    EXPECT_TRUE(Pane(119)->IsClosed());
    RECT sceneRect{};
    scene.GetWindowRect(&sceneRect);
    dlg.ScreenToClient(&sceneRect);
    EXPECT_EQ(sceneRect, dlg.GetDockingPaneManager().GetClientRect());
    EXPECT_GT(sceneRect.Width(), 0);
    EXPECT_GT(sceneRect.Height(), 0);
    // The caption row of the projects explorer shows its title.
    EXPECT_EQ(Pane(110)->GetTitle(), "Projects explorer");
}

TEST_F(EditorPageTest, ProgramPanesReplaceTheirPlaceholdersAndTakeTheIdleStep) {
    IdlePane templates, scopes;
    CQuillcutDlg::SetPaneWindowFactory([&](CQuillcutDlg& page, UINT id) -> wk::Wnd* {
        IdlePane* w = id == 116 ? &templates : id == 117 ? &scopes : nullptr;
        if (w)
            w->Create("Pane", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 10, 10}, &page, id);
        return w;
    });
    CQuillcutDlg other;
    ASSERT_TRUE(other.Create(IDD_EDITOR_PAGE, &main));
    other.CreateChildWindows();
    other.ShowWindow(wk::SW_SHOW);
    CQuillcutDlg::SetPaneWindowFactory(nullptr);
    EXPECT_EQ(other.GetPaneWindow(116), &templates);
    EXPECT_EQ(other.GetPaneWindow(117), &scopes);
    EXPECT_NE(other.GetPaneWindow(121), nullptr); // the others keep their placeholders
    // Hidden until their panes show them: the templates pane still takes every idle step, the
    // scopes only while they are shown.
    EXPECT_FALSE(scopes.IsWindowVisible());
    EXPECT_EQ(other.OnIdle(), 0);
    EXPECT_EQ(templates.idles, 1);
    EXPECT_EQ(scopes.idles, 0);
    scopes.ShowWindow(wk::SW_SHOW);
    other.OnIdle();
    EXPECT_EQ(templates.idles, 2);
    EXPECT_EQ(scopes.idles, 1);
    other.DestroyWindow();
}

TEST_F(EditorPageTest, PaneRequestsActLikeTheUser) {
    dlg.CreatePanes();
    ASSERT_TRUE(dlg.PaneRequest(117, "float"));
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Floating);
    wk::Wnd* frame = dlg.GetDockingFrames().GetGroupFrame(Pane(117)->GetGroupId());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetParent(), nullptr) << "a floating frame is a top-level window";
    EXPECT_EQ(Pane(117)->GetChild()->GetParent(), frame);
    // Its tab-mate 120 floats with it.
    EXPECT_EQ(Pane(120)->GetGroupId(), Pane(117)->GetGroupId());
    ASSERT_TRUE(dlg.PaneRequest(117, "dock"));
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Docked);
    EXPECT_EQ(Pane(120)->GetGroupId(), Pane(117)->GetGroupId());
    EXPECT_TRUE(Pane(117)->IsFront());

    // Auto-hide is refused for the scopes pane; the properties pane hides against its edge strip.
    EXPECT_FALSE(dlg.PaneRequest(117, "autohide"));
    ASSERT_TRUE(dlg.PaneRequest(112, "autohide"));
    EXPECT_EQ(Pane(112)->GetState(), DockingState::AutoHide);
    const auto side = dlg.GetDockingPaneManager().GetAutoHideSide(Pane(112));
    ASSERT_TRUE(side.has_value());
    EXPECT_NE(dlg.GetDockingFrames().GetStrip(*side), nullptr);
    EXPECT_EQ(dlg.GetDockingFrames().GetGroupFrame(Pane(112)->GetGroupId()), nullptr);
    ASSERT_TRUE(dlg.PaneRequest(112, "show"));
    EXPECT_EQ(dlg.GetDockingPaneManager().GetSlidOutPane(), Pane(112));
    EXPECT_NE(dlg.GetDockingFrames().GetGroupFrame(Pane(112)->GetGroupId()), nullptr);

    ASSERT_TRUE(dlg.PaneRequest(110, "hide"));
    EXPECT_TRUE(Pane(110)->IsClosed());
    EXPECT_FALSE(dlg.GetProjectsTree().IsWindowVisible());
    EXPECT_FALSE(dlg.PaneRequest(110, "spin"));
    EXPECT_FALSE(dlg.PaneRequest(125, "show"));
}

TEST_F(EditorPageTest, ClickingTheFramesClosesPinsAndSelectsTabs) {
    dlg.CreatePanes();
    wk::DockingFrames& frames = dlg.GetDockingFrames();
    const int group = Pane(110)->GetGroupId();
    // A click on another tab brings its pane to the front.
    frames.SelectTab(group, 116);
    EXPECT_TRUE(Pane(116)->IsFront());
    EXPECT_TRUE(Pane(116)->GetChild()->IsWindowVisible());
    EXPECT_FALSE(dlg.GetProjectsTree().IsWindowVisible());
    // The caption's close button closes the front pane and tells the main window.
    h.Pump();
    main.entries.clear();
    frames.ClickClose(group);
    EXPECT_TRUE(Pane(116)->IsClosed());
    h.Pump();
    EXPECT_EQ(main.Count(WM_EDITOR_PANES_CHANGED), 1);
    // The pin hides the group against its edge; a click on the strip slides it out.
    frames.ClickPin(Pane(112)->GetGroupId());
    EXPECT_EQ(Pane(112)->GetState(), DockingState::AutoHide);
    frames.ClickStripButton(112);
    EXPECT_EQ(dlg.GetDockingPaneManager().GetSlidOutPane(), Pane(112));
    frames.ClickStripButton(112);
    EXPECT_EQ(dlg.GetDockingPaneManager().GetSlidOutPane(), nullptr);
}

TEST_F(EditorPageTest, NotificationsRecordClosesAndActivation) {
    project::ProjectRef p = Open("bg", {"A"});
    // Closing 112 while auto-hidden records 1, while docked 0; each close posts 1208 (0, 0).
    dlg.PaneRequest(112, "autohide");
    h.Pump();
    main.entries.clear();
    EXPECT_EQ(dlg.SendMessage(wk::WM_DOCKINGPANE_NOTIFY, wk::DPN_CLOSEPANE,
                              reinterpret_cast<LPARAM>(Pane(112))),
              1);
    EXPECT_EQ(dlg.GetClosedAutoHidden(112), 1);
    dlg.PaneRequest(112, "dock");
    EXPECT_EQ(dlg.SendMessage(wk::WM_DOCKINGPANE_NOTIFY, wk::DPN_CLOSEPANE,
                              reinterpret_cast<LPARAM>(Pane(112))),
              1);
    EXPECT_EQ(dlg.GetClosedAutoHidden(112), 0);
    h.Pump();
    const auto posted = main.Of(WM_EDITOR_PANES_CHANGED);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);
    // A window request for an id outside the editor's attaches nothing.
    wk::DockingPane* other =
        dlg.GetDockingPaneManager().CreatePane(125, RECT{0, 0, 100, 100}, wk::DockSide::Left);
    EXPECT_EQ(dlg.SendMessage(wk::WM_DOCKINGPANE_NOTIFY, wk::DPN_SHOWWINDOW,
                              reinterpret_cast<LPARAM>(other)),
              0);
    EXPECT_EQ(other->GetChild(), nullptr);
    dlg.GetDockingPaneManager().DestroyPane(other);
    // The properties pane losing activation drops the project's pending edits.
    cleared.clear();
    wk::DockingPaneAction action{wk::DockingActionDeactivated, Pane(112), false};
    dlg.SendMessage(wk::WM_DOCKINGPANE_NOTIFY, wk::DPN_ACTION, reinterpret_cast<LPARAM>(&action));
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0], p.Get());
}

TEST_F(EditorPageTest, DoneSavesTheArrangementAndLogs) {
    dlg.CreatePanes();
    dlg.PaneRequest(117, "float");
    // The pane windows end their work between the two log lines, while the panes still exist.
    dlg.GetServices().paneWindowsDone = [this] {
        logs.push_back(Pane(110) ? "windows done, panes there" : "windows done late");
    };
    dlg.Done();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[1], "windows done, panes there");
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs.front(), "CQuillcutDlg::Done: start");
    EXPECT_EQ(logs.back(), "CQuillcutDlg::Done: done");
    EXPECT_EQ(Pane(110), nullptr);
    EXPECT_EQ(Pane(114), nullptr);
    EXPECT_NE(Pane(119), nullptr) << "the sources pane stays known";
    ASSERT_TRUE(saved.has_value());
    // The pane windows live on, back on the page; the frames are gone.
    EXPECT_EQ(dlg.GetProjectsTree().GetParent(), &dlg);
    EXPECT_EQ(dlg.GetDockingFrames().GetGroupFrame(1), nullptr);
    // xmllint reads what was saved.
    const std::string path = ::testing::TempDir() + "project_layout.xml";
    std::ofstream(path) << *saved;
    EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
    std::remove(path.c_str());
    // The next run restores the floating scopes pane.
    CQuillcutDlg::SetSceneWindowFactory(nullptr);
}

TEST_F(EditorPageTest, StartPageKeepsTheArrangementInMemory) {
    dlg.CreatePanes();
    EXPECT_EQ(reads, 1);
    dlg.PaneRequest(113, "show");
    dlg.DestroyPanes(true, false);
    EXPECT_EQ(Pane(110), nullptr);
    EXPECT_FALSE(dlg.GetProjectsTree().IsWindowVisible());
    dlg.CreatePanes();
    EXPECT_EQ(reads, 1) << "restored from memory";
    EXPECT_TRUE(Pane(113)->IsFront());
    EXPECT_TRUE(dlg.GetProjectsTree().IsWindowVisible());
}

TEST_F(EditorPageTest, ExplorerListsProjectsAndScenes) {
    project::ProjectRef p = Open("bg", {"A", "B", "C:1"});
    p->GetScenes()[1].Get();
    dynamic_cast<project::CSceneSettings*>(p->GetScenes()[2].Get())->SetEnabled(0);
    dlg.GetProjectsTree().RefreshSceneItems(p.Get());
    const std::string json = JsonOf([&](CJsonWriter& w) { dlg.DescribeExplorer(w); });
    EXPECT_NE(json.find("{\"text\":\"bg\",\"level\":0,\"bold\":true"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"text\":\"A\",\"level\":1"), std::string::npos) << json;
    // Projects show pictures 0 and 1, scenes 2 and 3 of the explorer's four.
    CProjectsExplorer& tree = dlg.GetProjectsTree();
    EXPECT_EQ(tree.GetImageCount(), 4);
    int image = 0, selected = 0;
    const HTREEITEM root = tree.FindProjectItem(p.Get());
    ASSERT_TRUE(tree.GetItemImage(root, image, selected));
    EXPECT_EQ(std::pair(image, selected), std::pair(0, 1));
    ASSERT_TRUE(tree.GetItemImage(tree.GetChildItem(root), image, selected));
    EXPECT_EQ(std::pair(image, selected), std::pair(2, 3));
    EXPECT_NE(json.find("{\"text\":\"C:1\",\"level\":1,\"bold\":false,\"grey\":true"),
              std::string::npos)
        << json;
}

TEST_F(EditorPageTest, SelectingAnItemMakesItCurrentAndChoosesTheMode) {
    project::ProjectRef first = Open("one", {"A", "B"});
    project::ProjectRef second = Open("two", {"X"});
    CProjectsExplorer& tree = dlg.GetProjectsTree();
    const HTREEITEM one = tree.FindProjectItem(first.Get());
    first->SetCurrentScene(first->GetScenes()[0].Get());
    tree.RefreshSceneItems(first.Get());
    ASSERT_TRUE(tree.GetItemBold(Child(one, 0)));
    ASSERT_EQ(manager.GetProject().Get(), second.Get());

    // A scene of the other project: both become current, the bold moves, 1207 gives mode 1,
    // and the windows that follow the current scene hear of it.
    int followed = 0;
    dlg.GetServices().afterProjectChange = [&] { ++followed; };
    tree.SelectItem(Child(one, 1));
    EXPECT_EQ(followed, 1);
    EXPECT_EQ(manager.GetProject().Get(), first.Get());
    EXPECT_EQ(first->GetCurrentScene(), first->GetScenes()[1].Get());
    EXPECT_TRUE(tree.GetItemBold(Child(one, 1)));
    EXPECT_FALSE(tree.GetItemBold(Child(one, 0)));
    EXPECT_TRUE(tree.GetItemBold(one));
    EXPECT_FALSE(tree.GetItemBold(tree.FindProjectItem(second.Get())));
    h.Pump();
    EXPECT_EQ(dlg.GetPropertiesMode(), 1);
    // A project item: mode 0; an item without data: -1.
    tree.SelectItem(one);
    h.Pump();
    EXPECT_EQ(dlg.GetPropertiesMode(), 0);
    const HTREEITEM bare = tree.InsertItem("bare");
    dlg.OnTreeItemChosen(bare);
    EXPECT_EQ(dlg.GetPropertiesMode(), -1);
    dlg.OnTreeItemChosen(tree.InsertItem("bare scene", one));
    EXPECT_EQ(dlg.GetPropertiesMode(), 0);

    // Inactive page: selections change nothing.
    dlg.m_bActive = false;
    tree.SelectItem(tree.FindProjectItem(second.Get()));
    EXPECT_EQ(manager.GetProject().Get(), first.Get());
}

TEST_F(EditorPageTest, ExplorerKeysClicksAndMenu) {
    project::ProjectRef p = Open("bg", {"A", "B"});
    CProjectsExplorer& tree = dlg.GetProjectsTree();
    const HTREEITEM root = tree.FindProjectItem(p.Get());
    // Just added, no scene is held: the first scene, the one the editor shows, is the current
    // one, so a right-click on empty space opens the "Scenes" menu.
    ASSERT_FALSE(p->GetCurrentScene());
    wk::ModalAnswers::Get().QueueMenu(22037);
    main.entries.clear();
    wk::user::ClickTree(tree.m_hWnd, 0, wk::NM_RCLICK);
    h.Pump();
    ASSERT_EQ(main.Of(wk::WM_COMMAND).size(), 1u);
    EXPECT_EQ(main.Of(wk::WM_COMMAND)[0].id, 22037u);
    // Delete on a scene removes it; on a project closes it (the main window's commands).
    tree.SelectItem(Child(root, 0));
    main.entries.clear();
    wk::user::TreeKeyDown(tree.m_hWnd, 46);
    wk::user::TreeKeyDown(tree.m_hWnd, 45);
    tree.SelectItem(root);
    wk::user::TreeKeyDown(tree.m_hWnd, 46);
    const auto commands = main.Of(wk::WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].id, ID_REMOVE_SCENE);
    EXPECT_EQ(commands[1].id, ID_CLOSE_PROJECT);

    // Right-click on empty space with a current scene: the "Scenes" menu, answered for the main
    // window.
    p->SetCurrentScene(p->GetScenes()[0].Get());
    wk::ModalAnswers::Get().QueueMenu(22037);
    main.entries.clear();
    wk::user::ClickTree(tree.m_hWnd, 0, wk::NM_RCLICK);
    h.Pump();
    auto chosen = main.Of(wk::WM_COMMAND);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].id, 22037u) << "Move scene up is only on the Scenes menu";
    ASSERT_TRUE(ProjectsExplorerMenu(0).has_value());
    EXPECT_EQ(ProjectsExplorerMenu(0)->GetMenuState(22037, wk::MF_BYCOMMAND), 0xFFFFFFFFu);
    // A right-click on a project item opens the Projects menu.
    wk::ModalAnswers::Get().QueueMenu(22037);
    main.entries.clear();
    wk::user::ClickTree(tree.m_hWnd, root, wk::NM_RCLICK);
    h.Pump();
    EXPECT_EQ(main.Count(wk::WM_COMMAND), 0) << "Move scene up is not on the Projects menu";
    wk::ModalAnswers::Get().Clear();

    // Double-click with a current scene brings the objects explorer to the front.
    ASSERT_FALSE(Pane(111)->IsFront());
    wk::user::ClickTree(tree.m_hWnd, Child(root, 1), wk::NM_DBLCLK);
    EXPECT_TRUE(Pane(111)->IsFront());
    EXPECT_EQ(dlg.GetDockingPaneManager().GetActivePane(), Pane(111));
}

TEST_F(EditorPageTest, NothingReactsInMoveMapMode) {
    project::ProjectRef first = Open("one", {"A"});
    project::ProjectRef second = Open("two", {"X"});
    manager.SetMoveMapMode(nullptr, second.Get(), 1);
    if (!manager.IsMoveMapMode())
        GTEST_SKIP() << "move-map mode needs a resource here";
    CProjectsExplorer& tree = dlg.GetProjectsTree();
    tree.SelectItem(tree.FindProjectItem(first.Get()));
    EXPECT_EQ(manager.GetProject().Get(), second.Get());
}

TEST_F(EditorPageTest, PaneAndCaptionCommandsToggle) {
    dlg.CreatePanes();
    EXPECT_TRUE(dlg.UpdatePaneCommand(22095, true, false).checked);
    ASSERT_TRUE(dlg.OnPaneCommand(22095));
    EXPECT_TRUE(Pane(112)->IsClosed());
    EXPECT_FALSE(dlg.UpdatePaneCommand(22095, true, false).checked);
    ASSERT_TRUE(dlg.OnPaneCommand(22095));
    EXPECT_FALSE(Pane(112)->IsClosed());
    EXPECT_TRUE(Pane(112)->GetChild()->IsWindowVisible());
    // The caption command takes the caption row away; the hosted window grows into it.
    RECT before{}, after{};
    Pane(110)->GetChild()->GetWindowRect(&before);
    ASSERT_TRUE(dlg.OnPaneCommand(22115));
    dlg.RecalcLayout();
    Pane(110)->GetChild()->GetWindowRect(&after);
    EXPECT_LT(after.top, before.top);
    EXPECT_FALSE(dlg.UpdatePaneCommand(22115, true, false).checked);
    EXPECT_FALSE(dlg.UpdatePaneCommand(22095, true, true).enabled);
}

} // namespace
} // namespace qc::ui
