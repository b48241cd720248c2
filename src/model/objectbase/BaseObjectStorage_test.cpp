// The stored form of objects and effects: which keys are written and when, what a load takes for
// missing or odd values, how the children come back (and those of classes that cannot be
// created), and what a cancel leaves unwritten.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/StoredObjectPlaceholder.h"
#include "model/params/ParamStoreTestSupport.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"

using namespace qc::objtest;
using qc::test::LogCapture;

namespace {

// The fixture registers 9100 for every test. 1203 has a builder for only part of one test, so it
// serves as a class the factory cannot create.
constexpr int kStoreTestClass = 9100;
constexpr int kMissingClass = 1203;

// An object that holds children, carries a category with one value, and creates the dynamic
// parameters a variable parameter lists, except those named "Broken".
class CStoreTestObject : public CBaseObject {
public:
    // The class id is an argument so that the same class can be stored under two ids: 9100 in most
    // tests, 1203 where the child must later have no builder.
    explicit CStoreTestObject(int classId = kStoreTestClass) {
        InitClass(classId, kObjHoldsChildren, 0);
        // The category goes in first because the second parameter takes it as its owner. The raw
        // pointer stays usable since the object now holds the category.
        auto* common = InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "Common"));
        InsertParameter(1, std::make_unique<CParameterLong>(common, 7, "Amount"));
    }
    CBaseObject* Clone(int flags) override {
        // The copy is built with the source's class id, so a clone of an object made as 1203 is
        // again 1203 and not the default 9100.
        auto* clone = new CStoreTestObject(GetClassId());
        clone->Copy(this, flags);
        return clone;
    }
    std::unique_ptr<CBaseParameter> CreateDynamicParameter(const std::string&,
                                                           const std::string& category,
                                                           const std::string& name) override {
        // Null tells the loader that this entry cannot be made.
        // VariableParameterDropsEntriesItCannotCreate relies on it to lose the middle one of three
        // names.
        if (name == "Broken")
            return nullptr;
        // The owner is looked up by the category's name, so the category has to be in the object
        // before its dynamic parameters are created.
        auto p = std::make_unique<CParameterLong>(FindParameter(category), 0, name.c_str());
        return p;
    }
};

// A progress dialog that reports cancel from the given step on, and counts what it was asked.
class ScriptedProgress : public IProgressDialog {
public:
    // 1 << 30 is a threshold the tests do not reach, so a dialog left at its defaults does not
    // cancel. A test lowers the one it needs.
    int CancelFromStep = 1 << 30;
    int CancelAtCheck = 1 << 30;
    int Steps = 0, Checks = 0, Pumps = 0;
    std::vector<int> Positions;
    bool Held = false;
    bool IsHeld() const override { return Held; }
    double GetStageBase() const override { return 100; }
    double GetStageSpan() const override { return 50; }
    void StepIt() override { ++Steps; }
    void SetPos(int position) override { Positions.push_back(position); }
    // The check counter goes up first, whichever threshold decides. With CancelFromStep at 2 the
    // answer turns true once StepIt has been called twice, and it stays true because Steps does
    // not go down.
    bool IsCanceled() override { return ++Checks >= CancelAtCheck || Steps >= CancelFromStep; }
    void PumpMessages() override { ++Pumps; }
};

