/*
 * Draws a shape whose outline runs through child control points, joined by straight lines, Bezier
 * curves or splines. The points shown at the cursor are collected, cut into sub-shapes and turned
 * into samples kept in each point's m_PathPoints; BuildPath then joins these into closed polygons
 * for fill and pen. UpdateCurves must therefore run before BuildPath, which only reads the
 * samples. PrepareImage compares points, zoom and lights with the last drawing and reuses the
 * image if nothing changed. FitRectToPoints works the other way round and derives the rectangle
 * from the points.
 */
#include "objects/shapes/FreeShapeObject.h"

#include <agg_conv_bspline.h>
#include <agg_conv_stroke.h>
#include <agg_curves.h>
#include <agg_vertex_sequence.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/objectbase/StoreContext.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/shapes/ShapeColours.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::pixel::CBufferedImage;

namespace {

constexpr double kWhole = 4096.0; // one pixel in 1/4096 pixel
constexpr std::uint32_t kRedrawnImage = 4;
constexpr int kModeSpline = 3;
constexpr int kModeBezier = 4;

// Every other mode is drawn as straight lines: its sample lists are left empty and
// BuildSubShapePath goes directly from point to point.
bool IsCurveMode(int mode) {
    return mode == kModeSpline || mode == kModeBezier;
}

// Limits the value before the cast, because converting a double outside the 32-bit range is
// undefined. For example 600000 pixels * 4096 = 2457600000 becomes 2147483647.
std::int32_t ClampFixed(double v) {
    return std::int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

// One point of a sub-shape as the curve computation sees it.
struct CurveNode {
    CPointD position;
    CPointD in;  // in-handle end, relative to the point
    CPointD out; // out-handle end
    bool trackStart = false;
    int mode = 0;
    // How many points before and after its track a spline also passes through, so that the curve
    // bends towards them at its ends. Read from the first point of the track.
    int prev = 2;
    int next = 2;
    bool closed = false;
    // Not owned: this is the m_PathPoints list of the control point, which must outlive the node.
    std::vector<CPointD>* curve = nullptr;
};

void BezierSegment(const CurveNode& from, const CurveNode& to, double scale,
                   std::vector<CPointD>& curve) {
    // The start is stored by hand because the loop below keeps only line_to vertices. If an end is
    // not finite it remains the only sample, and BuildSubShapePath then draws a plain line between
    // the two points.
    curve.assign(1, from.position);
    const auto finite = [](CPointD p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    if (!finite(from.position) || !finite(to.position)) {
        return; // AGG's subdivision of a curve through NaN would not end
    }
    // A handle that is not a number lies on its point.
    const CPointD out = finite(from.out) ? from.out : CPointD{0, 0};
    const CPointD in = finite(to.in) ? to.in : CPointD{0, 0};
    agg::curve4 c;
    c.approximation_method(agg::curve_div);
    c.approximation_scale(scale);
    c.init(from.position.x, from.position.y, from.position.x + out.x, from.position.y + out.y,
           to.position.x + in.x, to.position.y + in.y, to.position.x, to.position.y);
    double x = 0;
    double y = 0;
    c.rewind(0);
    for (unsigned cmd = c.vertex(&x, &y); !agg::is_stop(cmd); cmd = c.vertex(&x, &y)) {
        if (agg::is_line_to(cmd)) {
            curve.push_back({x, y});
        }
    }
}

// The spline through consecutive entries of the wrapped coordinate array, as AGG's single-path
// transformation keeps it: coincident samples dropped, a last segment under a tenth of the one
// before it merged into that one.
std::vector<CPointD> SplineSamples(const std::vector<CPointD>& source, int samples) {
    agg::path_storage polygon;
    polygon.move_to(source[0].x, source[0].y);
    for (std::size_t i = 1; i < source.size(); ++i) {
        polygon.line_to(source[i].x, source[i].y);
    }
    agg::conv_bspline<agg::path_storage> spline(polygon);
    // The spline advances by one unit per source point, so this step gives "samples" pieces
    // between neighbours. ComputeSubShapeCurves relies on that when it cuts the result into the
    // parts of each point.
    spline.interpolation_step(1.0 / samples);
    agg::vertex_sequence<agg::vertex_dist, 6> kept;
    double x = 0;
    double y = 0;
    spline.rewind(0);
    for (unsigned cmd = spline.vertex(&x, &y); !agg::is_stop(cmd); cmd = spline.vertex(&x, &y)) {
        if (agg::is_vertex(cmd)) {
            kept.add(agg::vertex_dist(x, y));
        }
    }
    if (kept.size() > 1) {
        // add() checks a pair only when the next sample arrives, so this call checks the last
        // pair. The argument false keeps the end from being joined to the start.
        kept.close(false);
        // dist is the distance to the following sample, so size - 2 holds the last segment and
        // size - 3 the one before. With lengths 10 and 0.5 the test is 5 < 10: the sample between
        // them goes, the end point stays and the joined segment gets 10.5.
        if (kept.size() > 2 && kept[kept.size() - 2].dist * 10.0 < kept[kept.size() - 3].dist) {
            const double d = kept[kept.size() - 3].dist + kept[kept.size() - 2].dist;
            kept[kept.size() - 2] = kept[kept.size() - 1];
            kept.remove_last();
            kept[kept.size() - 2].dist = d;
        }
    }
    std::vector<CPointD> out;
    out.reserve(kept.size());
    for (unsigned i = 0; i < kept.size(); ++i) {
        out.push_back({kept[i].x, kept[i].y});
    }
    return out;
}

// Fills the curve points of one sub-shape.
void ComputeSubShapeCurves(std::vector<CurveNode>& nodes, int samples) {
    const int n = int(nodes.size());
    if (n == 0) {
        return;
    }
    // A single point has no segment. Returning here also keeps n - 2 below from becoming negative.
    if (n == 1) {
        nodes[0].curve->clear();
        return;
    }
    // P(n−2), P(n−1), P0 … P(n−1), P0, P1: point k at index k + 2.
    std::vector<CPointD> wrapped;
    wrapped.reserve(std::size_t(n) + 4);
    // With four points the array becomes P2 P3 P0 P1 P2 P3 P0 P1, so a spline can reach two
    // neighbours past either end of the list without index arithmetic that wraps.
    for (int i : {n - 2, n - 1}) {
        wrapped.push_back(nodes[std::size_t(i)].position);
    }
    for (const CurveNode& node : nodes) {
        wrapped.push_back(node.position);
    }
    for (int i : {0, 1}) {
        wrapped.push_back(nodes[std::size_t(i)].position);
    }
    const int arraySize = int(wrapped.size());
    for (int s = 0; s < n;) {
        // A track runs up to the next point that starts one, and takes its mode from its first
        // point. The point at s is not tested itself, so the first point of the list opens a track
        // whatever its flag says, and the loop moves on each time.
        int e = s + 1;
        while (e < n && !nodes[std::size_t(e)].trackStart) {
            ++e;
        }
        const int mode = nodes[std::size_t(s)].mode;
        if (mode == kModeBezier) {
            // Bezier segments have no fixed number of samples; the count only sets how finely AGG
            // subdivides, 20 giving a scale of 5.
            const double scale = samples * 0.25;
            for (int i = s; i < e; ++i) {
                CurveNode& from = nodes[std::size_t(i)];
                // Each point owns the segment to the point after it, across the border of a track
                // too. The last point leads back to the first: as a Bezier if the polygon is
                // closed, otherwise as a straight pair whose second sample BuildSubShapePath still
                // draws.
                if (i + 1 < n) {
                    BezierSegment(from, nodes[std::size_t(i) + 1], scale, *from.curve);
                } else if (nodes[0].closed) {
                    BezierSegment(from, nodes[0], scale, *from.curve);
                } else {
                    *from.curve = {from.position, nodes[0].position};
                }
            }
        } else if (mode == kModeSpline) {
            // If another track follows, its first point is included, since the last segment ends
            // there. At the end of the list the wrapped entries can supply that point instead.
            const int a = e < n ? e - s + 1 : n - s;
            const int start = s + 2;
            // The clamps keep both ends of the slice inside the array whatever the point holds.
            // start + a is at most n + 2 and the array has n + 4 entries, so the upper limit for x
            // never falls below 0.
            const int w = std::clamp(nodes[std::size_t(s)].prev, 0, start);
            const int x = std::clamp(nodes[std::size_t(s)].next, 0, arraySize - (start + a));
            const std::vector<CPointD> source(wrapped.begin() + (start - w),
                                              wrapped.begin() + (start + a + x));
            const std::vector<CPointD> out = SplineSamples(source, samples);
            for (int k = 0; k < e - s; ++k) {
                std::vector<CPointD>& curve = *nodes[std::size_t(s + k)].curve;
                curve.clear();
                // The w points taken in front of the track are skipped. With w = 2 and 10 samples,
                // point 0 gets samples 20 to 30 and point 1 gets 30 to 40; the shared sample makes
                // neighbouring pieces meet. The size test ends a piece early when the spline has
                // fewer samples.
                const std::size_t first = std::size_t(w + k) * std::size_t(samples);
                const std::size_t last = first + std::size_t(samples);
                for (std::size_t j = first; j <= last && j < out.size(); ++j) {
                    curve.push_back(out[j]);
                }
            }
        } else {
            // Clearing removes samples left from an earlier curve mode, which would otherwise
            // still count in the bounding boxes.
            for (int i = s; i < e; ++i) {
                nodes[std::size_t(i)].curve->clear();
            }
        }
        s = e;
    }
}

// The list cut before every point that starts a new sub-shape.
template <class T, class Starts>
std::vector<std::span<T>> SubShapes(std::span<T> list, Starts starts) {
    // The parts are views into the caller's list, which has to stay alive and unchanged in size
    // while they are used.
    std::vector<std::span<T>> parts;
    std::size_t begin = 0;
    // Runs one step past the end so that the last part is stored by the same code; the size is
    // tested first, so list[i] is not read there. With starts at 0 and 3 in five entries the parts
    // are 0..2 and 3..4. Entries before the first start form a part as well.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || (i > begin && starts(list[i]))) {
            if (i > begin) {
                parts.push_back(list.subspan(begin, i - begin));
            }
            begin = i;
        }
    }
    return parts;
}

// Both flags are needed. A point that only starts a track changes the line mode inside the same
// polygon.
bool StartsSubShape(const CServicePoint* p) {
    return p->m_TrackStartPoint != 0 && p->m_NewShapeStartPoint != 0;
}

} // namespace

