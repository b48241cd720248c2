// The scene window on the headless backend, with spies in place of the main window, the timeline
// and the player.
#include "ui/scene/SceneDlg.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/text/AdvTextObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/scene/SceneCustomizeDlg.h"
#include "ui/scene/SceneTestDoubles.h"

namespace qc::ui {
namespace {

using namespace wk;

// Stands in for the main window. Notifications whose order matters are logged as text in calls, so
// a test can compare a whole sequence at once; the rest keep a counter or the last value received.
// The query methods answer from fields the tests set directly.
struct SpyMain : ISceneMainWindow {
    std::vector<std::string> calls;
    int commandBars = 0, zoomPanes = 0;
    int context = -1;
    // Holds the last visibility reported for a group. Reading a group that was not reported yet
    // adds it as false, so an expectation of false also holds for a group the window never
    // mentioned.
    std::map<RibbonGroup, bool> groups;
    // The style tables; each request for an entry copies the context's, as the main window
    // builds its entry from its tables when asked.
    RibbonStyleEntry tables[10], entries[10];
    void UpdateCommandBars() override { ++commandBars; }
    void UpdateZoomPanes() override { ++zoomPanes; }
    void SetColorContext(int c) override { context = c; }
    int GetColorContext() const override { return context; }
    // The entry is overwritten from its table on each request, so a caller that asks again after
    // the tables changed gets the new values. The starting context of -1 is out of range and gives
    // null.
    RibbonStyleEntry* GetStyleEntry(int c) override {
        if (c < 0 || c >= 10)
            return nullptr;
        entries[c] = tables[c];
        return &entries[c];
    }
    void ShowRibbonGroup(RibbonGroup g, bool v) override { groups[g] = v; }
    void UpdatePropertiesWindow(int mode) override {
        calls.push_back("properties " + std::to_string(mode));
    }
    void SyncObjectsSelection(bool) override { calls.push_back("sync"); }
    // Set by a test to pretend that this object is the one in the properties window; null means
    // that none is shown.
    CBaseObject* shown = nullptr;
    CBaseObject* GetPropertiesObject() const override { return shown; }
    void SetPropertyItem(const std::string& c, int v) override {
        calls.push_back(c + "=" + std::to_string(v));
    }
    void SetPropertyReadOnly(const std::string& c, bool ro) override {
        calls.push_back(c + (ro ? " read-only" : " editable"));
    }
    void HideContextTabs() override { calls.push_back("hide tabs"); }
    std::map<int, bool> tabs;
    int currentTab = 0;
    // The count test comes first because at() throws for a tab that was not set, and a const
    // method can't use the inserting operator[].
    bool IsContextTabVisible(int c) const override { return tabs.count(c) && tabs.at(c); }
    void SetContextTabVisible(int c, bool v) override { tabs[c] = v; }
    void SelectContextTab(int c) override { currentTab = c; }
    // -1 tells a return to the default tab from 0, the initial value, which means that no tab was
    // selected.
    void SelectDefaultTab() override { currentTab = -1; }
    int shortcuts = 0;
    // Counts the key and claims it, so whatever the window offers as a shortcut counts as taken.
    bool TranslateShortcut(const MSG&) override { return ++shortcuts, true; }
};

// Stands in for the timeline: blocks is the selection the tests set, not owned here, and the
// requests the window makes are logged in order.
struct SpyTimeline : ISceneTimeline {
    std::vector<std::string> calls;
    std::vector<CBaseObject*> blocks;
    // Appends to the caller's list without clearing it first, so objects already collected stay in
    // front.
    void GetSelectedBlockObjects(std::vector<CBaseObject*>& out) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    CBaseObject* GetFirstSelectedObject() override { return blocks.empty() ? nullptr : blocks[0]; }
    void SelectBlocksOfSelectedObjects(bool) override { calls.push_back("select blocks"); }
    void SwitchLevelTab(int count) override { calls.push_back("level " + std::to_string(count)); }
    void ResetLevelTabs(const std::string& c) override { calls.push_back("tabs " + c); }
    void ScrollToObjectBlock(CBaseObject*) override { calls.push_back("scroll"); }
    void Done() override { calls.push_back("timeline done"); }
    void UpdateMulticamTab() override { calls.push_back("multicam tab"); }
};

// Logs into a vector owned by the test, because the factory gives the player away in a unique_ptr.
// The vector has to outlive the window that holds the player.
struct SpyPlayer : IScenePlayer {
    std::vector<std::string>* calls;
    explicit SpyPlayer(std::vector<std::string>* c) : calls(c) {}
    void Halt() override { calls->push_back("halt"); }
    void Reset(int v) override { calls->push_back("reset " + std::to_string(v)); }
    void SetOutput(int v) override { calls->push_back("output " + std::to_string(v)); }
    // The fraction of a millisecond is cut off, so a seek to 40.9 is logged as "seek 40".
    void Seek(double ms) override { calls->push_back("seek " + std::to_string(int(ms))); }
    void Advise(std::function<void(int)>) override {}
    void Unadvise() override {}
};

// An object of a class with kinds.
class TestText : public CBaseObject {
public:
    // Sets the class id and the kind flags and nothing else, which is enough for code that decides
    // by these. Despite the name the tests use it for many class ids, not for texts alone.
    explicit TestText(int classId, std::uint64_t kinds = 0) {
        SetClassId(classId);
        AddKindFlags(kinds);
    }
};

// Members are destroyed in reverse order, so the parent window goes before the harness, and both
// spies are still alive when a window made in a test body is destroyed.
struct SceneFixture : ::testing::Test {
    wk::test::Harness h;
    Wnd parent;
    SpyMain main;
    SpyTimeline timeline;
    // Copied while the fixture is constructed, before SetUp and the test body can change the
    // process-wide settings; TearDown writes the copy back.
    settings::AppParams saved = settings::GetAppParams();

    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 700},
                                    nullptr, 0));
    }
    void TearDown() override {
        // A factory set by a test may capture that test's locals by reference, so it must not stay
        // installed for the next test.
        SetScenePlayerFactory({});
        settings::GetAppParams() = saved;
    }
    // The caller owns the window, which works with the fixture's two spies. The fixed 1000 x 700
    // size gives the layout and zoom tests a known start. The check is an EXPECT because ASSERT
    // can't be used in a function that returns a value.
    std::unique_ptr<CSceneDlg> Make() {
        auto dlg = std::make_unique<CSceneDlg>(&main, &timeline);
        EXPECT_TRUE(dlg->Create(IDD_SCENE_WINDOW, &parent));
        dlg->MoveWindow(0, 0, 1000, 700, TRUE);
        return dlg;
    }
};

