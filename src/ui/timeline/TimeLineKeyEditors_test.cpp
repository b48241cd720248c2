// The key-editor windows of the key-editor manager on the headless backend, over a real scene,
// with recording windows made by the installed factory: opening, re-targeting, closing tabs,
// following a reloaded scene, repaints after parameter changes and the forwarded commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "SceneFixture.h"
#include "model/container/ObjectsContainer.h"
#include "model/params/KeyView.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/panes/KeyEditorWelcomePane.h"
#include "ui/timeline/TimeLineManager.h"

namespace {

using namespace qc::timeline;
using namespace wk;

class PageFake : public IKeyEditorPage {
public:
    int cursor = 0, origin = 0;
    int GetCursor() const override { return cursor; }
    void SetCursor(int f) override { cursor = f; }
    int GetTimeOrigin() const override { return origin; }
};

// Records what the manager asks of a window. The list holds the parameters it offers, shown those
// it reports as edited, and parameter the current one. They change independently:
// SwitchToParameter and RemoveParameter leave shown alone. The manager owns each window; the
// fixture keeps only raw pointers in made.
class WindowFake : public IKeyEditorWindow {
public:
    // Inside the body init is the argument; the member of the same name is a copy, so what the
    // manager passed can be checked long after the call. A null parameter stays out of shown.
    explicit WindowFake(const KeyEditorWindowInit& init)
        : object(init.object), parameter(init.parameter), init(init) {
        page.origin = init.origin;
        page.cursor = init.cursor;
        if (parameter)
            shown.insert(parameter);
    }
    ~WindowFake() override { ++destroyed; }
    IKeyEditorPage* GetPage() override { return &page; }
    Wnd* GetWindow() override { return nullptr; }
    CBaseObject* GetObject() const override { return object; }
    CBaseParameter* GetParameter() const override { return parameter; }
    std::vector<CBaseParameter*> GetParameters() const override { return list; }
    bool IsParameterShown(CBaseParameter* p) const override { return shown.count(p) != 0; }
    void SwitchToParameter(CBaseParameter* p) override {
        parameter = p;
        ++switches;
    }
    void FollowObject(CBaseObject* o, int newOrigin, int c) override {
        object = o;
        page.origin = newOrigin;
        page.cursor = c;
    }
    // Returns whether the list held the parameter. If the current one goes, the first remaining
    // takes over, or null once the list is empty: with tint, glow and level listed and tint
    // current, removing tint makes glow current.
    bool RemoveParameter(CBaseParameter* p) override {
        const bool had = std::erase(list, p) > 0;
        if (parameter == p)
            parameter = list.empty() ? nullptr : list.front();
        return had;
    }
    void Repaint() override { ++repaints; }
    std::optional<std::string> GetRememberedObjectTitle() const override { return remembered; }
    bool RunCommand(unsigned id) override {
        ran.push_back(id);
        return true;
    }
    // One id is turned off and the others on, so an update that truly reached the window can give
    // both states and not one fixed answer.
    bool UpdateCommand(CmdUI* ui) override {
        asked.push_back(ui->m_nID);
        ui->Enable(ui->m_nID != qc::ui::ID_KEYS_NEXT_PATH_POINTS);
        return true;
    }

    CBaseObject* object;
    CBaseParameter* parameter;
    KeyEditorWindowInit init;
    std::vector<CBaseParameter*> list;
    std::set<CBaseParameter*> shown;
    PageFake page;
    int repaints = 0, switches = 0;
    std::vector<unsigned> ran, asked;
    std::optional<std::string> remembered;
    // Static, because a window's own counter would be gone with it. It runs on across the cases
    // without a reset, so a case compares it with a value taken beforehand.
    static inline int destroyed = 0;
};

// The state a command update leaves.
class ProbeUI : public CmdUI {
public:
    // Needs no menu or button, as Enable only stores the state. It starts as false, so a handler
    // that never calls Enable reads as disabled.
    explicit ProbeUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on != FALSE; }
    bool enabled = false;
};