// Shared setup for the storage tests. Save and Write both put their data into sub-storage "O" of a
// new file, one through the object's own code and one by hand; Open and Read get back to the same
// place, so a test can check either direction of the format alone.
class ObjectStorage : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestObjectClasses();
        // The factory is shared by the whole process, so TearDown has to take this class out again
        // or it would still be registered for later tests.
        CObjectFactory::Instance().RegisterAny(kStoreTestClass,
                                               [] { return new CStoreTestObject(); });
    }
    void TearDown() override { CObjectFactory::Instance().Unregister(kStoreTestClass); }

    std::string Path(const char* name) const { return (qc::test::TestRoot() / name).string(); }

    // Saves the object into sub-storage "O" of a new file.
    bool Save(CBaseObject& object, const std::string& path, CSaveContext* context = nullptr) {
        // The file is created anew on each call. The object is saved one level below the root, as
        // a child would be.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        const bool ok = object.Save(sub, context);
        // The commit happens even when the object's save reported failure. The cancel and
        // bad-layer tests need this: they read the file afterwards to see how far the save got.
        EXPECT_TRUE(root.Commit());
        return ok;
    }
    // Writes sub-storage "O" by hand: fill gets the storage and its object base section.
    void Write(const std::string& path,
               const std::function<void(CStorageWriter&, CPropertiesWriter&)>& fill) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        // The section is open while fill runs, so a test can write keys and add child sub-storages
        // in one go. It is closed before the root commits.
        CPropertiesWriter section = sub.CreateProperties(FMTID_BaseObject);
        fill(sub, section);
        section.CloseProperties();
        EXPECT_TRUE(root.Commit());
    }
    // The root is kept beside the sub-storage so that it stays open while a test reads from the
    // sub-storage. Members are destroyed in reverse order, so sub goes before root.
    struct Opened {
        CStorageReader root, sub;
    };
    Opened Open(const std::string& path) {
        Opened o{CStorageReader::OpenFileStorage(path, false), {}};
        o.sub = o.root.OpenStorage("O");
        return o;
    }
    // The object base section of "O" (or of a path below it).
    struct Section {
        // The order matters for destruction: the reader goes first, then the storage it was opened
        // from, then the file.
        Opened opened;
        CStorageReader storage;
        CPropertiesReader reader;
    };
    std::unique_ptr<Section> Read(const std::string& path, const std::string& below = {}) {
        auto s = std::make_unique<Section>();
        s->opened = Open(path);
        // An empty path means "O" itself. "Effect2", for example, leads to the section of the
        // third child.
        s->storage = below.empty() ? s->opened.sub : s->opened.sub.OpenStorage(below);
        s->reader = s->storage.OpenProperties(FMTID_BaseObject);
        return s;
    }
    static bool Has(CPropertiesReader& r, const char* key) {
        std::int32_t v;
        std::string s;
        // The caller does not name the key's type, so both kinds used by these tests are tried.
        // The value is dropped; only the success of a read counts.
        return r.ReadInt(key, &v) || r.ReadString(key, &s);
    }
};

TEST_F(ObjectStorage, MissingObjectIdTakesTheProjectsNextId) {
    const std::string path = Path("noid.stg");
    // The section exists but has no "ObjectID". That is a different case from a missing section,
    // which leaves the object's id alone (see MissingSectionLeavesTheConstructorsValues).
    Write(path, [](CStorageWriter&, CPropertiesWriter& s) { s.WriteInt("StartTime", 3); });
    CTestContainer container;
    // The counter is raised before it is handed out: 41 becomes 42, the object gets 42, and the
    // counter stays at 42.
    container.Scene.Project.NextId = 41;
    ObjectRef inProject = ObjectRef::Attach(new CStoreTestObject());
    container.Bind(inProject.Get());
    auto opened = Open(path);
    EXPECT_TRUE(inProject->Load(opened.sub, nullptr));
    EXPECT_EQ(inProject->GetObjectId(), 42);
    EXPECT_EQ(inProject->GetLoadedId(), 42);
    EXPECT_EQ(container.Scene.Project.NextId, 42);

    // Without a container there is no project to ask for a number. The id then becomes -1, and the
    // 5 set beforehand shows that the old id is replaced and not kept.
    CStoreTestObject alone;
    alone.SetObjectId(5);
    EXPECT_TRUE(alone.Load(opened.sub, nullptr));
    EXPECT_EQ(alone.GetObjectId(), -1);
    EXPECT_EQ(alone.GetLoadedId(), -1);
}

