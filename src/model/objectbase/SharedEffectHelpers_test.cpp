/*
 * Checks the shared helpers against small object trees built in a test container or a bare
 * collection. The binding tests move a cursor time and compare which point is chosen, or look at
 * the items and ids left behind. The others cover blending, tree queries, the dump text, the
 * lift/gamma/gain block and the sort orders. Objects get fixed ids, times and titles so that the
 * expected values can be worked out by hand.
 */
#include "model/objectbase/SharedEffectHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterLong.h"
#include "platform/win/Log.h"

using namespace qc::objtest;

TEST(EffectHelpers, BindTargets) {
    RegisterTestObjectClasses();
    CTestContainer container;
    CBaseObject* effect = container.AddTop(new CBaseEffect());
    // A start of 0 makes the effect's relative time equal to the cursor time used below.
    effect->SetStartAndDuration(0, 100);
    EXPECT_FALSE(GetBoundTrackingPoint(effect, 0));
    // Without children the id list is present but empty, whereas the single position above has no
    // value.
    auto ids = GetOwnTrackingPointIds(effect, 0, false);
    ASSERT_TRUE(ids);
    EXPECT_TRUE(ids->empty());
    // A target other than 0 never yields own ids, so there is no value instead of an empty list.
    EXPECT_FALSE(GetOwnTrackingPointIds(effect, 5, false));
    EXPECT_EQ(GetBindTrackingObject(effect, -1), nullptr);

    // Own points: the one shown at the cursor, else the latest that ended, else the earliest.
    ObjectRef a = ObjectRef::Attach(CreateObjectByClassID(kClassTrackingPoint));
    ObjectRef b = ObjectRef::Attach(CreateObjectByClassID(kClassTrackingPoint));
    a->SetObjectId(11);
    b->SetObjectId(12);
    a->SetStartAndDuration(10, 10);
    b->SetStartAndDuration(40, 10);
    effect->AddChild(a.Get());
    effect->AddChild(b.Get());
    container.Bind(effect);
    // The second point runs from 40 to 50 and is shown at 45, which takes precedence over the
    // first, already ended at 20.
    container.CurrentTime = 45;
    EXPECT_EQ(GetBindTrackingObject(effect, 0), b.Get());
    // Neither point is shown at 30. The first ended 10 earlier and the second has not begun, so
    // the first is chosen.
    container.CurrentTime = 30;
    EXPECT_EQ(GetBindTrackingObject(effect, 0), a.Get());
    // Nothing has ended at 5, which leaves the earliest start, 10.
    container.CurrentTime = 5;
    EXPECT_EQ(GetBindTrackingObject(effect, 0), a.Get());
    // The cursor is still at 5, so an explicit id finds its point whether or not it is shown.
    EXPECT_EQ(GetBindTrackingObject(effect, 12), b.Get());
    EXPECT_EQ(GetBindTrackingObject(effect, 999), nullptr);
    EXPECT_EQ(GetOwnTrackingPointIds(effect, 0, false)->size(), 2u);
    // Both points exist, but neither is shown at 5: the list is empty yet present.
    EXPECT_TRUE(GetOwnTrackingPointIds(effect, 0, true)->empty());
}

TEST(EffectHelpers, BindTargetEnumSelectsMinusOneForDeletedPoints) {
    RegisterTestObjectClasses();
    CTestContainer container;
    CBaseObject* point = container.AddTop(CreateObjectByClassID(kClassTrackingPoint));
    point->SetObjectId(21);
    point->SetTitle("P");
    CParameterEnum q(nullptr, 21, "Bind");
    FillBindTargetEnum(&container, &q, true);
    // The three items are -1, 0 and the point, so the point's caption is at index 2.
    EXPECT_EQ(q.GetItemCount(), 3);
    EXPECT_EQ(q.GetItemCaption(2), "P");
    EXPECT_EQ(q.GetCurrentValue(), 21);
    CParameterEnum stale(nullptr, 99, "Bind");
    FillBindTargetEnum(&container, &stale, false);
    // Without the child entry only -1 and the point remain. No item has the id 99, so the
    // selection drops to -1.
    EXPECT_EQ(stale.GetItemCount(), 2);
    EXPECT_EQ(stale.GetCurrentValue(), -1);
}

TEST(EffectHelpers, RemoveBoundReferencesWritesOnlyChangedLists) {
    // Keeps its ids in memory and counts the writes, so a needless write shows up even when the
    // list would look the same.
    struct Bound : CBaseObject {
        std::vector<std::int32_t> ids{3, 4};
        int writes = 0;
        std::vector<std::int32_t> GetSubSelection(bool) const override { return ids; }
        void SetSubSelection(const std::vector<std::int32_t>& v, bool) override {
            ids = v;
            ++writes;
        }
    };
    CLayersCollection top;
    Bound bound;
    bound.AddKindFlags(kObjTracking);
    top.GetObjects().push_back(&bound);
    // The id 9 is not in the list, so nothing may be written back.
    RemoveBoundReferences(&top, 9, true);
    EXPECT_EQ(bound.writes, 0);
    // The id 4 is in the list, but the object carries only the tracking flag and is skipped for
    // path bindings.
    RemoveBoundReferences(&top, 4, false);
    EXPECT_EQ(bound.writes, 0) << "path kind not carried";
    RemoveBoundReferences(&top, 4, true);
    EXPECT_EQ(bound.ids, (std::vector<std::int32_t>{3, -1}));
    // Locals are destroyed in reverse order, so bound goes before top. Emptying the list keeps top
    // from holding a pointer to a dead object.
    top.GetObjects().clear();
}

