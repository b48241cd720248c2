// The scene window on the headless backend, with spies in place of the main window, the timeline
// and the player.
#include "ui/scene/SceneDlg.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"

namespace qc::ui {
namespace {

using namespace wk;

struct SpyMain : ISceneMainWindow {
    std::vector<std::string> calls;
    int commandBars = 0, zoomPanes = 0;
    int context = -1;
    std::map<RibbonGroup, bool> groups;
    RibbonStyleEntry entries[10];
    void UpdateCommandBars() override { ++commandBars; }
    void UpdateZoomPanes() override { ++zoomPanes; }
    void SetColorContext(int c) override { context = c; }
    int GetColorContext() const override { return context; }
    RibbonStyleEntry* GetStyleEntry(int c) override {
        return c >= 0 && c < 10 ? &entries[c] : nullptr;
    }
    void ShowRibbonGroup(RibbonGroup g, bool v) override { groups[g] = v; }
    void UpdatePropertiesWindow(int mode) override {
        calls.push_back("properties " + std::to_string(mode));
    }
    void SyncObjectsSelection(bool) override { calls.push_back("sync"); }
    void HideContextTabs() override { calls.push_back("hide tabs"); }
};

struct SpyTimeline : ISceneTimeline {
    std::vector<std::string> calls;
    std::vector<CBaseObject*> blocks;
    void GetSelectedBlockObjects(std::vector<CBaseObject*>& out) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    CBaseObject* GetFirstSelectedObject() override { return blocks.empty() ? nullptr : blocks[0]; }
    void SelectBlocksOfSelectedObjects(bool) override { calls.push_back("select blocks"); }
    void SwitchLevelTab(int count) override { calls.push_back("level " + std::to_string(count)); }
    void ResetLevelTabs(const std::string& c) override { calls.push_back("tabs " + c); }
    void ScrollToObjectBlock(CBaseObject*) override { calls.push_back("scroll"); }
    void Done() override { calls.push_back("timeline done"); }
};

struct SpyPlayer : IScenePlayer {
    std::vector<std::string>* calls;
    explicit SpyPlayer(std::vector<std::string>* c) : calls(c) {}
    void Halt() override { calls->push_back("halt"); }
    void Reset(int v) override { calls->push_back("reset " + std::to_string(v)); }
    void SetOutput(int v) override { calls->push_back("output " + std::to_string(v)); }
    void Seek(double ms) override { calls->push_back("seek " + std::to_string(int(ms))); }
    void Advise(std::function<void(int)>) override {}
    void Unadvise() override {}
};

struct SceneFixture : ::testing::Test {
    wk::test::Harness h;
    Wnd parent;
    SpyMain main;
    SpyTimeline timeline;
    settings::AppParams saved = settings::GetAppParams();

    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 700},
                                    nullptr, 0));
    }
    void TearDown() override {
        SetScenePlayerFactory({});
        settings::GetAppParams() = saved;
    }
    std::unique_ptr<CSceneDlg> Make() {
        auto dlg = std::make_unique<CSceneDlg>(&main, &timeline);
        EXPECT_TRUE(dlg->Create(IDD_SCENE_WINDOW, &parent));
        dlg->MoveWindow(0, 0, 1000, 700, TRUE);
        return dlg;
    }
};