const ObjectClass CFreeShapeObject::kClass{.id = kClassFreeShape,
                                           .setFlags = 64,
                                           .clearFlags = 0,
                                           .name = "CFreeShapeObject",
                                           .kind = {.flags = 0x1,
                                                    .nameString = 28489,
                                                    .name = "FreeShape",
                                                    .icon = 29,
                                                    .color1 = 0x8080A8,
                                                    .order = 7}};

CFreeShapeObject::CFreeShapeObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
}

CFreeShapeObject::~CFreeShapeObject() {
    m_PointSnapshot.clear();
}

bool CFreeShapeObject::IsKindOf(std::string_view className) const {
    return className == "CFreeShapeObject" || CBaseShapeObject::IsKindOf(className);
}

CFreeShapeObject* CFreeShapeObject::Clone(int flags) {
    auto* copy = new CFreeShapeObject;
    copy->Copy(this, flags);
    return copy;
}

void CFreeShapeObject::Copy(const CDiagramEntity* source, int flags) {
    CBaseShapeObject::Copy(source, flags);
    if (source != nullptr && source->IsKindOf("CFreeShapeObject")) {
        const auto* shape = static_cast<const CFreeShapeObject*>(source);
        m_ApproximationPtCount = shape->m_ApproximationPtCount;
        m_ClipBorders = shape->m_ClipBorders;
        // Unlike the two values above, the draw path is copied only for flags 0 or when bit 4 is
        // set.
        if (flags == 0 || (flags & 4) != 0) {
            m_DrawPath = shape->m_DrawPath;
        }
        RefreshCurves();
    }
}