// Clip "a" covers frames 10 to 90 and clip "b" 20 to 80 of 100, on a layer each. The different
// starts let origins and relative cursors tell the objects apart.
constexpr const char* kTwoClips = R"({"frameRate": 25, "width": 320, "height": 240,
    "frames": 100, "layers": [
    {"title": "Layer 1", "objects": [{"id": "a", "title": "a", "start": 10, "duration": 80}]},
    {"title": "Layer 2", "objects": [{"id": "b", "title": "b", "start": 20, "duration": 60}]}]})";

// Two managers share one model source and one scene port: tl is the timeline, ke holds the
// key-editor windows and their tabs. Windows are opened through tl and looked up in ke. The
// parameters are members declared before the managers, so they outlive the windows that point at
// them.
class KeyEditorWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        RegisterFixtureKinds();
        qc::settings::GetAppParams().TimelineScaleMode = 0;
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 600},
                                    nullptr, 0));
        std::string error;
        auto built = BuildSceneFixture(kTwoClips, {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        // The model source below reads through this pointer at each call, so repointing it hands
        // both managers another scene without installing a new source.
        current = &fixture;
        tint.SetValueTypeName("Color");
        glow.SetValueTypeName("Color");
        level.SetValueTypeName("Percent");
        // Tint gets two keys, at 0.0 and 1.0. The factory below looks at the key count, so a tint
        // window shows glow as well; cases that want one window per parameter delete the keys
        // again.
        CKeyView keys(&tint);
        keys.Insert(0, 0.0, double(0x0000FFu));
        keys.Insert(1, 1.0, double(0x00FF00u));
        // The factory is static and serves both managers. It captures the fixture, so TearDown has
        // to take it out before the fixture is gone.
        CTimeLineManager::SetKeyEditorWindowFactory(
            [this](CTimeLineManager&, const KeyEditorWindowInit& init) {
                auto w = std::make_unique<WindowFake>(init);
                w->list = {&tint, &glow, &level};
                // A window editing a parameter with keys shows the others of its value type.
                if (init.parameter && init.parameter->GetKeyPointCount() > 0)
                    for (CBaseParameter* p : w->list)
                        if (!p->GetValueTypeName().empty() && p->HasSameValueType(init.parameter))
                            w->shown.insert(p);
                // The raw pointer is taken before ownership moves to the manager. The entries stay
                // in order of creation and dangle once the manager destroys their window.
                made.push_back(w.get());
                return std::unique_ptr<IKeyEditorWindow>(std::move(w));
            });
        tl = std::make_unique<CTimeLineManager>(true);
        ke = std::make_unique<CTimeLineManager>(false);
        tl->SetKeyEditorManager(ke.get());
        tl->SetTimeLineManager(tl.get());
        ke->SetTimeLineManager(tl.get());
        auto source = [this] {
            TimelineModel m;
            m.project = current->project.Get();
            m.scene = current->scene;
            return m;
        };
        tl->SetModelSource(source);
        ke->SetModelSource(source);
        ke->SetScenePort(&scene);
        tl->SetScenePort(&scene);
        ASSERT_TRUE(tl->CreateManager(&parent));
        ASSERT_TRUE(ke->CreateManager(&parent));
        h.Pump();
    }
    // This also runs when an assertion in SetUp failed, so a manager may be null or have no window
    // yet. Windows are destroyed first, then the managers, key editor before timeline, and the
    // factory goes last.
    void TearDown() override {
        for (auto* m : {ke.get(), tl.get()})
            if (m && m->GetSafeHwnd())
                m->DestroyWindow();
        ke.reset();
        tl.reset();
        CTimeLineManager::SetKeyEditorWindowFactory(nullptr);
    }
    CObjectsContainer* Container() { return current->scene->GetContainer(); }
    // A and B name the objects of the first scene even after current moves to the reloaded one,
    // which is how the reload case gets at the old ids.
    CBaseObject* A() { return fixture.objects.at("a"); }
    CBaseObject* B() { return fixture.objects.at("b"); }
    TabControl& Tabs() { return ke->GetLevelTabs(); }
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (int i = 0; i < Tabs().GetItemCount(); ++i)
            out.push_back(Tabs().GetItem(i)->GetCaption());
        return out;
    }
    // The expectation inside checks that the manager claims the id at all; the result then tells
    // whether it is enabled. Streaming the id names the one that failed in a loop.
    bool Enabled(CTimeLineManager& m, UINT id) {
        ProbeUI ui(id);
        EXPECT_TRUE(m.OnUpdateKeyEditorCommand(&ui)) << id;
        return ui.enabled;
    }
    // Goes through the tab row's own close button, so the refusals for a playing scene and for the
    // "Scene" tab are exercised too.
    void Close(int index) { Tabs().ClickNavigateButton(TabNavigateClose, Tabs().GetItem(index)); }

    class ScenePlaying : public ISceneWindowPort {
    public:
        bool playing = false, busy = false, building = false;
        bool IsPlaying() const override { return playing; }
        bool IsBusy() const override { return busy; }
        bool IsBuilding() const override { return building; }
    };

    test::Harness h;
    Wnd parent;
    SceneFixture fixture, reloaded;
    SceneFixture* current = nullptr;
    ScenePlaying scene;
    CParameterComplexColor tint{nullptr, 0x0000FFu, "Tint", "Tint"};
    CParameterComplexColor glow{nullptr, 0x00FF00u, "Glow", "Glow"};
    CParameterComplexDouble level{nullptr, std::pair{0.0, 100.0}, "Level", "Level"};
    std::vector<WindowFake*> made;
    std::unique_ptr<CTimeLineManager> tl, ke;
};

