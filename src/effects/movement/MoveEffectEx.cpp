/*
 * Moves an object along a path made of child points, and can turn the object to face its direction
 * of travel. RelinkPathPoints ties each point to the key point before it; CollectPathPoints
 * depends on those ties to list the path in order, and RebuildPath turns that list into curve
 * vertices, segment frames and speeds kept in the points. Direction, hit tests and canvas drawing
 * then read these results, so a change to the points needs relinking first and rebuilding second.
 * In tracking mode the effect also holds per-frame records, which are saved, loaded and drawn as a
 * coloured trail.
 */
#include "effects/movement/MoveEffectEx.h"
#include "effects/movement/MoveEffect.h"
#include "effects/movement/MoveMapEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParamDeclaration.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/gfx/Canvas.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::effects {

namespace {

using namespace qc::params;

// DrawRotation accepts exactly these three values and falls back to 2 for others, so a new choice
// has to be added there as well.
constexpr ParamChoice kRotationModes[] = {ChoiceId(26072, 1), ChoiceId(26073, 2),
                                          ChoiceId(26074, 4)};
// clang-format off
constexpr ParamDeclaration kMovement[] = {
    Category("MovementSettings").Texts(26920, "Movement effect settings"),
    Keyed("TimeRemapping", 0).Range(0, 1000000).Texts(26924, "Time remapping").Divider(10000)
        .Edit(7).Flags(128),
    KeyedSwitch("ScaleDuration", false).Texts(26062, "Lock to parent duration"),
    Keyed("NumberOfPoints", 16).Range(3, 100).Texts(26921, "Number of points").Edit(5).Flags(4),
    KeyedSwitch("RotateObject", false).Texts(26922, "Rotate object"),
    KeyedReal("Angles", 0.0).Range(0, 360).Texts(26611, "Rotate angles").ShownDivider(10)
        .DividerRatio(100, 0.1).Edit(7),
    Choice("Mode", 2).Texts(26612, "Mode").Choices(kRotationModes),
    KeyedSwitch("CalcMode", false).Caption("Precision mode"),
};
// clang-format on
const ParamDeclaration& kTimeRemapping = RowOf(kMovement, "TimeRemapping");
const ParamDeclaration& kScaleDuration = RowOf(kMovement, "ScaleDuration");
const ParamDeclaration& kNumberOfPoints = RowOf(kMovement, "NumberOfPoints");
const ParamDeclaration& kRotateObject = RowOf(kMovement, "RotateObject");
const ParamDeclaration& kAngles = RowOf(kMovement, "Angles");
const ParamDeclaration& kMode = RowOf(kMovement, "Mode");
const ParamDeclaration& kCalcMode = RowOf(kMovement, "CalcMode");

// The first key of a row's parameter as an integer (a switch gives 0 or 1).
std::int32_t IntAt0(const CBaseObject& o, const ParamDeclaration& row, std::int32_t missing) {
    // A parameter that is not declared, or that yields neither an integer nor a switch, gives the
    // caller's fallback.
    const CBaseParameter* p = o.Declared(row);
    if (!p)
        return missing;
    std::int32_t v = missing;
    try {
        p->GetKeyValue(0, &v);
    } catch (...) {
        // GetKeyValue throws when the integer read does not suit the parameter, so the same key is
        // tried again as a bool.
        bool b = false;
        try {
            p->GetKeyValue(0, &b);
            v = b ? 1 : 0;
        } catch (...) {
            return missing;
        }
    }
    return v;
}

double Distance(CPointD a, CPointD b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool Finite(CPointD p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Inserts by start time: before the first entry with a larger start; on a tie a non-key point
// goes before the key points already there.
void InsertByStart(std::vector<CMovePointEffect*>& list, CMovePointEffect* p) {
    // Entries of the same kind with equal starts keep the order in which they were inserted. A key
    // point passes a non-key point with the same start, so the tie comes out the same way
    // whichever of the two is inserted first.
    auto at = list.begin();
    for (; at != list.end(); ++at) {
        if ((*at)->GetStartTime() > p->GetStartTime())
            break;
        if ((*at)->GetStartTime() == p->GetStartTime() && !p->IsKeyPoint() && (*at)->IsKeyPoint())
            break;
    }
    list.insert(at, p);
}

// A natural cubic spline through the values (parameter: the index), sampled at step 1/n.
std::vector<double> SplineSamples(const std::vector<double>& y, int n) {
    const std::size_t m = y.size();
    std::vector<double> out;
    if (m < 2)
        return y;
    // Solves the tridiagonal system for the second derivatives, which are zero at both ends. The
    // forward sweep keeps its elimination factors in `second`, and the backward loop replaces them
    // with the result. For the values 0, 1, 0 the middle derivative becomes -3, and the curve
    // halfway to the peak is 0.5 + 0.375 * 3 / 6 = 0.6875.
    std::vector<double> second(m, 0.0), u(m, 0.0);
    for (std::size_t i = 1; i + 1 < m; ++i) {
        const double p = 0.5 * second[i - 1] + 2.0;
        second[i] = -0.5 / p;
        u[i] = (3.0 * (y[i + 1] - 2 * y[i] + y[i - 1]) - 0.5 * u[i - 1]) / p;
    }
    second[m - 1] = 0;
    for (std::size_t k = m - 1; k-- > 0;)
        second[k] = second[k] * second[k + 1] + u[k];
    for (std::size_t i = 0; i + 1 < m; ++i)
        for (int s = 0; s < n; ++s) {
            const double b = double(s) / n, a = 1 - b;
            out.push_back(a * y[i] + b * y[i + 1] +
                          ((a * a * a - a) * second[i] + (b * b * b - b) * second[i + 1]) / 6.0);
        }
    // The loop stops at (n-1)/n of the last interval, so the final value is added once here. The
    // result has (m-1)*n + 1 samples and value i sits at index i*n, which BuildPointPaths relies
    // on to find a point's first sample.
    out.push_back(y[m - 1]);
    return out;
}

// A cubic Bezier curve flattened by subdivision until each piece is within `tolerance`.
void FlattenBezier(CPointD p0, CPointD p1, CPointD p2, CPointD p3, double tolerance, int depth,
                   std::vector<CPointD>& out) {
    // Each cross product is a control point's distance from the chord times the chord's length.
    // Comparing squares against the squared chord therefore tests the distance without a root or a
    // division.
    const double d1 = std::fabs((p1.x - p3.x) * (p3.y - p0.y) - (p1.y - p3.y) * (p3.x - p0.x));
    const double d2 = std::fabs((p2.x - p3.x) * (p3.y - p0.y) - (p2.y - p3.y) * (p3.x - p0.x));
    const double chord = Distance(p0, p3);
    // The depth limit ends the recursion for curves that do not flatten, at no more than 65536
    // pieces. Only the end of a piece is output, so the caller has to add the curve's start
    // itself.
    if (depth >= 16 || (d1 + d2) * (d1 + d2) <= tolerance * tolerance * chord * chord) {
        out.push_back(p3);
        return;
    }
    const auto mid = [](CPointD a, CPointD b) { return CPointD{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    // Halves the curve at its middle parameter: `m` lies on the curve and is the end of the first
    // half and the start of the second. The halves are handled in that order to keep the vertices
    // in the direction of travel.
    const CPointD a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
    const CPointD ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    FlattenBezier(p0, a, ab, m, tolerance, depth + 1, out);
    FlattenBezier(m, bc, c, p3, tolerance, depth + 1, out);
}

bool WriteBytes(CStorageWriter& writer, const char* name, const void* data, std::size_t size) {
    CStorageStream stream = writer.CreateStream(name);
    if (stream.IsFailed())
        return false;
    ULONG written = 0;
    // Success needs the stream sized, the write accepted and the full byte count reported; a short
    // write counts as failure. The stream is closed either way.
    const bool ok = stream.SetHeldStreamSize(size) >= 0 &&
                    stream.StreamWrite(data, ULONG(size), &written) >= 0 && written == size;
    stream.Close();
    return ok;
}

bool ReadBytes(CStorageReader& storage, const char* name, std::size_t size,
               std::vector<std::uint8_t>* out) {
    CStorageStream stream = storage.OpenStream(name);
    // A stream shorter than the caller expects is refused before any memory is taken for it, while
    // surplus bytes at its end are ignored.
    if (stream.IsFailed() || stream.GetHeldStreamSize() < size)
        return false;
    out->assign(size, 0);
    return size == 0 || stream.ReadHeldStreamBytes(out->data(), size) >= 0;
}

} // namespace

const ObjectClass CMoveEffectEx::kClass{.id = kClassMoveEffectEx,
                                        .setFlags = 0x5001 | 0x10000,
                                        .clearFlags = 0x20,
                                        .name = "CMoveEffectEx",
                                        .kind = {.flags = 0x6,
                                                 .nameString = 26929,
                                                 .name = "Movement",
                                                 .icon = 26,
                                                 .color1 = 0xDCDCDC,
                                                 .order = 31}};

CMoveEffectEx::CMoveEffectEx() : m_Kernel(std::make_unique<qc::pixel::EffectKernelParams>()) {
    InitClass(kClass);
    SetMinimumSize({-1, -1});
    (void)DeclareParameters(kMovement);
    // The parameters must be declared before this lookup. With the row's divider of 10000 the end
    // value 1000000 reads as 100, which the angle calculation treats as a percentage of the
    // effect's length.
    SetStartEndValues(Declared(kTimeRemapping), 0, 1000000);
}

int CMoveEffectEx::NumberOfPoints() const {
    // Kept at 1 or more because the count is a divisor, both in the spline's step and in the
    // Bezier tolerance.
    return std::max(1, IntAt0(*this, kNumberOfPoints, 20));
}
bool CMoveEffectEx::IsPrecisionMode() const {
    return IntAt0(*this, kCalcMode, 0) != 0;
}
bool CMoveEffectEx::IsLockedToParentDuration() const {
    return IntAt0(*this, kScaleDuration, 0) != 0;
}
bool CMoveEffectEx::IsRotating() const {
    return IntAt0(*this, kRotateObject, 0) != 0;
}
CMoveEffectEx::~CMoveEffectEx() {
    if (m_Kernel)
        qc::pixel::DeletePrivateSettings(*m_Kernel);
}

// This sets just the switch. No point moves until RescalePathTiming is called with a change of
// duration.
void CMoveEffectEx::SetLockToParentDuration(bool on) {
    if (CBaseParameter* p = Declared(kScaleDuration))
        p->SetKeyValue(0, on);
}

// Without a container the answer is false, so the effect must already be in its container when
// Save or Load runs, or the tracking records are passed over.
bool CMoveEffectEx::InTrackingMode() const {
    const IObjectsContainer* c = GetContainer();
    return c && c->IsTrackingMode();
}

// ---- order ----

std::vector<CMovePointEffect*> CMoveEffectEx::SortPathPoints(bool visibleOnly,
                                                             bool dropLeading) const {
    std::vector<CMovePointEffect*> all;
    for (CBaseObject* c : GetChildren().GetObjects())
        if (c->IsClassId(kClassMovePointEffect))
            if (auto* p = dynamic_cast<CMovePointEffect*>(c))
                if (!visibleOnly || p->CDiagramEntity::IsVisible())
                    InsertByStart(all, p);
    // Non-key points ahead of the first key point belong to no span; a caller that wants a path
    // beginning with a key point has them removed here.
    if (dropLeading)
        while (!all.empty() && !all.front()->IsKeyPoint())
            all.erase(all.begin());
    return all;
}

std::vector<CMovePointEffect*> CMoveEffectEx::CollectPathPoints(bool visibleOnly) const {
    // Keys and other points are sorted separately and then joined through m_Owner, not through
    // time. A point without an owner is left out, and with visibleOnly a hidden key point takes
    // its whole group with it. The first entry of a non-empty result is thus a key point, which
    // the span loops count on.
    std::vector<CMovePointEffect*> keys, others;
    for (CBaseObject* c : GetChildren().GetObjects())
        if (c->IsClassId(kClassMovePointEffect))
            if (auto* p = dynamic_cast<CMovePointEffect*>(c))
                if (!visibleOnly || p->CDiagramEntity::IsVisible())
                    InsertByStart(p->IsKeyPoint() ? keys : others, p);
    std::vector<CMovePointEffect*> result;
    for (CMovePointEffect* k : keys) {
        result.push_back(k);
        for (CMovePointEffect* o : others)
            if (o->m_Owner == k)
                result.push_back(o);
    }
    return result;
}

void CMoveEffectEx::RelinkPathPoints() {
    // Hidden points are included in the walk, so visibility does not affect ownership. Points
    // before the first key point get a null owner.
    CMovePointEffect* owner = nullptr;
    for (CMovePointEffect* p : SortPathPoints(false, false)) {
        if (p->IsKeyPoint())
            owner = p;
        p->m_Owner = owner;
    }
}

// ---- vertex lists ----

void CMoveEffectEx::BuildPointPaths(const std::vector<CMovePointEffect*>& all) {
    // Old vertices go first, also from points that are filtered out below. Points in a span that
    // is neither spline nor Bezier keep an empty list, and the readers then treat the segment as a
    // straight line.
    for (CMovePointEffect* p : all)
        p->ClearPath();
    // Points with coordinates that are not numbers take no part in the path.
    std::vector<CMovePointEffect*> points;
    for (CMovePointEffect* p : all)
        if (Finite(p->Position()))
            points.push_back(p);
    const std::size_t n = points.size();
    if (n < 2)
        return;
    const int samples = NumberOfPoints();
    // The ring: P(n-2), P(n-1), P0 .. P(n-1), P0, P1.
    std::vector<CPointD> ring;
    // Wrapping the points round gives a spline neighbours beyond both ends of the path. With three
    // points the ring is P1, P2, P0, P1, P2, P0, P1, so point i is found at ring index i + 2.
    ring.push_back(points[(n + n - 2) % n]->Position());
    ring.push_back(points[n - 1]->Position());
    for (CMovePointEffect* p : points)
        ring.push_back(p->Position());
    ring.push_back(points[0]->Position());
    ring.push_back(points[1 % n]->Position());

    std::size_t i = 0;
    while (i < n) {
        CMovePointEffect* key = points[i];
        std::size_t end = i + 1; // one past the span's last own point
        while (end < n && !points[end]->IsKeyPoint())
            ++end;
        const int mode = key->GetMode();
        if (mode == kMoveSpline) {
            // A spline span runs up to and including the next key point, so that neighbouring
            // spans meet; the last span stops at the final point.
            const std::size_t last = std::min(end, n - 1); // the next key point or the end
            const std::size_t ringKey = i + 2;
            // The extra neighbours on both sides bend the curve near the span's ends. Clamping
            // keeps the first index from falling below 0 and the last one inside the ring.
            const std::size_t before = std::min<std::size_t>(key->GetPrevPathPoints(), ringKey);
            const std::size_t ringLast = last + 2;
            const std::size_t after =
                std::min<std::size_t>(key->GetNextPathPoints(), ring.size() - 1 - ringLast);
            std::vector<double> xs, ys;
            for (std::size_t r = ringKey - before; r <= ringLast + after; ++r) {
                xs.push_back(ring[r].x);
                ys.push_back(ring[r].y);
            }
            const auto sx = SplineSamples(xs, samples), sy = SplineSamples(ys, samples);
            // Samples that belong to the neighbours before the key point are skipped: with 16
            // samples per interval and one such neighbour, the key point's own curve starts at
            // index 16.
            std::size_t at = before * samples;
            for (std::size_t j = i; j < last && j < n; ++j) {
                auto& path = points[j]->m_Path;
                // The bound is inclusive, so a point's last vertex equals the next point's first
                // and the drawn path has no gap.
                for (int s = 0; s <= samples && at + s < sx.size(); ++s)
                    path.push_back({0, sx[at + s], sy[at + s]});
                at += samples;
                points[j]->ComputePathLengths();
            }
        } else if (mode == kMoveBezier) {
            for (std::size_t j = i; j < end && j + 1 < n; ++j) {
                CMovePointEffect* a = points[j];
                CMovePointEffect* b = points[j + 1];
                const CPointD pa = a->Position(), pb = b->Position();
                // Handles are offsets from their point: the curve leaves `a` along its second
                // handle and reaches `b` along the first handle of `b`. An offset that is not a
                // finite number is replaced by the point itself, as if the handle had no length.
                CPointD c1{pa.x + a->SecondHandle().x, pa.y + a->SecondHandle().y};
                CPointD c2{pb.x + b->FirstHandle().x, pb.y + b->FirstHandle().y};
                if (!Finite(c1))
                    c1 = pa;
                if (!Finite(c2))
                    c2 = pb;
                std::vector<CPointD> curve;
                // The tolerance is 4 / samples, so 16 points allow a deviation of 0.25 and 100
                // points one of 0.04.
                FlattenBezier(pa, c1, c2, pb, 1.0 / (samples * 0.25), 0, curve);
                a->m_Path.push_back({0, pa.x, pa.y});
                for (const CPointD& v : curve)
                    a->m_Path.push_back({0, v.x, v.y});
                a->ComputePathLengths();
            }
        }
        i = end;
    }
}

void CMoveEffectEx::SetRect(double left, double top, double right, double bottom) {
    CBaseEffect::SetRect(left, top, right, bottom);
    // The vertex lists are made anew from the current positions; start times and segment frames
    // stay as the last RebuildPath left them.
    BuildPointPaths(CollectPathPoints(true));
}

// ---- timing ----

bool CMoveEffectEx::RebuildPath(int notify) {
    std::vector<CMovePointEffect*> points;
    for (CMovePointEffect* p : CollectPathPoints(true))
        if (Finite(p->Position()))
            points.push_back(p);
    // Curve lengths come out of this step and are needed for the segment lengths below, so it has
    // to run before the timing.
    BuildPointPaths(points);
    const std::size_t n = points.size();
    // The span totals below are built by adding up, so values from an earlier run must be cleared
    // first.
    for (CMovePointEffect* p : points) {
        p->m_SegmentLength = 0;
        p->m_SegmentFrames = 0;
        p->m_SpanSegments = 0;
        p->m_SpanLength = 0;
        p->m_SpanFrames = 0;
        p->m_SpanDelay = 0;
        p->m_AccelerationStep = p->m_StartSpeed = p->m_EndSpeed = p->m_SegmentAcceleration = 0;
    }
    bool moved = false;
    if (n >= 2) {
        // Spans.
        CMovePointEffect* key = points[0];
        for (std::size_t i = 1; i < n; ++i) {
            CMovePointEffect* a = points[i - 1];
            CMovePointEffect* b = points[i];
            const int mode = key->GetMode();
            a->m_SegmentLength = (mode == kMoveSpline || mode == kMoveBezier)
                                     ? a->m_PathLength
                                     : Distance(a->Position(), b->Position());
            b->m_SegmentLength = 0;
            // A segment is credited to the key point that opens its span, and `key` moves on only
            // afterwards. The segment that ends at the next key point therefore still belongs to
            // the old span.
            key->m_SpanLength += a->m_SegmentLength;
            key->m_SpanDelay += a->GetDelay();
            key->m_SpanSegments += 1;
            // The span's moving time is what remains after its delays: key points at frames 0 and
            // 100 with 10 frames of delay between them leave 90. A negative value means that the
            // delays do not fit, and the next loop deals with it.
            if (b->IsKeyPoint() || i == n - 1)
                key->m_SpanFrames = b->GetStartTime() - key->GetStartTime() - key->m_SpanDelay;
            if (b->IsKeyPoint())
                key = b;
        }
        // Delays longer than their span are shortened from the last point backwards.
        for (std::size_t k = n; k-- > 0;) {
            CMovePointEffect* p = points[k];
            CMovePointEffect* owner = p->m_Owner ? p->m_Owner : points[0];
            // Take a key point with delay 12 and an inner point with delay 18, 20 frames before
            // the next key point: the span starts at -10, the inner delay drops to 8 and the span
            // reaches 0, so the key point's own delay is left alone.
            if (owner->m_SpanFrames < 0) {
                const int r = std::min(-owner->m_SpanFrames, p->GetDelay());
                p->SetDelay(p->GetDelay() - r);
                owner->m_SpanDelay -= r;
                owner->m_SpanFrames += r;
            }
        }
        // The frames of each span over its segments.
        double s = 0, d = 0;
        // From here `s` is the moving time already given out in the span and `d` the distance up
        // to the end of the current segment. Both restart at each key point.
        key = points[0];
        for (std::size_t i = 0; i < n; ++i) {
            CMovePointEffect* a = points[i];
            if (a->IsKeyPoint() && i > 0) {
                key = a;
                s = d = 0;
            } else if (i == 0) {
                s = d = 0;
            }
            const double length = a->m_SegmentLength;
            d += length;
            const int frames = key->m_SpanFrames;
            const double total = key->m_SpanLength;
            if (key->m_SpanSegments > 1 || key->IsAccelerated()) {
                // An empty span or one without length gets no frames, which also keeps the
                // divisions below from dividing by zero.
                if (frames <= 0 || total <= 0) {
                    a->m_SegmentFrames = 0;
                } else if (!key->IsAccelerated()) {
                    // At constant speed the time follows the length: segments of 30 and 70 over 50
                    // frames get 15 and 35.
                    a->m_SegmentFrames = int(std::lround(length / total * frames));
                } else {
                    const double g = key->AccelerationRatio();
                    // The ratio g is the starting speed over the average speed. Solving for the
                    // time at which distance d is reached gives a quadratic with the roots t1 and
                    // t2. With g = 0 and 40 frames, a quarter of the distance gives h = 1 and t1 =
                    // 20, half the time. The formula divides by 1 - g and so needs a ratio other
                    // than 1.
                    const double h = std::sqrt(std::max(0.0, d / total * 4 * (1 - g) + g * g));
                    const double t1 = (h - g) * frames / (2 * (1 - g));
                    const double t2 = (-g - h) * frames / (2 * (1 - g));
                    // The root that falls inside the span is taken, and the time used by earlier
                    // segments is subtracted to leave this segment's share.
                    const double v =
                        (t1 >= 0 && t1 <= frames) ? std::max(0.0, t1 - s) : std::max(0.0, t2 - s);
                    a->m_SegmentFrames = int(std::lround(v));
                    // The unrounded value is added, so rounding one segment does not shift those
                    // after it.
                    s += v;
                }
            } else {
                // A single segment at constant speed takes its time straight from the two start
                // times; the last point has nothing to travel to and gets 0.
                a->m_SegmentFrames =
                    i + 1 < n ? points[i + 1]->GetStartTime() - a->GetDelay() - a->GetStartTime()
                              : 0;
                s += a->m_SegmentFrames;
            }
        }
        // Start times of the points inside a span.
        int c = points[0]->GetStartTime();
        // `c` is the running time at which the next point is due: a start at 0 with 15 frames of
        // travel and a delay of 5 puts the next point at 20. Key points and the path's last point
        // keep their own starts.
        key = points[0];
        for (std::size_t i = 0; i < n; ++i) {
            CMovePointEffect* p = points[i];
            if (p->IsKeyPoint())
                key = p;
            else if (i + 1 < n && key->m_SpanSegments > 1 && p->GetStartTime() != c) {
                // While points are being appended, an inner point that would start at or beyond
                // the effect's end is placed on the end with no duration.
                if (m_Appending && c >= GetDuration()) {
                    p->SetStartAndDurationQuiet(GetDuration(), 0);
                    p->m_SegmentFrames = 0;
                    c = GetDuration();
                } else {
                    p->SetStartAndDurationQuiet(c, p->GetDuration());
                }
                moved = true;
            }
            c += p->m_SegmentFrames + p->GetDelay();
        }
        (void)notify;
        // Acceleration: speeds and the distances covered in each segment.
        for (std::size_t i = 0; i < n; ++i) {
            CMovePointEffect* k = points[i];
            if (!k->IsKeyPoint() && i > 0)
                continue;
            const int frames = k->m_SpanFrames;
            if (!k->IsAccelerated() || frames <= 0)
                continue;
            const double g = k->AccelerationRatio();
            const double total = k->m_SpanLength;
            // `q` is the speed at the span's start and `a` its gain per frame. For 100 units in 50
            // frames with g = 0.5 the average is 2, so q = 1 and a = 0.04; the speed ends at 3 and
            // the distance is 0.04 * 50 * 50 / 2 + 50 = 100.
            const double a = 2 * (1 - g) * (total / frames) / frames;
            const double q = g * total / frames;
            k->m_AccelerationStep = a;
            int delays = 0;
            for (std::size_t j = i; j < n && (j == i || !points[j]->IsKeyPoint()); ++j) {
                CMovePointEffect* e = points[j];
                // Frames of movement since the key point. Earlier delays are taken off because the
                // speed does not grow while the object waits.
                const double o = e->GetStartTime() - k->GetStartTime() - delays;
                const double l = e->m_SegmentFrames;
                e->m_StartSpeed = o * a + q;
                e->m_EndSpeed = (o + l) * a + q;
                // The distance covered in the segment's rounded number of frames, which can differ
                // slightly from its geometric length.
                const double m = l * l * a / 2 + (o * a + q) * l;
                if (m > 0 && e->m_SegmentLength > 0 && e->m_Path.size() >= 2) {
                    // The vertex lengths are scaled to add up to the distance the speeds cover.
                    // The last piece takes the remainder, so the sum matches m_PathLength in spite
                    // of rounding. A length is held by the vertex where its piece begins, hence
                    // the second to last one.
                    const double scale = m / e->m_SegmentLength;
                    double sum = 0;
                    for (std::size_t v = 0; v + 2 < e->m_Path.size(); ++v) {
                        e->m_Path[v].Length *= scale;
                        sum += e->m_Path[v].Length;
                    }
                    e->m_PathLength *= scale;
                    e->m_Path[e->m_Path.size() - 2].Length = std::max(0.0, e->m_PathLength - sum);
                } else if (m <= 0) {
                    e->m_PathLength = m;
                    for (CurveSample& v : e->m_Path)
                        v.Length = 0;
                }
                e->m_SegmentLength = m;
                // A segment of less than one frame has no usable quotient, so a huge number stands
                // in and the division by zero is avoided.
                e->m_SegmentAcceleration = l < 1 ? 9e99 : (e->m_EndSpeed - e->m_StartSpeed) / l;
                delays += e->GetDelay();
            }
        }
    }
    // Publish for the object base: each point with the index of its key point.
    int keyIndex = 0;
    // This comes last so that the points are published with their final figures. It also runs for
    // a path of fewer than two points, whose figures were cleared above.
    for (std::size_t i = 0; i < n; ++i) {
        if (points[i]->IsKeyPoint())
            keyIndex = int(i);
        points[i]->PublishPointData(keyIndex);
    }
    return moved;
}

void CMoveEffectEx::RescalePathTiming(int oldDuration, int newDuration) {
    if (!IsLockedToParentDuration())
        return;
    for (CBaseObject* c : GetChildren().GetObjects())
        if (auto* p = dynamic_cast<CMovePointEffect*>(c)) {
            // The product is formed in double and rounded to the nearest frame: start 25 with the
            // duration going from 100 to 50 gives 12.5 and becomes 13. An old duration of 0 offers
            // no ratio, so the points go to 0.
            const int start =
                oldDuration == 0
                    ? 0
                    : int(std::trunc(double(p->GetStartTime()) * newDuration / oldDuration + 0.5));
            p->SetStartAndDurationQuiet(start, p->GetDuration());
        }
    RebuildPath(1);
}

void CMoveEffectEx::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                         SIZE oldSize) {
    CBaseEffect::ScaleParameterValues(factor, offset, newSize, oldSize);
    // Handles are offsets from their points, so they take the size ratio and not the offset. Going
    // from 100 to 200 wide turns a handle x of 10 into 20; an old size of 0 leaves that axis
    // unchanged.
    const double rx = oldSize.cx == 0 ? 1.0 : double(newSize.cx) / oldSize.cx;
    const double ry = oldSize.cy == 0 ? 1.0 : double(newSize.cy) / oldSize.cy;
    for (CBaseObject* c : GetChildren().GetObjects())
        if (auto* p = dynamic_cast<CMovePointEffect*>(c)) {
            const CPointD a = p->FirstHandle(), b = p->SecondHandle();
            p->SetHandles({a.x * rx, a.y * ry}, {b.x * rx, b.y * ry});
        }
}

std::optional<double> CMoveEffectEx::GetDirectionAngle(int frame) const {
    const CBaseObject* parent = GetParentObject();
    if (!parent)
        return std::nullopt;
    const auto points = CollectPathPoints(true);
    if (points.size() < 2)
        return std::nullopt;
    // Finds the last point that has started by this frame. Before the first start it stays on
    // point 0, and on the last point `next` is the same point.
    std::size_t s = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i]->GetStartTime() <= frame)
            s = i;
    const CMovePointEffect* key = points[s]->m_Owner ? points[s]->m_Owner : points[0];
    const std::size_t next = std::min(s + 1, points.size() - 1);
    const auto angle = [](CPointD p, CPointD q) -> std::optional<double> {
        const double dist = Distance(p, q);
        if (dist < 1e-10)
            return std::nullopt;
        // The arcsine spans -90 to 90 degrees, and a leftward move is mirrored to 180 - a. With y
        // pointing down, a move straight down gives 90 and one to the left 180. Points that
        // practically coincide have no direction.
        const double a = std::asin((q.y - p.y) / dist) * 180.0 / M_PI;
        return q.x >= p.x ? a : 180.0 - a;
    };
    const int mode = key->GetMode();
    // On a straight segment the direction is constant and needs no path lookup. At the last point
    // both ends coincide, so there is no angle.
    if (mode == kMoveLinear)
        return angle(points[s]->Position(), points[next]->Position());
    if (mode == kMoveHoldToNext || mode == kMoveJumpAfterDelay)
        return std::nullopt;
    // On a curve the direction is taken from this frame's position to the next frame's. During a
    // delay the object stands still, so the second position is taken one frame after the delay
    // ends.
    int d = frame + 1;
    if (frame < points[s]->GetStartTime() + points[s]->GetDelay())
        d = points[s]->GetStartTime() + points[s]->GetDelay() + 1;
    double px = 0, py = 0, qx = 0, qy = 0;
    if (!parent->GetPathPositionAtTime(this, frame, &px, &py))
        return std::nullopt;
    // When the second frame is the next point's start, its stored position is used instead of a
    // lookup on the path.
    if (points[next]->GetStartTime() == d) {
        qx = points[next]->Position().x;
        qy = points[next]->Position().y;
    } else if (!parent->GetPathPositionAtTime(this, d, &qx, &qy)) {
        return std::nullopt;
    }
    return angle({px, py}, {qx, qy});
}

CPointD CMoveEffectEx::GetTrackingAnchorAt(std::size_t index) const {
    if (index >= m_Records.size())
        return {};
    const PathFrameRecord& r = m_Records[index];
    // The anchor is found from all of the record's points: settings 1 to 4 pick a corner of their
    // bounding box, clockwise from the top left, and other settings give their average. An index
    // beyond the records gives a default point.
    std::vector<CPointD> all{r.First, r.Last};
    all.insert(all.end(), r.Intermediate.begin(), r.Intermediate.end());
    double l = all[0].x, t = all[0].y, rr = l, b = t, sx = 0, sy = 0;
    for (const CPointD& p : all) {
        l = std::min(l, p.x);
        rr = std::max(rr, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
        sx += p.x;
        sy += p.y;
    }
    switch (m_TrackingPos) {
    case 1:
        return {l, t};
    case 2:
        return {rr, t};
    case 3:
        return {rr, b};
    case 4:
        return {l, b};
    default:
        return {sx / all.size(), sy / all.size()};
    }
}

void CMoveEffectEx::SetFrameRecords(std::vector<PathFrameRecord> records,
                                    std::vector<std::uint8_t> states) {
    // States run parallel to the records; missing ones become 0 and surplus ones are cut.
    states.resize(records.size(), 0);
    m_Records = std::move(records);
    m_States = std::move(states);
}

// ---- drawing ----

bool CMoveEffectEx::IsAnimatedAt(int time) const {
    // A rotating object has to be prepared anew as the frame changes, even if none of its
    // parameters is animated, because its direction follows the path.
    return CBaseEffect::IsAnimatedAt(time) || (CDiagramEntity::IsVisible() && IsRotating());
}

std::optional<int> CMoveEffectEx::LostMapCheck(int frame) const {
    for (CBaseObject* c : GetChildren().GetObjects()) {
        // The first map child whose time covers the frame decides, with its end exclusive. An
        // empty result lets the rotation go on, 0 shows the object without rotation and 1 hides
        // it.
        if (!c->IsClassId(kClassMoveMapEffect) || frame < c->GetStartTime() ||
            frame >= c->GetStartTime() + c->GetDuration())
            continue;
        const auto* map = dynamic_cast<const IMovementMap*>(c);
        const int method = map ? map->GetLostMethod() : 0;
        if (method == 2)
            return std::nullopt;
        if (method != 1)
            return 0;
        const MovementMapData* data = map->GetMapData();
        const IProject* project = GetProject();
        const double p = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
        double r = map->GetSpeedParameter() / 10000.0, sx = 1, sy = 1;
        (void)map->GetMapScale(&sx, &sy, &r); // the mapped video's rate when the map lies on one
        const double source = data ? data->FrameRate : 0;
        // Converts effect frames to frames of the mapped video: 50 frames into the map at 25 per
        // second, with a source of 30 per second and a rate of 1, give index 60.
        const long index = std::lround((frame - c->GetStartTime()) * source * r / p);
        if (!data || index < 0 || index >= long(data->Points.size()) ||
            !data->Points[std::size_t(index)].Found)
            return 1;
        return 0;
    }
    return std::nullopt;
}

void CMoveEffectEx::ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                                const PreparedPicture& input) {
    IObjectsContainer* container = GetContainer();
    const std::int64_t start = GetAbsoluteStartTime();
    const std::int64_t now = container ? container->GetCurrentTime() : 0;
    // Outside its own time span the effect leaves the picture to the base class. Past this test
    // the difference `now - start` lies between 0 and the duration.
    if (!container || !input.Image || now < start || now >= start + GetDuration() ||
        (GetVisibilityState() & 2)) {
        CBaseEffect::ApplyFilter(clip, clipPosition, input);
        return;
    }
    const int f = int(now - start);
    CBufferedImage& own = GetBufferedImage();
    PreparedPicture result = input;
    // A movement map that lost its target hides the object; any map but "do nothing" stops the
    // rotation.
    if (const std::optional<int> lost = LostMapCheck(f)) {
        if (*lost == 1) {
            // Passing on the released image, which holds no picture, is what makes the object
            // vanish for this frame.
            own.Release();
            result.Image = &own;
        }
        SetPreparedPicture(result);
        return;
    }
    if (!IsRotating()) {
        CBaseEffect::ApplyFilter(clip, clipPosition, input);
        return;
    }
    // The turned picture is kept between calls and drawn again when the input demands it, when
    // none is held, or when the frame has changed on an animated effect.
    const bool redraw = (input.Flags & 4) || !ImageHoldsPicture(own) ||
                        (f != GetLastPreparedFrame() && IsAnimatedAt(f));
    SetLastPreparedFrame(f);
    if (redraw) {
        m_Output = input;
        own.Release();
        DrawRotation(*input.Image, f, input);
        // DrawRotation may have altered the output rectangle before giving up, so it is reset to
        // the input when no picture came out.
        if (!ImageHoldsPicture(own))
            m_Output = input;
        // The distance between the centres of output and input is remembered, so that a kept
        // picture can follow an input that has moved without being drawn again.
        m_ShiftX = (m_Output.X + m_Output.Width / 2) - (input.X + input.Width / 2);
        m_ShiftY = (m_Output.Y + m_Output.Height / 2) - (input.Y + input.Height / 2);
    } else {
        const std::int32_t w = m_Output.Width, h = m_Output.Height;
        m_Output.X = input.X + input.Width / 2 - w / 2 + m_ShiftX;
        m_Output.Y = input.Y + input.Height / 2 - h / 2 + m_ShiftY;
    }
    result = m_Output;
    result.Flags = input.Flags;
    // With no turned picture, after a failure or at a whole turn, the input passes through with
    // its own rectangle.
    result.Image = ImageHoldsPicture(own) ? &own : input.Image;
    if (result.Image == input.Image) {
        result.X = input.X;
        result.Y = input.Y;
        result.Width = input.Width;
        result.Height = input.Height;
    }
    SetPreparedPicture(result);
}

std::optional<double> CMoveEffectEx::RotationAngleAt(int frame) const {
    if (!IsRotating() || !GetContainer())
        return std::nullopt;
    const std::optional<double> direction = GetDirectionAngle(frame);
    if (!direction)
        return std::nullopt;
    // The remapping value is a percentage of the last frame: 50 with a duration of 101 gives
    // position 50. The angle found there is added to the direction of travel.
    const double remapped = GetLongParamScaledAt(Declared(kTimeRemapping), frame, GetDuration()) *
                            (GetDuration() - 1) / 100.0;
    return GetDoubleParamAtFraction(Declared(kAngles), remapped, GetDuration()) + *direction;
}

void CMoveEffectEx::DrawRotation(CBufferedImage& source, int frame, const PreparedPicture& input) {
    CBufferedImage& own = GetBufferedImage();
    const std::optional<double> total = RotationAngleAt(frame);
    if (!total || !std::isfinite(*total)) {
        own.Release();
        return;
    }
    const double turns = *total / 360.0;
    // Measures how far the angle is from the nearest whole turn, in degrees. The caller has
    // already released the own image, so returning here leaves it empty and the input is used.
    if (std::fabs(turns - std::nearbyint(turns)) * 360.0 <= 1e-6)
        return; // a whole number of turns: the parent's picture
    const CRectD r = GetRectF();
    const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
    // Canvas units become pixels through the zoom and then 1/4096 pixel, the unit of the picture's
    // rectangle.
    const double cx = (r.left + r.right) / 2 * zoom * 4096,
                 cy = (r.top + r.bottom) / 2 * zoom * 4096;
    // The input widened by a pixel on every side, turned about the centre.
    const double x0 = double(input.X) - 4096, y0 = double(input.Y) - 4096;
    const double x1 = double(input.X) + input.Width + 4096,
                 y1 = double(input.Y) + input.Height + 4096;
    const double rad = *total * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
    // The new rectangle is the bounding box of the four turned corners. As y points down, a
    // positive angle turns clockwise on the screen.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const auto& [px, py] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
        const double dx = px - cx, dy = py - cy;
        const double qx = cx + dx * c - dy * s, qy = cy + dx * s + dy * c;
        minX = std::min(minX, qx);
        maxX = std::max(maxX, qx);
        minY = std::min(minY, qy);
        maxY = std::max(maxY, qy);
    }
    constexpr double kLimit = double(0x7FFFF000);
    // Keeps the results within 32 bits before they are converted. The comparisons are negated as a
    // whole so that a value that is not a number is rejected too.
    if (!(maxX - minX < kLimit && maxY - minY < kLimit && std::fabs(minX) < kLimit &&
          std::fabs(minY) < kLimit)) {
        own.Release();
        return;
    }
    const auto whole = [](double size) {
        // Rounds a size up to whole pixels, forgiving a tiny excess from the trigonometry:
        // 8192.0005 stays 8192, which is 2 pixels, while 8193 becomes 12288, which is 3.
        std::int64_t v = std::int64_t(std::ceil(size - 1e-3));
        if (v & 0xFFF)
            v = (v | 0xFFF) + 1;
        return std::int32_t(v);
    };
    m_Output.Width = whole(maxX - minX);
    m_Output.Height = whole(maxY - minY);
    // The position is derived from the centre, so the rounding of the size is spread over both
    // sides and the picture does not drift.
    m_Output.X = std::int32_t(std::lround((minX + maxX) / 2 - m_Output.Width / 2.0));
    m_Output.Y = std::int32_t(std::lround((minY + maxY) / 2 - m_Output.Height / 2.0));
    if (m_Output.Width < 4096 || m_Output.Height < 4096) {
        own.Release();
        return;
    }
    const std::int32_t w = m_Output.Width >> 12, h = m_Output.Height >> 12;
    if (!own.Create(w, h, 32, true) || !own.GetBits() || !source.GetBits()) {
        QC_LOG_ERROR("CMoveEffectEx Image allocation fail (CMoveEffectEx::DrawAdjustments)");
        own.Release();
        return;
    }
    double angle = std::fmod(*total, 360.0);
    // fmod keeps the sign of the angle, so -90 becomes 270 here.
    if (angle < 0)
        angle += 360.0;
    std::int32_t mode = IntAt0(*this, kMode, 2);
    if (mode != 1 && mode != 2 && mode != 4)
        mode = 2;
    auto& kernel = *m_Kernel;
    qc::pixel::InitSourceImageView(kernel, source.GetBits(), source.Stride(), source.Width(),
                                   source.Height(), 1);
    qc::pixel::InitTargetImageView(kernel, own.GetBits(), own.Stride(), own.Width(), own.Height(),
                                   1);
    const int threads = 0;
    qc::pixel::CEffectsDrawHelper::TransformRotate(&threads, kernel, angle, mode, 1, 0);
    // A turned picture does not fill the corners of its bounding box, so what lies behind must
    // still be drawn.
    own.SetOpaque(false);
}

