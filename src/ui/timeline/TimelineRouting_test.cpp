// The timeline window's routing on the headless backend: every command it hands on reaches the
// canvas editor, the scene window, the editor context or the key-editor page with the same id,
// and its state is that partner's rule while the timeline may edit, else disabled; the cutting
// commands, the cursor-to-block commands and the movement-map rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SceneFixture.h"
#include "TestEnvironment.h"
#include "base/langstrings/ProgramStringSource.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timeline/TimelineManagerPair.h"

namespace {

using namespace qc::timeline;
using namespace wk;
namespace fs = std::filesystem;

// Every partner writes what reached it as "<partner> <id>" into one list.
using Calls = std::vector<std::string>;
std::string Call(const char* partner, unsigned id) {
    return std::string(partner) + " " + std::to_string(id);
}

class MainFake : public IMainWindowPort {
public:
    std::vector<unsigned> messages;
    INT_PTR MessageBoxId(unsigned id, unsigned) override {
        messages.push_back(id);
        return 1;
    }
};

class SceneFake : public ISceneWindowPort {
public:
    explicit SceneFake(Calls& calls) : calls(calls) {}
    Calls& calls;
    bool playing = false, building = false, busy = false;
    // Whether there is a canvas editor, and what its rules answer.
    bool canvas = true, canvasEnables = true;
    std::vector<unsigned> asked;
    bool IsPlaying() const override { return playing; }
    bool IsBuilding() const override { return building; }
    bool IsBusy() const override { return busy; }
    bool HasMediaPlayer() const override { return true; }
    void LayerOrAlignCommand(unsigned id) override { calls.push_back(Call("scene", id)); }
    void SceneCommand(unsigned id) override { calls.push_back(Call("scene", id)); }
    void Undo() override { calls.push_back(Call("scene", 22060)); }
    void Redo() override { calls.push_back(Call("scene", 22061)); }
    void CanvasCommand(unsigned id) override { calls.push_back(Call("canvas", id)); }
    bool UpdateCanvasCommand(CmdUI* ui) override {
        asked.push_back(ui->m_nID);
        if (!canvas)
            return false;
        ui->Enable(canvasEnables);
        return true;
    }
};

class CuttingFake : public IEditorCuttingPort {
public:
    explicit CuttingFake(Calls& calls) : calls(calls) {}
    Calls& calls;
    void RunCuttingCommand(unsigned id) override { calls.push_back(Call("context", id)); }
    void SplitAtCursor() override { calls.push_back(Call("context", 24605)); }
    void CreateScreenshot() override { calls.push_back(Call("context", 22069)); }
};

class OpsFake : public qc::editor::IEditorOperations {
public:
    explicit OpsFake(Calls& calls) : calls(calls) {}
    Calls& calls;
    void OnObjectCommand(unsigned id) override { calls.push_back(Call("context", id)); }
    void BuildSelectionProject(int) override { calls.push_back(Call("context", 22024)); }
    void PreviewInSources(CBaseObject*) override { calls.push_back(Call("context", 22025)); }
    void RevealSelectedResources() override { calls.push_back(Call("context", 22026)); }
    void ShowSelectedSourceFiles() override { calls.push_back(Call("context", 22028)); }
};

class PageFake : public IKeyEditorPage {
public:
    explicit PageFake(Calls& calls) : calls(calls) {}
    Calls& calls;
    bool enabled = true;
    int origin = 0;
    std::optional<std::pair<int, int>> workArea;
    int GetCursor() const override { return 0; }
    void SetCursor(int) override {}
    int GetTimeOrigin() const override { return origin; }
    std::optional<std::pair<int, int>> GetPageWorkArea() const override { return workArea; }
    bool RunPageCommand(unsigned id) override {
        calls.push_back(Call("page", id));
        return true;
    }
    bool IsPageCommandEnabled(unsigned) override { return enabled; }
};

// How a command's state is decided.
enum class Rule {
    Canvas,    // the canvas editor's rule under the edit guard
    Page,      // the page's rule under the edit guard
    Guard,     // the edit guard alone
    Selection, // the cutting commands: the guard and a selected block
    OpenLevel, // not while playing or building, else the canvas editor's rule
    Kit,       // not the window's to decide
};

struct Routed {
    UINT first, last;
    // The partner that gets the command (null: the window itself, or no command).
    const char* partner;
    Rule rule;
};

// Every range the window routes, with its partner and its state rule.
const Routed kRouted[] = {
    {22001, 22002, "scene", Rule::Canvas},      {22073, 22082, "scene", Rule::Canvas},
    {22097, 22098, "scene", Rule::Canvas},      {22105, 22106, "scene", Rule::Canvas},
    {22108, 22109, "scene", Rule::Canvas},      {22003, 22003, nullptr, Rule::Canvas},
    {22024, 22026, "context", Rule::Canvas},    {22027, 22027, "canvas", Rule::Canvas},
    {22028, 22028, "context", Rule::Canvas},    {22060, 22061, "scene", Rule::Canvas},
    {22062, 22066, "canvas", Rule::Canvas},     {22067, 22068, nullptr, Rule::Canvas},
    {22069, 22069, "context", Rule::Kit},       {22083, 22084, "scene", Rule::Canvas},
    {24500, 24501, "scene", Rule::Canvas},      {24602, 24603, "canvas", Rule::Canvas},
    {24606, 24607, "canvas", Rule::Canvas},     {24612, 24612, "canvas", Rule::Canvas},
    {26050, 26050, "canvas", Rule::Canvas},     {26224, 26224, "canvas", Rule::Canvas},
    {26226, 26228, "canvas", Rule::Canvas},     {35592, 35593, "canvas", Rule::Canvas},
    {35660, 35660, "canvas", Rule::Canvas},     {35704, 35707, "canvas", Rule::Canvas},
    {35759, 35759, "canvas", Rule::Canvas},     {24604, 24605, "context", Rule::Selection},
    {24609, 24611, "context", Rule::Selection}, {34983, 34983, "canvas", Rule::Canvas},
    {34984, 34985, nullptr, Rule::Canvas},      {34986, 34999, nullptr, Rule::Guard},
    {35000, 35000, "canvas", Rule::Guard},      {35001, 35007, nullptr, Rule::Guard},
    {35025, 35039, "context", Rule::Canvas},    {35040, 35059, "context", Rule::Canvas},
    {35060, 35069, "context", Rule::Canvas},    {35070, 35084, "context", Rule::Canvas},
    {35090, 35102, "context", Rule::Canvas},    {35200, 35219, "context", Rule::Canvas},
    {35250, 35253, "context", Rule::Canvas},    {35300, 35301, "context", Rule::Canvas},
    {35350, 35358, "context", Rule::Canvas},    {35400, 35403, "context", Rule::Canvas},
    {35476, 35505, "context", Rule::Canvas},    {35534, 35534, "canvas", Rule::OpenLevel},
    {35697, 35697, "canvas", Rule::Kit},        {22260, 22260, nullptr, Rule::Canvas},
    {7209, 7210, "page", Rule::Page},           {7212, 7213, "page", Rule::Page},
    {7220, 7232, "page", Rule::Page},           {7234, 7234, "page", Rule::Page},
    {7240, 7249, "page", Rule::Page},           {22399, 22400, "page", Rule::Page},
};

class TimelineRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        qc::base::CLanguageManager::Instance().SetStringSource(&strings);
        fs::create_directories(user / "Shortcuts");
        fs::remove(user / "Shortcuts" / "Default.xml");
        qc::settings::GetAppParams().AppDataPath = user.string() + "/";
        qc::settings::GetAppParams().UsedShortcuts.clear();
        qc::ui::SetShortcutsProgramFolder((user / "program").string());
        RegisterFixtureKinds();
        std::string error;
        auto built = BuildSceneFixture(R"({"frameRate": 25, "width": 320, "height": 240,
            "frames": 100, "layers": [{"title": "Layer 1", "objects": [
            {"id": "a", "title": "a", "start": 0, "duration": 40},
            {"id": "b", "title": "b", "start": 60, "duration": 40}]}]})",
                                       {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 500},
                                    nullptr, 0));
        auto source = [this] {
            TimelineModel m;
            m.project = fixture.project.Get();
            m.scene = fixture.scene;
            m.moveMapMode = moveMap;
            return m;
        };
        timeline_test::MakeManagerPair(tl, ke, source);
        for (CTimeLineManager* m : {tl.get(), ke.get()}) {
            m->SetScenePort(&scene);
            m->SetMainPort(&main);
        }
        tl->SetCuttingPort(&cutting);
        ASSERT_TRUE(tl->CreateManager(&parent));
        ASSERT_TRUE(ke->CreateManager(&parent));
        tl->MoveWindow(RECT{0, 0, 1100, 400}, TRUE);
        h.Pump();
        tl->RebuildTimeline();
        tl->GetTrackControl().SetViewPort(0, 100);
        h.Pump();
        auto& ctx = qc::editor::GetEditorContext();
        savedOps = ctx.Operations;
        ctx.Operations = &ops;
    }
    void TearDown() override {
        qc::editor::GetEditorContext().Operations = savedOps;
        for (auto* m : {tl.get(), ke.get()})
            if (m && m->GetSafeHwnd())
                m->DestroyWindow();
        tl.reset();
        ke.reset();
        qc::ui::SetShortcutsProgramFolder({});
        qc::base::CLanguageManager::Instance().SetStringSource(nullptr);
    }
    CBaseObject* Obj(const std::string& title) {
        CObjectsContainer* c = fixture.scene->GetContainer();
        for (int i = 0; i < c->GetSize(); ++i)
            if (CBaseObject* o = c->GetObjectAt(i); o && o->GetTitle() == title)
                return o;
        return nullptr;
    }
    void Select(std::initializer_list<const char*> titles) {
        TrackSelectedBlocks* selected = tl->GetTrackControl().GetSelectedBlocks();
        selected->RemoveAll();
        for (const char* t : titles)
            selected->Add(tl->FindTrackBlock(Obj(t)));
    }
    CmdUIState Update(UINT id) {
        CmdUIState ui;
        ui.m_nID = id;
        ui.DoUpdate(tl.get(), FALSE);
        return ui;
    }

    test::Harness h;
    qc::base::CProgramStringSource strings;
    fs::path user = qc::test::TestRoot() / "routing-data";
    Wnd parent;
    Calls calls;
    SceneFake scene{calls};
    CuttingFake cutting{calls};
    OpsFake ops{calls};
    PageFake page{calls};
    MainFake main;
    qc::editor::IEditorOperations* savedOps = nullptr;
    bool moveMap = false;
    SceneFixture fixture;
    std::unique_ptr<CTimeLineManager> tl, ke;
};

