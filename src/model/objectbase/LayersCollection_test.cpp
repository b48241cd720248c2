/*
 * Checks tree look-ups, duration pushes, free-time sums and marker operations on small scenes
 * built from test doubles. The layer tests put objects with known spans on one layer, change a
 * span or a link, run the static operation and compare starts, durations and the list of moved
 * objects with hand-worked numbers. The container double counts arrange calls, which shows whether
 * a layer was rearranged. Times are frames and an end is exclusive, so an object starting at 10
 * may directly follow one ending at 10.
 */
#include "model/objectbase/LayersCollection.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/win/Log.h"

using namespace qc::objtest;

namespace {

// A container with one layer whose objects are given as (id, start, duration).
struct LayerScene {
    // Has to stay declared before layer: members are initialised in declaration order, and the
    // layer's initialiser calls the container.
    CTestContainer container;
    CLayerObject* layer = container.AddLayer(500);
    CTestDrawable* Add(int id, int start, int duration) {
        return static_cast<CTestDrawable*>(
            container.AddTop(MakeDrawable(id, start, duration), layer));
    }
};

std::vector<int> Ids(const std::vector<CBaseObject*>& list) {
    std::vector<int> ids;
    for (auto* o : list)
        ids.push_back(o->GetObjectId());
    return ids;
}

} // namespace

TEST(LayersCollection, TreeLookupsTakeThisLevelFirst) {
    CTestContainer container;
    CLayerObject* top = container.AddLayer(500);
    auto* x = MakeObject(1, 0, 10);
    auto* inner = new CLayerObject();
    inner->SetObjectId(600);
    // Id 5 is listed both here and on the top layer, 7 only here. No object with id 5 exists, so
    // GetLayerByObjectID must go by the id lists alone.
    inner->GetObjectIds() = {5, 7};
    x->AddLayer(inner);
    // Gives up the test's own reference; x holds the layer from here on, which keeps the raw
    // pointer usable below.
    inner->Release();
    auto* child = MakeObject(7, 0, 5);
    x->AddChild(child);
    child->Release();
    container.AddTop(x, top);
    top->GetObjectIds().push_back(5);

    CLayersCollection& c = container.Top;
    EXPECT_EQ(c.GetLayerByObjectID(5), top);
    EXPECT_EQ(c.GetLayerByObjectID(7), inner);
    EXPECT_EQ(c.GetLayerByObjectID(8), nullptr);
    EXPECT_EQ(c.FindLayerByID(600), inner);
    EXPECT_EQ(c.CountLayersInTree(), 2);
    EXPECT_EQ(FindObjectInTree(c.GetObjects(), 7), child);
    EXPECT_EQ(FindLayerOwner(c.GetObjects(), inner), x);
    EXPECT_EQ(FindParentObject(c.GetObjects(), child), x);
    EXPECT_FALSE(c.FindObjectOfClass(kClassLayer));

    auto marker = MakeSharedMarker();
    marker->m_Name = "Cut here";
    x->AddMarker(marker);
    // The marker hangs on x, so the name search has to go below this level; it also respects case.
    EXPECT_TRUE(c.HasMarkerNamed("Cut here"));
    EXPECT_FALSE(c.HasMarkerNamed("cut here"));
    auto hit = c.FindMarker(nullptr, marker);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Owner.Get(), x);
    // child has no markers of its own, so the search climbs to x.
    auto fromChild = c.FindMarkerFromObject(child, marker);
    ASSERT_TRUE(fromChild);
    EXPECT_EQ(fromChild->Owner.Get(), x);
    // Without a starting object only this level's own list counts, and it is empty; unlike
    // FindMarker above, this search does not descend into x.
    EXPECT_FALSE(c.FindMarkerFromObject(nullptr, marker));
}

