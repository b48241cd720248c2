// The object base's outline, selection handles, fixed-point rectangle and motion bounds.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/MovementPath.h"
#include "model/params/ParameterComplexLong.h"

namespace {

// An effect child shapes the outline just when it carries both flags and is shown at the cursor.
bool IsShownTransform(const CBaseObject* child) {
    return child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
           child->IsShownAtCursor();
}

// Points run clockwise from the top-left corner. With midpoints there are eight, and the selection
// markers pick theirs by index, so this order must not change.
void RectPoints(const CRectD& r, bool midpoints, std::vector<CPointD>* points) {
    points->clear();
    const double mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    if (midpoints)
        *points = {{r.left, r.top},     {mx, r.top},    {r.right, r.top},   {r.right, my},
                   {r.right, r.bottom}, {mx, r.bottom}, {r.left, r.bottom}, {r.left, my}};
    else
        *points = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

// Halves away from zero.
double RoundAway(double x) {
    // 2.5 becomes 3 and -2.5 becomes -3; a plain floor of x + 0.5 would turn the latter into -2.
    return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

} // namespace

// A null reference means that no child ends the walk and that the points are rebuilt from the
// rectangle.
void CBaseObject::GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                             int midpoints) const {
    GetOutlinePath(nullptr, zoom, rect, points, midpoints != 0);
}

bool CBaseObject::HasActiveTransform() const {
    if (GetRotateAngle() != 0)
        return true;
    // Asks the children to update their shown state, and stops at the first active one, so later
    // children are not updated by this call.
    for (CBaseObject* child : m_Children.GetObjects())
        if (child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
            child->UpdateShownAtCursor())
            return true;
    return false;
}

bool CBaseObject::HasTransformingAncestor() const {
    for (const CBaseObject* p = m_ParentObject; p; p = p->m_ParentObject)
        if (p->HasActiveTransform())
            return true;
    return false;
}

void CBaseObject::GetOutlinePath(const CBaseObject* reference, double zoom, const CRectD& rect,
                                 std::vector<CPointD>* points, bool midpoints) const {
    // Leaves the points untouched when nothing in the chain transforms the object. A caller that
    // passed an empty list gets it back empty and must fall back to the plain rectangle.
    if (!HasOutline(reference, zoom, rect) || HasKindFlag(kObjEffect) ||
        !(HasActiveTransform() || HasTransformingAncestor()) ||
        (IsClassId(kClassRichText) && IsTextEditedInPlace()))
        return;
    // Points handed in together with a reference are kept and transformed further; otherwise the
    // outline starts from the rectangle.
    if (!reference || points->empty())
        RectPoints(rect, midpoints, points);
    if (const double angle = GetRotateAngle(); angle != 0)
        RotatePoints(angle, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, points);
    // Begins as the unrotated rectangle and becomes the bounds of the outline after each shown
    // transform, so the next effect works on the result of the one before it. Child order
    // therefore matters.
    CRectD box = rect;
    for (const CBaseObject* child : m_Children.GetObjects()) {
        if (IsShownTransform(child)) {
            child->GetOutline(zoom, box, points, midpoints ? 1 : 0);
            GetPolygonBounds(*points, &box);
        }
        // The reference child itself is still applied; the children behind it are not.
        if (child == reference)
            break;
    }
    if (m_ParentObject)
        m_ParentObject->ApplyParentTransforms(this, zoom, m_ParentObject->GetScaledRect(zoom),
                                              points, midpoints, true);
}

// Applies the effects that come after the given child in the list, then climbs to the next parent.
// A null child applies the whole list, and a child that is not in the list applies none. A level
// without an outline ends the climb.
void CBaseObject::ApplyParentTransforms(const CBaseObject* child, double zoom, const CRectD& rect,
                                        std::vector<CPointD>* points, bool midpoints,
                                        bool recurse) const {
    if (!HasOutline(child, zoom, rect))
        return;
    // Of the containers, free shapes and polylines alone add their own rotation to the points
    // here, about the centre of their rectangle and before their later children take effect.
    if ((IsClassId(kClassFreeShape) || IsClassId(kClassPolyline)) && GetRotateAngle() != 0)
        RotatePoints(GetRotateAngle(), (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2,
                     points);
    bool after = child == nullptr;
    for (const CBaseObject* c : m_Children.GetObjects()) {
        if (!after) {
            after = c == child;
            continue;
        }
        if (IsShownTransform(c)) {
            // The rectangle stands in as the box when there are no points, because the bounds call
            // leaves it unchanged then.
            CRectD box = rect;
            GetPolygonBounds(*points, &box);
            c->GetOutline(zoom, box, points, midpoints ? 1 : 0);
        }
    }
    if (recurse && m_ParentObject)
        m_ParentObject->ApplyParentTransforms(this, zoom, m_ParentObject->GetScaledRect(zoom),
                                              points, midpoints, true);
}

void CBaseObject::RotatePoints(double angle, double cx, double cy, std::vector<CPointD>* points) {
    // Brings the angle into one turn, so -90 becomes 270. Angles within a millionth of a degree of
    // a full turn return early and leave the points exactly as they were.
    double a = std::fmod(angle, 360.0);
    if (a < 0)
        a += 360.0;
    if (a < 1e-6 || a > 359.999999)
        return;
    const double rad = a * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    // With y growing downward a positive angle turns clockwise: (10, 0) turned by 90 about the
    // origin lands on (0, 10).
    for (CPointD& p : *points) {
        const double dx = p.x - cx, dy = p.y - cy;
        p = {cx + dx * c - dy * s, cy + dx * s + dy * c};
    }
}

// An empty list returns false and keeps the caller's rectangle, which the outline code relies on.
bool CBaseObject::GetPolygonBounds(const std::vector<CPointD>& points, CRectD* rect) {
    if (points.empty())
        return false;
    // Seeded from the first point, since starting at zero would pull the origin into the bounds.
    CRectD r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const CPointD& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    *rect = r;
    return true;
}

CRectD CBaseObject::GetSelectionMarkerRect(int hitCode, const RECT& rect, double zoom) const {
    std::vector<CPointD> outline;
    const CRectD r{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    // The outline uses the object's own zoom; the zoom argument scales just the large rotation
    // markers. Without eight points, as for an untransformed object, the base class places the
    // marker.
    GetOutline(GetZoom(), r, &outline, 1);
    if (outline.size() != 8)
        return CDiagramEntity::GetSelectionMarkerRect(hitCode, rect, zoom);
    const SIZE size = GetSelectionMarkerSize();
    const double w = size.cx, h = size.cy;
    // These are half sizes, measured from the marker's centre.
    double smallX = w / 2, smallY = h / 2, largeX = w * zoom, largeY = h * zoom;
    if (HasKindFlag(kObjHoldsChildren) && !HasKindFlag(kObjEffect) && !HasKindFlag(kObjPoint)) {
        const auto dist = [](const CPointD& a, const CPointD& b) {
            return std::hypot(a.x - b.x, a.y - b.y);
        };
        double t = 0;
        if (HasKindFlag(kObjRectangle)) {
            // The shortest gap between neighbouring points, including the one from the last back
            // to the first. Other shapes use the distance between the top-left and bottom-right
            // points.
            t = dist(outline[7], outline[0]);
            for (std::size_t i = 0; i + 1 < outline.size(); ++i)
                t = std::min(t, dist(outline[i], outline[i + 1]));
        } else {
            t = dist(outline[0], outline[4]);
        }
        // Markers shrink on small objects so that they do not cover one another. With a width of 8
        // and a gap of 12, the small half size is 3 instead of 4. At the limit of 16 the formula
        // gives 4 again, so there is no jump.
        if (t < 2 * w) {
            smallX = smallY = std::max(2.0, t / 4);
            largeX = largeY = std::max(2.0, t / 2) * zoom;
        }
    }
    // Outline order: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
    static constexpr int kPointOfCode[8] = {0, 1, 2, 6, 5, 4, 7, 3};
    int code = hitCode;
    bool large = false;
    // Rotation codes lie 10 above the resize codes of the same position, so both share one table.
    // A code outside the range gives an empty rectangle.
    if (code >= HitRotateTopLeft && code <= HitRotateRight) {
        code -= 10;
        large = true;
    }
    if (code < HitTopLeft || code > HitRight)
        return {};
    const CPointD p = outline[kPointOfCode[code - HitTopLeft]];
    const double hx = large ? largeX : smallX, hy = large ? largeY : smallY;
    return {p.x - hx, p.y - hy, p.x + hx, p.y + hy};
}

FixedRect CBaseObject::GetScaledRectFixed(double factor) const {
    const CRectD r = GetRectF();
    // The size is rounded to whole units while the origin keeps its fraction, so an object does
    // not change size as it moves. A width of 10.5 at factor 1 becomes 11, stored as 45056.
    const double width = RoundAway((r.right - r.left) * factor + 1e-7);
    const double height = RoundAway((r.bottom - r.top) * factor + 1e-7);
    // Approximates a floor for negative values: -0.5 becomes -1, and -2 stays -2.
    const auto origin = [](double v) {
        return static_cast<std::int32_t>(v >= 0 ? std::trunc(v) : std::trunc(v - 0.999));
    };
    const std::int32_t x0 = origin((r.left * factor + 1e-7) * 4096);
    const std::int32_t y0 = origin((r.top * factor + 1e-7) * 4096);
    return {x0, y0, x0 + static_cast<std::int32_t>(width * 4096),
            y0 + static_cast<std::int32_t>(height * 4096)};
}

namespace {
// The first visible trajectory in child order wins; later ones are ignored.
const CBaseObject* VisibleTrajectory(const CLayersCollection& children) {
    for (const CBaseObject* c : children.GetObjects())
        if (c->IsClassId(kClassMoveEffectEx) && c->CDiagramEntity::IsVisible())
            return c;
    return nullptr;
}
} // namespace

// The centre is set to the middle of the rectangle first, so the output is usable even when the
// result is false.
bool CBaseObject::GetCenterAlongPath(std::int64_t time, CPointD* center) const {
    const CRectD r = GetRectF();
    *center = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!GetContainer())
        return false;
    const CBaseObject* trajectory = VisibleTrajectory(m_Children);
    if (!trajectory)
        return false;
    const std::int64_t s = GetAbsoluteStartTime();
    const std::int64_t n = GetAbsoluteEndTime(s) - s;
    const std::int64_t k = time - s;
    const CBaseParameter* remap = trajectory->FindParameter("TimeRemapping");
    bool produced = false;
    // Times before the start or past the end are held to the ends of the path, and without a
    // remapping parameter the frame is used as it is.
    if (k < 0 || k >= n || !remap) {
        produced =
            GetPathPositionAtFrame(trajectory, static_cast<int>(std::clamp<std::int64_t>(k, 0, n)),
                                   &center->x, &center->y);
    } else {
        int first = 0, last = 0, minimum = 0, maximum = 0;
        GetStartEndIntValues(remap, &first, &last);
        const bool ranged = remap->GetIntRange(&minimum, &maximum);
        const int mode = remap->GetChangingMode();
        // A remapping that runs over its full range, with no extra key points in mode 2, changes
        // nothing, so the exact per-frame position is used instead of an interpolated time.
        const bool identity = (mode == 1 || mode == 2) && ranged && first == minimum &&
                              last == maximum && (mode != 2 || remap->GetKeyPointCount() == 2);
        if (identity) {
            produced =
                GetPathPositionAtFrame(trajectory, static_cast<int>(k), &center->x, &center->y);
        } else {
            const double p = GetLongParamValueAt(remap, static_cast<int>(k), static_cast<int>(n)) /
                             std::max(1, remap->GetDivider());
            // The remapped value is a percentage of the last frame index: 50 with 101 frames gives
            // time 50.
            const double t = std::clamp(p * double(n - 1) / 100.0, 0.0, double(n));
            produced = GetPathPositionAtTime(trajectory, t, &center->x, &center->y);
        }
    }
    return produced;
}

bool CBaseObject::GetBoundsWithMotion(std::int64_t time, CRectD* rect) const {
    *rect = GetRectF();
    IObjectsContainer* container = GetContainer();
    if (container && container->IsTrackingMode())
        if (const auto* path = dynamic_cast<const IMoveEffectPath*>(VisibleTrajectory(m_Children)))
            if (!path->GetFrameRecords().empty()) {
                const auto& records = path->GetFrameRecords();
                // Times outside the recording use the first or last record. The list is known to
                // be non-empty here, so the upper limit is not negative.
                const auto index = static_cast<std::size_t>(std::clamp<std::int64_t>(
                    time - GetAbsoluteStartTime(), 0, std::int64_t(records.size()) - 1));
                const PathFrameRecord& record = records[index];
                std::vector<CPointD> points{record.First, record.Last};
                points.insert(points.end(), record.Intermediate.begin(), record.Intermediate.end());
                GetPolygonBounds(points, rect);
                return true;
            }
    CPointD center;
    // On failure the rectangle still holds the object's resting position, set at the start.
    if (!GetCenterAlongPath(time, &center))
        return false;
    // Removes tiny arithmetic errors from the size, so 99.99999999999 becomes 100, while real
    // fractions are kept.
    const auto snap = [](double v) {
        const double n = std::nearbyint(v);
        return std::fabs(v - n) <= 1e-10 ? n : v;
    };
    const double w = snap(rect->right - rect->left), h = snap(rect->bottom - rect->top);
    *rect = {center.x - w / 2, center.y - h / 2, center.x + w / 2, center.y + h / 2};
    return true;
}

// Returns 0 with the outputs untouched when there is no map data or no points, and otherwise 1 or
// 2 with a position written.
int CBaseObject::GetMapPosition(std::int64_t time, const CBaseObject* effect, double* x,
                                double* y) const {
    const auto* map = dynamic_cast<const IMovementMap*>(effect);
    const MovementMapData* data = map ? map->GetMapData() : nullptr;
    if (!data)
        return 0;
    // The parameters are scaled integers: a speed of 10000 and a scale of 100000 both mean 1.
    double speed = map->GetSpeedParameter() / 10000.0;
    double sx = map->GetScaleXParameter() / 100000.0, sy = map->GetScaleYParameter() / 100000.0;
    IObjectsContainer* container = GetContainer();
    if (const CBaseObject* tracked =
            container ? container->FindObjectByID(map->GetTrackedObjectId()) : nullptr) {
        const CRectD r = tracked->GetSourcePictureRect();
        const double rw = r.right - r.left, rh = r.bottom - r.top;
        // A tracked object replaces scale and speed by its own. When the data has no frame width
        // or height, that axis falls back to a scale of 1.
        sx = rw / (data->FrameWidth > 0 ? data->FrameWidth : rw);
        sy = rh / (data->FrameHeight > 0 ? data->FrameHeight : rh);
        speed = tracked->GetPlaybackSpeed();
    }
    (void)map->GetMapScale(&sx, &sy, &speed);
    const IProject* project = GetProject();
    const double projectRate =
        project && project->GetFrameRate() > 0 ? project->GetFrameRate() : data->FrameRate;
    // Converts elapsed project frames into recorded samples. Thirty frames at speed 1 with data at
    // 25 and a project at 50 give 15.0001, which truncates to 15; the small addition keeps a
    // result just under 15 from dropping to 14.
    const double f =
        double(time - effect->GetStartTime()) * speed * data->FrameRate / projectRate + 0.0001;
    const auto count = static_cast<std::int64_t>(data->Points.size());
    if (count < 1)
        return 0;
    const std::int64_t i =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::trunc(f)), 0, count - 1);
    const MovementMapPoint& p = data->Points[static_cast<std::size_t>(i)];
    // Offsets are taken from the first sample, so the movement starts exactly at the base point
    // whatever coordinates were recorded.
    const double dx = (p.X - data->Points[0].X) * sx, dy = (p.Y - data->Points[0].Y) * sy;
    const CPointD base = map->GetBasePoint();
    const double sign = map->GetInvert() ? -1.0 : 1.0;
    *x = base.x + sign * dx;
    *y = base.y + sign * dy;
    // With 10 samples, position 10 has run out although the index is held at 9. In mode 2 this, or
    // a sample marked as not found, gives the result 2.
    const bool ranOut = std::trunc(f) > double(count - 1);
    return data->Mode == 2 && (!p.Found || ranOut) ? 2 : 1;
}