// Each routed id reaches its partner with the same id; its state is the partner's (or the
// window's) while the timeline may edit and disabled while the scene plays, a project is built
// or the editor is busy, or when the partner is missing.
TEST_F(TimelineRoutingTest, EveryRoutedCommandReachesItsPartnerAndFollowsTheEditGuard) {
    ke->SetSelectedKeyEditorPage(&page);
    Select({"a"});
    for (const Routed& r : kRouted)
        for (UINT id = r.first; id <= r.last; ++id) {
            calls.clear();
            // (35007 opens the cursor-position dialog.)
            if (id != qc::ui::ID_CURSOR_POSITION)
                tl->SendMessage(WM_COMMAND, id, 0);
            // The Delete key is the canvas editor's delete.
            if (r.partner)
                EXPECT_EQ(calls,
                          Calls{Call(r.partner, id == qc::ui::ID_TIMELINE_DELETE ? 22065 : id)})
                    << id;
            else
                EXPECT_TRUE(calls.empty()) << id << " " << (calls.empty() ? "" : calls[0]);
            Select({"a"});
            if (r.rule == Rule::Kit)
                continue;

            scene.asked.clear();
            EXPECT_TRUE(Update(id).enabled) << id;
            const bool canvasRule = r.rule == Rule::Canvas || r.rule == Rule::OpenLevel;
            if (canvasRule) {
                // The canvas editor is asked about the same id and decides.
                EXPECT_EQ(scene.asked, std::vector<unsigned>{id}) << id;
                scene.canvasEnables = false;
                EXPECT_FALSE(Update(id).enabled) << id;
                scene.canvasEnables = true;
                scene.canvas = false;
                EXPECT_FALSE(Update(id).enabled) << "no canvas editor " << id;
                scene.canvas = true;
            }
            if (r.rule == Rule::Page) {
                page.enabled = false;
                EXPECT_FALSE(Update(id).enabled) << id;
                page.enabled = true;
            }
            for (bool* flag : {&scene.playing, &scene.building, &scene.busy}) {
                *flag = true;
                // Opening a level waits only for playing and building.
                const bool want = r.rule == Rule::OpenLevel && flag == &scene.busy;
                EXPECT_EQ(Update(id).enabled, want) << id
                                                    << (flag == &scene.playing    ? " playing"
                                                        : flag == &scene.building ? " building"
                                                                                  : " busy");
                *flag = false;
            }
        }
    // Without a page the page's commands are disabled and go nowhere.
    ke->SetSelectedKeyEditorPage(nullptr);
    calls.clear();
    for (UINT id : {7209u, qc::ui::ID_KEYS_MODE_LINEAR, qc::ui::ID_CURVE_TEMPLATES,
                    qc::ui::ID_KEY_TEMPLATES}) {
        tl->SendMessage(WM_COMMAND, id, 0);
        EXPECT_FALSE(Update(id).enabled) << id;
    }
    // Ids between the ranges reach no partner.
    for (UINT id : {22029u, qc::ui::ID_EDITOR_ADDOBJECT, 24502u, qc::ui::ID_MORETOOLS, 35085u,
                    35103u, 35254u, 35506u})
        tl->SendMessage(WM_COMMAND, id, 0);
    EXPECT_TRUE(calls.empty()) << calls.front();
}