TEST_F(SceneFixture, ConstructionWithoutPlayerBuildsTheToolbars) {
    qc::test::LogCapture log;
    auto dlg = Make();
    int fails = 0;
    for (const auto& line : log.Lines())
        fails += line.find("Create interface fail: 0x80040154") != std::string::npos;
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(dlg->GetPlayer(), nullptr);
    CommandBars* bars = dlg->GetCommandBars();
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->GetCount(), 5);
    const char* captions[] = {"Objects Tools", "Editing Tools", "Paper Tools", "Layout Tools",
                              "Zoom Tools"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bars->GetAt(i)->GetBarID(), UINT(22100 + i));
        EXPECT_EQ(bars->GetAt(i)->GetTitle(), captions[i]);
        EXPECT_EQ(bars->GetAt(i)->IsVisible(), i != 4);
    }
    const std::vector<UINT> editing{22062, 22063, 22064, 22065, 22066, 22060, 22061};
    ASSERT_EQ(bars->GetAt(1)->GetControlCount(), int(editing.size()));
    for (int i = 0; i < int(editing.size()); ++i)
        EXPECT_EQ(bars->GetAt(1)->GetControl(i)->GetID(), editing[size_t(i)]);
    EXPECT_TRUE(bars->GetAt(1)->GetControl(5)->GetBeginGroup());
    // The top bars in one row, in the order editing, layout, paper; the canvas below them.
    RECT e{}, l{}, p{}, c{};
    dlg->GetToolBarWnd(22101)->GetWindowRect(&e);
    dlg->GetToolBarWnd(22103)->GetWindowRect(&l);
    dlg->GetToolBarWnd(22102)->GetWindowRect(&p);
    dlg->GetCanvasView().GetWindowRect(&c);
    EXPECT_EQ(e.top, l.top);
    EXPECT_EQ(l.top, p.top);
    EXPECT_LT(e.left, p.left);
    EXPECT_EQ(e.left, 0) << "editing first";
    EXPECT_GE(c.top, e.bottom);
    BarControl* slider = bars->FindControl(kZoomSlider);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetRangeMax(), 1000);
    EXPECT_EQ(bars->FindControl(22168)->GetType(), ControlButtonPopup);
}

TEST_F(SceneFixture, NonClientColorReachesTheCanvasWithRedAndBlueSwapped) {
    // clang-format off
    struct { std::uint32_t param, canvas; } cases[] = {
        {0xFF505050u, 0xFF505050u}, {0x80112233u, 0x80332211u},
    };
    // clang-format on
    for (const auto& c : cases) {
        settings::GetAppParams().NonClientColor = c.param;
        auto dlg = Make();
        EXPECT_EQ(dlg->GetCanvasView().GetNonClientColor(), c.canvas);
    }
}

TEST_F(SceneFixture, DoneHaltsAPlayingPlayerBeforeTheTimeline) {
    std::vector<std::string> calls;
    SetScenePlayerFactory([&](std::unique_ptr<IScenePlayer>& p) {
        p = std::make_unique<SpyPlayer>(&calls);
        return S_OK;
    });
    auto dlg = Make();
    calls.clear();
    dlg->SetPlaying(true);
    SpyTimeline* t = &timeline;
    t->calls.clear();
    dlg->Done();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "halt");
    EXPECT_EQ(calls[1], "reset 0");
    EXPECT_EQ(calls[2], "output 0");
    EXPECT_EQ(t->calls.back(), "timeline done");
    EXPECT_FALSE(dlg->IsPlaying());
}

TEST_F(SceneFixture, ZoomMenuSliderAndFitToScreen) {
    auto dlg = Make();
    auto& p = settings::GetAppParams();
    p.ZoomFitToScreen = 1;
    dlg->ChooseZoomMenuItem(34858); // 100% at 100: nothing, not even the mode
    EXPECT_EQ(p.ZoomFitToScreen, 1);
    dlg->ApplyZoom(55);
    dlg->OnZoomSlider(0);
    EXPECT_EQ(dlg->GetZoom(), 40);
    EXPECT_EQ(p.ZoomFitToScreen, 0) << "moving the slider turns the fit off";
    dlg->ApplyZoom(55);
    dlg->OnZoomSlider(1);
    EXPECT_EQ(dlg->GetZoom(), 60);
    EXPECT_DOUBLE_EQ(dlg->GetCanvasView().GetZoom(), 0.6);
    // The slider follows the zoom; the label shows it.
    EXPECT_EQ(dlg->GetCommandBars()->FindControl(kZoomSlider)->GetPos(), 278);
    EXPECT_EQ(dlg->GetCommandBars()->FindControl(kZoomLabel)->GetCaption(), "60%");
    // "Zoom to screen" off refreshes the status panes.
    p.ZoomFitToScreen = 1;
    const int panes = main.zoomPanes;
    SendMessage(dlg->m_hWnd, WM_COMMAND, kZoomToScreen, 0);
    EXPECT_EQ(p.ZoomFitToScreen, 0);
    EXPECT_GT(main.zoomPanes, panes);
    // On: a resize refits the paper into the canvas.
    dlg->GetCanvasView().SetPaperSize(SIZE{1920, 1080});
    SendMessage(dlg->m_hWnd, WM_COMMAND, kZoomToScreen, 0);
    const int fitted = dlg->GetZoom();
    dlg->MoveWindow(0, 0, 500, 400, TRUE);
    EXPECT_LT(dlg->GetZoom(), fitted);
}