TEST_F(SceneFixture, ConstructionWithoutPlayerBuildsTheToolbars) {
    // The capture has to exist before the window, because the failure is logged while the window
    // is being made.
    qc::test::LogCapture log;
    auto dlg = Make();
    int fails = 0;
    for (const auto& line : log.Lines())
        fails += line.find("Create interface fail: 0x80040154") != std::string::npos;
    // Without a player factory the failure is reported exactly once, and the window is still
    // built, with a null player.
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(dlg->GetScenePlayer(), nullptr);
    CommandBars* bars = dlg->GetCommandBars();
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->GetCount(), 5);
    const char* captions[] = {"Objects Tools", "Editing Tools", "Paper Tools", "Layout Tools",
                              "Zoom Tools"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bars->GetAt(i)->GetBarID(), UINT(22100 + i));
        EXPECT_EQ(bars->GetAt(i)->GetTitle(), captions[i]);
        // Of the five bars the last one, the zoom tools, starts hidden.
        EXPECT_EQ(bars->GetAt(i)->IsVisible(), i != 4);
    }
    const std::vector<UINT> editing{22062, 22063, 22064, 22065, 22066, 22060, 22061};
    ASSERT_EQ(bars->GetAt(1)->GetControlCount(), int(editing.size()));
    for (int i = 0; i < int(editing.size()); ++i)
        EXPECT_EQ(bars->GetAt(1)->GetControl(i)->GetID(), editing[size_t(i)]);
    // Index 5 is control 22060, so the last two controls, 22060 and 22061, form a group of their
    // own.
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
    // The zoom label drops the zoom menu down.
    BarControl* label = bars->FindControl(kZoomLabel);
    ASSERT_NE(label->GetCommandBar(), nullptr);
    EXPECT_EQ(label->GetCommandBar()->GetControlCount(), 15);
    EXPECT_EQ(label->GetWidth(), 50);
}

TEST_F(SceneFixture, NonClientColorReachesTheCanvasWithRedAndBlueSwapped) {
    // clang-format off
    struct { std::uint32_t param, canvas; } cases[] = {
        {0xFF505050u, 0xFF505050u}, {0x80112233u, 0x80332211u},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Set before Make, since the window takes the colour over while it is being built; each
        // case therefore needs a new window. In the second case alpha 80 stays in place while 11
        // and 33 change sides; the grey of the first case looks the same either way.
        settings::GetAppParams().NonClientColor = c.param;
        auto dlg = Make();
        EXPECT_EQ(dlg->GetCanvasView().GetNonClientColor(), c.canvas);
    }
}

TEST_F(SceneFixture, DoneHaltsAPlayingPlayerBeforeTheTimeline) {
    std::vector<std::string> calls;
    // Has to be installed before Make, where the window asks for its player.
    SetScenePlayerFactory([&](std::unique_ptr<IScenePlayer>& p) {
        p = std::make_unique<SpyPlayer>(&calls);
        return S_OK;
    });
    auto dlg = Make();
    // Drops what the player was told during creation, so the log holds just the calls made by
    // Done.
    calls.clear();
    dlg->SetPlaying(true);
    SpyTimeline* t = &timeline;
    t->calls.clear();
    dlg->Done();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "halt");
    EXPECT_EQ(calls[1], "reset 0");
    EXPECT_EQ(calls[2], "output 0");
    // Looks at the last entry alone, so the timeline may get other calls before it, but none
    // after.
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
    // From 55 a step down lands on 40 and the step up below lands on 60. These are distances of 15
    // and 5, so a step goes to the next stop and does not add a fixed amount.
    dlg->OnZoomSlider(0);
    EXPECT_EQ(dlg->GetZoom(), 40);
    EXPECT_EQ(p.ZoomFitToScreen, 0) << "moving the slider turns the fit off";
    dlg->ApplyZoom(55);
    // Sent as the slider's own notification and not by a direct call, so the routing from the
    // control to the handler is tested too.
    NMBARSCROLL down{{0, kZoomSlider, kSliderScrollNotify}, 1};
    SendMessage(dlg->m_hWnd, WM_NOTIFY, kZoomSlider, reinterpret_cast<LPARAM>(&down));
    EXPECT_EQ(dlg->GetZoom(), 60);
    EXPECT_DOUBLE_EQ(dlg->GetCanvasView().GetZoom(), 0.6);
    // The slider follows the zoom; the label shows it.
    EXPECT_EQ(dlg->GetCommandBars()->FindControl(kZoomSlider)->GetPos(), 278);
    EXPECT_EQ(dlg->GetCommandBars()->FindControl(kZoomLabel)->GetCaption(), "60%");
    // "Zoom to screen" off refreshes the status panes.
    p.ZoomFitToScreen = 1;
    // Only the growth of this counter counts, as the zoom changes above may have raised it
    // already.
    const int panes = main.zoomPanes;
    SendMessage(dlg->m_hWnd, WM_COMMAND, kZoomToScreen, 0);
    EXPECT_EQ(p.ZoomFitToScreen, 0);
    EXPECT_GT(main.zoomPanes, panes);
    // On: a resize refits the paper into the canvas.
    dlg->GetCanvasView().SetPaperSize(SIZE{1920, 1080});
    // The command flips the setting, which the same command turned off above, so this one turns
    // the fit on again. The paper size is set first so that there is something to fit.
    SendMessage(dlg->m_hWnd, WM_COMMAND, kZoomToScreen, 0);
    const int fitted = dlg->GetZoom();
    dlg->MoveWindow(0, 0, 500, 400, TRUE);
    EXPECT_LT(dlg->GetZoom(), fitted);
}