// The cutting commands want a selected block: without one each shows message 24050, is disabled
// and nothing is cut.
TEST_F(TimelineRoutingTest, CuttingWithoutASelectedBlockShowsTheMessageAndChangesNothing) {
    Select({});
    const int undo = fixture.scene->GetContainer()->GetUndoCount();
    for (UINT id : {qc::ui::ID_CUTTING, qc::ui::ID_SPLITTING, qc::ui::ID_CUTTING_START,
                    qc::ui::ID_CUTTING_END, qc::ui::ID_CUT_OUT_CONTENT}) {
        main.messages.clear();
        tl->SendMessage(WM_COMMAND, id, 0);
        EXPECT_EQ(main.messages, std::vector<unsigned>{24050}) << id;
        EXPECT_FALSE(Update(id).enabled) << id;
    }
    EXPECT_TRUE(calls.empty());
    // The program's editor context, with nothing selected, changes nothing either.
    tl->SetCuttingPort(nullptr);
    tl->SendMessage(WM_COMMAND, 24604, 0);
    EXPECT_EQ(Obj("a")->GetDuration(), 40);
    EXPECT_EQ(Obj("b")->GetDuration(), 40);
    EXPECT_EQ(fixture.scene->GetContainer()->GetUndoCount(), undo);
}

