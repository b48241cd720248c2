// Point editing of free shapes: splitting a Bezier segment at a new point, finding the segment
// a new point goes into, resetting handles, the gradient following the rectangle, and the points
// of a shape that is not opened as handles of their own.

#include <agg_conv_stroke.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "model/params/InputState.h"
#include "objects/shapes/FreeShapeObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/LineDDA.h"
#include "platform/win/WinTypes.h"

namespace {

CPointD Lerp(CPointD a, CPointD b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double Distance(CPointD a, CPointD b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A point's place is its left and top corner. The code here that moves a point sets a rectangle of
// no size, so all four edges carry the same position.
CPointD Position(const CServicePoint& p) {
    return {p.GetLeft(), p.GetTop()};
}

} // namespace

// Puts the point on the segment that leaves points[start] and divides the handles so that both
// halves together keep the old curve. The piece is the index of the curve point where the hit
// stretch begins, as FindSegmentAt returns it. Returns false when the start is out of range, when
// the sub-shape ends there without being closed, or when the search runs out of iterations;
// nothing has been written in those cases.
bool CFreeShapeObject::SplitBezierAtPoint(const std::vector<CServicePoint*>& points,
                                          std::size_t start, std::size_t piece,
                                          CServicePoint& point, int maxIterations) {
    if (start >= points.size()) {
        return false;
    }
    CServicePoint& s = *points[start];
    CServicePoint* e = nullptr;
    if (start + 1 < points.size() && points[start + 1]->m_TrackStartPoint == 0) {
        e = points[start + 1];
    } else {
        // The start is the last point of its sub-shape, so the segment can only be the closing
        // one. The walk begins at the start itself and goes back to the track start, or to index 0
        // if no point on the way is marked, and takes that point as the end.
        for (std::size_t i = start + 1; i-- > 0;) {
            if (points[i]->m_TrackStartPoint != 0 || i == 0) {
                e = points[i];
                break;
            }
        }
        if (e == nullptr || !e->IsClosedPolygon()) {
            return false;
        }
    }
    constexpr int kIn = CServicePointData::RedHandle;
    constexpr int kOut = CServicePointData::GreenHandle;
    const CPointD drop = Position(point);
    const std::vector<CPointD>& curve = s.m_PathPoints;
    // All four offsets must be zero, because a single handle pulled out at either end already
    // bends the segment.
    const bool straight =
        s.m_CP.X(kOut) == 0 && s.m_CP.Y(kOut) == 0 && e->m_CP.X(kIn) == 0 && e->m_CP.Y(kIn) == 0;
    if (straight && (curve.size() == 2 || curve.size() == 3)) {
        // Onto the line through the curve's first two points.
        const CPointD a = curve[0], b = curve[1];
        const double dx = b.x - a.x, dy = b.y - a.y, d2 = dx * dx + dy * dy;
        // The projection parameter is not limited to 0..1, and a line of no length gives 0, which
        // is its first point. With a = (0,0), b = (10,0) and a drop at (4,3), t is 40 / 100 = 0.4
        // and the point lands on (4,0). The handles of the neighbours stay as they are.
        const double t = d2 > 0 ? ((drop.x - a.x) * dx + (drop.y - a.y) * dy) / d2 : 0;
        const CPointD on{a.x + dx * t, a.y + dy * t};
        point.CDiagramEntity::SetRect(on.x, on.y, on.x, on.y);
        return true;
    }
    const CPointD p0 = Position(s), p3 = Position(*e);
    // Handles are stored as offsets from their own point, so the position is added to get the
    // Bezier's control points. The outgoing handle of s and the incoming one of e shape this
    // segment.
    const CPointD p1{p0.x + s.m_CP.X(kOut), p0.y + s.m_CP.Y(kOut)};
    const CPointD p2{p3.x + e->m_CP.X(kIn), p3.y + e->m_CP.Y(kIn)};
    const auto at = [&](double t) {
        const CPointD q0 = Lerp(p0, p1, t), q1 = Lerp(p1, p2, t), q2 = Lerp(p2, p3, t);
        return Lerp(Lerp(q0, q1, t), Lerp(q1, q2, t), t);
    };
    // The bracket starts from the share of the curve's length up to the piece hit.
    double total = 0, upTo = 0;
    for (std::size_t i = 1; i < curve.size(); ++i) {
        total += Distance(curve[i - 1], curve[i]);
        // Piece k runs from curve point k to k + 1, so the length is counted through the end of
        // the piece hit. With piece lengths 10, 10 and 20 and piece 1, upTo is 20 of 40 and the
        // share is 0.5.
        if (i <= piece + 1) {
            upTo = total;
        }
    }
    // A curve with no length, or with no computed points, starts the search from the middle.
    const double share = total > 0 ? upTo / total : 0.5;
    // The bracket runs from half the share to one and a half times the share, cut off at 1. A
    // share of 0.5 gives 0.25 to 0.75, while 0.8 gives 0.4 to 1.0 with h = 0.6.
    double o = share * 0.5;
    double t1 = std::min(1.0, o + share);
    double h = t1 - o;
    int iterations = 0;
    // Each round shortens the bracket by a tenth and moves the end that lies farther from the drop
    // towards the nearer one. From 0.25 to 0.75, a nearer o gives h = 0.45 and t1 = 0.70; a nearer
    // t1 gives o = 0.30 instead. Only o is tested against the distance of 2, and only o is used
    // for the split.
    for (; iterations < maxIterations && Distance(at(o), drop) > 2; ++iterations) {
        const double u = Distance(at(o), drop);
        const double k = Distance(at(t1), drop);
        // Two ends equally far from the drop give no direction to shrink in, so the search stops
        // and the split uses the present o.
        if (std::fabs(u - k) < 1e-4) {
            break;
        }
        h *= 0.9;
        if (u < k) {
            t1 = o + h;
        } else {
            o = t1 - h;
        }
    }
    // This must come before the handles are written, so that a failed search leaves the segment
    // and the point untouched.
    if (iterations >= maxIterations) {
        return false;
    }
    // de Casteljau at o: the two halves of the old curve.
    const CPointD q0 = Lerp(p0, p1, o), q1 = Lerp(p1, p2, o), q2 = Lerp(p2, p3, o);
    const CPointD r0 = Lerp(q0, q1, o), r1 = Lerp(q1, q2, o);
    const CPointD b = Lerp(r0, r1, o);
    // The outer handles keep their direction and only get shorter: the one of s to the share o of
    // its length, the one of e to 1 - o.
    s.m_CP.X(kOut) = q0.x - p0.x;
    s.m_CP.Y(kOut) = q0.y - p0.y;
    e->m_CP.X(kIn) = q2.x - p3.x;
    e->m_CP.Y(kIn) = q2.y - p3.y;
    // The qualified call runs the base class's SetRect directly, without dispatch to an override.
    // The handles below are offsets from b, so they are right only with the point standing exactly
    // there.
    point.CDiagramEntity::SetRect(b.x, b.y, b.x, b.y);
    point.m_CP.X(kIn) = r0.x - b.x;
    point.m_CP.Y(kIn) = r0.y - b.y;
    point.m_CP.X(kOut) = r1.x - b.x;
    point.m_CP.Y(kOut) = r1.y - b.y;
    // The split gives the two handles of a point different lengths in general, so none of the
    // three points may go on treating them as mirrored.
    s.m_CPSymmetrical = e->m_CPSymmetrical = point.m_CPSymmetrical = false;
    InvalidateCache();
    return true;
}

// ---- finding segments and inserting points
// ---------------------------------------------------------------------------------

namespace {

// The track start at or before points[i] (a sub-shape's first point).
std::size_t TrackStartOf(const std::vector<CServicePoint*>& points, std::size_t i) {
    // Index 0 ends the walk even when that point is not marked as a track start. The index must be
    // within the list.
    while (i > 0 && points[i]->m_TrackStartPoint == 0)
        --i;
    return i;
}

// Whether the pixels of a line from a to b (zoomed) pass through the box.
bool LineThroughBox(CPointD a, CPointD b, const RECT& box) {
    // The callback returns false at the first pixel inside the box, which ends the walk and makes
    // LineDDA return false. The negation turns that into a hit.
    return !LineDDA(int(std::lround(a.x)), int(std::lround(a.y)), int(std::lround(b.x)),
                    int(std::lround(b.y)), [&](int x, int y) {
                        const POINT p{x, y};
                        return !PtInRect(&box, p);
                    });
}

} // namespace

// Looks for the first segment, in point order, whose pixels pass through a small box around x, y.
// The position is in object coordinates and the test is made in zoomed pixels, so the reach on the
// screen does not depend on the zoom. Without a hit the default SegmentHit comes back, which
// FindInsertPosition tells by its startId.
CFreeShapeObject::SegmentHit
CFreeShapeObject::FindSegmentAt(const std::vector<CServicePoint*>& points, double x, double y,
                                double dpiScale) {
    SegmentHit hit;
    if (points.empty())
        return hit;
    const double zoom = GetZoom();
    // The test below reads m_PathPoints, so the curves have to be brought up to date for this zoom
    // first.
    UpdateCurves(points, zoom);
    const LONG half = LONG(std::lround(4 * dpiScale)), side = LONG(std::lround(8 * dpiScale));
    // At a zoom of 2 and a dpiScale of 1, an x of 10 gives a box from 16 to 24.
    const LONG left = LONG(std::lround(x * zoom)) - half, top = LONG(std::lround(y * zoom)) - half;
    const RECT box{left, top, left + side, top + side};
    const auto zoomed = [zoom](CPointD p) { return CPointD{p.x * zoom, p.y * zoom}; };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CServicePoint& s = *points[i];
        const std::size_t trackStart = TrackStartOf(points, i);
        // The end: the next point of the sub-shape, or back to its first point.
        std::size_t next = i + 1;
        // The closing segment is tested for every sub-shape, with no look at its closed flag.
        // SplitBezierAtPoint checks that flag itself.
        if (next >= points.size() || points[next]->m_TrackStartPoint != 0)
            next = trackStart;
        const int mode = points[trackStart]->m_Mode;
        const std::vector<CPointD>& curve = s.m_PathPoints;
        // The mode is read from the track start and holds for its whole sub-shape. A mode 4 point
        // with fewer than two curve points is tested as a straight line between the two positions,
        // like the other modes.
        if (mode == 4 && curve.size() >= 2) {
            for (std::size_t k = 1; k < curve.size(); ++k)
                if (LineThroughBox(zoomed(curve[k - 1]), zoomed(curve[k]), box))
                    return {s.GetObjectId(), mode, i, k - 1};
        } else if (next != i &&
                   LineThroughBox(zoomed(Position(s)), zoomed(Position(*points[next])), box)) {
            return {s.GetObjectId(), mode, i, 0};
        }
    }
    return hit;
}

// Finds where a new point belongs and, on a mode 4 segment, also moves it onto the curve. Returns
// the id of the segment's start point and the mode. Without a hit the id is -1 and the mode is
// that of the last track start, or -1 if there is none.
std::pair<int, int> CFreeShapeObject::FindInsertPosition(CServicePoint& point, double dpiScale) {
    std::vector<CServicePoint*> points = CollectServicePoints();
    // The new point may already be among the collected ones. Left in, it would form segments of
    // its own right under the position being tested.
    points.erase(std::remove(points.begin(), points.end(), &point), points.end());
    const CPointD at = Position(point);
    // Each sub-shape in turn.
    for (std::size_t first = 0; first < points.size();) {
        std::size_t end = first + 1;
        while (end < points.size() && points[end]->m_TrackStartPoint == 0)
            ++end;
        // The sub-shape is copied out so that the index in the hit counts from its first point,
        // which is how SplitBezierAtPoint is called with the same list.
        std::vector<CServicePoint*> sub(points.begin() + first, points.begin() + end);
        const SegmentHit hit = FindSegmentAt(sub, at.x, at.y, dpiScale);
        if (hit.startId >= 0) {
            if (hit.mode == 4) {
                point.SetPointFlag(CServicePointData::FlagNewShapeMode4, true);
                // The result of the split does not change the return value: the segment was hit,
                // so its id and mode are returned either way.
                SplitBezierAtPoint(sub, hit.start, hit.piece, point);
            }
            return {hit.startId, hit.mode};
        }
        first = end;
    }
    // No segment: the mode of the last track start.
    for (std::size_t i = points.size(); i-- > 0;)
        if (points[i]->m_TrackStartPoint != 0) {
            if (points[i]->m_Mode == 4)
                point.SetPointFlag(CServicePointData::FlagNewShapeMode4, true);
            return {-1, points[i]->m_Mode};
        }
    if (point.m_Mode == 4)
        point.SetPointFlag(CServicePointData::FlagNewShapeMode4, true);
    return {-1, -1};
}

// Works on the points from first up to but not including end. An end past the list is cut back to
// its size, and a first beyond that changes no point, though the cache is still invalidated.
void CFreeShapeObject::ResetPointHandles(const std::vector<CServicePoint*>& points,
                                         std::size_t first, std::size_t end) {
    end = std::min(end, points.size());
    for (std::size_t i = first; i < end; ++i) {
        CServicePoint& p = *points[i];
        p.ResetHandles();
        p.SetPointFlag(CServicePointData::FlagHandlesChanged, true);
        if (p.m_TrackStartPoint != 0)
            p.SetClosedPolygon(true);
    }
    InvalidateCache();
}

// Keeps the gradient's ends where they are while the rectangle's edges move. Call it after the new
// rectangle is set, with the former one passed in. Returns true only if the offsets were
// rewritten.
bool CFreeShapeObject::AdjustGradientToRect(const CRectD& old) {
    ShapeSettings& s = GetShapeSettings();
    if (s.FillBackground != kBrushGradient)
        return false;
    const CRectD now = GetRectF();
    const double w0 = old.right - old.left, h0 = old.bottom - old.top;
    double w1 = now.right - now.left, h1 = now.bottom - now.top;
    // Only a change of size counts. A plain move keeps the offsets, so the gradient travels with
    // the shape.
    if (std::fabs(w1 - w0) + std::fabs(h1 - h0) < 1e-7)
        return false;
    const double dl = now.left - old.left, dt = now.top - old.top;
    const double dr = now.right - old.right, db = now.bottom - old.bottom;
    if (s.UseRelativeCoordinates == 0) {
        // The offsets are measured inwards from their edges. A left edge that moves right by 10
        // comes 10 closer to the gradient's first end, and a right edge that moves right by 10
        // goes 10 farther from the second, hence the opposite signs.
        s.AbsOffsetX1 -= dl;
        s.AbsOffsetY1 -= dt;
        s.AbsOffsetX2 += dr;
        s.AbsOffsetY2 += db;
    } else {
        // The new size is the divisor below, so a flat rectangle counts as 1 wide or high. The
        // edge differences were taken before this and are not affected.
        if (w1 == 0)
            w1 = 1;
        if (h1 == 0)
            h1 = 1;
        // The fraction is turned into a length with the old width, corrected by the edge's move
        // and divided by the new width. For an old span of 0 to 100, an offset of 0.2 and a new
        // left edge at 10, this is (20 - 10) / 90 = 0.111, which still lies at 10 + 10 = 20.
        s.RelativeOffsetX1 = (w0 * s.RelativeOffsetX1 - dl) / w1;
        s.RelativeOffsetX2 = (w0 * s.RelativeOffsetX2 + dr) / w1;
        s.RelativeOffsetY1 = (h0 * s.RelativeOffsetY1 - dt) / h1;
        s.RelativeOffsetY2 = (h0 * s.RelativeOffsetY2 + db) / h1;
    }
    InvalidateCache();
    return true;
}

// ---- the points as handles of a shape that is not opened
// ------------------------------------------------------------------

namespace {
// Codes up to 32 in size belong to the base shape's handles. Beyond that the code carries a
// point's id: id 5 is 37 for the point itself and -37 for its control handle.
constexpr int kPointHandle = 32;
} // namespace

CServicePoint* CFreeShapeObject::FindPoint(int id) const {
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child && child->IsClassId(kClassControlPoint) && child->GetObjectId() == id)
            return dynamic_cast<CServicePoint*>(child);
    return nullptr;
}

