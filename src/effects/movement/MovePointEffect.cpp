/*
 * Keeps one trajectory point's settings and handle offsets, does the arithmetic of handle drags
 * and hit tests, and stores and restores the point. In a drag, BeginHandleDrag takes a snapshot,
 * DragHandleTo turns the new end into an offset from it, and SetControlPoint writes that offset
 * and adjusts the opposite handle. The path and timing fields are filled from outside.
 * ComputePathLengths has to run before PublishPointData, which copies the samples with their
 * lengths into the data that readers see, so later changes stay invisible until the next publish.
 */
#include "effects/movement/MovePointEffect.h"

#include <algorithm>
#include <cmath>

#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::effects {

const FMTID FMTID_MovePoint = {
    0x57EEB338, 0xA288, 0x40C3, {0xA8, 0xCE, 0x60, 0xD7, 0xB5, 0xEF, 0x98, 0xC5}};

namespace {

// A stored array of another size, or one holding a NaN or infinity, is ignored as a whole, so the
// handles keep the zeros set by Load.
bool Finite4(const std::vector<double>& v) {
    return v.size() == 4 &&
           std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

bool AnyBeyond(const std::array<double, 4>& v, double tolerance) {
    return std::any_of(v.begin(), v.end(), [&](double d) { return std::fabs(d) > tolerance; });
}

} // namespace

const ObjectClass CMovePointEffect::kClass{.id = kClassMovePointEffect,
                                           .setFlags = 0x400011,
                                           .clearFlags = 0x20,
                                           .name = "CMovePointEffect",
                                           .kind = {.flags = 0x6,
                                                    .nameString = 27259,
                                                    .name = "PointPosition",
                                                    .icon = 33,
                                                    .twoColors = true,
                                                    .color1 = 0x5F5F9F,
                                                    .color2 = 0x0FC8FF,
                                                    .order = 32}};

CMovePointEffect::CMovePointEffect() {
    InitClass(kClass);
    SetMinimumSize({-1, -1});
}

void CMovePointEffect::SetAcceleration(double percent) {
    // std::clamp would let a NaN through. Infinity also becomes 100 here, not 200.
    if (!std::isfinite(percent))
        percent = 100;
    m_Acceleration = std::clamp(percent, 0.0, 200.0);
    // The flag has a small dead zone while the value itself is kept: 100.00005 is stored but not
    // accelerated, 100.001 is.
    m_Accelerated = m_Acceleration < 99.9999 || m_Acceleration > 100.0001;
}

int CMovePointEffect::DelayFramesFromMs(double ms, double fps) {
    if (!std::isfinite(ms) || !std::isfinite(fps) || ms <= 0 || fps <= 0)
        return 0;
    // 1001 ms at 30 fps gives 30030, then 30.03, so 31 frames; 1000 ms gives exactly 30. The small
    // addend keeps a product just below a whole number from losing a unit in the truncation.
    const double scaled = std::trunc(ms * fps + 0.00000001);
    // The limit is applied before the cast, because converting a double beyond the int range is
    // undefined.
    return int(std::min(std::ceil(scaled / 1000.0), 2147483647.0));
}

void CMovePointEffect::SetSplineNeighbours(int previous, int next) {
    m_PrevPath = std::clamp(previous, 0, 2);
    m_NextPath = std::clamp(next, 0, 2);
}

void CMovePointEffect::SetHandles(CPointD first, CPointD second) {
    m_Handles.Pixels = {first.x, first.y, second.x, second.y};
}

bool CMovePointEffect::HasNoHandles() const {
    const auto& p = m_Handles.Pixels;
    // An exact zero test on the pixel offsets: a handle of any tiny length counts as present and
    // can be hit without Ctrl.
    return std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]) + std::fabs(p[3]) == 0;
}