// In a movement-map project the block-moving and cutting commands and the proxy switch are
// disabled; the other bar commands keep their states.
TEST_F(TimelineRoutingTest, MovementMapProjectsDisableTheBlockAndCuttingCommands) {
    Select({"a", "b"});
    const UINT blocks[] = {qc::ui::ID_TIMELINE_MOVE_BLOCKS,
                           qc::ui::ID_TIMELINE_ALIGN_BLOCKS,
                           qc::ui::ID_TIMELINE_SET_BLOCKS_ORDER,
                           qc::ui::ID_TIMELINE_SET_ORDER_WITH_OFFSET,
                           qc::ui::ID_CUTTING,
                           qc::ui::ID_SPLITTING,
                           qc::ui::ID_CUTTING_START,
                           qc::ui::ID_CUTTING_END,
                           qc::ui::ID_CUT_OUT_CONTENT,
                           qc::ui::ID_TIMELINE_SHOW_PROXY};
    for (UINT id : blocks)
        EXPECT_TRUE(Update(id).enabled) << id;
    moveMap = true;
    for (UINT id : blocks)
        EXPECT_FALSE(Update(id).enabled) << id;
    EXPECT_FALSE(Update(35534).enabled);
    for (UINT id : {qc::ui::ID_TIMELINE_PREVIOUS_KEYFRAME, qc::ui::ID_TIMELINE_START_WORK_AREA,
                    qc::ui::ID_TIMELINE_LOCK_AREA, qc::ui::ID_CURSOR_TO_END})
        EXPECT_TRUE(Update(id).enabled) << id;
}