// ---- copy and storage ----

void CMoveEffectEx::Copy(const CDiagramEntity* source, int flags) {
    CBaseEffect::Copy(source, flags);
    const auto* t = dynamic_cast<const CMoveEffectEx*>(source);
    // Tracking data is copied with flags of 0 or with bit 4 set; copying an object onto itself is
    // skipped.
    if (t && t != this && (flags == 0 || (flags & 4))) {
        m_Records = t->m_Records;
        m_States = t->m_States;
        m_TrackingType = t->m_TrackingType;
        m_TrackingPos = t->m_TrackingPos;
        m_LostDuration = t->m_LostDuration;
    }
    const IObjectsContainer* c = GetContainer();
    // Owner links point to child points, so they are made afresh among this object's own children
    // before the path is rebuilt. An undo snapshot skips both steps.
    if (c && !c->IsInUndoSnapshot()) {
        RelinkPathPoints();
        RebuildPath(0);
    }
}

bool CMoveEffectEx::Save(CStorageWriter& writer, CSaveContext* context) {
    CPropertiesWriter section = writer.CreateProperties(FMTID_MovePoint);
    bool ok = !section.IsPropertiesFailed();
    if (ok && InTrackingMode()) {
        section.WriteInt("TrackingType", m_TrackingType);
        section.WriteInt("TrackingPos", m_TrackingPos);
        section.WriteInt("LostDuration", m_LostDuration);
        section.WriteInt("MoveMapInfoSize", std::int32_t(m_Records.size()));
        if (!m_Records.empty()) {
            // The first record's count of intermediate points is used for all of them, because the
            // stream has fixed-size rows. Shorter records are padded with default points and
            // longer ones cut.
            const std::size_t extra = m_Records.front().Intermediate.size();
            section.WriteInt("ExtraPointsCount", std::int32_t(extra));
            std::vector<std::uint8_t> states(m_Records.size(), 0);
            for (std::size_t i = 0; i < states.size() && i < m_States.size(); ++i)
                states[i] = m_States[i];
            std::vector<double> values;
            values.reserve(m_Records.size() * (extra + 2) * 2);
            for (const PathFrameRecord& r : m_Records) {
                // The order is first point, last point, then the intermediate ones, each as x and
                // y. Load reads the same order, so the two must be changed together.
                values.insert(values.end(), {r.First.x, r.First.y, r.Last.x, r.Last.y});
                for (std::size_t e = 0; e < extra; ++e) {
                    const CPointD p = e < r.Intermediate.size() ? r.Intermediate[e] : CPointD{};
                    values.insert(values.end(), {p.x, p.y});
                }
            }
            section.UpdateResult(WriteBytes(writer, "MoveMapStates", states.data(), states.size()));
            section.UpdateResult(
                WriteBytes(writer, "MoveMapPoints", values.data(), values.size() * sizeof(double)));
        }
    }
    if (ok)
        ok = section.GetResult();
    // The base's Save stands before the `&&` so that it runs even after an earlier failure.
    ok = CBaseEffect::Save(writer, context) && ok;
    section.CloseProperties();
    return ok;
}

