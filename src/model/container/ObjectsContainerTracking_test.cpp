/*
 * Places, finds, merges and snaps tracking shapes beside a video that runs from 0 to 100, and
 * checks the spans, points, selection and events that result. The fixture adds the video first, so
 * its layer has index 0 and the first placed shape opens the layer at index 1, on which Spans
 * relies. MovementMap plays the editor, from which the container reads the video layer, the
 * current time and whether removal may merge. Points are numbered by frame, so a test can tell
 * after a split or merge where each one came from.
 */
#include <gtest/gtest.h>

#include "model/container/ContainerTestSupport.h"

using namespace qc::objtest;
using namespace qc::containertest;

namespace {

struct Resource : IResource {
    int kind;
    explicit Resource(int k) : kind(k) {}
    int GetKind() const override { return kind; }
};

// A video object whose source resource is given.
class CVideoWithSource : public CTestMediaObject {
public:
    ResourceRef Source;
    CVideoWithSource() : CTestMediaObject(kClassVideo, "CVideoObject", 0x8020025) {}
    int GetResourceCount() const override { return 2; }
    ResourceRef GetResource(int index) const override {
        // Index 0 is the one the container looks at to decide whether the object shows a video, so
        // a test can change the answer through Source.
        return index == 0 ? Source : CTestMediaObject::GetResource(index);
    }
};

struct MovementMap : IMovementMapHost {
    int videoLayer = -1, time = 0;
    // Merging is off unless a test allows it, so removing a shape normally leaves a gap.
    bool merge = false;
    int GetVideoLayerId() const override { return videoLayer; }
    int GetEditorTime() const override { return time; }
    bool IsMergeAllowed() const override { return merge; }
};

class TrackingTest : public ContainerTest {
protected:
    CVideoWithSource* video = nullptr;
    CLayerObject* videoLayer = nullptr;
    MovementMap map;

