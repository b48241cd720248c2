/*
 * Exercises the object container through its public calls: building object trees, selecting,
 * naming, grouping, ordering, adding and removing, and the events these send. Most tests start
 * from the shared fixture, which supplies the container, a recorder for its events and settings
 * that a test may change before a call. A typical test adds objects, clears the recorder so that
 * setup events do not count, makes the call, then compares the lists, layers and recorded events.
 * Making an object active turns it into the parent of later additions, so the order of activating
 * and adding decides where an object lands.
 */
#include "model/container/ObjectsContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "LogCapture.h"
#include "base/appbase/OsVersionRecord.h"
#include "base/appparams/AppParameters.h"
#include "model/container/ContainerTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/TrackingPoint.h"
#include "pixel/core/PixelEngineContext.h"
#include "platform/win/Log.h"

using namespace qc::objtest;
using namespace qc::containertest;

namespace {

// ---- model, selection, notification ------------------------------------------------------------

TEST_F(ContainerTest, FlatListPutsMovementChildrenFirstAndAttachingRelayersChildren) {
    // The children go in as b, a, third, and the layer below lists b before a as well. That a
    // comes right after its parent in the flat list can therefore come from neither order, just
    // from its being a movement effect.
    auto* parent = new CTestSprite();
    auto* b = MakeObject(7, 0, 10);
    auto* a = new CTestMoveEffectEx();
    a->SetObjectId(8);
    auto* third = MakeObject(9, 0, 10);
    parent->AddChild(b);
    parent->AddChild(a);
    parent->AddChild(third);
    for (CBaseObject* child : std::initializer_list<CBaseObject*>{b, a, third})
        child->Release();
    auto* layer = new CLayerObject();
    // Ids 7 and 8 are the ones the children carry before the parent is added. Adding renumbers
    // them, so the checks below compare with the ids the objects hold afterwards.
    layer->GetObjectIds() = {7, 8};
    parent->AddLayer(layer);
    layer->Release();
    Add(parent);

    EXPECT_EQ(Flat(), (std::vector<CBaseObject*>{parent, a, b, third}));
    // New ids from the project; the listing layer follows them, the unlisted child gets a layer.
    EXPECT_NE(b->GetObjectId(), 7);
    auto& layers = parent->GetChildren().GetLayers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_TRUE(layers[0]->HasObjectId(a->GetObjectId()));
    EXPECT_TRUE(layers[0]->HasObjectId(b->GetObjectId()));
    EXPECT_EQ(layers[1]->GetObjectIds(), std::vector<int>{third->GetObjectId()});
}

// While locked, the calls that act on the whole selection do nothing, yet selecting by index still
// works. The test needs that one selection made under the lock, since both the order and the event
// counts further down build on it.
TEST_F(ContainerTest, SelectionFollowsLockAndNotifies) {
    CBaseObject* first = AddPlain(0, 10);
    CBaseObject* second = AddPlain(0, 10);
    rec.events.clear();

    c.SetLocked(true);
    c.SelectAll();
    EXPECT_EQ(c.GetSelectedCount(), 0);
    c.SelectAt(1, 1); // not refused while locked
    EXPECT_EQ(c.GetSelectedAt(0), second);
    EXPECT_EQ(rec.CountWith(kEventSelection, 1), 1);
    c.UnselectAll();
    EXPECT_EQ(c.GetSelectedCount(), 1);

    c.SetLocked(false);
    c.SelectAll();
    // The selection keeps the order in which objects were selected, not the list order: second was
    // taken by index earlier and stays in front, and SelectAll appends the missing first.
    EXPECT_EQ(c.GetSelection(), (std::vector<CBaseObject*>{second, first}));
    EXPECT_EQ(rec.CountWith(kEventSelection, 0), 1);
    EXPECT_EQ(rec.CountWith(kEventSelection, 1), 1); // the per-object selections are quiet
    // With two objects selected the valid indexes are 0 and 1. One past the end and a negative
    // index both give null.
    EXPECT_EQ(c.GetSelectedAt(2), nullptr);
    EXPECT_EQ(c.GetSelectedAt(-1), nullptr);
    c.UnselectAll();
    EXPECT_EQ(c.GetSelectedCount(), 0);
    EXPECT_EQ(rec.Count(kEventUnselectedAll), 1);
    c.UnselectAll(); // nothing selected: nothing delivered
    EXPECT_EQ(rec.Count(kEventUnselectedAll), 1);
}

TEST_F(ContainerTest, NotifyFlagAndModifiedCounter) {
    // With notifying off, two of these three codes still reach the recorder, so the flag does not
    // silence the container completely.
    c.SetNotify(false);
    c.Notify(19, nullptr, 0);
    c.Notify(18, nullptr, 0);
    c.Notify(3, nullptr, 0);
    EXPECT_EQ(rec.events.size(), 2u);
    c.SetNotify(true);
    // Taking the flag returns its value and clears it in one step, so a caller can go quiet and
    // later put back what it found.
    EXPECT_TRUE(c.TakeNotifyFlag());
    EXPECT_FALSE(c.IsNotifying());
    c.SetNotify(true);

    // Starting from 0 makes the first SetModified(1) a real change. The counter moves on both
    // calls, but the event goes out just for the step from 0 to 1; the second call finds the state
    // already at 1.
    c.SetModified(0);
    rec.events.clear();
    const int before = c.GetModifications();
    c.SetModified(1);
    c.SetModified(1);
    EXPECT_EQ(c.GetModifications(), before + 2);
    EXPECT_EQ(rec.Count(kEventModified), 1);
}

// Opening an object may move the cursor into its time span. The sprite runs from 100 to 150 and
// both ends count as inside: 150 stays, while 151 and 0 jump to the start at 100. With the setting
// at 0 the time is left alone, even outside the span.
TEST_F(ContainerTest, ActiveObjectAndCursorPosition) {
    auto* sprite = Add(new CTestSprite());
    sprite->SetStartAndDuration(100, 50);
    const int id = sprite->GetObjectId();

    struct Case {
        int time, cursorSetting, expected;
    } cases[] = {{0, 1, 100}, {150, 1, 150}, {151, 1, 100}, {120, 1, 120}, {0, 0, 0}};
    for (const auto& k : cases) {
        settings.CursorPosition = k.cursorSetting;
        c.SetCurrentTime(k.time, false);
        c.SetActiveObjectByID(id);
        EXPECT_EQ(c.GetCurrentTime(), k.expected) << k.time << " " << k.cursorSetting;
        EXPECT_TRUE(sprite->IsActive());
        std::vector<int> path;
        // The path lists the ids of the opened objects, here one entry because the sprite lies
        // directly in the scene.
        c.GetOpenPath(&path);
        EXPECT_EQ(path, std::vector<int>{id});
        // Id -1 closes the opened object and finds nothing on lookup. Closing at the end of each
        // round also makes the next row start with nothing open.
        c.SetActiveObjectByID(-1);
        EXPECT_EQ(c.GetActiveObject(), nullptr);
        EXPECT_EQ(c.GetObjectByID(-1), nullptr);
        EXPECT_FALSE(sprite->IsActive());
    }
    // Reopening succeeds for an empty path and for one whose ids all open. A failed id does not
    // end the walk, so the result can be false although an object was opened, as the mixed path
    // shows.
    EXPECT_TRUE(c.ReopenPath({}));
    EXPECT_FALSE(c.ReopenPath({4711, 4712}));
    EXPECT_FALSE(c.ReopenPath({4711, id})); // a later id opens, but the first did not
    EXPECT_EQ(c.GetActiveObject(), sprite);
    EXPECT_TRUE(c.ReopenPath({id}));
}

// The minimum starts at 2000, so objects lying entirely beyond that still give an origin of 2000
// on both axes. Neither object is selected here, yet both count.
TEST_F(ContainerTest, SelectionBoundsNeverAbove2000) {
    CBaseObject* a = AddPlain(0, 10);
    CBaseObject* b = AddPlain(0, 10);
    a->SetRect(2600, 2700, 2800, 2900);
    b->SetRect(2500.4, 3000, 2550, 3100);
    const POINT origin = c.GetSelectionBounds();
    EXPECT_EQ(origin.x, 2000);
    EXPECT_EQ(origin.y, 2000);
    // Despite the name, this is the extent from the origin to the largest right and bottom edge:
    // 2800 - 2000 = 800 across, taken from a, and 3100 - 2000 = 1100 down, taken from b.
    const SIZE size = c.GetSelectionCenter();
    EXPECT_EQ(size.cx, 800);
    EXPECT_EQ(size.cy, 1100);
    b->ClearKindFlags(kObjCanvas); // only canvas objects count
    // With its left edge at 0, b would pull the origin down to 0 if it still counted; 2000 shows
    // that it is skipped.
    b->SetRect(0, 0, 1, 1);
    EXPECT_EQ(c.GetSelectionBounds().x, 2000);
    // Below 2000 the real edge is used, and 10.6 becomes 11 rather than being cut to 10.
    a->SetRect(10.6, 20, 30, 40);
    EXPECT_EQ(c.GetSelectionBounds().x, 11);
}

// Initialize is where a container picks up its window, canvas, undo limit and threads. Window and
// canvas are declared before the containers, so they are destroyed after them.
TEST_F(ContainerTest, InitializeTakesTheSceneWindowAndStartsPreparingThreads) {
    struct Canvas : IContainerCanvas {
        int redraws = 0;
        void Redraw() override { ++redraws; }
    } canvas;
    Recorder window;
    // The source hands out pointers to locals of this test through a lambda that captures them by
    // reference. It is cleared again below, because a later Initialize would otherwise call it
    // after they are gone.
    SetSceneWindowSource([&] { return SceneWindowLink{&window, &canvas}; });
    settings.UndoSize = 7;
    settings.SceneThreads = 0;
    CObjectsContainer plain(&scene);
    plain.Initialize(nullptr, true);
    EXPECT_EQ(plain.GetUndoLimit(), 7);
    EXPECT_TRUE(plain.IsNotifying());
    EXPECT_EQ(plain.GetPreparingThreadCount(), 0);
    plain.SetModified(1);
    EXPECT_EQ(window.Count(kEventModified), 1);
    // The second argument asks for a redraw, which reaches the canvas obtained from the scene
    // window.
    plain.SetCurrentTime(5, true);
    EXPECT_EQ(canvas.redraws, 1);

    settings.SceneThreads = 1;
    CObjectsContainer threaded(&scene);
    threaded.Initialize(nullptr, true);
    // The expected number leaves one physical core free: four cores give three threads, and one
    // core gives none. A machine reporting a single logical processor gets no threads whatever the
    // core count, so the test computes the expectation instead of fixing a number.
    const int cores = qc::pixel::GetPhysicalCoreCount(qc::pixel::GetPixelEngineContext());
    const bool many = qc::base::ReadOsVersionRecord().siSysInfo.dwNumberOfProcessors > 1;
    EXPECT_EQ(threaded.GetPreparingThreadCount(), many ? std::max(0, cores - 1) : 0);
    SetSceneWindowSource(nullptr);

    // The setting still holds an undo size of 7 at this point, so a limit of 0 shows that the
    // value is read by Initialize and not by the constructor.
    CObjectsContainer uninitialised(&scene);
    EXPECT_EQ(uninitialised.GetUndoLimit(), 0);
    EXPECT_FALSE(uninitialised.IsNotifying());
}

TEST_F(ContainerTest, UnusedResourcesAreReleasedByKind) {
    struct Resource : IResource {
        int kind;
        explicit Resource(int k) : kind(k) {}
        int GetKind() const override { return kind; }
    };
    // Records which resources were handed to each call, and lets the test choose through its list
    // which of them count as used by a scene.
    struct Releaser : IResourceReleaser {
        std::vector<const IResource*> used, released, removed;
        int batches = 0;
        bool HasLibrary() const override { return true; }
        void BeginBatch() override { ++batches; }
        void EndBatch() override {}
        bool IsUsedByAnyScene(const IResource* r) const override {
            return std::find(used.begin(), used.end(), r) != used.end();
        }
        void ReleaseCachedData(IResource* r) override { released.push_back(r); }
        void RemoveIfUnused(IResource* r) override { removed.push_back(r); }
    } releaser;
    auto image = ResourceRef::Attach(new Resource(IResource::kImage));
    auto lut = ResourceRef::Attach(new Resource(IResource::kLut));
    auto video = ResourceRef::Attach(new Resource(IResource::kVideo));
    auto usedImage = ResourceRef::Attach(new Resource(IResource::kImage));
    releaser.used = {usedImage.Get()};
    c.ReleaseUnusedResources({image, lut, video, usedImage}); // no releaser yet: nothing
    c.SetResourceReleaser(&releaser);
    // An empty list must not even open a batch, so the count stays at 0 until there is something
    // to look at.
    c.ReleaseUnusedResources({});
    EXPECT_EQ(releaser.batches, 0);
    c.ReleaseUnusedResources({image, lut, video, usedImage});
    EXPECT_EQ(releaser.batches, 1);
    // Kind and use decide together. The unused image has its cached data released but stays, the
    // unused lut is released and then offered for removal, the video is left alone, and the second
    // image is skipped because a scene uses it.
    EXPECT_EQ(releaser.released, (std::vector<const IResource*>{image.Get(), lut.Get()}));
    EXPECT_EQ(releaser.removed, std::vector<const IResource*>{lut.Get()});

    // This container is built without a scene. Even with a releaser set and an unused image in the
    // list it opens no batch, so the count stays at 1.
    CObjectsContainer auxiliary;
    auxiliary.SetResourceReleaser(&releaser);
    auxiliary.ReleaseUnusedResources({image});
    EXPECT_EQ(releaser.batches, 1);
}

// ---- names -------------------------------------------------------------------------------------

TEST_F(ContainerTest, UniqueObjectLayerAndMarkerNames) {
    std::vector<CBaseObject*> named;
    for (const char* title : {"Rectangle 1", "Rectangle 2", "Logo"}) {
        CBaseObject* o = MakeObject(-1, 0, 10);
        o->SetTitle(title);
        named.push_back(Add(o));
    }
    // An empty request yields the default name with the first free number: 1 and 2 are taken, so 3
    // is returned and the counter moves to 4. The next call returns 4 although no object was given
    // the name with 3, as the counter does not go back.
    EXPECT_EQ(c.MakeUniqueObjectName("", "CRectangleObject", "Rectangle", nullptr), "Rectangle 3");
    EXPECT_EQ(c.GetNameCounter("CRectangleObject"), 4);
    EXPECT_EQ(c.MakeUniqueObjectName("", "CRectangleObject", "Rectangle", nullptr), "Rectangle 4");
    // A taken object title is dropped in favour of the numbered default name, while a free one is
    // returned unchanged and uses up no number, which is why the next image below gets 2.
    EXPECT_EQ(c.MakeUniqueObjectName("Logo", "CImageObject", "Image", nullptr), "Image 1");
    EXPECT_EQ(c.MakeUniqueObjectName("Fresh", "CImageObject", "Image", nullptr), "Fresh");
    // Naming an object again keeps a title only it holds; another object's title still moves on.
    EXPECT_EQ(c.MakeUniqueObjectName("Logo", "CImageObject", "Image", named[2]), "Logo");
    EXPECT_EQ(c.MakeUniqueObjectName("Logo", "CImageObject", "Image", named[0]), "Image 2");

    // The new layers named themselves "Layer 1" to "Layer 3"; the counter goes on from there.
    Layers()[0]->SetTitle("Voice");
    EXPECT_EQ(Layers()[1]->GetTitle(), "Layer 2");
    EXPECT_EQ(c.GetNameCounter("CLayerObject"), 4);
    // Layers treat a taken title differently from objects: the requested title is kept and the
    // counter value is appended. The counter stands at 4, giving "Voice 4", and the next collision
    // appends 5 even to a title that already ends in a number.
    EXPECT_EQ(c.MakeUniqueObjectName("Voice", "CLayerObject", "Layer", nullptr), "Voice 4");
    EXPECT_EQ(c.GetNameCounter("CLayerObject"), 5);
    EXPECT_EQ(c.MakeUniqueObjectName("Layer 2", "CLayerObject", "Layer", nullptr), "Layer 2 5");
    // The layer being named does not collide with itself.
    EXPECT_EQ(c.MakeUniqueLayerName("Voice", "CLayerObject", "Layer", Layers()[0]), "Voice");

    auto marker = [](const char* name) {
        auto m = std::make_shared<CMarkerObject>();
        m->m_Name = name;
        return m;
    };
    // Markers use the lowest free number instead of a running counter, so the gap between 1 and 3
    // is filled.
    c.GetLayersCollection()->GetMarkers().push_back(marker("Marker #1"));
    c.GetLayersCollection()->GetMarkers().push_back(marker("Marker #3"));
    EXPECT_EQ(c.MakeUniqueMarkerName(), "Marker #2");
}

// ---- groups and order --------------------------------------------------------------------------

TEST_F(ContainerTest, GroupingNumbersEligibleSelectedObjects) {
    CBaseObject* a = AddPlain(0, 10);
    CBaseObject* b = AddPlain(0, 10);
    CBaseObject* d = AddPlain(0, 10);
    // A group needs at least two members. With one object selected nothing changes, and the
    // counter does not use up a number either.
    a->Select(1);
    c.Group(false);
    EXPECT_EQ(a->GetGroup(), 0);
    EXPECT_EQ(c.GetGroupCounter(), 0);

    // Once d cannot be grouped, it stays selected but is passed over, and the other two share
    // group 1.
    d->ClearKindFlags(kObjGroupable);
    b->Select(1);
    d->Select(1);
    c.Group(false);
    EXPECT_EQ(c.GetGroupCounter(), 1);
    EXPECT_EQ(a->GetGroup(), 1);
    EXPECT_EQ(b->GetGroup(), 1);
    EXPECT_EQ(d->GetGroup(), 0);
    c.Group(true); // links take every selected object
    // Groups and links draw from the same counter: the group took 1, so this link gets 2.
    EXPECT_EQ(d->GetLink(), 2);

    c.UnselectAll();
    // Just one of the two members is selected. Ungrouping it would leave b in a group of its own,
    // so the group is dissolved for both.
    a->Select(1);
    c.Ungroup(false);
    EXPECT_EQ(a->GetGroup(), 0);
    EXPECT_EQ(b->GetGroup(), 0); // the lone member is cleared too
}

TEST_F(ContainerTest, ZOrderMoves) {
    std::vector<CBaseObject*> objects;
    for (int i = 0; i < 5; ++i)
        objects.push_back(AddPlain(0, 10));
    // Each object has its own layer; the object list is in layer order.
    ASSERT_EQ(Top(), objects);
    rec.events.clear();
    // The first object cannot go further up nor the last further down, and a move that changes
    // nothing sends no order event.
    c.Up(objects[0]);
    c.Down(objects[4]);
    EXPECT_EQ(rec.Count(kEventOrder), 0);
    // The object moves to the head of the list and the others keep their relative order: 0 1 2 3 4
    // becomes 3 0 1 2 4, reported by a single event.
    c.Front(objects[3]);
    EXPECT_EQ(Top(), (std::vector<CBaseObject*>{objects[3], objects[0], objects[1], objects[2],
                                                objects[4]}));
    EXPECT_EQ(rec.CountWith(kEventOrder, 2), 1);
    c.Bottom(objects[3]);
    EXPECT_EQ(Top().back(), objects[3]);
    c.SetLocked(true);
    // The object is last from the move before, so finding it still there shows that the lock
    // refused the call.
    c.Front(objects[3]);
    EXPECT_EQ(Top().back(), objects[3]);
    c.SetLocked(false);

    auto* parent = Add(new CTestDrawable());
    // With the parent active, the effect is added as its child. The invalidate count and the
    // events are reset after that, so that the addition itself does not count.
    c.SetActiveObject(parent, false, false);
    auto* effect = Add(MakeVideoEffect(1304));
    parent->InvalidateCalls = 0;
    rec.events.clear();
    // The order does not change and no event is sent, but the parent is still invalidated at least
    // once.
    c.Bottom(effect); // already last
    EXPECT_GE(parent->InvalidateCalls, 1);
    EXPECT_EQ(rec.Count(kEventOrder), 0);

    CLayerObject* first = Layers()[0];
    // The return value tells whether the layer moved: false for the topmost layer going up, true
    // for the move to the back, and false for a null layer.
    EXPECT_FALSE(c.MoveLayerUp(first, true));
    EXPECT_TRUE(c.MoveLayerToBack(first, true));
    EXPECT_EQ(Layers().back(), first);
    EXPECT_FALSE(c.MoveLayerDown(nullptr, true));
}

// ---- adding ------------------------------------------------------------------------------------

TEST_F(ContainerTest, AddRefusesWhileLockedAndTakesAnythingWhileLoading) {
    c.SetLocked(true);
    ObjectRef o = ObjectRef::Attach(MakeObject(-1, 0, 10));
    EXPECT_FALSE(c.Add(o.Get()));
    EXPECT_EQ(c.GetSize(), 0);
    c.SetLocked(false);

    c.SetLoading(true);
    // The reference held here keeps the object alive whether or not the container takes it, so it
    // can be inspected after a refusal.
    ObjectRef point = ObjectRef::Attach(new CTestMovePoint());
    point->SetObjectId(33);
    ObjectRef plain = ObjectRef::Attach(MakeObject(44, 0, 10));
    EXPECT_TRUE(c.Add(plain.Get()));
    EXPECT_TRUE(c.Add(point.Get())); // refused at scene level otherwise; goes into no list
    EXPECT_EQ(plain->GetObjectId(), 44);
    // Loading keeps the id 44 given above and creates no layer.
    EXPECT_TRUE(Layers().empty());
    c.SetLoading(false);
    ObjectRef refused = ObjectRef::Attach(new CTestMovePoint());
    EXPECT_FALSE(c.Add(refused.Get()));
}

TEST_F(ContainerTest, AddRefusesCombinationsTheModelForbids) {
    auto* polyline = Add(new CTestPolyline());
    // The active object is the parent that the effects below are tried against. A polyline takes
    // two of these effect ids and refuses the other six.
    c.SetActiveObject(polyline, false, false);
    for (int id : {1303, 1305, 1307, 1308, 1309, 1310}) {
        ObjectRef e = ObjectRef::Attach(MakeVideoEffect(id));
        EXPECT_FALSE(c.Add(e.Get())) << id;
    }
    for (int id : {1304, 1306}) {
        ObjectRef e = ObjectRef::Attach(MakeVideoEffect(id));
        EXPECT_TRUE(c.Add(e.Get())) << id;
    }

    auto* audio = Add(MakeAudioObject());
    auto* plain = AddPlain(0, 10);
    // The rows run in order and build on each other. The last one is refused just because the row
    // before it has already given the same object its trajectory, so reordering them changes the
    // results.
    struct Case {
        CBaseObject* parent;
        CBaseObject* effect;
        bool accepted;
    } cases[] = {
        {plain, new CTestAudioEffect(2003, "CVolumeEffect"), false},
        {audio, new CTestAudioEffect(2003, "CVolumeEffect"), true},
        {audio, MakeVideoEffect(1304), false},
        {plain, MakeVideoEffect(1304), true},
        {plain, new CTestMoveEffectEx(), true},
        {plain, new CTestMoveEffectEx(), false}, // one trajectory per object
    };
    for (auto& k : cases) {
        ObjectRef e = ObjectRef::Attach(k.effect);
        c.SetActiveObject(k.parent, false, false);
        EXPECT_EQ(c.Add(e.Get()), k.accepted) << e->GetRuntimeClassName();
        // The parent link must be set exactly when the effect was accepted; a refused effect keeps
        // no trace of the attempt.
        EXPECT_EQ(e->GetParentObject() == k.parent, k.accepted);
    }

    // A child object under a parent that holds none: refused, but still reported.
    c.SetActiveObject(plain, false, false);
    rec.events.clear();
    ObjectRef child = ObjectRef::Attach(MakeObject(-1, 0, 5));
    EXPECT_FALSE(c.Add(child.Get()));
    EXPECT_TRUE(plain->GetChildren().GetObjects().size() == 2); // the two accepted effects
    // Asserted rather than expected, since the next line reads the first event and must not do so
    // on an empty list.
    ASSERT_EQ(rec.Count(kEventAdded), 1);
    EXPECT_EQ(std::get<1>(rec.events[0]), child.Get());
}

// A point cannot lie in a trajectory that does not exist yet, so the first point added to an
// opened object makes the container create one around it. Without an opened object there is
// nothing to move, and the point is refused.
TEST_F(ContainerTest, FirstPointMotionCreatesTheTrajectory) {
    auto* sprite = Add(new CTestSprite());
    sprite->SetStartAndDuration(0, 80);
    sprite->SetRect(100, 200, 300, 400);
    ObjectRef scenePoint = ObjectRef::Attach(new CTestMovePoint());
    EXPECT_FALSE(c.Add(scenePoint.Get()));

    c.SetActiveObject(sprite, false, false);
    auto* point = new CTestMovePoint();
    point->SetStartAndDuration(5, 10);
    Add(point);
    std::vector<CBaseObject*> trajectories;
    c.CollectObjectsOfClassRaw(&trajectories, kClassMoveEffectEx);
    ASSERT_EQ(trajectories.size(), 1u);
    CBaseObject* trajectory = trajectories[0];
    EXPECT_EQ(trajectory->GetParentObject(), sprite);
    // The trajectory spans the whole sprite, so it takes the sprite's 80 and not the 10 of the
    // point.
    EXPECT_EQ(trajectory->GetDuration(), 80);
    auto& points = trajectory->GetChildren().GetObjects();
    // One addition leaves two points. The added point is moved to start 0, and a second point
    // stands at 5, the start that was asked for.
    ASSERT_EQ(points.size(), 2u);
    std::vector<int> starts;
    for (CBaseObject* p : points)
        starts.push_back(p->GetStartTime());
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<int>{0, 5}));
    // The point is placed at the centre of the sprite's rectangle: (100 + 300) / 2 = 200 and (200
    // + 400) / 2 = 300.
    EXPECT_DOUBLE_EQ(point->GetLeft(), 200);
    EXPECT_DOUBLE_EQ(point->GetTop(), 300);
    EXPECT_EQ(point->GetStartTime(), 0);

    // Now a trajectory exists, so this point joins it, keeps its own start of 5 and brings no
    // companion. The list was taken by reference, so its size already shows the third point.
    auto* later = new CTestMovePoint();
    later->SetStartAndDuration(5, 10);
    Add(later);
    EXPECT_EQ(points.size(), 3u);
    EXPECT_EQ(later->GetStartTime(), 5);
    // Emptied so that the count covers this call alone. The comma expression makes the collecting
    // finish before the size is read.
    trajectories.clear();
    EXPECT_EQ((c.CollectObjectsOfClassRaw(&trajectories, kClassMoveEffectEx), trajectories.size()),
              1u);
}