// Returns 32 + id for a point under the mouse, the negative of that for a control handle of the
// selected point, and otherwise what the base shape finds. While the gradient vector is shown its
// handles are asked first, and a miss at the end is -1.
int CFreeShapeObject::HitTestPoints(bool handlesOnly, POINT point, const RECT& rect,
                                    bool ctrl) const {
    if (handlesOnly && !ctrl)
        return CBaseShapeObject::HitTestHandles(point, rect);
    if (IsGradientVectorShown())
        if (const int code = CBaseShapeObject::HitTestHandles(point, rect); code > 0)
            return code;
    IObjectsContainer* container = GetContainer();
    const bool active = container && container->GetActiveObject() == this;
    // In an opened shape, or while the container is tracking, the points are not handles of the
    // shape and only the base handles count.
    if (active || (container && container->IsTrackingMode()))
        return IsGradientVectorShown() ? -1 : CBaseShapeObject::HitTestHandles(point, rect);
    std::vector<CServicePoint*> points =
        const_cast<CFreeShapeObject*>(this)->CollectServicePoints();
    // The mouse in the shape's own coordinates: a turned or transformed shape's points are
    // tested where they stand before the turn.
    std::vector<CPointD> mouse{{double(point.x), double(point.y)}};
    UntransformPoints(&mouse, GetZoom() > 0 ? GetZoom() : 1.0);
    const POINT mouseAt{LONG(std::lround(mouse[0].x)), LONG(std::lround(mouse[0].y))};
    // The points on the screen the rectangle is given in.
    const CRectD own = GetRectF();
    const double ow = own.right - own.left, oh = own.bottom - own.top;
    // The scale comes from the given rectangle rather than the zoom, so the points follow a frame
    // that is drawn at another size. An extent near zero cannot be divided by, and the zoom stands
    // in for it.
    const double zx = std::fabs(ow) > 1e-9 ? (rect.right - rect.left) / ow : GetZoom();
    const double zy = std::fabs(oh) > 1e-9 ? (rect.bottom - rect.top) / oh : GetZoom();
    const auto onScreen = [&](CPointD p) {
        return CPointD{rect.left + (p.x - own.left) * zx, rect.top + (p.y - own.top) * zy};
    };
    const SIZE marker = GetSelectionMarkerSize();
    for (std::size_t i = 0; i < points.size(); ++i) {
        CServicePoint& p = *points[i];
        const int id = p.GetObjectId();
        // Control handles are tested for the selected point only, and before its own marker, so a
        // handle lying over the marker wins. The loop goes in point order, so the marker of an
        // earlier point still comes before both.
        if (id == m_SelectedPoint && !active) {
            const std::size_t start = TrackStartOf(points, i);
            if (points[start]->m_Mode == 4 && p.HitTestControlHandles(point) > 0 &&
                (handlesOnly || p.HasControlHandles()))
                return -(kPointHandle + id);
        }
        const CPointD at = onScreen(Position(p));
        const RECT box{
            LONG(std::lround(at.x - marker.cx / 2.0)), LONG(std::lround(at.y - marker.cy / 2.0)),
            LONG(std::lround(at.x + marker.cx / 2.0)), LONG(std::lround(at.y + marker.cy / 2.0))};
        if (PtInRect(&box, mouseAt))
            return kPointHandle + id;
    }
    return IsGradientVectorShown() ? -1 : CBaseShapeObject::HitTestHandles(point, rect);
}

