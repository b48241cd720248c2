/*
 * Checks CFreeShapeObject together with its CServicePoint objects: splitting curves, finding where
 * a new point goes, hitting and dragging points, fitting the gradient, drawing the selection
 * overlay and choosing cursors. Segment hands two loose points directly to the curve code, while
 * Triangle puts a shape with three child points into a test container. A point is addressed as 32
 * plus its object id, and the negated number addresses its control handle. A drag needs
 * BeginHandleDrag before SetFrameRect, and the path hit test needs a service path that was drawn
 * or set beforehand. Every test builds its own fixture; the input state set in the last test is
 * shared beyond it and is put back there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/InputState.h"
#include "objects/shapes/FreeShapeObject.h"
#include "pixel/image/BufferedImage.h"

namespace {

// These index m_CP: kIn is the handle on the side of the segment arriving at a point, kOut the one
// on the side of the segment leaving it. Later code gets the opposite handle as 1 - index, so the
// two have to stay 0 and 1.
constexpr int kIn = CServicePointData::RedHandle;
constexpr int kOut = CServicePointData::GreenHandle;

// Evaluates the cubic in Bernstein form, independently of the shape's own flattening, so it can
// serve as a reference. All four arguments are absolute positions; handles stored in m_CP are
// offsets and must be added to their point first. t = 0 gives p0 and t = 1 gives p3.
CPointD Bezier(CPointD p0, CPointD p1, CPointD p2, CPointD p3, double t) {
    const double u = 1 - t;
    return {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
}

// One curved segment whose points are passed to the shape as a list and never added as its
// children, so these tests need no container or ids.
struct Segment {
    CFreeShapeObject shape;
    // Attach takes over the reference that comes with new, so each point lives as long as this
    // fixture and needs no Release.
    ObjectRef s = ObjectRef::Attach(new CServicePoint);
    ObjectRef e = ObjectRef::Attach(new CServicePoint);
    ObjectRef n = ObjectRef::Attach(new CServicePoint);
    CServicePoint& S() { return *static_cast<CServicePoint*>(s.Get()); }
    CServicePoint& E() { return *static_cast<CServicePoint*>(e.Get()); }
    CServicePoint& N() { return *static_cast<CServicePoint*>(n.Get()); }

    // S (0, 0) to E (100, 0), closed back from E to S; the curve points of S as the shape
    // computes them.
    Segment(CPointD out, CPointD in) {
        // Equal left and right, and equal top and bottom, make the rectangle a single position.
        // The qualified call selects the CDiagramEntity version even if CServicePoint has its own
        // SetRect.
        S().CDiagramEntity::SetRect(0, 0, 0, 0);
        E().CDiagramEntity::SetRect(100, 0, 100, 0);
        S().m_Mode = E().m_Mode = 4;
        S().m_TrackStartPoint = 1;
        E().m_TrackStartPoint = 0;
        // The closed flag is kept on the first point of a track and speaks for the whole track;
        // clearing it here later opens the segment from E back to S.
        S().SetClosedPolygon(true);
        // Handles are offsets from their own point: out (30, -60) on S is absolute (30, -60),
        // while in (-20, -50) on E at (100, 0) is absolute (80, -50).
        S().m_CP.X(kOut) = out.x;
        S().m_CP.Y(kOut) = out.y;
        E().m_CP.X(kIn) = in.x;
        E().m_CP.Y(kIn) = in.y;
        // Fills m_PathPoints, which the tests read to choose a piece to split, so it must run
        // after positions, modes and handles are set.
        shape.ComputeCurves({&S(), &E()});
    }
    std::vector<CServicePoint*> Points() { return {&S(), &E()}; }
};

TEST(SplitBezierAtPoint, TheTwoHalvesTraceTheOldCurve) {
    Segment seg({30, -60}, {-20, -50});
    // The same curve in absolute coordinates, with E's handle resolved to (100 - 20, 0 - 50).
    const CPointD p0{0, 0}, p1{30, -60}, p2{80, -50}, p3{100, 0};
    const auto& curve = seg.S().m_PathPoints;
    ASSERT_GT(curve.size(), 6u);
    // With at least 7 path points this index is at least 2 and well short of the last one, so the
    // split falls inside the curve and not on an end, where one half would vanish.
    const std::size_t piece = curve.size() / 3;
    const CPointD drop = curve[piece];
    seg.N().CDiagramEntity::SetRect(drop.x, drop.y, drop.x, drop.y);
    ASSERT_TRUE(seg.shape.SplitBezierAtPoint(seg.Points(), 0, piece, seg.N()));
    // The split may shift the new point from the drop position onto the curve, so its place is
    // read back and used as the joint of both halves.
    const CPointD b{seg.N().GetLeft(), seg.N().GetTop()};
    EXPECT_LE(std::hypot(b.x - drop.x, b.y - drop.y), 2.0);
    // The split gives the handles at each point separate lengths, so the flag that mirrors one
    // handle onto the other has to be off on all three; otherwise a later handle drag would start
    // from a false symmetry.
    EXPECT_FALSE(seg.S().m_CPSymmetrical || seg.E().m_CPSymmetrical || seg.N().m_CPSymmetrical);
    // 100 samples of each new segment lie on the old curve.
    std::vector<CPointD> old;
    // The control points are at most about 67 apart, so the curve moves at most 3 * 67 / 20000,
    // about 0.01, per step. A point exactly on it is then within about 0.005 of a sample, which
    // leaves room under the 0.01 limit below.
    for (int i = 0; i <= 20000; ++i)
        old.push_back(Bezier(p0, p1, p2, p3, i / 20000.0));
    // Distance from p to the nearest reference sample, found by trying them all. It measures shape
    // only, so the halves may run along the curve at a different speed.
    const auto off = [&](CPointD p) {
        double best = 1e9;
        for (const CPointD& q : old)
            best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        return best;
    };
    // Turns the offsets left by the split into absolute control points: S's out and N's in shape
    // the first half, N's out and E's in the second.
    const CPointD sOut{p0.x + seg.S().m_CP.X(kOut), p0.y + seg.S().m_CP.Y(kOut)};
    const CPointD nIn{b.x + seg.N().m_CP.X(kIn), b.y + seg.N().m_CP.Y(kIn)};
    const CPointD nOut{b.x + seg.N().m_CP.X(kOut), b.y + seg.N().m_CP.Y(kOut)};
    const CPointD eIn{p3.x + seg.E().m_CP.X(kIn), p3.y + seg.E().m_CP.Y(kIn)};
    double worst = 0;
    for (int i = 0; i <= 100; ++i) {
        worst = std::max(worst, off(Bezier(p0, sOut, nIn, b, i / 100.0)));
        worst = std::max(worst, off(Bezier(b, nOut, eIn, p3, i / 100.0)));
    }
    EXPECT_LT(worst, 0.01);
}

TEST(SplitBezierAtPoint, StraightSegmentsTakeThePointOntoTheirLine) {
    // With zero handles the inner control points coincide with the ends, so the cubic is the
    // straight line from (0, 0) to (100, 0).
    Segment seg({0, 0}, {0, 0});
    ASSERT_GE(seg.S().m_PathPoints.size(), 2u);
    // The point starts 3 below the line; the split keeps x at 40 and brings y to 0, the nearest
    // place on the line.
    seg.N().CDiagramEntity::SetRect(40, 3, 40, 3);
    ASSERT_TRUE(seg.shape.SplitBezierAtPoint(seg.Points(), 0, 0, seg.N()));
    // A Bezier without handles flattens to a few points on its line: the point drops onto it.
    EXPECT_LE(seg.S().m_PathPoints.size(), 3u);
    EXPECT_DOUBLE_EQ(seg.N().GetTop(), 0.0);
    EXPECT_DOUBLE_EQ(seg.N().GetLeft(), 40.0);
    // A straight split has no handles to set apart, so the symmetry flag survives here, unlike in
    // the curved case.
    EXPECT_TRUE(seg.S().m_CPSymmetrical);
}

TEST(SplitBezierAtPoint, NothingChangesWithoutAnEndOrASettledSearch) {
    {
        Segment seg({30, -60}, {-20, -50});
        seg.N().CDiagramEntity::SetRect(500, 500, 500, 500);
        // A copy, not a reference, so that it still holds the old handles if the call writes to
        // the point.
        const CPHandles before = seg.S().m_CP;
        // The extra last argument is given only in this call. With it at 1 and the point far from
        // the curve the split reports false, and it must have written nothing by then: handles,
        // position and symmetry flag are all compared.
        EXPECT_FALSE(seg.shape.SplitBezierAtPoint(seg.Points(), 0, 2, seg.N(), 1));
        EXPECT_EQ(seg.S().m_CP, before);
        EXPECT_EQ(seg.N().GetRectF(), (CRectD{500, 500, 500, 500}));
        EXPECT_TRUE(seg.S().m_CPSymmetrical);
    }
    {
        // The last point of a sub-shape that is not closed has no segment to split.
        Segment seg({30, -60}, {-20, -50});
        // Index 1 is E, the last point. Its only segment is the one back to S, which exists only
        // while S carries the closed flag.
        seg.S().SetClosedPolygon(false);
        const CPHandles before = seg.E().m_CP;
        EXPECT_FALSE(seg.shape.SplitBezierAtPoint(seg.Points(), 1, 0, seg.N()));
        EXPECT_EQ(seg.E().m_CP, before);
    }
}

} // namespace

// ---- a shape with points in a container
// ------------------------------------------------------------------------------------

namespace {

using qc::objtest::CTestContainer;

// A triangle (10, 10) (90, 10) (50, 70) in one track of the given mode, not opened.
struct Triangle {
    // The raw pointers below stay usable because the shape is placed in the container and the
    // points are held as children of the shape.
    CTestContainer container;
    CFreeShapeObject* shape = new CFreeShapeObject;
    std::vector<CServicePoint*> points;

    explicit Triangle(int mode = 0) {
        // The frame equals the bounding box of the three points, so a later change of the frame
        // can be traced to the point that moved. Its centre (50, 40) is the centre of the turn in
        // the rotation tests.
        shape->SetRect(10, 10, 90, 70);
        shape->SetStartAndDurationQuiet(0, 100);
        shape->SetObjectId(5);
        container.AddTop(shape);
        // The points get ids 11, 12 and 13 in track order, so 32 + 13 = 45 addresses the apex at
        // (50, 70).
        int id = 11;
        for (CPointD p : {CPointD{10, 10}, CPointD{90, 10}, CPointD{50, 70}}) {
            auto* point = new CServicePoint;
            point->CDiagramEntity::SetRect(p.x, p.y, p.x, p.y);
            point->SetStartAndDurationQuiet(0, 100);
            point->SetObjectId(id++);
            // Only the first point starts a track, so all three belong to one; it also carries the
            // closed flag that creates the edge from (50, 70) back to (10, 10).
            point->m_TrackStartPoint = points.empty() ? 1 : 0;
            point->m_Mode = mode;
            if (points.empty())
                point->SetClosedPolygon(true);
            // AddChild must come before Release: the shape's reference then keeps the point alive
            // once the one from new is given up, and the pointer stored below remains valid.
            shape->AddChild(point);
            point->Release();
            points.push_back(point);
        }
        container.Bind(shape);
        // With clipping off the frame is fitted to the points after a drag; with it on the frame
        // stays and a point may lie outside it.
        shape->SetClipBorders(false);
    }
    // The caller's ObjectRef is the sole owner: the point is not added to the shape, so it is a
    // candidate for insertion and not part of the track.
    ObjectRef NewPoint(double x, double y, int mode = 0) {
        auto* p = new CServicePoint;
        p->CDiagramEntity::SetRect(x, y, x, y);
        p->m_Mode = mode;
        return ObjectRef::Attach(p);
    }
    // Uses the shape's rectangle unscaled, so screen pixels and canvas units coincide and tests
    // can pass canvas positions as mouse positions.
    RECT Screen() const {
        const CRectD r = shape->GetRectF();
        return RECT{LONG(r.left), LONG(r.top), LONG(r.right), LONG(r.bottom)};
    }
};

TEST(FreeShapeInsertion, SegmentsUnderANewPoint) {
    Triangle t;
    // The middle of the closing edge (50, 70) → (10, 10) and of the top edge.
    ObjectRef top = t.NewPoint(50, 11);
    // The result pairs the id of the point that starts the segment found with the mode of its
    // track.
    EXPECT_EQ(t.shape->FindInsertPosition(*static_cast<CServicePoint*>(top.Get())),
              (std::pair<int, int>{11, 0}));
    ObjectRef closing = t.NewPoint(30, 40);
    // The closing edge starts at the last point, so id 13 is reported and not the id of the
    // track's start.
    EXPECT_EQ(t.shape->FindInsertPosition(*static_cast<CServicePoint*>(closing.Get())).first, 13);
    // A point up to 4 pixels below a segment (3 above) finds it at 96 dpi, twice that at 192.
    struct Case {
        double y;
        double scale;
        bool hit;
    } cases[] = {{14, 1, true}, {15, 1, false}, {7, 1, true}, {6, 1, false},
                 {18, 2, true}, {19, 2, false}, {3, 2, true}, {2, 2, false}};
    // Around the edge at y 10 the hits cover y > 10 - 4 * scale up to and including y = 10 + 4 *
    // scale. At scale 1 that takes 7 and 14 but not 6 or 15; at scale 2 it takes 3 and 18 but not
    // 2 or 19.
    for (const Case& c : cases) {
        const auto hit = t.shape->FindSegmentAt(t.points, 50, c.y, c.scale);
        EXPECT_EQ(hit.startId == 11, c.hit) << c.y << " at " << c.scale;
    }
    // Away from every segment: no position, the last track's mode.
    ObjectRef away = t.NewPoint(50, 40);
    EXPECT_EQ(t.shape->FindInsertPosition(*static_cast<CServicePoint*>(away.Get())),
              (std::pair<int, int>{-1, 0}));

    // A Bezier track without handles: the new point is marked and put onto the line.
    Triangle bezier(4);
    // Placed 2 below the top edge, within reach. Besides returning the position,
    // FindInsertPosition changes the point it is given: it sets the flag and moves y from 12 to
    // 10.
    ObjectRef onCurve = bezier.NewPoint(50, 12, 4);
    auto& p = *static_cast<CServicePoint*>(onCurve.Get());
    EXPECT_EQ(bezier.shape->FindInsertPosition(p), (std::pair<int, int>{11, 4}));
    EXPECT_TRUE(p.HasPointFlag(CServicePointData::FlagNewShapeMode4));
    EXPECT_NEAR(p.GetRectF().top, 10, 1e-9);
}

TEST(FreeShapePointHandles, PointsAgainstTheFrameAndCtrl) {
    Triangle t;
    const RECT screen = t.Screen();
    // (10, 10) is a point and the frame's top-left resize handle: the frame wins without Ctrl.
    const POINT corner{10, 10};
    // The qualified call asks the base class alone, which gives the frame's own answer for this
    // corner to compare the override with.
    const int frame = t.shape->CDrawableObject::GetHitCodeInRect(corner, screen, nullptr);
    ASSERT_GE(frame, 2);
    // HitTestPoints looks at the points only, so it finds id 11 even where the frame has a handle
    // and before the shape is selected. The callers below settle which of the two wins.
    EXPECT_EQ(t.shape->HitTestPoints(false, corner, screen, false), 32 + 11);
    t.shape->Select(1);
    EXPECT_EQ(t.shape->GetHitCodeInRect(corner, screen, nullptr), frame);
    EXPECT_EQ(t.shape->HitTestHandleTypes(corner, screen, false), -1);
    EXPECT_EQ(t.shape->HitTestHandleTypes(corner, screen, true), 32 + 11);
    // Without the frame shown the point is hit.
    t.shape->GetShapeSettings().ShowRect = 0;
    // This code says only that some point was hit; which one it is comes from HitTestHandleTypes
    // as 32 + id.
    EXPECT_EQ(t.shape->GetHitCodeInRect(corner, screen, nullptr), kHitGradientHandle);
    t.shape->Select(0);
    EXPECT_EQ(t.shape->GetHitCodeInRect(corner, screen, nullptr), 0) << "not selected";
    t.shape->Select(1);
    // A point away from the frame's handles, and nothing between the points.
    EXPECT_EQ(t.shape->HitTestPoints(false, POINT{50, 70}, screen, false), 32 + 13);
    EXPECT_EQ(t.shape->HitTestPoints(false, POINT{50, 40}, screen, false), -1);
    // The opened shape leaves its points to the editor.
    t.container.Active = t.shape;
    EXPECT_EQ(t.shape->HitTestPoints(false, POINT{50, 70}, screen, false), -1);
    t.container.Active = nullptr;

    // Selecting a handle type picks the point; the answers for an unknown point.
    t.shape->SelectHandle(32 + 13);
    EXPECT_EQ(t.shape->GetSelectedHandle(), 13);
    // 2 does not exceed 32, so it names a frame handle and no point, and the earlier point
    // selection is dropped.
    t.shape->SelectHandle(2);
    EXPECT_EQ(t.shape->GetSelectedHandle(), -1);
    // No child has id 99, so the answer is -1. For known points the edge of the point's own
    // rectangle is returned: 90 for id 12, 70 for id 13.
    EXPECT_EQ(t.shape->GetRight(32 + 99), -1);
    EXPECT_EQ(t.shape->GetRight(32 + 12), 90);
    EXPECT_EQ(t.shape->GetTop(32 + 13), 70);
}

TEST(FreeShapePointHandles, DraggingPointsWithAndWithoutClipBorders) {
    for (bool clip : {false, true}) {
        Triangle t;
        t.shape->SetClipBorders(clip);
        t.shape->BeginHandleDrag(32 + 13, false);
        // The right and bottom values carry the new position of the point; the zeros for left and
        // top do not affect where it lands.
        t.shape->SetFrameRect(32 + 13, 0, 0, 50, 120);
        EXPECT_EQ(t.points[2]->GetRectF(), (CRectD{50, 120, 50, 120}));
        EXPECT_EQ(t.points[0]->GetRectF(), (CRectD{10, 10, 10, 10})) << "the others stay";
        const CRectD r = t.shape->GetRectF();
        if (clip)
            EXPECT_EQ(r, (CRectD{10, 10, 90, 70}));
        else
            EXPECT_EQ(r, (CRectD{10, 10, 90, 120}));
    }
    // The editor's protocol: the point's moved rectangle in canvas units.
    Triangle e;
    e.shape->BeginPointDrag(32 + 12);
    // Moves (90, 10) to (100, 0). With clipping off the frame grows to take it in, so top becomes
    // 0 and right becomes 100 while the other two edges stay.
    e.shape->DragPoint(32 + 12, {100, 0, 100, 0});
    EXPECT_EQ(e.points[1]->GetRectF(), (CRectD{100, 0, 100, 0}));
    EXPECT_EQ(e.shape->GetRectF(), (CRectD{10, 0, 100, 70}));
    // Unknown points and types at or below 32 leave the points alone.
    Triangle t;
    t.shape->BeginHandleDrag(32 + 99, false);
    t.shape->SetFrameRect(32 + 99, 0, 0, 500, 500);
    EXPECT_EQ(t.shape->GetRectF(), (CRectD{10, 10, 90, 70}));
}

TEST(FreeShapePointHandles, ATurnedShapeIsHitAndDraggedWhereItsPointsAreShown) {
    Triangle t;
    t.shape->SetRotateAngle(90);
    const RECT screen = t.Screen();
    // Maps a point's stored position to where it appears on the canvas. TransformPoints rewrites
    // the list in place, so a temporary list is used and the point itself is untouched.
    const auto shown = [&](const CServicePoint& p) {
        std::vector<CPointD> at{{p.GetRight(), p.GetBottom()}};
        t.shape->TransformPoints(&at, 1.0);
        return at[0];
    };
    // (50, 70) turns about the centre (50, 40) to (20, 40).
    const CPointD apex = shown(*t.points[2]);
    EXPECT_NEAR(apex.x, 20, 1e-9);
    EXPECT_NEAR(apex.y, 40, 1e-9);
    // The pointer is compared with the turned positions: the apex answers at (20, 40) and no
    // longer at its stored (50, 70).
    EXPECT_EQ(t.shape->HitTestPoints(false, POINT{20, 40}, screen, false), 32 + 13);
    EXPECT_EQ(t.shape->HitTestPoints(false, POINT{50, 70}, screen, false), -1) << "unturned place";

    // The dragged point stays where the drag put it on the canvas while the rectangle is
    // fitted to the points (the centre of the turn moves with it).
    t.shape->BeginHandleDrag(32 + 13, false);
    t.shape->SetFrameRect(32 + 13, 0, 0, 50, 120);
    // Fitting the frame to y 10 to 120 alone would move the centre to (50, 65) and show the point
    // at (-5, 65). For it to stay at (-30, 40), the stored coordinates must shift along with the
    // frame.
    const CPointD dropped = shown(*t.points[2]);
    EXPECT_NEAR(dropped.x, 50 - 80, 1e-6) << "(50, 120) turned about the old centre (50, 40)";
    EXPECT_NEAR(dropped.y, 40, 1e-6);
    const CRectD r = t.shape->GetRectF();
    // Only the height, 120 - 10 = 110, is compared, because the frame's stored position shifts to
    // keep the dragged point in place.
    EXPECT_NEAR(r.bottom - r.top, 110, 1e-9) << "fitted to the points";
}

TEST(FreeShapePointHandles, RebuildingAroundAMovedPointKeepsItWhereItIsShown) {
    Triangle t;
    t.shape->SetRotateAngle(90);
    CServicePoint& apex = *t.points[2];
    // Moves the point without telling the shape, so the frame and its centre are still the old
    // ones until RebuildAroundPoint runs.
    apex.CDiagramEntity::SetRect(50, 120, 50, 120);
    std::vector<CPointD> before{{50, 120}};
    // Has to run before the rebuild: it records where the point shows under the old centre, which
    // the rebuild replaces.
    t.shape->TransformPoints(&before, 1.0);
    t.shape->RebuildAroundPoint(&apex);
    std::vector<CPointD> after{{apex.GetRight(), apex.GetBottom()}};
    t.shape->TransformPoints(&after, 1.0);
    EXPECT_NEAR(after[0].x, before[0].x, 1e-6);
    EXPECT_NEAR(after[0].y, before[0].y, 1e-6);
    EXPECT_NEAR(t.shape->GetRectF().bottom - t.shape->GetRectF().top, 110, 1e-9) << "fitted";
}

TEST(FreeShapePointHandles, CtrlOnAHandleDragSetsOrClearsTheNoHandlesMark) {
    Triangle t(4);
    CServicePoint& bare = *t.points[1];
    // The negative type addresses the point's control handle and the second argument says that
    // Ctrl is held. On a point without handles this sets the mark; on one that has handles and the
    // mark, the call further down clears it.
    t.shape->BeginHandleDrag(-(32 + 12), true);
    EXPECT_TRUE(bare.HasPointFlag(CServicePointData::FlagNoHandles));
    EXPECT_TRUE(bare.m_CPSymmetrical);
    CServicePoint& handled = *t.points[2];
    handled.m_CP.X(kOut) = 10;
    handled.m_CP.X(kIn) = -10;
    handled.SetPointFlag(CServicePointData::FlagNoHandles, true);
    t.shape->BeginHandleDrag(-(32 + 13), true);
    EXPECT_FALSE(handled.HasPointFlag(CServicePointData::FlagNoHandles));
    // Dragging the active (out) handle of a symmetric point mirrors the other.
    handled.m_CPSymmetrical = true;
    t.shape->BeginHandleDrag(-(32 + 13), false);
    // The given position is the point's place (50, 70) plus a drag of (20, 5). That drag is added
    // to the out handle's old value, 10 + 20 = 30, and the in handle takes the negative.
    t.shape->SetFrameRect(-(32 + 13), 0, 0, 50 + 20, 70 + 5);
    EXPECT_DOUBLE_EQ(handled.m_CP.X(kOut), 30);
    EXPECT_DOUBLE_EQ(handled.m_CP.X(kIn), -30);

    // Resetting the track's handles closes its start.
    t.points[0]->SetClosedPolygon(false);
    // The arguments 0 and 3 cover the whole track. Besides clearing the handles it turns the
    // closed flag, just removed, back on at the track's start.
    t.shape->ResetPointHandles(t.points, 0, 3);
    EXPECT_FALSE(handled.HasControlHandles());
    EXPECT_TRUE(t.points[0]->IsClosedPolygon());
    EXPECT_TRUE(handled.HasPointFlag(CServicePointData::FlagHandlesChanged));
}

TEST(FreeShapeGradient, TheVectorFollowsTheRectangleEdges) {
    Triangle t;
    ShapeSettings& s = t.shape->GetShapeSettings();
    s.FillBackground = kBrushGradient;
    // Relative: (0, 0) → (1, 1) over 80 × 60; the right edge moves out by 20.
    t.shape->CDiagramEntity::SetRect(10, 10, 110, 70);
    EXPECT_TRUE(t.shape->AdjustGradientToRect({10, 10, 90, 70}));
    // The end lay 80 from the left edge and moves with the right edge by 20, so it is at 100 of
    // the new width 100, again 1. The left edge did not move, so the start stays 0.
    EXPECT_DOUBLE_EQ(s.RelativeOffsetX2, (80.0 + 20) / 100);
    EXPECT_DOUBLE_EQ(s.RelativeOffsetX1, 0);
    // A move without a size change does nothing; absolute offsets follow the edges.
    EXPECT_FALSE(t.shape->AdjustGradientToRect({0, 10, 100, 70}));
    s.UseRelativeCoordinates = 0;
    s.AbsOffsetX1 = 5, s.AbsOffsetX2 = 70;
    t.shape->CDiagramEntity::SetRect(0, 10, 110, 70);
    EXPECT_TRUE(t.shape->AdjustGradientToRect({10, 10, 110, 70}));
    // The left edge went from 10 to 0. An offset of 5 meant canvas x 15, and from the new edge it
    // takes 15 to name the same place.
    EXPECT_DOUBLE_EQ(s.AbsOffsetX1, 15);
    s.FillBackground = kBrushSolid;
    t.shape->CDiagramEntity::SetRect(0, 0, 10, 10);
    // The size did change here, but a solid fill has no gradient vector to adjust, so the result
    // is false.
    EXPECT_FALSE(t.shape->AdjustGradientToRect({0, 10, 110, 70}));
}

} // namespace

namespace {

TEST(FreeShapeOverlay, TheSelectedShapeDrawsItsPathInThePointsColour) {
    Triangle t;
    // Counts path pixels on a fresh canvas for each call. Only fully opaque pixels that match the
    // colour exactly are counted, so blended pixels along an edge do not add to the number.
    const auto teal = [&](bool drawPath) {
        t.shape->SetDrawPath(drawPath);
        qc::pixel::CBufferedImage canvas;
        EXPECT_TRUE(canvas.Create(120, 100, 32, true));
        t.shape->PostDrawServiceInRect(&canvas, t.shape->GetRectF());
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                // Each pixel takes 4 bytes and the fourth is its alpha; rows are reached through
                // Stride, since a row may be longer than width * 4.
                const std::uint8_t* p =
                    canvas.GetBits() + std::ptrdiff_t(y) * canvas.Stride() + x * 4;
                n += p[3] == 255 && p[0] == 159 && p[1] == 159 && p[2] == 95;
            }
        return n;
    };
    EXPECT_EQ(teal(true), 0) << "not selected";
    t.shape->Select(1);
    // The edges are 80, 72 and 72 long, about 224 together, so 150 leaves room for blended pixels
    // yet cannot be reached by two edges alone at one pixel per unit of length.
    EXPECT_GT(teal(true), 150) << "the three edges";
    EXPECT_EQ(teal(false), 0) << "DrawPath off";
}

} // namespace

namespace {

// The canvas path's curves from the records: points nothing moves give the curves of their own
// positions; a turned shape's records take the positions where the points are shown.
TEST(FreeShapeOverlay, CurvesFromRecordsFollowTheTrackedPoints) {
    for (int mode : {3, 4}) { // spline, Bezier
        SCOPED_TRACE(mode);
        Triangle t(mode);
        t.points[1]->m_CP.X(kIn) = -20;
        t.points[1]->m_CP.Y(kOut) = 15;
        t.shape->UpdateCurves(t.points, 1.0);
        // Copies the curves before the second pass, because UpdateCurvesFromRecords writes into
        // the same m_PathPoints.
        std::vector<std::vector<CPointD>> own;
        for (CServicePoint* p : t.points)
            own.push_back(p->m_PathPoints);
        std::vector<ShapePointRecord> records = t.shape->BuildPointRecords(t.points, 1.0, {0, 0});
        t.shape->UpdateCurvesFromRecords(records, 1.0, {0, 0});
        for (std::size_t i = 0; i < t.points.size(); ++i) {
            const std::vector<CPointD>& got = t.points[i]->m_PathPoints;
            // Stops the test on a size mismatch, as the loop below indexes both lists with the
            // same k.
            ASSERT_EQ(got.size(), own[i].size()) << i;
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_NEAR(got[k].x, own[i][k].x, 1e-9) << i << " " << k;
                EXPECT_NEAR(got[k].y, own[i][k].y, 1e-9) << i << " " << k;
            }
        }
    }
    Triangle turned;
    turned.shape->SetRotateAngle(90);
    std::vector<ShapePointRecord> records =
        turned.shape->BuildPointRecords(turned.points, 1.0, {0, 0});
    turned.shape->UpdateCurvesFromRecords(records, 1.0, {0, 0});
    // (50, 70) turns about the centre (50, 40) to (20, 40).
    EXPECT_NEAR(records[2].x, 20, 1e-6);
    EXPECT_NEAR(records[2].y, 40, 1e-6);
    EXPECT_DOUBLE_EQ(records[2].ownLeft, 50); // the point itself stays where it is
}

TEST(FreeShapeBadInputs, NanHandlesDrawTheSegmentStraight) {
    Triangle t(4);
    // One NaN is in x and the other in y, on the two handles of the same segment, so checking a
    // single handle or axis would not be enough. Ordered comparisons with NaN are false, so a
    // limit tested by one would never be met.
    t.points[0]->m_CP.X(kOut) = std::nan("");
    t.points[1]->m_CP.Y(kIn) = std::nan("");
    t.shape->PreparePreOwnBufferedImage(); // ends: the curve is not subdivided through NaN
    const auto& curve = t.points[0]->m_PathPoints;
    ASSERT_FALSE(curve.empty());
    for (const CPointD& p : curve)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

} // namespace

namespace {

TEST(FreeShapeInsertion, TheDrawnPathTakesClicksWithinFourScaledPixels) {
    Triangle t;
    EXPECT_FALSE(t.shape->IsOverServicePath({50, 10})) << "nothing drawn yet";
    // An unselected shape draws no path, so the service path stays empty unless selection comes
    // before drawing.
    t.shape->Select(1);
    qc::pixel::CBufferedImage canvas;
    ASSERT_TRUE(canvas.Create(120, 100, 32, true));
    t.shape->PostDrawServiceInRect(&canvas, t.shape->GetRectF());
    ASSERT_GE(t.shape->GetServicePath().size(), 3u);
    // Here the range is even on both sides: y 6 and 14 both hit the edge at y 10. (34, 40) is 4 to
    // the right of the closing edge and about 3.3 from it measured squarely; (95, 10) lies 5
    // beyond the end of the top edge and misses.
    struct Case {
        CPointD at;
        double scale;
        bool hit;
    };
    // The top edge runs along y 10; the closing edge from (50, 70) back to (10, 10).
    for (const Case& c :
         {Case{{50, 10}, 1, true}, Case{{50, 14}, 1, true}, Case{{50, 15}, 1, false},
          Case{{50, 6}, 1, true}, Case{{50, 18}, 2, true}, Case{{50, 19}, 2, false},
          Case{{30, 40}, 1, true}, Case{{34, 40}, 1, true}, Case{{50, 40}, 1, false},
          Case{{95, 10}, 1, false}})
        EXPECT_EQ(t.shape->IsOverServicePath(c.at, c.scale), c.hit)
            << c.at.x << ", " << c.at.y << " at " << c.scale;
}

TEST(FreeShapePointHandles, ADrawnPointPullsItsHandlesOut) {
    struct Case {
        int mode;
        bool drawing, justCreated;
        int cwStart;
        bool pulled;
        int active;
    };
    // Handles are pulled only when the track is in mode 4, drawing is continuous and the point has
    // the new-point flag; the last three cases each lack one of these. Their active value is never
    // read.
    for (const Case& c :
         {Case{4, true, true, 1, true, kOut}, Case{4, true, true, 0, true, kIn},
          Case{4, false, true, 1, false, kOut}, Case{4, true, false, 1, false, kOut},
          Case{0, true, true, 1, false, kOut}}) {
        Triangle t(c.mode);
        CServicePoint& p = *t.points[2];
        // The flag is set on the track's start, not on the dragged point, and decides which handle
        // follows the pointer: out for 1, in for 0.
        t.points[0]->m_CWStartPoint = c.cwStart;
        p.SetPointFlag(CServicePointData::FlagNewShapeMode4, c.justCreated);
        t.shape->SetContinuousDrawing(c.drawing);
        t.shape->BeginHandleDrag(32 + 13, false);
        // Ends at (70, 75). A pulled handle becomes the difference (20, 5) from the point at (50,
        // 70); otherwise the point itself moves there.
        t.shape->SetFrameRect(32 + 13, 0, 0, 50 + 20, 70 + 5);
        if (!c.pulled) {
            EXPECT_EQ(p.GetRectF(), (CRectD{70, 75, 70, 75})) << "moved, mode " << c.mode;
            continue;
        }
        EXPECT_EQ(p.GetRectF(), (CRectD{50, 70, 50, 70})) << "the point stays";
        EXPECT_TRUE(p.m_CPSymmetrical);
        EXPECT_DOUBLE_EQ(p.m_CP.X(c.active), 20);
        EXPECT_DOUBLE_EQ(p.m_CP.Y(c.active), 5);
        EXPECT_DOUBLE_EQ(p.m_CP.X(1 - c.active), -20) << "mirrored";
        EXPECT_DOUBLE_EQ(p.m_CP.Y(1 - c.active), -5);
    }
}

} // namespace

namespace {

TEST(FreeShapeOverlay, TheSelectedPointIsFramedAtItsPlace) {
    Triangle t;
    // With the path switched off, whatever is still drawn can only belong to the mark of the
    // selected point.
    t.shape->SetDrawPath(false);
    t.shape->Select(1);
    // Pixels drawn within 8 px of (50, 70), the third point, and elsewhere.
    const auto drawn = [&] {
        qc::pixel::CBufferedImage canvas;
        EXPECT_TRUE(canvas.Create(120, 100, 32, true));
        t.shape->PostDrawServiceInRect(&canvas, t.shape->GetRectF());
        int near = 0, far = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                const std::uint8_t* p =
                    canvas.GetBits() + std::ptrdiff_t(y) * canvas.Stride() + x * 4;
                // Any pixel with a nonzero alpha counts as drawn, which relies on the canvas
                // starting out transparent; the check without a selected point confirms that.
                if (p[3] != 0)
                    ++(std::abs(x - 50) <= 8 && std::abs(y - 70) <= 8 ? near : far);
            }
        return std::pair{near, far};
    };
    EXPECT_EQ(drawn(), (std::pair{0, 0})) << "no point selected";
    t.shape->SelectHandle(32 + 13);
    const auto [near, far] = drawn();
    EXPECT_GT(near, 0);
    EXPECT_EQ(far, 0);
    // The opened shape leaves its points to the editor.
    t.container.Active = t.shape;
    EXPECT_EQ(drawn(), (std::pair{0, 0}));
}

} // namespace

namespace {

// The canvas as the shape sees it through its container.
struct FakeCanvas : IObjectEditor, IDiagramEditor {
    // The shape reads these through its container. By the tests below, mode 0 is idle, 3 is moving
    // or dragging and 5 is drawing, with subMode telling a point drag from a move of the whole
    // shape.
    int mode = 0, subMode = 0;
    bool continuous = false, insert = false;
    const CDiagramEntity* drawn = nullptr;
    POINT mouse{0, 0};
    // Returns itself, so both interfaces answer from the same fields and cannot disagree.
    const IDiagramEditor* GetDiagramEditor() const override { return this; }
    bool ShowsRotationMarkers() const override { return true; }
    bool HasSelection() const override { return true; }
    CDiagramEntityContainer* GetDiagramEntityContainer() const override { return nullptr; }
    bool IsContinuousDrawing() const override { return continuous; }
    int GetInteractionMode() const override { return mode; }
    int GetInteractionSubMode() const override { return subMode; }
    const CDiagramEntity* GetDrawnEntity() const override { return drawn; }
    bool IsInsertMode() const override { return insert; }
    POINT GetCursorQueryPoint() const override { return mouse; }
};

// Stands in for the keyboard, so a test can press and release Ctrl by changing a field.
struct HeldCtrl : IInputState {
    bool down = false;
    bool IsCtrlDown() const override { return down; }
};

} // namespace

TEST(FreeShapeOverlay, TheFrameGivesWayToPointDragsAndDrawnPoints) {
    Triangle t;
    FakeCanvas canvas;
    CServicePoint drawnPoint;
    CFreeShapeObject drawnShape;
    // Without a canvas ShowRect alone decides. With one, the frame shows even at ShowRect 0 and
    // hides only for submodes 10, 20 and 21 in modes 2 and 3, or while the entity being drawn is a
    // point. Submode 10 in mode 4 keeps the frame, so the submode must be read together with the
    // mode.
    const struct {
        const char* name;
        bool withCanvas;
        int showRect;
        int mode, subMode;
        const CDiagramEntity* drawn;
        bool framed;
    } cases[] = {
        {"no canvas", false, 1, 0, 0, nullptr, true},
        {"no canvas, frame off", false, 0, 0, 0, nullptr, false},
        {"canvas, frame off", true, 0, 0, 0, nullptr, true},
        {"moving the shape", true, 1, 3, 1, nullptr, true},
        {"dragging a point", true, 1, 3, 10, nullptr, false},
        {"pressed on a handle", true, 1, 2, 21, nullptr, false},
        {"red handle moving", true, 1, 3, 20, nullptr, false},
        {"resizing by a handle code", true, 1, 4, 10, nullptr, true},
        {"drawing a point", true, 1, 5, 0, &drawnPoint, false},
        {"drawing a shape", true, 1, 5, 0, &drawnShape, true},
    };
    for (const auto& c : cases) {
        t.container.Editor = c.withCanvas ? &canvas : nullptr;
        t.shape->GetShapeSettings().ShowRect = c.showRect;
        // The canvas and shape are reused for all cases, so every field is written again each time
        // and nothing carries over from the case before.
        canvas.mode = c.mode, canvas.subMode = c.subMode;
        canvas.drawn = c.drawn, canvas.continuous = c.drawn != nullptr;
        const CBaseObject::SelectionFrameParts parts = t.shape->GetSelectionFrameParts();
        EXPECT_EQ(parts.outline, c.framed) << c.name;
        EXPECT_EQ(parts.handles.empty(), !c.framed) << c.name;
    }
}

TEST(FreeShapePointHandles, CursorsOverPointsAndInInsertMode) {
    Triangle t(4);
    FakeCanvas canvas;
    HeldCtrl ctrl;
    // Installs a pointer to a local object as the shared input state; it has to be reset before
    // ctrl goes out of scope.
    SetInputState(&ctrl);
    CServicePoint& bare = *t.points[0];
    CServicePoint& curved = *t.points[1];
    curved.m_CP = CPHandles{{-10, 0, 10, 0}};
    const EntityCursor handle{CursorKind::Resource, 330}, move{CursorKind::SizeAll, 0};
    // A point without handles: the handle cursor with Ctrl while idle or drawing only.
    EXPECT_EQ(t.shape->GetCursor(kHitGradientHandle, 32 + 11, &canvas), move);
    ctrl.down = true;
    EXPECT_EQ(t.shape->GetCursor(kHitGradientHandle, 32 + 11, &canvas), handle);
    canvas.mode = 5;
    EXPECT_EQ(t.shape->GetCursor(kHitGradientHandle, 32 + 11, &canvas), handle);
    // During a drag Ctrl no longer switches the cursor, although it is still held.
    canvas.mode = 3;
    EXPECT_EQ(t.shape->GetCursor(kHitGradientHandle, 32 + 11, &canvas), move);
    canvas.mode = 0;
    ctrl.down = false;
    // A point with handles: the handle cursor once one of its handles is active.
    EXPECT_EQ(t.shape->GetCursor(kHitGradientHandle, 32 + 12, &canvas), move);
    // Marks the out handle as active; the negative type in the next call then addresses a handle
    // of that point, not the point itself.
    curved.SetPointFlag(CServicePointData::FlagGreenActive, true);
    EXPECT_EQ(t.shape->GetCursor(kHitGradientHandle, -(32 + 12), &canvas), handle);
    (void)bare;
    // Insert mode: the insert cursor within 4 pixels of the drawn path, the arrow elsewhere.
    t.shape->SetServicePath({{10, 10}, {90, 10}, {50, 70}, {10, 10}});
    canvas.insert = true;
    // The position comes from GetCursorQueryPoint and not from an argument. y 13 is 3 from the top
    // edge and within reach; y 15 is 5 away and gives the arrow.
    canvas.mouse = {50, 13};
    EXPECT_EQ(t.shape->GetCursor(0, -1, &canvas).kind, CursorKind::AddPoint);
    canvas.mouse = {50, 15};
    EXPECT_EQ(t.shape->GetCursor(0, -1, &canvas).kind, CursorKind::Arrow);
    canvas.insert = false;
    EXPECT_EQ(t.shape->GetCursor(1, -1, &canvas), move) << "the object's own cursor";
    // Detaches ctrl before it is destroyed, so no later test reads a dead object.
    SetInputState(nullptr);
}