TEST_F(SceneFixture, ContainerEventsReachTheirNeighbours) {
    auto dlg = Make();
    // 3, 4 and 20 are handled once the operation is over.
    main.calls.clear();
    // Nothing may reach the main window inside the call itself; the work is queued and runs when
    // the harness pumps messages.
    dlg->OnContainerEventEx(3, nullptr, nullptr, 0);
    EXPECT_TRUE(main.calls.empty());
    h.Pump();
    EXPECT_EQ(main.calls, (std::vector<std::string>{"sync", "properties 2"}));
    // 10 without a selection goes to the previous level tab.
    timeline.calls.clear();
    dlg->OnContainerEventEx(10, nullptr, nullptr, 0);
    EXPECT_EQ(timeline.calls, (std::vector<std::string>{"level 0"}));
    // Objects added (1, 13) or removed (2): the Multicam tab is evaluated again.
    for (int code : {1, 13, 2}) {
        // Cleared for each code, so every event has to cause exactly one evaluation by itself.
        timeline.calls.clear();
        dlg->OnContainerEventEx(code, nullptr, nullptr, 0);
        EXPECT_EQ(std::count(timeline.calls.begin(), timeline.calls.end(), "multicam tab"), 1)
            << code;
    }
    // A null list is fine everywhere.
    for (int code = 0; code <= 20; ++code)
        dlg->OnContainerEventEx(code, nullptr, nullptr, 0);
    // Read after the loop above, which has already sent code 17 once; the check is on the
    // difference.
    const int bars = main.commandBars;
    dlg->OnContainerEventEx(17, nullptr, nullptr, 0);
    EXPECT_EQ(main.commandBars, bars + 1);
}

TEST_F(SceneFixture, DetachedWindowShowsItsOwnContainer) {
    auto dlg = Make();
    // The editor context is shared by the whole process, so the state without a project and scene
    // is set here and not taken for granted.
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

TEST_F(SceneFixture, CanvasSitsInItsViewWithTheViewsScrollBars) {
    auto dlg = Make();
    CEditorView& view = dlg->GetEditorView();
    CSceneCanvasView& canvas = dlg->GetCanvasView();
    ASSERT_TRUE(view.IsWindow());
    EXPECT_EQ(&view.GetEditor(), static_cast<CEditor*>(&canvas));
    EXPECT_EQ(canvas.GetParent(), &view);
    EXPECT_EQ(view.GetParent(), dlg.get());
    // The canvas's bars are the view's bar controls; the canvas takes the rest of the view.
    EXPECT_EQ(canvas.GetScrollBarCtrl(SB_HORZ), view.GetHorzBar());
    EXPECT_EQ(canvas.GetScrollBarCtrl(SB_VERT), view.GetVertBar());
    RECT v{}, c{};
    view.GetClientRect(&v);
    canvas.GetWindowRect(&c);
    // The bar's thickness is rounded up to an even number: 17 becomes 18, while 16 stays 16. The
    // canvas gets what is left of the view, and at least 0 when the view is smaller than the bars.
    int b = GetSystemMetrics(SM_CXVSCROLL);
    b += b % 2;
    EXPECT_EQ(c.right - c.left, std::max<LONG>(0, v.right - b));
    EXPECT_EQ(c.bottom - c.top, std::max<LONG>(0, v.bottom - b));
    EXPECT_TRUE(view.GetScrollModeButton().IsWindow());
    // At a zoom that needs scrolling the view's bars are enabled.
    canvas.SetPaperSize(SIZE{1920, 1080});
    // At 500% the paper takes 9600 x 5400 pixels, far more than the 1000 x 700 window, so both
    // directions need scrolling.
    dlg->ApplyZoom(500);
    EXPECT_TRUE(canvas.IsScrollBarActive(SB_HORZ));
    EXPECT_TRUE(view.GetHorzBar()->IsWindowEnabled());
    SCROLLINFO si{};
    view.GetHorzBar()->GetScrollInfo(&si, SIF_ALL);
    EXPECT_GT(si.nMax, 0);
}

TEST_F(SceneFixture, ShapeGalleriesTakeTheMainWindowsSets) {
    CommandBars bars(&parent);
    GalleryItems curves(ID_CURVE_LINES), shapes(ID_FREE_SHAPES);
    const auto sets = [&](UINT id) { return id == ID_CURVE_LINES ? &curves : &shapes; };
    // Empty for now, which stands for a main window without its sets. The hook below captures it
    // by reference, so assigning it later changes what the hook gives to new controls.
    std::function<GalleryItems*(UINT)> given;
    // The hook has to be in place before controls are added, since it shapes a control at the
    // moment it is created.
    bars.SetCreateControlHook(
        [&](CreateControlRequest& request) { ShapeSceneToolbarControl(request, given); });
    CommandBar* bar = bars.Add(22100, "Objects", BarDock::Left);
    // Made before the main window has its sets: empty, filled by the refresh.
    Gallery* early = AsGallery(bar->Add(ControlGallery, 22258));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->GetItems(), nullptr);
    EXPECT_EQ(early->GetControlSize().cx, 420);
    EXPECT_EQ(early->GetControlSize().cy, 240);
    EXPECT_TRUE(early->IsResizableX() && early->IsResizableY());
    RefreshShapeGalleries(*bar, sets);
    EXPECT_EQ(early->GetItems(), &shapes);
    // Made after: the set at once; a refresh keeps what a gallery has.
    given = sets;
    Gallery* late = AsGallery(bar->Add(ControlGallery, 22257));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetItems(), &curves);
    GalleryItems other(1);
    // This resolver offers the same foreign set for every id. Both galleries are filled by now, so
    // neither may take it.
    RefreshShapeGalleries(*bar, [&](UINT) { return &other; });
    EXPECT_EQ(late->GetItems(), &curves);
    EXPECT_EQ(early->GetItems(), &shapes);
}

TEST_F(SceneFixture, GridTogglesFlipTheSettings) {
    auto dlg = Make();
    auto& p = settings::GetAppParams();
    p.ShowGrid = 0;
    SendMessage(dlg->m_hWnd, WM_COMMAND, 22085, 0);
    EXPECT_EQ(p.ShowGrid, 1);
    // The canvas keeps its own copy of the flag, so the command has to change both the setting and
    // the canvas.
    EXPECT_EQ(dlg->GetCanvasView().GetShowGrid(), 1);
    // The toolbar button follows on the next command-UI pass.
    h.Advance(300);
    EXPECT_TRUE(dlg->GetCommandBars()->FindControl(22085)->GetChecked());
    EXPECT_FALSE(dlg->GetCommandBars()->FindControl(22062)->GetEnabled()) << "nothing to cut";
    // This toggle starts from 1, so the two commands together cover switching on and switching
    // off.
    p.SnapToObjects = 1;
    SendMessage(dlg->m_hWnd, WM_COMMAND, 22124, 0);
    EXPECT_EQ(p.SnapToObjects, 0);
    EXPECT_EQ(dlg->GetCanvasView().GetSnapToObjects(), 0);
}