// Merges the frame's hit code with that of the points. HitTestHandleTypes applies the same
// priority and has to stay in step, since one says that a handle was hit and the other which one.
int CFreeShapeObject::GetHitCodeInRect(POINT point, const RECT& rect,
                                       const IDiagramEditor* editor) const {
    const bool ctrl = IsCtrlKeyDown();
    int b = CDrawableObject::GetHitCodeInRect(point, rect, editor);
    // Without a visible frame its handles cannot be grabbed; only code 1 is kept.
    if (GetShapeSettings().ShowRect == 0 && b != 1)
        b = 0;
    int d = HitTestPoints(false, point, rect, ctrl);
    // A click on an unselected shape selects it first: its points count once it is selected.
    if (!IsSelected() && (d > kPointHandle || d < -kPointHandle))
        d = -1;
    if (d < -kPointHandle)
        return kHitGradientHandle;
    // A frame code of 2 or more wins over a point at the same place unless Ctrl is down, which
    // lets the user reach a point hidden under the frame.
    if (d >= 1 && !(b >= 2 && !ctrl))
        return kHitGradientHandle;
    return b;
}

// Picks the cursor for a point or its control handle first, then the one for inserting. Other
// cases go to the base class.
EntityCursor CFreeShapeObject::GetCursor(int hitCode, int handleType,
                                         const IDiagramEditor* editor) const {
    constexpr int kInteractNone = 0, kInteractDrawing = 5;
    const EntityCursor handleCursor{CursorKind::Resource, 330};
    if (hitCode == kHitGradientHandle && std::abs(handleType) > kPointHandle)
        if (const CServicePoint* p = FindPoint(std::abs(handleType) - kPointHandle)) {
            const int mode = editor ? editor->GetInteractionMode() : kInteractNone;
            if (!p->HasControlHandles()) {
                if (mode != kInteractNone && mode != kInteractDrawing)
                    return CBaseShapeObject::GetCursor(hitCode, handleType, editor);
                // Ctrl on a point without control handles is the gesture BeginHandleDrag reacts
                // to, so the cursor announces it before the button is pressed.
                if (IsCtrlKeyDown())
                    return handleCursor;
            } else if (p->HasPointFlag(CServicePointData::FlagRedActive) ||
                       p->HasPointFlag(CServicePointData::FlagGreenActive)) {
                return handleCursor;
            }
        }
    if (!editor || !editor->IsInsertMode())
        return CBaseShapeObject::GetCursor(hitCode, handleType, editor);
    const POINT at = editor->GetCursorQueryPoint();
    // The test uses the path stored by the last PostDrawServiceInRect, so the add cursor appears
    // only over a path that has been drawn.
    return {IsOverServicePath({double(at.x), double(at.y)}, editor->GetScreenScale())
                ? CursorKind::AddPoint
                : CursorKind::Arrow,
            0};
}