TEST_F(ObjectStorage, KeysAtTheirDefaultsAreLeftOutAndReadBack) {
    const std::string path = Path("defaults.stg");
    CStoreTestObject object; // blending 102 from the constructor
    // With no parameters left, the section holds just the object's own keys.
    object.GetParameters().clear();
    ASSERT_TRUE(Save(object, path));
    {
        auto s = Read(path);
        std::int32_t v = 0;
        // 102 is the constructor's value but not the load default, which is 100. If the save left
        // it out, the object would come back with 100.
        EXPECT_TRUE(s->reader.ReadInt("BlendingMode", &v));
        EXPECT_EQ(v, 102);
        // The counts of layers and effects are written even at zero, while the marker count is
        // left out when there are no markers.
        EXPECT_TRUE(s->reader.ReadInt("LayersCount", &v));
        EXPECT_TRUE(s->reader.ReadInt("EffectsCount", &v));
        for (const char* absent :
             {"MarkersCount", "FilterUID", "StyleUID", "EffectUID", "PresetUID", "MaskingMode",
              "BlendingOpacity", "EffectDuration", "WaveformHeight", "LeftMix"})
            EXPECT_FALSE(Has(s->reader, absent)) << absent;
    }

    // Missing keys load their defaults: blending 100, UIDs emptied (not kept).
    Write(path, [](CStorageWriter&, CPropertiesWriter& s) { s.WriteInt("ObjectID", 8); });
    CStoreTestObject loaded;
    // The UIDs start out filled, so empty strings after the load prove that missing keys overwrite
    // them.
    loaded.SetTemplateIds("f", "s", "e", 5);
    loaded.SetPresetUID("p");
    auto opened = Open(path);
    loaded.Load(opened.sub, nullptr);
    EXPECT_EQ(loaded.GetBlendingMode(), 100);
    // The four strings are joined, so the result is empty only if each of them is.
    EXPECT_EQ(loaded.GetFilterUID() + loaded.GetStyleUID() + loaded.GetEffectUID() +
                  loaded.GetPresetUID(),
              "");
    EXPECT_EQ(loaded.GetEffectDuration(), -1);
}

// Stored starts, lengths and opacities at the ends of their types read within their ranges, so
// the end time and the opacity's byte scale compute without overflow.
TEST_F(ObjectStorage, ExtremeStoredTimesAndOpacityReadWithinTheirRanges) {
    constexpr std::int32_t kMax = kMaxStoredObjectFrames;
    struct Case {
        // The first two rows use the ends of the 32-bit type, the third has values inside the
        // ranges that must come through unchanged, and the last lies one step outside: kMax + 1
        // reads as kMax, and opacity 1001 as 1000.
        std::int32_t start, duration, opacity, wantStart, wantDuration, wantOpacity;
    } cases[] = {
        // clang-format off
        {INT32_MAX, INT32_MAX, INT32_MAX, kMax,  kMax,  1000},
        {INT32_MIN, INT32_MIN, INT32_MIN, -kMax, -kMax, 0},
        {25,        50,        370,       25,    50,    370},
        {kMax + 1,  -kMax - 1, 1001,      kMax,  -kMax, 1000},
        // clang-format on
    };
    const std::string path = Path("extreme.stg");
    for (const Case& c : cases) {
        Write(path, [&](CStorageWriter&, CPropertiesWriter& s) {
            s.WriteInt("StartTime", c.start);
            s.WriteInt("Duration", c.duration);
            s.WriteInt("BlendingOpacity", c.opacity);
        });
        CStoreTestObject loaded;
        auto opened = Open(path);
        loaded.Load(opened.sub, nullptr);
        EXPECT_EQ(loaded.GetStartTime(), c.wantStart) << c.start;
        EXPECT_EQ(loaded.GetDuration(), c.wantDuration) << c.duration;
        EXPECT_EQ(loaded.GetOwnBlending().Opacity, c.wantOpacity) << c.opacity;
        // The sum is formed in 64 bits so that the check itself cannot overflow, whatever the
        // limit is.
        EXPECT_EQ(std::int64_t(loaded.GetStartTime()) + loaded.GetDuration(),
                  std::int64_t(c.wantStart) + c.wantDuration);
    }
}