TEST(EffectHelpers, DrawBlendingAndTreeQueries) {
    CTestContainer container;
    CLayerObject* layer = container.AddLayer(500);
    layer->SetOwnBlending({7, 1, 0, 1, 0, 600});
    CBaseObject* onLayer = container.AddTop(MakeObject(1, 0, 10), layer);
    CBaseObject* loose = container.AddTop(MakeObject(2, 0, 10));
    // The object on the layer takes the layer's values, and the loose one gets the fixed set.
    EXPECT_EQ(GetDrawBlendingSettings(onLayer), (BlendingSettings{7, 1, 0, 1, 0, 600}));
    EXPECT_EQ(GetDrawBlendingSettings(loose), (BlendingSettings{100, 0, 0, 1, 0, 1000}));
    // One answer: the object's own settings without a layer are those drawing uses, while it
    // keeps its stored mode.
    EXPECT_EQ(loose->GetBlendingSettings(), GetDrawBlendingSettings(loose));
    EXPECT_EQ(onLayer->GetBlendingSettings(), GetDrawBlendingSettings(onLayer));
    EXPECT_EQ(loose->GetBlendingMode(), 102);

    ObjectRef b = ObjectRef::Attach(MakeObject(3, 0, 1));
    ObjectRef c = ObjectRef::Attach(MakeObject(4, 0, 1));
    ObjectRef d = ObjectRef::Attach(MakeObject(5, 0, 1));
    // The tree is now onLayer with children b and c, and d below b.
    onLayer->AddChild(b.Get());
    onLayer->AddChild(c.Get());
    b->AddChild(d.Get());
    EXPECT_EQ(FindCommonParent({b.Get(), c.Get()}), onLayer);
    // The order of the arguments must not matter. Starting from d, the first candidate is b, which
    // is not below itself, so the search moves up to onLayer.
    EXPECT_EQ(FindCommonParent({b.Get(), d.Get()}), onLayer);
    EXPECT_EQ(FindCommonParent({d.Get(), b.Get()}), onLayer);
    // A single object is answered with its direct parent.
    EXPECT_EQ(FindCommonParent({d.Get()}), b.Get());
    EXPECT_EQ(FindCommonParent({}), nullptr);
    // Counts b, c and the nested d, but not onLayer.
    EXPECT_EQ(CountDescendants(onLayer), 3);

    for (auto [o, name] :
         {std::pair{onLayer, "A"}, {loose, "E"}, {b.Get(), "B"}, {c.Get(), "C"}, {d.Get(), "D"}}) {
        o->SetType("Object");
        o->SetTitle(name);
    }
    // Both top objects come before the first child, and d comes last with two spaces for its depth
    // of 2.
    EXPECT_EQ(LogTree(&container),
              "Tree:\nObject: A\nObject: E\n Object: B\n Object: C\n  Object: D\n");
}

// Only drawables carry base effects: a plain object, an effect and an empty handle have no block.
TEST(EffectHelpers, LiftGammaGainBlockOfObjectsWithBaseEffectsOnly) {
    RegisterTestObjectClasses();
    ObjectRef drawable = ObjectRef::Attach(MakeDrawable(1, 0, 10));
    ObjectRef plain = ObjectRef::Attach(new CBaseObject());
    ObjectRef effect = ObjectRef::Attach(new CBaseEffect());
    CLiftGammaGainBase* block = GetLiftGammaGainBlock(drawable);
    ASSERT_NE(block, nullptr);
    // Comparing addresses proves that the object's own block is returned, not a copy.
    EXPECT_EQ(block, &drawable->GetBaseEffectsParams()->GetLiftGammaGain());
    EXPECT_EQ(GetLiftGammaGainBlock(plain), nullptr);
    EXPECT_EQ(GetLiftGammaGainBlock(effect), nullptr);
    EXPECT_EQ(GetLiftGammaGainBlock(ObjectRef()), nullptr);
}

TEST(EffectHelpers, SortOrders) {
    // (start, duration, recorded end)
    ObjectRef a = ObjectRef::Attach(MakeDrawable(1, 10, 50));
    ObjectRef b = ObjectRef::Attach(MakeDrawable(2, 20, 10));
    // The recorded ends 5 and 40 are set against the real ends 60 and 30, so the two end orders
    // give opposite results and cannot be confused.
    a->SetRecordedEnd(5);
    b->SetRecordedEnd(40);
    EXPECT_TRUE(CompareByStart(a.Get(), b.Get()));
    EXPECT_FALSE(CompareByStart(b.Get(), a.Get()));
    // An object must not come before itself, or the comparison would be invalid for std::sort.
    EXPECT_FALSE(CompareByStart(a.Get(), a.Get()));
    EXPECT_TRUE(CompareByEnd(b.Get(), a.Get())); // 30 before 60
    EXPECT_TRUE(CompareByRecordedEnd(a.Get(), b.Get()));
    EXPECT_TRUE(CompareHandleByStart(a, b.Get()));
    EXPECT_FALSE(CompareHandleByStart(b, a.Get()));
    struct Record {
        ObjectRef LinkedObject;
    };
    // The later start is placed first, so the sort has to swap the two.
    std::vector<Record> records{{b}, {a}};
    std::vector<const Record*> order{&records[0], &records[1]};
    std::sort(order.begin(), order.end(), CompareRecordsByStart<Record>);
    EXPECT_EQ(order[0]->LinkedObject.Get(), a.Get());
}