TEST(LayersCollection, SetObjectDurationPushesFollowingObjects) {
    LayerScene s;
    auto* a = s.Add(1, 0, 10);
    s.Add(2, 10, 10);
    s.Add(3, 20, 10);
    s.Add(4, 100, 10); // far away: stays
    // The span changes first and SetObjectDuration then clears the overlaps. Object 1 ends at 20,
    // so 2 goes to 20 and ends at 30, and 3 goes to 30 and ends at 40. That is short of 100, so
    // the push stops before 4.
    a->SetDurationSimple(20);
    std::vector<CBaseObject*> out;
    EXPECT_TRUE(CLayersCollection::SetObjectDuration(&s.container.Top, a, nullptr, &out));
    EXPECT_EQ(Ids(out), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(out[1]->GetStartTime(), 20);
    EXPECT_EQ(out[2]->GetStartTime(), 30);
    EXPECT_EQ(s.container.FindObjectByID(4)->GetStartTime(), 100);
    EXPECT_EQ(s.container.ArrangeCalls, 1);
    // The scratch list filled during the call has to be empty again afterwards.
    EXPECT_TRUE(s.layer->GetTmpObjects().empty());
}

TEST(LayersCollection, SetObjectDurationMovesMixChainsAsABlock) {
    LayerScene s;
    auto* a = s.Add(1, 0, 10);
    auto* b = s.Add(2, 10, 10);
    auto* c = s.Add(3, 18, 10);
    auto* d = s.Add(4, 25, 10);
    // The mixes equal the overlaps: b ends at 20 and c starts at 18, c ends at 28 and d starts at
    // 25. With a ending at 15, b is pushed by 5, and c and d take the same 5. Placing each behind
    // its predecessor's end would destroy both overlaps.
    b->SetMix(std::nullopt, 2);
    c->SetMix(2, 3);
    d->SetMix(3, std::nullopt);
    a->SetDurationSimple(15);
    struct Track : ITimelineTrackControl {
        std::vector<std::pair<CBaseObject*, int>> moves;
        void MoveBlockTo(CBaseObject* o, int start) override { moves.emplace_back(o, start); }
    } track;
    std::vector<CBaseObject*> out;
    EXPECT_TRUE(CLayersCollection::SetObjectDuration(&s.container.Top, a, &track, &out));
    EXPECT_EQ(b->GetStartTime(), 15);
    EXPECT_EQ(c->GetStartTime(), 23);
    EXPECT_EQ(d->GetStartTime(), 30);
    EXPECT_EQ(Ids(out), (std::vector<int>{1, 2, 3, 4}));
    // One call for each pushed object; a is listed in out but keeps its start, so the track is not
    // told to move it.
    EXPECT_EQ(track.moves.size(), 3u);
}

TEST(LayersCollection, SetObjectDurationRefusals) {
    // Needed so that CreateObjectByClassID can build the movement effect below.
    RegisterTestObjectClasses();
    LayerScene s;
    auto* single = s.Add(1, 0, 10);
    std::vector<CBaseObject*> out;
    // A single object: false, nothing moved, but listed.
    EXPECT_FALSE(CLayersCollection::SetObjectDuration(&s.container.Top, single, nullptr, &out));
    EXPECT_EQ(Ids(out), (std::vector<int>{1}));
    EXPECT_EQ(s.container.ArrangeCalls, 0);

    // Movement effects and objects outside a layer: false, output untouched.
    out.clear();
    CBaseObject* move = s.container.AddTop(CreateObjectByClassID(kClassMoveEffectEx), s.layer);
    EXPECT_FALSE(CLayersCollection::SetObjectDuration(&s.container.Top, move, nullptr, &out));
    CBaseObject* loose = s.container.AddTop(MakeObject(9, 0, 5));
    EXPECT_FALSE(CLayersCollection::SetObjectDuration(&s.container.Top, loose, nullptr, &out));
    EXPECT_TRUE(out.empty());
}

TEST(LayersCollection, InvalidLayerIdsAreLoggedCriticalAndSkipped) {
    qc::test::LogCapture log;
    LayerScene s;
    auto* a = s.Add(1, 0, 10);
    // Belongs to no object and sits between ids 1 and 2, so the push only reaches object 2 if the
    // bad id is skipped and does not end the walk.
    s.layer->GetObjectIds().push_back(77);
    s.Add(2, 10, 10);
    a->SetDurationSimple(12);
    std::vector<CBaseObject*> out;
    EXPECT_TRUE(CLayersCollection::SetObjectDuration(&s.container.Top, a, nullptr, &out));
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, qc::log::Fatal);
    EXPECT_EQ(entries[0].function, "CLayersCollection::FillTmpObjectsByLayersOrder");
    EXPECT_NE(entries[0].message.find("layer has invalid object ID: "), std::string::npos);
    EXPECT_NE(entries[0].message.find(", 77"), std::string::npos);
    // Filling the scratch list leaves the layer's id list as it was, bad id included.
    EXPECT_EQ(s.layer->GetObjectIds().size(), 3u);
}