TEST_F(ObjectStorage, WaveformSizeOfOlderFiles) {
    struct Case {
        int size;
        int fixed, height;
    };
    // In the table: fixed, height from the table; outside it the key is ignored.
    for (const Case c :
         {Case{3, 1, 375}, Case{5, 1, 1000}, Case{0, 1, 0}, Case{8, 0, 90}, Case{-1, 0, 90}}) {
        const std::string path = Path("wave.stg");
        Write(path, [&](CStorageWriter&, CPropertiesWriter& s) {
            // Fixed 0 and height 90 are what the file gives without the older key. Size 3 must
            // replace them with 1 and 375, while 8 and -1 must leave 0 and 90, so each outcome can
            // be told apart.
            s.WriteInt("WaveformFixed", 0);
            s.WriteInt("WaveformHeight", 90);
            s.WriteInt("WaveformSize", c.size);
        });
        CStoreTestObject object;
        auto opened = Open(path);
        object.Load(opened.sub, nullptr);
        EXPECT_EQ(object.GetWaveform().Fixed, c.fixed) << c.size;
        EXPECT_EQ(object.GetWaveform().Height, c.height) << c.size;
    }
}

TEST_F(ObjectStorage, TrajectoryChildTakesItsParentsSpan) {
    const std::string path = Path("traj.stg");
    CStoreTestObject parent;
    parent.SetStartAndDuration(0, 300, false);
    ObjectRef trajectory = ObjectRef::Attach(CreateObjectByClassID(kClassMoveEffectEx));
    // Start 12 and length 50 differ from the parent's 0 and 300, so the expected result cannot
    // come from the child's own stored values.
    trajectory->SetStartAndDuration(12, 50, false);
    parent.AddChild(trajectory.Get());
    ASSERT_TRUE(Save(parent, path));

    CStoreTestObject loaded;
    auto opened = Open(path);
    loaded.Load(opened.sub, nullptr);
    ASSERT_EQ(loaded.GetChildren().GetObjects().size(), 1u);
    const CBaseObject* child = loaded.GetChildren().GetObjects()[0];
    EXPECT_EQ(child->GetStartTime(), 0);
    EXPECT_EQ(child->GetDuration(), 300);
}

TEST_F(ObjectStorage, InterpolationIsAppliedEvenWithoutTheBaseEffectsBlock) {
    const std::string path = Path("lut.stg");
    Write(path, [](CStorageWriter&, CPropertiesWriter& s) {
        s.WriteInt("LUTInterop3D", 4);
        // The zero switches off the block of base effects, so the brightness of 30 below must not
        // arrive and its level stays 0. The interpolation value is taken regardless of the switch.
        s.WriteInt("BaseEffectsExist", 0);
        s.WriteInt("BrightnessLevel", 30);
    });
    CTestDrawable drawable;
    auto opened = Open(path);
    drawable.Load(opened.sub, nullptr);
    ASSERT_TRUE(drawable.GetBaseEffectsParams()->HasLUTInterop3D());
    EXPECT_EQ(drawable.GetBaseEffectsParams()->GetLUTInterop3D(), 4);
    EXPECT_EQ(drawable.GetBaseEffectsParams()->GetLevel("BrightnessLevel"), 0);
}

