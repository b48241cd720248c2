// A scene container's stored form: what the section holds, what a load takes for missing,
// damaged or older content, the conversions of older scenes and a cancelled load.
#include <gtest/gtest.h>

#include <set>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "model/container/ContainerTestSupport.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/StoredObjectPlaceholder.h"
#include "model/params/ParamStoreTestSupport.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"

using namespace qc::objtest;
using qc::containertest::CRefObject;
using qc::containertest::kRefClass;

namespace {

constexpr int kMissingClass = 1203;

// Lets a test cancel a save or load at an exact check and see afterwards which positions were
// reported. Base 100 and span 50 make those positions predictable: with five objects each one
// moves the bar by 50 / 5 = 10.
class ScriptedProgress : public IProgressDialog {
public:
    // Far above the number of checks in these tests, so a dialog whose limit is not set does not
    // cancel.
    int CancelAtCheck = 1 << 30;
    int Checks = 0;
    std::vector<int> Positions;
    bool IsHeld() const override { return false; }
    double GetStageBase() const override { return 100; }
    double GetStageSpan() const override { return 50; }
    void StepIt() override {}
    void SetPos(int position) override { Positions.push_back(position); }
    // Counts first and compares afterwards: with CancelAtCheck = 3 the first two checks pass and
    // the third reports the cancel, as does every check after it.
    bool IsCanceled() override { return ++Checks >= CancelAtCheck; }
    void PumpMessages() override {}
};

class ContainerStorage : public ::testing::Test {
protected:
    CTestScene scene;

    void SetUp() override {
        RegisterTestObjectClasses();
        // Needed before a load, which can build a stored CRefObject only through the factory.
        CObjectFactory::Instance().RegisterAny(kRefClass, [] { return new CRefObject(); });
    }
    // The factory is a singleton and outlives the fixture, so the class is taken out again to
    // leave later tests the registry they expect.
    void TearDown() override { CObjectFactory::Instance().Unregister(kRefClass); }

    std::string Path(const char* name) const { return (qc::test::TestRoot() / name).string(); }

    // Commits the root even when the container reports failure, so that a cancelled save leaves a
    // file the test can open and inspect. The container's own result is returned for the test to
    // judge.
    bool Save(CObjectsContainer& c, const std::string& path, CSaveContext* context = nullptr) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        const bool ok = c.Save(root, context);
        EXPECT_TRUE(root.Commit());
        return ok;
    }
    // The ASSERT leaves only this helper, not the calling test. Load is expected to return true
    // for a missing section and for a cancelled load too, so the tests look elsewhere for signs of
    // those.
    void Load(CObjectsContainer& c, const std::string& path, CLoadContext* context = nullptr) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        ASSERT_FALSE(root.IsFailed());
        EXPECT_TRUE(c.Load(root, context));
    }
    // Writes a scene by hand: fill gets the root storage and the container section.
    void Write(const std::string& path,
               const std::function<void(CStorageWriter&, CPropertiesWriter&)>& fill) {
        // The section is open before fill runs and closed before the commit, so a test just lists
        // the entries it wants. What it leaves out, such as a count or the version, is really
        // absent from the file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CPropertiesWriter section = root.CreateProperties(FMTID_ObjectsContainer);
        fill(root, section);
        section.CloseProperties();
        EXPECT_TRUE(root.Commit());
    }
    // Stores object i: its class id and its sub-storage.
    static void Put(CStorageWriter& root, CPropertiesWriter& section, int i, CBaseObject& object) {
        // Does not write "ObjectsCount": the caller has to, with a number above the highest i it
        // uses, or the load does not get as far as this entry.
        section.WriteInt("ClassID" + std::to_string(i), object.GetStoredClassId());
        CStorageWriter sub = root.CreateStorage("Object" + std::to_string(i));
        EXPECT_TRUE(object.Save(sub, nullptr));
    }
    // A layer needs no class id entry, unlike an object; its number goes into "LayersCount", which
    // the caller writes.
    static void PutLayer(CStorageWriter& root, int i, CLayerObject& layer) {
        CStorageWriter sub = root.CreateStorage("Layer" + std::to_string(i));
        EXPECT_TRUE(layer.Save(sub, nullptr));
    }
    // Attach takes over the reference the object was created with, so the caller's ObjectRef is
    // what keeps it alive. Tests pass -1 as id when Add is to assign one.
    static ObjectRef Make(int classId, int id, const char* title) {
        ObjectRef o = ObjectRef::Attach(CreateObjectByClassID(classId));
        o->SetObjectId(id);
        o->SetTitle(title);
        return o;
    }
    // Titles come in the collection's order, so comparing the list checks the order of the objects
    // as well as their names.
    static std::vector<std::string> Titles(CObjectsContainer& c) {
        std::vector<std::string> titles;
        for (CBaseObject* o : c.GetLayersCollection()->GetObjects())
            titles.push_back(o->GetTitle());
        return titles;
    }
};