// A message filter that passed every key to the shortcuts would make the edit box unusable.
// Letters and Delete must stay with the box, while Tab, Return and Escape are still offered to the
// main window.
TEST_F(SceneFixture, KeysInAToolbarEditBoxReachTheBox) {
    auto dlg = Make();
    Edit box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 20}, dlg.get(), 3001));
    box.SetFocus();
    // clang-format off
    struct { int key; bool shortcut; } cases[] = {
        {'A', false}, {VK_DELETE, false}, {VK_TAB, true}, {VK_RETURN, true}, {VK_ESCAPE, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        MSG m;
        m.hwnd = box.m_hWnd, m.message = WM_KEYDOWN, m.wParam = WPARAM(c.key);
        // The spy claims each key it is offered, so a key counted here must also be reported as
        // taken, and a key left to the box must change neither.
        const int before = main.shortcuts;
        const BOOL taken = dlg->PreTranslateMessage(&m);
        EXPECT_EQ(bool(taken), c.shortcut) << "key " << c.key;
        EXPECT_EQ(main.shortcuts - before, c.shortcut ? 1 : 0) << "key " << c.key;
    }
}

// The zoom bar starts hidden and the paper bar visible, so one toggle each reverses both. The
// inner scope destroys the first window after Done, and the second has to come up with the
// reversed state.
TEST_F(SceneFixture, ToolbarStateRoundTrips) {
    {
        auto dlg = Make();
        dlg->ToggleToolbar(kZoomToolbar);
        dlg->ToggleToolbar(kPaperToolbar);
        dlg->Done();
    }
    auto dlg = Make();
    EXPECT_TRUE(dlg->GetCommandBars()->FindBar(kZoomToolbar)->IsVisible());
    EXPECT_FALSE(dlg->GetCommandBars()->FindBar(kPaperToolbar)->IsVisible());
    // The bar's flag and the window that carries it are separate, so the window is checked as
    // well.
    EXPECT_EQ(dlg->GetToolBarWnd(kPaperToolbar)->IsWindowVisible(), FALSE);
}

TEST_F(SceneFixture, CustomizeShowsHidesAndResetsButtons) {
    auto dlg = Make();
    CommandBar* editing = dlg->GetCommandBars()->FindBar(kEditingToolbar);
    // Registered before the command is sent, because the dialog is modal: SendMessage below does
    // not return until this handler has ended the dialog.
    h.OnModal<CSceneCustomizeDlg>([&](CSceneCustomizeDlg& d) {
        EXPECT_EQ(d.GetPageCount(), 6);
        d.ShowPage(1); // "Editing tools"
        ASSERT_EQ(d.GetCheckCount(), editing->GetControlCount());
        Button* cut = d.GetCheck(0);
        cut->SetCheck(0);
        // SetCheck changes the mark without notifying the parent, so the click message is sent by
        // hand. The button on the toolbar has to disappear at once, while the dialog is still
        // open.
        SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(cut->GetDlgCtrlID(), BN_CLICKED),
                    LPARAM(cut->m_hWnd));
        EXPECT_FALSE(editing->GetControl(0)->IsVisible());
        // Undoes the change on both sides: the button is shown again and its check box is set
        // again.
        d.ResetToolbar();
        EXPECT_TRUE(editing->GetControl(0)->IsVisible());
        EXPECT_EQ(d.GetCheck(0)->GetCheck(), 1);
        // Made after the reset, so it is the one change still in force when the dialog closes; the
        // check after the command relies on that.
        d.GetCheck(3)->SetCheck(0);
        SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(d.GetCheck(3)->GetDlgCtrlID(), BN_CLICKED),
                    LPARAM(d.GetCheck(3)->m_hWnd));
        d.ShowPage(5); // the options
        EXPECT_EQ(d.GetCheckCount(), 2);
        // Ends the modal loop; without it the command that opened the dialog would not come back.
        d.EndDialog(IDOK);
    });
    SendMessage(dlg->m_hWnd, WM_COMMAND, 35001, 0);
    EXPECT_FALSE(editing->GetControl(3)->IsVisible()) << "Delete stays hidden";
    EXPECT_EQ(SceneCustomizeCategories()[0].name, "Objects tools");
}

TEST_F(SceneFixture, PendingSeekWaitsForAScene) {
    auto dlg = Make();
    editor::GetEditorContext().CurrentScene = nullptr;
    dlg->ApplyPendingSeek(); // nothing pending: only the timer
    EXPECT_FALSE(dlg->IsSeekPending());
    // Stores the frame and starts the timer, two things that are checked apart because the next
    // call ends one and keeps the other.
    dlg->SetPendingSeek(25);
    EXPECT_NE(dlg->GetSeekTimer(), 0u);
    // Stops the timer in either case, but without a scene keeps the frame, so the request for
    // frame 25 is not lost.
    dlg->ApplyPendingSeek();
    EXPECT_EQ(dlg->GetSeekTimer(), 0u);
    EXPECT_TRUE(dlg->IsSeekPending()) << "without a scene the seek stays pending";
    EXPECT_EQ(dlg->GetPendingFrame(), 25);
}

// A window on a fake canvas, with a project of one scene current.
struct SceneWithCanvas : SceneFixture {
    // Declared before the window, as are the project and scene, so that what the window points to
    // outlives it.
    test::FakeCanvas canvas;
    project::ProjectRef project;
    // Not owned: the scene lives as long as the project, which the reference above holds.
    project::CSceneSettings* scene = nullptr;
    std::unique_ptr<CSceneDlg> dlg;