bool CFreeShapeObject::Load(CStorageReader& storage, CLoadContext* context) {
    SetMinimumSize({-1, -1});
    CBaseShapeObject::Load(storage, context);
    // The settings lie under the rectangle's section identifier, in Save as well; the two methods
    // must keep using the same one.
    auto section = storage.OpenProperties(kRectangleSection);
    if (!section.IsPropertiesFailed()) {
        std::int32_t v = 0;
        // The spelling of this key is part of the stored format and also of the name SetProperty
        // accepts. An absent key leaves the member as it was.
        if (section.ReadInt("AproximationPtCount", &v)) {
            m_ApproximationPtCount = v;
        }
        if (section.ReadInt("DrawPath", &v)) {
            m_DrawPath = v;
        }
        if (section.ReadInt("ClipBorders", &v)) {
            m_ClipBorders = v;
        }
        LoadShapeSettings(section, context);
    }
    // Stands outside the block because the points need their curves even when the section is
    // missing.
    RefreshCurves();
    return true;
}

bool CFreeShapeObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = false;
    {
        auto section = writer.CreateProperties(kRectangleSection);
        if (section.GetResult()) {
            section.WriteInt("AproximationPtCount", m_ApproximationPtCount);
            section.WriteInt("DrawPath", m_DrawPath);
            section.WriteInt("ClipBorders", m_ClipBorders);
            ok = SaveShapeSettings(section) && section.GetResult();
        }
    }
    return CBaseShapeObject::Save(writer, context) && ok;
}

void CFreeShapeObject::SetProperty(const std::string& name, PropertyValue& value) {
    // The three names are handled here only with a 32-bit integer; a value of another type goes on
    // to the base class, as do all other names.
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        if (name == "DrawPath") {
            m_DrawPath = *number;
            return;
        }
        if (name == "ClipBorders") {
            m_ClipBorders = *number;
            return;
        }
        if (name == "AproximationPtCount") {
            m_ApproximationPtCount = *number;
            return;
        }
    }
    CBaseShapeObject::SetProperty(name, value);
}