bool CMovePointEffect::IsEffectiveBezier() const {
    if (!GetParentObject())
        return false;
    const CMovePointEffect* p = this;
    // The last owner in the chain decides, so a linear point owned by a Bezier key point still has
    // handles. The guard ends the walk if the owners form a ring.
    for (int guard = 0; p->m_Owner && p->m_Owner != p && guard < 1000; ++guard)
        p = p->m_Owner;
    return p->m_Mode == kMoveBezier;
}

// Call this before DragHandleTo: each move is measured from this snapshot, so rounding does not
// build up over a drag.
void CMovePointEffect::BeginHandleDrag(int hitCode, bool ctrl) {
    m_DragStart = Position();
    m_DragHandle = hitCode == kHitFirstHandle ? FirstHandle() : SecondHandle();
    m_PullOut = HasNoHandles() && ctrl;
}

bool CMovePointEffect::DragHandleTo(int hitCode, double right, double bottom, bool ctrl) {
    if (!IsEffectiveBezier())
        return false;
    // With the point at (100, 50) and a handle of (-10, -30), dragging to (90, 50) gives (-20,
    // -30).
    return SetControlPoint(hitCode, m_DragHandle.x + right - m_DragStart.x,
                           m_DragHandle.y + bottom - m_DragStart.y, ctrl);
}

bool CMovePointEffect::SetControlPoint(int hitCode, double x, double y, bool ctrl) {
    auto& p = m_Handles.Pixels;
    const int self = hitCode == kHitFirstHandle ? 0 : 2;
    const int other = 2 - self;
    // Taken before the overwrite, since both the distance moved and the turning angle need the old
    // offset.
    const CPointD old{p[self], p[self + 1]};
    p[self] = x;
    p[self + 1] = y;
    const double moved = std::fabs(old.x - x) + std::fabs(old.y - y);
    // Releasing Ctrl ends the pull-out for the rest of the drag; pressing it again moves this
    // handle alone.
    if (!ctrl)
        m_PullOut = false;
    if (m_PullOut)
        m_Symmetric = true;
    const bool independent = ctrl && !m_PullOut;
    if (m_Symmetric && !independent) {
        p[other] = -x;
        p[other + 1] = -y;
    } else if (moved > 0.001) {
        // Reached with Ctrl held, which breaks the symmetry and leaves the other handle in place,
        // or with a pair that is already asymmetric.
        m_Symmetric = false;
        if (!independent) {
            const double ox = p[other], oy = p[other + 1];
            const double length = std::hypot(ox, oy);
            // The other handle turns by the same angle and keeps its length: moving (10, 0) to (0,
            // 20) turns (-5, 0) into (0, -5).
            const double angle = std::atan2(y, x) - std::atan2(old.y, old.x) + std::atan2(oy, ox);
            p[other] = length * std::cos(angle);
            p[other + 1] = length * std::sin(angle);
        }
    }
    return moved > 0.001;
}

void CMovePointEffect::MirrorOtherHandle(int hitCode) {
    if (!IsEffectiveBezier())
        return;
    auto& p = m_Handles.Pixels;
    const int self = hitCode == kHitFirstHandle ? 0 : 2;
    const int other = 2 - self;
    // The handle named by the hit code stays and the opposite one is replaced: a first handle of
    // (-20, 5) gives a second of (20, -5).
    p[other] = -p[self];
    p[other + 1] = -p[self + 1];
    m_Symmetric = true;
}

void CMovePointEffect::ResetHandles() {
    m_Handles = {};
    // A later Ctrl pull-out makes the pair symmetric again.
    m_Symmetric = false;
}

int CMovePointEffect::GetControlPointHit(CPointD at, double zoom, double halfX, double halfY,
                                         bool ctrl) const {
    if (HasNoHandles() && !ctrl)
        return 0;
    const auto inside = [&](CPointD handle) {
        // The offset is scaled together with the point: at zoom 2, x 100 with a handle of 20 lies
        // at canvas x 240.
        const double hx = zoom * (GetRight() + handle.x), hy = zoom * (GetBottom() + handle.y);
        return std::fabs(at.x - hx) <= halfX && std::fabs(at.y - hy) <= halfY;
    };
    // Tested first, so the second handle wins where the squares overlap, as on a new point whose
    // handles are both empty.
    if (inside(SecondHandle()))
        return kHitSecondHandle;
    if (inside(FirstHandle()))
        return kHitFirstHandle;
    return 0;
}

