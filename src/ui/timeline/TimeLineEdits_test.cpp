// The timeline's edits from the tracks on the headless backend over real scenes: drags written
// back to the objects with one undo step, temporary layers, marker drags, the scene-end marker,
// the deferred write-back timers and the block commands.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>

#include "SceneFixture.h"
#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/ObjectTimeSignals.h"
#include "objects/shapes/FreeShapeObject.h"
#include "platform/win/Log.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/dialogs/MarkerSettingsDlg.h"
#include "ui/dialogs/OrderSettings.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/CompositionMenu.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackMarker.h"
#include "ui/timelinecore/WaveformMenu.h"

namespace {

using namespace qc::timeline;
using wk::test::Harness;
using namespace wk;

class MainFake : public IMainWindowPort {
public:
    std::vector<unsigned> messages;
    std::map<std::string, INT_PTR> keyAnswers;
    std::vector<std::string> keys;
    std::vector<unsigned> keyFlags;
    INT_PTR MessageBoxId(unsigned id, unsigned) override {
        messages.push_back(id);
        return 1;
    }
    INT_PTR MessageKey(const char* key, unsigned flags) override {
        keys.push_back(key);
        keyFlags.push_back(flags);
        return keyAnswers.count(key) ? keyAnswers[key] : 1;
    }
};

class SceneFake : public ISceneWindowPort {
public:
    int undoSteps = 0;
    std::vector<std::vector<std::string>> added;
    void PushUndo(CObjectsContainer* c, const std::optional<CUndoInfo>& d) override {
        ++undoSteps;
        ISceneWindowPort::PushUndo(c, d);
    }
    std::function<void(CBaseObject*)> onChanged;
    void ObjectChanged(CBaseObject* o, bool) override {
        if (onChanged)
            onChanged(o);
    }
    std::vector<std::optional<int>> addedAt;
    std::vector<int> addedLayers;
    void AddFilesToScene(const std::vector<std::string>& files, int layer,
                         std::optional<int> frame) override {
        added.push_back(files);
        addedAt.push_back(frame);
        addedLayers.push_back(layer);
    }
    std::vector<std::vector<std::string>> wizards;
    void ShowFileWizard(const std::vector<std::string>& files) override {
        wizards.push_back(files);
    }
    std::vector<std::string> passed;
    void LayerOrAlignCommand(unsigned id) override {
        passed.push_back("layer " + std::to_string(id));
    }
    void Redo() override { passed.push_back("redo"); }
    void CanvasCommand(unsigned id) override { passed.push_back("canvas " + std::to_string(id)); }
    struct Menu {
        unsigned id;
        qc::ui::CommandRegistry rows;
        bool Offers(unsigned command) const {
            return rows.Offers(command, qc::ui::CommandWindow::Timeline);
        }
    };
    std::vector<Menu> menus;
    bool draggedItems = false;
    std::vector<int> itemDrops;
    bool HasDraggedItems() const override { return draggedItems; }
    std::vector<std::optional<int>> itemDropsAt;
    void DropDraggedItems(int, int, int layer, std::optional<int> frame) override {
        itemDrops.push_back(layer);
        itemDropsAt.push_back(frame);
    }
    void ShowObjectMenu(unsigned id, int, int, const qc::ui::CommandRegistry& rows) override {
        menus.push_back({id, rows});
    }
};

// Layer 1: A [0,50) and B [60,110); layer 2: C [0,50).
constexpr const char* kScene = R"({"frameRate": 25, "frames": 200, "layers": [
    {"title": "Layer 1", "objects": [{"id": "A", "title": "A", "start": 0, "duration": 50},
                                     {"id": "B", "title": "B", "start": 60, "duration": 50}]},
    {"title": "Layer 2", "objects": [{"id": "C", "title": "C", "start": 0, "duration": 50}]}]})";

class TimeLineEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        RegisterFixtureKinds();
        auto& p = qc::settings::GetAppParams();
        saved = p;
        p.TimelineLayerOrder = 1;
        p.AddTempLayersWhileDragging = 1;
        p.DelLayerIfAllObjectsDeleted = 1;
        p.CalcDelayDragTMB = 250;
        p.CalcDelayDropTMB = 250;
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1300, 500},
                                    nullptr, 0));
    }
    void TearDown() override {
        if (tl && tl->GetSafeHwnd())
            tl->DestroyWindow();
        tl.reset();
        qc::settings::GetAppParams() = saved;
    }
    void Make(const char* json = kScene) {
        std::string error;
        auto built = BuildSceneFixture(json, {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        tl = std::make_unique<CTimeLineManager>(true);
        tl->SetModelSource([this] {
            TimelineModel m;
            m.project = fixture.project.Get();
            m.scene = fixture.scene;
            return m;
        });
        tl->SetScenePort(&scene);
        tl->SetMainPort(&main);
        // Each marker command is a press of its own, a second after the one before.
        tl->SetMarkerClock([t = std::uint64_t(0)]() mutable { return t += 1000; });
        ASSERT_TRUE(tl->CreateManager(&parent));
        tl->MoveWindow(RECT{0, 0, 1200, 400}, TRUE);
        h.Pump();
        tl->RebuildTimeline();
        Track().SetViewPort(0, 200);
        h.Pump();
    }
    CObjectsContainer* Container() { return fixture.scene->GetContainer(); }
    CMyTrackControl& Track() { return tl->GetTrackControl(); }
    // Objects by title (undo puts fresh copies in place of the live ones).
    CBaseObject* Obj(const std::string& title) {
        for (int i = 0; i < Container()->GetSize(); ++i)
            if (CBaseObject* o = Container()->GetObjectAt(i); o && o->GetTitle() == title)
                return o;
        return nullptr;
    }
    CMyTrackBlock* Block(const std::string& title) {
        return dynamic_cast<CMyTrackBlock*>(tl->FindTrackBlock(Obj(title)));
    }
    int RowOf(const std::string& title) {
        auto* rows = Track().GetRows();
        for (int i = 0; i < rows->GetCount(); ++i) {
            auto* r = dynamic_cast<CMyReportRecord*>(rows->GetAt(i)->GetRecord());
            if (r && r->GetTrackItem() && r->GetTrackItem()->IndexOf(Block(title)) >= 0)
                return i;
        }
        return -1;
    }
    POINT At(const std::string& title, int frameOffset = 0) {
        CMyTrackBlock* b = Block(title);
        const RECT r = Track().GetRows()->GetAt(RowOf(title))->GetRect();
        return POINT{Track().PositionToTrack(b->GetPosition() + b->GetLength() / 2 + frameOffset),
                     (r.top + r.bottom) / 2};
    }
    int RowY(int row) {
        const RECT r = Track().GetRows()->GetAt(row)->GetRect();
        return (r.top + r.bottom) / 2;
    }
    int Px(int frames) { return Track().PositionToTrack(frames) - Track().PositionToTrack(0); }
    void Select(std::initializer_list<const char*> titles) {
        Track().GetSelectedBlocks()->RemoveAll();
        for (const char* t : titles)
            Track().GetSelectedBlocks()->Add(Block(t));
    }
    void Settle() {
        h.Advance(6000);
        h.Pump();
    }
    CLayerObject* LayerOf(const std::string& title) {
        return Container()->GetLayerOfObject(Obj(title));
    }
    int Layers() { return int(Container()->GetLayersCollection()->GetLayers().size()); }

    Harness h;
    wk::Wnd parent;
    SceneFixture fixture;
    SceneFake scene;
    MainFake main;
    std::unique_ptr<CTimeLineManager> tl;
    qc::settings::AppParams saved;
};

// Two blocks dragged in ten steps: one undo step, taken before anything moved, restores both
// objects; with and without the temporary layers.
TEST_F(TimeLineEditsTest, ADragOfTwoBlocksIsOneUndoStep) {
    for (int temp : {1, 0}) {
        SCOPED_TRACE(temp);
        qc::settings::GetAppParams().AddTempLayersWhileDragging = temp;
        Make();
        Select({"A", "B"});
        const int before = Container()->GetUndoCount();
        const POINT from = At("B");
        h.Drag(Track().m_hWnd, from, POINT{from.x + Px(5), from.y}, 10);
        Settle();
        EXPECT_EQ(Obj("A")->GetStartTime(), 5);
        EXPECT_EQ(Obj("B")->GetStartTime(), 65);
        EXPECT_EQ(Obj("B")->GetDuration(), 50);
        EXPECT_EQ(Obj("A")->GetRightMix(), 0);
        EXPECT_EQ(Container()->GetUndoCount(), before + 1);
        EXPECT_EQ(Layers(), 2);
        EXPECT_FALSE(tl->IsDragUndoRecorded());
        Container()->Undo();
        EXPECT_EQ(Obj("A")->GetStartTime(), 0);
        EXPECT_EQ(Obj("B")->GetStartTime(), 60);
        EXPECT_EQ(Obj("B")->GetDuration(), 50);
        tl->DestroyWindow();
    }
}

// A click on a block starts a drag that moves nothing: no undo step stays.
TEST_F(TimeLineEditsTest, AClickOnABlockRecordsNoStep) {
    Make();
    const int before = Container()->GetUndoCount();
    h.Click(Track().m_hWnd, At("B"));
    Settle();
    EXPECT_EQ(Container()->GetUndoCount(), before);
    EXPECT_TRUE(Track().GetSelectedBlocks()->Contains(Block("B")));
}

// A clip's opening transition right after another clip is its own: a click on the clip before
// and a drag of it keep it.
TEST_F(TimeLineEditsTest, ClicksAndDragsKeepAnOpeningTransitionOfItsOwn) {
    Make(R"({"frameRate": 25, "frames": 200, "layers": [{"title": "Layer 1", "objects": [
        {"id": "A", "title": "A", "start": 10, "duration": 50},
        {"id": "B", "title": "B", "start": 60, "duration": 50, "mixIn": 25}]}]})");
    h.Click(Track().m_hWnd, At("A"));
    Settle();
    EXPECT_EQ(Obj("B")->GetLeftMix(), 25);
    const POINT from = At("A");
    h.Drag(Track().m_hWnd, from, POINT{from.x - Px(5), from.y}, 5);
    Settle();
    EXPECT_EQ(Obj("A")->GetStartTime(), 5);
    EXPECT_EQ(Obj("A")->GetRightMix(), 0);
    EXPECT_EQ(Obj("B")->GetLeftMix(), 25);
}

// Trimming either edge of a clip keeps its own opening and closing transitions and the next
// clip's opening one (none of them is an overlap with a neighbour), as a split does; undo brings
// the old edges back. A clip alone on its row keeps its mixes too.
TEST_F(TimeLineEditsTest, TrimmingAnEdgeKeepsTheTransitionsOfItsOwn) {
    struct Case {
        const char* what;
        const char* scene;
        bool leftEdge;
        int frames; // dragged inwards
        int start, duration;
        const char* mixes; // "A-out B-in,B-out C-in"
    };
    constexpr const char* kRow = R"({"frameRate": 25, "frames": 300, "layers": [{"title": "L",
        "objects": [{"id": "A", "title": "A", "start": 0, "duration": 50},
        {"id": "B", "title": "B", "start": 60, "duration": 60, "mixIn": 25, "mixOut": 15},
        {"id": "C", "title": "C", "start": 130, "duration": 50, "mixIn": 15}]}]})";
    constexpr const char* kAlone = R"({"frameRate": 25, "frames": 300, "layers": [{"title": "L",
        "objects": [{"id": "B", "title": "B", "start": 60, "duration": 40, "mixIn": 25}]}]})";
    const Case cases[] = {
        {"the end of B between clips", kRow, false, 4, 60, 56, "0 25,15 15"},
        {"the start of B between clips", kRow, true, 4, 64, 56, "0 25,15 15"},
        {"the end of B alone", kAlone, false, 4, 60, 36, "- 25,0 -"},
        {"the start of B alone", kAlone, true, 4, 64, 36, "- 25,0 -"},
        // Shorter than a mix: it shrinks to the clip.
        {"B's end past its opening", kRow, false, 40, 60, 20, "0 20,15 15"},
        {"B alone shorter than its opening", kAlone, false, 20, 60, 20, "- 20,0 -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.scene);
        // B's closing and C's opening: two transitions of one length.
        if (auto* b = dynamic_cast<CDrawableObject*>(Obj("B")))
            b->GetMixBlock().RightName = "Dissolve";
        if (auto* next = dynamic_cast<CDrawableObject*>(Obj("C")))
            next->GetMixBlock().LeftName = "Cross fade";
        Select({"B"});
        const RECT r = Block("B")->GetRect();
        const int y = (r.top + r.bottom) / 2;
        const POINT from{c.leftEdge ? r.left + 1 : r.right - 2, y};
        const int dx = c.leftEdge ? Px(c.frames) : -Px(c.frames);
        auto mixes = [this] {
            auto side = [this](const char* title, bool in) {
                CBaseObject* o = Obj(title);
                return o ? std::to_string(in ? o->GetLeftMix() : o->GetRightMix())
                         : std::string("-");
            };
            return side("A", false) + " " + side("B", true) + "," + side("B", false) + " " +
                   side("C", true);
        };
        const std::string before = mixes();
        const int undo = Container()->GetUndoCount();
        h.Drag(Track().m_hWnd, from, POINT{from.x + dx, y}, 4);
        Settle();
        EXPECT_EQ(Obj("B")->GetStartTime(), c.start);
        EXPECT_EQ(Obj("B")->GetDuration(), c.duration);
        EXPECT_EQ(mixes(), c.mixes);
        EXPECT_EQ(Container()->GetUndoCount(), undo + 1);
        Container()->Undo();
        Settle();
        EXPECT_EQ(Obj("B")->GetStartTime(), 60);
        EXPECT_EQ(mixes(), before);
        tl->DestroyWindow();
    }
}

