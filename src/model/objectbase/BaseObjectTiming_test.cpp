/*
 * Pins what changing an object's start or duration does around it: the signals sent, the keys of
 * its parameters, linked children, and neighbours on the same layer. A recorder installed for one
 * test collects the signals as a list, so their order is checked along with their values. The
 * layer tests build a small scene, make a call and then read both the object and its neighbours,
 * because a mix is stored on both sides of an overlap and the two must agree.
 */
#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/ObjectTimeSignals.h"
#include "model/params/ParameterComplexLong.h"

using namespace qc::objtest;

namespace {

// An entry holds a tag, the value before and the value after. The object is not recorded, so the
// list cannot tell which of several objects sent a signal.
struct Recorder : IObjectTimeSignals {
    std::vector<std::tuple<char, int, int>> Seen;
    void StartChanged(CBaseObject*, std::int32_t a, std::int32_t b) override {
        Seen.emplace_back('s', a, b);
    }
    void DurationChanged(CBaseObject*, std::int32_t a, std::int32_t b) override {
        Seen.emplace_back('d', a, b);
    }
};
using Events = std::vector<std::tuple<char, int, int>>;

// Installs a recorder for the test's life.
struct RecordedSignals {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    RecordedSignals() { SetObjectTimeSignals(recorder); }
    ~RecordedSignals() { SetObjectTimeSignals(nullptr); }
};

// A key-framed parameter with keys at the start, a quarter and the end, kept in frames from the
// start when the duration changes; animated in changing mode 2.
CParameterComplexLong* AddKeyedParameter(CBaseObject* o, bool animated) {
    auto* p = static_cast<CParameterComplexLong*>(
        o->InsertParameter(0, std::make_unique<CParameterComplexLong>(nullptr, 5, "Level")));
    p->DeleteAllPoints();
    p->AddKeyPoint(0, 5);
    p->AddKeyPoint(0.25, 7);
    p->AddKeyPoint(1, 9);
    p->SetStretchMode(0);
    p->SetChangingMode(animated ? 2 : 0, false);
    return p;
}

std::vector<double> KeyPositions(const CParameterComplexLong* p) {
    std::vector<double> list;
    for (const auto& k : p->GetPoints())
        list.push_back(k->m_Position);
    return list;
}

} // namespace

// Times are stored without an id too: the repeated 3, 4 after the id is set counts as unchanged,
// which it could not if the first call had been ignored.
TEST(ObjectTiming, SettersEmitSignalsOnlyForObjectsWithAnId) {
    RecordedSignals r;
    CTestDrawable d;
    d.SetStartAndDuration(3, 4);
    EXPECT_TRUE(r.recorder->Seen.empty());
    d.SetObjectId(1);
    d.SetStartAndDuration(3, 4); // unchanged: nothing
    d.SetStartAndDuration(5, 6);
    EXPECT_EQ(r.recorder->Seen, (Events{{'s', 3, 5}, {'d', 4, 6}}));
}

TEST(ObjectTiming, SameDurationOnlyDropsTheImageOfAnAnimatedObject) {
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        RecordedSignals r;
        CTestDrawable d;
        d.SetObjectId(1);
        d.SetDurationSimple(10);
        AddKeyedParameter(&d, animated);
        // Gives the object an image 4 wide, so that a width of 0 later can only mean it was
        // dropped.
        d.GetOwnImage().CreateIfNeeded(4, 4, 32, true);
        r.recorder->Seen.clear();
        d.SetDuration(10, true, false, true);
        EXPECT_EQ(d.GetOwnImage().Width() == 0, animated);
        EXPECT_TRUE(r.recorder->Seen.empty());
    }
}

TEST(ObjectTiming, QuietSetterNeitherStretchesNorRescalesTheTrajectory) {
    RecordedSignals r;
    auto* d = MakeDrawable(1, 0, 100);
    auto* trajectory = new CTestMoveEffectEx();
    d->AddChild(trajectory);
    // AddChild holds its own reference, so the creating one is given up here; the pointer stays
    // usable until the drawable lets its child go.
    trajectory->Release();
    auto* p = AddKeyedParameter(d, true);
    const auto keysBefore = KeyPositions(p);
    r.recorder->Seen.clear();

    d->SetStartAndDurationQuiet(0, 50);
    EXPECT_EQ(r.recorder->Seen, (Events{{'d', 100, 50}}));
    EXPECT_TRUE(trajectory->Rescales.empty());
    EXPECT_EQ(KeyPositions(p), keysBefore);

    // The plain setter stretches the keys and lets the trajectory rescale.
    d->SetStartAndDuration(0, 200);
    // The old value is 50, not 100: the quiet call did store the duration and only skipped the
    // follow-up work. The key at 0.25 then stood for a frame near 12 of 50, which lies near 0.06
    // of 200, hence the changed positions.
    EXPECT_EQ(trajectory->Rescales, (std::vector<std::pair<int, int>>{{50, 200}}));
    EXPECT_NE(KeyPositions(p), keysBefore);
    d->Release();
}