void CFreeShapeObject::SetRect(double left, double top, double right, double bottom) {
    CBaseShapeObject::SetRect(left, top, right, bottom);
    // The samples are kept in the same coordinates as the points, so they are computed again once
    // the base class has set the rectangle.
    UpdateCurves(CollectServicePoints(), GetZoom());
}

void CFreeShapeObject::SetRectFromCRect(const RECT& rect) {
    SetRect(double(rect.left), double(rect.top), double(rect.right), double(rect.bottom));
}

void CFreeShapeObject::Select(int selected) {
    m_SelectedPoint = -1;
    CBaseShapeObject::Select(selected);
}

void CFreeShapeObject::AssignDefaultName() {
    AssignUniqueName("CFreeShapeObject");
}

void CFreeShapeObject::InvalidateCache(bool withChildren) {
    m_PointSnapshot.clear();
    // This alone makes PrepareImage draw again, even for a shape without points, where an empty
    // snapshot would show no difference. The flag stays false until BuildSubShapePath runs.
    m_CurvesValid = false;
    CBaseShapeObject::InvalidateCache(withChildren);
}

bool CFreeShapeObject::RefreshCurves() {
    UpdateCurves(CollectServicePoints(), GetZoom());
    return true;
}

void CFreeShapeObject::RebuildAroundPoint(CBaseObject* point) {
    InvalidateCache();
    // The moved point keeps its place on the canvas (through the turn) while the rectangle is
    // fitted; without one the shape is just fitted.
    auto* moved = dynamic_cast<CServicePoint*>(point);
    if (moved && moved->GetParentObject() == this)
        KeepPointInPlace(*moved);
    else
        FitRectToPoints(true);
}

void CFreeShapeObject::AddDefaultPoints() {
    static constexpr double kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    bool added = false;
    for (int i = 0; i < 4; ++i) {
        CBaseObject* object = CObjectFactory::Instance().Create(kClassControlPoint);
        auto* point = dynamic_cast<CServicePoint*>(object);
        if (point == nullptr) {
            if (object != nullptr) {
                object->Release();
            }
            return;
        }
        const double x = kCorners[i][0];
        const double y = kCorners[i][1];
        // Both corners are the same because a control point is a position without extent, given
        // here relative to the shape's rectangle.
        point->SetRelativeRect(x, y, x, y);
        point->SetCreationLinks(0, 1);
        point->SetStartAndDurationQuiet(0, GetDuration());
        if (i > 0) {
            // Only the first point keeps its track start, so the four corners form one track and
            // one polygon.
            point->m_TrackStartPoint = 0;
        }
        AddChild(point);
        point->Release();
        added = true;
    }
    if (added) {
        // Has to come before RefreshCurves, which reads the points' absolute positions.
        ApplyRelativeRects(false, true);
        RefreshCurves();
        InvalidateCache();
    }
}

// Points not shown at the cursor are left out, and the outline then joins their neighbours
// directly. The result keeps the order of the children, which is the order the outline follows;
// the pointers are borrowed.
std::vector<CServicePoint*> CFreeShapeObject::CollectServicePoints() {
    std::vector<CServicePoint*> points;
    for (CBaseObject* child : GetChildren().GetObjects()) {
        if (!child->IsClassId(kClassControlPoint)) {
            continue;
        }
        auto* point = dynamic_cast<CServicePoint*>(child);
        if (point != nullptr && point->UpdateShownAtCursor()) {
            points.push_back(point);
        }
    }
    return points;
}

std::vector<ShapePointRecord>
CFreeShapeObject::BuildPointRecords(const std::vector<CServicePoint*>& points, double zoom,
                                    CPointD origin) const {
    std::vector<ShapePointRecord> records;
    records.reserve(points.size());
    for (const CServicePoint* p : points) {
        // A record holds the position twice: in image pixels, where left 50 at zoom 2 with the
        // origin at 20 gives 80, and without zoom, from which UpdateCurvesFromRecords starts.
        const double left = p->GetLeft();
        const double top = p->GetTop();
        records.push_back({left * zoom - origin.x, top * zoom - origin.y, p->m_TrackStartPoint,
                           p->m_NewShapeStartPoint, p->m_CWStartPoint, p->m_Mode,
                           p->m_PointsNumberPrevPath, p->m_PointsNumberNextPath, left, top,
                           p->m_PointFlags, p});
    }
    return records;
}

int CFreeShapeObject::ApproximationSamples() const {
    // The stored count is left untouched and limited only on use. The lower limit of 1 keeps the
    // step 1.0 / samples from dividing by zero.
    return std::clamp(m_ApproximationPtCount, 1, kMaxApproximationPoints);
}

