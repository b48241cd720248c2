#include "model/editorcontext/EditorOpsTestSupport.h"

namespace qc::editortest {
namespace {

class LayerOrderTest : public OpsTest {
protected:
    std::vector<CFakeMedia*> m;
    // Four layers, one object each: L0 (drawn first) .. L3 (drawn last).
    void SetUp() override {
        OpsTest::SetUp();
        for (int i = 0; i < 4; ++i)
            m.push_back(AddMedia(0, 50));
    }
    std::vector<CLayerObject*> L() { return Layers(); }
};

// The container's moves name the screen order: "up" is towards the start of the list; each
// layer command must map onto them in both timeline orders and report its direction code.
TEST_F(LayerOrderTest, LayerMovesByOperationAndTimelineOrder) {
    struct Case {
        int op; // 0 up, 1 down, 2 front, 3 bottom
        int order;
        std::vector<int> result; // the original indices in list order afterwards
        int code;
    } cases[] = {
        {0, 1, {0, 2, 1, 3}, 1}, {0, 0, {1, 0, 2, 3}, 0}, {1, 1, {1, 0, 2, 3}, 0},
        {1, 0, {0, 2, 1, 3}, 1}, {2, 1, {0, 2, 3, 1}, 3}, {2, 0, {1, 0, 2, 3}, 2},
        {3, 1, {1, 0, 2, 3}, 2}, {3, 0, {0, 2, 3, 1}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "op " << k.op << " order " << k.order);
        const std::vector<CLayerObject*> before = L();
        ops.LayerOrder = k.order;
        layersTimeline.layers = {before[1]};
        rec.events.clear();
        const int undos = Undos();
        switch (k.op) {
        case 0:
            ctx.MoveLayersUp();
            break;
        case 1:
            ctx.MoveLayersDown();
            break;
        case 2:
            ctx.MoveLayersToFront();
            break;
        default:
            ctx.MoveLayersToBottom();
            break;
        }
        std::vector<CLayerObject*> expected;
        for (int i : k.result)
            expected.push_back(before[std::size_t(i)]);
        EXPECT_EQ(L(), expected);
        EXPECT_EQ(rec.CountWith(5, k.code), 1);
        EXPECT_EQ(rec.Count(5), 1);
        EXPECT_EQ(Undos(), undos + 1);
        // The objects follow their layers.
        std::vector<CBaseObject*> objects;
        for (int i : k.result)
            objects.push_back(m[std::size_t(i)]);
        EXPECT_EQ(Top(), objects);
        // Back to the start for the next case.
        ctx.Detach();
        c->GetLayersCollection()->GetLayers() = before;
        c->ArrangeObjectsByLayers(c->GetLayersCollection());
        c->RebuildFlatList();
        ctx.SetProjectAndScene(project.Get(), scene.Get());
    }
}

TEST_F(LayerOrderTest, TheTopLayerStaysOnTopWhenTwoMoveUp) {
    for (bool topFirst : {true, false}) {
        const std::vector<CLayerObject*> before = L();
        layersTimeline.layers =
            topFirst ? std::vector{before[3], before[2]} : std::vector{before[2], before[3]};
        ctx.MoveLayersUp();
        EXPECT_EQ(L().back(), before[3]) << topFirst;
        EXPECT_EQ(L()[2], before[2]) << topFirst;
    }
}

TEST_F(LayerOrderTest, TheTopLayerToTheTopRecordsTheStepButReportsNoMove) {
    layersTimeline.layers = {L().back()};
    const int undos = Undos();
    ctx.MoveLayersToFront();
    EXPECT_EQ(rec.Count(5), 0);
    EXPECT_EQ(Undos(), undos + 1);
    // Nothing happens without a timeline or with no layer that is still in the tree.
    ctx.TimeLineManager = nullptr;
    ctx.MoveLayersUp();
    EXPECT_EQ(Undos(), undos + 1);
}

TEST_F(OpsTest, TwoOfThreeObjectsMovedUpGetOneNewLayerRightAbove) {
    CFakeMedia* below = AddMedia(0, 50);
    CFakeMedia* a1 = AddMedia(0, 10);
    CLayerObject* layer = LayerOf(a1);
    CFakeMedia* a2 = AddMedia(20, 10, 33, layer->GetObjectId());
    CFakeMedia* a3 = AddMedia(40, 10, 33, layer->GetObjectId());
    // Movement objects in the selection (of either kind) stay where they are.
    CFakeMedia* motion = AddMedia(60, 10, 33, layer->GetObjectId());
    motion->AddKindFlags(kObjMotion);
    CFakeMedia* pointMotion = AddMedia(80, 10, 33, layer->GetObjectId());
    pointMotion->AddKindFlags(kObjPointMotion);
    selecting.canvasOnly = {a1, a2, motion, pointMotion};
    ctx.MoveObjectsBetweenLayers(true, 1);
    const std::vector<CLayerObject*> after = Layers();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], LayerOf(below));
    EXPECT_EQ(after[1], layer);
    EXPECT_EQ(LayerOf(a1), after[2]);
    EXPECT_EQ(LayerOf(a2), after[2]);
    EXPECT_EQ(LayerOf(a3), layer);
    EXPECT_EQ(LayerOf(motion), layer);
    EXPECT_EQ(LayerOf(pointMotion), layer);
    EXPECT_EQ(after[2]->GetObjectIds().size(), 2u);
    EXPECT_EQ(rec.CountWith(5, 1), 1);
    // The step is the "Move objects" kind.
    EXPECT_EQ(Undos(), 1);
}