// The position argument carries an id, alone or combined with flags. A layer id or an object id
// joins that layer; the new-layer flag instead uses the id as the anchor beside which a new layer
// is put.
TEST_F(ContainerTest, AddPlacesObjectsInLayers) {
    CBaseObject* first = AddPlain(10, 5);
    ASSERT_EQ(Layers().size(), 1u);
    CLayerObject* layer = Layers()[0];
    EXPECT_EQ(layer->GetObjectIds(), std::vector<int>{first->GetObjectId()});

    CBaseObject* second = AddPlain(0, 5, layer->GetObjectId());
    CBaseObject* third = AddPlain(5, 5, first->GetObjectId()); // the layer of an object
    EXPECT_EQ(Layers().size(), 1u);
    // Objects in a layer are kept by start time, not by order of arrival: they came with starts
    // 10, 0 and 5 and are listed as 0, 5, 10. The object list of the scene follows the same order.
    EXPECT_EQ(layer->GetObjectIds(), (std::vector<int>{second->GetObjectId(), third->GetObjectId(),
                                                       first->GetObjectId()}));
    EXPECT_EQ(Top(), (std::vector<CBaseObject*>{second, third, first}));

    // By default the new layer goes behind its anchor, so the old layer remains at index 0. After
    // the switch below is turned off, the next one goes in front and pushes the old layer to index
    // 1.
    AddPlain(0, 5, kPositionNewLayer | layer->GetObjectId());
    EXPECT_EQ(Layers().size(), 2u);
    EXPECT_EQ(Layers()[0], layer);
    c.SetInsertLayerAfter(false);
    CBaseObject* before =
        AddPlain(0, 5, kPositionNewLayer | kPositionLayerOfObject | first->GetObjectId());
    ASSERT_EQ(Layers().size(), 3u);
    EXPECT_EQ(Layers()[0]->GetObjectIds(), std::vector<int>{before->GetObjectId()});
    EXPECT_EQ(Layers()[1], layer);
}