void CFreeShapeObject::UpdateCurves(const std::vector<CServicePoint*>& points, double /*zoom*/) {
    // The parts point into this copy, so it has to live through the loop. The zoom is not needed,
    // because the samples are computed in unzoomed coordinates.
    std::vector<CServicePoint*> list = points;
    for (std::span<CServicePoint*> part : SubShapes(
             std::span<CServicePoint*>(list), [](CServicePoint* p) { return StartsSubShape(p); })) {
        ComputeCurves(std::vector<CServicePoint*>(part.begin(), part.end()));
    }
}

void CFreeShapeObject::ComputeCurves(const std::vector<CServicePoint*>& points) {
    std::vector<CurveNode> nodes;
    nodes.reserve(points.size());
    for (CServicePoint* p : points) {
        // The red handle shapes the segment arriving at the point, the green one the segment
        // leaving it. The last entry of the node lets the computation write directly into the
        // point's own list.
        const CPHandles& cp = p->m_CP;
        nodes.push_back(
            {{p->GetLeft(), p->GetTop()},
             {cp.X(CServicePointData::RedHandle), cp.Y(CServicePointData::RedHandle)},
             {cp.X(CServicePointData::GreenHandle), cp.Y(CServicePointData::GreenHandle)},
             p->m_TrackStartPoint != 0,
             p->m_Mode,
             p->m_PointsNumberPrevPath,
             p->m_PointsNumberNextPath,
             p->IsClosedPolygon(),
             &p->m_PathPoints});
    }
    ComputeSubShapeCurves(nodes, ApproximationSamples());
}

void CFreeShapeObject::UpdateCurvesFromRecords(std::vector<ShapePointRecord>& records, double zoom,
                                               CPointD origin) {
    // The position is taken from the unzoomed values each time, so a repeated call does not zoom
    // it twice. All records are finished before the curves are computed, because the handles are
    // measured from the new x and y.
    for (ShapePointRecord& r : records) {
        if (!r.point)
            continue;
        const CPointD at =
            ComputeTrackedOffset(r.point, {r.ownLeft * zoom, r.ownTop * zoom}, origin, true);
        r.x = at.x;
        r.y = at.y;
    }
    for (std::span<const ShapePointRecord> part :
         SubShapes(std::span<const ShapePointRecord>(records), [](const ShapePointRecord& r) {
             return r.TrackStartPoint != 0 && r.NewShapeStartPoint != 0;
         }))
        ComputeCurvesFromRecords(part, zoom, origin);
}

void CFreeShapeObject::ComputeCurvesFromRecords(std::span<const ShapePointRecord> records,
                                                double zoom, CPointD origin) {
    std::vector<CurveNode> nodes;
    nodes.reserve(records.size());
    for (const ShapePointRecord& r : records) {
        // The record holds a const pointer, but the samples are written into the point itself.
        auto* p = const_cast<CServicePoint*>(r.point);
        if (!p)
            continue;
        const CPHandles& cp = p->m_CP;
        // A handle's end through the point's motion, relative to the tracked point.
        const auto handle = [&](int which) {
            const CPointD end = ComputeTrackedOffset(
                p, {(r.ownLeft + cp.X(which)) * zoom, (r.ownTop + cp.Y(which)) * zoom}, origin,
                true);
            return CPointD{end.x - r.x, end.y - r.y};
        };
        nodes.push_back({{r.x, r.y},
                         handle(CServicePointData::RedHandle),
                         handle(CServicePointData::GreenHandle),
                         r.TrackStartPoint != 0,
                         r.Mode,
                         r.PointsNumberPrevPath,
                         r.PointsNumberNextPath,
                         p->IsClosedPolygon(),
                         &p->m_PathPoints});
    }
    ComputeSubShapeCurves(nodes, ApproximationSamples());
}

void CFreeShapeObject::BuildPath(int variant, ShapePath& path,
                                 const std::vector<ShapePointRecord>& records, double zoom,
                                 CPointD origin) {
    for (std::span<const ShapePointRecord> part :
         SubShapes(std::span<const ShapePointRecord>(records), [](const ShapePointRecord& r) {
             return r.TrackStartPoint != 0 && r.NewShapeStartPoint != 0;
         })) {
        // Each sub-shape gets a path of its own, so that closing and orienting it cannot touch the
        // polygons already collected.
        ShapePath sub;
        BuildSubShapePath(variant, sub, part, zoom, origin);
        path.concat_path(sub);
    }
}