TEST_F(ContainerStorage, EmptyContainerWritesOnlyItsSection) {
    CObjectsContainer c(&scene);
    c.SetVirtualSize(SIZE{640, 480});
    // Set beforehand so that the cleared flag below proves the save did it.
    c.SetModified(1);
    const std::string path = Path("empty.stg");
    ASSERT_TRUE(Save(c, path));
    EXPECT_FALSE(c.IsModified());

    {
        // The block ends the reader's life before the second save creates the same file again.
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        std::vector<STATSTG> elements;
        ASSERT_EQ(root.GetStorage()->EnumElements(&elements), S_OK);
        EXPECT_EQ(elements.size(), 1u); // the section alone
        CPropertiesReader r = root.OpenProperties(FMTID_ObjectsContainer);
        // Starts at a value that none of the expected entries has.
        std::int32_t v = -1;
        for (auto [key, value] : {std::pair{"Version", 3},
                                  {"VirtualSizeCX", 640},
                                  {"VirtualSizeCY", 480},
                                  {"TrackingMode", 0},
                                  {"LayersCount", 0},
                                  {"ObjectsCount", 0}}) {
            EXPECT_TRUE(r.ReadInt(key, &v)) << key;
            EXPECT_EQ(v, value) << key;
        }
        // Entries that would have nothing to tell are left out instead of written as zero, so a
        // reader has to cope with their absence.
        EXPECT_FALSE(r.ReadInt("GroupCounter", &v));
        EXPECT_FALSE(r.ReadInt("MarkersCount", &v));
    }

    // A save that keeps the modified flag leaves it set.
    c.SetModified(1);
    CSaveContext keep{nullptr, true};
    ASSERT_TRUE(Save(c, path, &keep));
    EXPECT_TRUE(c.IsModified());
}

TEST_F(ContainerStorage, MissingSectionIsWarnedAndLoadsNothing) {
    const std::string path = Path("nosection.stg");
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(root.Commit());
    }
    qc::test::LogCapture log;
    CObjectsContainer c(&scene);
    // Shows that the load clears the flag even when it finds no section to read.
    c.SetModified(1);
    Load(c, path);
    EXPECT_TRUE(c.GetLayersCollection()->GetObjects().empty());
    EXPECT_FALSE(c.IsModified());
    bool warned = false;
    // Searches all captured lines, as the load may log others besides this warning.
    for (const auto& line : log.Entries())
        warned = warned || line.message == "Open scene container settings: fail";
    EXPECT_TRUE(warned);
}

TEST_F(ContainerStorage, MissingEntriesAreSkippedAndUnknownClassesKept) {
    const std::string path = Path("gaps.stg");
    ObjectRef a = Make(kTestDrawableClass, 1, "a"), b = Make(kTestDrawableClass, 2, "b"),
              c2 = Make(kTestDrawableClass, 3, "c");
    CLayerObject layer;
    // These are object ids, not slot numbers: the objects with ids 1, 2 and 3 are stored in slots
    // 0, 2 and 3 below.
    layer.GetObjectIds() = {1, 2, 3};
    Write(path, [&](CStorageWriter& root, CPropertiesWriter& s) {
        s.WriteInt("Version", 3);
        s.WriteInt("LayersCount", 1);
        s.WriteInt("ObjectsCount", 4);
        PutLayer(root, 0, layer);
        Put(root, s, 0, *a);
        // A class id without its sub-storage is a gap. The slot is passed over and the later ones
        // keep their numbers, so four slots give three objects.
        s.WriteInt("ClassID1", kTestDrawableClass); // no "Object1"
        Put(root, s, 2, *b);
        // An object stored under a class id that this program does not build.
        s.WriteInt("ClassID3", kMissingClass);
        CStorageWriter sub = root.CreateStorage("Object3");
        // This title is in the stored data, yet the kept object is expected to show an empty one,
        // because its class is not there to read it.
        c2->SetTitle("stored");
        EXPECT_TRUE(c2->Save(sub, nullptr));
    });
    CObjectsContainer c(&scene);
    Load(c, path);
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"a", "b", ""}));
    CBaseObject* kept = c.GetLayersCollection()->GetObjects()[2];
    EXPECT_EQ(kept->GetStoredClassId(), kMissingClass);
    // The id has to survive although the class is unknown, since the layer's list finds the object
    // by it.
    EXPECT_EQ(kept->GetObjectId(), 3);
    EXPECT_EQ(c.GetLayerOfObject(kept), c.GetLayersCollection()->GetLayers()[0]);
    // Neither the gap nor the placeholder counts as a change to the scene.
    EXPECT_FALSE(c.IsModified());
}