CRectD CMovePointEffect::GetMotionPointRect() const {
    return {GetRight(), GetBottom(), GetRight(), GetBottom()};
}

bool CMovePointEffect::BodyInRect(RECT rect) const {
    const double x = GetRight(), y = GetBottom();
    // The right and bottom edges are excluded, so a point on the border between two adjoining
    // rectangles belongs to one of them, and an empty rectangle holds none.
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

int CMovePointEffect::GetHitCode(POINT point, const IDiagramEditor*) const {
    const SIZE m = GetSelectionMarkerSize();
    return std::fabs(point.x - GetRight()) <= m.cx / 2.0 &&
                   std::fabs(point.y - GetBottom()) <= m.cy / 2.0
               ? kHitPointBody
               : 0;
}

void CMovePointEffect::ClearPath() {
    m_Path.clear();
    m_PathLength = 0;
}

// Each sample stores the distance to the next one and the last stores 0: (0, 0), (3, 4), (3, 10)
// give 5, 6, 0 and a total of 11.
void CMovePointEffect::ComputePathLengths() {
    m_PathLength = 0;
    for (std::size_t i = 0; i < m_Path.size(); ++i) {
        CurveSample& s = m_Path[i];
        s.Length =
            i + 1 < m_Path.size() ? std::hypot(m_Path[i + 1].X - s.X, m_Path[i + 1].Y - s.Y) : 0.0;
        m_PathLength += s.Length;
    }
}

void CMovePointEffect::PublishPointData(int trackStartIndex) {
    const CMovePointEffect* key = m_Owner ? m_Owner : this;
    m_Data.TrackStartPoint = m_TrackStartPoint;
    m_Data.Mode = m_Mode;
    m_Data.DelayDuration = m_Delay;
    // Only a point without another owner reports its own flag; an owned point reports false even
    // if its stored speed differs from 100.
    m_Data.AccelerationFlag = key == this ? m_Accelerated : false;
    m_Data.TrackLength = m_SpanLength;
    m_Data.TrackFrames = m_SpanFrames;
    m_Data.AccelerationTerm = m_AccelerationStep;
    m_Data.TrackStartIndex = trackStartIndex;
    m_Data.SegmentLength = m_SegmentLength;
    m_Data.StartSpeed = m_StartSpeed;
    m_Data.SegmentValue = m_SegmentLength;
    m_Data.Samples = m_Path;
}

// The base part is copied for any flags, the settings only for flags 0 or with bit 1 or 4 set. The
// owner link and span timing are not taken over, so the trajectory has to derive them again for
// the copy.
void CMovePointEffect::Copy(const CDiagramEntity* source, int flags) {
    CBaseEffect::Copy(source, flags);
    const auto* p = dynamic_cast<const CMovePointEffect*>(source);
    if (!p || p == this || !(flags == 0 || (flags & 1) || (flags & 4)))
        return;
    m_TrackStartPoint = p->m_TrackStartPoint;
    m_Mode = p->m_Mode;
    SetAcceleration(p->m_Acceleration);
    m_Delay = p->m_Delay;
    m_Path = p->m_Path;
    m_PathLength = p->m_PathLength;
    m_PrevPath = p->m_PrevPath;
    m_NextPath = p->m_NextPath;
    m_Handles = p->m_Handles; // "CPSym" stays the target's own
}

bool CMovePointEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    CPropertiesWriter section = writer.CreateProperties(FMTID_MovePoint);
    bool ok = !section.IsPropertiesFailed();
    if (ok) {
        // The defaults given here must match those in Load, or a setting left at its default could
        // come back changed.
        section.WriteIntDef("TrackStartPoint", m_TrackStartPoint, 1);
        section.WriteIntDef("Mode", m_Mode, 4);
        section.WriteDoubleTol("Acceleration", m_Acceleration, 100, 0.000001);
        section.WriteIntDef("DelayDuration", m_Delay, 0);
        section.WriteIntDef("PointsNumberPrevPath", m_PrevPath, 0);
        section.WriteIntDef("PointsNumberNextPath", m_NextPath, 0);
        if (AnyBeyond(m_Handles.Pixels, 0.000001)) {
            section.WriteDoubleArray("CP", m_Handles.Pixels.data(), 4);
            // Written only along with the handles, so an asymmetric pair of empty handles loads as
            // symmetric.
            section.WriteIntDef("CPSym", m_Symmetric ? 1 : 0, 1);
        }
        if (AnyBeyond(m_Handles.Fractions, 0.000001))
            section.WriteDoubleArray("CP_rel", m_Handles.Fractions.data(), 4);
        ok = section.GetResult();
    }
    // The base call stands first in the condition so that it runs even when this section has
    // failed.
    ok = CBaseEffect::Save(writer, context) && ok;
    section.CloseProperties();
    return ok;
}