TEST_F(ObjectStorage, ChildOfAClassNotBuiltIsKeptInPlaceAndWrittenBack) {
    const std::string path = Path("children.stg");
    // The class is registered just long enough to save a real child of it. Its removal after the
    // save makes the load meet an id that has no builder.
    CObjectFactory::Instance().Register(kMissingClass,
                                        [] { return new CStoreTestObject(kMissingClass); });
    CStoreTestObject parent;
    for (int i = 0; i < 4; ++i) {
        // The odd child sits at index 2, between ordinary ones, so the test also shows that its
        // neighbours keep their places and order.
        ObjectRef child =
            ObjectRef::Attach(CreateObjectByClassID(i == 2 ? kMissingClass : kStoreTestClass));
        child->SetTitle("child" + std::to_string(i));
        child->SetObjectId(20 + i);
        parent.AddChild(child.Get());
    }
    ASSERT_TRUE(Save(parent, path));
    CObjectFactory::Instance().Unregister(kMissingClass);

    CStoreTestObject loaded;
    {
        // The reader ends with this block. The second save further down therefore works from what
        // the placeholder kept when it was loaded.
        auto opened = Open(path);
        loaded.Load(opened.sub, nullptr);
    }
    const auto& children = loaded.GetChildren().GetObjects();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[1]->GetTitle(), "child1");
    EXPECT_EQ(children[3]->GetTitle(), "child3");
    // The placeholder reports two ids: its own class, and through GetStoredClassId the 1203 from
    // the file. Its kind flags are 0, so code that asks for a kind passes it by, yet the object id
    // 22 can still be read.
    const CBaseObject* kept = children[2];
    EXPECT_EQ(kept->GetClassId(), kClassStoredPlaceholder);
    EXPECT_EQ(kept->GetStoredClassId(), kMissingClass);
    EXPECT_EQ(kept->GetKindFlags(), 0u);
    EXPECT_EQ(kept->GetObjectId(), 22);

    // Saved again: "ClassID2" and the sub-storage as they were.
    const std::string again = Path("children2.stg");
    ASSERT_TRUE(Save(loaded, again));
    auto s = Read(again);
    std::int32_t classId = 0;
    // The key must hold the stored class id and not the placeholder's own. Otherwise a program
    // that does know class 1203 could no longer build the child from this file.
    EXPECT_TRUE(s->reader.ReadInt("ClassID2", &classId));
    EXPECT_EQ(classId, kMissingClass);
    // The child's sub-storage is compared between the two files through its title, which lives in
    // a section other than the object base one.
    auto original = Read(path, "Effect2");
    CStorageReader copy = s->storage.OpenStorage("Effect2");
    std::string title1, title2;
    CPropertiesReader e1 = original->storage.OpenProperties(FMTID_DiagramEntity);
    CPropertiesReader e2 = copy.OpenProperties(FMTID_DiagramEntity);
    EXPECT_TRUE(e2.ReadString("Title", &title2));
    e1.ReadString("Title", &title1);
    EXPECT_EQ(title2, title1);

    // A renumbered placeholder writes its new id back and nothing else changes.
    ObjectRef clone = ObjectRef::Attach(children[2]->Clone(0));
    clone->SetObjectId(77);
    const std::string renumbered = Path("renumbered.stg");
    // The clone is saved directly as "O" and not as a child, so its id is read from the section of
    // "O" itself.
    ASSERT_TRUE(Save(*clone, renumbered));
    auto r = Read(renumbered);
    std::int32_t id = 0;
    EXPECT_TRUE(r->reader.ReadInt("ObjectID", &id));
    EXPECT_EQ(id, 77);
}

TEST_F(ObjectStorage, EntriesWithoutClassIdOrSubStorageAreSkipped) {
    const std::string path = Path("skips.stg");
    CStoreTestObject child;
    Write(path, [&](CStorageWriter& storage, CPropertiesWriter& s) {
        // Three entries are announced, and each lacks something different: entry 0 has a
        // sub-storage but no "ClassID0", entry 1 has a class id but no sub-storage, and entry 2
        // has both. Only "c2" can come back.
        s.WriteInt("EffectsCount", 3);
        s.WriteInt("ClassID1", kStoreTestClass); // no sub-storage Effect1
        s.WriteInt("ClassID2", kStoreTestClass);
        for (int i : {0, 2}) {
            CStorageWriter sub = storage.CreateStorage("Effect" + std::to_string(i));
            // One object serves for both sub-storages; the changed title tells which of them was
            // loaded.
            child.SetTitle("c" + std::to_string(i));
            child.Save(sub, nullptr);
        }
    });
    CStoreTestObject loaded;
    auto opened = Open(path);
    loaded.Load(opened.sub, nullptr);
    ASSERT_EQ(loaded.GetChildren().GetObjects().size(), 1u);
    EXPECT_EQ(loaded.GetChildren().GetObjects()[0]->GetTitle(), "c2");
}