    void SetUp() override {
        SceneFixture::SetUp();
        // Has to come before AddNewScene, so that the scene created is a CSceneSettings; otherwise
        // the cast gives null and the ASSERT stops the setup.
        project::InstallSceneFactory();
        project = project::CProject::CreateNew(nullptr, false);
        project->SetResolution(320, 240);
        scene = dynamic_cast<project::CSceneSettings*>(project->AddNewScene().Get());
        ASSERT_NE(scene, nullptr);
        dlg = Make();
        dlg->UseCanvas(&canvas);
        // Set by hand because the setup does not attach the scene. For the same reason the
        // container has no listener until a test attaches the scene or sets one.
        canvas.container = scene->GetContainer();
        auto& context = editor::GetEditorContext();
        context.CurrentProject = project.Get();
        context.CurrentScene = scene;
    }
    // The context holds plain pointers, so it is cleared before the project can go. The window is
    // destroyed next, while the fake canvas and the project still exist, and the settings are
    // restored last, after anything the closing window may have written.
    void TearDown() override {
        auto& context = editor::GetEditorContext();
        context.CurrentProject = nullptr;
        context.CurrentScene = nullptr;
        dlg.reset();
        SceneFixture::TearDown();
    }
    // The object-command state as the main window asks for it.
    CmdUIState Update(UINT id) {
        CmdUIState ui;
        ui.m_nID = id;
        dlg->OnUpdateObjectCommand(&ui);
        return ui;
    }
};

TEST_F(SceneWithCanvas, CanvasColours) {
    auto& p = settings::GetAppParams();
    // clang-format off
    struct { std::uint32_t background; int detect; std::uint32_t grid; } cases[] = {
        {0x202020, 1, 0xFFFFFFFFu}, {0xE0E0E0, 1, 0xFF000000u}, {0x202020, 0, 0x3CFFFFFFu},
    };
    // clang-format on
    for (const auto& c : cases) {
        // With detection on, the grid is opaque white on the dark background and opaque black on
        // the light one, and GridColor is ignored. With detection off, GridColor is used as it is,
        // its alpha of 3C included.
        project->SetBackgroundColor(c.background);
        p.DetectGridColor = c.detect;
        p.GridColor = 0x3CFFFFFF;
        dlg->UpdateCanvasColors();
        // The project's colour carries no alpha, so the paper has to be made opaque.
        EXPECT_EQ(canvas.paper, c.background | 0xFF000000u);
        EXPECT_EQ(canvas.grid, c.grid) << std::hex << c.background;
    }
    // A scene with a colour of its own: its colour and transparency.
    scene->SetUseParentColor(0);
    scene->SetBackgroundColor(0x0000FF);
    scene->SetTransparentLevel(50);
    dlg->UpdateCanvasColors();
    // A level of 50 becomes an alpha of 127, half of 255 rounded down.
    EXPECT_EQ(canvas.paper, 0x0000FFu | (127u << 24));
}

// A new frame size of the project is fitted into the canvas at once (the zoom computed anew);
// other settings leave a zoom the user chose.
TEST_F(SceneWithCanvas, ANewFrameSizeIsFittedAtOnce) {
    // Off, so that the new zoom comes from the change of frame and not from the permanent fit.
    settings::GetAppParams().ZoomFitToScreen = 0;
    dlg->ShowWindow(SW_SHOW);
    dlg->ApplySceneZoom(true);
    const int small = dlg->GetZoom();
    ASSERT_GT(small, 0);
    project->SetResolution(1920, 1080);
    // The same call with the same argument is made again below after a mere colour change, so the
    // window itself has to notice whether the frame size differs from the one it fitted.
    dlg->OnSceneSettingsChanged(0);
    const int large = dlg->GetZoom();
    EXPECT_LT(large, small);
    dlg->ApplyZoom(150);
    project->SetBackgroundColor(0x102030);
    dlg->OnSceneSettingsChanged(0);
    EXPECT_EQ(dlg->GetZoom(), 150);
}

// A project closed and a project opened at the same address (here: the same object, given another
// frame, added again) is fitted anew, not given the closed one's fit.
TEST_F(SceneWithCanvas, AProjectOpenedAgainIsFittedAnew) {
    settings::GetAppParams().ZoomFitToScreen = 0;
    project::CProjectsManager manager;
    project::CProjectsManager* before = project::GetProjectsManager();
    // The manager is a local, so the earlier one must be put back before this test returns.
    project::SetProjectsManager(&manager);
    dlg->OnProjectChanged(); // no project open yet
    manager.AddProject(project.Get());
    manager.SetCurrentProject(project.Get());
    dlg->ShowWindow(SW_SHOW);
    dlg->OnProjectChanged();
    const int first = dlg->GetZoom();
    ASSERT_GT(first, 0);
    // The fixture's reference keeps the project alive after its removal, which is what makes it
    // come back at the same address.
    manager.RemoveProject(project.Get());
    // Tells the window about the closing; here it has to forget the fit that belongs to this
    // address.
    dlg->OnProjectChanged();
    // Another frame for the project that comes next at that address.
    project->SetResolution(1920, 1080);
    manager.AddProject(project.Get());
    manager.SetCurrentProject(project.Get());
    dlg->OnProjectChanged();
    dlg->ShowWindow(SW_SHOW);
    // The frame is now 1920 x 1080 instead of 320 x 240, so a zoom equal to the first one would
    // mean that the old fit was reused.
    dlg->ApplySceneZoom(false);
    EXPECT_LT(dlg->GetZoom(), first);
    manager.RemoveProject(project.Get());
    // The window is told while this manager is still the current one, now without the project, and
    // only then is the earlier manager restored.
    dlg->OnProjectChanged();
    project::SetProjectsManager(before);
}

// The fit follows the canvas's size while it is the zoom shown (the editor page lays its panes out
// after the first size); a zoom the user chose stays.
TEST_F(SceneWithCanvas, TheFitFollowsTheCanvasUntilAZoomIsChosen) {
    settings::GetAppParams().ZoomFitToScreen = 0;
    dlg->ShowWindow(SW_SHOW);
    dlg->ApplySceneZoom(true);
    const int fitted = dlg->GetZoom();
    RECT r{};
    dlg->GetWindowRect(&r);
    // Full width but two thirds of the height, so the fit has to be computed again.
    const RECT smaller{r.left, r.top, r.right, r.top + (r.bottom - r.top) * 2 / 3};
    dlg->MoveWindow(smaller, TRUE);
    h.Pump();
    RECT view{};
    dlg->GetCanvasView().GetClientRect(&view);
    // The frame of 320 x 240 may fill 95% of the canvas, and the tighter direction decides, in
    // whole percents. A view of 640 x 360 would give 190 for the width and 142 for the height, so
    // the zoom would be 142.
    EXPECT_EQ(dlg->GetZoom(), std::min(view.right * 95 / 320, view.bottom * 95 / 240));
    EXPECT_LT(dlg->GetZoom(), fitted);
    dlg->ApplyZoom(150);
    // Back to the first size: a window still following its canvas would return to the fitted zoom
    // here and lose the 150.
    dlg->MoveWindow(r, TRUE);
    h.Pump();
    EXPECT_EQ(dlg->GetZoom(), 150);
}