// Dropped on the other row: the object's id moves between the layer lists; the row it left keeps
// its other object, so no layer is added or removed.
TEST_F(TimeLineEditsTest, DroppingABlockOnAnotherRowMovesItsObjectsLayer) {
    Make();
    CLayerObject* layer1 = LayerOf("A");
    CLayerObject* layer2 = LayerOf("C");
    Select({"B"});
    const POINT from = At("B");
    const int target = RowOf("C");
    h.Drag(Track().m_hWnd, from, POINT{from.x, RowY(target)}, 6);
    Settle();
    EXPECT_EQ(LayerOf("B"), layer2);
    EXPECT_FALSE(layer1->HasObjectId(Obj("B")->GetObjectId()));
    EXPECT_EQ(Obj("B")->GetStartTime(), 60);
    EXPECT_EQ(Layers(), 2);
    EXPECT_EQ(Track().GetRecords()->GetCount(), 2);
}

// The last object dragged out of its layer: the layer goes with "DelLayerIfAllObjectsDeleted",
// but a layer the user made stays.
TEST_F(TimeLineEditsTest, DraggingTheLastObjectOutRemovesAnAutomaticLayer) {
    for (int manual : {0, 1}) {
        SCOPED_TRACE(manual);
        Make();
        LayerOf("C")->SetManualCreated(manual);
        Select({"C"});
        const POINT from = At("C");
        h.Drag(Track().m_hWnd, from, POINT{from.x + Px(130), RowY(RowOf("B"))}, 6);
        Settle();
        EXPECT_EQ(LayerOf("C"), LayerOf("A"));
        EXPECT_EQ(Layers(), manual ? 2 : 1);
        EXPECT_EQ(Track().GetRecords()->GetCount(), manual ? 2 : 1);
        tl->DestroyWindow();
    }
}

// A block dropped on the row the drag added keeps that layer; its name is the next automatic
// one, as if only that layer had been made.
TEST_F(TimeLineEditsTest, TemporaryLayerNamesContinueWithoutGaps) {
    Make();
    const int counter = Container()->GetNameCounter("CLayerObject");
    const std::string next = Container()->MakeUniqueLayerName("", "CLayerObject", "Layer", nullptr);
    Container()->SetNameCounter("CLayerObject", counter);
    CLayerObject* layer1 = LayerOf("A");
    Select({"A"});
    const POINT from = At("A");
    // Rows: layer 2, layer 1, then the temporary rows of the drag (one for layer 1).
    h.DuringLoop([&] { EXPECT_EQ(Track().GetRecords()->GetCount(), 3); });
    h.Drag(Track().m_hWnd, from, POINT{from.x, RowY(1) + (RowY(1) - RowY(0))}, 6);
    Settle();
    ASSERT_NE(LayerOf("A"), layer1);
    EXPECT_EQ(Layers(), 3);
    EXPECT_EQ(LayerOf("A")->GetTitle(), next);
    EXPECT_EQ(Container()->GetNameCounter("CLayerObject"), counter + 1);
}

TEST_F(TimeLineEditsTest, AltAtTheStartOfASingleBlockDragMixesTheOverlap) {
    Make();
    Select({"B"});
    bool raised = false;
    scene.onChanged = [&](CBaseObject*) { raised = raised || Block("B")->MixByOverlap; };
    h.SetKeyState(VK_MENU, true);
    const POINT from = At("B");
    h.Drag(Track().m_hWnd, from, POINT{from.x - Px(20), from.y}, 6);
    h.SetKeyState(VK_MENU, false);
    Settle();
    EXPECT_TRUE(raised);
    EXPECT_FALSE(Block("B")->MixByOverlap);
    EXPECT_EQ(Obj("B")->GetStartTime(), 40);
    EXPECT_EQ(Obj("A")->GetRightMix(), 10);
    EXPECT_EQ(Obj("B")->GetLeftMix(), 10);
}

struct TimeRecorder : IObjectTimeSignals {
    int starts = 0, durations = 0;
    void StartChanged(CBaseObject*, std::int32_t, std::int32_t) override { ++starts; }
    void DurationChanged(CBaseObject*, std::int32_t, std::int32_t) override { ++durations; }
};

// A resize of the start writes start and duration in one call: each signal fires once.
TEST_F(TimeLineEditsTest, ResizingTheStartSetsStartAndDurationOnce) {
    Make();
    auto recorder = std::make_shared<TimeRecorder>();
    SetObjectTimeSignals(recorder);
    CMyTrackBlock* b = Block("B");
    b->SetPosition(70);
    b->SetLength(40);
    tl->OnTrackBlockChanged(b);
    SetObjectTimeSignals(nullptr);
    EXPECT_EQ(recorder->starts, 1);
    EXPECT_EQ(recorder->durations, 1);
    EXPECT_EQ(Obj("B")->GetStartTime(), 70);
    EXPECT_EQ(Obj("B")->GetDuration(), 40);
}

TEST_F(TimeLineEditsTest, NotificationsWhileBusyOrForBlocksWithoutObjectChangeNothing) {
    Make();
    const int steps = scene.undoSteps;
    CMyTrackBlock orphan;
    orphan.SetPosition(10);
    tl->OnTrackBlockChanged(&orphan);
    tl->OnTrackBlockChanged(nullptr);
    EXPECT_EQ(scene.undoSteps, steps);
}

// A group: selecting one block selects every member on the canvas and in the blocks.
TEST_F(TimeLineEditsTest, SelectingOneBlockOfAGroupSelectsTheGroup) {
    Make();
    Obj("A")->SetGroup(3);
    Obj("C")->SetGroup(3);
    Select({"A"});
    tl->OnBlockSelectionChanged();
    EXPECT_TRUE(Obj("A")->IsSelected());
    EXPECT_TRUE(Obj("C")->IsSelected());
    EXPECT_FALSE(Obj("B")->IsSelected());
    EXPECT_TRUE(Track().GetSelectedBlocks()->Contains(Block("C")));
}

// A marker drag records one step at its first move; undo restores its time. With Ctrl the cursor
// only shows the marker's time, and the release shows the cursor again.
TEST_F(TimeLineEditsTest, MarkerDragIsOneStepAndCtrlOnlyPreviews) {
    auto marker = MakeSharedMarker();
    marker->m_StartTime = 30;
    marker->m_Name = "M1";
    Make();
    Container()->GetLayersCollection()->GetMarkers().push_back(marker);
    tl->RebuildTimeline();
    CMyTrackMarker* track = nullptr;
    for (int i = 0; i < Track().GetMarkers()->GetCount(); ++i)
        if (auto* m = dynamic_cast<CMyTrackMarker*>(Track().GetMarkers()->GetAt(i));
            m && m != tl->GetSceneEndMarker())
            track = m;
    ASSERT_NE(track, nullptr);
    const int before = Container()->GetUndoCount();
    h.SetKeyState(VK_CONTROL, true);
    tl->OnMarkerDragStart(track);
    for (int p : {35, 40, 45}) {
        track->SetPosition(p);
        tl->OnMarkerMoved(track);
    }
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    EXPECT_EQ(Container()->GetLayersCollection()->GetMarkers().back()->m_StartTime, 45);
    EXPECT_EQ(Track().GetTimeLinePosition(), 0);
    EXPECT_NE(Track().GetMyHeader()->GetTimeCodeText(),
              FormatTimeCode(tl->GetTimeCodeFormat(), 0, true));
    h.SetKeyState(VK_CONTROL, false);
    tl->OnMarkerDragEnd();
    EXPECT_EQ(Track().GetMyHeader()->GetTimeCodeText(),
              FormatTimeCode(tl->GetTimeCodeFormat(), 0, true));
    Container()->Undo();
    EXPECT_EQ(Container()->GetLayersCollection()->GetMarkers().back()->m_StartTime, 30);
}

// A marker's new colour index reaches its ruler marker and its blocks in the rows.
TEST_F(TimeLineEditsTest, MarkerColoursFollowTheirIndex) {
    Make(R"({"frameRate": 25, "frames": 200, "layers": [{"title": "L", "objects": [
        {"id": "A", "title": "A", "start": 0, "duration": 50,
         "markers": [{"time": 20, "colorIndex": 1, "name": "M"}]}]}],
         "markers": [{"time": 30, "name": "S"}]})");
    auto scenes = Container()->GetLayersCollection()->GetMarkers();
    ASSERT_EQ(scenes.size(), 1u);
    scenes[0]->m_ColorIndex = 3;
    auto own = Obj("A")->GetChildren().GetMarkers();
    ASSERT_EQ(own.size(), 1u);
    own[0]->m_ColorIndex = 5;
    tl->RefreshMarkerColors();
    const COLORREF c3 = fixture.scene->GetMarkerColor(3), c5 = fixture.scene->GetMarkerColor(5);
    bool ruler = false, block = false;
    for (int i = 0; i < Track().GetMarkers()->GetCount(); ++i)
        if (auto* m = dynamic_cast<CMyTrackMarker*>(Track().GetMarkers()->GetAt(i));
            m && m->LockMarkerRecord() == scenes[0])
            ruler = m->GetBackColor() == c3;
    for (wk::TrackItem* cell : Track().GetTrackCells())
        for (int i = 0; i < cell->GetBlockCount(); ++i)
            if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                b && b->MarkerType == kBlockKindMarker)
                block = b->GetColor() == c5;
    EXPECT_TRUE(ruler);
    EXPECT_TRUE(block);
}

// The scene-end marker dragged to 0: after 500 ms of rest the scene lasts one frame, the marker
// stands at 1 with that time's caption, and 24048 is shown once the timer action is over.
TEST_F(TimeLineEditsTest, SceneEndMarkerAppliesAfterRestAndKeepsOneFrame) {
    Make();
    CMyTrackMarker* end = tl->GetSceneEndMarker();
    ASSERT_NE(end, nullptr);
    end->SetPosition(0);
    tl->OnMarkerMoved(end);
    h.Advance(400);
    h.Pump();
    EXPECT_EQ(fixture.scene->GetDuration(), 200);
    EXPECT_TRUE(main.messages.empty());
    h.Advance(150);
    h.Pump();
    EXPECT_EQ(fixture.scene->GetDuration(), 1);
    EXPECT_EQ(end->GetPosition(), 1);
    EXPECT_EQ(end->GetCaption(), FormatTimeCode(tl->GetTimeCodeFormat(), 1, true));
    EXPECT_EQ(main.messages, std::vector<unsigned>{24048});
}

// Inside an opened object the marker sets the object's duration, again at least one frame (24013).
TEST_F(TimeLineEditsTest, SceneEndMarkerInsideAnObjectKeepsOneFrame) {
    Make();
    Container()->SetActiveObject(Obj("B"), false, false);
    tl->UpdateLevelTabs();
    tl->RebuildTimeline();
    ASSERT_GT(tl->GetLevelTabs().GetCurSel(), 0);
    CMyTrackMarker* end = tl->GetSceneEndMarker();
    ASSERT_EQ(end->GetPosition(), 50);
    end->SetPosition(-3);
    tl->OnMarkerMoved(end);
    Settle();
    EXPECT_EQ(Obj("B")->GetDuration(), 1);
    EXPECT_EQ(end->GetPosition(), 1);
    EXPECT_EQ(fixture.scene->GetDuration(), 200);
    EXPECT_EQ(main.messages, std::vector<unsigned>{24013});
}

// The drop and drag delays arm the quick refresh at 150 ms and the full one at the delay,
// clamped (drop: up to 500 ms; drag: 50 to 5000 ms).
TEST_F(TimeLineEditsTest, BlockRefreshTimersFollowTheDelays) {
    struct Case {
        bool drop;
        int delay;
        bool quick;
        int full;
    };
    const Case cases[] = {{true, 250, true, 250},
                          {true, 900, true, 500},
                          {true, 100, false, 100},
                          {false, 9000, true, 5000},
                          {false, 10, false, 50}};
    Make();
    std::vector<std::pair<bool, std::uint64_t>> calls;
    std::uint64_t start = 0, now = 0;
    tl->OnApplyBlockChanges = [&](bool full) { calls.emplace_back(full, now - start); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        calls.clear();
        auto& p = qc::settings::GetAppParams();
        (c.drop ? p.CalcDelayDropTMB : p.CalcDelayDragTMB) = c.delay;
        if (c.drop)
            tl->OnBlocksMoved();
        else
            tl->OnBlocksChanged(nullptr);
        start = now = 0;
        for (int ms = 0; ms < 6000 && calls.size() < (c.quick ? 2u : 1u); ms += 10) {
            now += 10;
            h.Advance(10);
            h.Pump();
        }
        std::vector<std::pair<bool, std::uint64_t>> expected;
        if (c.quick)
            expected.emplace_back(false, 150);
        expected.emplace_back(true, std::uint64_t(c.full));
        EXPECT_EQ(calls, expected);
    }
}

// ---- block commands

TEST_F(TimeLineEditsTest, AlignStartsTheFirstAtZeroWhenTheSpanPassesTheCursor) {
    Make();
    Select({"A", "B"});
    Track().SetTimeLinePosition(10);
    const int before = Container()->GetUndoCount();
    tl->SendMessage(WM_COMMAND, 7032, 0);
    EXPECT_EQ(Obj("A")->GetStartTime(), 0);
    EXPECT_EQ(Obj("B")->GetStartTime(), 60);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    // Nothing selected: the message, no step.
    Select({});
    tl->SendMessage(WM_COMMAND, 7032, 0);
    EXPECT_EQ(main.messages, std::vector<unsigned>{24050});
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
}