    void SetUp() override {
        ContainerTest::SetUp();
        c.SetUndoLimit(100);
        auto* v = new CVideoWithSource();
        v->Source = ResourceRef::Attach(new Resource(IResource::kVideo));
        v->SetStartAndDuration(0, 100);
        video = Add(v);
        videoLayer = Layers()[0];
        // Without this mode every placement would be refused with -1.
        c.SetTrackingMode(1);
        map.videoLayer = videoLayer->GetObjectId();
        c.SetMovementMapHost(&map);
    }
    CBaseObject* Shape(int id) { return c.FindObjectByID(id); }
    // Returns the live records, so callers can change the shape through them. A shape without a
    // trajectory is reported as a failure and gets an empty list, which lets the test run on
    // without a null access.
    static std::vector<PathFrameRecord>& Points(CBaseObject* shape) {
        for (CBaseObject* child : shape->GetChildren().GetObjects())
            if (auto* path = dynamic_cast<CTestMoveEffectEx*>(child))
                return path->Records;
        static std::vector<PathFrameRecord> none;
        ADD_FAILURE() << "no trajectory";
        return none;
    }
    // Points numbered by frame: the x of the first point is the frame.
    static void NumberPoints(CBaseObject* shape, int count, int from = 0) {
        auto& points = Points(shape);
        points.clear();
        for (int i = 0; i < count; ++i)
            points.push_back(PathFrameRecord{CPointD{double(from + i), 0}, {}, {}});
    }
    // Lists start and duration in the order of the layer's ids, not of time. The tracking layer
    // must exist.
    std::vector<std::pair<int, int>> Spans() {
        std::vector<std::pair<int, int>> spans;
        for (int id : Layers()[1]->GetObjectIds())
            spans.emplace_back(Shape(id)->GetStartTime(), Shape(id)->GetDuration());
        return spans;
    }
};

// Each case breaks one condition, and each must return -1 without adding a layer.
TEST_F(TrackingTest, RefusalsChangeNothing) {
    // Same class and span as the video but with an image as its source, so only the kind of
    // resource can cause the refusal.
    auto* still = new CVideoWithSource();
    still->Source = ResourceRef::Attach(new Resource(IResource::kImage));
    still->SetStartAndDuration(0, 100);
    Add(still);
    CLayerObject* stillLayer = Layers()[1];
    // Never added to the container; it only serves as an argument whose id list is empty.
    CLayerObject emptyLayer;

    struct Case {
        const char* name;
        int mode;
        CLayerObject* layer;
        int time;
    } cases[] = {
        {"editing off", 0, videoLayer, 10},
        {"no layer", 1, nullptr, 10},
        {"layer without objects", 1, &emptyLayer, 10},
        {"at the video's end", 1, videoLayer, 100},
        {"not a video resource", 1, stillLayer, 10},
    };
    const std::size_t layers = Layers().size();
    for (const auto& k : cases) {
        c.SetTrackingMode(k.mode);
        EXPECT_EQ(c.PlaceTrackingShape(k.layer, k.time, true, false), -1) << k.name;
        // Finding does not depend on the editing mode.
        if (k.mode) {
            // The case with editing off is left out because its layer and time are valid: the
            // still object lies on the other layer and covers time 10, so it would be found.
            EXPECT_FALSE(c.FindTrackingShape(k.layer, k.time, false)) << k.name;
        }
        EXPECT_EQ(Layers().size(), layers) << k.name;
    }
}

// The time 30 has no effect on the first placement, which spans the whole video from 0.
TEST_F(TrackingTest, FirstPlacementCoversTheVideoWithACentredShape) {
    rec.events.clear();
    const int id = c.PlaceTrackingShape(videoLayer, 30, true, true);
    ASSERT_NE(id, -1);
    auto* shape = dynamic_cast<CTestFreeShape*>(Shape(id));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->DrawPath, 0);
    EXPECT_EQ(shape->DefaultPointCalls, 1);
    EXPECT_EQ(shape->GetStartTime(), 0);
    EXPECT_EQ(shape->GetDuration(), 100);
    EXPECT_EQ(shape->GetRectF(), (CRectD{480, 270, 1440, 810})); // the centre half of 1920x1080
    ASSERT_EQ(shape->GetChildren().GetObjects().size(), 1u);
    CBaseObject* trajectory = shape->GetChildren().GetObjects()[0];
    EXPECT_TRUE(trajectory->IsClassId(kClassMoveEffectEx));
    EXPECT_EQ(trajectory->GetDuration(), 100);
    EXPECT_EQ(trajectory->GetCreationLinks(), (std::pair<int, int>{0, 1}));
    // One placement adds a shape, a trajectory and a layer, but must be undone as a single step.
    EXPECT_EQ(c.GetUndoCount(), 1);

    ASSERT_EQ(Layers().size(), 2u);
    EXPECT_EQ(Layers()[1]->GetManualCreated(), 1);
    EXPECT_EQ(Layers()[1]->GetObjectIds(), std::vector<int>{id});
    EXPECT_EQ(c.GetSelection(), std::vector<CBaseObject*>{shape});
    EXPECT_EQ(c.GetActiveObject(), nullptr) << "the scene level is opened again";
    bool trajectoryAnnounced = false;
    // The comparison is evaluated as a whole before it is merged into the flag, so one match is
    // enough and later events cannot clear it.
    for (auto& [code, object, parameter] : rec.events)
        trajectoryAnnounced |= code == kEventAdded && object == trajectory;
    EXPECT_TRUE(trajectoryAnnounced);
}