// Ctrl+Z (the Undo command) while a text is typed into on the scene's own canvas takes back the
// last typed character, Ctrl+Y (Redo) brings it again; the canvas's own steps stay.
TEST_F(SceneWithCanvas, UndoWhileTypingTakesBackTheTyping) {
    QC_REQUIRE_LIBERATION();
    richtext::test::FakeKeyboard keyboard;
    richtext::test::KeyboardScope scope(keyboard);
    // Maps the key codes of the letters, which equal the capital letters, to the small ones, so
    // pressing 'C' below types "c".
    for (char16_t c = u'a'; c <= u'z'; ++c)
        keyboard.keys[{unsigned(c - u'a' + 'A'), false}] = {std::u16string(1, c)};
    CSceneCanvasView& view = dlg->GetCanvasView();
    // Puts the real canvas in place of the fake one, since typing needs the real text editing. The
    // scene is attached afterwards so that its container goes to this canvas.
    dlg->UseCanvas(&view);
    dlg->AttachCurrentScene();
    auto* text = new CAdvTextObject();
    ASSERT_TRUE(scene->GetContainer()->Add(text, -1));
    richtext::test::SetUpText(*text, u"ab", richtext::test::Mono40(), richtext::typeParagraph{},
                              300, 100);
    scene->GetContainer()->Select(text, 1);
    text->BeginTextEditing();
    // Moves the caret behind "ab", so that the typed letter is appended.
    text->MoveCaret(0, text->GetLength(), false);
    text->OnKeyDown('C', 1, 0);
    auto typed = [&] { return text->GetSourceText(); };
    ASSERT_EQ(typed(), u"abc");
    // Counted after the typing. The same number at the end shows that undo and redo worked on the
    // text's own history and not on the container's.
    const int steps = scene->GetContainer()->GetUndoCount();
    SendMessage(dlg->m_hWnd, WM_COMMAND, ID_STANDARD_UNDO, 0);
    EXPECT_EQ(typed(), u"ab");
    // Taking back a letter must not close the text; otherwise the Redo that follows would go to
    // the canvas instead.
    EXPECT_TRUE(text->m_editing);
    SendMessage(dlg->m_hWnd, WM_COMMAND, ID_STANDARD_REDO, 0);
    EXPECT_EQ(typed(), u"abc");
    EXPECT_EQ(scene->GetContainer()->GetUndoCount(), steps);
    text->EndTextEditing();
}

TEST_F(SceneWithCanvas, ProjectWithoutScenesShowsTheOwnContainer) {
    editor::GetEditorContext().CurrentScene = nullptr;
    dlg->AttachCurrentScene();
    EXPECT_EQ(canvas.container, &dlg->GetOwnContainer());
    EXPECT_EQ(dlg->GetTabCaption(), "Scene");
    editor::GetEditorContext().CurrentScene = scene;
    scene->SetTitle("Intro");
    dlg->AttachCurrentScene();
    EXPECT_EQ(canvas.container, scene->GetContainer());
    // Attaching also makes the window the container's listener, which is how the container's
    // events get to it.
    EXPECT_EQ(scene->GetContainer()->GetEventor(), dlg.get());
}

TEST_F(SceneWithCanvas, TextEventsAndParentMotion) {
    TestText text(36), other(36);
    // With a single text selected, event 10 opens it for editing. With two selected below, the
    // event goes to the timeline together with their number.
    canvas.selected = {&text};
    dlg->OnContainerEventEx(10, nullptr, nullptr, 0);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin text"}));
    canvas.selected = {&text, &other};
    timeline.calls.clear();
    dlg->OnContainerEventEx(10, nullptr, nullptr, 0);
    EXPECT_EQ(timeline.calls, (std::vector<std::string>{"level 2"})) << "the level tab stays";
    // Undo while the text is edited in place undoes the typing.
    canvas.calls.clear();
    canvas.selected = {&text};
    // The fake does not open texts by itself, so the edited one is set here. While it is set, undo
    // goes to the text; once it is null, undo goes to the canvas.
    canvas.editing = &text;
    dlg->OnUndo();
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"text undo"}));
    canvas.editing = nullptr;
    dlg->OnUndo();
    EXPECT_EQ(canvas.calls.back(), "undo");
}

TEST_F(SceneWithCanvas, OpacitySliderRecordsOneStepPerDrag) {
    TestText image(31);
    canvas.selected = {&image};
    BlendingSettings b;
    b.Mode = 102;
    image.SetOwnBlending(b);
    // Twenty values, 30 to 49, as one drag sends them. The first records the undo step and the
    // others add none. Opacity is stored in tenths of a percent, so the last value, 49, ends as
    // 490.
    for (int v = 30; v < 50; ++v)
        dlg->OnOpacityChanged(v);
    EXPECT_EQ(std::count(canvas.calls.begin(), canvas.calls.end(), "undo step Undo object opacity"),
              1);
    EXPECT_EQ(image.GetOwnBlending().Opacity, 490);
    EXPECT_EQ(image.GetOwnBlending().Mode, 100) << "layer's mode: none, so Blend";
    Update(26084); // the command-UI pass clears the latch
    // With the latch cleared this counts as a new drag, so a second step is recorded.
    dlg->OnOpacityChanged(60);
    EXPECT_EQ(std::count(canvas.calls.begin(), canvas.calls.end(), "undo step Undo object opacity"),
              2);
}

// Layers selected on the timeline take the slider's value, with one undo step per drag.
struct LayerTimeline : SpyTimeline {
    std::vector<CLayerObject*> layers;
    bool IsLayerMode() const override { return true; }
    void GetSelectedLayers(std::vector<CLayerObject*>& out) override {
        out.insert(out.end(), layers.begin(), layers.end());
    }
};