// "Move blocks" on two layers: on each layer the earliest moved object starts at the cursor, the
// others keep their distance; the layers' other objects are pushed behind the moved ones.
TEST_F(TimeLineEditsTest, MoveBlocksPutsEachLayersEarliestAtTheCursor) {
    Make();
    Select({"B", "C"});
    Track().SetTimeLinePosition(30);
    tl->SendMessage(WM_COMMAND, 7031, 0);
    EXPECT_EQ(Obj("B")->GetStartTime(), 30);
    EXPECT_EQ(Obj("C")->GetStartTime(), 30);
    // A overlapped B's new span [30, 80) and was pushed to its end.
    EXPECT_EQ(Obj("A")->GetStartTime(), 80);
    EXPECT_EQ(Block("B")->GetPosition(), 30);
    EXPECT_EQ(Block("A")->GetPosition(), 80);
}

// The ripple decision of every layer is taken from the offset of the last layer: when that is 0,
// every layer ripples, even one whose own offset is not.
TEST_F(TimeLineEditsTest, MoveBlocksRipplesEveryLayerByTheLastLayersOffset) {
    Make(R"({"frameRate": 25, "frames": 200, "layers": [
        {"title": "Layer 1", "objects": [{"id": "A", "title": "A", "start": 0, "duration": 50},
                                         {"id": "B", "title": "B", "start": 80, "duration": 50}]},
        {"title": "Layer 2", "objects": [{"id": "C", "title": "C", "start": 20, "duration": 30}]}]})");
    // Layer 1 (B) moves by -60; layer 2 (C) by 0 and comes last.
    Select({"B", "C"});
    Track().SetTimeLinePosition(20);
    tl->SendMessage(WM_COMMAND, 7031, 0);
    EXPECT_EQ(Obj("B")->GetStartTime(), 20);
    EXPECT_EQ(Obj("C")->GetStartTime(), 20);
    EXPECT_EQ(Obj("A")->GetStartTime(), 70);
}

TEST_F(TimeLineEditsTest, SetBlocksOrderPlacesEndToEndAndPushesLaterObjects) {
    Make(R"({"frameRate": 25, "frames": 300, "layers": [
        {"title": "Layer 1", "objects": [{"id": "A", "title": "A", "start": 10, "duration": 40},
                                         {"id": "B", "title": "B", "start": 30, "duration": 40},
                                         {"id": "D", "title": "D", "start": 80, "duration": 20}]}]})");
    Select({"B", "A"});
    tl->SendMessage(WM_COMMAND, 7033, 0);
    EXPECT_EQ(Obj("A")->GetStartTime(), 10);
    EXPECT_EQ(Obj("B")->GetStartTime(), 50);
    EXPECT_EQ(Obj("D")->GetStartTime(), 90);
    Select({"A"});
    tl->SendMessage(WM_COMMAND, 7033, 0);
    EXPECT_EQ(main.messages, std::vector<unsigned>{24051});
}

TEST_F(TimeLineEditsTest, CancellingTheOrderDialogRecordsNoStep) {
    Make();
    Select({"A", "B"});
    const int before = Container()->GetUndoCount();
    h.OnModal<qc::ui::COrderSettings>([](qc::ui::COrderSettings& d) { d.EndDialog(IDCANCEL); });
    tl->SendMessage(WM_COMMAND, 7034, 0);
    EXPECT_EQ(Container()->GetUndoCount(), before);
    EXPECT_EQ(Obj("B")->GetStartTime(), 60);
    // OK with a start of 100 and the dialog's order: A, then B 5 frames after it.
    h.OnModal<qc::ui::COrderSettings>([](qc::ui::COrderSettings& d) {
        d.m_nCommonStart = 100;
        d.m_Entries[0].offset = 5;
        d.EndDialog(IDOK);
    });
    tl->SendMessage(WM_COMMAND, 7034, 0);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    EXPECT_EQ(Obj("A")->GetStartTime(), 100);
    EXPECT_EQ(Obj("B")->GetStartTime(), 155);
}

// ---- layer list

CMyReportRecord* RowRecord(CMyTrackControl& track, int i) {
    return dynamic_cast<CMyReportRecord*>(track.GetRows()->GetAt(i)->GetRecord());
}

// A click removes a block left without its object and, with "DelLayerIfAllObjectsDeleted", the
// automatic layer it emptied; a layer the user made stays.
TEST_F(TimeLineEditsTest, ClickRemovesLeftoverBlocksAndTheirEmptiedLayer) {
    for (int manual : {0, 1}) {
        SCOPED_TRACE(manual);
        Make();
        CLayerObject* layer2 = LayerOf("C");
        layer2->SetManualCreated(manual);
        CMyReportRecord* row = RowRecord(Track(), RowOf("C"));
        std::erase(layer2->GetObjectIds(), Obj("C")->GetObjectId());
        Block("C")->LinkedObject.Reset();
        tl->OnLayerListClick(RowRecord(Track(), RowOf("A")), kColumnName);
        EXPECT_EQ(row->GetTrackItem()->GetBlockCount(), 0);
        EXPECT_EQ(Layers(), manual ? 2 : 1);
        EXPECT_EQ(Track().GetRecords()->GetCount(), manual ? 2 : 1);
        tl->DestroyWindow();
    }
}

TEST_F(TimeLineEditsTest, RowDragsOfMovementRowsAreRefused) {
    Make();
    CMyReportRecord* plain = RowRecord(Track(), RowOf("A"));
    CMyReportRecord* moving = RowRecord(Track(), RowOf("C"));
    auto* point = new qc::objtest::CTestMovePoint();
    auto* block = new CMyTrackBlock();
    block->LinkedObject = ObjectRef::Adopt(point);
    moving->GetTrackItem()->Add(block);
    EXPECT_EQ(tl->OnBeginRowDrag({plain}), 0);
    EXPECT_EQ(tl->OnBeginRowDrag({plain, moving}), -1);
    EXPECT_EQ(tl->OnRowDragOver(moving), -1);
    EXPECT_EQ(tl->OnRowDragOver(plain), 0);
}

// Shown last-first, a row dropped below another puts its layer before that row's layer.
TEST_F(TimeLineEditsTest, RowsDroppedBelowARowGoBeforeItsLayer) {
    Make(R"({"frameRate": 25, "frames": 200, "layers": [
        {"title": "L1", "objects": [{"id": "A", "title": "A", "start": 0, "duration": 50}]},
        {"title": "L2", "objects": [{"id": "B", "title": "B", "start": 0, "duration": 50}]},
        {"title": "L3", "objects": [{"id": "C", "title": "C", "start": 0, "duration": 50}]}]})");
    // Rows top to bottom: L3, L2, L1. L3's row dropped below L1's row.
    CTimeLineManager::RowDrop drop;
    drop.rows = {RowRecord(Track(), 0)};
    drop.target = RowRecord(Track(), 2);
    drop.above = false;
    const int before = Container()->GetUndoCount();
    tl->OnDrop(drop);
    std::vector<std::string> order;
    for (CLayerObject* l : Container()->GetLayersCollection()->GetLayers())
        order.push_back(l->GetTitle());
    EXPECT_EQ(order, (std::vector<std::string>{"L3", "L1", "L2"}));
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    EXPECT_EQ(RowRecord(Track(), 2)->GetLayer()->GetTitle(), "L3");
}

TEST_F(TimeLineEditsTest, RenamingToTheTrimmedOwnNameRecordsNoStep) {
    Make();
    CMyReportRecord* row = RowRecord(Track(), RowOf("A"));
    CLayerObject* layer = row->GetLayer();
    const int before = Container()->GetUndoCount();
    tl->OnLayerNameEdited(row, "  Layer 1 ");
    EXPECT_EQ(Container()->GetUndoCount(), before);
    EXPECT_EQ(layer->GetManualCreated(), 0);
    tl->OnLayerNameEdited(row, " Voice ");
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    EXPECT_EQ(layer->GetTitle(), "Voice");
    EXPECT_EQ(layer->GetManualCreated(), 1);
}

// Several files dropped on a row: the question first (Cancel adds nothing); then the file wizard
// gets them when the wizard setting is on, else they go to the scene. One file never asks nor
// opens the wizard.
TEST_F(TimeLineEditsTest, DroppingSeveralFilesAsksThenOpensTheWizardWhenSet) {
    Make();
    CTimeLineManager::RowDrop drop;
    drop.target = RowRecord(Track(), 0);
    drop.files = {"/tmp/a.mkv", "/tmp/b.mkv"};
    qc::settings::GetAppParams().UseWizardForSeveralObjects = 0;
    main.keyAnswers["Messages.OpenSeveralObjects"] = 2;
    tl->OnDrop(drop);
    EXPECT_EQ(main.keys, std::vector<std::string>{"Messages.OpenSeveralObjects"});
    EXPECT_TRUE(scene.added.empty());
    EXPECT_TRUE(scene.wizards.empty());
    main.keyAnswers["Messages.OpenSeveralObjects"] = 1;
    tl->OnDrop(drop);
    ASSERT_EQ(scene.added.size(), 1u);
    EXPECT_EQ(scene.added[0], drop.files);
    EXPECT_TRUE(scene.wizards.empty());

    qc::settings::GetAppParams().UseWizardForSeveralObjects = 1;
    tl->OnDrop(drop);
    ASSERT_EQ(scene.wizards.size(), 1u);
    EXPECT_EQ(scene.wizards[0], drop.files);
    EXPECT_EQ(scene.added.size(), 1u) << "the wizard adds them, not the drop";

    main.keys.clear();
    drop.files = {"/tmp/a.png"};
    tl->OnDrop(drop);
    EXPECT_TRUE(main.keys.empty());
    EXPECT_EQ(scene.wizards.size(), 1u);
    ASSERT_EQ(scene.added.size(), 2u);
    EXPECT_EQ(scene.added[1], drop.files);
}

// A file or a dragged resource dropped on a row goes to that row's layer; with Ctrl held it starts
// at the frame under the drop point, without Ctrl the scene window places it (no frame). Before,
// the point was dropped on the way and every drop started at the cursor.
TEST_F(TimeLineEditsTest, DropsWithCtrlStartAtTheDropPoint) {
    Make();
    const int row = RowOf("A");
    const int x = Track().PositionToTrack(125.0);
    const int layer = RowRecord(Track(), row)->GetLayer()->GetObjectId() | 0x40000000;
    for (const bool ctrl : {false, true}) {
        h.SetKeyState(VK_CONTROL, ctrl);
        CTimeLineManager::RowDrop drop;
        drop.target = RowRecord(Track(), row);
        drop.above = true;
        drop.point = POINT{x, 0};
        drop.files = {"/tmp/a.mkv"};
        tl->OnDrop(drop);
        scene.draggedItems = true;
        drop.files.clear();
        tl->OnDrop(drop);
        scene.draggedItems = false;
        h.SetKeyState(VK_CONTROL, false);
        ASSERT_FALSE(scene.addedAt.empty());
        ASSERT_FALSE(scene.itemDropsAt.empty());
        EXPECT_EQ(scene.addedLayers.back(), layer);
        EXPECT_EQ(scene.itemDrops.back(), layer);
        if (!ctrl) {
            EXPECT_FALSE(scene.addedAt.back().has_value());
            EXPECT_FALSE(scene.itemDropsAt.back().has_value());
            continue;
        }
        ASSERT_TRUE(scene.addedAt.back().has_value());
        EXPECT_NEAR(*scene.addedAt.back(), 125, 1);
        EXPECT_EQ(scene.itemDropsAt.back(), scene.addedAt.back());
    }
}

class OpsRecorder : public qc::editor::IEditorOperations {
public:
    std::vector<std::string> calls;
    void OnObjectCommand(unsigned id) override { calls.push_back("object " + std::to_string(id)); }
    void BuildSelectionProject(int mode) override {
        calls.push_back("build " + std::to_string(mode));
    }
    void PreviewInSources(CBaseObject* o) override { calls.push_back("sources " + o->GetTitle()); }
};

// The object, layer, edit and preview commands of the window go on to the canvas, the scene
// window and the editor.
TEST_F(TimeLineEditsTest, ObjectCommandsArePassedOn) {
    Make();
    OpsRecorder ops;
    auto& ctx = qc::editor::GetEditorContext();
    auto* saved = ctx.Operations;
    ctx.Operations = &ops;
    Select({"B"});
    for (UINT id :
         {qc::ui::ID_FADE_IN, qc::ui::ID_CHANNEL_REMAPPING, 35085u, qc::ui::ID_PREVIEW_OBJECTS,
          qc::ui::ID_PREVIEW_IN_SOURCES, qc::ui::ID_ADD_LAYER, qc::ui::ID_LAYOUT_MAKE_SAME_HEIGHT,
          qc::ui::ID_STANDARD_REDO, qc::ui::ID_STANDARD_PASTE, qc::ui::ID_SET_HEIGHT_BY_ASPECT})
        tl->SendMessage(WM_COMMAND, id, 0);
    ctx.Operations = saved;
    EXPECT_EQ(ops.calls,
              (std::vector<std::string>{"object 35025", "object 35505", "build 0", "sources B"}));
    EXPECT_EQ(scene.passed, (std::vector<std::string>{"layer 22001", "layer 22109", "redo",
                                                      "canvas 22064", "canvas 26228"}));
}