bool CMoveEffectEx::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseEffect::Load(storage, context);
    // Records from before the load are dropped even when none are read, for instance outside
    // tracking mode.
    m_Records.clear();
    m_States.clear();
    if (InTrackingMode()) {
        CPropertiesReader section = storage.OpenProperties(FMTID_MovePoint);
        if (!section.IsPropertiesFailed()) {
            section.ReadIntDef("TrackingType", &m_TrackingType, 0);
            section.ReadIntDef("TrackingPos", &m_TrackingPos, 0);
            section.ReadIntDef("LostDuration", &m_LostDuration, 20);
            std::int32_t count = 0, extra = 0;
            section.ReadIntDef("MoveMapInfoSize", &count, 0);
            if (count > 0 && count < (1 << 24)) {
                section.ReadIntDef("ExtraPointsCount", &extra, 0);
                extra = std::clamp(extra, 0, 1 << 12);
                std::vector<std::uint8_t> states;
                std::vector<std::uint8_t> bytes;
                // A row holds the first, last and intermediate points at 16 bytes each: 10 records
                // with 2 intermediate points need 10 * 4 * 16 = 640 bytes. The limits on both
                // counts bound this product.
                const std::size_t need = std::size_t(count) * (std::size_t(extra) + 2) * 16;
                // Both streams have to be complete before a record is stored; otherwise both lists
                // stay empty and stay in step.
                if (ReadBytes(storage, "MoveMapStates", std::size_t(count), &states) &&
                    ReadBytes(storage, "MoveMapPoints", need, &bytes)) {
                    m_States.assign(states.begin(), states.begin() + count);
                    const auto at = [&](std::size_t k) {
                        double v = 0;
                        // The buffer is made of bytes, so the doubles are copied out and not read
                        // through a cast pointer.
                        std::memcpy(&v, bytes.data() + k * sizeof(double), sizeof(double));
                        return v;
                    };
                    std::size_t k = 0;
                    for (int r = 0; r < count; ++r) {
                        PathFrameRecord record;
                        record.First = {at(k), at(k + 1)};
                        record.Last = {at(k + 2), at(k + 3)};
                        k += 4;
                        for (int e = 0; e < extra; ++e, k += 2)
                            record.Intermediate.push_back({at(k), at(k + 1)});
                        m_Records.push_back(std::move(record));
                    }
                }
            }
        }
    }
    // The owner links are restored from the loaded start times, and this must precede RebuildPath,
    // which finds the points through them.
    RelinkPathPoints();
    RebuildPath(0);
    return true;
}