// Objects added in one batch end as if added one by one: same order of objects and layers, same
// ids, names (taken titles renamed, default names numbered) and flat list.
TEST_F(ContainerTest, ABatchOfAdditionsEndsAsAdditionsOneByOne) {
    enum Place { kNewLayer, kLayerOf, kNewLayerBefore };
    struct Step {
        int start;
        const char* title; // empty: the default name
        Place place;
        int of; // the step whose object (or its layer) the place refers to
    };
    // A step may refer just to an earlier one, as its object must already exist. The list mixes
    // repeated titles, a negative start and several equal starts within the first step's layer, so
    // the order among ties is compared as well.
    const std::vector<Step> steps = {
        {30, "Logo", kNewLayer, 0}, {10, "", kLayerOf, 0},        {10, "", kLayerOf, 0},
        {0, "Logo", kNewLayer, 0},  {10, "Logo", kLayerOf, 1},    {5, "", kNewLayerBefore, 3},
        {20, "", kLayerOf, 5},      {-5, "Layer 1", kLayerOf, 3}, {10, "", kLayerOf, 2},
    };
    // Holds plain copies of ids and titles, because the scene and its objects are destroyed when
    // the run returns.
    struct Outcome {
        std::vector<std::pair<int, std::string>> top, flat;
        std::vector<std::pair<std::string, std::vector<std::int32_t>>> layers;
        bool operator==(const Outcome&) const = default;
    };
    auto run = [&](bool batched) {
        CTestScene scene;
        CObjectsContainer container(&scene);
        std::vector<CBaseObject*> added;
        {
            // The optional lets both runs share one loop. Its scope closes before the outcome is
            // read, so the batch has ended by then and whatever it put off is done.
            std::optional<CObjectsContainer::InsertionBatch> batch;
            if (batched)
                batch.emplace(container);
            for (const Step& step : steps) {
                ObjectRef o = ObjectRef::Attach(MakeObject(-1, step.start, 10));
                if (*step.title)
                    o->SetTitle(step.title);
                // Left at -1, the position asks for no particular layer, and the object gets a new
                // one.
                int position = -1;
                if (step.place == kLayerOf)
                    position = added[std::size_t(step.of)]->GetObjectId();
                else if (step.place == kNewLayerBefore)
                    position = kPositionNewLayer | kPositionLayerOfObject |
                               added[std::size_t(step.of)]->GetObjectId();
                EXPECT_TRUE(container.Add(o.Get(), position));
                added.push_back(o.Get());
                // A layer renamed to the default name the next new layer would take.
                if (added.size() == 4)
                    container.GetLayerOfObject(added[0])->SetTitle(
                        container.GetLayerOfObject(added[3])->GetTitle() + "x");
                // The sixth step creates the third layer, whose default title would be this one.
                // The rename takes it first, so a batch that remembers layer titles must notice
                // changes made from outside.
                if (added.size() == 5)
                    container.GetLayerOfObject(added[0])->SetTitle("Layer 3");
            }
        }
        Outcome out;
        for (CBaseObject* o : container.GetLayersCollection()->GetObjects())
            out.top.emplace_back(o->GetObjectId(), o->GetTitle());
        for (int i = 0; i < container.GetSize(); ++i)
            out.flat.emplace_back(container.GetObjectAt(i)->GetObjectId(),
                                  container.GetObjectAt(i)->GetTitle());
        for (CLayerObject* l : container.GetLayersCollection()->GetLayers())
            out.layers.emplace_back(l->GetTitle(), l->GetObjectIds());
        return out;
    };
    const Outcome alone = run(false), batched = run(true);
    EXPECT_TRUE(alone == batched);
    // The case is not trivial: titles were taken, and the layers' objects are in start order.
    ASSERT_EQ(alone.top.size(), steps.size());
    // Three steps ask for this title, and one object may hold it.
    EXPECT_EQ(std::count_if(alone.top.begin(), alone.top.end(),
                            [](const auto& t) { return t.second == "Logo"; }),
              1);
    EXPECT_EQ(alone.layers.size(), 3u);
    std::vector<std::string> layerTitles;
    for (const auto& layer : alone.layers)
        layerTitles.push_back(layer.first);
    std::sort(layerTitles.begin(), layerTitles.end());
    // After sorting, equal titles would stand side by side, so finding no such pair means that the
    // layer titles are unique.
    EXPECT_EQ(std::adjacent_find(layerTitles.begin(), layerTitles.end()), layerTitles.end());
    EXPECT_NE(std::find(layerTitles.begin(), layerTitles.end(), "Layer 3"), layerTitles.end());
    // Compared again part by part, so that a failure names the list that differs and not just that
    // the outcomes do.
    EXPECT_EQ(batched.top, alone.top);
    EXPECT_EQ(batched.layers, alone.layers);
    EXPECT_EQ(batched.flat, alone.flat);
}