TEST(LayersCollection, AdjustToOwnerDurationStartLinked) {
    {
        // Shrinking never moves a start below frame 0.
        LayerScene s;
        auto* o = s.Add(1, 5, 10);
        // The first flag links the start to the owner's duration, the second the end. Here 5 - 10
        // gives -5, held at 0, while the unlinked end stays at 15, so the object grows from 10 to
        // 15 frames.
        o->SetCreationLinks(1, 0);
        CLayersCollection::AdjustToOwnerDuration(&s.container.Top, -10);
        EXPECT_EQ(o->GetStartTime(), 0);
        EXPECT_EQ(o->GetEndTime(), 15);
    }
    {
        // A start passing the end leaves one frame and clears the mix with the next object,
        // which is pushed behind it.
        LayerScene s;
        auto* o = s.Add(1, 0, 5);
        auto* n = s.Add(2, 6, 10);
        o->SetCreationLinks(1, 0);
        n->SetMix(3, std::nullopt);
        // The start moves from 0 to 10, past the fixed end at 5, so the span becomes 10 to 11.
        // That overlaps n at 6, which goes to 11 and touches without overlapping, hence no mix.
        CLayersCollection::AdjustToOwnerDuration(&s.container.Top, 10);
        EXPECT_EQ(o->GetStartTime(), 10);
        EXPECT_EQ(o->GetDuration(), 1);
        EXPECT_EQ(n->GetLeftMix(), 0);
        EXPECT_EQ(n->GetStartTime(), 11);
        EXPECT_EQ(s.container.ArrangeCalls, 1);
    }
    {
        // A span swallowed by an earlier object moves behind the layer's last object.
        LayerScene s;
        s.Add(1, 0, 100);
        auto* o = s.Add(2, 10, 10);
        o->SetCreationLinks(1, 0);
        // The start goes to 15 with the end fixed at 20, leaving 5 frames inside the first
        // object's 0 to 100. The shortened span keeps its 5 frames and is placed at 100.
        CLayersCollection::AdjustToOwnerDuration(&s.container.Top, 5);
        EXPECT_EQ(o->GetStartTime(), 100);
        EXPECT_EQ(o->GetDuration(), 5);
    }
}