void RegisterMovementEffectClasses(CObjectFactory& factory) {
    factory.Register<CMoveEffect>();
    factory.Register<CMoveEffectEx>();
    factory.Register<CMovePointEffect>();
    RegisterMoveMapEffectClass(factory);
}

} // namespace qc::effects

// ---- the path on the canvas ----
namespace qc::effects {

COLORREF CMoveEffectEx::PathColour(COLORREF background) {
    return background ^ 0x9F9F5F;
}

COLORREF CMoveEffectEx::LightPathColour(COLORREF background) {
    const COLORREF c = PathColour(background);
    // Moves a channel 100/255 of the way towards white: 0 becomes 100, 155 becomes 194 and 255
    // stays.
    const auto light = [](int v) { return v + (255 - v) * 100 / 255; };
    return RGB(light(GetRValue(c)), light(GetGValue(c)), light(GetBValue(c)));
}

bool CMoveEffectEx::WalkPath(double z, bool rounded, const std::function<bool(POINT, POINT)>& line,
                             const std::function<bool(POINT)>& vertex) const {
    // Goes through the path piece by piece in the order of travel and stops with true as soon as a
    // callback accepts something. `line` gets the straight pieces and `vertex` the ends of curve
    // pieces; straight segments do not call `vertex`.
    const auto points = CollectPathPoints(true);
    if (points.size() < 2)
        return false;
    const auto at = [&](double x, double y) {
        return rounded ? POINT{LONG(std::lround(x * z)), LONG(std::lround(y * z))}
                       : POINT{LONG(std::trunc(x * z)), LONG(std::trunc(y * z))};
    };
    int mode = points[0]->GetMode();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const CMovePointEffect* f = points[i - 1];
        const CMovePointEffect* g = points[i];
        if (!Finite(f->Position()) || !Finite(g->Position()))
            continue;
        // The comparison relies on the curved modes being numbered from kMoveSpline upwards. A
        // curved segment without at least two vertices is treated as straight.
        if (mode < kMoveSpline || f->m_Path.size() < 2) {
            if (line(at(f->GetRight(), f->GetBottom()), at(g->GetRight(), g->GetBottom())))
                return true;
        } else {
            for (std::size_t k = 1; k < f->m_Path.size(); ++k) {
                const POINT a = at(f->m_Path[k - 1].X, f->m_Path[k - 1].Y);
                const POINT b = at(f->m_Path[k].X, f->m_Path[k].Y);
                if (line(a, b) || vertex(a) || vertex(b))
                    return true;
            }
        }
        // The mode changes after the segment has been handled, since the segment that reaches a
        // key point still belongs to the span before it.
        if (g->IsKeyPoint())
            mode = g->GetMode();
    }
    return false;
}