// Leaves the selection frame out while a point is being drawn, or while a point or one of its
// control handles is about to be moved or is moving.
CBaseObject::SelectionFrameParts CFreeShapeObject::GetSelectionFrameParts() const {
    constexpr int kInteractMovePending = 2, kInteractMoving = 3;
    const SelectionFrameParts none{false, {}};
    IObjectsContainer* container = GetContainer();
    IObjectEditor* canvas = container ? container->GetEditor() : nullptr;
    const IDiagramEditor* editor = canvas ? canvas->GetDiagramEditor() : nullptr;
    if (!editor)
        return GetShapeSettings().ShowRect == 0 ? none : CBaseShapeObject::GetSelectionFrameParts();
    if (editor->IsContinuousDrawing())
        if (const CDiagramEntity* drawn = editor->GetDrawnEntity();
            drawn && drawn->GetClassId() == kClassControlPoint)
            return none;
    const int mode = editor->GetInteractionMode(), sub = editor->GetInteractionSubMode();
    if ((mode == kInteractMovePending || mode == kInteractMoving) &&
        (sub == kHitGradientHandle || sub == CServicePoint::kHitControlHandleRed ||
         sub == CServicePoint::kHitControlHandleGreen))
        return none;
    return CBaseShapeObject::GetSelectionFrameParts();
}