TEST(LayersCollection, AdjustToOwnerDurationEndLinkedAndHeldObjects) {
    {
        LayerScene s;
        auto* o = s.Add(1, 0, 10);
        auto* n = s.Add(2, 14, 10);
        o->SetCreationLinks(0, 1);
        n->SetCreationLinks(0, 1);
        // With both ends linked, o asks for an end of 20 but n starts at 14; n has no follower and
        // goes from 24 to 34.
        CLayersCollection::AdjustToOwnerDuration(&s.container.Top, 10);
        // Grows up to the next object; the last one up to the layer limit (its end + delta).
        EXPECT_EQ(o->GetDuration(), 14);
        EXPECT_EQ(n->GetDuration(), 20);
        // For n, 20 - 30 would be -10 frames, so the minimum of one applies.
        CLayersCollection::AdjustToOwnerDuration(&s.container.Top, -30);
        EXPECT_EQ(n->GetDuration(), 1); // never below one frame
    }
    {
        // An object dragged apart from its mix holds its whole layer.
        LayerScene s;
        auto* held = s.Add(1, 0, 10);
        auto* o = s.Add(2, 20, 10);
        held->SetMix(std::nullopt, 2);
        o->SetCreationLinks(1, 0);
        // The object is both marked as detached in the container and passed in the changing list.
        // Without the hold, o's linked start would go from 20 to 25.
        s.container.MixDetached.push_back(held);
        std::vector<CBaseObject*> changing{held};
        CLayersCollection::AdjustToOwnerDuration(&s.container.Top, 5, &changing);
        EXPECT_EQ(o->GetStartTime(), 20);
        EXPECT_EQ(s.container.ArrangeCalls, 0);
    }
}

TEST(LayersCollection, FreeTimeAroundObjects) {
    LayerScene s;
    auto* a = s.Add(1, 4, 10);
    auto* b = s.Add(2, 12, 20);
    auto* c = s.Add(3, 50, 10);
    a->SetMix(std::nullopt, 2);
    b->SetMix(2, std::nullopt);
    EXPECT_EQ(GetFreeTimeBefore(a, true), 4);
    // Nothing follows c, so the room runs from its end at 60 to the fixed upper time limit.
    EXPECT_EQ(GetFreeTimeAfter(c, true), 0x3FFFFFFF - 60);
    EXPECT_EQ(GetFreeTimeAfter(b, true), 50 - 32);
    EXPECT_EQ(GetFreeTimeBefore(c, true), 50 - 32);
    // Mixed neighbours give room only when the partner flag allows it.
    EXPECT_EQ(GetFreeTimeAfter(a, false), 0);
    // The room comes out of b itself: its 20 frames less the 2 of the mix and 1 more leave 17.
    EXPECT_EQ(GetFreeTimeAfter(a, true), 20 - 0 - 2 - 1);
    EXPECT_EQ(GetFreeTimeBefore(b, false), 0);
    EXPECT_EQ(GetFreeTimeAfter(nullptr, true), 0);
    // On no layer there are no neighbours to measure against, so the answer is 0, as for null.
    CBaseObject* loose = MakeObject(8, 0, 1);
    EXPECT_EQ(GetFreeTimeAfter(loose, true), 0);
    loose->Release();
}

TEST(LayersCollection, ImportResourceMarkers) {
    struct Resource : IResource {
        int GetKind() const override { return kVideo; }
        std::vector<MediaMarker> GetMediaMarkers() const override {
            return {{1000.0, "one", "first", std::nullopt},
                    {1001.0, "two", "", 0x236FE8u},
                    {40.0, "three", "", 0x123456u}};
        }
    } resource;
    struct Palette : IMarkerPalette {
        std::uint32_t GetMarkerColor(int i) const override {
            static const std::uint32_t colors[8] = {0x368570, 0x362CD2, 0xB08BAE, 0x236FE8,
                                                    0x2BA1D0, 0xFFFFFF, 0xFA8D41, 0xD6F419};
            return colors[i];
        }
    } palette;
    CTestProject project;
    CBaseObject* target = MakeObject(1, 0, 100);
    // This index is shared by the whole process; it is set back to 0 after the import so that
    // other tests don't inherit it.
    SetDefaultMarkerColorIndex(6);
    ImportResourceMarkers(&project, &palette, target, &resource);
    // Without a project nothing is added, so the list still holds three markers.
    ImportResourceMarkers(nullptr, &palette, target, &resource);
    SetDefaultMarkerColorIndex(0);
    const auto& m = target->GetChildren().GetMarkers();
    ASSERT_EQ(m.size(), 3u);
    // The expected times correspond to 25 frames per second: 1000 ms is frame 25, 1001 ms is
    // 25.025 and rounds up to 26, 40 ms is 1.
    EXPECT_EQ(m[0]->m_StartTime, 25);
    // No colour takes the default index, a colour in the palette takes its position there (3), and
    // an unknown one gets -1 and keeps its own value.
    EXPECT_EQ(m[0]->m_ColorIndex, 6);
    EXPECT_EQ(m[0]->m_VisibleArea, 1);
    EXPECT_EQ(m[0]->m_Comment, "first");
    EXPECT_EQ(m[1]->m_StartTime, 26);
    EXPECT_EQ(m[1]->m_ColorIndex, 3);
    EXPECT_EQ(m[2]->m_StartTime, 1);
    EXPECT_EQ(m[2]->m_ColorIndex, -1);
    EXPECT_EQ(m[2]->m_Color, 0x123456u);
    target->Release();
}

