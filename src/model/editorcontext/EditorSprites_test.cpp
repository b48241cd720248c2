/*
 * Exercises two editing operations: ConvertToSprite, which gathers objects into a new sprite, and
 * SplitByMarkers, which cuts a video object at its marker times. SpriteTest registers concrete
 * test classes with the object factory, and MarkerSplitTest builds on it with one 100-frame source
 * whose marker list mixes usable and unusable times. The tests run an operation through ctx, then
 * read the result back from the container, the undo count and the events recorded in rec.
 */
#include <cmath>

#include "model/editorcontext/EditorOpsTestSupport.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc::editortest {
namespace {

class SpriteTest : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        // The factories return the concrete test types because TheSprite and Parts downcast the
        // objects they find by class id.
        CObjectFactory::Instance().Register(kClassSprite, [] { return new CModeSprite(); });
        CObjectFactory::Instance().Register(kClassVideo, [] { return new CFakeMedia(33); });
    }
    CModeSprite* TheSprite() {
        // Searches the top level alone, so a sprite nested in another one is not found; with
        // several, the first in list order wins.
        for (CBaseObject* o : Top())
            if (o->IsClassId(kClassSprite))
                return dynamic_cast<CModeSprite*>(o);
        return nullptr;
    }
};

TEST_F(SpriteTest, SelectedLayersMoveWholeOrSplitIntoTheSprite) {
    // Layer A holds a1 (10 to 20) and a2 (30 to 40), layer B holds b1 (5 to 35) and b2 (50 to 60).
    // Selecting a1, a2 and b1 therefore takes the whole of A but half of B.
    CFakeMedia* a1 = AddMedia(10, 10);
    CLayerObject* A = LayerOf(a1);
    CFakeMedia* a2 = AddMedia(30, 10, 33, A->GetObjectId());
    CFakeMedia* b1 = AddMedia(5, 30);
    CLayerObject* B = LayerOf(b1);
    CFakeMedia* b2 = AddMedia(50, 10, 33, B->GetObjectId());
    a1->SetRect(10, 10, 50, 50);
    a2->SetRect(100, 20, 120, 200);
    b1->SetRect(0, 40, 30, 60);
    // A point object and an effect of the selection stay where they are.
    CFakeMedia* point = AddMedia(0, 10);
    // The point starts at 0, before the selected media, so a sprite that counted it would start at
    // 0 instead of 5.
    point->AddKindFlags(kObjServicePoint);
    ctx.ConvertToSprite(true, {a1, a2, b1, point}, false);
    CModeSprite* sprite = TheSprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->mode, 2);
    EXPECT_EQ(sprite->GetStartTime(), 5);
    EXPECT_EQ(sprite->GetDuration(), 35); // largest end 40 less the smallest start 5
    // The frame is the union of the three rectangles: left 0 from b1, top 10 from a1, right 120
    // and bottom 200 from a2.
    const CRectD r = sprite->GetRectF();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 200);
    // Children re-timed relative to the sprite, layer A moved whole, B split.
    EXPECT_EQ(a1->GetParentObject(), sprite);
    // Start times become offsets from the sprite's start: 10 - 5 = 5 for a1 and 5 - 5 = 0 for b1.
    EXPECT_EQ(a1->GetStartTime(), 5);
    EXPECT_EQ(b1->GetStartTime(), 0);
    const auto& inner = sprite->GetChildren().GetLayers();
    ASSERT_EQ(inner.size(), 2u);
    // Pointer equality shows that A itself moved in; b1 sits in a second layer because B stays
    // outside with b2.
    EXPECT_EQ(inner[0], A);
    EXPECT_TRUE(inner[1]->HasObjectId(b1->GetObjectId()));
    EXPECT_TRUE(B->HasObjectId(b2->GetObjectId()));
    EXPECT_FALSE(B->HasObjectId(b1->GetObjectId()));
    EXPECT_EQ(b2->GetParentObject(), nullptr);
    EXPECT_EQ(point->GetParentObject(), nullptr);
    EXPECT_EQ(Undos(), 1);
    // Codes 14, then 3 with 2.
    int created = -1, group = -1;
    for (std::size_t i = 0; i < rec.events.size(); ++i) {
        if (std::get<0>(rec.events[i]) == 14)
            created = int(i);
        if (std::get<0>(rec.events[i]) == 3 && std::get<2>(rec.events[i]) == 2)
            group = int(i);
    }
    EXPECT_GE(created, 0);
    EXPECT_GT(group, created);
}

TEST_F(SpriteTest, WithoutDrawableObjectsTheSpriteTakesTheLevelsFrame) {
    CFakeMedia* sound = AddMedia(0, 20, 32);
    // Without the canvas flag the object adds no rectangle to the union.
    sound->ClearKindFlags(kObjCanvas);
    ctx.ConvertToSprite(false, {sound}, false);
    ASSERT_TRUE(TheSprite());
    const CRectD r = TheSprite()->GetRectF();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 360);
    EXPECT_EQ(Undos(), 0); // no step asked
    // Inside an opened sprite the level object's rectangle is used.
    CModeSprite* outer = TheSprite();
    outer->SetRect(5, 6, 105, 106);
    // The first conversion put sound inside outer, so with outer active the second one wraps it in
    // a nested sprite.
    c->SetActiveObject(outer, false, false);
    ctx.ConvertToSprite(false, {sound}, true);
    ASSERT_EQ(outer->GetChildren().GetObjects().size(), 1u);
    CBaseObject* inner = outer->GetChildren().GetObjects().front();
    EXPECT_TRUE(inner->IsClassId(kClassSprite));
    EXPECT_EQ(inner->GetRectF().left, 5);
    EXPECT_EQ(inner->GetRectF().bottom, 106);
    // Nothing selectable: nothing happens.
    ctx.ConvertToSprite(true, {}, false);
    EXPECT_EQ(Undos(), 0);
}