// Gives the handle's code where GetHitCodeInRect gives only the kind of hit. A result of -1 means
// that the frame takes the click.
int CFreeShapeObject::HitTestHandleTypes(POINT point, const RECT& rect, bool ctrl) const {
    const int d = HitTestPoints(false, point, rect, ctrl);
    if (d < -kPointHandle)
        return d;
    // With Ctrl down, a hit on a point whose control handles also lie under the mouse is turned
    // into a hit on the handle, by changing the sign: 37 becomes -37.
    if (ctrl && d > kPointHandle)
        if (CServicePoint* p = FindPoint(d - kPointHandle);
            p && p->HasControlHandles() && p->HitTestControlHandles(point) > 0)
            return -d;
    int b = CDrawableObject::GetHitCodeInRect(point, rect, nullptr);
    if (GetShapeSettings().ShowRect == 0 && b != 1)
        b = 0;
    if (d >= 1 && b >= 2 && !ctrl)
        return -1;
    return d;
}

int CFreeShapeObject::GetPointHit(POINT point, const RECT& rect, const IDiagramEditor*) const {
    return HitTestHandleTypes(point, rect, IsCtrlKeyDown());
}

void CFreeShapeObject::BeginPointDrag(int handleType) {
    if (std::abs(handleType) <= kPointHandle) {
        CBaseShapeObject::BeginPointDrag(handleType);
        return;
    }
    BeginHandleDrag(handleType, IsCtrlKeyDown());
}

void CFreeShapeObject::DragPoint(int handleType, const CRectD& rect) {
    if (std::abs(handleType) <= kPointHandle) {
        CBaseShapeObject::DragPoint(handleType, rect);
        return;
    }
    // SetFrameRect takes zoomed coordinates and divides by the zoom again. Both treat a zoom that
    // is not positive as 1, so the two steps cancel out.
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    SetFrameRect(handleType, rect.left * z, rect.top * z, rect.right * z, rect.bottom * z);
}