TEST_F(KeyEditorWindowsTest, OpeningSelectsReTargetsOrAddsATab) {
    // Clip "a" starts at frame 10, so scene frame 30 becomes cursor 20 in the window: 30 - 10.
    Container()->SetCurrentTime(30, false);
    IKeyEditorWindow* first = tl->OpenKeyEditor(A(), &tint);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(made.size(), 1u);
    // The window starts at the object's start, the cursor relative to it; its tab is closable,
    // carries -2 and shows the parameter, with the object in its tooltip.
    EXPECT_EQ(made[0]->init.origin, 10);
    EXPECT_EQ(made[0]->init.cursor, 20);
    EXPECT_EQ(made[0]->init.events, tl.get());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Scene", "Tint"}));
    TabItem* tab = Tabs().GetItem(1);
    EXPECT_TRUE(tab->IsClosable());
    EXPECT_EQ(tab->GetData(), DWORD_PTR(-2));
    EXPECT_NE(tab->GetTooltip().find("\"a\""), std::string::npos) << tab->GetTooltip();
    EXPECT_EQ(Tabs().GetCurSel(), 1);
    EXPECT_EQ(ke->GetKeyEditorPage(), first->GetPage());
    EXPECT_EQ(tl->GetKeyEditorPage(), first->GetPage());

    // Another kind opens a second window; the first parameter again selects its tab.
    IKeyEditorWindow* second = tl->OpenKeyEditor(A(), &level);
    EXPECT_NE(second, first);
    EXPECT_EQ(Tabs().GetCurSel(), 2);
    EXPECT_EQ(tl->OpenKeyEditor(A(), &tint), first);
    EXPECT_EQ(Tabs().GetCurSel(), 1);
    EXPECT_EQ(made.size(), 2u);

    // A second colour parameter re-targets the colour window and renames its tab.
    EXPECT_EQ(tl->OpenKeyEditor(A(), &glow), first);
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->switches, 1);
    EXPECT_EQ(first->GetParameter(), &glow);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Scene", "Glow", "Level"}));
    EXPECT_EQ(ke->GetKeyEditorPages().size(), 2u);
}

TEST_F(KeyEditorWindowsTest, AColourWithoutKeysOpensItsOwnWindow) {
    // Without keys the window does not edit the other colours with it.
    tint.DeleteAllPoints();
    tl->OpenKeyEditor(A(), &tint);
    tl->OpenKeyEditor(A(), &glow);
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->switches, 0);
}