// The flag needs both conditions together: a new-shape start value of 1 and mode 4. Each of the
// other two rows breaks one of them and must leave the point unmarked.
TEST_F(ContainerTest, AddedPointsStartingABezierShapeAreMarkedAsNew) {
    const struct {
        int newShape, mode;
        bool marked;
    } cases[] = {{1, 4, true}, {0, 4, false}, {1, 0, false}};
    for (const auto& k : cases) {
        ObjectRef point = ObjectRef::Adopt(new CServicePoint);
        auto* p = static_cast<CServicePoint*>(point.Get());
        p->m_NewShapeStartPoint = k.newShape;
        p->m_Mode = k.mode;
        c.Add(p);
        EXPECT_EQ(p->HasPointFlag(CServicePointData::FlagNewShapeMode4), k.marked)
            << k.newShape << " " << k.mode;
    }
}

// ---- attaching and removing --------------------------------------------------------------------

TEST_F(ContainerTest, RawInsertKeepsIdsAndOpeningSceneRenumbers) {
    // Raw inserting takes objects as they are. Opening a scene overrides this for ids: the second
    // object gets a new one although raw inserting is still on.
    c.SetRawInsert(true);
    ObjectRef kept = ObjectRef::Attach(MakeObject(70, 0, 10));
    c.Add(kept.Get());
    EXPECT_EQ(kept->GetObjectId(), 70);
    EXPECT_TRUE(Layers().empty()); // no layers while inserting raw
    c.SetOpeningScene(true);
    ObjectRef renumbered = ObjectRef::Attach(MakeObject(71, 0, 10));
    c.Add(renumbered.Get());
    EXPECT_NE(renumbered->GetObjectId(), 71);
    EXPECT_NE(renumbered->GetObjectId(), -1);
}