TEST_F(ObjectStorage, HugeCountsReserveOnlyWhatIsPresent) {
    const std::string path = Path("counts.stg");
    CStoreTestObject child;
    Write(path, [&](CStorageWriter& storage, CPropertiesWriter& s) {
        // A count in the file is a claim and not a size to allocate. Two billion effects with one
        // present must give one child, two billion markers with none present give none, and the
        // negative layer count reads as zero.
        s.WriteInt("EffectsCount", 2000000000);
        s.WriteInt("LayersCount", -5);
        s.WriteInt("MarkersCount", 2000000000);
        s.WriteInt("ClassID0", kStoreTestClass);
        CStorageWriter sub = storage.CreateStorage("Effect0");
        child.Save(sub, nullptr);
    });
    CStoreTestObject loaded;
    auto opened = Open(path);
    // The wrong counts do not make the load fail; what is present is still taken.
    EXPECT_TRUE(loaded.Load(opened.sub, nullptr));
    EXPECT_EQ(loaded.GetChildren().GetObjects().size(), 1u);
    EXPECT_TRUE(loaded.GetChildren().GetLayers().empty());
    EXPECT_TRUE(loaded.GetChildren().GetMarkers().empty());
}

TEST_F(ObjectStorage, TemporaryFadesAreNotStored) {
    const std::string path = Path("fades.stg");
    CStoreTestObject parent;
    // The negative id is placed in the middle so that leaving it out forces the next child to move
    // up a place.
    const int ids[] = {4, -5, 6};
    const int classes[] = {kStoreTestClass, kClassAudioFadeIn, kClassAudioFadeOut};
    for (int i = 0; i < 3; ++i) {
        ObjectRef child = ObjectRef::Attach(CreateObjectByClassID(classes[i]));
        child->SetObjectId(ids[i]); // below -1: a fade that playback added for the moment
        parent.AddChild(child.Get());
    }
    ASSERT_TRUE(Save(parent, path));
    auto s = Read(path);
    std::int32_t count = 0, classId = 0;
    EXPECT_TRUE(s->reader.ReadInt("EffectsCount", &count));
    // The count and the numbering follow the children that are written and not their places in the
    // list: the third child, with id 6, becomes entry 1, and there is no entry 2. A gap would make
    // the count of 2 miss the last child.
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(s->reader.ReadInt("ClassID1", &classId));
    EXPECT_EQ(classId, kClassAudioFadeOut);
    EXPECT_FALSE(Has(s->reader, "ClassID2"));
    EXPECT_TRUE(s->storage.OpenStorage("Effect2").IsFailed());
}

TEST_F(ObjectStorage, VariableParameterDropsEntriesItCannotCreate) {
    const std::string path = Path("var.stg");
    auto build = [](CStoreTestObject& object) {
        auto var = std::make_unique<CParameterVar>("Series");
        // The three entries belong to a category of the same name as the object's own, so
        // CreateDynamicParameter finds an owner for those it creates on load.
        CParameterCat common(nullptr, 1, "Common");
        CParameterLong a(&common, 0, "First"), b(&common, 0, "Broken"), c(&common, 0, "Third");
        for (CParameterLong* p : {&a, &b, &c})
            var->AddParameter(*p);
        object.InsertParameter(2, std::move(var));
    };
    CStoreTestObject saved;
    build(saved);
    ASSERT_TRUE(Save(saved, path));

    CStoreTestObject loaded;
    loaded.GetParameters().erase(loaded.GetParameters().begin() + 2, loaded.GetParameters().end());
    // The loading object has the variable parameter but none of its entries; the names have to
    // come from the file.
    loaded.InsertParameter(2, std::make_unique<CParameterVar>("Series"));
    auto opened = Open(path);
    loaded.Load(opened.sub, nullptr);
    const auto& list = loaded.GetParameters();
    // The five are Common, Amount, First, Third and Series. Created parameters go in before the
    // variable parameter that lists them, which moves it from index 2 to index 4.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2]->GetKeyName(), "First");
    EXPECT_EQ(list[3]->GetKeyName(), "Third");
    auto* var = static_cast<CParameterVar*>(list[4].get());
    // The refused name is also gone from the list itself, so the list and the parameters that
    // exist agree after the load.
    ASSERT_EQ(var->GetParametersCount(), 2);
    EXPECT_EQ(var->GetParameterName(0), "First");
    EXPECT_EQ(var->GetParameterName(1), "Third");
}