bool CMoveEffectEx::BodyInRect(RECT rect) const {
    // A point inside the rectangle makes the path itself report no hit, so the point takes
    // precedence over the line beneath it.
    for (const CMovePointEffect* p : CollectPathPoints(true))
        if (p->BodyInRect(rect))
            return false;
    const auto inside = [&](POINT p) {
        return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
    };
    return WalkPath(
        1, false,
        [&](POINT a, POINT b) {
            bool hit = false;
            gfx::LineDDA(a.x, a.y, b.x, b.y, [&](int x, int y) { hit = hit || inside({x, y}); });
            return hit;
        },
        inside);
}

namespace {

// The tolerance is 4 pixels to each side of the line, the same as for the simple vector effect.
bool LineNear(POINT a, POINT b, POINT point) {
    bool hit = false;
    gfx::LineDDA(a.x, a.y, b.x, b.y, [&](int x, int y) {
        hit = hit || (point.x >= x - 4 && point.x <= x + 4 && point.y >= y - 4 && point.y <= y + 4);
    });
    return hit;
}

} // namespace

int CMoveEffectEx::GetHitCode(POINT point, const IDiagramEditor* editor) const {
    // Points lie on the path and are asked first; a hit on one gives 0 here, which leaves the
    // click to the point.
    for (const CMovePointEffect* p : CollectPathPoints(true))
        if (p->GetHitCode(point, editor))
            return 0;
    const SIZE m = GetSelectionMarkerSize();
    return WalkPath(
               1, false, [&](POINT a, POINT b) { return LineNear(a, b, point); },
               [&](POINT v) {
                   // Curve vertices are easier to hit than the line: with a marker 7 wide they
                   // accept 14 pixels to each side.
                   return std::abs(point.x - v.x) <= 2 * m.cx &&
                          std::abs(point.y - v.y) <= 2 * m.cy;
               })
               ? 1
               : 0;
}