void CFreeShapeObject::BuildSubShapePath(int variant, ShapePath& path,
                                         std::span<const ShapePointRecord> records, double zoom,
                                         CPointD origin) {
    // PrepareImage reads these two values: a picture built at another zoom is drawn again.
    m_CurvesValid = true;
    m_CurveScale = zoom;
    if (records.empty()) {
        return;
    }
    const auto curveTo = [&](const ShapePointRecord& from, std::size_t firstIndex) {
        const std::vector<CPointD>& curve = from.point->m_PathPoints;
        for (std::size_t j = firstIndex; j < curve.size(); ++j) {
            const CPointD p = curve[j];
            // Variant 0 expects samples from UpdateCurves, which carry no zoom: sample 50 at zoom
            // 2 with the origin at 20 is drawn at 80, matching the records. Other variants take
            // samples that are already zoomed.
            if (variant == 0) {
                path.line_to(p.x * zoom - origin.x, p.y * zoom - origin.y);
            } else {
                path.line_to(p.x - origin.x, p.y - origin.y);
            }
        }
    };
    path.move_to(records[0].x, records[0].y);
    int mode = records[0].Mode;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const ShapePointRecord& previous = records[i - 1];
        // Fewer than three samples describe nothing more than a straight segment, or one cut short
        // by a position that is not finite, so the line to the next record takes its place.
        if (!IsCurveMode(mode) || previous.point == nullptr ||
            previous.point->m_PathPoints.size() < 3) {
            path.line_to(records[i].x, records[i].y);
        } else {
            // Starts at sample 1, since sample 0 is the position already reached.
            curveTo(previous, 1);
        }
        // Changed only after the segment into this point is drawn: that segment still belongs to
        // the track before.
        if (records[i].TrackStartPoint != 0) {
            mode = records[i].Mode;
        }
    }
    // The samples of the last point lead back to the first. Without them end_poly closes the
    // polygon with a straight line.
    if (IsCurveMode(mode) && records.back().point != nullptr) {
        curveTo(records.back(), 1);
    }
    double lx = 0;
    double ly = 0;
    if (path.total_vertices() > 0 && agg::is_vertex(path.last_vertex(&lx, &ly))) {
        path.end_poly(agg::path_flags_close);
    }
    // One polygon per sub-shape. (AGG's pass over all paths reads past the last command of a
    // polygon that keeps its orientation.)
    path.arrange_polygon_orientation(0, records[0].CWStartPoint != 0 ? agg::path_flags_cw
                                                                     : agg::path_flags_ccw);
}

void CFreeShapeObject::FitRectToPoints(bool /*notify*/) {
    // m_Fitting turns away a nested call while this one is moving the rectangle and the points.
    // With ClipBorders set the rectangle is left as it is and does not follow the points.
    if (m_ClipBorders != 0 || m_Fitting || GetContainer() == nullptr) {
        return;
    }
    std::vector<CServicePoint*> points = CollectServicePoints();
    if (points.empty()) {
        return;
    }
    m_Fitting = true;
    UpdateCurves(points, GetZoom());
    // Starts from the first point rather than from 0, so that the box does not stretch to the
    // canvas origin.
    double l = points[0]->GetRight(), r = l;
    double t = points[0]->GetBottom(), b = t;
    const auto take = [&](double x, double y) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
    };
    for (const CServicePoint* p : points) {
        take(p->GetRight(), p->GetBottom());
        // A curve can bulge beyond its points, so its samples count towards the box too.
        for (const CPointD& c : p->m_PathPoints) {
            take(c.x, c.y);
        }
    }
    // The points stay where they are while the rectangle moves over them.
    std::vector<std::pair<CBaseObject*, CRectD>> kept;
    for (CBaseObject* child : GetChildren().GetObjects()) {
        // Takes all control points, also those not shown at the cursor and therefore absent from
        // "points"; they must not move along with the rectangle either.
        if (child->IsClassId(kClassControlPoint)) {
            kept.emplace_back(child, child->GetRectF());
        }
    }
    SetRect(l, t, r, b);
    for (auto& [child, rect] : kept) {
        // The qualified call goes directly to the CDiagramEntity version and bypasses overrides of
        // SetRect in the point's class.
        child->CDiagramEntity::SetRect(rect.left, rect.top, rect.right, rect.bottom);
        UpdateMotionLinks(child);
    }
    InvalidateCache();
    m_Fitting = false;
}

void CFreeShapeObject::SetFillColor(std::uint32_t colour) {
    GetShapeSettings().BackgroundColor = colour;
}

void CFreeShapeObject::DrawPathOutline(ShapePath& path, double penWidth,
                                       ShapeRenderTarget& target) {
    agg::conv_stroke<ShapePath> stroke(path);
    stroke.width(penWidth);
    ShapeRasterizer rasterizer;
    AddShapePath(rasterizer, stroke);
    DrawOutline(rasterizer, target.buffer, target.renderer);
}

bool CFreeShapeObject::PointsChanged(const std::vector<ShapePointRecord>& records) const {
    return records != m_PointSnapshot;
}