TEST(ObjectTiming, StretchingDurationRipplesLinkedChildren) {
    auto* parent = MakeDrawable(1, 0, 100);
    auto* layer = new CLayerObject();
    layer->SetObjectId(600);
    parent->AddLayer(layer);
    layer->Release();
    auto* child = MakeDrawable(2, 80, 20);
    child->SetCreationLinks(1, 1); // start and end follow the owner's end
    parent->AddChild(child);
    child->Release();
    layer->GetObjectIds().push_back(2);

    parent->SetDuration(120, true, true, true); // children kept
    EXPECT_EQ(child->GetStartTime(), 80);
    // Stretching on and children not kept: the one combination of the three tried here that moves
    // the child. The exact new start is left open; only the direction is pinned.
    parent->SetDuration(150, true, false, true);
    EXPECT_GT(child->GetStartTime(), 80);
    const int moved = child->GetStartTime();
    parent->SetDuration(170, false, false, true); // no stretching: no ripple
    EXPECT_EQ(child->GetStartTime(), moved);
    parent->Release();
}

TEST(ObjectTiming, ApplyStartToSelectionStopsAtTheNeighbour) {
    struct Case {
        const char* what;
        int start;          // asked
        int reported;       // value afterwards
        int ownIn, prevOut; // mixes afterwards
    };
    // prev: 0..45 (mix-out 0 or 5); t: 50..80 (40..80 when mixed).
    const Case cases[] = {
        {"earlier by 20 stops at the previous end", 30, 45, 0, 0},
        {"later moves freely", 60, 60, 0, 0},
    };
    // Asked for 30, t would land inside 0 to 45, where no mix allows an overlap, so it is held at
    // 45. Asked for 60, it meets nothing and goes there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestLayerScene s;
        auto* prev = s.Add(1, 0, 45);
        auto* t = s.Add(2, 50, 30);
        std::vector<CBaseObject*> done;
        // Passed in as the wanted start and read back as the start reached.
        int value = c.start;
        t->ApplyStartToSelection({t}, &done, &value);
        EXPECT_EQ(value, c.reported);
        EXPECT_EQ(t->GetStartTime(), c.reported);
        EXPECT_EQ(t->GetLeftMix(), c.ownIn);
        EXPECT_EQ(prev->GetRightMix(), c.prevOut);
        EXPECT_EQ(done, std::vector<CBaseObject*>{t});
    }
}

TEST(ObjectTiming, ApplyStartToSelectionGrowsAndShrinksTheMixes) {
    CTestLayerScene s;
    // The overlaps match the mixes: 0 to 50 against 40 to 80 is 10, and 80 against 75 is 5. Moved
    // to 35, t keeps its 40 frames and spans 35 to 75, so it overlaps prev by 50 - 35 = 15 and
    // only touches next, whose shared mix falls to 0 on both sides.
    auto* prev = s.Add(1, 0, 50, 0, 10);
    auto* t = s.Add(2, 40, 40, 10, 5);
    auto* next = s.Add(3, 75, 30, 5, 0);
    int value = 35;
    std::vector<CBaseObject*> done;
    t->ApplyStartToSelection({t}, &done, &value);
    EXPECT_EQ(t->GetStartTime(), 35);
    EXPECT_EQ(value, 35);
    EXPECT_EQ(prev->GetRightMix(), 15);
    EXPECT_EQ(t->GetLeftMix(), 15);
    EXPECT_EQ(t->GetRightMix(), 0);
    EXPECT_EQ(next->GetLeftMix(), 0);
}

TEST(ObjectTiming, DurationKeepingMixes) {
    {
        // Without mixes the growth stops at the next object.
        CTestLayerScene s;
        auto* a = s.Add(1, 0, 50);
        s.Add(2, 60, 10);
        a->SetDurationKeepingMixes(100, true);
        EXPECT_EQ(a->GetDuration(), 60);
        a->SetDurationKeepingMixes(0, true);
        EXPECT_EQ(a->GetDuration(), 0);
    }
    {
        // With a mix-out the limit is the next object's end less its mix-out, less a frame.
        CTestLayerScene s;
        auto* a = s.Add(1, 0, 50, 0, 10);
        auto* b = s.Add(2, 40, 30, 10, 5);
        // b ends at 70; less its mix-out of 5 and one frame that leaves 64. The overlap from 40 to
        // 64 becomes the new mix of 24 on both objects.
        a->SetDurationKeepingMixes(1000, true);
        EXPECT_EQ(a->GetDuration(), 64);
        EXPECT_EQ(a->GetRightMix(), 24);
        EXPECT_EQ(b->GetLeftMix(), 24);
        // Shrinking keeps at least the mix-in plus a frame and clears the mix it pulls apart;
        // the opening transition, which overlaps nothing, is the object's own and stays.
        a->SetMix(3, std::nullopt);
        // The floor is the mix-in of 3 plus one frame, so 1 becomes 4. Ending at 4, a no longer
        // reaches b at 40.
        a->SetDurationKeepingMixes(1, true);
        EXPECT_EQ(a->GetDuration(), 4);
        EXPECT_EQ(a->GetRightMix(), 0);
        EXPECT_EQ(b->GetLeftMix(), 0);
        EXPECT_EQ(a->GetLeftMix(), 3);
    }
}