// The split button's pop-up is the cutting menu, filled once.
TEST_F(TimelineRoutingTest, TheCuttingButtonGetsItsMenu) {
    CommandBar* bar = tl->GetCommandBars()->FindBar(7030);
    ASSERT_TRUE(bar);
    BarControl* button = bar->FindControl(24604);
    ASSERT_TRUE(button);
    tl->UpdateBarControls();
    tl->UpdateBarControls();
    CommandBar* popup = button->GetCommandBar();
    ASSERT_TRUE(popup);
    std::vector<UINT> ids;
    for (int i = 0; i < popup->GetControlCount(); ++i)
        ids.push_back(popup->GetControl(i)->GetID());
    EXPECT_EQ(ids, (std::vector<UINT>{24604, 24611, 24609, 24610}));
}

// Alt+[ and Alt+] put the cursor at the one selected block's start and end at once and scroll it
// into view; with no block or two blocks selected nothing moves.
TEST_F(TimelineRoutingTest, CursorToBlockStartAndEndNeedExactlyOneBlock) {
    CMyTrackControl& t = tl->GetTrackControl();
    CObjectsContainer* c = fixture.scene->GetContainer();
    tl->SetViewPort(0, 30, true, true);
    Select({"b"});
    t.SetFocus();
    h.Key(0xDD, {VK_MENU});
    EXPECT_EQ(t.GetTimeLinePosition(), 100);
    EXPECT_EQ(c->GetCurrentTime(), 100);
    EXPECT_LE(t.GetViewPortMin(), 100);
    EXPECT_GE(t.GetViewPortMax(), 100);
    h.Key(0xDB, {VK_MENU});
    EXPECT_EQ(t.GetTimeLinePosition(), 60);
    EXPECT_EQ(c->GetCurrentTime(), 60);
    for (auto selection : {std::vector<const char*>{}, std::vector<const char*>{"a", "b"}}) {
        TrackSelectedBlocks* selected = t.GetSelectedBlocks();
        selected->RemoveAll();
        for (const char* title : selection)
            selected->Add(tl->FindTrackBlock(Obj(title)));
        tl->SendMessage(WM_COMMAND, 34985, 0);
        tl->SendMessage(WM_COMMAND, 34984, 0);
        EXPECT_EQ(t.GetTimeLinePosition(), 60) << selection.size();
    }
}

} // namespace

namespace {

// "Synch with key editor": the work area becomes the shown page's, from page to level frames;
// without a page nothing changes.
TEST_F(TimelineRoutingTest, TheKeyEditorsWorkAreaBecomesTheTimelines) {
    CMyTrackControl& t = tl->GetTrackControl();
    t.SetWorkArea(0, 10);
    tl->SetWorkArea(0, 10, false);
    tl->SendMessage(WM_COMMAND, 34767, 0);
    EXPECT_EQ(t.GetWorkAreaMax(), 10);
    EXPECT_FALSE(Update(34767).enabled);
    page.origin = 20;
    page.workArea = std::pair{10, 30};
    ke->SetSelectedKeyEditorPage(&page);
    EXPECT_TRUE(Update(34767).enabled);
    tl->SendMessage(WM_COMMAND, 34767, 0);
    EXPECT_EQ(t.GetWorkAreaMin(), 30);
    EXPECT_EQ(t.GetWorkAreaMax(), 50);
    EXPECT_EQ(tl->GetSavedWorkArea(), (std::pair{30, 50}));
    scene.playing = true;
    EXPECT_FALSE(Update(34767).enabled);
}

} // namespace