bool CFreeShapeObject::RefreshLights(const std::vector<CServicePoint*>& points, double zoom,
                                     CPointD origin, int width, int height) {
    // Control points can act as lights as well, so they come first and the tracking points shown
    // at the cursor follow.
    std::vector<CTrackingPoint*> sources(points.begin(), points.end());
    for (CBaseObject* child : GetChildren().GetObjects()) {
        if (child->IsClassId(kClassTrackingPoint) && child->UpdateShownAtCursor()) {
            if (auto* tracking = dynamic_cast<CTrackingPoint*>(child)) {
                sources.push_back(tracking);
            }
        }
    }
    // A size of 0 is replaced by 1 to avoid a division by zero below.
    const double w = width > 0 ? double(width) : 1.0;
    const double h = height > 0 ? double(height) : 1.0;
    const bool hardLight = GetShapeSettings().PointGradient == qc::pixel::agg_ext::kPointHardLight;
    std::vector<qc::pixel::agg_ext::gradient_point> lights;
    for (CTrackingPoint* source : sources) {
        int local = 0;
        source->GetLocalCursorTime(&local);
        PointLight light;
        // A source without light at its local time is left out; the list then changes its length,
        // which the comparison below counts as a difference.
        if (!source->GetLightAt(local, &light)) {
            continue;
        }
        double weight = light.weight;
        if (hardLight && weight > 2) {
            // Weights above 2 are compressed for the hard light: 4 becomes 2 * 0.45 + 2 = 2.9. At
            // exactly 2 both forms agree, so there is no jump.
            weight = (weight - 2) * 0.45 + 2;
        }
        // Positions are fractions of the image: x 50 at zoom 2 with the origin at 20 and a width
        // of 160 gives 80 / 160 = 0.5.
        lights.push_back({float((light.x * zoom - origin.x) / w),
                          float((light.y * zoom - origin.y) / h), float(light.r), float(light.g),
                          float(light.b), float(light.a), float(weight)});
    }
    const auto same = [](const qc::pixel::agg_ext::gradient_point& a,
                         const qc::pixel::agg_ext::gradient_point& b) {
        return a.x == b.x && a.y == b.y && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a &&
               a.weight == b.weight;
    };
    // This form of std::equal also compares the lengths. Both sides have already been rounded to
    // float, so unchanged lights compare equal.
    if (std::equal(lights.begin(), lights.end(), m_PointGradientCache.begin(),
                   m_PointGradientCache.end(), same)) {
        return false;
    }
    m_PointGradientCache = std::move(lights);
    return true;
}

void CFreeShapeObject::PreparePreOwnBufferedImage() {
    PrepareImage(GetScaledRectFixed(GetZoom()));
}