// Hovering the tracks over the meeting point of two mixed clips makes it the hovered joint;
// leaving the tracks clears it; a drop switches the mix-zone display off.
TEST_F(TimeLineEditsTest, HoveringAMixJointMarksItUntilThePointerLeavesTheTracks) {
    Make(R"({"frameRate": 25, "frames": 200, "layers": [{"title": "L1", "objects": [
        {"id": "A", "title": "A", "start": 0, "duration": 100, "mixOut": 12},
        {"id": "B", "title": "B", "start": 88, "duration": 100, "mixIn": 12}]}]})");
    wk::ReportRow* row = Track().GetRows()->GetAt(RowOf("A"));
    ASSERT_TRUE(row);
    tl->OnLayerListMouseMove(row, kColumnTrack, POINT{Track().PositionToTrack(94), RowY(0)});
    EXPECT_TRUE(Track().HasHoveredJoint());
    EXPECT_TRUE(Track().GetJointSide(Block("A")).first);
    EXPECT_TRUE(Track().GetJointSide(Block("B")).first);
    EXPECT_TRUE(Block("A")->TransitionCardShown);
    // Away from the joint the pointer over a clip's middle hovers nothing, and the clip shows
    // its own card again.
    tl->OnLayerListMouseMove(row, kColumnTrack, POINT{Track().PositionToTrack(40), RowY(0)});
    EXPECT_FALSE(Track().HasHoveredJoint());
    EXPECT_FALSE(Block("A")->TransitionCardShown);
    tl->OnLayerListMouseMove(row, kColumnTrack, POINT{Track().PositionToTrack(94), RowY(0)});
    ASSERT_TRUE(Track().HasHoveredJoint());
    tl->OnLayerListMouseMove(row, kColumnName, POINT{30, RowY(0)});
    EXPECT_FALSE(Track().HasHoveredJoint());

    Track().SetMixZoneDisplay(0x0101, 0);
    ASSERT_TRUE(Track().IsShowingMixZones());
    tl->OnDrop(CTimeLineManager::RowDrop{});
    EXPECT_FALSE(Track().IsShowingMixZones());
}

class TemplatesFake : public ITemplateDropPort {
public:
    bool page = true;
    std::vector<DraggedTemplate> dragged;
    std::vector<std::string> applied;
    bool HasEditorPage() const override { return page; }
    std::vector<DraggedTemplate> GetDraggedTemplates() const override { return dragged; }
    bool ApplyTemplateToPair(CBaseObject* a, CBaseObject* b, int mode) override {
        applied.push_back("pair " + a->GetTitle() + b->GetTitle() + " " + std::to_string(mode));
        return true;
    }
    bool ApplyTemplateToSide(CBaseObject* o, BlockSide side) override {
        applied.push_back(std::string(side == BlockSide::Start ? "start " : "end ") +
                          o->GetTitle());
        return true;
    }
    // The manager's own placing of templates on the level begins by waiting for the files.
    bool WaitForTemplateFiles(const std::vector<DraggedTemplate>&,
                              const std::function<void()>&) override {
        applied.push_back("level");
        return false;
    }
};

// Templates from the gallery over the tracks: a template for mix points lights the joint under
// the pointer and goes to that pair; a transition elsewhere goes to the start or the end of the
// clip under the point (by its half) and is refused with a message off the clips; other
// templates are placed by the manager (before or after the level's objects by its half).
TEST_F(TimeLineEditsTest, DraggedTemplatesGoToTheJointOrOntoTheLevel) {
    Make(R"({"frameRate": 25, "frames": 200, "layers": [{"title": "L1", "objects": [
        {"id": "A", "title": "A", "start": 0, "duration": 100, "mixOut": 12},
        {"id": "B", "title": "B", "start": 88, "duration": 100, "mixIn": 12}]}]})");
    TemplatesFake templates;
    tl->SetTemplateDropPort(&templates);
    const POINT joint{Track().PositionToTrack(94), RowY(0)};
    const POINT left{Track().PositionToTrack(40), RowY(0)};
    const POINT right{Track().PositionToTrack(150), RowY(0)};
    const POINT after{Track().PositionToTrack(196), RowY(0)};
    const DraggedTemplate transition{TemplateRole::Transition, false, true, false};
    const DraggedTemplate plain{TemplateRole::Objects, false, true, false};
    const DraggedTemplate atJoints{TemplateRole::Objects, true, true, false};
    const DraggedTemplate effect{TemplateRole::Objects, false, true, true};
    const DraggedTemplate closed{TemplateRole::Objects, false, false, false};
    struct Case {
        const char* name;
        bool page;
        std::vector<DraggedTemplate> dragged;
        POINT at;
        DWORD feedback;
        LRESULT taken;
        std::vector<std::string> applied;
    } cases[] = {
        {"no page", false, {transition}, joint, DROPEFFECT_MOVE, 0, {}},
        {"transition on the joint", true, {transition}, joint, DROPEFFECT_COPY, 1, {"pair AB 1"}},
        {"transition on a clip's first half",
         true,
         {transition},
         left,
         DROPEFFECT_COPY,
         1,
         {"start A"}},
        {"transition on a clip's second half",
         true,
         {transition},
         right,
         DROPEFFECT_COPY,
         1,
         {"end B"}},
        {"transition off the clips", true, {transition}, after, DROPEFFECT_COPY, 1, {"refused"}},
        {"mix-point template on the joint",
         true,
         {atJoints},
         joint,
         DROPEFFECT_COPY,
         1,
         {"pair AB 2"}},
        {"plain template, left half", true, {plain}, left, DROPEFFECT_COPY, 1, {"level"}},
        {"plain template, right half", true, {plain}, right, DROPEFFECT_COPY, 1, {"level"}},
        {"plain template on the joint", true, {plain}, joint, DROPEFFECT_COPY, 1, {"level"}},
        {"effect at scene level, then plain",
         true,
         {effect, plain},
         right,
         DROPEFFECT_COPY,
         1,
         {"level"}},
        {"effect at scene level", true, {effect}, right, DROPEFFECT_MOVE, 0, {"level"}},
        {"nothing applicable", true, {closed}, left, DROPEFFECT_MOVE, 0, {"level"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        templates.page = c.page;
        templates.dragged = c.dragged;
        templates.applied.clear();
        main.keys.clear();
        Track().ClearHoveredJoint(false);
        EXPECT_EQ(tl->OnDragOverFeedback(c.at, DROPEFFECT_MOVE), c.feedback);
        const bool lit = c.page && c.dragged.front().FitsTracks() && c.at.x == joint.x;
        EXPECT_EQ(Track().HasHoveredJoint(), lit);
        EXPECT_EQ(tl->OnBeforeDrop(c.at, false), c.taken);
        CTimeLineManager::RowDrop drop;
        drop.point = c.at;
        drop.target = RowRecord(Track(), 0);
        tl->OnDrop(drop);
        if (!main.keys.empty() && main.keys.back() == "Messages.TemplateTransitionPlace")
            templates.applied.push_back("refused");
        EXPECT_EQ(templates.applied, c.applied);
        EXPECT_FALSE(Track().IsShowingMixZones());
    }
    // The sides that took a transition without a mix got the default length (1000 ms at 25 fps);
    // the mixes of the overlap stayed.
    EXPECT_EQ(Obj("A")->GetLeftMix(), 25);
    EXPECT_EQ(Obj("B")->GetRightMix(), 25);
    EXPECT_EQ(Obj("A")->GetRightMix(), 12);
    EXPECT_EQ(Obj("B")->GetLeftMix(), 12);
    // Without templates: files or the panes' own items are taken, nothing else.
    templates.dragged.clear();
    EXPECT_EQ(tl->OnBeforeDrop(left, true), 1);
    EXPECT_EQ(tl->OnBeforeDrop(left, false), 0);
    scene.draggedItems = true;
    EXPECT_EQ(tl->OnBeforeDrop(left, false), 1);
}

// A right click on an unselected clip makes it the only selected block and opens the objects'
// menu with the commands a single video offers; the menu column's menu leaves out the commands
// of a single clip.
TEST_F(TimeLineEditsTest, RightClickSelectsTheClipAndOpensTheObjectMenu) {
    Make();
    Select({"A"});
    CMyReportRecord* row = RowRecord(Track(), RowOf("B"));
    tl->OnLayerListRightClick(row, kColumnTrack, At("B"));
    ASSERT_EQ(Track().GetSelectedBlocks()->GetCount(), 1);
    EXPECT_EQ(Track().GetSelectedBlocks()->GetAt(0), Block("B"));
    ASSERT_EQ(scene.menus.size(), 1u);
    EXPECT_EQ(scene.menus[0].id, 222u);
    const auto& menu = scene.menus[0];
    for (unsigned id : {24600u, 22107u, 34983u, 22018u, 35694u, 35697u, 35704u})
        EXPECT_FALSE(menu.Offers(id)) << id;
    EXPECT_TRUE(menu.Offers(22025u)); // a single media clip may be shown in the sources
    EXPECT_TRUE(menu.Offers(22026u));
    EXPECT_TRUE(menu.Offers(22001u) && menu.Offers(35696u) && menu.Offers(22062u));

    tl->OnLayerListClick(row, kColumnMenu);
    ASSERT_EQ(scene.menus.size(), 2u);
    for (unsigned id : {22025u, 22026u, 35704u})
        EXPECT_FALSE(scene.menus[1].Offers(id)) << id;
}

// Movement points keep their place under 7033 and are left out of 7034's list; with fewer than two
// entries left the order dialog does not open and no step is recorded.
TEST_F(TimeLineEditsTest, MovementPointsStayInPlaceUnderTheOrderCommands) {
    Make();
    auto* point = new qc::objtest::CTestMovePoint();
    point->SetStartAndDuration(5, 10, false);
    auto* block = new CMyTrackBlock();
    block->LinkedObject = ObjectRef::Adopt(point);
    block->SetPosition(5);
    block->SetLength(10);
    RowRecord(Track(), RowOf("C"))->GetTrackItem()->Add(block);
    Track().GetSelectedBlocks()->RemoveAll();
    for (CMyTrackBlock* b : {Block("A"), Block("B"), block})
        Track().GetSelectedBlocks()->Add(b);
    tl->SendMessage(WM_COMMAND, 7033, 0);
    EXPECT_EQ(point->GetStartTime(), 5);
    EXPECT_EQ(Obj("B")->GetStartTime(), 50); // end to end after A
    int shown = 0;
    h.OnModal<qc::ui::COrderSettings>([&](qc::ui::COrderSettings& d) {
        ++shown;
        EXPECT_EQ(d.m_Entries.size(), 2u);
        d.EndDialog(IDCANCEL);
    });
    tl->SendMessage(WM_COMMAND, 7034, 0);
    EXPECT_EQ(shown, 1);
    Track().GetSelectedBlocks()->RemoveAll();
    Track().GetSelectedBlocks()->Add(Block("A"));
    Track().GetSelectedBlocks()->Add(block);
    const int before = Container()->GetUndoCount();
    tl->SendMessage(WM_COMMAND, 7034, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Container()->GetUndoCount(), before);
}

// A copy drop of a row puts a copy of its layer, with copies of its objects at the same times,
// where the rows were dropped; one undo step takes it back.
TEST_F(TimeLineEditsTest, CopyDropOfARowCopiesItsLayerAndObjects) {
    Make();
    const int layers = Layers(), objects = Container()->GetSize();
    const int before = Container()->GetUndoCount();
    CLayerObject* source = LayerOf("C");
    const std::vector<CLayerObject*> old = Container()->GetLayersCollection()->GetLayers();
    CTimeLineManager::RowDrop drop;
    drop.rows = {RowRecord(Track(), RowOf("C"))};
    drop.target = RowRecord(Track(), RowOf("A"));
    drop.above = true;
    drop.copy = true;
    tl->OnDrop(drop);
    ASSERT_EQ(Layers(), layers + 1);
    EXPECT_EQ(Container()->GetSize(), objects + 1);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    CLayerObject* copy = nullptr;
    for (CLayerObject* l : Container()->GetLayersCollection()->GetLayers())
        if (std::find(old.begin(), old.end(), l) == old.end())
            copy = l;
    ASSERT_TRUE(copy);
    // The container keeps layer names unique: the copy's name grows a number.
    EXPECT_EQ(copy->GetTitle().rfind(source->GetTitle(), 0), 0u) << copy->GetTitle();
    EXPECT_NE(copy->GetTitle(), source->GetTitle());
    ASSERT_EQ(copy->GetObjectIds().size(), 1u);
    CBaseObject* twin = Container()->GetObjectByID(copy->GetObjectIds()[0]);
    ASSERT_TRUE(twin);
    EXPECT_NE(twin, Obj("C"));
    EXPECT_EQ(twin->GetStartTime(), Obj("C")->GetStartTime());
    EXPECT_EQ(twin->GetDuration(), Obj("C")->GetDuration());
    EXPECT_EQ(source->GetObjectIds().size(), 1u);
    // The rows follow the model: one more row.
    EXPECT_EQ(Track().GetRows()->GetCount(), layers + 1);
    Container()->Undo();
    EXPECT_EQ(Layers(), layers);
    EXPECT_EQ(Container()->GetSize(), objects);
}

// A click on a row lets a selected free shape's selected point go.
TEST_F(TimeLineEditsTest, ARowClickClearsTheSelectedPointOfAFreeShape) {
    Make();
    auto* shape = new CFreeShapeObject();
    shape->SetSelected(1);
    shape->SetSelectedPoint(2);
    auto* block = new CMyTrackBlock();
    block->LinkedObject = ObjectRef::Adopt(shape);
    block->SetPosition(120);
    block->SetLength(10);
    CMyReportRecord* row = RowRecord(Track(), RowOf("C"));
    row->GetTrackItem()->Add(block);
    tl->OnLayerListClick(row, kColumnTrack);
    EXPECT_EQ(shape->GetSelectedPoint(), -1);
}

// Polylines are free shapes with points: a row click lets the selected polyline's point go and
// leaves an unselected one's.
TEST_F(TimeLineEditsTest, ARowClickClearsTheSelectedPointOfAPolyline) {
    Make();
    CMyReportRecord* row = RowRecord(Track(), RowOf("C"));
    struct Case {
        bool selected;
        int after;
    } cases[] = {{false, 3}, {true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        CBaseObject* made = CObjectFactory::Instance().Create(41);
        auto* line = dynamic_cast<CFreeShapeObject*>(made);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetClassId(), 41);
        line->SetSelected(c.selected ? 1 : 0);
        line->SetSelectedPoint(3);
        auto* block = new CMyTrackBlock();
        block->LinkedObject = ObjectRef::Adopt(line);
        block->SetPosition(120);
        block->SetLength(10);
        row->GetTrackItem()->Add(block);
        tl->OnLayerListClick(row, kColumnTrack);
        EXPECT_EQ(line->GetSelectedPoint(), c.after);
        row->GetTrackItem()->RemoveAt(row->GetTrackItem()->IndexOf(block));
    }
}

// A block dropped on another row whose object no layer lists: the line is written at level 5 and
// the object still joins the row's layer.
TEST_F(TimeLineEditsTest, AnObjectWithoutLayerIsLoggedAndStillAppended) {
    class Sink : public qc::log::ISink {
    public:
        void Write(qc::log::Level level, const char*, int, std::string_view,
                   std::string_view message) override {
            std::lock_guard lock(m);
            if (message.rfind("OnTrackBlockChanged: can't find layer: ", 0) == 0)
                lines.emplace_back(int(level), std::string(message));
        }
        std::mutex m;
        std::vector<std::pair<int, std::string>> lines;
    };
    auto sink = std::make_shared<Sink>();
    qc::log::SetSink(sink);
    Make();
    CLayerObject* layer1 = LayerOf("A");
    CLayerObject* layer2 = LayerOf("C");
    const int id = Obj("B")->GetObjectId();
    auto& ids = layer1->GetObjectIds();
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    ASSERT_EQ(LayerOf("B"), nullptr);
    Select({"B"});
    const POINT from = At("B");
    h.Drag(Track().m_hWnd, from, POINT{from.x, RowY(RowOf("C"))}, 6);
    Settle();
    qc::log::SetSink(nullptr);
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(sink->lines[0].first, 5);
    EXPECT_EQ(sink->lines[0].second,
              "OnTrackBlockChanged: can't find layer: " + std::to_string(id));
    EXPECT_EQ(LayerOf("B"), layer2);
    EXPECT_TRUE(layer2->HasObjectId(id));
    EXPECT_EQ(Obj("B")->GetStartTime(), 60);
}

// Items the panes drag (library resources) dropped on a row go to the scene window with the row's
// layer as the target.
TEST_F(TimeLineEditsTest, PaneItemsDroppedOnARowGoToItsLayer) {
    Make();
    scene.draggedItems = true;
    CTimeLineManager::RowDrop drop;
    drop.target = RowRecord(Track(), RowOf("C"));
    drop.above = false; // shown last-first: below a row is that row's layer
    drop.point = At("C");
    tl->OnDrop(drop);
    ASSERT_EQ(scene.itemDrops.size(), 1u);
    EXPECT_EQ(scene.itemDrops[0], LayerOf("C")->GetObjectId() | 0x40000000);
    EXPECT_TRUE(scene.added.empty());
}

// ---- the switch cells of a layer row --------------------------------------------------------

int CellIcon(CMyReportRecord* row, int column) {
    return row->GetCell(column)->GetIconIndex();
}

// Hiding a layer hides its objects with icon 101 and one undo step, which restores both; locking
// works the same way with icons 103/102.
TEST_F(TimeLineEditsTest, VisibilityAndLockClicksChangeTheLayerAndItsObjectsWithOneStep) {
    Make();
    CMyReportRecord* row = RowRecord(Track(), RowOf("A"));
    const int before = Container()->GetUndoCount();
    tl->OnLayerListClick(row, kColumnVisibility);
    EXPECT_FALSE(row->GetLayer()->IsVisible());
    EXPECT_FALSE(Obj("A")->IsVisible());
    EXPECT_FALSE(Obj("B")->IsVisible());
    EXPECT_TRUE(Obj("C")->IsVisible());
    EXPECT_EQ(CellIcon(row, kColumnVisibility), kIconHidden);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    Container()->Undo();
    EXPECT_TRUE(LayerOf("A")->IsVisible());
    EXPECT_TRUE(Obj("A")->IsVisible());
    EXPECT_TRUE(Obj("B")->IsVisible());

    tl->RebuildTimeline();
    row = RowRecord(Track(), RowOf("A"));
    EXPECT_EQ(CellIcon(row, kColumnVisibility), kIconVisible);
    tl->OnLayerListClick(row, kColumnLock);
    EXPECT_NE(row->GetLayer()->GetUserLock(), 0);
    EXPECT_NE(Obj("A")->GetUserLock(), 0);
    EXPECT_EQ(CellIcon(row, kColumnLock), kIconLocked);
    tl->OnLayerListClick(row, kColumnLock);
    EXPECT_EQ(Obj("B")->GetUserLock(), 0);
    EXPECT_EQ(CellIcon(row, kColumnLock), kIconUnlocked);
}

// With partial undo on, two visibility clicks within 150 ms merge into one step, kept as the
// record of the layer's objects.
TEST_F(TimeLineEditsTest, TwoQuickVisibilityClicksAreOneStepWithPartialUndo) {
    std::int32_t partial = 1;
    const qc::base::AppParameterEntry table[] = {
        {qc::base::kAppParamBool, "PartialUndoRedo", &partial, 0},
        {},
    };
    const qc::base::AppParameterEntry* previous = qc::base::GetAppParameterTable();
    qc::base::SetAppParameterTable(table);
    struct Restore {
        const qc::base::AppParameterEntry* t;
        ~Restore() { qc::base::SetAppParameterTable(t); }
    } restore{previous};
    Make();
    std::int64_t now = 1000;
    Container()->SetUndoClock([&] { return now; });
    // Steps merge while the selection keeps its size: nothing selected.
    Container()->UnselectAll();
    Track().GetSelectedBlocks()->RemoveAll();
    CMyReportRecord* row = RowRecord(Track(), RowOf("C"));
    const int before = Container()->GetUndoCount();
    tl->OnLayerColumnClick(row, 0, true);
    ASSERT_FALSE(Container()->GetUndoStack().empty());
    EXPECT_EQ(Container()->GetUndoStack().back()->m_RequestedKind, UNDO_CHANGE_OBJECT);
    EXPECT_EQ(Container()->GetUndoStack().back()->m_TimeStamp, now);
    now += 100;
    tl->OnLayerColumnClick(row, 0, true);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    EXPECT_TRUE(Obj("C")->IsVisible());
    now += 200;
    tl->OnLayerColumnClick(row, 0, true);
    EXPECT_EQ(Container()->GetUndoCount(), before + 2);
}

// A left click on the waveform cell toggles the layer's flag onto its media objects; on a layer
// holding a movement path it changes nothing but still selects the row alone. A right click opens
// the waveform menu, holding the layer while it is shown, with no flag change and no step.
TEST_F(TimeLineEditsTest, WaveformCellTogglesOrOpensItsMenu) {
    Make(R"({"frameRate": 25, "frames": 200, "layers": [
        {"title": "L1", "objects": [{"id": "A", "title": "A", "start": 0, "duration": 50}]},
        {"title": "L2", "objects": [{"id": "B", "title": "B", "start": 0, "duration": 50}]}]})");
    CMyReportRecord* row = RowRecord(Track(), RowOf("A"));
    const int before = Container()->GetUndoCount();
    tl->OnLayerListClick(row, kColumnWaveform);
    EXPECT_EQ(row->GetLayer()->GetWaveform().Show, 1);
    EXPECT_EQ(CellIcon(row, kColumnWaveform), kIconWaveformOn);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    EXPECT_EQ(Obj("A")->GetWaveform().Show, 1);

    // The menu, dismissed.
    wk::ModalAnswers::Get().QueueMenu(0);
    tl->OnLayerListRightClick(row, kColumnWaveform, POINT{});
    EXPECT_TRUE(wk::ModalAnswers::Get().Describe().empty());
    EXPECT_EQ(row->GetLayer()->GetWaveform().Show, 1);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    EXPECT_EQ(tl->GetWaveformMenuTarget(), nullptr);

    // A movement path on the second row: the click only selects the row.
    CMyReportRecord* moving = RowRecord(Track(), RowOf("B"));
    auto* path = new qc::objtest::CTestMoveEffectEx();
    ASSERT_TRUE(Container()->AttachEffect(Obj("B"), path, -1));
    moving->GetLayer()->GetObjectIds().push_back(path->GetObjectId());
    ASSERT_TRUE(moving->GetLayer()->HasMovementEffects());
    const int show = moving->GetLayer()->GetWaveform().Show;
    tl->OnLayerListClick(moving, kColumnWaveform);
    EXPECT_EQ(moving->GetLayer()->GetWaveform().Show, show);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    std::vector<CLayerObject*> layers;
    EXPECT_EQ(tl->GetSelectedLayers(&layers), 1);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0], moving->GetLayer());
}