TEST_F(SceneFixture, ContainerEventsReachTheirNeighbours) {
    auto dlg = Make();
    // 3, 4 and 20 are handled once the operation is over.
    main.calls.clear();
    dlg->OnContainerEventEx(3, nullptr, nullptr, 0);
    EXPECT_TRUE(main.calls.empty());
    h.Pump();
    EXPECT_EQ(main.calls, (std::vector<std::string>{"sync", "properties 2"}));
    // 10 without a selection goes to the previous level tab.
    timeline.calls.clear();
    dlg->OnContainerEventEx(10, nullptr, nullptr, 0);
    EXPECT_EQ(timeline.calls, (std::vector<std::string>{"level 0"}));
    // A null list is fine everywhere.
    for (int code = 0; code <= 20; ++code)
        dlg->OnContainerEventEx(code, nullptr, nullptr, 0);
    const int bars = main.commandBars;
    dlg->OnContainerEventEx(17, nullptr, nullptr, 0);
    EXPECT_EQ(main.commandBars, bars + 1);
}

TEST_F(SceneFixture, DetachedWindowShowsItsOwnContainer) {
    auto dlg = Make();
    editor::GetEditorContext().CurrentProject = nullptr;
    editor::GetEditorContext().CurrentScene = nullptr;
    dlg->AttachCurrentScene();
    EXPECT_EQ(dlg->GetCanvasView().GetContainer(), &dlg->GetOwnContainer());
    EXPECT_EQ(dlg->GetTabCaption(), "Scene");
    EXPECT_EQ(timeline.calls.back(), "tabs Scene");
    EXPECT_EQ(dlg->GetCurrentTool(), kSelectionTool);
    EXPECT_EQ(dlg->GetCanvasView().GetPaperColor(), 0xFFFFFFFFu);
    // A 0 x 0 paper paints the colour outside the paper only.
    const gfx::Image shot = h.Render(dlg->GetCanvasView().m_hWnd);
    EXPECT_FALSE(shot.IsNull());
}

TEST_F(SceneFixture, GridTogglesFlipTheSettings) {
    auto dlg = Make();
    auto& p = settings::GetAppParams();
    p.ShowGrid = 0;
    SendMessage(dlg->m_hWnd, WM_COMMAND, 22085, 0);
    EXPECT_EQ(p.ShowGrid, 1);
    EXPECT_EQ(dlg->GetCanvasView().GetShowGrid(), 1);
    p.SnapToObjects = 1;
    SendMessage(dlg->m_hWnd, WM_COMMAND, 22124, 0);
    EXPECT_EQ(p.SnapToObjects, 0);
    EXPECT_EQ(dlg->GetCanvasView().GetSnapToObjects(), 0);
}

TEST_F(SceneFixture, PendingSeekWaitsForAScene) {
    auto dlg = Make();
    editor::GetEditorContext().CurrentScene = nullptr;
    dlg->ApplyPendingSeek(); // nothing pending: only the timer
    EXPECT_FALSE(dlg->IsSeekPending());
    dlg->SetPendingSeek(25);
    EXPECT_NE(dlg->GetSeekTimer(), 0u);
    dlg->ApplyPendingSeek();
    EXPECT_EQ(dlg->GetSeekTimer(), 0u);
    EXPECT_TRUE(dlg->IsSeekPending()) << "without a scene the seek stays pending";
    EXPECT_EQ(dlg->GetPendingFrame(), 25);
}

} // namespace
} // namespace qc::ui