// The tabs stand in opening order: Scene 0, Tint 1, Level 2, Glow 3. Each row closes one of them
// with a given tab selected. In the second row Level goes from 2 and Glow moves from 3 to 2, so
// index 2 stays selected but now means Glow.
TEST_F(KeyEditorWindowsTest, ClosingTabsSelectsTheNeighbour) {
    struct Case {
        int selected, closed;
        std::vector<std::string> captions;
        int selectedAfter;
    };
    const Case cases[] = {
        {3, 3, {"Scene", "Tint", "Level"}, 2},         // the last: the one before
        {2, 2, {"Scene", "Tint", "Glow"}, 2},          // a middle one: the one after
        {1, 3, {"Scene", "Tint", "Level"}, 1},         // another than the selected: selection stays
        {2, 0, {"Scene", "Tint", "Level", "Glow"}, 2}, // "Scene" cannot be closed
    };
    for (const Case& c : cases) {
        ke->DestroyKeyEditorWindows();
        made.clear();
        tint.DeleteAllPoints(); // one window each
        tl->OpenKeyEditor(A(), &tint);
        tl->OpenKeyEditor(A(), &level);
        tl->OpenKeyEditor(B(), &glow);
        Tabs().SetCurSel(c.selected);
        Close(c.closed);
        EXPECT_EQ(Captions(), c.captions) << c.selected << " " << c.closed;
        EXPECT_EQ(Tabs().GetCurSel(), c.selectedAfter) << c.selected << " " << c.closed;
        EXPECT_EQ(ke->GetKeyEditorPages().size(), c.captions.size() - 1);
        EXPECT_EQ(ke->GetKeyEditorWindows().size(), c.captions.size() - 1);
    }
    // While the scene plays nothing closes.
    scene.playing = true;
    Close(1);
    EXPECT_EQ(Tabs().GetItemCount(), 4);
}

