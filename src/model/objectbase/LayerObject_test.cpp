/*
 * Checks a layer from its construction defaults through saving, loading and copying to the
 * operations that reach objects by id. The storage tests write a real file and reopen it, so the
 * writers must be gone before a reader opens the same path. The operation tests put the layer and
 * its objects into a test container, because a layer resolves its ids only through one. Objects
 * are added to the container first and then driven through the layer, with the results read back
 * from the objects themselves.
 */
#include "model/objectbase/LayerObject.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"

using namespace qc::objtest;

namespace {

std::string LayerFile() {
    return (qc::test::TestRoot() / "layer.stg").string();
}

bool SaveLayer(CLayerObject& layer, const std::string& path) {
    // The writers are destroyed on return, sub before root, so a caller that opens the path
    // afterwards no longer competes with them.
    auto root = CStorageWriter::CreateFileStorage(path, false, false);
    auto sub = root.CreateStorage("Layer0");
    return layer.Save(sub);
}

} // namespace

TEST(LayerObject, ConstructionDefaults) {
    CLayerObject layer;
    EXPECT_EQ(layer.GetClassId(), 100);
    EXPECT_EQ(layer.GetBlendingMode(), 100);
    // The expression works out to 0x8000006: bits 0x20 and 0x1 are taken from 0x8000025, then 0x2
    // is added.
    EXPECT_EQ(layer.GetKindFlags(), (0x8000025ull & ~0x21ull) | 0x2);
    EXPECT_EQ(layer.GetRelativeRect(), (CRectD{0, 0, 0, 0}));
    EXPECT_EQ(layer.GetRectF(), (CRectD{0, 0, 0, 0}));
    EXPECT_EQ(layer.GetType(), "Layer");
    EXPECT_TRUE(layer.IsKindOf("CLayerObject"));
    EXPECT_TRUE(layer.IsKindOf("CBaseObject"));
}

TEST(LayerObject, SaveLoadRoundTripLeavesDefaultsOut) {
    CLayerObject layer;
    layer.SetLayerHeight(40);
    layer.SetManualCreated(1);
    layer.GetObjectIds() = {7, 3, 9};
    ASSERT_TRUE(SaveLayer(layer, LayerFile()));

    auto root = CStorageReader::OpenFileStorage(LayerFile(), false);
    auto sub = root.OpenStorage("Layer0");
    CLayerObject loaded;
    EXPECT_TRUE(loaded.Load(sub));
    EXPECT_EQ(loaded.GetLayerHeight(), 40);
    EXPECT_EQ(loaded.GetManualCreated(), 1);
    EXPECT_EQ(loaded.GetObjectIds(), (std::vector<std::int32_t>{7, 3, 9}));

    // A default layer writes only the (empty) id array in its own section.
    CLayerObject empty;
    const std::string second = LayerFile() + ".2";
    ASSERT_TRUE(SaveLayer(empty, second));
    auto root2 = CStorageReader::OpenFileStorage(second, false);
    auto sub2 = root2.OpenStorage("Layer0");
    auto section = sub2.OpenProperties(FMTID_LayerObject);
    ASSERT_FALSE(section.IsPropertiesFailed());
    // The value already starts at 0, so only the false result of ReadInt tells a missing entry
    // from a stored zero.
    std::int32_t value = 0;
    EXPECT_FALSE(section.ReadInt("ManualCreated", &value));
    EXPECT_FALSE(section.ReadInt("LayerHeight", &value));
    std::vector<std::int32_t> ids;
    section.ReadIntArray("LayerObjects", &ids);
    EXPECT_TRUE(ids.empty());
}

TEST(LayerObject, LoadWithoutSectionOrArraySucceedsEmpty) {
    {
        auto root = CStorageWriter::CreateFileStorage(LayerFile(), false, false);
        auto sub = root.CreateStorage("Layer0");
        auto section = sub.CreateProperties(FMTID_LayerObject);
        section.WriteInt("LayerHeight", 33);
        root.CreateStorage("Empty");
    }
    auto root = CStorageReader::OpenFileStorage(LayerFile(), false);
    CLayerObject layer;
    // The preset id shows that Load empties the list when the section has no array, and does not
    // merely leave it alone.
    layer.GetObjectIds() = {5};
    auto sub = root.OpenStorage("Layer0");
    EXPECT_TRUE(layer.Load(sub));
    EXPECT_EQ(layer.GetLayerHeight(), 33);
    EXPECT_TRUE(layer.GetObjectIds().empty());

    // Here even the section is absent, and loading still has to succeed.
    CLayerObject other;
    auto empty = root.OpenStorage("Empty");
    EXPECT_TRUE(other.Load(empty));
    EXPECT_TRUE(other.GetObjectIds().empty());
}

TEST(LayerObject, CopyFlagsSelectTheLayerFields) {
    CLayerObject source;
    source.SetLayerHeight(50);
    source.SetManualCreated(1);
    source.GetObjectIds() = {1, 2};
    // Any non-null entry will do: if the scratch list were copied, the target's list would not be
    // empty.
    source.GetTmpObjects().push_back(&source);
    struct Case {
        int flags;
        bool layerFields;
    };
    for (Case c : {Case{0, true}, Case{0x4, true}, Case{0x2, false}}) {
        CLayerObject target;
        target.Copy(&source, c.flags);
        EXPECT_EQ(target.GetLayerHeight(), c.layerFields ? 50 : 0) << c.flags;
        EXPECT_EQ(target.GetObjectIds().size(), c.layerFields ? 2u : 0u) << c.flags;
        EXPECT_TRUE(target.GetTmpObjects().empty());
    }
    source.GetTmpObjects().clear();
    MyMem::TRefPtr<CLayerObject> clone = MyMem::TRefPtr<CLayerObject>::Attach(source.Clone(0));
    EXPECT_EQ(clone->GetObjectIds(), source.GetObjectIds());
}