// A split at 40 leaves the original with points 0 to 39. The copy gets the 60 points from 40 on,
// or none when the points are to be reset.
TEST_F(TrackingTest, PlacingInsideAShapeSplitsItAndItsPoints) {
    struct Case {
        bool resetPoints;
        std::size_t copyPoints;
        double firstCopyPoint;
    } cases[] = {{false, 60, 40}, {true, 0, 0}};
    for (const auto& k : cases) {
        // Each round starts without a tracking layer. In the first round there is none yet, and
        // RemoveLayer ignores the null.
        c.RemoveLayer(Layers().size() > 1 ? Layers()[1] : nullptr);
        const int first = c.PlaceTrackingShape(videoLayer, 0, true, false);
        NumberPoints(Shape(first), 100);
        const int second = c.PlaceTrackingShape(videoLayer, 40, k.resetPoints, false);
        ASSERT_NE(second, -1);
        EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{0, 40}, {40, 60}}));
        EXPECT_EQ(Points(Shape(first)).size(), 40u);
        EXPECT_EQ(Points(Shape(first)).back().First.x, 39);
        ASSERT_EQ(Points(Shape(second)).size(), k.copyPoints);
        if (k.copyPoints) {
            EXPECT_EQ(Points(Shape(second)).front().First.x, k.firstCopyPoint);
        }
        // The copy takes its place on the page from the shape it was split from.
        EXPECT_EQ(Shape(second)->GetRectF(), Shape(first)->GetRectF());
    }
}

// Shapes are placed at 0, 50 and 80 and the middle one is removed, which leaves 0 to 50 and 80 to
// 100 with a gap of 30 between.
TEST_F(TrackingTest, PlacingInAGapCopiesTheShapeBeforeWithoutPoints) {
    const int a = c.PlaceTrackingShape(videoLayer, 0, true, false);
    const int gap = c.PlaceTrackingShape(videoLayer, 50, true, false);
    const int b = c.PlaceTrackingShape(videoLayer, 80, true, false);
    c.Remove(Shape(gap));
    // Different rectangles on both sides of the gap show which neighbour was copied.
    Shape(a)->SetRect(10, 20, 30, 40);
    Shape(b)->SetRect(500, 500, 600, 600);
    NumberPoints(Shape(a), 50);
    ASSERT_EQ(Spans(), (std::vector<std::pair<int, int>>{{0, 50}, {80, 20}}));

    const int placed = c.PlaceTrackingShape(videoLayer, 50, false, false);
    ASSERT_NE(placed, -1);
    EXPECT_EQ(Shape(placed)->GetStartTime(), 50);
    EXPECT_EQ(Shape(placed)->GetDuration(), 30);
    EXPECT_EQ(Shape(placed)->GetRectF(), (CRectD{10, 20, 30, 40}));
    EXPECT_TRUE(Points(Shape(placed)).empty());
    EXPECT_EQ(Points(Shape(a)).size(), 50u);

    // Exactly at a shape's start: its points go, nothing is added.
    NumberPoints(Shape(b), 20);
    const std::size_t shapes = Layers()[1]->GetObjectIds().size();
    // The -1 here does not mean that nothing happened: the shape at 80 loses its points.
    EXPECT_EQ(c.PlaceTrackingShape(videoLayer, 80, false, false), -1);
    EXPECT_TRUE(Points(Shape(b)).empty());
    EXPECT_EQ(Layers()[1]->GetObjectIds().size(), shapes);
}

TEST_F(TrackingTest, FindingTheShapeAtATimeAndTheOneBeforeIt) {
    const int a = c.PlaceTrackingShape(videoLayer, 0, true, false);
    const int b = c.PlaceTrackingShape(videoLayer, 50, true, false);
    const int d = c.PlaceTrackingShape(videoLayer, 80, true, false);
    c.Remove(Shape(b)); // a ends at 50, d starts at 80
    const int b2 = c.PlaceTrackingShape(videoLayer, 50, true, false);
    // Cutting the shape from 30 to 20 opens a gap before the one at 80, needed for the cases
    // without a result.
    c.GetObjectByID(b2)->SetDurationSimple(20); // 50..70, gap up to 80
    // Time 60 with previous gives a, which ends at 50 where b2 starts. Time 90 gives none since b2
    // ends at 70 and not at 80; 75 lies in the gap, nothing comes before 0, and 100 is the video's
    // end.
    struct Case {
        int time;
        bool previous;
        int expected; // -1: none
    } cases[] = {{10, false, a},  {60, false, b2}, {60, true, a},    {90, true, -1},
                 {75, false, -1}, {0, true, -1},   {100, false, -1}, {80, false, d}};
    for (const auto& k : cases) {
        ObjectRef found = c.FindTrackingShape(videoLayer, k.time, k.previous);
        EXPECT_EQ(found ? found->GetObjectId() : -1, k.expected) << k.time << " " << k.previous;
    }
}