TEST(LayersCollection, RemoveMarkersInZone) {
    struct Case {
        int mode;
        std::vector<int> kept;
    };
    // With the zone 8 to 16, mode 0 drops 5, 10 and 15, mode 1 keeps only 5, and mode 2 drops 10
    // and 15. Where 20 survives it moves back by 8 to 12.
    for (Case c : {Case{0, {12}}, Case{1, {5}}, Case{2, {5, 12}}}) {
        std::vector<MarkerRef> markers;
        for (int t : {5, 10, 15, 20}) {
            markers.push_back(MakeSharedMarker());
            markers.back()->m_StartTime = t;
        }
        // The function only returns the new end, so the caller has to erase the tail.
        markers.erase(RemoveMarkersInZone(markers, CutZone{c.mode, 8, 16}), markers.end());
        std::vector<int> times;
        for (auto& m : markers)
            times.push_back(m->m_StartTime);
        EXPECT_EQ(times, c.kept) << "mode " << c.mode;
    }
}

TEST(LayersCollection, StartAndEndSumsDoNotWrap) {
    LayerScene s;
    // The end is 5 past the 32-bit range, so it has to be summed in 64 bits; a wrapped, negative
    // end would hide the overlap with b.
    auto* a = s.Add(1, INT32_MAX - 5, 10);
    EXPECT_EQ(a->GetEndTime(), std::int64_t(INT32_MAX) + 5);
    auto* b = s.Add(2, INT32_MAX - 2, 10);
    std::vector<CBaseObject*> out;
    EXPECT_TRUE(CLayersCollection::SetObjectDuration(&s.container.Top, a, nullptr, &out));
    // The push target exceeds what a start can hold and is capped at the largest 32-bit value.
    EXPECT_EQ(b->GetStartTime(), INT32_MAX);
    EXPECT_EQ(GetFreeTimeAfter(b, true), 0);
}

TEST(LayersCollection, DuplicateLayerIdsMoveAnObjectOnce) {
    LayerScene s;
    auto* a = s.Add(1, 0, 10);
    auto* b = s.Add(2, 10, 10);
    // The layer now lists 1, 2, 2. Treating the repeat as another object would push b behind
    // itself, to 25, and list it twice.
    s.layer->GetObjectIds().push_back(2);
    a->SetDurationSimple(15);
    std::vector<CBaseObject*> out;
    EXPECT_TRUE(CLayersCollection::SetObjectDuration(&s.container.Top, a, nullptr, &out));
    EXPECT_EQ(b->GetStartTime(), 15);
    EXPECT_EQ(Ids(out), (std::vector<int>{1, 2}));

    LayerScene linked;
    auto* c = linked.Add(3, 20, 10);
    linked.layer->GetObjectIds().push_back(3);
    c->SetCreationLinks(1, 0);
    CLayersCollection::AdjustToOwnerDuration(&linked.container.Top, -5);
    // One shift of -5 takes the start from 20 to 15; handling the repeated id again would give 10.
    EXPECT_EQ(c->GetStartTime(), 15);
}