// A loaded object whose title an object loaded before it holds is named anew, as an added one is;
// a title taken after an earlier one was renamed counts from its new name.
TEST_F(ContainerStorage, LoadedObjectsWithTakenTitlesAreNamedAnew) {
    const std::string path = Path("titles.stg");
    // Covers a title repeated at once, an empty one, a repeat after other objects were renamed,
    // and a second title with its own repeat.
    const char* stored[] = {"Same", "Same", "", "Same", "Other", "Other"};
    std::vector<ObjectRef> objects;
    CLayerObject layer;
    for (int i = 0; i < 6; ++i) {
        objects.push_back(Make(kTestDrawableClass, i + 1, stored[i]));
        layer.GetObjectIds().push_back(i + 1);
    }
    Write(path, [&](CStorageWriter& root, CPropertiesWriter& s) {
        s.WriteInt("Version", 3);
        s.WriteInt("LayersCount", 1);
        s.WriteInt("ObjectsCount", 6);
        PutLayer(root, 0, layer);
        for (int i = 0; i < 6; ++i)
            Put(root, s, i, *objects[std::size_t(i)]);
    });
    CObjectsContainer c(&scene);
    Load(c, path);
    // The first "Same" and the first "Other" keep their titles. In load order the second "Same"
    // becomes "Base 1", the empty title "Base 2", the third "Same" "Base 3" and the second "Other"
    // "Base 4": one count runs through both repeated titles.
    EXPECT_EQ(Titles(c),
              (std::vector<std::string>{"Same", "Base 1", "Base 2", "Base 3", "Other", "Base 4"}));
    // After the load a title is looked up in the objects as they are now.
    c.GetLayersCollection()->GetObjects()[0]->SetTitle("Renamed");
    // No object is called "Same" any more, the first having just been renamed, so the title is
    // free and comes back unchanged.
    EXPECT_EQ(c.MakeUniqueObjectName("Same", "CDrawableObject", "Base", nullptr), "Same");
    // "Renamed" is held by the first object and "Base 1" to "Base 4" are taken by the load, which
    // leaves 5 as the next number.
    EXPECT_EQ(c.MakeUniqueObjectName("Renamed", "CDrawableObject", "Base", nullptr), "Base 5");
}