// Where neighbours in a layer overlap, the overlap becomes the mix on both facing sides. The first
// runs from 0 to 50 and the second from 40 to 70, so both get 50 - 40 = 10. The third starts at
// 100, after a gap of 30, and shares no mix.
TEST_F(ContainerTest, LayerObjectsChainByTheirMixes) {
    auto* a = Add(MakeDrawable(-1, 0, 50));
    const int layerId = Layers()[0]->GetObjectId();
    auto* b = Add(MakeDrawable(-1, 40, 30), layerId);
    auto* d = Add(MakeDrawable(-1, 100, 20), layerId);
    d->SetMix(5, 5);
    c.ArrangeLayerObjects(Layers()[0]);
    EXPECT_EQ(a->GetLeftMix(), 0);
    EXPECT_EQ(a->GetRightMix(), 10);
    EXPECT_EQ(b->GetLeftMix(), 10);
    EXPECT_EQ(b->GetRightMix(), 0);
    // d's mixes face no mix of a neighbour: its own opening and closing transitions, kept
    EXPECT_EQ(d->GetLeftMix(), 5);
    EXPECT_EQ(d->GetRightMix(), 5);
}

// Decides when a transition belongs to one object and when it is left over from a mixed pair.
// Across a gap, equal lengths with the same transition name on the facing sides mean a former
// pair, and both are cleared; a different length or name means two separate transitions, and both
// stay.
TEST_F(ContainerTest, LayerObjectsKeepTransitionsOfTheirOwnAndDropSeparatedMixes) {
    struct Case {
        const char* what;
        // The first row of numbers is the state before arranging, the second the mixes expected
        // after it. In the overlap case the objects run to 100 and from 90, so the stored 25 gives
        // way to 10 on both sides.
        int aStart, aLength, aIn, aOut, bStart, bLength, bIn, bOut;
        int aInAfter, aOutAfter, bInAfter, bOutAfter;
        const char* aOutName = "";
        const char* bInName = "";
    } cases[] = {
        {"end to end, b opens by itself", 0, 100, 0, 0, 100, 100, 25, 0, 0, 0, 25, 0},
        {"a gap, a closes by itself", 0, 100, 0, 20, 150, 50, 0, 0, 0, 20, 0, 0},
        {"the first opens and the last closes", 0, 50, 10, 0, 50, 50, 0, 10, 10, 0, 0, 10},
        {"a mixed pair moved apart", 0, 100, 0, 10, 120, 50, 10, 0, 0, 0, 0, 0},
        {"an overlap is their mix", 0, 100, 0, 25, 90, 50, 25, 0, 0, 10, 10, 0},
        {"a closing and an opening of their own across a gap", 0, 100, 0, 15, 120, 50, 25, 0, 0, 15,
         25, 0},
        // Two templates of one length (every starter transition lasts a second)
        {"a closing and an opening of one length with other transitions", 0, 100, 0, 25, 120, 50,
         25, 0, 0, 25, 25, 0, "Dissolve", "Cross fade"},
        {"a mixed pair of one transition moved apart", 0, 100, 0, 25, 120, 50, 25, 0, 0, 0, 0, 0,
         "Dissolve", "Dissolve"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The second object is placed through the first layer in the list, so layers from the
        // previous row must be gone before the next one is built.
        c.RemoveAll();
        auto* a = Add(MakeDrawable(-1, k.aStart, k.aLength));
        const int layerId = Layers()[0]->GetObjectId();
        auto* b = Add(MakeDrawable(-1, k.bStart, k.bLength), layerId);
        // Set after both objects are in the layer, so that the explicit arranging below starts
        // from exactly the values of the row.
        a->SetMix(k.aIn, k.aOut);
        b->SetMix(k.bIn, k.bOut);
        // Just the two facing sides are named, the end of the first object and the beginning of
        // the second, as these are what tells a former pair from separate transitions.
        a->GetMixBlock().RightName = k.aOutName;
        b->GetMixBlock().LeftName = k.bInName;
        c.ArrangeLayerObjects(Layers()[0]);
        EXPECT_EQ(a->GetLeftMix(), k.aInAfter);
        EXPECT_EQ(a->GetRightMix(), k.aOutAfter);
        EXPECT_EQ(b->GetLeftMix(), k.bInAfter);
        EXPECT_EQ(b->GetRightMix(), k.bOutAfter);
    }
}

// An emptied layer disappears if the setting is 1 and the layer was not created by hand. Either a
// setting of 0 or the manual mark is enough to keep it.
TEST_F(ContainerTest, RemovingTheLastObjectOfALayerFollowsTheSetting) {
    struct Case {
        int setting;
        bool manual;
        std::size_t layersLeft;
    } cases[] = {{1, false, 0}, {0, false, 1}, {1, true, 1}};
    for (const auto& k : cases) {
        // The row before may have left its empty layer behind. Clearing it makes sure that the
        // manual mark below goes to the layer of the new object.
        c.RemoveAll();
        settings.DelLayer = k.setting;
        CBaseObject* o = AddPlain(0, 10);
        Layers()[0]->SetManualCreated(k.manual);
        rec.events.clear();
        c.Remove(o);
        EXPECT_EQ(c.GetSize(), 0);
        EXPECT_EQ(Layers().size(), k.layersLeft) << k.setting << k.manual;
        EXPECT_EQ(rec.Count(kEventRemoving), 1);
        EXPECT_EQ(rec.CountWith(kEventRemoved, 0), 1);
    }
}

TEST_F(ContainerTest, RemovalRefusesActiveAndLockedAndUnselectsFirst) {
    auto* group = Add(new CTestSprite());
    // The group is opened while the child is added, which puts the child inside it, and closed
    // again so that the next object lands in the scene.
    c.SetActiveObject(group, false, false);
    CBaseObject* child = AddPlain(0, 10);
    c.SetActiveObject(nullptr, false, false);
    CBaseObject* other = AddPlain(0, 10);
    group->Select(1);
    child->Select(1);
    EXPECT_EQ(c.GetSelectedCount(), 2);

    c.SetLocked(true);
    c.RemoveAllSelected();
    // All three objects are counted, the nested child included, so the lock has kept the selected
    // pair in place.
    EXPECT_EQ(c.GetSize(), 3);
    c.SetLocked(false);

    // An opened object cannot be removed; the call leaves it where it is. It has to be closed
    // first.
    c.SetActiveObject(other, false, false);
    c.Remove(other);
    EXPECT_EQ(c.GetSize(), 3);
    c.SetActiveObject(nullptr, false, false);

    rec.events.clear();
    // Both the group and its child are selected, and removing the group would take the child
    // along. Taking the child first keeps it from being reported twice.
    c.RemoveAllSelected();
    EXPECT_EQ(Flat(), std::vector<CBaseObject*>{other});
    EXPECT_EQ(c.GetSelectedCount(), 0);
    EXPECT_EQ(rec.Count(kEventRemoving), 2); // the child first, then its group: each once

    c.RemoveAll();
    EXPECT_EQ(c.GetSize(), 0);
    EXPECT_TRUE(Layers().empty());
    // Clearing the container is reported once as a whole, with its own value in the event.
    EXPECT_EQ(rec.CountWith(kEventRemoved, 2), 1);
}

// The return value tells how the layer went: 1 when it disappeared along with its last object, 2
// when it had to be removed itself, and 0 for a null layer.
TEST_F(ContainerTest, RemoveLayerRemovesItsObjectsAndLogsDanglingIds) {
    qc::test::LogCapture log;
    CBaseObject* o = AddPlain(0, 10);
    AddPlain(20, 10, Layers()[0]->GetObjectId());
    AddPlain(0, 10);
    // With this setting an emptied layer would normally stay. RemoveLayer takes it away
    // nevertheless, and the plain removal further down relies on the setting to leave an empty
    // layer behind.
    settings.DelLayer = 0;
    rec.events.clear();
    EXPECT_EQ(c.RemoveLayer(Layers()[0]), 1); // emptied layers go with their last object
    EXPECT_EQ(Layers().size(), 1u);
    EXPECT_EQ(c.GetSize(), 1);
    EXPECT_TRUE(rec.events.empty()); // quiet for the run
    EXPECT_TRUE(c.IsNotifying());
    (void)o;

    CLayerObject* dangling = Layers()[0];
    c.Remove(c.GetObjectAt(0));
    // An id that no object has is planted in the empty layer. RemoveLayer has to report it and
    // still finish, without stopping at the object it cannot find.
    dangling->GetObjectIds() = {4242};
    dangling->SetTitle("Music");
    EXPECT_EQ(c.RemoveLayer(dangling), 2);
    EXPECT_TRUE(Layers().empty());
    // The capture has been running since the start of the test, so a single entry also shows that
    // the regular removal above logged nothing.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, qc::log::Fatal);
    EXPECT_EQ(log.Entries()[0].message, "RemoveLayer: layer has invalid object ID: Music, 4242");
    EXPECT_EQ(c.RemoveLayer(nullptr), 0);
}

// While a sprite is opened, its children are accessible as long as the current time lies within
// their span, and objects outside it are locked. Closing the sprite turns this round.
TEST_F(ContainerTest, ObjectAccessFollowsTheOpenedSprite) {
    auto* sprite = Add(new CTestSprite());
    sprite->SetStartAndDuration(0, 100);
    // Its span covers both times used below, so its lock comes from lying outside the opened
    // sprite and not from the time.
    CBaseObject* outside = AddPlain(0, 100);
    c.SetActiveObject(sprite, false, false);
    CBaseObject* now = AddPlain(0, 50);
    CBaseObject* later = AddPlain(60, 20);
    // At 10 the first child (0 to 50) is running and the second (60 to 80) is not; at 65 it is the
    // other way round, and the locks swap with them.
    c.SetCurrentTime(10, false);
    EXPECT_EQ(now->GetSystemLock(), 0);
    EXPECT_EQ(later->GetSystemLock(), 1);
    EXPECT_EQ(outside->GetSystemLock(), 1);
    EXPECT_EQ(sprite->IsPositionFrozen(), false); // sprites move while opened (kind flag 8)
    c.SetCurrentTime(65, false);
    EXPECT_EQ(now->GetSystemLock(), 1);
    EXPECT_EQ(later->GetSystemLock(), 0);
    c.SetActiveObject(nullptr, false, false);
    EXPECT_EQ(outside->GetSystemLock(), 0);
    EXPECT_EQ(now->GetSystemLock(), 1);
}

} // namespace