void CFreeShapeObject::SelectHandle(int handleType) {
    // Only a point's own positive code selects it. Base handles and the negative codes of control
    // handles clear the selection.
    m_SelectedPoint = handleType > kPointHandle ? handleType - kPointHandle : -1;
}

// Stores what SetFrameRect measures the drag against, so it has to run before the first
// SetFrameRect of a drag.
void CFreeShapeObject::BeginHandleDrag(int handleType, bool ctrl) {
    if (std::abs(handleType) <= kPointHandle)
        return;
    CServicePoint* p = FindPoint(std::abs(handleType) - kPointHandle);
    if (!p)
        return;
    const CRectD r = p->GetRectF();
    m_DragStart[0] = r.left, m_DragStart[1] = r.top, m_DragStart[2] = r.right,
    m_DragStart[3] = r.bottom;
    if (handleType > 0)
        return;
    const int active = p->GetActiveHandle();
    if (ctrl) {
        if (!p->HasControlHandles()) {
            p->SetPointFlag(CServicePointData::FlagNoHandles, true);
            p->MirrorHandle(active);
            p->m_CPSymmetrical = true;
        } else {
            p->SetPointFlag(CServicePointData::FlagNoHandles, false);
        }
    }
    // Slots 0 and 1 now hold the active handle's offset, while 2 and 3 keep the point's position
    // from above. SetFrameRect needs both: the position to measure the move and the offset to add
    // it to.
    m_DragStart[0] = p->m_CP.X(active);
    m_DragStart[1] = p->m_CP.Y(active);
}

// For a point or control handle only x2 and y2 matter, given in zoomed coordinates. An id that is
// no longer found is ignored.
void CFreeShapeObject::SetFrameRect(int handle, double x1, double y1, double x2, double y2) {
    if (std::abs(handle) <= kPointHandle) {
        CBaseShapeObject::SetFrameRect(handle, x1, y1, x2, y2);
        return;
    }
    CServicePoint* p = FindPoint(std::abs(handle) - kPointHandle);
    if (!p)
        return;
    const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
    // With the point at 50, an x2 of 106 and a zoom of 2, dx is 53 - 50 = 3. A control handle that
    // began at an offset of 10 is then set to 13.
    const double dx = x2 / zoom - m_DragStart[2], dy = y2 / zoom - m_DragStart[3];
    if (handle < 0) {
        p->MoveActiveHandle(m_DragStart[0] + dx, m_DragStart[1] + dy, IsCtrlKeyDown());
        InvalidateCache();
        return;
    }
    // While drawing continuously, dragging a new mode 4 point shapes its handles and leaves the
    // point where it was put.
    if (m_ContinuousDrawing && p->HasPointFlag(CServicePointData::FlagNewShapeMode4)) {
        std::vector<CServicePoint*> points = CollectServicePoints();
        const auto it = std::find(points.begin(), points.end(), p);
        if (it != points.end()) {
            const CServicePoint& start =
                *points[TrackStartOf(points, std::size_t(it - points.begin()))];
            if (start.m_Mode == 4) {
                // The new point's handles are pulled out along the drag.
                if (!p->HasControlHandles())
                    p->m_CPSymmetrical = true;
                p->SetPointFlag(start.m_CWStartPoint != 0 ? CServicePointData::FlagGreenActive
                                                          : CServicePointData::FlagRedActive,
                                true);
                // The whole move since the start is the handle's offset, because m_DragStart is
                // not changed on this path. Nothing is added from slots 0 and 1, which hold the
                // point's position here.
                p->MoveActiveHandle(dx, dy, false);
                InvalidateCache();
                return;
            }
        }
    }
    // The start value cancels out, so the point lands on x2 / zoom, y2 / zoom.
    const double x = m_DragStart[2] + dx, y = m_DragStart[3] + dy;
    p->CDiagramEntity::SetRect(x, y, x, y);
    UpdateMotionLinks(p);
    // The next step measures from here. The position is taken before KeepPointInPlace, which may
    // refit and shift the shape.
    const CRectD moved = p->GetRectF();
    m_DragStart[0] = moved.left, m_DragStart[1] = moved.top, m_DragStart[2] = moved.right,
    m_DragStart[3] = moved.bottom;
    KeepPointInPlace(*p);
}

CRectD CFreeShapeObject::GetFrameRect(int handle) const {
    if (std::abs(handle) <= kPointHandle)
        return CBaseShapeObject::GetFrameRect(handle);
    const CServicePoint* p = FindPoint(std::abs(handle) - kPointHandle);
    if (!p)
        return {};
    const CRectD r = p->GetRectF();
    const double z = GetZoom();
    return {r.left * z, r.top * z, r.right * z, r.bottom * z};
}

double CFreeShapeObject::GetRight(int handle) const {
    if (std::abs(handle) <= kPointHandle)
        return CBaseShapeObject::GetRight(handle);
    const CServicePoint* p = FindPoint(std::abs(handle) - kPointHandle);
    return p ? p->GetRectF().right * GetZoom() : -1;
}