TEST_F(ObjectStorage, ParametersOutsideAnyCategoryAreDroppedOnLoad) {
    const std::string path = Path("orphans.stg");
    CStoreTestObject saved;
    ASSERT_TRUE(Save(saved, path));
    CStoreTestObject loaded;
    // This parameter stands after the category in the list but has no owner. Its position alone
    // does not make it a member, so the load removes it.
    loaded.InsertParameter(2, std::make_unique<CParameterLong>(nullptr, 1, "Loose"));
    auto opened = Open(path);
    loaded.Load(opened.sub, nullptr);
    EXPECT_EQ(loaded.FindParameter("Loose"), nullptr);
    ASSERT_NE(loaded.FindParameter("Amount"), nullptr);
    // The owner is compared by pointer: the surviving parameter must point to the category that is
    // now in the object.
    EXPECT_EQ(loaded.FindParameter("Amount")->GetOwner(), loaded.FindParameter("Common"));
}

TEST_F(ObjectStorage, CancelDuringASecondChildStopsAtOnce) {
    const std::string path = Path("cancel.stg");
    CStoreTestObject parent;
    for (int i = 0; i < 3; ++i) {
        ObjectRef child = ObjectRef::Attach(new CStoreTestObject());
        child->GetParameters().clear();
        parent.AddChild(child.Get());
    }
    // With a marker present, a save that runs to its end writes "MarkersCount". Its absence below
    // therefore shows that the save stopped.
    parent.AddMarker(MakeSharedMarker());
    ScriptedProgress progress;
    progress.CancelFromStep = 2; // the second child's own step
    // The context is what carries the progress dialog down to the children, so a step made by a
    // child counts on the same dialog.
    CSaveContext context{&progress, false};
    EXPECT_FALSE(Save(parent, path, &context));

    auto s = Read(path);
    std::int32_t v = 0;
    // The class id is written and the sub-storage created before the child saves itself, so entry
    // 1 has both although its save was cut short. Entry 2 was not begun.
    EXPECT_TRUE(s->reader.ReadInt("ClassID1", &v));
    EXPECT_FALSE(Has(s->reader, "ClassID2"));
    EXPECT_FALSE(Has(s->reader, "MarkersCount"));
    EXPECT_FALSE(Has(s->reader, "PropName_Common"));
    EXPECT_TRUE(s->storage.OpenStorage("Effect1").GetStorage() != nullptr);
    EXPECT_TRUE(s->storage.OpenStorage("Effect2").IsFailed());
    EXPECT_TRUE(s->storage.OpenStorage("Param0").IsFailed());
    // The parent writes its entity section after its children, so the cancel leaves it out as
    // well.
    EXPECT_TRUE(s->storage.OpenProperties(FMTID_DiagramEntity).IsPropertiesFailed());
    // The first child finished with its entity section; the second did not.
    EXPECT_FALSE(
        s->storage.OpenStorage("Effect0").OpenProperties(FMTID_DiagramEntity).IsPropertiesFailed());
    EXPECT_TRUE(
        s->storage.OpenStorage("Effect1").OpenProperties(FMTID_DiagramEntity).IsPropertiesFailed());
}

TEST_F(ObjectStorage, FailingLayerIsLoggedAndTheRestStillWritten) {
    const std::string path = Path("badlayer.stg");
    CStoreTestObject parent;
    LayerRef bad = LayerRef::Attach(new CLayerObject());
    bad->SetTitle("Broken layer");
    // A placeholder that holds nothing cannot be written back: its layer's save fails.
    ObjectRef empty = ObjectRef::Attach(new CStoredObjectPlaceholder(kMissingClass));
    bad->AddChild(empty.Get());
    parent.AddLayer(bad.Get());
    // The good layer comes after the bad one, so "Layer1" in the file proves that the loop went on
    // past the failure.
    LayerRef good = LayerRef::Attach(new CLayerObject());
    parent.AddLayer(good.Get());
    parent.AddMarker(MakeSharedMarker());
    LogCapture log;
    // One failed layer makes the whole save return false, although the rest is written. The result
    // says that something is missing and not that the file is empty.
    EXPECT_FALSE(Save(parent, path));
    bool logged = false;
    for (const auto& line : log.Entries())
        logged = logged || line.message == "Layer saving fail: Broken layer";
    EXPECT_TRUE(logged);

    auto s = Read(path);
    EXPECT_FALSE(s->storage.OpenStorage("Layer1").IsFailed());
    // Markers, parameters and the entity section are all written after the layers. This is the
    // contrast to a cancel, which leaves them out.
    EXPECT_TRUE(Has(s->reader, "MarkersCount"));
    EXPECT_TRUE(Has(s->reader, "PropName_Amount"));
    EXPECT_FALSE(s->storage.OpenProperties(FMTID_DiagramEntity).IsPropertiesFailed());
}