TEST_F(SceneWithCanvas, OpacityOfSelectedLayers) {
    LayerTimeline layerTimeline;
    CLayerObject layer;
    layerTimeline.layers = {&layer};
    dlg->SetTimeline(&layerTimeline);
    // Layers but their rows not selected (blocks hold the selection): not the layers.
    editor::GetEditorContext().TimelineLayerRows = 0;
    const int untouched = layer.GetOwnBlending().Opacity;
    dlg->OnOpacityChanged(70);
    EXPECT_EQ(layer.GetOwnBlending().Opacity, untouched);
    editor::GetEditorContext().TimelineLayerRows = 1;
    // Four values in one drag: the last one, 40, is stored as 400 and only one undo step is
    // recorded.
    for (int v = 10; v <= 40; v += 10)
        dlg->OnOpacityChanged(v);
    EXPECT_EQ(layer.GetOwnBlending().Opacity, 400);
    EXPECT_EQ(std::count(canvas.calls.begin(), canvas.calls.end(), "undo step "), 1);
    EXPECT_EQ(dlg->GetOpacityState().caption, "40%");
    CmdUIState ui;
    ui.m_nID = 26084;
    dlg->OnUpdateObjectCommand(&ui);
    EXPECT_TRUE(ui.enabled);
    EXPECT_EQ(dlg->GetOpacityState().position, 40);
    editor::GetEditorContext().TimelineLayerRows = 0;
    // The window lives until TearDown but layerTimeline ends with this test, so the fixture's
    // timeline is put back. The row count above is shared by the process and is reset for the
    // tests that follow.
    dlg->SetTimeline(&timeline);
}

TEST_F(SceneWithCanvas, OpacityOfAnObjectShownInTheProperties) {
    TestText image(31);
    canvas.selected = {&image};
    main.shown = &image;
    main.calls.clear();
    dlg->OnOpacityChanged(70);
    // The object is the one in the properties window, so its fields have to follow the slider. The
    // order is fixed: first the two values, then which fields may be edited.
    EXPECT_EQ(main.calls, (std::vector<std::string>{
                              "Opacity=70", "Composition mode=100", "Invert mask read-only",
                              "Mode read-only", "Use alfa channel read-only", "Opacity editable"}));
    // Several objects outside layer mode: ignored.
    TestText other(31);
    canvas.selected = {&image, &other};
    dlg->OnOpacityChanged(20);
    // Still the 700 that the value of 70 gave; 20 would have made it 200.
    EXPECT_EQ(image.GetOwnBlending().Opacity, 700);
}

TEST_F(SceneWithCanvas, DeferredEventsAndParentMotion) {
    // clang-format off
    struct { int code; bool shown; std::vector<std::string> calls; } cases[] = {
        {3, false, {"sync", "properties 2"}},
        {4, false, {"sync"}},
        {4, true, {"sync", "properties 2"}},
        {20, false, {"properties 2"}},
        {7, false, {}},
    };
    // clang-format on
    TestText image(31);
    // Event 3 syncs the selection and refreshes the properties, 20 refreshes the properties alone,
    // and 4 refreshes them just when an object is shown there. Code 7 causes no call at all.
    for (const auto& c : cases) {
        main.shown = c.shown ? &image : nullptr;
        main.calls.clear();
        dlg->OnContainerEventEx(c.code, nullptr, nullptr, 0);
        h.Pump();
        EXPECT_EQ(main.calls, c.calls) << "code " << c.code;
    }
    // 11 with extra 2 recomputes the parents' motion of the selection and repaints.
    canvas.selected = {&image};
    const int repaints = canvas.repaints;
    // Without the 2 in the last argument the event must not repaint, so the count stays the same
    // before it rises by one.
    dlg->OnContainerEventEx(11, nullptr, nullptr, 0);
    EXPECT_EQ(canvas.repaints, repaints);
    dlg->OnContainerEventEx(11, nullptr, nullptr, 2);
    EXPECT_EQ(canvas.repaints, repaints + 1);
}