TEST_F(KeyEditorWindowsTest, DraggedTabsKeepTheTabListInOrder) {
    tint.DeleteAllPoints();
    tl->OpenKeyEditor(A(), &tint);
    tl->OpenKeyEditor(A(), &level);
    // Tint moves behind Level, so index 2 now means Tint although Level was opened second. A
    // window list still in opening order would make the close take Level's window instead.
    Tabs().MoveItem(1, 2);
    Tabs().SetCurSel(2);
    Close(2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Scene", "Level"}));
    EXPECT_EQ(ke->GetKeyEditorWindows().front()->GetParameter(), &level);
}

TEST_F(KeyEditorWindowsTest, WindowsFollowTheReloadedSceneOrClose) {
    tl->OpenKeyEditor(A(), &tint);
    tl->OpenKeyEditor(B(), &level);
    std::string error;
    // The second scene is built from the same text, so its objects are new ones at other
    // addresses. Their ids are set by hand because the id is what ties a window to its object
    // across the reload.
    auto built = BuildSceneFixture(kTwoClips, {}, &error);
    ASSERT_TRUE(built) << error;
    reloaded = std::move(*built);
    // "a" comes back with its id at a new start; "b" is gone.
    reloaded.objects.at("a")->SetObjectId(A()->GetObjectId());
    reloaded.objects.at("a")->SetStartAndDuration(40, 50, false);
    reloaded.objects.at("b")->SetObjectId(B()->GetObjectId() + 1000);
    current = &reloaded;
    // The clip now starts at 40, so timeline position 55 gives the window a cursor of 55 - 40 =
    // 15.
    tl->GetTrackControl().SetTimeLinePosition(55);
    const int before = WindowFake::destroyed;
    tl->UpdateKeyEditorWindows(true);
    ASSERT_EQ(ke->GetKeyEditorWindows().size(), 1u);
    EXPECT_EQ(WindowFake::destroyed, before + 1);
    EXPECT_EQ(made[0]->object, reloaded.objects.at("a"));
    EXPECT_EQ(made[0]->page.origin, 40);
    EXPECT_EQ(made[0]->page.cursor, 15);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Scene", "Tint"}));
    // Resetting the level tabs closes the rest.
    tl->ResetLevelTabs("Scene");
    EXPECT_TRUE(ke->GetKeyEditorWindows().empty());
    EXPECT_EQ(Tabs().GetItemCount(), 1);
}

// With one window per parameter, made holds Tint on "a", Level on "a" and Glow on "b". A page
// repaints only if both object and parameter match, so counters that stay put matter as much as
// those that rise.
TEST_F(KeyEditorWindowsTest, ParameterChangesRepaintOnlyTheirPages) {
    tint.DeleteAllPoints();
    tl->OpenKeyEditor(A(), &tint);
    tl->OpenKeyEditor(A(), &level);
    tl->OpenKeyEditor(B(), &glow);
    tl->OnParametersChanged(A(), {&level});
    EXPECT_EQ(made[0]->repaints, 0);
    EXPECT_EQ(made[1]->repaints, 1);
    EXPECT_EQ(made[2]->repaints, 0);
    // Another object's parameter of the same name is not the page's.
    tl->OnParametersChanged(B(), {&tint});
    EXPECT_EQ(made[0]->repaints, 0);
    // The scene's container tells the timeline, which tells the key editor.
    Container()->OnParametersChanged(A(), {&level});
    EXPECT_EQ(made[1]->repaints, 2);
}

TEST_F(KeyEditorWindowsTest, RemovedParametersLeaveTheWindowsAndEmptyOnesClose) {
    tint.DeleteAllPoints();
    tl->OpenKeyEditor(A(), &tint);
    // The first window offers only tint, so the removal empties its list and it closes. The second
    // still lists all three, loses tint, keeps level as current and is repainted once.
    made[0]->list = {&tint};
    tl->OpenKeyEditor(A(), &level);
    tl->RemoveObjectFromKeyEditors(&tint);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Scene", "Level"}));
    EXPECT_EQ(made[1]->repaints, 1);
    EXPECT_EQ(made[1]->parameter, &level);
}

TEST_F(KeyEditorWindowsTest, CommandsReachTheShownPageOrAreDisabledWithout) {
    const UINT forwarded[] = {qc::ui::ID_CURVES_PARAMETERS,
                              qc::ui::ID_EDIT_PARAMETER_FIRST,
                              35570,
                              qc::ui::ID_SHOW_PARAMETER_FIRST,
                              35590,
                              35591,
                              qc::ui::ID_KEY_EDITOR_CAPTION,
                              qc::ui::ID_KEYS_POINT_PROPERTIES,
                              qc::ui::ID_KEYS_USE_0_NEXT_POINTS,
                              qc::ui::ID_KEYS_USE_2_PREV_POINTS};
    // Without a page: only the tab menu and the caption toggle.
    for (UINT id : forwarded)
        EXPECT_EQ(Enabled(*ke, id),
                  id == qc::ui::ID_CURVES_PARAMETERS || id == qc::ui::ID_KEY_EDITOR_CAPTION)
            << id;
    int toggles = 0;
    ke->OnTogglePaneCaption = [&] { ++toggles; };
    std::vector<UINT> menus;
    ke->OnTrackKeyEditorMenu = [&](UINT menu) {
        menus.push_back(menu);
        return 0u;
    };
    ke->SendMessage(WM_COMMAND, MAKEWPARAM(22141, 0), 0);
    ke->SendMessage(WM_COMMAND, MAKEWPARAM(35550, 0), 0);
    ke->SendMessage(WM_COMMAND, MAKEWPARAM(35560, 0), 0);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(menus, std::vector<UINT>{267});
    // A right click on the tab row opens the same menu.
    Tabs().SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(menus, (std::vector<UINT>{267, 267}));
    // With a page every id reaches it, from either manager's window.
    tl->OpenKeyEditor(A(), &level);
    // Odd ids go to the key editor's window and even ones to the timeline's, so both routes are
    // covered. SendMessage returns after handling, which keeps the recorded ids in the order of
    // the array.
    for (UINT id : forwarded)
        (id % 2 ? ke : tl)->SendMessage(WM_COMMAND, MAKEWPARAM(int(id), 0), 0);
    EXPECT_EQ(made[0]->ran, std::vector<unsigned>(std::begin(forwarded), std::end(forwarded)));
    // The caption id was in the array too, yet the count is still one: with a page shown the page
    // takes it and the pane's caption is left alone.
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(Enabled(*tl, 7121));
    EXPECT_FALSE(Enabled(*ke, 7120));
    // The recording window accepts whatever id it gets, so this false comes from the manager,
    // which turns the id away itself.
    EXPECT_FALSE(ke->OnKeyEditorCommand(7220));
    // The "Scene" tab shows no page.
    Tabs().SetCurSel(0);
    EXPECT_EQ(ke->GetKeyEditorPage(), nullptr);
    EXPECT_FALSE(Enabled(*ke, 7121));
    // While the scene plays everything is disabled.
    Tabs().SetCurSel(1);
    scene.playing = true;
    EXPECT_FALSE(Enabled(*ke, 35550));
    EXPECT_FALSE(Enabled(*ke, 7121));
}

// Status prompts and the quick-styles gallery's choice go on to the main window.
class RecordingMain : public Wnd {
public:
    std::vector<UINT> messages;
    std::vector<UINT> notices;

protected:
    // Only notes the message and passes it on, so default handling still runs. For WM_NOTIFY the
    // LPARAM points to the header, and the control's id is read from there.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_SETMESSAGESTRING || msg == 0x0375)
            messages.push_back(msg);
        if (msg == WM_NOTIFY)
            notices.push_back(UINT(reinterpret_cast<NMHDR*>(l)->idFrom));
        return Wnd::WindowProc(msg, w, l);
    }
};