void CFreeShapeObject::PrepareImage(const FixedRect& target) {
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    const std::int64_t tw = std::int64_t(target.right) - target.left;
    const std::int64_t th = std::int64_t(target.bottom) - target.top;
    // A target under one whole pixel in either direction has no picture: the image is freed and an
    // empty one is registered.
    if (tw < std::int64_t(kWhole) || th < std::int64_t(kWhole)) {
        image.Release();
        SetPreparedPicture({});
        return;
    }
    FixedRect placement = target;
    CPointD origin{target.left / kWhole, target.top / kWhole};
    const double zoom = GetZoom();
    const double pen = GetPenWidth() * zoom;
    const std::vector<CServicePoint*> points = CollectServicePoints();

    // Geometry: where the image lies and whether its drawing is out of date.
    GradientOriginShift shift;
    bool curvesBuilt = false;
    // With ClipBorders set the image covers just the target rectangle. Otherwise it covers the box
    // around points and curves, widened by the reach of the pen, which may be larger or smaller
    // than the rectangle.
    if (m_ClipBorders == 0 && !points.empty()) {
        UpdateCurves(points, zoom);
        curvesBuilt = true;
        double l = points[0]->GetLeft(), r = l;
        double t = points[0]->GetTop(), b = t;
        const auto take = [&](double x, double y) {
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            b = std::max(b, y);
        };
        for (const CServicePoint* p : points) {
            take(p->GetLeft(), p->GetTop());
            for (const CPointD& c : p->m_PathPoints) {
                take(c.x, c.y);
            }
        }
        const double extent = GetStrokeExtent(pen);
        // Near edges are rounded down and far edges up, so the rounding never cuts into the
        // drawing. With l = 10, zoom 1.5 and an extent of 2 the left edge is 13 pixels, stored as
        // 53248.
        placement = {ClampFixed(std::floor((l * zoom - extent) * kWhole)),
                     ClampFixed(std::floor((t * zoom - extent) * kWhole)),
                     ClampFixed(std::ceil((r * zoom + extent) * kWhole)),
                     ClampFixed(std::ceil((b * zoom + extent) * kWhole))};
        origin = {placement.left / kWhole, placement.top / kWhole};
        // Distance from the image's corner to the rectangle's corner, in 1/4096 pixel: 10 and 8
        // pixels give 8192. It is passed to DrawFill for brushes other than the solid one.
        shift = {true, ClampFixed(double(target.left) - placement.left),
                 ClampFixed(double(target.top) - placement.top)};
    }
    const std::int64_t pw = std::int64_t(placement.right) - placement.left;
    const std::int64_t ph = std::int64_t(placement.bottom) - placement.top;
    const int width = int(std::min<std::int64_t>(pw >> 12, INT32_MAX));
    const int height = int(std::min<std::int64_t>(ph >> 12, INT32_MAX));
    const std::vector<ShapePointRecord> records = BuildPointRecords(points, zoom, origin);
    const int brushKind = GetShapeSettings().FillBackground;
    bool redraw = false;
    // A different number of points settles the matter without comparing them. The point gradient
    // may not take this shortcut, because RefreshLights also fills the cache of lights.
    if (brushKind != kBrushPointGradient && records.size() != m_PointSnapshot.size()) {
        redraw = true;
    } else {
        if (brushKind == kBrushPointGradient) {
            // The call stands before "|| redraw" so that it cannot be skipped.
            redraw = RefreshLights(points, zoom, origin, width, height) || redraw;
        }
        redraw = PointsChanged(records) || redraw;
    }
    if (!m_CurvesValid || m_CurveScale != zoom) {
        redraw = true;
    }
    // Without this the samples could still be those of an earlier state when ClipBorders is set,
    // since the block above was not entered.
    if (redraw && !curvesBuilt) {
        UpdateCurves(points, zoom);
    }

    SetPreparedPicture(PreparedPicture{&image, placement.left, placement.top,
                                       ClampFixed(double(pw)), ClampFixed(double(ph)), 0});
    if (!redraw && ImageHoldsPicture(image)) {
        const ImageRect r = GetImageRect(true);
        // The old image is reused only if its size in whole pixels still matches the rectangle the
        // picture should fill.
        if ((r.width >> 12) == image.Width() && (r.height >> 12) == image.Height()) {
            SetPreparedPicture(PreparedPicture{&image, r.x, r.y, r.width, r.height, 0});
            return;
        }
    }
    SetPictureFlags(kRedrawnImage);
    image.Release();
    if (width < 1 || height < 1 || image.Create(width, height, 32, true) == 0) {
        QC_LOG_ERROR("Image allocation fail %s %s", "CFreeShapeObject::PreparePreOwnBufferedImage",
                     "Project\\DiagramEditor\\Objects\\FreeShapeObject");
        // An empty snapshot differs from the records of any shape that has points, so the next
        // call tries again.
        m_PointSnapshot.clear();
        return;
    }
    ++m_Redraws;
    image.SetOpaque(false);
    if (image.GetBits() == nullptr) {
        return;
    }
    const ShapeSettings& s = GetShapeSettings();
    const bool solidPen = s.Transparency == 0;
    // The ground stays transparent but takes the pen's colour, so that partly covered edge pixels
    // do not mix with another one. A black pen skips this step.
    if (solidPen && (s.ShapeColor & 0xFFFFFF) != 0) {
        image.Fill(qc::shapes::PixelAtAlphaZero(s.ShapeColor));
    }
    // One point encloses no area and has no line, so the image stays without a drawing.
    if (records.size() > 1) {
        UpdateCurves(points, zoom);
        ShapeRenderTarget canvas(image);
        const int brush = ResolvedBrushKind();
        if (brush > 0) {
            ShapePath path;
            BuildPath(0, path, records, zoom, origin);
            ShapeRasterizer rasterizer;
            AddShapePath(rasterizer, path);
            PathRasterFiller filler;
            GradientOriginShift fillShift;
            if (brush != kBrushSolid) {
                // The path keeps iteration state: stripes add it one after the other.
                filler = [&path, &image](ShapeRasterizer& r) {
                    std::lock_guard lock(image.Lock());
                    AddShapePath(r, path);
                };
                fillShift = shift;
            }
            DrawFill(brush, rasterizer, canvas.buffer, canvas.renderer, false, filler, fillShift);
        }
        // The pen is drawn after the fill so that it covers the edge of the filled area.
        if (solidPen) {
            ShapePath path;
            BuildPath(0, path, records, zoom, origin);
            DrawPathOutline(path, pen, canvas);
        }
    }
    // Stored once the drawing is done; the next call compares its records with these to decide
    // whether to draw again.
    m_PointSnapshot = records;
    // Effects change the image, so they run before it is passed on to the GPU.
    ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
}