TEST_F(SceneWithCanvas, ObjectCommandState) {
    // clang-format off
    struct { int classId; std::uint64_t kinds; bool flips; } cases[] = {
        {33, 0x20000, true}, {31, 0, true}, {35, 0, true}, {36, 0, true}, {38, 0, true},
        {44, 0, true}, {2, 0, true}, {39, 0, true}, {11, 0, false}, {32, 0, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        TestText o(c.classId, c.kinds);
        canvas.selected = {&o};
        // Both commands follow the same rule, so they are checked side by side; classes 11 and 32
        // are the ones that must leave them disabled.
        EXPECT_EQ(Update(22337).enabled, c.flips) << "class " << c.classId;
        EXPECT_EQ(Update(26616).enabled, c.flips) << "class " << c.classId;
    }
    // The shift is done on a 64-bit one, because bit 32 does not fit into a 32-bit integer.
    TestText video(33, 0x20000 | (1ull << 32)), image(31);
    canvas.selected = {&video};
    EXPECT_TRUE(Update(24603).enabled);
    EXPECT_TRUE(Update(26084).enabled);
    // The object opened for editing is never cut or trimmed.
    scene->GetContainer()->SetActiveObject(&video, false, false);
    EXPECT_FALSE(Update(24603).enabled);
    // The opened object is a local and must not stay registered in the container. Clearing it also
    // leaves the two selected objects as the only reason for the state checked next.
    scene->GetContainer()->SetActiveObject(nullptr, false, false);
    canvas.selected = {&video, &image};
    EXPECT_FALSE(Update(26084).enabled);
    // Two objects have no single opacity to show, so the caption is a dash and the slider rests at
    // 100.
    EXPECT_EQ(dlg->GetOpacityState().caption, "-");
    EXPECT_EQ(dlg->GetOpacityState().position, 100);
}

TEST_F(SceneWithCanvas, BringToTopScrollsOnlyWhenAsked) {
    TestText image(31);
    canvas.selected = {&image};
    auto& p = settings::GetAppParams();
    for (int ensure : {1, 0}) {
        p.EnsureVisibleOnOthers = ensure;
        timeline.calls.clear();
        SendMessage(dlg->m_hWnd, WM_COMMAND, 22080, 0);
        EXPECT_EQ(canvas.calls.back(), "arrange 22080 1");
        // The setting is also the expected number of calls: one scroll when it is 1, none when it
        // is 0. The objects are rearranged in both cases.
        EXPECT_EQ(timeline.calls.size(), size_t(ensure));
    }
    // Grouping tells the container's listener (event 17: the command bars).
    scene->GetContainer()->SetEventor(dlg.get());
    const int bars = main.commandBars;
    SendMessage(dlg->m_hWnd, WM_COMMAND, 22083, 0);
    EXPECT_EQ(canvas.calls.back(), "group");
    EXPECT_EQ(main.commandBars, bars + 1);
}

TEST_F(SceneWithCanvas, RibbonGroupsFollowTheSelection) {
    TestText rect(11), image(31, 256);
    timeline.blocks = {&rect};
    dlg->UpdateRibbonGroups();
    EXPECT_EQ(main.context, 2);
    EXPECT_TRUE(main.groups[RibbonGroup::RectangleStyle]);
    EXPECT_FALSE(main.groups[RibbonGroup::QuickStyle]);
    // The rectangle is still the first block, so the added object's flag, not its place in the
    // selection, changes the context from 2 to 7.
    timeline.blocks = {&rect, &image};
    dlg->UpdateRibbonGroups();
    EXPECT_EQ(main.context, 7) << "a quick-style object turns the context to 7";
    EXPECT_TRUE(main.groups[RibbonGroup::QuickStyle]);
    timeline.blocks.clear();
    dlg->UpdateRibbonGroups();
    EXPECT_EQ(main.context, 0);
    EXPECT_TRUE(main.groups[RibbonGroup::QuickStyle]) << "shown with nothing selected";
}

TEST_F(SceneWithCanvas, ContextTabFollowsTheSelection) {
    TestText shape(13), image(31);
    // One free shape: the tab shows and becomes current.
    EXPECT_TRUE(dlg->UpdateContextTab({&shape}, 13, false));
    EXPECT_TRUE(main.tabs[13]);
    EXPECT_EQ(main.currentTab, 13);
    // Two objects: shown, not made current.
    main.currentTab = 0;
    // The result says whether the tab was made current, not whether it is shown: here it is false
    // although the tab is visible.
    EXPECT_FALSE(dlg->UpdateContextTab({&shape, &image}, 13, false));
    EXPECT_TRUE(main.tabs[13]);
    EXPECT_EQ(main.currentTab, 0);
    // Not applying: hidden, the ribbon back on its default tab unless another tab was activated.
    EXPECT_FALSE(dlg->UpdateContextTab({&image}, 13, true));
    EXPECT_FALSE(main.tabs[13]);
    EXPECT_EQ(main.currentTab, 0);
    // Made visible again, since the call above hid it; the next call differs only in the last
    // argument and goes back to the default tab.
    main.tabs[13] = true;
    dlg->UpdateContextTab({&image}, 13, false);
    EXPECT_EQ(main.currentTab, -1);
    // The opened object of the container counts too.
    scene->GetContainer()->SetActiveObject(&shape, false, false);
    // The selection is empty, yet the opened shape keeps the tab visible without making it
    // current.
    EXPECT_FALSE(dlg->UpdateContextTab({}, 13, false));
    EXPECT_TRUE(main.tabs[13]);
    // The shape is a local, so the container must let go of it before the test ends.
    scene->GetContainer()->SetActiveObject(nullptr, false, false);
}

TEST_F(SceneWithCanvas, PenChangesLeaveAShapeBeingDrawn) {
    CRectangleObject drawn, selected;
    canvas.drawn = &drawn;
    timeline.blocks = {&selected};
    main.context = 2;
    main.tables[2].pen = 0x0000FF;
    // Three different colours, for the table, the drawn shape and the selected one, so that a
    // colour that landed on the wrong object can be recognised.
    drawn.GetShapeSettings().ShapeColor = 0x123456;
    selected.GetShapeSettings().ShapeColor = 0x777777;
    // While a shape is being drawn, neither object takes the new pen colour: the selection is not
    // a target and the drawn shape is left as it is.
    dlg->ApplyRibbonStyle(1);
    EXPECT_EQ(drawn.GetShapeSettings().ShapeColor, 0x123456u);
    EXPECT_EQ(selected.GetShapeSettings().ShapeColor, 0x777777u)
        << "only the drawn shape is a target";
    // Drawn and finished, the tool's prototype kept: the selection is the target again (the
    // prototype used to take the colour in its place).
    canvas.drawing = false;
    dlg->ApplyRibbonStyle(1);
    EXPECT_EQ(selected.GetShapeSettings().ShapeColor, 0x0000FFu);
    EXPECT_EQ(drawn.GetShapeSettings().ShapeColor, 0x123456u);
    // Reset, so that the last call has to set the colour again and can't pass on the result of the
    // one before.
    selected.GetShapeSettings().ShapeColor = 0x777777;
    canvas.drawn = nullptr;
    dlg->ApplyRibbonStyle(1);
    EXPECT_EQ(selected.GetShapeSettings().ShapeColor, 0x0000FFu);
}

// Recording the undo step refreshes the ribbon, whose pickers write the selection's colours back
// into the style tables: the colour chosen is the one read before that (it was lost, the object
// taking its own colour again).
TEST_F(SceneWithCanvas, StyleIsReadBeforeTheUndoStepRefreshesTheTables) {
    // Logs the step like the plain fake and then runs refresh inside the same call, which puts the
    // rewrite of the tables in the middle of ApplyRibbonStyle.
    struct RefreshingCanvas : test::FakeCanvas {
        std::function<void()> refresh;
        void PushUndo(const std::string& caption, CBaseObject* o) override {
            FakeCanvas::PushUndo(caption, o);
            refresh();
        }
    } refreshing;
    CRectangleObject selected;
    selected.GetShapeSettings().BackgroundColor = 0x777777;
    // Has to be set before the style is applied, because calling an empty std::function throws. It
    // replaces the chosen 0x00C0FF in the table with the object's own 0x777777, so a brush read
    // after the step would leave the object unchanged.
    refreshing.refresh = [&] {
        main.tables[2].brush = selected.GetShapeSettings().BackgroundColor;
    };
    dlg->UseCanvas(&refreshing);
    timeline.blocks = {&selected};
    main.context = 2;
    main.tables[2].brush = 0x00C0FF;
    dlg->ApplyRibbonStyle(2);
    EXPECT_EQ(selected.GetShapeSettings().BackgroundColor, 0x00C0FFu);
    EXPECT_EQ(refreshing.calls, (std::vector<std::string>{"undo step "}));
    // The refreshing canvas is a local, while the window lives until TearDown, so the fixture's
    // canvas is put back first.
    dlg->UseCanvas(&canvas);
}

} // namespace
} // namespace qc::ui