int CMoveEffectEx::GetHitCodeInRect(POINT point, const RECT& rect,
                                    const IDiagramEditor* editor) const {
    if (!editor)
        return 0;
    for (const CMovePointEffect* p : CollectPathPoints(true))
        if (p->GetHitCodeInRect(point, rect, editor))
            return 0;
    const SIZE m = GetSelectionMarkerSize();
    // The path is scaled by the zoom and rounded as in the drawing, so the hit area matches the
    // visible line. The rectangle serves just the points' own tests.
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    return WalkPath(
               z, true, [&](POINT a, POINT b) { return LineNear(a, b, point); },
               [&](POINT v) {
                   return std::abs(point.x - v.x) <= 2 * m.cx &&
                          std::abs(point.y - v.y) <= 2 * m.cy;
               })
               ? 1
               : 0;
}

EntityCursor CMoveEffectEx::GetCursor(int hitCode, int subIndex,
                                      const IDiagramEditor* editor) const {
    if (hitCode == 1 || hitCode == 2 || hitCode == 7)
        return CBaseEffect::GetCursor(1, subIndex, editor);
    return CBaseEffect::GetCursor(0, subIndex, editor);
}

void CMoveEffectEx::PostDrawServiceInRect(void* context, const CRectD&) {
    // The untyped context has to be a CBufferedImage, as the cast cannot check it.
    auto* image = static_cast<CBufferedImage*>(context);
    const IObjectsContainer* container = GetContainer();
    const CBaseObject* parent = GetParentObject();
    if (!image || !container || !parent)
        return;
    gfx::Canvas* dc = image->GetDC();
    if (!dc)
        return;
    // The drawing state is saved once here, and the returns that follow restore it.
    const int saved = dc->SaveDC();
    dc->SetSmoothing(true);
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    // The image's drawing context already places the image's origin.
    const POINT origin{0, 0};
    const auto px = [&](double x, double y) {
        return POINT{LONG(std::lround(x * z - origin.x)), LONG(std::lround(y * z - origin.y))};
    };
    const auto stroke = [&](const std::vector<POINT>& line, COLORREF colour) {
        if (line.size() < 2)
            return;
        dc->SelectPen(gfx::Pen::Solid(colour, 2));
        dc->Polyline(line.data(), int(line.size()));
    };
    const auto dot = [&](POINT c, COLORREF colour) {
        dc->SelectPen(gfx::Pen::Null());
        dc->SelectBrush(gfx::Brush::Solid(colour));
        // The radius follows the screen's scale, and the extra pixel makes the width odd: a radius
        // of 3 gives 7 pixels around the centre.
        const LONG rx = ScaleToScreenX(3), ry = ScaleToScreenY(3);
        dc->Ellipse(RECT{c.x - rx, c.y - ry, c.x + rx + 1, c.y + ry + 1});
    };
    const COLORREF background = CanvasBackgroundOf(*this);
    if (container->IsTrackingMode()) {
        const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0);
        std::vector<POINT> line;
        std::uint8_t state = 0;
        bool fresh = true;
        for (std::size_t i = 0; i < m_Records.size(); ++i) {
            const CPointD a = GetTrackingAnchorAt(i);
            const POINT p = px(a.x, a.y);
            const std::uint8_t s = GetPointRecordType(i) == 1 ? 1 : 0;
            if (i == 0) {
                line = {p};
                state = s;
                fresh = true;
                continue;
            }
            // Where the state changes, the point closes the old run and opens the new one, so the
            // trail has no gap; the joining piece keeps the old run's colour.
            if (s != state) {
                line.push_back(p);
                stroke(line, state ? green : red);
                line = {p};
                state = s;
                fresh = true;
                continue;
            }
            const POINT& last = line.back();
            // Records that fall on the same pixel as the last one are dropped. The first one after
            // the start of a run is kept even so, because `stroke` ignores a line with fewer than
            // two points.
            if (std::abs(p.x - last.x) < 1 && std::abs(p.y - last.y) < 1 && !fresh)
                continue;
            line.push_back(p);
            fresh = false;
        }
        stroke(line, state ? green : red);
        CRectD bounds;
        if (!m_Records.empty()) {
            // Before the first record the dot shows the first state and after the last record the
            // last one.
            const std::int64_t index =
                std::clamp<std::int64_t>(container->GetCurrentTime() - GetAbsoluteStartTime(), 0,
                                         std::int64_t(m_Records.size()) - 1);
            const bool tracked = GetPointRecordType(std::size_t(index)) == 1;
            if (parent->GetBoundsWithMotion(container->GetCurrentTime(), &bounds)) {
                // The dot sits on the side of the parent's bounds that matches the corner numbers
                // used by GetTrackingAnchorAt; 0 means the centre.
                const double cx = m_TrackingPos == 0 ? (bounds.left + bounds.right) / 2
                                  : (m_TrackingPos == 2 || m_TrackingPos == 3) ? bounds.right
                                                                               : bounds.left;
                const double cy = m_TrackingPos == 0 ? (bounds.top + bounds.bottom) / 2
                                  : (m_TrackingPos == 3 || m_TrackingPos == 4) ? bounds.bottom
                                                                               : bounds.top;
                dot(px(cx, cy), tracked ? green : red);
            } else {
                const CRectD r = parent->GetRectF();
                dot(px((r.left + r.right) / 2, (r.top + r.bottom) / 2), red);
            }
        }
        dc->RestoreDC(saved);
        return;
    }
    if (!IsOverlayShown()) {
        dc->RestoreDC(saved);
        return;
    }
    const auto points = CollectPathPoints(true);
    const COLORREF colours[2] = {PathColour(background), LightPathColour(background)};
    // Per-axis scale of the 96-dpi arrowhead sizes.
    const double sx = ScaleToScreenX(960) / 960.0, sy = ScaleToScreenY(960) / 960.0;
    int which = 0;
    int mode = points.empty() ? 0 : points[0]->GetMode();
    const auto segment = [&](POINT a, POINT b, bool arrow) {
        CMoveEffect::Figure f =
            arrow ? CMoveEffect::VectorFigure(a, b, sx, sy) : CMoveEffect::Figure{{a, b}, {}};
        stroke(f.line, colours[which]);
        if (!f.arrow.empty()) {
            dc->SelectBrush(gfx::Brush::Solid(colours[which]));
            dc->Polygon(f.arrow.data(), 3);
        }
        return !f.arrow.empty();
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        const CMovePointEffect* f = points[i - 1];
        const CMovePointEffect* g = points[i];
        if (Finite(f->Position()) && Finite(g->Position())) {
            if (mode < kMoveSpline || f->m_Path.size() <= 2) {
                segment(px(f->GetRight(), f->GetBottom()), px(g->GetRight(), g->GetBottom()), true);
            } else {
                // With both facing handles at zero the segment gets one arrowhead, on the first
                // piece long enough to hold it. Other curves are drawn without arrowheads.
                const bool straight = f->SecondHandle().x == 0 && f->SecondHandle().y == 0 &&
                                      g->FirstHandle().x == 0 && g->FirstHandle().y == 0;
                bool drawn = false;
                for (std::size_t k = 1; k < f->m_Path.size(); ++k) {
                    const bool arrowed =
                        segment(px(f->m_Path[k - 1].X, f->m_Path[k - 1].Y),
                                px(f->m_Path[k].X, f->m_Path[k].Y), straight && !drawn);
                    drawn = drawn || arrowed;
                }
            }
        }
        if (g->IsKeyPoint()) {
            mode = g->GetMode();
            // Neighbouring spans alternate between the two colours, which shows where a key point
            // divides the path.
            which = 1 - which;
        }
    }
    double x = 0, y = 0;
    // The dot marks the parent's present place on the path. It is drawn after the path so as to
    // lie on top, and is left out when no position is found.
    if (parent->GetPathPositionAtTime(this, container->GetCurrentTime() - GetAbsoluteStartTime(),
                                      &x, &y))
        dot(px(x, y), colours[0]);
    dc->RestoreDC(saved);
}