// A layer that still lists an object removed meanwhile moves whole when all its living objects
// move; no layer is split off for them.
TEST_F(OpsTest, IdsOfRemovedObjectsDoNotSplitALayer) {
    CFakeMedia* a1 = AddMedia(0, 10);
    CLayerObject* layer = LayerOf(a1);
    CFakeMedia* a2 = AddMedia(20, 10, 33, layer->GetObjectId());
    CFakeMedia* over = AddMedia(0, 50);
    layer->GetObjectIds().push_back(987654);
    ASSERT_EQ(Layers().front(), layer);
    selecting.canvasOnly = {a1, a2};
    ctx.MoveObjectsBetweenLayers(true, 1);
    const std::vector<CLayerObject*> after = Layers();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], LayerOf(over));
    EXPECT_EQ(after[1], layer);
    EXPECT_EQ(LayerOf(a2), layer);
}

TEST_F(OpsTest, MovedObjectsTakeTheirNewLayersVisibilityAndLock) {
    CFakeMedia* a = AddMedia(0, 10);
    CFakeMedia* b = AddMedia(0, 10);
    CLayerObject* bottom = LayerOf(a);
    bottom->SetUserLock(1);
    bottom->SetVisible(0);
    EXPECT_EQ(a->GetUserLock(), 0);
    // To the bottom of the list: the whole layer of b goes below a's locked, hidden layer; b's
    // layer is visible and unlocked, a stays as it is.
    selecting.canvasOnly = {b};
    ctx.MoveObjectsBetweenLayers(true, 2);
    EXPECT_EQ(Layers().front(), LayerOf(b));
    EXPECT_EQ(rec.CountWith(5, 2), 1);
    EXPECT_TRUE(b->IsVisible());
    // Moving a to the top takes its layer along whole: a gets the layer's lock and visibility.
    selecting.canvasOnly = {a};
    ctx.MoveObjectsBetweenLayers(true, 3);
    EXPECT_EQ(Layers().back(), bottom);
    EXPECT_EQ(a->GetUserLock(), 1);
    EXPECT_FALSE(a->IsVisible());
    // Nothing selected, or only fixed objects: nothing at all.
    const int undos = Undos();
    selecting.canvasOnly = {};
    ctx.MoveObjectsBetweenLayers(true, 1);
    EXPECT_EQ(Undos(), undos);
}

TEST_F(OpsTest, AddAndInsertLayerPlacesTheLayerAndItsRow) {
    for (int i = 0; i < 5; ++i)
        AddMedia(0, 10);
    // Add with order 1 and no fixed first layer: list end, top row.
    ctx.AddLayer(false);
    ASSERT_EQ(layersTimeline.rows.size(), 1u);
    EXPECT_EQ(Layers().back(), layersTimeline.rows[0].first);
    EXPECT_EQ(layersTimeline.rows[0].second, 0);
    EXPECT_EQ(layersTimeline.rows[0].first->GetManualCreated(), 1);
    // Insert with the layer at index 2 of the first five selected: index 2, row 3.
    c->GetLayersCollection()->GetLayers().pop_back();
    layersTimeline.rows[0].first->Release();
    CLayerObject* selected = Layers()[2];
    layersTimeline.layers = {selected};
    ctx.AddLayer(true);
    ASSERT_EQ(layersTimeline.rows.size(), 2u);
    EXPECT_EQ(Layers()[2], layersTimeline.rows[1].first);
    EXPECT_EQ(Layers()[3], selected);
    EXPECT_EQ(layersTimeline.rows[1].second, 3);
    // The other order lists the rows as the list: the row index is the list index.
    ops.LayerOrder = 0;
    ctx.AddLayer(false);
    EXPECT_EQ(layersTimeline.rows.back().second, 6);
    // A refused row leaves the list as it was.
    layersTimeline.refuseRow = true;
    const std::size_t count = Layers().size();
    ctx.AddLayer(false);
    EXPECT_EQ(Layers().size(), count);
}

TEST_F(OpsTest, InsertWithTheFixedFirstLayerSelectedAppendsBelowItsRow) {
    CFakeMedia* motion = AddMedia(0, 10);
    motion->AddKindFlags(kObjMotion);
    for (int i = 0; i < 4; ++i)
        AddMedia(0, 10);
    CLayerObject* fixed = Layers().front();
    layersTimeline.layers = {fixed};
    ctx.AddLayer(true);
    ASSERT_EQ(layersTimeline.rows.size(), 1u);
    EXPECT_EQ(Layers().front(), fixed);
    EXPECT_EQ(Layers().back(), layersTimeline.rows[0].first);
    EXPECT_EQ(layersTimeline.rows[0].second, 1);
    // Add keeps the fixed layer's row first too.
    ctx.AddLayer(false);
    EXPECT_EQ(layersTimeline.rows[1].second, 1);
}

} // namespace
} // namespace qc::editortest