// A new row's composition cell shows the layer's composition caption; its menu, even when dismissed
// or not loadable, leaves the cell showing it and refreshes the scene window.
TEST_F(TimeLineEditsTest, CompositionCellShowsTheLayersCaptionAfterItsMenu) {
    EXPECT_EQ(CTimeLineManager::GetCompositionCaption(nullptr), "");
    Make();
    CMyReportRecord* row = RowRecord(Track(), RowOf("A"));
    auto* text = dynamic_cast<wk::ReportItemText*>(row->GetCell(kColumnComposition));
    ASSERT_TRUE(text);
    // A new row shows it at once.
    EXPECT_EQ(text->GetValue(), CTimeLineManager::GetCompositionCaption(row->GetLayer()));
    EXPECT_FALSE(text->GetValue().empty());
    text->SetValue("");
    const int before = Container()->GetUndoCount();
    wk::ModalAnswers::Get().QueueMenu(0);
    tl->OnLayerListClick(row, kColumnComposition);
    EXPECT_TRUE(wk::ModalAnswers::Get().Describe().empty());
    EXPECT_EQ(text->GetValue(), CTimeLineManager::GetCompositionCaption(row->GetLayer()));
    EXPECT_FALSE(text->GetValue().empty());
    EXPECT_EQ(Container()->GetUndoCount(), before);
    EXPECT_EQ(tl->GetCompositionTarget(), nullptr);
}

} // namespace

namespace {

// The waveform menu's commands act on the selected blocks' media objects and their layers while
// a layer is the menu's target; menus answered through the queued answers.
class WaveformMenuTest : public TimeLineEditsTest {
protected:
    void Choose(CMyReportRecord* row, UINT id) {
        wk::ModalAnswers::Get().QueueMenu(id);
        tl->OnLayerListRightClick(row, kColumnWaveform, POINT{});
    }
    wk::CmdUIState State(UINT id) {
        wk::CmdUIState ui;
        ui.m_nID = id;
        tl->OnUpdateWaveformCommand(&ui);
        return ui;
    }
};

// "4x zoom" with a free height: the row grows to 30 × 1000 / 500 = 60 px at 96 DPI and to 120 at
// 192; a taller row keeps its height. Without a menu target the commands do nothing.
TEST_F(WaveformMenuTest, ZoomGrowsTheRowToShowTheWaveform) {
    for (int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        h.SetDpi(dpi);
        Make();
        CMyReportRecord* row = RowRecord(Track(), RowOf("A"));
        Obj("A")->GetWaveform().Show = 1;
        Obj("A")->GetWaveform().Fixed = 0;
        row->GetLayer()->SetLayerHeight(30);
        EXPECT_TRUE(tl->OnWaveformCommand(kWaveZoom4));
        EXPECT_EQ(row->GetLayer()->GetLayerHeight(), 30); // no menu target
        Select({"A"});
        Choose(row, kWaveZoom4);
        EXPECT_EQ(Obj("A")->GetWaveform().Size, 4);
        EXPECT_EQ(Obj("A")->GetWaveform().Height, 500);
        EXPECT_EQ(row->GetLayer()->GetLayerHeight(), 60);
        EXPECT_EQ(row->GetRowHeight(), 60 * dpi / 96);
        row->GetLayer()->SetLayerHeight(90);
        Choose(row, kWaveZoom1);
        EXPECT_EQ(row->GetLayer()->GetLayerHeight(), 90);
        tl->DestroyWindow();
    }
}

// Waveforms made in the foreground: a converter that fails leaves that waveform hidden.
TEST_F(WaveformMenuTest, ShowWithAFailingConverterLeavesTheWaveformHidden) {
    qc::settings::GetAppParams().UseWaveformThread = 0;
    Make();
    std::vector<std::string> asked;
    tl->SetWaveConverter([&](CBaseObject* o) {
        asked.push_back(o->GetTitle());
        return o->GetTitle() != "B";
    });
    Select({"A", "B"});
    Choose(RowRecord(Track(), RowOf("A")), kWaveShow);
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Obj("A")->GetWaveform().Show, 1);
    EXPECT_EQ(Obj("B")->GetWaveform().Show, 0);
    EXPECT_EQ(LayerOf("A")->GetWaveform().Show, 1);
    EXPECT_EQ(CellIcon(RowRecord(Track(), RowOf("A")), kColumnWaveform), kIconWaveformOn);
}