bool CMoveEffectEx::IsOverlayShown() const {
    // A display option of 0 shows the path at all times; otherwise the effect, its parent or one
    // of its direct children must be selected.
    if (GetDisplayOption() == 0 || IsSelected())
        return true;
    if (const CBaseObject* parent = GetParentObject(); parent && parent->IsSelected())
        return true;
    for (const CBaseObject* c : GetChildren().GetObjects())
        if (c->IsSelected())
            return true;
    return false;
}

void CMoveEffectEx::DrawSelectionFrame(CBufferedImage& image, const RECT&) const {
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    for (const CMovePointEffect* p : CollectPathPoints(true)) {
        if (!Finite(p->Position()))
            continue;
        const CRectD r = p->GetScaledRect(z);
        const RECT at{LONG(std::lround(r.left)), LONG(std::lround(r.top)),
                      LONG(std::lround(r.right)), LONG(std::lround(r.bottom))};
        // The point's own frame: only its hit-code-7 marker.
        p->CBaseEffect::DrawSelectionFrame(image, at);
    }
}

// ---- the outline turned with the object ----

std::optional<double> CMoveEffectEx::OutlineAngleAt(int frame) const {
    if (!IsRotating())
        return std::nullopt;
    const std::optional<double> direction = GetDirectionAngle(frame);
    if (!direction)
        return std::nullopt;
    const int duration = GetDuration();
    // Unlike RotationAngleAt, the remapped position is rounded to a whole frame before the angle
    // is read, so the outline's angle can differ slightly from the picture's between keys.
    const double remapped = std::round(
        GetLongParamScaledAt(Declared(kTimeRemapping), frame, duration) * (duration - 1) / 100.0);
    return GetDoubleParamAtFraction(Declared(kAngles), remapped, duration) + *direction;
}

