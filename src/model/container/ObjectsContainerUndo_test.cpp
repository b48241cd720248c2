/*
 * Checks undo and redo of an objects container with Google Test, along with its clipboard copies
 * and the lookup of markers. Most undo tests build a scene, take a snapshot, edit, then call Undo
 * and Redo and compare results, often as the text that Dump makes of the scene. A snapshot comes
 * before the edit it guards, except for added objects, whose record is made once they exist. Undo
 * can put fresh copies in place of live objects, so code that goes on after it finds objects by id
 * and not by old pointers. The setting PartialUndo chooses between records of the whole scene and
 * records of the named objects, and small fakes of the host interfaces log what the container asks
 * of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <sstream>

#include "LogCapture.h"
#include "base/tables/EmptyEditGroup.h"
#include "model/container/ContainerTestSupport.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "model/filedesc/FileDesc.h"

using namespace qc::objtest;
using namespace qc::containertest;

namespace {

// Everything of the scene that undo must put back: the tree with ids, order, titles, times,
// rectangles, selection flags and parameters, the layers with their ids, the markers, the flat
// list, the selection order, the virtual size and the duration. Without selection, the selection
// flags and list are left out.
std::string Dump(CObjectsContainer& c, bool selection = true) {
    std::ostringstream out;
    // Held in a std::function because the lambda calls itself for the children of each object, and
    // a plain lambda has no name for itself inside its body.
    std::function<void(const CLayersCollection&, int)> level = [&](const CLayersCollection& l,
                                                                   int depth) {
        // Two spaces per depth make nesting part of the text: an object put back under the wrong
        // parent changes the dump even if its own values are right.
        const std::string indent(std::size_t(depth) * 2, ' ');
        for (const CLayerObject* layer : l.GetLayers()) {
            out << indent << "layer " << layer->GetObjectId() << " '" << layer->GetTitle()
                << "' manual " << layer->GetManualCreated() << " ids";
            for (int id : layer->GetObjectIds())
                out << ' ' << id;
            out << '\n';
        }
        for (const CBaseObject* o : l.GetObjects()) {
            // The last two fields check the links and not just the values: the id of the parent
            // object, or -1 without one, and whether the object's container is this one. A
            // restored copy with a stale back link therefore fails the comparison.
            out << indent << o->GetClassId() << ' ' << o->GetObjectId() << " '" << o->GetTitle()
                << "' " << o->GetStartTime() << '+' << o->GetDuration() << " rect " << o->GetLeft()
                << ',' << o->GetTop() << ',' << o->GetRight() << ',' << o->GetBottom()
                << " selected " << (selection && o->IsSelected()) << " group " << o->GetGroup()
                << " parent " << (o->GetParentObject() ? o->GetParentObject()->GetObjectId() : -1)
                << " container " << (o->GetParent() == &c);
            // The key point count stands beside the current value, because a parameter can show
            // the same value after its key points are lost.
            for (const auto& p : o->GetParameters())
                out << ' ' << p->GetKeyName() << '=' << p->FormatCurrentValue() << '/'
                    << p->GetKeyPointCount();
            out << '\n';
            level(o->GetChildren(), depth + 1);
        }
        for (const MarkerRef& m : l.GetMarkers())
            out << indent << "marker '" << m->m_Name << "' " << m->m_StartTime << '+'
                << m->m_Duration << '\n';
    };
    level(*c.GetLayersCollection(), 0);
    // The flat list is kept apart from the tree and could fall out of step with it, so its order
    // is written on its own.
    out << "flat";
    for (int i = 0; i < c.GetSize(); ++i)
        out << ' ' << c.GetObjectAt(i)->GetObjectId();
    out << "\nselection";
    // Selection order matters here: the ids are written in the order the container lists them, not
    // in tree order.
    if (selection)
        for (CBaseObject* o : c.GetSelection())
            out << ' ' << o->GetObjectId();
    out << "\nsize " << c.GetVirtualSize().cx << 'x' << c.GetVirtualSize().cy << " duration "
        << c.GetDuration() << " active " << c.GetActiveObjectID() << '\n';
    return out.str();
}

// Fixture for the undo tests. It adds to the container fixture a clock the tests set by hand and
// helpers that build objects whose rectangles and parents are known.
class UndoTest : public ContainerTest {
protected:
    // Time in milliseconds as the container sees it. Nothing moves it on by itself, so snapshots
    // in one test share a time stamp unless the test changes it.
    std::int64_t now = 1000;

    void SetUp() override {
        ContainerTest::SetUp();
        // High enough that no test on this container loses a record to the limit; the limit itself
        // is tested on containers of their own.
        c.SetUndoLimit(100);
        // The lambda reads the member at every call, so assigning to now takes effect at the next
        // snapshot without setting the clock again.
        c.SetUndoClock([this] { return now; });
    }
    // Objects get a rectangle of their own (a copy widens an empty one).
    CBaseObject* AddPlain(int start, int duration, int position = -1) {
        CBaseObject* o = MakeObject(-1, start, duration);
        // The left edge follows the start, so objects with different starts also differ in place:
        // a start of 50 gives 50,10,150,60.
        o->SetRect(start, 10, start + 100, 60);
        return Add(o, position);
    }
    // A sprite holding children at the given starts, each on a layer of its own.
    CTestSprite* AddSprite(std::initializer_list<int> childStarts) {
        auto* sprite = new CTestSprite();
        sprite->SetStartAndDuration(0, 500);
        sprite->SetRect(0, 0, 640, 360);
        Add(sprite);
        // While the sprite is the active object, added objects become its children. This is what
        // lets AddPlain serve both for the scene level and for children.
        c.SetActiveObjectByIDEx(sprite->GetObjectId(), false, false);
        for (int start : childStarts)
            AddPlain(start, 10);
        // Back to the scene level; without this the objects a test adds next would land inside the
        // sprite.
        c.SetActiveObjectByIDEx(-1, false, false);
        return sprite;
    }
    // The newest record is at the back of the stack and the oldest at the front. The stack must
    // not be empty, so check the count first where a request may leave no record.
    const CUndoItem& NewestUndo() { return *c.GetUndoStack().back(); }
};

// ---- full records ------------------------------------------------------------------------------

TEST_F(UndoTest, FullRecordPutsTheWholeSceneBackAndRedoRepeatsTheEdit) {
    // Stands in for the owner of the scene settings: the container reads the values for a full
    // record and writes them back on undo and redo.
    struct SettingsHost : ISceneSettingsHost {
        SceneUndoValues values;
        SceneUndoValues GetUndoValues() const override { return values; }
        void SetUndoValues(const SceneUndoValues& v) override { values = v; }
    } settingsHost;
    // Lists the scenes of a project and logs each resolution it is given, so that the test can see
    // undo reach beyond the container it was called on.
    struct ProjectHost : IProjectScenesHost {
        std::vector<CObjectsContainer*> scenes;
        std::vector<SIZE> resolutions;
        std::vector<CObjectsContainer*> GetSceneContainers() override { return scenes; }
        void SetResolution(SIZE size) override { resolutions.push_back(size); }
    } projectHost;
    CObjectsContainer otherScene(&scene);
    projectHost.scenes = {&c, &otherScene};
    c.SetSceneSettingsHost(&settingsHost);
    c.SetProjectScenesHost(&projectHost);

    settingsHost.values.Title = "Intro";
    settingsHost.values.AudioVolume = 0.5;
    settingsHost.values.MarkerColors[3] = 77;
    c.SetVirtualSize(SIZE{1280, 720});
    c.SetDuration(400);
    CBaseObject* a = AddPlain(0, 100);
    CBaseObject* b = AddPlain(50, 100, Layers()[0]->GetObjectId());
    CTestSprite* sprite = AddSprite({5, 0});
    auto marker = MakeSharedMarker();
    marker->m_Name = "Cue";
    c.GetLayersCollection()->GetMarkers().push_back(marker);
    // The sprite is selected after b, which gives the dump a selection order to check as well as a
    // set of selected objects.
    c.Select(b, 1);
    c.Select(sprite, 1);
    const std::string before = Dump(c);

    // The record takes the state as it is now, so it has to be made before the first edit below.
    // Each edit then touches another part of what a full record holds: times, titles, a child, an
    // object, selection, markers, size, duration and settings.
    c.Snapshot(CUndoInfo("Undo objects moved", UNDO_GENERAL));
    EXPECT_TRUE(c.IsEditedSinceSave());
    a->SetStartAndDuration(30, 70);
    b->SetTitle("Renamed");
    c.Remove(sprite->GetChildren().GetObjects().front());
    c.Remove(b);
    c.UnselectAll();
    AddPlain(200, 5);
    c.GetLayersCollection()->GetMarkers().clear();
    c.SetVirtualSize(SIZE{640, 480});
    c.SetDuration(900);
    settingsHost.values.Title = "Changed";
    const std::string edited = Dump(c);
    // Guards the comparisons below: if the edits left the dump unchanged, an undo that did nothing
    // would pass as well.
    ASSERT_NE(before, edited);

    EXPECT_EQ(NewestUndo().m_Text, "Undo objects moved");
    // Drops the events of the setup and the edits, so the counts below cover the undo alone.
    rec.events.clear();
    c.Undo();
    EXPECT_EQ(Dump(c), before);
    EXPECT_EQ(settingsHost.values.Title, "Intro");
    EXPECT_EQ(settingsHost.values.MarkerColors[3], 77);
    // The size belongs to the whole project: undo brings this scene back from 640x480 to 1280x720,
    // and the other scene and the project host receive the same size.
    EXPECT_EQ(otherScene.GetVirtualSize().cx, 1280);
    ASSERT_FALSE(projectHost.resolutions.empty());
    EXPECT_EQ(projectHost.resolutions.back().cy, 720);
    EXPECT_EQ(rec.Count(kEventRestored), 1);
    EXPECT_EQ(rec.Count(kEventRemoved), 0); // restoring is quiet but for code 6
    ASSERT_EQ(c.GetRedoCount(), 1);
    EXPECT_EQ(c.GetUndoCount(), 0);
    // The full record answering an undo carries no caption.
    EXPECT_EQ(c.GetRedoStack().back()->m_Text, "");

    // Redo makes an undo record in its turn, which is what the second Undo below works from.
    c.Redo();
    EXPECT_EQ(Dump(c), edited);
    EXPECT_EQ(settingsHost.values.Title, "Changed");
    c.Undo();
    EXPECT_EQ(Dump(c), before);
}

TEST_F(UndoTest, RestoringReopensTheActiveObjectAndSelectsByIds) {
    CBaseObject* a = AddPlain(0, 10);
    CBaseObject* b = AddPlain(0, 10);
    CTestSprite* sprite = AddSprite({0});
    c.Select(b, 1);
    c.Select(a, 1);
    c.SetActiveObjectByIDEx(sprite->GetObjectId(), false, false);
    // Ids are taken while the pointers are good. Removal and undo can both end the life of the
    // objects, while a restored copy keeps its id.
    const int aId = a->GetObjectId(), bId = b->GetObjectId(), spriteId = sprite->GetObjectId();
    c.Snapshot();
    c.SetActiveObjectByIDEx(-1, false, false);
    c.UnselectAll();
    c.Remove(a);

    c.Undo();
    ASSERT_EQ(c.GetSelectedCount(), 2);
    // b was selected before a, and that order has to survive although a was removed in between and
    // comes back as a copy.
    EXPECT_EQ(c.GetSelection()[0]->GetObjectId(), bId);
    EXPECT_EQ(c.GetSelection()[1]->GetObjectId(), aId);
    EXPECT_TRUE(c.GetSelection()[1]->IsSelected());
    EXPECT_EQ(c.GetActiveObjectID(), spriteId);
    EXPECT_TRUE(c.GetActiveObject()->IsActive());

    // A partial record: an object selected when it was made but gone since keeps no entry.
    settings.PartialUndo = 1;
    c.SetActiveObjectByIDEx(-1, false, false);
    c.UnselectAll();
    c.Select(c.FindObjectByID(aId), 1);
    c.Select(c.FindObjectByID(bId), 1);
    // Both objects are selected, but the record copies only the first. Once b is removed, undo has
    // nothing to bring it back from, so its id in the recorded selection must be skipped and not
    // give a null entry.
    c.Snapshot(CUndoInfo("", UNDO_CHANGE_OBJECT, c.FindObjectByID(aId)));
    c.Remove(c.FindObjectByID(bId));
    c.Undo();
    ASSERT_EQ(c.GetSelectedCount(), 1);
    EXPECT_EQ(c.GetSelection()[0]->GetObjectId(), aId);
}

TEST_F(UndoTest, StackLimits) {
    struct Case {
        int limit, snapshots, expectedUndo;
    } cases[] = {{0, 2, 0}, {3, 4, 3}, {3, 2, 2}, {-1, 5, 5}};
    // A limit of 0 keeps no records and -1 sets no bound. With a limit of 3, four snapshots leave
    // three records, while two stay below it and are both kept.
    for (const auto& k : cases) {
        // Set before the container is created, which takes its limit from the settings here and
        // not from SetUndoLimit.
        settings.UndoSize = k.limit;
        CObjectsContainer scene2(&scene);
        scene2.Initialize(nullptr, false);
        for (int i = 0; i < k.snapshots; ++i)
            scene2.Snapshot(CUndoInfo("step " + std::to_string(i), UNDO_GENERAL));
        EXPECT_EQ(scene2.GetUndoCount(), k.expectedUndo) << k.limit;
        if (k.expectedUndo > 0) {
            // The oldest records are the ones to go: after 4 snapshots with a limit of 3, the
            // front is 4 - 3, so "step 1", and "step 0" is gone.
            EXPECT_EQ(scene2.GetUndoStack().front()->m_Text,
                      "step " + std::to_string(k.snapshots - k.expectedUndo));
        }
        // With a limit of 0 the stack is empty; Undo must then do nothing and leave no redo
        // record.
        scene2.Undo();
        EXPECT_EQ(scene2.GetRedoCount(), k.expectedUndo > 0 ? 1 : 0);
        scene2.Snapshot();
        EXPECT_EQ(scene2.GetRedoCount(), 0) << "a new snapshot empties the redo stack";
    }
}

TEST_F(UndoTest, AllocationFailureDropsTheOldestRecordsOfThatStack) {
    // An object whose copying fails as many times as the shared counter says. The counter is
    // reached through a pointer so the test can set it after the object has gone into the
    // container.
    struct Throwing : CTestDrawable {
        int* failures;
        explicit Throwing(int* f) : failures(f) {}
        CTestDrawable* Clone(int flags) override {
            if (*failures > 0) {
                --*failures;
                throw std::bad_alloc();
            }
            // The copy is made by the base class, so it carries no counter and copying it again
            // does not fail through this override.
            return CTestDrawable::Clone(flags);
        }
    };
    int failures = 0;
    Add(new Throwing(&failures));
    for (const char* caption : {"one", "two", "three"})
        c.Snapshot(CUndoInfo(caption, UNDO_GENERAL));

    // One failure costs one old record: the first try to copy throws, "one" is dropped, and the
    // next try succeeds, leaving "two", "three" and "four".
    failures = 1;
    c.Snapshot(CUndoInfo("four", UNDO_GENERAL));
    ASSERT_EQ(c.GetUndoCount(), 3);
    EXPECT_EQ(c.GetUndoStack().front()->m_Text, "two");
    EXPECT_EQ(NewestUndo().m_Text, "four");

    // More failures than there are records: all three old ones are given up in turn, and as
    // copying still fails, "five" is not recorded either. The exception must not leave Snapshot.
    failures = 100;
    c.Snapshot(CUndoInfo("five", UNDO_GENERAL));
    EXPECT_EQ(c.GetUndoCount(), 0);
}

// A step without a description of its own records the shared default one; an object outside
// any edit group sees the shared empty group, also after its group is dissolved.
TEST_F(UndoTest, UndescribedStepsAndUngroupedObjectsUseTheSharedDefaults) {
    EXPECT_EQ(DefaultUndoStep.m_Text, "");
    EXPECT_EQ(DefaultUndoStep.m_Kind, UNDO_GENERAL);
    EXPECT_EQ(DefaultUndoStep.m_Object, nullptr);
    EXPECT_EQ(DefaultUndoStep.m_Objects, nullptr);
    EXPECT_EQ(DefaultUndoStep.m_TrackBlocks, nullptr);
    EXPECT_EQ(DefaultUndoStep.m_PastedEntities, nullptr);
    CBaseObject* a = AddPlain(0, 10);
    c.Snapshot(CUndoInfo("described", UNDO_GENERAL));
    // Taken right after a described step, so that a caption left over from that step would show up
    // here.
    c.Snapshot();
    ASSERT_EQ(c.GetUndoCount(), 2);
    EXPECT_EQ(NewestUndo().m_Text, "");
    EXPECT_EQ(NewestUndo().m_Kind, UNDO_GENERAL);

    std::vector<CBaseObject*> group{a};
    CBaseObject* b = AddPlain(20, 10);
    const struct {
        const char* name;
        const std::vector<CBaseObject*>* set; // null: dissolved
        const std::vector<CBaseObject*>* seen;
    } cases[] = {
        {"never grouped", nullptr, &qc::tables::EmptyEditGroup()},
        {"grouped", &group, &group},
        {"group dissolved", nullptr, &qc::tables::EmptyEditGroup()},
    };
    // The cases run in order on the same object, since dissolving a group needs the group set by
    // the case before.
    for (const auto& k : cases) {
        // The first case must not call SetEditGroup at all: it checks what a new object returns,
        // whereas the last one passes null to clear a group that was set.
        if (k.set || std::string_view(k.name) == "group dissolved")
            b->SetEditGroup(k.set);
        // Addresses are compared, not contents: a grouped object returns the very vector it was
        // given, and an ungrouped one the single shared empty vector.
        EXPECT_EQ(&b->GetEditGroup(), k.seen) << k.name;
    }
    EXPECT_TRUE(qc::tables::EmptyEditGroup().empty());
}

// ---- partial records ---------------------------------------------------------------------------

TEST_F(UndoTest, QuickChangesOfOneObjectMergeWithinTheWindow) {
    // The object stays the same in all cases, so just the setting and the time between snapshots
    // decide whether a second record is made.
    CBaseObject* a = AddPlain(0, 10);
    struct Case {
        int partial;
        std::vector<std::int64_t> times;
        int expectedRecords;
    } cases[] = {
        {1, {1000, 1100}, 1},       // 100 ms: one step
        {1, {1000, 1200}, 2},       // 200 ms: two
        {1, {1000, 1100, 1200}, 1}, // each merge moves the stamp on
        {1, {1000, 900}, 2},        // a clock that went back never merges
        {0, {1000, 1100}, 2},       // full records never merge
    };
    for (const auto& k : cases) {
        settings.PartialUndo = k.partial;
        // Without this the last record of the previous case would still be there, to be counted or
        // merged with.
        c.ClearUndo();
        for (std::int64_t t : k.times) {
            now = t;
            c.Snapshot(CUndoInfo("Undo change", UNDO_CHANGE_OBJECT, a));
        }
        EXPECT_EQ(c.GetUndoCount(), k.expectedRecords) << k.partial << " " << k.times.back();
        // With partial records off, a request about one object is widened to a full record, and
        // its kind changes with it.
        EXPECT_EQ(NewestUndo().m_Kind, k.partial ? UNDO_CHANGE_OBJECT : UNDO_GENERAL);
    }
}

// Shows how a request turns into a record: the kind asked for is not always the kind stored. The
// scene holds four objects, so four copies mean that the whole scene was recorded.
TEST_F(UndoTest, RequestKindsGiveTheirRecordKinds) {
    settings.PartialUndo = 1;
    CBaseObject* a = AddPlain(0, 10);
    CBaseObject* b = AddPlain(20, 10);
    auto* pointDriven = AddPlain(40, 10);
    pointDriven->AddKindFlags(kObjPointMotion);
    auto* loose = MakeObject(4711, 0, 10);
    // The object is never added to the container, so the test itself has to hold the reference
    // that keeps it alive.
    ObjectRef holdLoose = ObjectRef::Attach(loose);
    auto* grouped = AddPlain(60, 10);
    std::vector<CBaseObject*> editGroup{a};
    grouped->SetEditGroup(&editGroup);

    // The list with the point-driven object is used twice below: aligning it needs a full record,
    // while moving it gets by with copies of the two objects.
    std::vector<CDiagramEntity*> both{a, b}, withPointDriven{a, pointDriven}, none;
    struct Case {
        const char* name;
        CUndoInfo request;
        int expectedKind; // -1: no record
        // Number of objects copied into the record. The layer case expects 1 because the first
        // layer holds a alone.
        std::size_t expectedCopies;
    } cases[] = {
        {"one object", CUndoInfo("", UNDO_CHANGE_OBJECT, a), UNDO_CHANGE_OBJECT, 1},
        {"layer with objects", CUndoInfo("", UNDO_CHANGE_OBJECT, Layers()[0]),
         UNDO_DRAG_TRACK_BLOCKS, 1},
        {"object outside the container", CUndoInfo("", UNDO_CHANGE_OBJECT, loose), -1, 0},
        {"object with an edit group", CUndoInfo("", UNDO_CHANGE_OBJECT, grouped), UNDO_GENERAL, 4},
        {"moved on the time line", CUndoInfo("", UNDO_MOVE_ON_TIMELINE, &both),
         UNDO_DRAG_TRACK_BLOCKS, 2},
        {"aligned with point-driven motion", CUndoInfo("", UNDO_ALIGN_OBJECTS, &withPointDriven),
         UNDO_GENERAL, 4},
        {"moved with point-driven motion", CUndoInfo("", UNDO_MOVE_OBJECTS, &withPointDriven),
         UNDO_DRAG_TRACK_BLOCKS, 2},
        {"empty list", CUndoInfo("", UNDO_MOVE_OBJECTS, &none), UNDO_GENERAL, 4},
        {"about to delete", CUndoInfo("", UNDO_DELETE_OBJECTS, &both), UNDO_DELETE_OBJECTS, 2},
        {"track list without a time line", CUndoInfo("", UNDO_DRAG_TRACK_BLOCKS), UNDO_GENERAL, 4},
        {"paste without a clipboard handler", CUndoInfo("", UNDO_PASTE_ENTITIES), UNDO_GENERAL, 4},
    };
    for (const auto& k : cases) {
        c.ClearUndo();
        // Moves the clock well past the merge window, so no case can depend on the time of the one
        // before.
        now += 1000;
        c.Snapshot(k.request);
        if (k.expectedKind < 0) {
            EXPECT_EQ(c.GetUndoCount(), 0) << k.name;
            // There is no record to look at, and NewestUndo must not be called on an empty stack.
            continue;
        }
        ASSERT_EQ(c.GetUndoCount(), 1) << k.name;
        EXPECT_EQ(NewestUndo().m_Kind, k.expectedKind) << k.name;
        EXPECT_EQ(NewestUndo().m_EntityCopies.size(), k.expectedCopies) << k.name;
    }

    // With partial records off everything is full, except a LUT change of one object.
    settings.PartialUndo = 0;
    c.ClearUndo();
    c.Snapshot(CUndoInfo("", UNDO_MOVE_ON_TIMELINE, &both));
    EXPECT_EQ(NewestUndo().m_Kind, UNDO_GENERAL);
    c.Snapshot(CUndoInfo("", UNDO_CHANGE_OBJECT_RESOURCES, a));
    EXPECT_EQ(NewestUndo().m_Kind, UNDO_CHANGE_OBJECT);
}

TEST_F(UndoTest, ChangedObjectIsPutBackAndTheRedoRecordAnswersIt) {
    settings.PartialUndo = 1;
    CBaseObject* a = AddPlain(0, 10);
    CBaseObject* b = AddPlain(20, 10);
    const int aId = a->GetObjectId();
    c.Select(a, 1);
    c.Snapshot(CUndoInfo("Undo title", UNDO_CHANGE_OBJECT, a));
    // b changes outside the record: undo leaves it as it is now.
    b->SetTitle("Untouched by the record");
    // Taken after the new title of b but before the edits of a, so it describes the mixed state
    // undo should reach: a as recorded, b as it is now.
    const std::string before = Dump(c);
    a->SetTitle("Edited");
    a->SetRect(5, 5, 50, 50);

    c.Undo();
    CBaseObject* restored = c.FindObjectByID(aId);
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, a) << "a fresh copy takes the live object's place";
    EXPECT_EQ(Dump(c), before);
    ASSERT_EQ(c.GetRedoCount(), 1);
    EXPECT_EQ(c.GetRedoStack().back()->m_Kind, UNDO_CHANGE_OBJECT);
    // From here on a may be gone, so the object is looked up by id after each step.
    c.Redo();
    EXPECT_EQ(c.FindObjectByID(aId)->GetTitle(), "Edited");
    // Partial records hand their caption on through undo and redo, unlike the full record that
    // answers an undo, which has none.
    EXPECT_EQ(c.GetUndoStack().back()->m_Text, "Undo title");
}

// A record of an object and its own child: putting the parent back replaces the child with it,
// so the child is looked up in the tree as it stands then, never through the replaced objects.
TEST_F(UndoTest, ObjectsWithTheirChildrenArePutBackThroughTheLiveTree) {
    settings.PartialUndo = 1;
    CTestSprite* sprite = AddSprite({0});
    CBaseObject* child = sprite->GetChildren().GetObjects()[0];
    CBaseObject* other = AddPlain(50, 10);
    const int spriteId = sprite->GetObjectId(), childId = child->GetObjectId();
    // Selection is left out because undoing a partial record may select the objects it puts back,
    // which is not what this test compares.
    const std::string before = Dump(c, false);
    // The parent comes before its child here; the end of the test runs the opposite order, since
    // replacing one affects where the other is found.
    std::vector<CDiagramEntity*> moved{sprite, child, other};
    c.Snapshot(CUndoInfo("Undo objects moved", UNDO_MOVE_OBJECTS, &moved));
    ASSERT_EQ(NewestUndo().m_Kind, UNDO_DRAG_TRACK_BLOCKS);
    // Something else (a view, a pending job) still holds the objects the undo replaces.
    ObjectRef heldSprite = ObjectRef::Assign(sprite), heldChild = ObjectRef::Assign(child);
    sprite->SetTitle("Moved");
    child->SetRect(1, 2, 3, 4);
    other->SetStartAndDuration(70, 10);
    const std::string edited = Dump(c, false);

    c.Undo();
    EXPECT_EQ(Dump(c, false), before);
    CBaseObject* liveSprite = c.FindObjectByID(spriteId);
    CBaseObject* liveChild = c.FindObjectByID(childId);
    ASSERT_TRUE(liveSprite && liveChild);
    // Comparing addresses means something here because the held references keep the old objects
    // alive, so a new copy cannot have been given the same memory.
    EXPECT_NE(liveSprite, sprite);
    EXPECT_NE(liveChild, child);
    EXPECT_EQ(liveChild->GetParentObject(), liveSprite);
    // The replaced objects are left as they were, out of the container.
    ASSERT_EQ(sprite->GetChildren().GetObjects().size(), 1u);
    EXPECT_EQ(sprite->GetChildren().GetObjects()[0], child);
    EXPECT_EQ(child->GetParentObject(), sprite);
    EXPECT_NE(child->GetParent(), &c);
    EXPECT_NE(sprite->GetParent(), &c);

    // Lets the replaced pair go. After this sprite and child must not be used, and the live
    // objects are found by id.
    heldSprite = {};
    heldChild = {};
    c.Redo();
    EXPECT_EQ(Dump(c, false), edited);
    c.Undo();
    EXPECT_EQ(Dump(c, false), before);

    // The child listed first: the collection refreshed at the end is the live parent's.
    liveSprite = c.FindObjectByID(spriteId);
    liveChild = c.FindObjectByID(childId);
    moved = {liveChild, liveSprite};
    c.Snapshot(CUndoInfo("Undo objects moved", UNDO_MOVE_OBJECTS, &moved));
    ASSERT_EQ(NewestUndo().m_Kind, UNDO_DRAG_TRACK_BLOCKS);
    liveSprite->SetTitle("Moved");
    liveChild->SetRect(1, 2, 3, 4);
    const std::string childFirst = Dump(c, false);
    c.Undo();
    EXPECT_EQ(Dump(c, false), before);
    c.Redo();
    EXPECT_EQ(Dump(c, false), childFirst);
}

TEST_F(UndoTest, ChangedObjectRemovedSinceIsInsertedAgainWithALogLine) {
    settings.PartialUndo = 1;
    // Installed before the undo, so that the line it logs is caught.
    qc::test::LogCapture log;
    CBaseObject* a = AddPlain(0, 10);
    const int aId = a->GetObjectId();
    c.Snapshot(CUndoInfo("", UNDO_CHANGE_OBJECT, a));
    c.Remove(a); // an object that removed itself without a record

    c.Undo();
    ASSERT_NE(c.FindObjectByID(aId), nullptr);
    EXPECT_EQ(c.FindObjectByID(aId)->GetParent(), &c);
    // The removal and the late insertion must leave a single layer, and that layer has to list the
    // object's id again.
    ASSERT_EQ(Layers().size(), 1u);
    EXPECT_TRUE(Layers()[0]->HasObjectId(aId));
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries()[0].level, qc::log::Error);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the rest of it open.
    EXPECT_EQ(
        log.Entries()[0].message.rfind("Call tmp->GetParentLayersCollection() when tmp is "
                                       "NULL.\nPossible reason: changed object was auto-removed",
                                       0),
        0u);
}

TEST_F(UndoTest, UndoingAddedObjectsRemovesThemAndRedoPutsThemBackInPlace) {
    settings.PartialUndo = 1;
    struct Case {
        const char* name;
        bool underSprite;
    } cases[] = {{"scene level", false}, {"under a sprite", true}};
    for (const auto& k : cases) {
        // Both cases share the container, so objects and both stacks of the first are cleared; a
        // leftover redo record would spoil the counts.
        c.RemoveAll();
        c.ClearUndo();
        c.ClearRedo();
        CTestSprite* sprite = k.underSprite ? AddSprite({0, 30}) : nullptr;
        if (sprite)
            c.SetActiveObjectByIDEx(sprite->GetObjectId(), false, false);
        AddPlain(10, 5);
        // Elements of a braced list are evaluated from left to right, so the object starting at 3
        // is surely the first in the list and the first id below.
        std::vector<CDiagramEntity*> added{AddPlain(3, 5), AddPlain(40, 5)};
        c.SetActiveObjectByIDEx(-1, false, false);
        const std::string withAdded = Dump(c, false);
        // Undo removes the added objects, so their ids are saved while the pointers still lead to
        // them.
        std::vector<int> ids{added[0]->GetObjectId(), added[1]->GetObjectId()};
        const auto& list = sprite ? sprite->GetChildren().GetObjects() : Top();
        const int firstIndex = int(std::find(list.begin(), list.end(), added[0]) - list.begin());
        // This record is made after the edit, because it names objects that must already exist.
        // Undoing it removes them, and the redo record has to carry the copies that bring them
        // back.
        c.Snapshot(CUndoInfo("Undo add", 11, &added));
        ASSERT_EQ(NewestUndo().m_Kind, 11) << k.name;

        c.Undo();
        for (int id : ids)
            EXPECT_EQ(c.FindObjectByID(id), nullptr) << k.name;
        ASSERT_EQ(c.GetRedoCount(), 1);
        EXPECT_EQ(c.GetRedoStack().back()->m_Kind, UNDO_DELETE_OBJECTS);
        c.Redo();
        EXPECT_EQ(Dump(c, false), withAdded) << k.name;
        // The list is fetched again through the sprite, which stays the same object because the
        // record does not include it.
        const auto& again = sprite ? sprite->GetChildren().GetObjects() : Top();
        ASSERT_LT(std::size_t(firstIndex), again.size());
        // Being back in the tree is not enough: the object must return to the index it had among
        // its siblings.
        EXPECT_EQ(again[std::size_t(firstIndex)]->GetObjectId(), ids[0]) << k.name;
        EXPECT_EQ(NewestUndo().m_Kind, 11) << k.name;
        c.Undo();
        EXPECT_EQ(c.FindObjectByID(ids[1]), nullptr) << k.name;
    }
}

TEST_F(UndoTest, RecordsBeforeRemovalAndPastePutObjectsBack) {
    settings.PartialUndo = 1;
    AddPlain(0, 10);
    CBaseObject* b = AddPlain(20, 10);
    const int bId = b->GetObjectId();
    const std::string before = Dump(c, false);
    std::vector<CDiagramEntity*> doomed{b};
    // Made before the removal, while the object can still be copied together with its place.
    c.Snapshot(CUndoInfo("Undo delete", UNDO_DELETE_OBJECTS, &doomed));
    c.Remove(b);
    c.Undo();
    EXPECT_EQ(Dump(c, false), before);
    // The objects a partial record put back are the ones selected.
    ASSERT_EQ(c.GetSelectedCount(), 1);
    EXPECT_EQ(c.GetSelection()[0]->GetObjectId(), bId);
    // Redo repeats the deletion, so one of the two objects is left.
    c.Redo();
    EXPECT_EQ(c.GetSize(), 1);

    CDiagramClipboardHandler clipboard;
    // A paste gets a record of its own kind only with a clipboard handler; without one the request
    // becomes a full record.
    c.SetClipboardHandler(&clipboard);
    c.CopyObjects({Top()[0]});
    const std::string beforePaste = Dump(c, false);
    // The pasted object does not exist yet at this point. Undo removes what the paste added, and
    // the redo record then keeps the removed object, which is why its kind is that of a deletion.
    c.Snapshot(CUndoInfo("Undo paste", UNDO_PASTE_ENTITIES));
    ASSERT_EQ(NewestUndo().m_Kind, UNDO_PASTE_ENTITIES);
    c.Paste();
    ASSERT_EQ(Top().size(), 2u);
    const std::string pasted = Dump(c, false);
    c.Undo();
    EXPECT_EQ(Dump(c, false), beforePaste);
    EXPECT_EQ(c.GetRedoStack().back()->m_Kind, UNDO_DELETE_OBJECTS);
    c.Redo();
    EXPECT_EQ(Dump(c, false), pasted);
    c.Undo();
    EXPECT_EQ(Dump(c, false), beforePaste);
}

} // namespace

namespace {

// Smallest resource that can stand in a list of LUTs: it does nothing but report the kind it was
// given.
struct Resource : IResource {
    int kind;
    explicit Resource(int k) : kind(k) {}
    int GetKind() const override { return kind; }
};

// A library of LUTs whose adjustments are one number each.
struct LutLibrary : ILutLibraryHost {
    std::vector<ResourceRef> luts;
    // Keyed by address and kept apart from the list, so the uid and value of a LUT can still be
    // read after it has left the list.
    std::map<const IResource*, std::string> uids;
    std::map<const IResource*, int> values;
    // Logs of the calls made by the container. Releasing and offering for removal are only noted
    // here, so they do not disturb the list under test.
    std::vector<const IResource*> released, assigned, added, removeAsked;
    std::vector<ResourceRef> GetLuts() override { return luts; }
    std::string GetUid(const IResource* lut) const override { return uids.at(lut); }
    LutAdjustments GetAdjustments(const IResource* lut) const override {
        // Hands out a new number each time, so a recorded adjustment stays as it was when the
        // library's value changes later. The casts in the next two methods rely on an int being
        // stored here.
        return std::make_shared<int>(values.at(lut));
    }
    bool AdjustmentsEqual(const LutAdjustments& a, const LutAdjustments& b) const override {
        return *static_cast<const int*>(a.get()) == *static_cast<const int*>(b.get());
    }
    void AssignAdjustments(IResource* lut, const LutAdjustments& adjustments) override {
        assigned.push_back(lut);
        values[lut] = *static_cast<const int*>(adjustments.get());
    }
    void AddResource(IResource* lut, const std::string& uid) override {
        added.push_back(lut);
        // Assign takes a further reference to a LUT others may hold as well, while Attach in Make
        // takes over the one a new object starts with.
        luts.push_back(ResourceRef::Assign(lut));
        uids[lut] = uid;
    }
    void RemoveIfUnused(IResource* lut) override { removeAsked.push_back(lut); }
    void ReleaseCachedTables(IResource* lut) override { released.push_back(lut); }
    ResourceRef Make(const std::string& uid, int value) {
        auto lut = ResourceRef::Attach(new Resource(IResource::kLut));
        luts.push_back(lut);
        uids[lut.Get()] = uid;
        values[lut.Get()] = value;
        return lut;
    }
};

TEST_F(UndoTest, LutAdjustmentsArePutBack) {
    LutLibrary library;
    c.SetLutLibraryHost(&library);
    ResourceRef used = library.Make("used", 1);
    ResourceRef spare = library.Make("spare", 2);
    CTestDrawable* graded = Add(MakeDrawable(-1, 0, 10));
    // The LUT goes into the last resource slot of the object, which makes it one the scene uses;
    // the spare LUT is in the library but in no object.
    graded->SetResource(graded->GetResourceCount() - 1, used);
    const int gradedId = graded->GetObjectId(); // undo puts a fresh copy in its place

    c.Snapshot();
    EXPECT_EQ(library.released, std::vector<const IResource*>{spare.Get()})
        << "a LUT no object of the scene uses drops its tables";
    library.values[used.Get()] = 10;
    // Make appends, so the last entry is the spare one. The test's own reference keeps it alive,
    // and undo can add the same resource again.
    library.luts.pop_back(); // the spare LUT left the library
    library.assigned.clear();
    c.Undo();
    EXPECT_EQ(library.values[used.Get()], 1);
    EXPECT_EQ(library.added, std::vector<const IResource*>{spare.Get()});
    EXPECT_EQ(library.values[spare.Get()], 2);
    // Both LUTs get their adjustments back: the used one goes from 10 to 1, and the spare one gets
    // 2 after it is added again.
    EXPECT_EQ(library.assigned.size(), 2u);
    EXPECT_EQ(library.removeAsked.size(), 2u) << "every LUT is offered for removal";

    // A LUT change of one object keeps that object's LUT only, even with partial records off.
    c.ClearUndo();
    // Looked up by id because the undo above has replaced the object.
    c.Snapshot(CUndoInfo("", UNDO_CHANGE_OBJECT_RESOURCES, c.FindObjectByID(gradedId)));
    ASSERT_EQ(NewestUndo().m_Kind, UNDO_CHANGE_OBJECT);
    library.values[used.Get()] = 20;
    library.values[spare.Get()] = 30;
    c.Undo();
    EXPECT_EQ(library.values[used.Get()], 1);
    // The record held just the LUT of the named object, so the later value 30 of the other one is
    // left alone while the used one goes from 20 back to 1.
    EXPECT_EQ(library.values[spare.Get()], 30);
}

// A video object that holds a media file.
class CMediaHolder : public CTestMediaObject, public IMediaFileOwner {
public:
    qc::TRef<CFileDesc> File;
    explicit CMediaHolder(CFileDesc* file)
        : CTestMediaObject(kClassVideo, "CVideoObject", 0x8020025), File(file) {}
    CFileDesc* GetMediaFileDesc() const override { return File.Get(); }
    CMediaHolder* Clone(int flags) override {
        // The copy refers to the same file description and not to a new one, so objects restored
        // from a record count as users of the original file.
        auto* c = new CMediaHolder(File.Get());
        c->Copy(this, flags);
        return c;
    }
};

TEST_F(UndoTest, MediaFilesOnlyUndoneObjectsUsedReleaseTheirResources) {
    auto kept = qc::TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
    auto dropped = qc::TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
    std::vector<std::pair<CFileDesc*, int>> releases;
    // Notes the file and the mode in place of releasing anything, so the test can check both.
    c.SetMediaFileRelease([&](CFileDesc* f, int mode) { releases.emplace_back(f, mode); });
    settings.FilesCloseMode = 2;
    Add(new CMediaHolder(kept.Get()));
    std::vector<CFileDesc*> files;
    c.CollectMediaFiles(&files);
    EXPECT_EQ(files, std::vector<CFileDesc*>{kept.Get()});

    // At this point the scene uses the kept file alone; the two objects added next are what undo
    // takes away.
    c.Snapshot();
    Add(new CMediaHolder(dropped.Get()));
    Add(new CMediaHolder(kept.Get()));
    files.clear();
    c.CollectMediaFiles(&files);
    // Three objects hold media but two of them share a file, so the list has two entries.
    EXPECT_EQ(files.size(), 2u) << "each file once";
    c.Undo();
    // Both undone objects held a file, but the kept one is still used by the restored object, so a
    // single release is expected, with the close mode from the settings.
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0], std::make_pair(dropped.Get(), 2));
}

// A transition that tells when it goes.
struct CountedTransition : CTestTransition {
    int* deleted;
    explicit CountedTransition(int* d) : deleted(d) {}
    ~CountedTransition() override { ++*deleted; }
};

TEST_F(UndoTest, RecordsShareTransitionProjectsAndNeverReleaseALiveOne) {
    // Written by the transitions as they are destroyed, so it has to outlive them all.
    int deleted = 0;
    auto original = TransitionRef::Attach(new CountedTransition(&deleted));
    CTestDrawable* mixed = Add(MakeDrawable(-1, 0, 50));
    mixed->SetMix(std::nullopt, 10);
    mixed->SetMixTransitions(std::nullopt, original, "", "Fade");
    const int id = mixed->GetObjectId();
    // Gives up the test's own reference; from now on the project lives only as long as an object
    // or a record holds it.
    original.Reset();
    struct Case {
        int partial;
        CUndoInfo request;
    } cases[] = {{1, CUndoInfo("", UNDO_CHANGE_OBJECT, mixed)}, {0, CUndoInfo(UNDO_GENERAL)}};
    for (auto& k : cases) {
        settings.PartialUndo = k.partial;
        auto* live = static_cast<CTestDrawable*>(c.FindObjectByID(id));
        // The request was built with the first object, which the undo of an earlier round has
        // replaced, so it is pointed at the live one.
        k.request.m_Object = live;
        // A raw pointer on purpose: a counted reference would keep the project alive and hide a
        // release that comes too early.
        ITransitionProject* shared = live->GetMixSettings()->RightTransition.Get();
        c.Snapshot(k.request);
        live->SetMixTransitions(
            std::nullopt, TransitionRef::Attach(new CountedTransition(&deleted)), "", "Other");
        EXPECT_EQ(deleted, 0) << "the record still holds the first project";
        c.Undo();
        auto* back = c.FindObjectByID(id);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetMixSettings()->RightTransition.Get(), shared);
        EXPECT_EQ(deleted, 0) << "the redo record holds the replacing project";
        // The redo record held the last reference to the replacing project, so clearing it
        // destroys that one and the count becomes 1. The original is still held by the live object
        // and must not be touched by either clearing.
        c.ClearRedo();
        EXPECT_EQ(deleted, 1);
        c.ClearUndo();
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(back->GetMixSettings()->RightTransition.Get(), shared);
        deleted = 0;
    }
    // The objects release their transitions now, while the counter they write is alive.
    c.RemoveAll();
}

// An object that counts its copies alive.
struct Counted : CTestDrawable {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    Counted* Clone(int flags) override {
        // Made with the default constructor so that the copy counts itself; the destructor lowers
        // the count for copies and originals alike.
        auto* c = new Counted();
        c->Copy(this, flags);
        return c;
    }
};

// Does not use the fixture, because the container has to be destroyed in the middle of the test to
// see what the clipboard still holds.
TEST(ObjectsContainerClipboard, CopiesAndPastesLeaveNoReferenceBehind) {
    Settings settings;
    RegisterTestObjectClasses();
    CTestScene scene;
    // Declared outside the block so that it outlives the container that points to it.
    CDiagramClipboardHandler clipboard;
    {
        CObjectsContainer c(&scene);
        c.SetClipboardHandler(&clipboard);
        auto hold = ObjectRef::Attach(new Counted());
        ASSERT_TRUE(c.Add(hold.Get(), -1));
        CBaseObject* original = hold.Get();
        // After this the container holds the object by itself, and the raw pointer stays good as
        // long as the object is in the scene.
        hold.Reset();
        c.CopyObjects({original});
        c.CopyObjectsAlt({original});
        EXPECT_EQ(clipboard.GetData().size(), 1u) << "each copy empties the clipboard first";
        c.Paste();
        c.PasteEntities(POINT{5, 5});
        c.Duplicate(original);
        // The original, two pastes and one duplicate make four.
        EXPECT_EQ(c.GetSize(), 4);
        EXPECT_EQ(Counted::alive, 5); // four in the scene, one in the clipboard
    }
    // The four objects went with the container, so the one left is the clipboard's copy.
    EXPECT_EQ(Counted::alive, 1);
    clipboard.ClearPaste();
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(UndoTest, TimelineNamesTheObjectsOfTrackAndDeleteRecords) {
    settings.PartialUndo = 1;
    CBaseObject* a = AddPlain(0, 10);
    CBaseObject* b = AddPlain(20, 10);
    AddPlain(40, 10);
    // A canvas that reports the layers the test puts into it. The two queries differ on an empty
    // list: the selected layers still count as answered, while the track query reports failure.
    struct Timeline : IContainerCanvas {
        std::vector<CLayerObject*> selected;
        void Redraw() override {}
        bool GetTimelineSelectedLayers(std::vector<CLayerObject*>* layers) override {
            *layers = selected;
            return true;
        }
        bool GetTrackLayers(const CTrackBlockList*, std::vector<CLayerObject*>* layers) override {
            *layers = selected;
            return !selected.empty();
        }
    } timeline;
    c.SetCanvas(&timeline);
    timeline.selected = {c.GetLayerOfObject(a), c.GetLayerOfObject(b)};
    // Only a non-null address is needed, since the fake canvas ignores the argument and nothing
    // may read through it as a track list.
    const auto* tracks = reinterpret_cast<const CTrackBlockList*>(&timeline);

    c.Snapshot(CUndoInfo("", UNDO_DRAG_TRACK_BLOCKS, tracks));
    ASSERT_EQ(NewestUndo().m_Kind, UNDO_DRAG_TRACK_BLOCKS);
    // Nothing is selected in the scene itself; the ids come from the objects on the layers the
    // time line reports.
    EXPECT_EQ(NewestUndo().m_SelectionIds, (std::vector<int>{a->GetObjectId(), b->GetObjectId()}));
    std::vector<CDiagramEntity*> listed{a};
    c.Snapshot(CUndoInfo("", UNDO_DELETE_OBJECTS, &listed));
    ASSERT_EQ(NewestUndo().m_Kind, UNDO_DELETE_OBJECTS);
    // The request lists a alone, but the time line has the layers of both objects selected, and
    // its answer takes precedence.
    EXPECT_EQ(NewestUndo().m_EntityCopies.size(), 2u) << "the time line's layers name them";
    EXPECT_EQ(NewestUndo().m_SecondIds, (std::vector<int>{3, 0, 0}));
    timeline.selected.clear();
    c.Snapshot(CUndoInfo("", UNDO_DRAG_TRACK_BLOCKS, tracks));
    // With no layers the track query fails, and without knowing which objects are meant the
    // container has to record the whole scene.
    EXPECT_EQ(NewestUndo().m_Kind, UNDO_GENERAL);
    // The canvas is a local that goes before the container does, so it is detached here.
    c.SetCanvas(nullptr);
}

TEST_F(UndoTest, MarkerOfATimelineItemIsFoundInTheTree) {
    CTestSprite* sprite = AddSprite({0});
    auto sceneMarker = MakeSharedMarker();
    auto objectMarker = MakeSharedMarker();
    c.GetLayersCollection()->GetMarkers().push_back(sceneMarker);
    // Placed two levels down, on a child of the sprite, so the search has to walk the tree and not
    // just the scene's own markers.
    sprite->GetChildren().GetObjects()[0]->AddMarker(objectMarker);
    struct Item : ITimelineItem {
        MarkerRef marker;
        // Returns the marker the test has set, so one item can serve for several lookups.
        MarkerRef GetShownMarker() const override { return marker; }
    } item;
    item.marker = objectMarker;
    auto hit = c.FindMarkerOfTrackItem(&item);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Owner.Get(), sprite->GetChildren().GetObjects()[0]);
    item.marker = sceneMarker;
    hit = c.FindMarkerOfTrackItem(&item);
    ASSERT_TRUE(hit);
    // A marker of the scene itself belongs to no object, so a hit without an owner is a valid
    // result and differs from no hit.
    EXPECT_FALSE(hit->Owner);
    // A marker that was never put into any collection must not be found, even though the item
    // shows it.
    item.marker = MakeSharedMarker();
    EXPECT_FALSE(c.FindMarkerOfTrackItem(&item));
    // An item that does not override GetShownMarker leads to no marker either.
    ITimelineItem block;
    EXPECT_FALSE(c.FindMarkerOfTrackItem(&block));
}

} // namespace