// Item states: disabled without a target; several targets check only what they share; the
// "Fixed height" slider shows the common height / 10, or 25 when the heights differ.
TEST_F(WaveformMenuTest, ItemStatesCombineTheTargets) {
    Make();
    EXPECT_FALSE(State(kWaveShow).enabled);
    Select({"A", "C"});
    // The layers of A and C come first; they take the objects' values.
    for (const char* t : {"A", "C"}) {
        LayerOf(t)->GetWaveform() = Obj(t)->GetWaveform();
        LayerOf(t)->GetWaveform().Height = 400;
        Obj(t)->GetWaveform().Height = 400;
    }
    Obj("A")->GetWaveform().Mode = 1;
    LayerOf("A")->GetWaveform().Mode = 1;
    wk::ModalAnswers::Get().QueueMenu(0);
    CMyReportRecord* row = RowRecord(Track(), RowOf("A"));
    tl->OnLayerListRightClick(row, kColumnWaveform, POINT{});
    // The menu closed: the items are disabled again.
    EXPECT_FALSE(State(kWavePower).enabled);

    // The combined states of those targets.
    const auto targets = CollectWaveformTargets({Obj("A"), Obj("C")}, Container());
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_TRUE(targets[0]->IsClassId(kClassLayer));
    EXPECT_TRUE(targets[1]->IsClassId(kClassLayer));
    EXPECT_FALSE(GetWaveformMenuState(kWaveSource, targets).checked);
    EXPECT_FALSE(GetWaveformMenuState(kWaveResult, targets).checked);
    EXPECT_TRUE(GetWaveformMenuState(kWavePower, targets).checked);
    EXPECT_EQ(GetWaveformMenuState(kWaveFixedHeight, targets).sliderPos, 40);
    Obj("C")->GetWaveform().Height = 300;
    EXPECT_EQ(GetWaveformMenuState(kWaveFixedHeight, targets).sliderPos, 25);
    EXPECT_EQ(GetWaveformMenuState(kWaveFixedHeight, {}).sliderPos, -1);
    EXPECT_FALSE(GetWaveformMenuState(kWaveShow, {}).enabled);
}

} // namespace

namespace {

// The composition menu's commands change the layer it was opened on, one undo step per opening;
// "Invert mask" then "Mask" leaves mask mode with invert cleared.
TEST_F(TimeLineEditsTest, CompositionCommandsChangeTheMenusLayerWithOneStep) {
    Make();
    CMyReportRecord* row = RowRecord(Track(), RowOf("A"));
    CLayerObject* layer = row->GetLayer();
    const BlendingSettings initial = layer->GetOwnBlending();
    EXPECT_TRUE(tl->OnCompositionMode(26157)); // no target: nothing
    EXPECT_EQ(layer->GetOwnBlending(), initial);
    const int before = Container()->GetUndoCount();
    wk::ModalAnswers::Get().QueueMenu(26157);
    tl->OnLayerListClick(row, kColumnComposition);
    EXPECT_EQ(layer->GetOwnBlending().Mode, 101);
    EXPECT_EQ(layer->GetOwnBlending().InvertMask, 1);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    wk::ModalAnswers::Get().QueueMenu(26150);
    tl->OnLayerListClick(row, kColumnComposition);
    EXPECT_EQ(layer->GetOwnBlending().Mode, 101);
    EXPECT_EQ(layer->GetOwnBlending().InvertMask, 0);
    EXPECT_EQ(Container()->GetUndoCount(), before + 2);
    auto* text = dynamic_cast<wk::ReportItemText*>(row->GetCell(kColumnComposition));
    EXPECT_EQ(text->GetValue(), CTimeLineManager::GetCompositionCaption(layer));
}

// Item states over the values: the current mode checked, "Use alfa channel" only in mask mode
// with a channel other than alpha, the channels only in mask mode.
TEST(CompositionMenu, ItemStatesFollowTheValues) {
    struct Case {
        int mode, inpaint, invert, channel;
        unsigned id;
        bool enabled, checked;
    } cases[] = {
        {100, 0, 0, 0, 26101, true, true},  {100, 0, 0, 0, 26150, true, false},
        {101, 0, 1, 0, 26157, true, true},  {101, 0, 0, 0, 26150, true, true},
        {101, 2, 0, 0, 26159, true, true},  {3, 0, 0, 0, 26105, true, true},
        {101, 0, 0, 0, 26151, true, true},  {101, 0, 0, 4, 26151, false, true},
        {100, 0, 0, 0, 26151, false, true}, {101, 0, 0, 2, 26154, true, true},
        {100, 0, 0, 2, 26154, false, true},
    };
    for (const Case& c : cases) {
        BlendingSettings b;
        b.Mode = c.mode, b.InpaintMode = c.inpaint, b.InvertMask = c.invert,
        b.MaskingMode = c.channel;
        const CompositionItemState s = GetCompositionItemState(c.id, b);
        EXPECT_EQ(s.enabled, c.enabled) << c.id << " mode " << c.mode;
        EXPECT_EQ(s.checked, c.checked) << c.id << " mode " << c.mode;
    }
    BlendingSettings b;
    EXPECT_TRUE(ApplyCompositionCommand(26159, b));
    EXPECT_EQ(b.Mode, 101);
    EXPECT_EQ(b.InpaintMode, 2);
    EXPECT_TRUE(ApplyCompositionCommand(26134, b));
    EXPECT_EQ(b.Mode, 32);
    EXPECT_TRUE(ApplyCompositionCommand(26156, b));
    EXPECT_EQ(b.MaskingMode, 4);
    EXPECT_FALSE(ApplyCompositionCommand(26135, b));
}

} // namespace

namespace {

// 35008 twice at one frame with nothing selected: two scene markers "Marker #1" and "Marker #2",
// one step each; with two blocks selected each object gets its own copy relative to its start.
TEST_F(TimeLineEditsTest, QuickMarkersGoToTheSceneOrToTheSelectedObjects) {
    Make();
    Container()->SetCurrentTime(70, false);
    Track().GetSelectedBlocks()->RemoveAll();
    const int before = Container()->GetUndoCount();
    tl->SendMessage(WM_COMMAND, 35008, 0);
    tl->SendMessage(WM_COMMAND, 35008, 0);
    const auto& scene = Container()->GetLayersCollection()->GetMarkers();
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[0]->m_Name, "Marker #1");
    EXPECT_EQ(scene[1]->m_Name, "Marker #2");
    EXPECT_EQ(scene[0]->m_StartTime, 70);
    EXPECT_EQ(scene[0]->m_VisibleArea, 0);
    EXPECT_EQ(Container()->GetUndoCount(), before + 2);
    int shown = 0;
    for (int i = 0; i < Track().GetMarkers()->GetCount(); ++i)
        if (Track().GetMarkers()->GetAt(i)->GetPosition() == 70)
            ++shown;
    EXPECT_EQ(shown, 2);

    Select({"A", "B"});
    tl->SendMessage(WM_COMMAND, 35008, 0);
    EXPECT_EQ(scene.size(), 2u);
    const auto& a = Obj("A")->GetChildren().GetMarkers();
    const auto& b = Obj("B")->GetChildren().GetMarkers();
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(a[0]->m_StartTime, 70);
    EXPECT_EQ(b[0]->m_StartTime, 10); // B starts at 60
    EXPECT_EQ(a[0]->m_VisibleArea, 1);
    EXPECT_EQ(a[0]->m_Name, "Marker #3");
}

} // namespace

namespace {

// ---- the marker dialog, edits and removals ------------------------------------------------------

// The marker dialog answered by the check: the result and what it changes on the record.
struct MarkerDialogFake {
    INT_PTR result = wk::IDOK;
    std::function<void(CMarkerObject&)> edit;
    int shown = 0;
    CTimeLineManager::MarkerDialogRunner Runner() {
        return [this](const MarkerRef& r, std::array<std::uint32_t, 8>& colors) {
            ++shown;
            colors.fill(0x123456);
            if (edit && result == wk::IDOK)
                edit(*r);
            return result;
        };
    }
};

// 7022 asks in the dialog: Cancel changes nothing and records no step; OK makes the marker with
// the palette the dialog ends with.
TEST_F(TimeLineEditsTest, TheMarkerDialogDecidesWhetherAMarkerIsMade) {
    Make();
    MarkerDialogFake dialog;
    tl->SetMarkerDialogRunner(dialog.Runner());
    Container()->SetCurrentTime(40, false);
    Track().GetSelectedBlocks()->RemoveAll();
    const int before = Container()->GetUndoCount();
    const bool modified = Container()->IsModified();
    dialog.result = wk::IDCANCEL;
    tl->SendMessage(WM_COMMAND, 7022, 0);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(Container()->GetLayersCollection()->GetMarkers().empty());
    EXPECT_EQ(Container()->GetUndoCount(), before);
    EXPECT_EQ(Container()->IsModified(), modified);

    dialog.result = wk::IDOK;
    dialog.edit = [](CMarkerObject& m) { m.m_Name = "Intro"; };
    tl->SendMessage(WM_COMMAND, 7022, 0);
    const auto& scene = Container()->GetLayersCollection()->GetMarkers();
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0]->m_Name, "Intro");
    EXPECT_EQ(scene[0]->m_StartTime, 40);
    EXPECT_EQ(fixture.scene->GetMarkerColor(3) & 0xFFFFFF, 0x123456u);
    // The quick form does not ask.
    tl->SendMessage(WM_COMMAND, 35008, 0);
    EXPECT_EQ(dialog.shown, 2);
    EXPECT_EQ(scene.size(), 2u);
}

// Clearing "VisibleArea" in the dialog moves the marker from its object to the scene at the same
// scene time, with a track marker instead of the row's mark; the delete button removes it.
TEST_F(TimeLineEditsTest, EditingAMarkersScopeMovesItToTheScene) {
    Make();
    Container()->SetCurrentTime(75, false);
    Select({"B"}); // B starts at 60
    tl->SendMessage(WM_COMMAND, 35008, 0);
    ASSERT_EQ(Obj("B")->GetChildren().GetMarkers().size(), 1u);
    MarkerRef record = Obj("B")->GetChildren().GetMarkers()[0];
    EXPECT_EQ(record->m_StartTime, 15);
    const auto ref = tl->FindMarkerReference(record);
    ASSERT_TRUE(ref.found);
    EXPECT_EQ(ref.holder, Obj("B"));

    MarkerDialogFake dialog;
    dialog.edit = [](CMarkerObject& m) { m.m_VisibleArea = 0; };
    tl->SetMarkerDialogRunner(dialog.Runner());
    tl->EditMarker(ref, true, nullptr);
    EXPECT_TRUE(Obj("B")->GetChildren().GetMarkers().empty());
    const auto& scene = Container()->GetLayersCollection()->GetMarkers();
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0], record);
    EXPECT_EQ(record->m_StartTime, 75);
    int shown = 0, marks = 0;
    for (int i = 0; i < Track().GetMarkers()->GetCount(); ++i)
        if (auto* m = dynamic_cast<CMyTrackMarker*>(Track().GetMarkers()->GetAt(i));
            m && m->LockMarkerRecord() == record) {
            ++shown;
            EXPECT_EQ(m->GetPosition(), 75);
        }
    for (wk::TrackItem* cell : Track().GetTrackCells())
        for (int i = 0; i < cell->GetBlockCount(); ++i)
            if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                b && b->MarkerType == kBlockKindMarker && b->LinkedMarker.lock() == record)
                ++marks;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(marks, 0);

    // The delete button: one step, the record and its track marker gone.
    const int before = Container()->GetUndoCount();
    dialog.result = qc::ui::kDeleteMarker;
    tl->EditMarker(tl->FindMarkerReference(record), false, nullptr);
    EXPECT_TRUE(scene.empty());
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    for (int i = 0; i < Track().GetMarkers()->GetCount(); ++i)
        if (auto* m = dynamic_cast<CMyTrackMarker*>(Track().GetMarkers()->GetAt(i))) {
            EXPECT_NE(m->LockMarkerRecord(), record);
        }
    // An expired record is found nowhere and edits nothing.
    EXPECT_FALSE(tl->FindMarkerReference(MarkerRef()).found);
}

// From a key-editor page of B (B the level object): a scene marker given a scope moves to B at
// the same scene time, with a mark in B's row instead of the ruler's track marker.
TEST_F(TimeLineEditsTest, GivingAMarkerAScopeFromAPageMovesItToThePagesObject) {
    Make();
    Track().GetSelectedBlocks()->RemoveAll();
    Container()->SetCurrentTime(80, false);
    tl->SendMessage(WM_COMMAND, 35008, 0);
    const MarkerRef record = Container()->GetLayersCollection()->GetMarkers().at(0);
    MarkerDialogFake dialog;
    dialog.edit = [](CMarkerObject& m) { m.m_VisibleArea = 1; };
    tl->SetMarkerDialogRunner(dialog.Runner());
    tl->EditMarker(tl->FindMarkerReference(record), false, Obj("B"));
    EXPECT_TRUE(Container()->GetLayersCollection()->GetMarkers().empty());
    ASSERT_EQ(Obj("B")->GetChildren().GetMarkers().size(), 1u);
    EXPECT_EQ(record->m_StartTime, 20); // B starts at 60
    int marks = 0, shown = 0;
    for (wk::TrackItem* cell : Track().GetTrackCells())
        for (int i = 0; i < cell->GetBlockCount(); ++i)
            if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                b && b->MarkerType == kBlockKindMarker && b->LinkedMarker.lock() == record)
                ++marks;
    for (int i = 0; i < Track().GetMarkers()->GetCount(); ++i)
        if (auto* m = dynamic_cast<CMyTrackMarker*>(Track().GetMarkers()->GetAt(i));
            m && m->LockMarkerRecord() == record)
            ++shown;
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(shown, 0);
}

