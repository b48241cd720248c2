// The object base on the canvas: hit tests and cursors on the rotated outline, mapping points back
// into the object, rectangle changes with the motion links that keep children in place, the
// rotate angle, the picture rectangle, the per-frame visibility step, resources and look-ups.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"

namespace {

// A geometric effect needs both flags and has to be shown at the cursor. Both loops that map
// points back use this filter, so an effect hidden at the current time leaves the points alone.
bool IsShownGeometricEffect(const CBaseObject* child) {
    return child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
           child->IsShownAtCursor();
}

// These two effects have a place of their own inside the parent. Other effects are stretched over
// its whole draw rectangle, so both link methods test for this first.
bool IsPointOrMapMovement(const CBaseObject* o) {
    return o->IsClassId(kClassMovePointEffect) || o->IsClassId(kClassMoveMapEffect);
}

// Children of these classes also carry four offsets, kept as pixels and as fractions of the
// parent, which the link methods convert along with the rectangle.
bool KeepsOwnOffsets(const CBaseObject* o) {
    return o->IsClassId(kClassControlPoint) || o->IsClassId(kClassMovePointEffect);
}

// Shapes differ in two places: they count as opened only with an editing state, and their rotation
// is undone about the centre of their box instead of the mean of the points.
bool IsShape(const CBaseObject* o) {
    return o->IsClassId(kClassFreeShape) || o->IsClassId(kClassPolyline);
}

CRectD ToRectD(const RECT& r) {
    return {double(r.left), double(r.top), double(r.right), double(r.bottom)};
}

// An empty list would divide zero by zero and give NaN, so callers check the size first. For a
// full outline the mean is the centre of the figure, also after a rotation.
CPointD Mean(const std::vector<CPointD>& points) {
    CPointD c;
    for (const CPointD& p : points) {
        c.x += p.x;
        c.y += p.y;
    }
    c.x /= double(points.size());
    c.y /= double(points.size());
    return c;
}

// Non-zero winding of the polygon with its corners rounded to whole pixels.
bool InsideWinding(const std::vector<CPointD>& polygon, double x, double y) {
    // An empty polygon skips the loop and counts as outside. For the square (0,0), (100,0),
    // (100,100), (0,100) and the point (50,50), only the right edge counts, with side = 5000, so
    // winding is 1.
    int winding = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double ax = std::nearbyint(polygon[i].x), ay = std::nearbyint(polygon[i].y);
        // The index wraps so that the last point is joined to the first; callers do not repeat the
        // first point.
        const double bx = std::nearbyint(polygon[(i + 1) % n].x);
        const double by = std::nearbyint(polygon[(i + 1) % n].y);
        const double side = (bx - ax) * (y - ay) - (x - ax) * (by - ay);
        // An edge covers its lower y but not its upper one, so a corner shared by two edges is not
        // counted twice and a horizontal edge adds nothing. A side of exactly 0 is not counted
        // either, which leaves x = 100 of that square outside and x = 0 inside.
        if (ay <= y) {
            if (by > y && side > 0)
                ++winding;
        } else if (by <= y && side < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// The eight resize cursors and the eight rotation cursors by 45-degree sector, from east (0)
// counter-clockwise on the screen.
constexpr CursorKind kResizeBySector[8] = {
    CursorKind::SizeWE, CursorKind::SizeNESW, CursorKind::SizeNS, CursorKind::SizeNWSE,
    CursorKind::SizeWE, CursorKind::SizeNESW, CursorKind::SizeNS, CursorKind::SizeNWSE};
// These are cursor resource numbers, returned together with CursorKind::Resource. They do not run
// in sector order, so they have to be looked up; north, sector 2, gives 317.
constexpr int kRotationBySector[8] = {315, 316, 317, 314, 313, 311, 310, 312};

} // namespace

// ---- hit test and cursor -----------------------------------------------------------------------

int CBaseObject::GetHitCodeInRect(POINT point, const RECT& rect,
                                  const IDiagramEditor* editor) const {
    if (IsPositionFrozen() || GetGroup() == 0)
        return CDiagramEntity::GetHitCodeInRect(point, rect, editor);
    // Grouped objects show no handles: body or nothing.
    std::vector<CPointD> outline;
    // The outline is built from the rectangle passed in, not from the object's stored one, so the
    // answer fits whatever rectangle the caller is testing.
    GetOutline(GetZoom(), ToRectD(rect), &outline, 0);
    // With no outline the plain rectangle decides, half open like the winding test: the left and
    // top edges hit, the right and bottom ones do not.
    if (outline.empty())
        return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
                       point.y < rect.bottom
                   ? HitBody
                   : HitNone;
    return InsideWinding(outline, double(point.x), double(point.y)) ? HitBody : HitNone;
}

// Finds the outward direction of the handle on the rotated outline and turns it into one of eight
// 45-degree sectors. Resize and rotation handles share the path and differ only in the table read
// at the end.
EntityCursor CBaseObject::GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const {
    if (hitCode == HitControlPoint)
        return CDiagramEntity::GetCursor(hitCode, subIndex, editor);
    std::vector<CPointD> p;
    GetOutline(GetZoom(), GetScaledRect(GetZoom()), &p, 1);
    // The code below needs corners at the even indices, in order from top-left, top-right,
    // bottom-right to bottom-left, with edge middles between them. Any other outline is left to
    // the base class.
    if (p.size() != 8)
        return CDiagramEntity::GetCursor(hitCode, subIndex, editor);
    if (hitCode == HitBody)
        return {CursorKind::SizeAll, 0};
    const bool rotation = hitCode >= HitRotateTopLeft && hitCode <= HitRotateRight;
    // A rotation code lies 10 above the resize code of the same handle, so after the subtraction
    // both use the same rows of kEdges. Codes outside both ranges, such as 11 or 25, fail the next
    // check and give the default cursor.
    const int handle = rotation ? hitCode - 10 : hitCode;
    if (handle < HitTopLeft || handle > HitRight)
        return {};

    const CPointD c = Mean(p);
    // The cross product is negative when the points run clockwise on the screen. A plain 40 x 20
    // box has c = (20,10), p[0] = (0,0), p[1] = (20,0), which gives -200 and s = 1. The other
    // order flips s, so the normals point outward in both cases.
    const bool mirrored =
        (c.x - p[1].x) * (p[1].y - p[0].y) - (c.y - p[1].y) * (p[1].x - p[0].x) < 0;
    const double s = mirrored ? 1.0 : -1.0;
    // Normal-like vector of an edge; false for an edge too short to have a direction.
    const auto normal = [&](const CPointD& from, const CPointD& to, CPointD* v) {
        // The resulting vector has y pointing up, unlike the screen. The top edge of the plain box
        // runs (40,0) and gives (0,1), which is north; its right edge runs (0,20) and gives (1,0),
        // which is east.
        const double dx = to.x - from.x, dy = to.y - from.y;
        const double length = std::hypot(dx, dy);
        // Written as a negated comparison so that a NaN length is refused too.
        if (!(length >= 1e-8))
            return false;
        *v = {s * dy / length, s * dx / length};
        return true;
    };
    enum Edge { Top, Right, Bottom, Left };
    const auto edge = [&](Edge e, CPointD* v) {
        switch (e) {
        case Top:
            return normal(p[0], p[2], v);
        case Right:
            return normal(p[2], p[4], v);
        case Bottom:
            return normal(p[4], p[6], v);
        default:
            return normal(p[6], p[0], v);
        }
    };
    // Rows follow the order of the handle codes, because the code minus HitTopLeft is the index. A
    // middle handle names its edge twice; a corner names the two edges that meet there.
    static constexpr Edge kEdges[8][2] = {
        {Left, Top},      // 2 top-left
        {Top, Top},       // 3 top
        {Top, Right},     // 4 top-right
        {Bottom, Left},   // 5 bottom-left
        {Bottom, Bottom}, // 6 bottom
        {Right, Bottom},  // 7 bottom-right
        {Left, Left},     // 8 left
        {Right, Right},   // 9 right
    };
    const auto& edges = kEdges[handle - HitTopLeft];
    CPointD a, b;
    if (!edge(edges[0], &a))
        return {};
    CPointD v = a;
    // Adding two unit normals gives the bisector, so the proportions of the box do not matter. For
    // the top-left corner (-1,0) + (0,1) = (-1,1), which is 135 degrees and the NWSE cursor even
    // on a 40 x 20 box.
    if (edges[1] != edges[0]) {
        if (!edge(edges[1], &b))
            return {};
        v = {a.x + b.x, a.y + b.y};
    }
    // The two normals of a corner cancel when its edges lie folded on each other; the sum then has
    // no direction.
    const double length = std::hypot(v.x, v.y);
    if (!(length >= 1e-8))
        return {};
    // The clamp keeps a rounding error just above 1 from turning acos into NaN. As acos covers
    // only 0 to 180 degrees, a downward vector is reflected into 180 to 360 below.
    double angle = std::acos(std::clamp(v.x / length, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    if (v.y < 0)
        angle = 360.0 - angle;
    // Adding 22.5 centres the sectors on the compass directions: 90 gives 112.5 / 45, sector 2.
    // From 337.5 up the division yields 8, which the remainder brings back to east.
    const int sector = static_cast<int>(std::floor((angle + 22.5) / 45.0)) % 8;
    if (rotation)
        return {CursorKind::Resource, kRotationBySector[sector]};
    return {kResizeBySector[sector], 0};
}

// ---- mapping points back -----------------------------------------------------------------------

namespace {

// Undoes what parent q (an ancestor of d) adds after its child d.
bool UndoParent(CBaseObject* q, const CBaseObject* d, double zoom, CRectD* rect,
                std::vector<CPointD>* points, int flag) {
    const CRectD box = q->GetScaledRect(zoom);
    // When q contributes no outline for d the climb ends here, so the ancestors above q are not
    // undone either.
    if (!q->HasOutline(d, zoom, box))
        return true;
    // What was added last has to be undone first: the ancestors of q, then the effects listed
    // after d from the end backwards, then the rotation of q itself. The calls stand left of && so
    // that they run even after a failure, while ok remembers it.
    bool ok = true;
    if (CBaseObject* parent = q->GetParentObject())
        ok = UndoParent(parent, q, zoom, rect, points, flag) && ok;
    const auto& children = q->GetChildren().GetObjects();
    // The walk stops at d, since only effects placed after d in the list act on it. If d is not in
    // the list, the whole list is walked.
    for (auto it = children.rbegin(); it != children.rend() && *it != d; ++it)
        if (IsShownGeometricEffect(*it))
            ok = (*it)->GetTransformedOutline(zoom, rect, points, flag) && ok;
    // The pivot is the centre of the box of q and not the mean of the points, because the points
    // belong to a descendant and may lie anywhere inside q.
    if (IsShape(q) && q->GetRotateAngle() != 0 && !points->empty())
        CBaseObject::RotatePoints(-q->GetRotateAngle(), (box.left + box.right) / 2,
                                  (box.top + box.bottom) / 2, points);
    return ok;
}

} // namespace

// Takes points on the canvas back to the unrotated object by undoing the ancestors, then its own
// shown effects, then its own angle. The list is changed in place, and false means that at least
// one step failed although the others still ran.
bool CBaseObject::GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                                        int flag) {
    // Effects leave through here with the points unchanged. A null rect is allowed at this check
    // and is replaced by the scaled rectangle.
    if (HasKindFlag(kObjEffect) || !HasOutline(nullptr, zoom, rect ? *rect : GetScaledRect(zoom)))
        return true;
    bool ok = true;
    if (m_ParentObject)
        ok = UndoParent(m_ParentObject, this, zoom, rect, points, flag) && ok;
    const auto& children = m_Children.GetObjects();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsShownGeometricEffect(*it))
            ok = (*it)->GetTransformedOutline(zoom, rect, points, flag) && ok;
    // The pivot is the mean of the points passed in, so they should form a whole outline, such as
    // the four corners. A single point would be its own pivot and stay where it is.
    if (const double angle = GetRotateAngle(); angle != 0 && !points->empty()) {
        const CPointD c = Mean(*points);
        RotatePoints(-angle, c.x, c.y, points);
    }
    return ok;
}

// ---- rectangle changes and motion links --------------------------------------------------------

void CBaseObject::SetRect(double left, double top, double right, double bottom) {
    InvalidateOwnImage();
    // The old rectangle is kept before the base class overwrites it; the trajectory case needs it
    // to work out the shift.
    const CRectD old = GetRectF();
    CDiagramEntity::SetRect(left, top, right, bottom);
    // With notifications off, without an id or with a frozen position, only the stored rectangle
    // changes. Children and links stay as they are, which keeps loading from moving children that
    // already have their final place.
    if (!GetNotifications() || m_ObjectId == -1 || IsPositionFrozen())
        return;
    IObjectsContainer* container = GetContainer();
    // Opened means being the container's active object and able to hold children; a shape must
    // also have its editing state. Otherwise moving the object carries its children along.
    const bool opened = container && container->GetActiveObject() == this &&
                        HasKindFlag(kObjHoldsChildren) &&
                        (!IsShape(this) || HasShapeEditingState());
    if (opened) {
        // The effects follow the opened object; its other children keep their place.
        ApplyRelativeRects(true, true);
        // The other children stood still while the parent moved, so their fractions are taken
        // anew: a child at 10 in a parent moved from 0..100 to 50..150 gets -0.4. This must follow
        // the call above, which still reads the stored fractions.
        UpdateMotionLinks(nullptr);
        if (m_ParentObject)
            m_ParentObject->UpdateMotionLinks(this);
        for (CBaseObject* child : m_Children.GetObjects())
            child->InvalidateOwnImage();
    } else if (IsClassId(kClassMoveEffectEx)) {
        // Moving the trajectory drags its owner by the shift of the centre.
        if (CBaseObject* parent = m_ParentObject) {
            parent->InvalidateOwnImage();
            const CRectD now = GetRectF();
            // The shift is half the change in the sum of the edges. From 0..100 to 10..110 that is
            // (120 - 100) / 2 = 10. A pure resize about the centre gives 0, so the owner stays
            // put.
            const double dx = (now.left + now.right - old.left - old.right) / 2;
            const double dy = (now.top + now.bottom - old.top - old.bottom) / 2;
            // The base version is called by name so that the owner's own SetRect, with its links
            // and notifications, is not entered from here.
            parent->CDiagramEntity::SetRect(parent->GetLeft() + dx, parent->GetTop() + dy,
                                            parent->GetRight() + dx, parent->GetBottom() + dy);
            // Lays out all the owner's children again, this trajectory included. As an effect it
            // takes the owner's full draw rectangle, so only its shift survives and not a new size
            // of its own.
            parent->ApplyRelativeRects(false, true);
        }
        SetRelativeRect(0, 0, 1, 1);
    } else {
        // Children are placed first by their stored fractions; then the parent updates the link of
        // this one child to its new rectangle.
        ApplyRelativeRects(false, true);
        if (m_ParentObject)
            m_ParentObject->UpdateMotionLinks(this);
    }
}

// Turns stored fractions into rectangles; UpdateMotionLinks does the reverse. With recursive
// false, only direct children flagged kObjMotion keep their own children in place; further down
// the recursion is full.
void CBaseObject::ApplyRelativeRects(bool effectsOnly, bool recursive) {
    const CRectD d = GetDrawRect();
    const double w = d.right - d.left, h = d.bottom - d.top;
    for (CBaseObject* child : m_Children.GetObjects()) {
        const bool effect = child->HasKindFlag(kObjEffect);
        if (effectsOnly && !effect)
            continue;
        // The unit rectangle stands for the whole parent. Ordinary effects get it whatever
        // fractions they hold.
        CRectD r{0, 0, 1, 1};
        if (!effect || IsPointOrMapMovement(child))
            r = child->GetRelativeRect();
        // Even offsets are horizontal and scale with the width, odd ones are vertical and scale
        // with the height.
        if (KeepsOwnOffsets(child))
            if (OwnOffsets* o = child->GetOwnOffsets())
                for (int i = 0; i < 4; ++i)
                    o->Pixels[i] = o->Fractions[i] * (i % 2 == 0 ? w : h);
        // Setting the rectangle through the base class keeps the child from writing back to the
        // parent's links in the middle of this loop. A child with fractions 0.1 to 0.2 in a draw
        // rectangle from 50 to 150 lands at 60 to 70.
        child->CDiagramEntity::SetRect(d.left + r.left * w, d.top + r.top * h, d.left + r.right * w,
                                       d.top + r.bottom * h);
        if (!child->HasKindFlag(kObjMotion) || recursive)
            child->ApplyRelativeRects(false, true);
        // The path is rebuilt only after the recursion above, when the children of the trajectory
        // have taken their new places.
        if (child->IsClassId(kClassMoveEffectEx)) {
            child->RelinkPathPoints();
            child->RebuildPath(1);
        }
    }
}

// Measures children against the current draw rectangle and stores the fractions that
// ApplyRelativeRects reads later. A non-null only limits the work to that child, so siblings keep
// their links.
void CBaseObject::UpdateMotionLinks(CBaseObject* only) {
    const CRectD d = GetDrawRect();
    const double w = d.right - d.left, h = d.bottom - d.top;
    for (CBaseObject* child : m_Children.GetObjects()) {
        if (only && child != only)
            continue;
        if (child->HasKindFlag(kObjEffect) && !IsPointOrMapMovement(child) &&
            !KeepsOwnOffsets(child)) {
            child->SetRelativeRect(0, 0, 1, 1);
            continue;
        }
        // For movement effects the rectangle of the motion point is measured, not the rectangle of
        // the effect object.
        const CRectD r =
            IsPointOrMapMovement(child) ? child->GetMotionPointRect() : child->GetRectF();
        if (KeepsOwnOffsets(child))
            if (OwnOffsets* o = child->GetOwnOffsets())
                for (int i = 0; i < 4; ++i)
                    o->Fractions[i] = o->Pixels[i] / (i % 2 == 0 ? w : h);
        child->SetRelativeRectFromRect({(r.left - d.left) / w, (r.top - d.top) / h,
                                        (r.right - d.left) / w, (r.bottom - d.top) / h});
    }
}

// Goes through this class's SetRect, so children follow and the parent's link becomes the full
// 0..1. With neither a parent nor a project the rectangle stays as it is.
void CBaseObject::FitToParent() {
    if (m_ParentObject) {
        SetRect(m_ParentObject->GetLeft(), m_ParentObject->GetTop(), m_ParentObject->GetRight(),
                m_ParentObject->GetBottom());
    } else if (IProject* project = GetProject()) {
        SetRect(0, 0, project->GetWidth(), project->GetHeight());
    }
    if (GetContainer())
        UpdateCoordinateItems();
}

// Moves the object to its place on the motion path at the container's current time, then does the
// same for children that accept effects, so a child starts from a parent already in place.
void CBaseObject::UpdatePositionAtTime() {
    bool moved = false;
    if (IObjectsContainer* container = GetContainer()) {
        CRectD r;
        if (GetBoundsWithMotion(container->GetCurrentTime(), &r)) {
            moved = true;
            InvalidateOwnImage();
            CDiagramEntity::SetRect(r.left, r.top, r.right, r.bottom);
            // The second argument is false so that the points inside a motion child are not
            // dragged along; otherwise moving along the path would shift the path itself.
            ApplyRelativeRects(false, false);
            if (m_ParentObject)
                m_ParentObject->UpdateMotionLinks(this);
        }
    }
    // Runs even if this object did not move, since a child can have a motion of its own.
    for (CBaseObject* child : m_Children.GetObjects())
        if (child->HasKindFlag(kObjAcceptsEffects))
            child->UpdatePositionAtTime();
    // The motion children now have new rectangles while their points stood still, so the fractions
    // of those points are measured again.
    if (moved)
        for (CBaseObject* child : m_Children.GetObjects())
            if (child->HasKindFlag(kObjMotion))
                child->UpdateMotionLinks(nullptr);
}

// Called on a movement effect inside a trajectory: it relinks the points, rebuilds the path from
// them and asks the container to place the trajectory's owner again. The order matters, because
// the owner's place comes from the rebuilt path.
void CBaseObject::UpdateParentMotion(IObjectsContainer* container) {
    CBaseObject* trajectory = m_ParentObject;
    if (!IsPointOrMapMovement(this) || !trajectory || !trajectory->IsClassId(kClassMoveEffectEx))
        return;
    trajectory->RelinkPathPoints();
    trajectory->RebuildPath();
    if (container)
        container->UpdateObjectPosition(trajectory->GetParentObject());
}

// ---- rotation, picture rectangle ---------------------------------------------------------------

void CBaseObject::SetRotateAngle(double degrees, bool notify) {
    if (!m_BaseEffectsParams || !std::isfinite(degrees))
        return;
    // Reduced before rounding so that no angle overflows the conversion.
    const double hundredths = std::nearbyint(std::fmod(degrees, 360.0) * 100.0);
    // The remainder keeps its sign, so -725 becomes -5 degrees and is passed as -500. An angle of
    // 359.996 rounds to 36000 here and ends up stored as 0, so the setter folds the full turn.
    m_BaseEffectsParams->SetRotateAngle100(static_cast<std::int64_t>(hundredths));
    if (IEditorFrame* frame = GetEditorFrame())
        frame->UpdateRotationItem(this, notify);
    InvalidateCache();
    InvalidateFollowingSiblings();
    NotifyParentChanged();
}

// Computes the upright box around a rotated rectangle. It returns false for an angle or centre
// that is not finite, or when the result does not fit 32 bits; the outputs are written only on
// success.
bool RotateRect(double angle, double centerX, double centerY, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height, std::int32_t* outX, std::int32_t* outY,
                std::int32_t* outWidth, std::int32_t* outHeight) {
    if (!std::isfinite(angle) || !std::isfinite(centerX) || !std::isfinite(centerY))
        return false;
    const double a = std::fmod(angle, 360.0) * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // The width is added in double, so a rectangle close to the 32-bit limit does not overflow
    // before the range check.
    const double xs[2] = {double(x), double(x) + width};
    const double ys[2] = {double(y), double(y) + height};
    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom = -left;
    for (double px : xs)
        for (double py : ys) {
            const double dx = px - centerX, dy = py - centerY;
            const double rx = centerX + dx * c - dy * s, ry = centerY + dx * s + dy * c;
            left = std::min(left, rx);
            right = std::max(right, rx);
            top = std::min(top, ry);
            bottom = std::max(bottom, ry);
        }
    // Outward, with a hair of slack for the rounding of sin and cos at the quarter turns.
    left = std::floor(left + 1e-6);
    // A 100 x 100 square turned by 45 degrees about (50,50) reaches from -20.71 to 120.71, so it
    // becomes -21 to 121 with a size of 142.
    top = std::floor(top + 1e-6);
    right = std::ceil(right - 1e-6);
    bottom = std::ceil(bottom - 1e-6);
    constexpr double kMin = INT32_MIN, kMax = INT32_MAX;
    // The range is checked while the values are still doubles, because converting an out-of-range
    // double to an integer is undefined. The size is checked apart from the edges, since two valid
    // edges can be further apart than INT32_MAX.
    if (left < kMin || top < kMin || right > kMax || bottom > kMax || right - left > kMax ||
        bottom - top > kMax)
        return false;
    *outX = static_cast<std::int32_t>(left);
    *outY = static_cast<std::int32_t>(top);
    *outWidth = static_cast<std::int32_t>(right - left);
    *outHeight = static_cast<std::int32_t>(bottom - top);
    return true;
}

// The rectangle is in 1/4096 pixel and the angle in hundredths of a degree. The rotation is about
// the centre of the zoomed object, which need not be the centre of the picture.
bool CBaseObject::GetRotatedImageRect(int angle, ImageRect* rect) const {
    const double zoom = GetZoom();
    const double l = GetLeft() * zoom, t = GetTop() * zoom;
    const double r = GetRight() * zoom, b = GetBottom() * zoom;
    const double cx = ((r - l) / 2 + l) * 4096, cy = ((b - t) / 2 + t) * 4096;
    // One pixel more on each side.
    const std::int64_t x = std::int64_t(rect->x) - 4096, y = std::int64_t(rect->y) - 4096;
    // The 64-bit sums leave room for the margin of 4096 on each side. Position only shrinks and
    // size only grows, so the check below needs one limit for each.
    const std::int64_t w = std::int64_t(rect->width) + 8192;
    const std::int64_t h = std::int64_t(rect->height) + 8192;
    if (x < INT32_MIN || y < INT32_MIN || w > INT32_MAX || h > INT32_MAX)
        return false;
    ImageRect out;
    if (!RotateRect(angle / 100.0, cx, cy, std::int32_t(x), std::int32_t(y), std::int32_t(w),
                    std::int32_t(h), &out.x, &out.y, &out.width, &out.height))
        return false;
    *rect = out;
    return true;
}

// Rich text being edited in place keeps its unrotated rectangle. The result of the rotation is not
// checked because a failure leaves r as it was, so the plain rectangle is returned.
ImageRect CBaseObject::GetImageRect(bool withRotation) const {
    ImageRect r{m_Prepared.X, m_Prepared.Y, m_Prepared.Width, m_Prepared.Height};
    if (withRotation) {
        const int angle = GetBaseEffectsParamsOrDefault().GetRotateAngle100();
        if (angle != 0 && !(IsClassId(kClassRichText) && IsTextEditedInPlace()))
            GetRotatedImageRect(angle, &r);
    }
    return r;
}

// ---- frame state -------------------------------------------------------------------------------

void CBaseObject::StepVisibility(bool parentShown) {
    // Bit 1 means shown, bit 2 hidden, and bit 4 marks the step in which that changed. The first
    // shown step gives 5 and the following ones 1; hiding gives 6 and then 2. A hidden parent
    // hides the whole branch, and UpdateShownAtCursor is then not called.
    if (parentShown && UpdateShownAtCursor()) {
        m_VisibilityState = (m_VisibilityState & 1) ? 1 : 5;
        for (CBaseObject* child : m_Children.GetObjects())
            child->StepVisibility(true);
        return;
    }
    const bool wasHidden = (m_VisibilityState & 2) != 0;
    m_VisibilityState = wasHidden ? 2 : 6;
    // The scopes are sent null only in the step that hides the object, not again in the hidden
    // steps after it.
    if (!wasHidden && IsScopeSource())
        SendToScopes(nullptr);
    for (CBaseObject* child : m_Children.GetObjects())
        child->StepVisibility(false);
}

// Relies on the state left by StepVisibility. An object that is not shown ends the walk, so its
// children are skipped whatever their own state says.
void CBaseObject::PostDrawService(void* context) {
    if (!(m_VisibilityState & 1))
        return;
    PostDrawServiceInRect(context, GetScaledRect(GetZoom()));
    for (CBaseObject* child : m_Children.GetObjects())
        child->PostDrawService(context);
}

// ---- resources ---------------------------------------------------------------------------------

bool CBaseObject::SetResource(int index, const ResourceRef& resource) {
    // The last index is the LUT slot and the only one accepted here; with another index nothing is
    // touched.
    if (index != GetResourceCount() - 1)
        return false;
    // The buffered picture goes before the new resource is checked, so a refused one drops it as
    // well.
    m_BufferedImage.Release();
    // With nowhere to keep a LUT, clearing still counts as success and setting one as failure.
    if (!m_BaseEffectsParams)
        return !resource;
    m_BaseEffectsParams->ReleaseLUTTables();
    // Null and a resource of another kind both clear the slot, but only null reports success.
    if (!resource || resource->GetKind() != IResource::kLut) {
        m_BaseEffectsParams->SetLut({});
        return !resource;
    }
    m_BaseEffectsParams->SetLut(resource);
    return true;
}

// All the slots are tried even after one fails, so false can still mean that some were set. A null
// list is a success with nothing to do.
bool CBaseObject::SetResourceInSlots(const std::vector<int>* slots, const ResourceRef& resource) {
    bool ok = true;
    if (slots)
        for (int slot : *slots)
            ok = SetResource(slot, resource) && ok;
    return ok;
}

// Compares addresses, not contents, so a clone of the resource is not found.
bool CBaseObject::HasResource(const IResource* resource, bool searchChildren) const {
    for (int i = 0; i < GetResourceCount(); ++i)
        if (GetResource(i).Get() == resource)
            return true;
    if (searchChildren)
        for (const CBaseObject* child : m_Children.GetObjects())
            if (child->HasResource(resource, true))
                return true;
    return false;
}

void CBaseObject::SetContainerRecursive(CDiagramEntityContainer* container, bool keepResources,
                                        bool markCopies) {
    // The container is set before the library is asked for, so the library found belongs to the
    // new container.
    SetParentContainer(container);
    if (!keepResources)
        if (auto library = GetResourceLibrary())
            for (int i = 0; i < GetResourceCount(); ++i) {
                ResourceRef current = GetResource(i);
                if (!current)
                    continue;
                bool added = false;
                // The library's own match is preferred; failing that, a clone is added and what
                // the library returns is used. If neither works the object keeps its present
                // resource.
                ResourceRef use = library->FindOwnResource(current.Get());
                if (!use)
                    if (ResourceRef copy = current->CloneResource())
                        use = library->AddResource(copy, &added);
                if (use && use != current) {
                    SetResource(i, use);
                    // Only a copy that the library reports as new is marked as changed; an item it
                    // already had is left alone.
                    if (markCopies && added)
                        use->SetChanged(true);
                }
            }
    ForgetFollowedObject();
    for (CBaseObject* child : m_Children.GetObjects())
        child->SetContainerRecursive(container, keepResources, markCopies);
    for (CLayerObject* layer : m_Children.GetLayers())
        layer->SetContainerRecursive(container, keepResources, markCopies);
}

// ---- look-ups ----------------------------------------------------------------------------------

int CBaseObject::GetIndexInParent() const {
    // An object without a parent and one missing from the parent's list both give -1.
    if (!m_ParentObject)
        return -1;
    const auto& list = m_ParentObject->m_Children.GetObjects();
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Climbs to the object directly below stop. If stop is null or not an ancestor the climb ends at
// the root, and a direct child of stop returns itself.
CBaseObject* CBaseObject::GetAncestorBelow(const CBaseObject* stop) {
    CBaseObject* current = this;
    while (current->m_ParentObject && current->m_ParentObject != stop)
        current = current->m_ParentObject;
    return current;
}

// Searches depth first and does not count the object as its own descendant.
bool CBaseObject::ContainsDescendant(const CBaseObject* object) const {
    for (const CBaseObject* child : m_Children.GetObjects())
        if (child == object || child->ContainsDescendant(object))
            return true;
    return false;
}

// Null and objects of another class both give an empty pointer, so the caller has a single thing
// to test.
MyMem::TRefPtr<CBaseObject> AsColorTwistEffect(CBaseObject* object) {
    return MyMem::TRefPtr<CBaseObject>::Assign(
        object && object->IsClassId(kClassColorTwist) ? object : nullptr);
}

MyMem::TRefPtr<CBaseObject> AsMovePointEffect(CBaseObject* object) {
    return MyMem::TRefPtr<CBaseObject>::Assign(
        object && object->IsClassId(kClassMovePointEffect) ? object : nullptr);
}