TEST(ObjectTiming, GlobalTimeSpanAndExtremes) {
    auto* parent = MakeObject(1, 10, 20);
    auto* child = MakeObject(2, 30, 5); // starts after the parent's end
    parent->AddChild(child);
    child->Release();
    // The start is 10 + 30 = 40, while the end, 45 if unclipped, is cut to the parent's end at 30.
    // A span outside the parent can thus run backwards, and callers must not assume that start <=
    // end.
    const auto [s, e] = child->GetGlobalTimeSpan();
    EXPECT_EQ(s, 40);
    EXPECT_EQ(e, 30);
    EXPECT_LT(e, s);

    // The parent now ends at 2 * INT32_MAX - 1 and the child starts on that same frame, so its
    // clipped end equals its start. Sums of this size need 64 bits.
    parent->SetStartAndDuration(INT32_MAX - 1, INT32_MAX);
    child->SetStartAndDuration(INT32_MAX, INT32_MAX);
    const auto [bigStart, bigEnd] = child->GetGlobalTimeSpan();
    EXPECT_EQ(bigStart, std::int64_t(INT32_MAX) * 2 - 1);
    EXPECT_EQ(bigEnd, std::int64_t(INT32_MAX) * 2 - 1);
    parent->Release();
}

TEST(ObjectTiming, PlaceOnLayerAtTheParentsEndOrReportsTheOccupant) {
    CTestLayerScene s;
    s.container.Scene.Duration = 100;
    auto* a = s.Add(1, 0, 30);
    auto* b = s.Add(2, 0, 30);
    PlaceOnLayerResult result;
    b->PlaceOnLayer(&result, nullptr, false, false);
    EXPECT_FALSE(result.Found);
    EXPECT_EQ(b->GetStartTime(), 70);
    EXPECT_EQ(b->GetDuration(), 30);
    // At the start the span is taken by a.
    b->PlaceOnLayer(&result, nullptr, true, false);
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(result.Occupant.Get(), a);
    EXPECT_EQ(b->GetStartTime(), 70);
    // A reference longer than the parent starts at 0.
    auto* reference = MakeObject(9, 0, 150);
    a->PlaceOnLayer(&result, reference, false, true);
    EXPECT_TRUE(result.Found);
    reference->Release();
}

// The shown block takes the new place; a found occupant leaves it alone.
TEST(ObjectTiming, PlaceOnLayerRefreshesTheShownBlock) {
    CTestLayerScene s;
    CRecordingFrameEditor editor;
    s.container.Editor = &editor;
    s.container.Scene.Duration = 100;
    auto* a = s.Add(1, 0, 30);
    auto* b = s.Add(2, 0, 30);
    PlaceOnLayerResult result;
    b->PlaceOnLayer(&result, nullptr, false, false);
    EXPECT_EQ(editor.Frame.RefreshedBlocks, std::vector<CBaseObject*>{b});
    b->PlaceOnLayer(&result, nullptr, true, false);
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(editor.Frame.RefreshedBlocks.size(), 1u);
    a->PlaceOnLayer(&result, nullptr, true, false); // its own span: free
    // The reused result is reset: Found was true from the call before.
    EXPECT_FALSE(result.Found);
    EXPECT_EQ(editor.Frame.RefreshedBlocks, (std::vector<CBaseObject*>{b, a}));
}

TEST(ObjectTiming, MediaFactsOnlyForMediaKinds) {
    struct Media : CTestMediaObject {
        Media(int id, std::uint64_t kinds) : CTestMediaObject(id, "CMedia", kinds) {}
        std::pair<int, int> cuts{0, 0};
        double GetSourceDurationMs(bool less) const override { return less ? 500 : 900; }
        std::pair<int, int> GetOwnCutOffsets() const override { return cuts; }
        void SetOwnCutOffsets(int a, int b) override { cuts = {a, b}; }
    };
    // other carries the same kind flags as audio but a different class id, so it is the class id
    // that decides who is asked.
    Media video(kClassVideo, 0x8020025), audio(kClassAudio, 0x8000025), other(11, 0x8000025);
    EXPECT_EQ(GetObjectSourceDuration(&video, true), 500);
    EXPECT_EQ(GetObjectSourceDuration(&audio, false), 900);
    EXPECT_EQ(GetObjectSourceDuration(&other, false), 0);
    EXPECT_EQ(GetObjectSourceDuration(nullptr, false), 0);
    CBaseObject::SetCutOffsets(&audio, 3, 4);
    CBaseObject::SetCutOffsets(&other, 3, 4);
    EXPECT_EQ(CBaseObject::GetCutOffsets(&audio), 3);
    EXPECT_EQ(CBaseObject::GetCutROffsets(&audio), 4);
    EXPECT_EQ(other.cuts, (std::pair<int, int>{0, 0}));
    EXPECT_EQ(CBaseObject::GetCutROffsets(&other), 0);
}