// The marker menu: "Remove all markers" on an object's mark removes that object's markers only;
// "Hide markers out of duration limits" shows the option's check and toggles it.
TEST_F(TimeLineEditsTest, TheMarkerMenuRemovesAHoldersMarkersAndTogglesTheOption) {
    Make();
    Track().GetSelectedBlocks()->RemoveAll();
    Container()->SetCurrentTime(10, false);
    tl->SendMessage(WM_COMMAND, 35008, 0); // a scene marker
    Select({"A", "C"});
    tl->SendMessage(WM_COMMAND, 35008, 0);
    Container()->SetCurrentTime(20, false);
    tl->SendMessage(WM_COMMAND, 35008, 0);
    ASSERT_EQ(Obj("A")->GetChildren().GetMarkers().size(), 2u);
    ASSERT_EQ(Obj("C")->GetChildren().GetMarkers().size(), 2u);
    const auto ref = tl->FindMarkerReference(Obj("A")->GetChildren().GetMarkers()[1]);
    const int before = Container()->GetUndoCount();
    wk::ModalAnswers::Get().QueueMenu(kMarkerMenuRemoveAll);
    tl->ShowMarkerMenu(ref, true, nullptr);
    EXPECT_TRUE(Obj("A")->GetChildren().GetMarkers().empty());
    EXPECT_EQ(Obj("C")->GetChildren().GetMarkers().size(), 2u);
    EXPECT_EQ(Container()->GetLayersCollection()->GetMarkers().size(), 1u);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    for (wk::TrackItem* cell : Track().GetTrackCells())
        for (int i = 0; i < cell->GetBlockCount(); ++i)
            if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                b && b->MarkerType == kBlockKindMarker) {
                EXPECT_NE(b->LinkedObject.Get(), Obj("A"));
            }

    // "Remove marker" takes one of C's.
    wk::ModalAnswers::Get().QueueMenu(kMarkerMenuRemove);
    tl->ShowMarkerMenu(tl->FindMarkerReference(Obj("C")->GetChildren().GetMarkers()[0]), true,
                       nullptr);
    EXPECT_EQ(Obj("C")->GetChildren().GetMarkers().size(), 1u);

    auto& p = qc::settings::GetAppParams();
    p.HideMarkersOutOfDuration = 1;
    wk::ModalAnswers::Get().QueueMenu(kMarkerMenuHideOutOfDuration);
    tl->ShowMarkerMenu(ref, true, nullptr);
    EXPECT_EQ(p.HideMarkersOutOfDuration, 0);
    wk::ModalAnswers::Get().QueueMenu(kMarkerMenuHideOutOfDuration);
    tl->ShowMarkerMenu(ref, true, nullptr);
    EXPECT_EQ(p.HideMarkersOutOfDuration, 1);
}

// ---- the transition menu at a joint -------------------------------------------------------------

// A clip with a mix block and sound.
class AudibleClip : public qc::objtest::CTestClass<CDrawableObject> {
public:
    AudibleClip() : CTestClass(kClassVideo, "CVideoObject", 0x8020025, 0) {}
    bool HasPlayableAudio() const override { return true; }
    AudibleClip* Clone(int flags) override {
        auto* c = new AudibleClip();
        c->Copy(this, flags);
        return c;
    }
};

class PaneFake : public ITransitionsPanePort {
public:
    CBaseObject* current = nullptr;
    std::vector<CBaseObject*> shown;
    std::vector<std::string> applied;
    int queries = 0;
    bool HasTemplatesPane() const override { return true; }
    PairSideAnswer QueryPairTransitions(CBaseObject*, CBaseObject*, bool mixOut) override {
        ++queries;
        return PairSideAnswer{mixOut, false, !mixOut, false};
    }
    bool FindTemplate(const std::string& key) const override { return key == "{K}"; }
    void ApplyTemplateToPair(const std::string& key, CBaseObject* a, CBaseObject* b,
                             int mode) override {
        applied.push_back(key + " " + a->GetTitle() + " " + b->GetTitle() + " " +
                          std::to_string(mode));
    }
    CBaseObject* GetCurrentObject() const override { return current; }
    void ShowObject(CBaseObject* o) override { shown.push_back(o); }
    std::vector<std::string> selected;
    void SelectTemplate(const std::string& key) override { selected.push_back(key); }
};

class TransitionMenuTest : public TimeLineEditsTest {
protected:
    // Layer 1: P [0,60) and Q [50,110), mixed over ten frames.
    void MakeJoint(bool audible) {
        Make(R"({"frameRate": 25, "frames": 200, "layers": [{"title": "Layer 1", "objects": [
            {"id": "X", "title": "X", "start": 150, "duration": 10}]}]})");
        CLayerObject* layer = LayerOf("X");
        for (const char* t : {"P", "Q"}) {
            CBaseObject* o = nullptr;
            if (audible) {
                o = new AudibleClip();
            } else {
                o = CObjectFactory::Instance().Create(kClassVideo);
            }
            o->SetTitle(t);
            Container()->Add(o, layer->GetObjectId());
            const bool p = t[0] == 'P';
            o->SetStartAndDuration(p ? 0 : 50, 60, false);
            o->SetMix(p ? 0 : 10, p ? 10 : 0);
            o->Release();
        }
        tl->RebuildTimeline();
        h.Pump();
        tl->SetTransitionsPanePort(&pane);
    }
    std::uint32_t Flags(const char* t) { return Obj(t)->GetMixSettings()->FlagsMix; }
    PaneFake pane;
};

// Two clips with sound and no fades: nothing checked; "Use Fade Out and Fade In" sets both bits
// with one step and is checked next time; again clears both; with both on, "fade in only" leaves
// the second's fade-in alone.
TEST_F(TransitionMenuTest, AudioFadesChangeTheJointsFlagsWithOneStepEach) {
    MakeJoint(true);
    wk::ModalAnswers::Get().QueueMenu(0);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_FALSE(tl->IsTransitionMenuOpen());
    const int before = Container()->GetUndoCount();
    wk::ModalAnswers::Get().QueueMenu(kAudioFadeBoth);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(Flags("P"), 2u);
    EXPECT_EQ(Flags("Q"), 1u);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    wk::ModalAnswers::Get().QueueMenu(kAudioFadeBoth);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(Flags("P"), 0u);
    EXPECT_EQ(Flags("Q"), 0u);
    wk::ModalAnswers::Get().QueueMenu(kAudioFadeBoth);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    wk::ModalAnswers::Get().QueueMenu(kAudioFadeInOnly);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(Flags("P"), 0u);
    EXPECT_EQ(Flags("Q"), 1u);
    // The swapped order takes Q as the outgoing clip.
    wk::ModalAnswers::Get().QueueMenu(kAudioFadeOutOnly);
    tl->ShowTransitionMenu(POINT{}, {Block("Q"), Block("P")}, true);
    EXPECT_EQ(Flags("P"), 2u);
    EXPECT_EQ(Flags("Q"), 0u);
    // Undo gives the flags back.
    Container()->Undo();
    EXPECT_EQ(Obj("Q")->GetMixSettings()->FlagsMix, 1u);
}

// Clips without sound: the fade items are refused; before any template was applied the "Set last
// used" items are greyed; once the pane applied one they re-apply it, each side once.
TEST_F(TransitionMenuTest, LastUsedTemplateIsOfferedOnceOneWasApplied) {
    MakeJoint(false);
    wk::ModalAnswers::Get().QueueMenu(kAudioFadeBoth);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(Flags("P"), 0u);
    // Shown: the whole "Audio transition" pop-up is greyed.
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    ASSERT_FALSE(h.ShownMenus().empty());
    const std::vector<std::string>& shown = h.ShownMenus().back();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Audio transition (off)"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Fade Out"), shown.end());
    wk::ModalAnswers::Get().QueueMenu(kLastUsedBoth);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_TRUE(pane.applied.empty());
    EXPECT_EQ(pane.queries, 0); // nothing on either side: the pane is not asked

    tl->SetLastUsedTransition("Dissolve", "{K}", true);
    wk::ModalAnswers::Get().QueueMenu(kLastUsedBoth);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(pane.applied, (std::vector<std::string>{"{K} P Q 1", "{K} P Q 0"}));
    pane.applied.clear();
    wk::ModalAnswers::Get().QueueMenu(kLastUsedFadeIn);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(pane.applied, (std::vector<std::string>{"{K} Q P 256"}));
    // A key the catalogue does not know applies nothing.
    pane.applied.clear();
    tl->SetLastUsedTransition("Gone", "{X}", true);
    wk::ModalAnswers::Get().QueueMenu(kLastUsedFadeOut);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_TRUE(pane.applied.empty());
}

// Removing the fade-out of the object the pane shows re-shows it at once, with one step.
TEST_F(TransitionMenuTest, RemovingTheShownObjectsFadeOutReShowsThePane) {
    MakeJoint(false);
    auto* p = dynamic_cast<CDrawableObject*>(Obj("P"));
    ASSERT_NE(p, nullptr);
    p->SetMixTransitions(std::nullopt, TransitionRef::Attach(new qc::objtest::CTestTransition()),
                         "", "{K}");
    ASSERT_TRUE(p->GetMixSettings()->RightTransition);
    pane.current = p;
    const int before = Container()->GetUndoCount();
    wk::ModalAnswers::Get().QueueMenu(kRemoveFadeOut);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(pane.queries, 2);
    EXPECT_FALSE(Obj("P")->GetMixSettings()->RightTransition);
    EXPECT_EQ(Obj("P")->GetMixSettings()->RightName, "");
    EXPECT_EQ(pane.shown, (std::vector<CBaseObject*>{p}));
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    // Nothing left: "Remove transition" is refused.
    wk::ModalAnswers::Get().QueueMenu(kRemoveBoth);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    // "Find in templates window" of the fade-in: the pane selects the second's mix-in template.
    auto* q = dynamic_cast<CDrawableObject*>(Obj("Q"));
    q->SetMixTransitions(TransitionRef::Attach(new qc::objtest::CTestTransition()), std::nullopt,
                         "{K}", "");
    wk::ModalAnswers::Get().QueueMenu(kFindFadeInTemplate);
    tl->ShowTransitionMenu(POINT{}, {Block("P"), Block("Q")}, false);
    EXPECT_EQ(pane.selected, (std::vector<std::string>{"{K}"}));
    // A pair that is not two blocks shows nothing.
    tl->ShowTransitionMenu(POINT{}, {Block("P")}, false);
    EXPECT_FALSE(tl->IsTransitionMenuOpen());
}

// ---- templates dropped on the tracks -----------------------------------------------------------

class InstantiationFake : public ITemplateDropPort {
public:
    bool HasEditorPage() const override { return true; }
    std::vector<DraggedTemplate> dragged;
    bool filesArrive = true;
    int pumps = 0;
    struct Call {
        std::string key;
        CBaseObject* target;
        int start;
        int placement;
        bool keepAspect;
        bool intoTarget;
    };
    std::vector<Call> calls;
    std::vector<int> failing; // indexes of calls that fail with code 2
    std::vector<DraggedTemplate> GetDraggedTemplates() const override { return dragged; }
    bool WaitForTemplateFiles(const std::vector<DraggedTemplate>&,
                              const std::function<void()>& pump) override {
        pump();
        ++pumps;
        return filesArrive;
    }
    TemplateInstance InstantiateTemplate(const DraggedTemplate& t, qc::project::CProject*,
                                         qc::project::CScene*, CBaseObject* target, int start,
                                         int placement, std::vector<TemplateError>& errors,
                                         bool keepAspect, bool intoTarget) override {
        const int index = int(calls.size());
        calls.push_back({t.key, target, start, placement, keepAspect, intoTarget});
        TemplateInstance r;
        if (std::find(failing.begin(), failing.end(), index) != failing.end()) {
            errors.push_back({2, t.name});
            return r;
        }
        r.ok = true;
        r.objects = made;
        r.fitted = fitted;
        if (source) {
            // The template's own scene: its one object made at the start frame.
            CObjectsContainer* c = source->scene->GetContainer();
            CBaseObject* o = c->GetObjectAt(0);
            o->SetStartTime(start);
            r.container = c;
            r.objects = {o};
        }
        return r;
    }
    std::vector<CBaseObject*> made;
    bool fitted = true;
    // The scene of a template of one object, pasted by the manager (none: nothing is pasted).
    const SceneFixture* source = nullptr;
};

class TemplateDropTest : public TimeLineEditsTest {
protected:
    void SetUp() override {
        TimeLineEditsTest::SetUp();
        Make();
        tl->SetTemplateDropPort(&templates);
        Container()->SetCurrentTime(30, false);
        Track().SetTimeLinePosition(30);
        for (const char* k : {"{A}", "{B}", "{C}"})
            templates.dragged.push_back({.role = TemplateRole::Objects, .key = k, .name = k});
    }
    InstantiationFake templates;
};

// Three templates with nothing selected: each once for the opened level (the scene) at the
// cursor, one step; with Shift held they are told not to keep the aspect.
TEST_F(TemplateDropTest, EachTemplateIsInstantiatedOnceForTheLevelWithOneStep) {
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        templates.calls.clear();
        if (shift)
            h.SetKeyState(wk::VK_SHIFT, true);
        const int before = Container()->GetUndoCount();
        EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
        if (shift)
            h.SetKeyState(wk::VK_SHIFT, false);
        ASSERT_EQ(templates.calls.size(), 3u);
        for (const auto& c : templates.calls) {
            EXPECT_EQ(c.target, nullptr);
            EXPECT_EQ(c.start, 30);
            EXPECT_EQ(c.placement, 0);
            EXPECT_EQ(c.keepAspect, !shift);
        }
        EXPECT_EQ(Container()->GetUndoCount(), before + 1);
    }
    EXPECT_EQ(templates.pumps, 2);
    // Placement -1 with an empty canvas selection: the level again, at the cursor frame.
    templates.calls.clear();
    EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, -1));
    ASSERT_EQ(templates.calls.size(), 3u);
    EXPECT_EQ(templates.calls[0].start, 30);
    EXPECT_EQ(templates.calls[0].placement, -1);
}