double CFreeShapeObject::GetBottom(int handle) const {
    if (std::abs(handle) <= kPointHandle)
        return CBaseShapeObject::GetBottom(handle);
    const CServicePoint* p = FindPoint(std::abs(handle) - kPointHandle);
    return p ? p->GetRectF().bottom * GetZoom() : -1;
}

// Refits the rectangle to the points and then moves the shape so that this point stays at its
// place on the canvas. Without the second step a turned shape could slip away from the mouse
// during a drag.
void CFreeShapeObject::KeepPointInPlace(CServicePoint& point) {
    // The point's place on the canvas: its position through the shape's turn and transforms.
    const auto onCanvas = [&]() {
        const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
        const CRectD r = point.GetRectF();
        std::vector<CPointD> at{{r.right * zoom, r.bottom * zoom}};
        TransformPoints(&at, zoom);
        return at[0];
    };
    // Has to be measured before the refit, as the turn and transforms may place the point
    // elsewhere with the new rectangle.
    const CPointD before = onCanvas();
    FitRectToPoints(true);
    const CPointD after = onCanvas();
    const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
    if (std::fabs(after.x - before.x) > 1e-6 || std::fabs(after.y - before.y) > 1e-6) {
        const CRectD r = GetRectF();
        // The difference is in canvas pixels and the rectangle is not, hence the division. A point
        // that went from 100 to 104 at a zoom of 2 shifts the rectangle by -2.
        const double sx = (before.x - after.x) / zoom, sy = (before.y - after.y) / zoom;
        SetRect(r.left + sx, r.top + sy, r.right + sx, r.bottom + sy);
    }
    InvalidateCache();
}

namespace {
// Whether the segments a-b and c-d (c-d axis-parallel) meet, their ends included.
bool SegmentsMeet(CPointD a, CPointD b, CPointD c, CPointD d) {
    const auto cross = [](CPointD o, CPointD p, CPointD q) {
        return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    };
    const auto within = [](CPointD o, CPointD p, CPointD q) {
        return std::min(o.x, p.x) <= q.x && q.x <= std::max(o.x, p.x) &&
               std::min(o.y, p.y) <= q.y && q.y <= std::max(o.y, p.y);
    };
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // A proper crossing has the ends of each segment on opposite sides of the other. For
    // (0,0)-(10,10) and (2,5)-(8,5) the products are -30, 30, 30 and -30, so they cross.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // A product of zero puts an end on the other segment's line, and the range test then tells
    // whether it lies on the segment itself.
    return (d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) ||
           (d3 == 0 && within(a, b, c)) || (d4 == 0 && within(a, b, d));
}
} // namespace

// Lays a small cross over the point, reaching 4 pixels times dpiScale each way, and looks for a
// path segment that meets either arm. The point is in canvas pixels like m_ServicePath; at (50,50)
// and a scale of 1 the arms run from 46 to 54.
bool CFreeShapeObject::IsOverServicePath(CPointD point, double dpiScale) const {
    if (m_ServicePath.size() < 2)
        return false;
    const double tolerance = 4.0 * dpiScale;
    const CPointD hl{point.x - tolerance, point.y}, hr{point.x + tolerance, point.y};
    const CPointD vt{point.x, point.y - tolerance}, vb{point.x, point.y + tolerance};
    for (std::size_t i = 1; i < m_ServicePath.size(); ++i) {
        const CPointD a = m_ServicePath[i - 1], b = m_ServicePath[i];
        // A NaN entry separates two sub-shapes, and the stretches to and from it are not lines of
        // the path.
        if (std::isnan(a.x) || std::isnan(b.x))
            continue;
        if (SegmentsMeet(a, b, hl, hr) || SegmentsMeet(a, b, vt, vb))
            return true;
    }
    return false;
}