// Copied objects are sorted by layer, then by start, and equal starts keep the order in which they
// were given. One object has the earliest start of all, 50, but sits in a layer of its own, so
// sorting by start alone would misplace it.
TEST_F(ContainerTest, CopiesAreOrderedByLayerThenStartThenSelection) {
    CBaseObject* a = AddPlain(160, 5);
    CLayerObject* upper = Layers()[0];
    CBaseObject* b = AddPlain(100, 5, upper->GetObjectId());
    CBaseObject* c2 = AddPlain(50, 5, kPositionNewLayer | upper->GetObjectId());
    CBaseObject* d = AddPlain(100, 5, upper->GetObjectId());
    ASSERT_EQ(Layers().size(), 2u);
    // Which side the new layer ends up on depends on the insertion setting, so the expected orders
    // are derived from where it really is.
    const int lowerIndex = Layers()[0] == upper ? 1 : 0;
    EXPECT_EQ(c.GetClipboardOrder(c2, {a, c2}).layerIndex, lowerIndex);
    EXPECT_EQ(c.GetClipboardOrder(a, {a, c2}).start, 160);

    // The two objects starting at 100 are given with d before b, so that order must survive
    // between them, while the one at 160 moves behind both.
    const std::vector<CDiagramEntity*> given = {a, d, c2, b};
    std::vector<CDiagramEntity*> expected = lowerIndex == 1
                                                ? std::vector<CDiagramEntity*>{d, b, a, c2}
                                                : std::vector<CDiagramEntity*>{c2, d, b, a};
    CDiagramClipboardHandler handler;
    EXPECT_EQ(handler.OrderForClipboard(&c, given), expected);
}