// What a drop on the tracks makes of each kind of template: an effect template gives its effects
// to the clip under the point from the clip's start (one step), or is refused with a message off
// the clips at scene level; a template of objects makes them at the drop's frame whatever lies
// under it; a template of no known kind goes into the clip it lands on, else makes its objects.
TEST_F(TemplateDropTest, DropsGoWhereTheTemplateKindSays) {
    templates.dragged.resize(1);
    templates.made = {Obj("C")};
    struct Case {
        const char* name;
        TemplateRole role;
        POINT at;
        CBaseObject* target; // expected target of the one instantiation (none: no call)
        bool intoTarget;
        int start;
        int placement;
        const char* message; // expected refusal, or null
    };
    const POINT onB = At("B", 10), empty{Track().PositionToTrack(150), RowY(RowOf("B"))};
    const Case cases[] = {
        {"effect on a clip's second half", TemplateRole::Effect, onB, Obj("B"), true, 0, 1,
         nullptr},
        {"effect on a clip's first half", TemplateRole::Effect, At("B", -10), Obj("B"), true, 0, 0,
         nullptr},
        {"effect off the clips", TemplateRole::Effect, empty, nullptr, false, 0, 0,
         "Messages.TemplateEffectTarget"},
        {"objects on a clip", TemplateRole::Objects, onB, nullptr, false, 95, 0, nullptr},
        {"objects off the clips", TemplateRole::Objects, empty, nullptr, false, 150, 1, nullptr},
        {"either on a clip", TemplateRole::Either, onB, Obj("B"), true, 0, 1, nullptr},
        {"either off the clips", TemplateRole::Either, empty, nullptr, false, 150, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        templates.calls.clear();
        main.keys.clear();
        templates.dragged[0].role = c.role;
        templates.dragged[0].applicable = true;
        const int before = Container()->GetUndoCount();
        CTimeLineManager::RowDrop drop;
        drop.point = c.at;
        drop.target = RowRecord(Track(), RowOf("B"));
        tl->OnDrop(drop);
        if (c.message) {
            EXPECT_TRUE(templates.calls.empty());
            EXPECT_EQ(main.keys, std::vector<std::string>{c.message});
            EXPECT_FALSE(tl->TemplateDropAdded());
            EXPECT_EQ(Container()->GetUndoCount(), before);
            continue;
        }
        ASSERT_EQ(templates.calls.size(), 1u);
        EXPECT_EQ(templates.calls[0].target, c.target);
        EXPECT_EQ(templates.calls[0].intoTarget, c.intoTarget);
        EXPECT_NEAR(templates.calls[0].start, c.start, 1);
        EXPECT_EQ(templates.calls[0].placement, c.placement);
        EXPECT_TRUE(tl->TemplateDropAdded());
        EXPECT_EQ(Container()->GetUndoCount(), before + 1) << "one step";
    }
    // A template that fails adds nothing: the drop says so (no step).
    templates.failing = {0};
    templates.calls.clear();
    const int before = Container()->GetUndoCount();
    CTimeLineManager::RowDrop drop;
    drop.point = onB;
    drop.target = RowRecord(Track(), RowOf("B"));
    tl->OnDrop(drop);
    EXPECT_FALSE(tl->TemplateDropAdded());
    EXPECT_EQ(Container()->GetUndoCount(), before);
}

// Templates dropped on the canvas go by the selection: an effect template into each selected
// object from its own start, a template of objects once at the cursor whatever is selected; a
// transition, or an effect with nothing to take it, is refused with a message and adds nothing.
TEST_F(TemplateDropTest, CanvasDropsGoByTheSelection) {
    templates.dragged.resize(1);
    templates.made = {Obj("C")};
    templates.fitted = false;
    struct Case {
        const char* name;
        TemplateRole role;
        std::vector<const char*> selected;
        std::vector<std::pair<std::string, bool>> calls; // target title ("" none), into it
        int start;
        const char* message;
    };
    const Case cases[] = {
        {"effect on two selected",
         TemplateRole::Effect,
         {"A", "B"},
         {{"A", true}, {"B", true}},
         0,
         nullptr},
        {"either on one selected", TemplateRole::Either, {"B"}, {{"B", true}}, 0, nullptr},
        {"objects with two selected",
         TemplateRole::Objects,
         {"A", "B"},
         {{"", false}},
         30,
         nullptr},
        {"either with none selected", TemplateRole::Either, {}, {{"", false}}, 30, nullptr},
        {"effect with none selected",
         TemplateRole::Effect,
         {},
         {},
         0,
         "Messages.TemplateEffectTarget"},
        {"transition", TemplateRole::Transition, {"A"}, {}, 0, "Messages.TemplateTransitionPlace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"A", "B", "C"})
            Obj(t)->SetSelected(0);
        for (const char* t : c.selected)
            Obj(t)->SetSelected(1);
        templates.calls.clear();
        main.keys.clear();
        templates.dragged[0].role = c.role;
        const int before = Container()->GetUndoCount();
        EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, -1));
        ASSERT_EQ(templates.calls.size(), c.calls.size());
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(templates.calls[i].target,
                      c.calls[i].first.empty() ? nullptr : Obj(c.calls[i].first));
            EXPECT_EQ(templates.calls[i].intoTarget, c.calls[i].second);
            EXPECT_EQ(templates.calls[i].start, c.start);
        }
        EXPECT_EQ(tl->TemplateDropAdded(), !c.calls.empty());
        EXPECT_EQ(Container()->GetUndoCount(), before + (c.calls.empty() ? 0 : 1));
        EXPECT_EQ(main.keys,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        // A refusal is an information box with its one OK button.
        if (c.message && !main.keyFlags.empty()) {
            const unsigned flags = main.keyFlags.back();
            EXPECT_EQ(flags & ~msg::kKindMask, msg::kOk) << std::hex << flags;
            EXPECT_EQ(msg::GetMessageKind(flags).icon, msg::MessageIcon::Information);
        }
    }
}

// A template's objects dropped on a row join that row's layer where it has room over their span;
// where a clip of the row is in the way they go on a new layer beside it, one undo step each.
TEST_F(TemplateDropTest, ObjectsJoinTheRowsLayerWhereItHasRoom) {
    std::string error;
    auto made = BuildSceneFixture(R"({"frameRate": 25, "frames": 100, "layers": [{"title": "T",
        "objects": [{"id": "T", "title": "Title", "start": 0, "duration": 20}]}]})",
                                  {}, &error);
    ASSERT_TRUE(made) << error;
    templates.dragged.resize(1);
    templates.fitted = false;
    templates.source = &*made;
    struct Case {
        const char* name;
        int frame;
        bool joins;
    } cases[] = {{"after B", 130, true}, {"over B", 95, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int layers = Layers(), before = Container()->GetUndoCount();
        CTimeLineManager::RowDrop drop;
        drop.point = POINT{Track().PositionToTrack(c.frame), RowY(RowOf("B"))};
        drop.target = RowRecord(Track(), RowOf("B"));
        drop.above = false; // the row itself (the rows show the layers last first)
        tl->OnDrop(drop);
        EXPECT_TRUE(tl->TemplateDropAdded());
        EXPECT_EQ(Container()->GetUndoCount(), before + 1);
        // The pasted copy (named anew when its name is taken).
        CBaseObject* title = nullptr;
        for (int i = 0; i < Container()->GetSize(); ++i)
            if (CBaseObject* o = Container()->GetObjectAt(i);
                o && o->GetStartTime() == c.frame && o != Obj("B"))
                title = o;
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(Layers(), layers + (c.joins ? 0 : 1));
        EXPECT_EQ(Container()->GetLayerOfObject(title) == LayerOf("B"), c.joins);
    }
}

// A first template of type 2 instantiates nothing and records no step but still returns true;
// files that never arrive and an empty drag give false; errors are reported once at the end.
TEST_F(TemplateDropTest, TransitionsMissingFilesAndErrors) {
    const int before = Container()->GetUndoCount();
    templates.dragged[0].role = TemplateRole::Transition;
    EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
    EXPECT_TRUE(templates.calls.empty());
    EXPECT_EQ(Container()->GetUndoCount(), before);

    templates.dragged[0].role = TemplateRole::Objects;
    templates.filesArrive = false;
    EXPECT_FALSE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
    EXPECT_TRUE(templates.calls.empty());
    EXPECT_EQ(Container()->GetUndoCount(), before);

    templates.filesArrive = true;
    templates.failing = {1};
    main.keys.clear();
    EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
    EXPECT_EQ(main.keys, (std::vector<std::string>{"Errors.InvalidTemplateType"}));
    templates.calls.clear();
    templates.failing = {0, 1, 2};
    main.keys.clear();
    EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
    EXPECT_EQ(main.keys, (std::vector<std::string>{"Errors.TemplatesAdding"}));
    EXPECT_EQ(Container()->GetUndoCount(), before + 1); // the one that worked above

    templates.dragged.clear();
    EXPECT_FALSE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
}

// Templates fitted with their aspect that make objects of kind 2 without kind 1024: the
// keep-aspect message once for the whole drop, never with Shift held.
TEST_F(TemplateDropTest, TheKeepAspectMessageShowsAtMostOnce) {
    qc::objtest::CTestClass<CBaseObject> picture(33, "CVideoObject", 0x2, 0);
    qc::objtest::CTestClass<CBaseObject> keeps(33, "CVideoObject", 0x2 | 1024, 0);
    templates.made = {&picture};
    main.keys.clear();
    EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
    EXPECT_EQ(main.keys, (std::vector<std::string>{"Messages.TemplateKeepAspectKey"}));
    main.keys.clear();
    h.SetKeyState(wk::VK_SHIFT, true);
    EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
    h.SetKeyState(wk::VK_SHIFT, false);
    EXPECT_TRUE(main.keys.empty());
    templates.made = {&keeps};
    EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
    EXPECT_TRUE(main.keys.empty());
    // A template whose frame needed no fitting says nothing.
    templates.made = {&picture};
    templates.fitted = false;
    EXPECT_TRUE(tl->ApplyDraggedTemplates(POINT{}, -1, 0));
    EXPECT_TRUE(main.keys.empty());
}

} // namespace

namespace {

// The ruler's marker: a double click opens the marker dialog, a right click the marker menu.
TEST_F(TimeLineEditsTest, TheRulersMarkerOpensTheDialogAndTheMenu) {
    Make();
    Track().GetSelectedBlocks()->RemoveAll();
    Container()->SetCurrentTime(30, false);
    tl->SendMessage(WM_COMMAND, 35008, 0);
    h.Pump();
    wk::TrackMarker* shown = nullptr;
    for (int i = 0; i < Track().GetMarkers()->GetCount(); ++i)
        if (Track().GetMarkers()->GetAt(i) != tl->GetSceneEndMarker())
            shown = Track().GetMarkers()->GetAt(i);
    ASSERT_NE(shown, nullptr);
    const RECT r = shown->GetRect();
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    MarkerDialogFake dialog;
    dialog.edit = [](CMarkerObject& m) { m.m_Name = "Intro"; };
    tl->SetMarkerDialogRunner(dialog.Runner());
    h.DoubleClick(Track().m_hWnd, at);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(Container()->GetLayersCollection()->GetMarkers()[0]->m_Name, "Intro");
    EXPECT_EQ(shown->GetCaption(), "Intro");
    wk::ModalAnswers::Get().QueueMenu(kMarkerMenuRemove);
    Track().SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
    Track().SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_TRUE(Container()->GetLayersCollection()->GetMarkers().empty());
}

} // namespace

namespace {

// A key-editor page of an object with a ruler of its own.
class RulerPage : public IKeyEditorPage {
public:
    CBaseObject* object = nullptr;
    CMyTrackControl ruler;
    int origin = 0;
    int refreshed = 0;
    int GetCursor() const override { return 0; }
    void SetCursor(int) override {}
    int GetTimeOrigin() const override { return origin; }
    wk::TrackControl* GetMarkerRuler() override { return &ruler; }
    CBaseObject* GetPageObject() const override { return object; }
    void RefreshMarkerFrames() override { ++refreshed; }
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (int i = 0; i < ruler.GetMarkers()->GetCount(); ++i) {
            auto* m = dynamic_cast<CMyTrackMarker*>(ruler.GetMarkers()->GetAt(i));
            MarkerRef r = m ? m->LockMarkerRecord() : MarkerRef();
            if (r)
                out.push_back(r->m_Name + "@" + std::to_string(m->GetPosition()) +
                              (m->GetIsInherited() ? " inherited" : ""));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A key-editor page shows the markers of its object and of the scene above it at page times
// (the scene's inherited); it follows creating, editing and removing them.
TEST_F(TimeLineEditsTest, KeyEditorPagesShowTheirObjectsAndTheScenesMarkers) {
    Make();
    RulerPage page;
    page.object = Obj("B");
    page.origin = 60;
    tl->GetKeyEditorPages().push_back(&page);
    Track().GetSelectedBlocks()->RemoveAll();
    Container()->SetCurrentTime(10, false);
    tl->SendMessage(WM_COMMAND, 35008, 0); // the scene's, at 10
    Select({"B"});
    Container()->SetCurrentTime(75, false);
    tl->SendMessage(WM_COMMAND, 35008, 0); // B's, at 15 in B
    Select({"A"});
    tl->SendMessage(WM_COMMAND, 35008, 0); // A's: not on B's page
    EXPECT_EQ(page.Shown(), (std::vector<std::string>{"Marker #1@-50 inherited", "Marker #2@15"}));
    EXPECT_EQ(page.refreshed, 3);
    const MarkerRef own = Obj("B")->GetChildren().GetMarkers()[0];
    tl->RemoveMarker(tl->FindMarkerReference(own));
    EXPECT_EQ(page.Shown(), (std::vector<std::string>{"Marker #1@-50 inherited"}));
    std::erase(tl->GetKeyEditorPages(), &page);
}

} // namespace