// Draws the service path of a selected or opened shape and keeps its vertices for
// IsOverServicePath. The frame around a selected point is drawn last, on top of the path.
void CFreeShapeObject::PostDrawServiceInRect(void* context, const CRectD& rect) {
    CBaseShapeObject::PostDrawServiceInRect(context, rect);
    auto* image = static_cast<qc::pixel::CBufferedImage*>(context);
    IObjectsContainer* container = GetContainer();
    const bool active = container && container->GetActiveObject() == this;
    if (!image || !container || image->BitsPerPixel() != 32 || !(IsSelected() || active))
        return;
    {
        // The lock covers only the check that the image has pixels and is released before the path
        // is built and drawn.
        std::lock_guard lock(image->Lock());
        if (image->GetBits() == nullptr)
            return;
    }
    const auto drawPath = [&] {
        std::vector<CServicePoint*> points = CollectServicePoints();
        if (points.size() < 2)
            return;
        // Canvas pixels at their place in the image, which starts at its origin.
        const double zoom = GetZoom();
        const CPointD origin{double(image->Origin().x), double(image->Origin().y)};
        ShapePath path;
        if (TracksServicePath()) {
            // Where the points are shown: each through its own motion and its parents' (a point
            // moved by its own effect drags the path along); the curves in image pixels.
            std::vector<ShapePointRecord> records = BuildPointRecords(points, zoom, origin);
            // This leaves the points' curves in the coordinates of the records. BuildPath has to
            // use them before UpdateCurves below puts the object coordinates back, which
            // FindSegmentAt and SplitBezierAtPoint work with.
            UpdateCurvesFromRecords(records, zoom, origin);
            BuildPath(1, path, records, zoom, CPointD{});
            // The points' curve points back in object coordinates for the image and the edits.
            UpdateCurves(points, zoom);
        } else {
            UpdateCurves(points, zoom);
            const std::vector<ShapePointRecord> records = BuildPointRecords(points, zoom, origin);
            ShapePath unturned;
            BuildPath(0, unturned, records, zoom, origin);
            // The path where the shape is shown: through its turn and transforms.
            std::vector<unsigned> commands;
            std::vector<CPointD> at;
            unturned.rewind(0);
            for (double x = 0, y = 0;;) {
                const unsigned cmd = unturned.vertex(&x, &y);
                if (agg::is_stop(cmd))
                    break;
                // Commands without a vertex of their own are stored with a position as well, so
                // that both lists keep the same index for the loop that joins them again.
                commands.push_back(cmd);
                // TransformPoints works on canvas positions, so the image's origin is added before
                // it and taken off again afterwards.
                at.push_back({x + origin.x, y + origin.y});
            }
            TransformPoints(&at, zoom);
            for (std::size_t i = 0; i < commands.size(); ++i)
                path.vertices().add_vertex(at[i].x - origin.x, at[i].y - origin.y, commands[i]);
        }
        // The path's vertices in canvas pixels, for the insert test; a new sub-shape starts a gap.
        std::vector<CPointD> service;
        path.rewind(0);
        const CPointD gap{std::nan(""), std::nan("")};
        std::size_t subStart = 0;
        for (double x = 0, y = 0;;) {
            const unsigned cmd = path.vertex(&x, &y);
            if (agg::is_stop(cmd))
                break;
            if (agg::is_move_to(cmd)) {
                // No gap goes before the first sub-shape, and subStart is set after the gap so
                // that it points to a real vertex.
                if (!service.empty())
                    service.push_back(gap);
                subStart = service.size();
            }
            if (agg::is_vertex(cmd))
                service.push_back({x + origin.x, y + origin.y});
            else if (agg::is_end_poly(cmd) && agg::is_closed(cmd) && subStart < service.size())
                service.push_back(service[subStart]);
        }
        m_ServicePath = std::move(service);
        agg::conv_stroke<ShapePath> stroke(path);
        stroke.width(2.0);
        ShapeRenderTarget target(*image);
        ShapeRasterizer rasterizer;
        AddShapePath(rasterizer, stroke);
        agg::scanline_p8 sl;
        agg::render_scanlines_aa_solid(rasterizer, sl, target.renderer,
                                       agg::rgba8(95, 159, 159, 255));
    };
    if (m_DrawPath != 0)
        drawPath();
    // The selected point of a shape whose points are its own handles is framed.
    if (m_SelectedPoint >= 1 && !active)
        if (CServicePoint* p = FindPoint(m_SelectedPoint)) {
            const CRectD r = p->GetScaledRect(GetZoom());
            p->DrawSelectionFrame(*image,
                                  RECT{LONG(std::lround(r.left)), LONG(std::lround(r.top)),
                                       LONG(std::lround(r.right)), LONG(std::lround(r.bottom))});
        }
}

// Smooths the points from first up to end by giving each handles along the line between its
// neighbours. The range is treated as a ring, so the first and last points are neighbours whatever
// their closed flag says.
void CFreeShapeObject::RecalcPathControlPoints(const std::vector<CServicePoint*>& points,
                                               std::size_t first, std::size_t end) {
    end = std::min(end, points.size());
    if (first >= end)
        return;
    const std::size_t n = end - first;
    for (std::size_t i = 0; i < n; ++i) {
        CServicePoint* p = points[first + i];
        // Adding n before taking 1 off keeps the unsigned index from wrapping below zero at the
        // first point.
        const CServicePoint* prev = points[first + (i + n - 1) % n];
        const CServicePoint* next = points[first + (i + 1) % n];
        if (!p || !prev || !next)
            continue;
        // A sixth of the distance between the neighbours is the Bezier form of a Catmull-Rom
        // curve. With neighbours at (0,0) and (12,6) the handles are (2,1) and (-2,-1). In a range
        // of two points both neighbours are the same one, so the handles are zero and the segments
        // stay straight.
        const double dx = (next->GetLeft() - prev->GetLeft()) / 6.0;
        const double dy = (next->GetTop() - prev->GetTop()) / 6.0;
        p->m_CP.X(CServicePointData::GreenHandle) = n > 1 ? dx : 0.0;
        p->m_CP.Y(CServicePointData::GreenHandle) = n > 1 ? dy : 0.0;
        p->m_CP.X(CServicePointData::RedHandle) = n > 1 ? -dx : 0.0;
        p->m_CP.Y(CServicePointData::RedHandle) = n > 1 ? -dy : 0.0;
        p->m_CPSymmetrical = true;
        p->UpdateHandlesRelative();
        if (p->m_NewShapeStartPoint)
            p->SetClosedPolygon(true);
    }
    InvalidateCache();
}