TEST(LayerObject, OperationsSkipUnknownIdsAndKeepThem) {
    CTestContainer container;
    CLayerObject* layer = container.AddLayer(50);
    CBaseObject* a = container.AddTop(MakeObject(1, 0, 10), layer);
    // The unknown id sits between two real ones, so a loop that stopped at it would miss the
    // second object.
    layer->GetObjectIds().push_back(999);
    CBaseObject* b = container.AddTop(MakeObject(2, 20, 30), layer);

    EXPECT_EQ(layer->ResolveObjects(), (std::vector<CBaseObject*>{a, b}));
    // The second object starts at 20 and lasts 30, which gives 50.
    EXPECT_EQ(layer->GetObjectsEnd(), 50);
    layer->SetLocked(1);
    EXPECT_EQ(a->GetUserLock(), 1);
    EXPECT_EQ(b->GetUserLock(), 1);
    EXPECT_EQ(layer->GetUserLock(), 1);
    layer->SetShown(0);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_EQ(layer->GetObjectIds().size(), 3u);
    EXPECT_EQ(container.AccessUpdates.size(), 4u);

    // Without a container nothing happens.
    CLayerObject free;
    free.GetObjectIds() = {1};
    // With no container even the layer's own lock stays unchanged, not just those of its objects.
    free.SetLocked(1);
    EXPECT_EQ(free.GetUserLock(), 0);
    EXPECT_EQ(free.GetObjectsEnd(), 0);
}

TEST(LayerObject, ObjectsEndCountsMovementContent) {
    RegisterTestObjectClasses();
    CTestContainer container;
    CLayerObject* layer = container.AddLayer(50);
    EXPECT_EQ(layer->GetObjectsEnd(), 0);
    auto* move = CreateObjectByClassID(kClassMoveEffectEx);
    move->SetObjectId(3);
    move->SetStartAndDuration(10, 20);
    CBaseObject* point = CreateObjectByClassID(kClassMovePointEffect);
    // The point is relative to its effect: 10 + 45 gives 55, past the effect's own end at 30.
    point->SetStartAndDuration(0, 45);
    move->AddChild(point);
    point->Release();
    container.AddTop(move, layer);
    EXPECT_EQ(layer->GetObjectsEnd(), 55);
    EXPECT_TRUE(layer->HasMovementEffects());
}

TEST(LayerObject, ShowingAudioEffectsRefreshesEachParentOnce) {
    RegisterTestObjectClasses();
    CTestContainer container;
    CLayerObject* layer = container.AddLayer(50);
    struct CountingParent : CBaseObject {
        int refreshed = 0;
    };
    struct CountingEffect : CTestAudioEffect {
        CountingEffect() : CTestAudioEffect(2003, "CVolumeEffect") {}
        int* counter = nullptr;
        // The effects count into their parent's field, so one number shows the refreshes of both.
        void RefreshWaveform() override { ++*counter; }
    };
    auto* parent = new CountingParent();
    parent->SetObjectId(10);
    auto* e1 = new CountingEffect();
    auto* e2 = new CountingEffect();
    e1->counter = e2->counter = &parent->refreshed;
    e1->SetObjectId(11);
    e2->SetObjectId(12);
    parent->AddChild(e1);
    parent->AddChild(e2);
    e1->Release();
    e2->Release();
    container.AddTop(parent);
    // The layer lists the two effects, not their parent. Refreshing the parent once per listed
    // effect would bring the counter to 4.
    layer->GetObjectIds() = {11, 12};
    layer->SetShown(1);
    // One parent: its two children refreshed once each.
    EXPECT_EQ(parent->refreshed, 2);
}

TEST(LayerObject, WaveformSettingsGoOnlyToAudioKinds) {
    RegisterTestObjectClasses();
    CTestContainer container;
    CLayerObject* layer = container.AddLayer(50);
    CBaseObject* plain = container.AddTop(MakeObject(1, 0, 10), layer);
    CBaseObject* audio = container.AddTop(CreateObjectByClassID(2003), layer);
    // AddTop ran before this id was set, so the entry it left in the layer's list is replaced by
    // hand on the next line.
    audio->SetObjectId(2);
    layer->GetObjectIds().back() = 2;
    layer->GetWaveform().Show = 1;
    layer->GetWaveform().Height = 99;
    layer->ApplyWaveformSettings();
    EXPECT_EQ(audio->GetWaveform().Height, 99);
    // The layer's Show is 1 at this point, so a 0 here means the plain object was passed over.
    EXPECT_EQ(plain->GetWaveform().Show, 0);
    layer->GetWaveform().Show = 0;
    layer->ApplyShowWaveform(audio);
    EXPECT_EQ(audio->GetWaveform().Show, 0);
    EXPECT_EQ(audio->GetWaveform().Height, 99);
}