// Arranging by layers: each layer takes, in its list's order, the first object not yet taken with
// each id (an id stored twice takes two objects), sorted by start time; objects no layer takes
// stay first, ids that find no object stay first in their layer's list.
TEST_F(ContainerStorage, ArrangingByLayersTakesEachObjectOnceInLayerOrder) {
    ObjectRef late = Make(kTestDrawableClass, 5, "late"),
              loose = Make(kTestDrawableClass, 9, "loose"),
              early = Make(kTestDrawableClass, 5, "early"),
              other = Make(kTestDrawableClass, 7, "o"),
              third = Make(kTestDrawableClass, 5, "third");
    late->SetStartAndDuration(20, 5, false);
    early->SetStartAndDuration(10, 5, false);
    // Starts before the others but still ends up last, because start times sort within a layer and
    // not across layers.
    other->SetStartAndDuration(0, 5, false);
    CLayerObject top, bottom;
    top.GetObjectIds() = {7};
    // Two entries of 5 for three objects with that id, and 42 for none: one object stays untaken
    // and one id stays unmatched.
    bottom.GetObjectIds() = {5, 42, 5};
    CLayersCollection collection;
    collection.GetObjects() = {late.Get(), other.Get(), loose.Get(), early.Get(), third.Get()};
    collection.GetLayers() = {&bottom, &top};
    CObjectsContainer c(&scene);
    c.ArrangeObjectsByLayers(&collection);
    std::vector<std::string> titles;
    for (CBaseObject* o : collection.GetObjects())
        titles.push_back(o->GetTitle());
    // The first 5 takes "late", 42 finds nothing, the second 5 takes "early". "loose" and "third"
    // are not taken and lead in their old order. Then come the bottom layer's objects by start
    // time, 10 before 20, and last the top layer's "o".
    EXPECT_EQ(titles, (std::vector<std::string>{"loose", "third", "early", "late", "o"}));
    EXPECT_EQ(bottom.GetObjectIds(), (std::vector<std::int32_t>{42, 5, 5}));
    EXPECT_EQ(top.GetObjectIds(), (std::vector<std::int32_t>{7}));
    // The collection was handed plain pointers to objects the test holds and to layers on the
    // stack. It is emptied before its destructor runs, so that nothing it does with its entries
    // can reach them.
    collection.GetObjects().clear();
    collection.GetLayers().clear();
}

TEST_F(ContainerStorage, GroupCounterAndMarkersFromWhatIsStored) {
    const std::string path = Path("groups.stg");
    ObjectRef a = Make(kTestDrawableClass, 1, "a"), b = Make(kTestDrawableClass, 2, "b");
    a->SetGroup(4);
    b->SetGroup(7);
    b->SetLink(9);
    Write(path, [&](CStorageWriter& root, CPropertiesWriter& s) {
        // Neither "Version" nor "GroupCounter" is written, so the counter must come from the
        // objects themselves.
        s.WriteInt("LayersCount", 0);
        s.WriteInt("ObjectsCount", 2);
        Put(root, s, 0, *a);
        Put(root, s, 1, *b);
        // A marker sub-storage without "MarkersCount" is not read.
        CStorageWriter marker = root.CreateStorage("Marker0");
        EXPECT_TRUE(MakeSharedMarker()->Save(marker));
    });
    CObjectsContainer c(&scene);
    Load(c, path);
    // The highest number among groups and links counts: groups 4 and 7 and link 9 give 9, so a new
    // group cannot collide with a stored link either.
    EXPECT_EQ(c.GetGroupCounter(), 9);
    EXPECT_TRUE(c.GetLayersCollection()->GetMarkers().empty());
}

TEST_F(ContainerStorage, SceneWithoutLayersGetsThem) {
    const std::string path = Path("nolayers.stg");
    ObjectRef image1 = Make(kTestDrawableClass, 1, "i1"),
              image2 = Make(kTestDrawableClass, 2, "i2");
    // One object has settings of its own; the other has the values that every object is expected
    // to carry after the conversion.
    image1->SetOwnBlending(BlendingSettings{3, 0, 0, 1, 0, 500});
    image2->SetOwnBlending(BlendingSettings{102, 0, 0, 1, 0, 1000});
    image2->SetUserLock(1);
    Write(path, [&](CStorageWriter& root, CPropertiesWriter& s) {
        // "LayersCount" is absent, which makes the load build the layers itself.
        s.WriteInt("Version", 3);
        s.WriteInt("ObjectsCount", 5);
        Put(root, s, 0, *image1);
        Put(root, s, 1, *image2);
        for (int i = 2; i < 5; ++i) {
            ObjectRef point = Make(kClassMovePointEffect, 10 + i, "p");
            Put(root, s, i, *point);
        }
    });
    CObjectsContainer c(&scene);
    Load(c, path);
    const auto& layers = c.GetLayersCollection()->GetLayers();
    // Five objects give three layers: one for each of the two drawables and one shared by the
    // three move-point effects, whose ids are 12 to 14.
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]->GetObjectIds(), std::vector<int>{1});
    EXPECT_EQ(layers[2]->GetObjectIds(), (std::vector<int>{12, 13, 14}));
    EXPECT_EQ(layers[0]->GetOwnBlending(), (BlendingSettings{3, 0, 0, 1, 0, 500}));
    // The object's mode 102 arrives on its layer as 100, whereas mode 3 of the first object is
    // carried over as it is.
    EXPECT_EQ(layers[1]->GetOwnBlending().Mode, 100);
    EXPECT_EQ(layers[1]->GetUserLock(), 1);
    // Blending and lock have moved to the layers. Left on the objects too, they would take effect
    // twice.
    for (CBaseObject* o : c.GetLayersCollection()->GetObjects()) {
        EXPECT_EQ(o->GetOwnBlending(), (BlendingSettings{102, 0, 0, 1, 0, 1000}));
        EXPECT_EQ(o->GetUserLock(), 0);
    }
    // The new layers took ids of the project.
    EXPECT_GT(layers[0]->GetObjectId(), 1000);
    // The conversion changed the scene, so unlike a plain load it leaves the flag set.
    EXPECT_TRUE(c.IsModified());
}