bool CMovePointEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseEffect::Load(storage, context);
    // Everything is reset first, so a missing section yields a default point and nothing survives
    // from earlier use of the object.
    m_TrackStartPoint = 1;
    m_Mode = kMoveBezier;
    m_Delay = 0;
    m_PrevPath = m_NextPath = 0;
    m_Symmetric = true;
    m_Handles = {};
    double acceleration = 100;
    CPropertiesReader section = storage.OpenProperties(FMTID_MovePoint);
    bool haveRelative = false;
    if (!section.IsPropertiesFailed()) {
        section.ReadIntDef("TrackStartPoint", &m_TrackStartPoint, 1);
        section.ReadIntDef("Mode", &m_Mode, 4);
        section.ReadDoubleDef("Acceleration", &acceleration, 100);
        section.ReadIntDef("DelayDuration", &m_Delay, 0);
        std::int32_t prev = 0, next = 0;
        section.ReadIntDef("PointsNumberPrevPath", &prev, 0);
        section.ReadIntDef("PointsNumberNextPath", &next, 0);
        SetSplineNeighbours(prev, next);
        std::vector<double> values;
        if (section.ReadDoubleArray("CP", &values) && Finite4(values))
            std::copy(values.begin(), values.end(), m_Handles.Pixels.begin());
        values.clear();
        if (section.ReadDoubleArray("CP_rel", &values) && Finite4(values)) {
            std::copy(values.begin(), values.end(), m_Handles.Fractions.begin());
            haveRelative = true;
        }
        std::int32_t symmetric = 1;
        section.ReadIntDef("CPSym", &symmetric, 1);
        m_Symmetric = symmetric != 0;
    }
    // An unknown mode falls back to Bezier, keeping the value within the MoveMode range.
    if (m_Mode < 0 || m_Mode > 4)
        m_Mode = kMoveBezier;
    SetDelay(m_Delay);
    SetAcceleration(acceleration);
    // Without stored fractions they are derived from the pixels: 30 px across a width of 40 gives
    // 0.75. Even indexes are x offsets and use the width, odd ones the height, and a zero size
    // gives 0. Without a parent they stay zero.
    if (!haveRelative && GetParentObject()) {
        const CRectD d = GetDrawRect();
        const double w = d.right - d.left, h = d.bottom - d.top;
        for (int i = 0; i < 4; ++i) {
            const double size = i % 2 == 0 ? w : h;
            m_Handles.Fractions[i] = size != 0 ? m_Handles.Pixels[i] / size : 0.0;
        }
    }
    return true;
}

} // namespace qc::effects