void CMoveEffectEx::GetOutline(double, const CRectD& rect, std::vector<CPointD>* points,
                               int) const {
    // UpdateShownAtCursor is not const, hence the cast. When it reports false, or there are no
    // points, the outline stays as it was.
    auto* self = const_cast<CMoveEffectEx*>(this);
    if (!points || points->empty() || !self->UpdateShownAtCursor())
        return;
    int cursor = 0;
    (void)GetLocalCursorTime(&cursor);
    if (const std::optional<double> angle = OutlineAngleAt(cursor))
        RotatePoints(*angle, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, points);
}

bool CMoveEffectEx::GetTransformedOutline(double, CRectD* rect, std::vector<CPointD>* points, int) {
    if (!UpdateShownAtCursor() || !points || points->empty())
        return false;
    int frame = 0;
    (void)GetLocalCursorTime(&frame);
    // The inverse of GetOutline: the same angle about the same kind of centre, with its sign
    // reversed. Without an angle the points stay unchanged and the call still succeeds.
    if (const std::optional<double> angle = OutlineAngleAt(frame); angle && rect)
        RotatePoints(-*angle, (rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2,
                     points);
    return true;
}

// ---- the property grid ----

void CMoveEffectEx::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseEffect::FillPropertyGrid(context);
    // The base fills the grid first, so that the items exist. Both parameters matter only while
    // the object rotates.
    SetParameterItemReadOnly(Declared(kAngles), !IsRotating());
    SetParameterItemReadOnly(Declared(kMode), !IsRotating());
}

int CMoveEffectEx::OnPropertyChanged(PropertyChange& change) {
    // The base handles the change first, so the code below reads the parameter's new value.
    const int result = CBaseEffect::OnPropertyChanged(change);
    const auto owns = [&](const ParamDeclaration& row) {
        const CBaseParameter* p = Declared(row);
        return p && change.Item() && p->OwnsGridItem(change.Item());
    };
    if (owns(kNumberOfPoints)) {
        // The sample count alters the curves and their measured lengths, and with them the timing,
        // so the path is rebuilt before the container updates the parent's position.
        RebuildPath(0);
        if (IObjectsContainer* container = GetContainer(); container && GetParentObject())
            container->UpdateObjectPosition(GetParentObject());
    } else if (owns(kRotateObject)) {
        SetParameterItemReadOnly(Declared(kAngles), !IsRotating());
        SetParameterItemReadOnly(Declared(kMode), !IsRotating());
    }
    return result;
}

} // namespace qc::effects