TEST_F(ContainerStorage, OlderVersionSpreadsWaveformsOverTheLayer) {
    // Both rounds store the same content and differ in the version entry alone, so the differing
    // result comes from that entry.
    for (int version : {2, 3}) {
        const std::string path = Path("wave.stg");
        ObjectRef audio = ObjectRef::Attach(MakeAudioObject());
        audio->SetObjectId(1);
        audio->GetWaveform().Show = 1;
        audio->GetWaveform().Height = 120;
        ObjectRef other = Make(kTestDrawableClass, 2, "other");
        CLayerObject layer;
        layer.GetObjectIds() = {1, 2};
        Write(path, [&](CStorageWriter& root, CPropertiesWriter& s) {
            s.WriteInt("Version", version);
            s.WriteInt("LayersCount", 1);
            s.WriteInt("ObjectsCount", 2);
            PutLayer(root, 0, layer);
            Put(root, s, 0, *audio);
            Put(root, s, 1, *other);
        });
        CObjectsContainer c(&scene);
        Load(c, path);
        // Version 2 carries the audio object's 120 over to the layer and to the other object.
        // Version 3 leaves both at 250, the height they have when nothing sets it.
        const int expected = version == 2 ? 120 : 250;
        EXPECT_EQ(c.GetLayersCollection()->GetLayers()[0]->GetWaveform().Height, expected);
        EXPECT_EQ(c.GetLayersCollection()->GetObjects()[1]->GetWaveform().Height, expected);
    }
}

TEST_F(ContainerStorage, OpeningASceneTwiceRenumbersTheSecondCopy) {
    const std::string path = Path("twice.stg");
    {
        // The source container is gone before the loads, so no object of it shares ids with the
        // copies.
        CObjectsContainer source(&scene);
        ObjectRef target = Make(kTestDrawableClass, -1, "target");
        source.Add(target.Get());
        ObjectRef ref = Make(kRefClass, -1, "ref");
        source.Add(ref.Get());
        // Runs after both Add calls, since the target has no usable id before. "Target" and
        // "Plain" get the same number, so a difference after the load shows which of them was
        // remapped.
        static_cast<CRefObject*>(ref.Get())->Set("Target", target->GetObjectId());
        static_cast<CRefObject*>(ref.Get())->Set("Plain", target->GetObjectId());
        ASSERT_TRUE(Save(source, path));
    }
    CObjectsContainer c(&scene);
    c.SetOpeningScene(true);
    Load(c, path);
    Load(c, path);
    const auto& objects = c.GetLayersCollection()->GetObjects();
    ASSERT_EQ(objects.size(), 4u);
    std::set<int> ids;
    for (CBaseObject* o : objects)
        ids.insert(o->GetObjectId());
    EXPECT_EQ(ids.size(), 4u);
    // Each load appends a target and its reference object, so the targets are at 0 and 2 and the
    // references right behind them.
    for (int copy : {0, 2}) {
        auto* ref = static_cast<CRefObject*>(objects[copy + 1]);
        const int target = objects[copy]->GetObjectId();
        EXPECT_EQ(ref->Get("Target"), target) << copy;
        // "Plain" still has the saved number while the target has a new id. This holds for copy 0
        // too, so the first load into an opening scene already renumbers.
        EXPECT_NE(ref->Get("Plain"), target) << copy;
        EXPECT_EQ(c.GetLayerOfObject(objects[copy])->GetObjectIds(), std::vector<int>{target});
    }
}