// The earlier shape lasts 40 and the removed one 60, so a merge gives 100. With 39 points the
// duration still grows to 100 but the points stay as they are, and without permission neither
// changes.
TEST_F(TrackingTest, RemovingAShapeMergesItIntoTheShapeBefore) {
    struct Case {
        const char* name;
        bool merge;
        int earlierPoints;
        int expectedDuration;
        std::size_t expectedPoints;
    } cases[] = {
        {"merged with points", true, 40, 100, 100},
        {"points not one per frame", true, 39, 100, 39},
        {"merging not allowed", false, 40, 40, 40},
    };
    for (const auto& k : cases) {
        c.RemoveLayer(Layers().size() > 1 ? Layers()[1] : nullptr);
        const int first = c.PlaceTrackingShape(videoLayer, 0, true, false);
        NumberPoints(Shape(first), 100);
        const int second = c.PlaceTrackingShape(videoLayer, 40, false, false);
        // Set after the split, which has already cut the list to 40, so that the second case can
        // fall one short of the duration.
        NumberPoints(Shape(first), k.earlierPoints);
        map.merge = k.merge;
        c.Remove(Shape(second));
        EXPECT_EQ(Shape(first)->GetDuration(), k.expectedDuration) << k.name;
        EXPECT_EQ(Points(Shape(first)).size(), k.expectedPoints) << k.name;
        if (k.expectedPoints == 100) {
            // Index 40 is the first point taken from the removed shape, and its x shows that it
            // still sits at its own frame.
            EXPECT_EQ(Points(Shape(first))[40].First.x, 40) << k.name;
        }
    }
}

TEST_F(TrackingTest, SnappingPlacesAShapeForTheOneSelectedObject) {
    CBaseObject* first = Shape(c.PlaceTrackingShape(videoLayer, 0, true, false));
    map.time = 30;
    // The placement above left its shape selected, so this makes two, and snapping demands exactly
    // one.
    c.Select(video, 1);
    EXPECT_EQ(c.SnapToTracking(video, 1), video) << "two selected";
    // Takes the first shape out of the selection again and leaves the video alone in it.
    c.Select(first, 0);

    c.SetTrackingMode(0);
    EXPECT_EQ(c.AdjustToTracking(video, 1), video) << "editing off";
    c.SetTrackingMode(1);
    CDiagramEntity* snapped = c.AdjustToTracking(video, 1);
    ASSERT_NE(snapped, video);
    EXPECT_EQ(snapped->GetClassId(), kClassFreeShape);
    EXPECT_EQ(static_cast<CBaseObject*>(snapped)->GetStartTime(), 30);
    // The refused calls return before a snapshot is taken and the first placement asked for none,
    // so only the successful one counts.
    EXPECT_EQ(c.GetUndoCount(), 1);
    EXPECT_EQ(c.GetSelection(), std::vector<CBaseObject*>{static_cast<CBaseObject*>(snapped)});

    // No layer has this id. The selection is still a single object, so the missing layer is what
    // stops the snapping.
    map.videoLayer = 4711;
    EXPECT_EQ(c.SnapToTracking(snapped, 0), snapped) << "no movement-map video layer";
}

} // namespace