TEST_F(ObjectStorage, MissingSectionLeavesTheConstructorsValues) {
    const std::string path = Path("nosection.stg");
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        // "O" is created but stays empty, so the storage opens while its object base section does
        // not.
        root.CreateStorage("O");
        ASSERT_TRUE(root.Commit());
    }
    LogCapture log;
    CStoreTestObject object;
    object.SetObjectId(9);
    auto opened = Open(path);
    EXPECT_TRUE(object.Load(opened.sub, nullptr));
    // Id 9 and blending 102 stay as they were. An existing section without these keys would have
    // given -1, as there is no project here, and 100.
    EXPECT_EQ(object.GetObjectId(), 9);
    EXPECT_EQ(object.GetBlendingMode(), 102);
    bool warned = false;
    for (const auto& line : log.Entries())
        warned = warned || line.message == "Open baseobject settings: fail";
    EXPECT_TRUE(warned);
}

TEST_F(ObjectStorage, EffectSectionKeepsTheSwitch) {
    const std::string path = Path("effect.stg");
    CBaseEffect effect; // switch 0
    ASSERT_TRUE(Save(effect, path));
    {
        // The readers end with this block, before the same path is created again below.
        auto opened = Open(path);
        CPropertiesReader r = opened.sub.OpenProperties(FMTID_BaseEffect);
        // The start value of -1 separates a stored 0 from a value that was not read.
        std::int32_t v = -1;
        EXPECT_TRUE(r.ReadInt("ApplyEffectToSource", &v));
        EXPECT_EQ(v, 0);
    }
    // Without the section the switch keeps the class default.
    CStoreTestObject plain;
    // A plain object writes no effect section, so loading its file into an effect gives the case
    // where the section is missing. The load still succeeds.
    ASSERT_TRUE(Save(plain, path));
    CBaseEffect loaded;
    loaded.SetApplyEffectToSource(1);
    auto opened = Open(path);
    EXPECT_TRUE(loaded.Load(opened.sub, nullptr));
    EXPECT_EQ(loaded.GetApplyEffectToSource(), 1);
}

TEST_F(ObjectStorage, LegacyParametersAreReadOnlyFromFlatSections) {
    CStoreTestObject owner;
    CBaseEffect effect;
    effect.InsertParameter(0, std::make_unique<CParameterLong>(nullptr, 1, "Level"));
    const std::string path = Path("legacy.stg");
    // The loader is given an open section, so this id only has to match between writing and
    // reading.
    const FMTID own = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CPropertiesWriter s = root.CreateProperties(own);
        // The keys are the parameter's key name "Level" followed by a suffix, all in one section.
        // That is the flat form.
        s.WriteInt("LevelChangingMode", 0);
        s.WriteString("LevelUserName", "Old level");
        s.CloseProperties();
        CPropertiesWriter newer = root.CreateStorage("N").CreateProperties(own);
        // The parameter count marks the section as the newer form. The legacy reader then takes
        // nothing from it, although "LevelUserName" is there too.
        newer.WriteInt("ParametersCount", 1);
        newer.WriteString("LevelUserName", "Newer");
        newer.CloseProperties();
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    // The newer section is tried first, while the user name is still empty. After the flat one had
    // filled it, an empty name could no longer show that nothing was read.
    CPropertiesReader newer = root.OpenStorage("N").OpenProperties(own);
    EXPECT_TRUE(effect.LoadLegacyParameters(newer));
    EXPECT_EQ(effect.FindParameter("Level")->GetUserName(), "");
    CPropertiesReader flat = root.OpenProperties(own);
    EXPECT_TRUE(effect.LoadLegacyParameters(flat));
    EXPECT_EQ(effect.FindParameter("Level")->GetUserName(), "Old level");
}

} // namespace