TEST_F(ContainerStorage, RemappingSwappedIdsMovesEachReferenceOnce) {
    CObjectsContainer c(&scene);
    c.SetRawInsert(true);
    ObjectRef a = Make(kTestDrawableClass, 5, "a"), b = Make(kTestDrawableClass, 7, "b"),
              ref = Make(kRefClass, 9, "ref");
    for (CBaseObject* o : {a.Get(), b.Get(), ref.Get()})
        c.Add(o);
    LayerRef layer = LayerRef::Attach(new CLayerObject());
    layer->GetObjectIds() = {5, 7};
    layer->SetParentContainer(&c);
    // The list below stores a bare pointer, so it needs a reference of its own beside the one that
    // layer holds.
    layer->AddRef();
    c.GetLayersCollection()->GetLayers().push_back(layer.Get());
    static_cast<CRefObject*>(ref.Get())->Set("Target", 5);
    // Saved as 5 and 7, now 7 and 5.
    a->SetLoadedId(5);
    a->SetObjectId(7);
    b->SetLoadedId(7);
    b->SetObjectId(5);
    c.RemapLoadedIds(*c.GetLayersCollection());
    // Every entry is mapped once from its saved value. Replacing id by id would go wrong on a
    // swap: 5 to 7 turns {5, 7} into {7, 7}, and 7 to 5 then gives {5, 5}.
    EXPECT_EQ(layer->GetObjectIds(), (std::vector<int>{7, 5}));
    EXPECT_EQ(static_cast<CRefObject*>(ref.Get())->Get("Target"), 7);
}

TEST_F(ContainerStorage, CancelledSaveStopsAtOnce) {
    CObjectsContainer c(&scene);
    for (int i = 0; i < 3; ++i) {
        ObjectRef o = Make(kTestDrawableClass, -1, "o");
        c.Add(o.Get());
    }
    c.SetModified(1);
    ScriptedProgress progress;
    // Each layer and object checks once itself and once more after it in the container: three
    // layers and the first object take eight checks, the ninth is the second object's own.
    progress.CancelAtCheck = 9;
    CSaveContext context{&progress, false};
    const std::string path = Path("cancelsave.stg");
    EXPECT_FALSE(Save(c, path, &context));
    EXPECT_TRUE(c.IsModified());
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    // The second object's sub-storage exists because the cancel came while that object was being
    // saved; the third was not begun.
    EXPECT_FALSE(root.OpenStorage("Object1").IsFailed());
    EXPECT_TRUE(root.OpenStorage("Object2").IsFailed());
    CPropertiesReader section = root.OpenProperties(FMTID_ObjectsContainer);
    std::int32_t v = 0;
    // The class id of the third object is missing as well, so no entry points to a sub-storage
    // that is not there.
    EXPECT_FALSE(section.ReadInt("ClassID2", &v));
}

TEST_F(ContainerStorage, CancelledLoadKeepsWhatWasReadAndSaysSo) {
    const std::string path = Path("cancel.stg");
    Write(path, [&](CStorageWriter& root, CPropertiesWriter& s) {
        s.WriteInt("ObjectsCount", 5);
        s.WriteInt("LayersCount", 1);
        CLayerObject layer;
        PutLayer(root, 0, layer);
        for (int i = 0; i < 5; ++i) {
            ObjectRef o = Make(kTestDrawableClass, i + 1, "o");
            Put(root, s, i, *o);
        }
        s.WriteInt("MarkersCount", 1);
        CStorageWriter marker = root.CreateStorage("Marker0");
        EXPECT_TRUE(MakeSharedMarker()->Save(marker));
    });
    ScriptedProgress progress;
    // The third check leaves three objects loaded: the object at which the cancel is noticed is
    // kept, and the two after it are not read.
    progress.CancelAtCheck = 3;
    CLoadContext context{&progress, nullptr, false};
    CObjectsContainer c(&scene);
    Load(c, path, &context);
    EXPECT_EQ(c.GetLayersCollection()->GetObjects().size(), 3u);
    // Markers are still read after the cancel, which ends the reading of objects but not the whole
    // load.
    EXPECT_EQ(c.GetLayersCollection()->GetMarkers().size(), 1u);
    // Load itself returned true, so the caller learns of the cancel from this field.
    EXPECT_TRUE(context.Cancelled);
    EXPECT_EQ(progress.Positions, (std::vector<int>{100, 110, 120}));
}

} // namespace