struct PartFacts {
    double in, out;
    int start, duration;
};

class MarkerSplitTest : public SpriteTest {
protected:
    CFakeMedia* v = nullptr;
    ObjectRef holdSource; // the source may leave the container
    void SetUp() override {
        SpriteTest::SetUp();
        v = AddMedia(100, 100); // 4000 ms at 25 fps
        holdSource = ObjectRef::Assign(v);
        // Inside the content of 0 to 4000 ms lie 1010, 1030 and 3000; the first two are 20 ms
        // apart, less than a 40 ms frame, so two cuts remain.
        v->split = {3000, 1030, std::nan(""), 1010, -5, 9000};
    }
    std::vector<PartFacts> Parts(CBaseObject* level = nullptr) {
        std::vector<PartFacts> parts;
        const auto& list = level ? level->GetChildren().GetObjects() : Top();
        for (CBaseObject* o : list)
            if (o != v && o->IsClassId(kClassVideo)) {
                auto* p = dynamic_cast<CFakeMedia*>(o);
                parts.push_back({p->in, p->out, p->GetStartTime(), p->GetDuration()});
            }
        // Sorting by content position lets forward and reversed runs be checked against the same
        // ins and outs.
        std::sort(parts.begin(), parts.end(),
                  [](const PartFacts& a, const PartFacts& b) { return a.in < b.in; });
        return parts;
    }
};

// Markers outside the content, NaN and one within a frame of the previous make no part; the
// parts cover the object in order (mirrored when it plays backwards).
TEST_F(MarkerSplitTest, PartsFollowTheMarkers) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        v->reversed = reversed;
        ctx.SplitByMarkers(v, false, false);
        const std::vector<PartFacts> parts = Parts();
        ASSERT_EQ(parts.size(), 3u);
        // Cuts fall on frame borders: 1040 ms is 26 frames of 40 ms, then 1960 ms make 49 frames
        // and 1000 ms make 25.
        const double ins[] = {0, 1040, 3000}, outs[] = {1040, 3000, 4000};
        // Forward starts add up the lengths: 100, 126, 175. Backwards the last content plays
        // first, giving 100, 125 and 174, listed here in content order.
        const int forward[] = {100, 126, 175}, backward[] = {174, 125, 100},
                  lengths[] = {26, 49, 25};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(parts[i].in, ins[i]) << i;
            EXPECT_DOUBLE_EQ(parts[i].out, outs[i]) << i;
            EXPECT_EQ(parts[i].start, reversed ? backward[i] : forward[i]) << i;
            EXPECT_EQ(parts[i].duration, lengths[i]) << i;
        }
        EXPECT_EQ(rec.Count(1) >= 1, true);
        EXPECT_TRUE(c->IsNotifying());
        // Iterates over a copy because Remove changes the list; the second pass then starts with
        // the source alone.
        for (CBaseObject* o : std::vector<CBaseObject*>(Top()))
            if (o != v)
                c->Remove(o);
    }
    EXPECT_EQ(Undos(), 0);
}

TEST_F(MarkerSplitTest, IntoASpriteAndWithoutTheSource) {
    // The source leaves the container here, so reading v afterwards relies on the reference in
    // holdSource.
    ctx.SplitByMarkers(v, true, true);
    CModeSprite* sprite = TheSprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->mode, 2);
    EXPECT_EQ(sprite->GetStartTime(), 100);
    EXPECT_EQ(sprite->GetDuration(), 100);
    const std::vector<PartFacts> parts = Parts(sprite);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].start, 0);
    // Starts are relative to the sprite: 175 - 100 = 75.
    EXPECT_EQ(parts[2].start, 75);
    // All parts share one layer inside the sprite.
    ASSERT_EQ(sprite->GetChildren().GetLayers().size(), 1u);
    // The source is gone and the level is the scene again.
    EXPECT_EQ(v->GetContainer(), nullptr);
    EXPECT_EQ(c->GetActiveObject(), nullptr);
}

TEST_F(MarkerSplitTest, NoMarkerLeftChangesNothingButRestoresTheState) {
    v->split = {5000, -1, std::nan("")};
    CFakeMedia* other = AddMedia(0, 10);
    c->SetActiveObject(nullptr, false, false);
    const std::size_t before = Top().size();
    ctx.SplitByMarkers(v, true, true);
    EXPECT_EQ(Top().size(), before);
    EXPECT_TRUE(c->IsNotifying());
    EXPECT_EQ(v->GetContainer(), c);
    EXPECT_EQ(c->GetActiveObject(), nullptr);
    // Not a media object, or no canvas: nothing.
    ctx.SplitByMarkers(other, false, false);
    ctx.CanvasEditor = nullptr;
    // This marker is usable, which leaves the missing canvas as the reason for the unchanged list.
    v->split = {1000};
    ctx.SplitByMarkers(v, false, false);
    EXPECT_EQ(Top().size(), before);
}

} // namespace
} // namespace qc::editortest