TEST_F(KeyEditorWindowsTest, PromptsAndQuickStylesReachTheMainWindow) {
    RecordingMain main;
    ASSERT_TRUE(main.CreateEx(0, "Panel", "", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
    // The main window is a global pointer and main a local object, so the former one is put back
    // before main goes out of scope.
    Wnd* kept = App::Get()->m_pMainWnd;
    App::Get()->m_pMainWnd = &main;
    ke->SendMessage(WM_SETMESSAGESTRING, 22141, 0);
    tl->SendMessage(0x0375, 0, 0);
    NMHDR styles{};
    styles.idFrom = 22260;
    styles.code = wk::CBN_EXECUTE;
    ke->SendMessage(WM_NOTIFY, 22260, reinterpret_cast<LPARAM>(&styles));
    // Same notification code, neighbouring id: only 22260 may arrive, so the id is what decides
    // between the two.
    NMHDR other{};
    other.idFrom = 22261;
    other.code = wk::CBN_EXECUTE;
    ke->SendMessage(WM_NOTIFY, 22261, reinterpret_cast<LPARAM>(&other));
    App::Get()->m_pMainWnd = kept;
    EXPECT_EQ(main.messages, (std::vector<UINT>{WM_SETMESSAGESTRING, 0x0375}));
    EXPECT_EQ(main.notices, std::vector<UINT>{22260});
    main.DestroyWindow();
}

// No tab of either row is clicked while the editor is busy, the scene plays or a project is
// built; otherwise a click selects it.
TEST_F(KeyEditorWindowsTest, TabClicksWaitForPlayingBuildingAndBusy) {
    tl->OpenKeyEditor(A(), &tint);
    ASSERT_EQ(Tabs().GetItemCount(), 2);
    // One round for each reason alone: 0 playing, 1 building, 2 busy. With all three set at once,
    // a single working check would hide two that fail.
    for (int blocked : {0, 1, 2}) {
        SCOPED_TRACE(blocked);
        scene.playing = blocked == 0;
        scene.building = blocked == 1;
        scene.busy = blocked == 2;
        const int before = Tabs().GetCurSel();
        Tabs().ClickItem(1 - before);
        EXPECT_EQ(Tabs().GetCurSel(), before);
    }
    scene.playing = scene.building = scene.busy = false;
    const int before = Tabs().GetCurSel();
    Tabs().ClickItem(1 - before);
    EXPECT_EQ(Tabs().GetCurSel(), 1 - before);
}

// A key-editor tab keeps its own tooltip until its object is renamed; then the tooltip names the
// object as it is called now.
TEST_F(KeyEditorWindowsTest, RenamedObjectsTabTooltipShowsTheNewName) {
    tl->OpenKeyEditor(A(), &tint);
    ASSERT_EQ(made.size(), 1u);
    TabItem* tab = ke->GetKeyEditorTab(made[0]);
    ASSERT_NE(tab, nullptr);
    tab->SetTooltip("own tooltip");
    made[0]->remembered = A()->GetTitle();
    EXPECT_EQ(Tabs().TooltipOf(tab), "own tooltip");
    // A window that keeps no title: the tab's own.
    made[0]->remembered.reset();
    A()->SetTitle("renamed");
    EXPECT_EQ(Tabs().TooltipOf(tab), "own tooltip");
    // Now the window remembers "a" while the object is called "renamed"; the difference is what
    // makes the row build a new tooltip with the object and the parameter.
    made[0]->remembered = "a";
    const std::string tip = Tabs().TooltipOf(tab);
    EXPECT_NE(tip.find("\"renamed\""), std::string::npos) << tip;
    EXPECT_NE(tip.find("Tint"), std::string::npos) << tip;
    // The Scene tab of the row is the row's own.
    EXPECT_EQ(Tabs().TooltipOf(Tabs().GetItem(0)), Tabs().GetItem(0)->GetTooltip().empty()
                                                       ? Tabs().GetItem(0)->GetCaption()
                                                       : Tabs().GetItem(0)->GetTooltip());
}

// The page of the selected tab answers for its own parameter only.
TEST_F(KeyEditorWindowsTest, PageForAParameterIsTheSelectedTabsWhenItEditsIt) {
    EXPECT_EQ(tl->GetKeyEditorPageFor(&tint), nullptr);
    tl->OpenKeyEditor(A(), &level);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(tl->GetKeyEditorPageFor(&level), made[0]->GetPage());
    EXPECT_EQ(ke->GetKeyEditorPageFor(&level), made[0]->GetPage());
    EXPECT_EQ(tl->GetKeyEditorPageFor(&tint), nullptr);
    EXPECT_EQ(tl->GetKeyEditorPageFor(nullptr), nullptr);
    Tabs().SetCurSel(0);
    EXPECT_EQ(tl->GetKeyEditorPageFor(&level), nullptr);
}

// With a key-editor page shown and the status bar hidden the panes keep what the page wrote;
// with the bar shown the timeline writes them.
TEST_F(KeyEditorWindowsTest, HiddenStatusBarKeepsThePanesOfAShownPage) {
    class Main : public IMainWindowPort {
    public:
        bool shown = false;
        // Keeps the last text per pane. A pane that was never written has no entry, so count()
        // tells "not written" from "written with empty text".
        std::map<int, std::string> panes;
        void SetStatusPaneText(int pane, const std::string& text) override { panes[pane] = text; }
        bool IsStatusBarShown() const override { return shown; }
    } main;
    tl->SetMainPort(&main);
    tl->UpdatePlaybackPosition(true, 25, true);
    EXPECT_EQ(main.panes.count(2), 1u) << "no page shown: written";
    main.panes.clear();
    tl->OpenKeyEditor(A(), &tint);
    ASSERT_NE(tl->GetKeyEditorPage(), nullptr);
    tl->UpdatePlaybackPosition(true, 25, true);
    tl->UpdateWorkAreaPanes();
    EXPECT_TRUE(main.panes.empty());
    main.shown = true;
    tl->UpdatePlaybackPosition(true, 25, true);
    EXPECT_EQ(main.panes.count(2), 1u);
    EXPECT_EQ(main.panes.count(4), 1u);
    // The port is a local object and the managers live until TearDown, so the pointer is withdrawn
    // before the object goes.
    tl->SetMainPort(nullptr);
}

// The first tab shows the welcome page; a parameter's tab hides it. The key editor counts in the
// timeline's time codes.
TEST_F(KeyEditorWindowsTest, WelcomePageStandsForTheFirstTab) {
    qc::ui::CKeyEditorWelcomePane* welcome = ke->GetWelcomePane();
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->GetOwner(), ke.get());
    // Reads the window's own style bit, which says whether it was shown or hidden itself, whatever
    // the state of its parents.
    EXPECT_TRUE(welcome->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(tl->GetWelcomePane(), nullptr);
    tl->OpenKeyEditor(A(), &tint);
    EXPECT_FALSE(welcome->GetStyle() & WS_VISIBLE);
    Tabs().SetCurSel(0);
    EXPECT_TRUE(welcome->GetStyle() & WS_VISIBLE);
    RECT r{}, c{};
    ke->GetClientRect(&c);
    r = welcome->GetRectInParent();
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.right, c.right);
    EXPECT_GT(r.top, c.top);
    EXPECT_EQ(ke->GetFormat().mode, tl->GetFormat().mode);
    EXPECT_EQ(ke->GetFormat().frameRate, tl->GetFormat().frameRate);
}

} // namespace
