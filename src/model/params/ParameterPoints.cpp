/*
 * Computes, limits and compares the two Bezier handles of a key, held as offsets from the key
 * itself: handle 1 towards the previous key, handle 2 towards the next. For drawing, a handle is
 * first clipped in position, then clamped in value, and the end point is scaled to shown units;
 * the stored handle stays as it was. Dragging applies similar limits before it stores the result.
 * Where both automatic handles are wanted, AutoHandle1 has to run first, because AutoHandle2 reads
 * its result and flag.
 */
#include "model/params/ParameterPoints.h"

#include <algorithm>
#include <cmath>

#include "model/params/ParamSettings.h"

bool FreeSplineControlOn() {
    return GetParamSettings().GetFreeSplineControl() != 0;
}

namespace {

// The magnitude of a with the sign of b.
double WithSign(double a, double b) {
    return std::copysign(std::fabs(a), b);
}

// dx scaled so that the handle keeps its slope when dy changes to newDy.
double KeepSlope(double dx, double oldDy, double newDy) {
    // A flat handle has no dy to scale by, so dx is kept and a division by zero avoided.
    if (oldDy == 0)
        return dx;
    return dx * std::fabs(newDy) / std::fabs(oldDy);
}

} // namespace

void CParameterCPPoint::AutoHandle1(CurveVector segment, double limit) {
    // The floor keeps b / a finite when two keys share a position.
    const double a = std::max(segment.dx, 1e-7);
    const double b = -std::min(a / 2, limit);
    m_CurveFlags |= kCurveHandle1Set;
    // Segment (0.4, 10) with limit 0.1 gives b = -0.1 and the handle (-0.1, -2.5), a quarter of
    // the segment pointing backwards.
    m_Handle1 = {b, std::fabs(b / a) * -segment.dy};
}

void CParameterCPPoint::AutoHandle2(CurveVector segment, double limit) {
    const double b = std::max(segment.dx, 1e-7);
    const double c = std::min(b / 2, limit);
    CurveVector h{c, c / b * segment.dy};
    // Each component is held to the size of handle 1 separately, so the slope may change: handle 1
    // (-0.1, -2.5) cuts (0.2, 1) to (0.1, 1).
    if (m_CurveFlags & kCurveHandle1Set) {
        h.dx = WithSign(std::min(std::fabs(m_Handle1.dx), std::fabs(c)), c);
        h.dy = WithSign(std::min(std::fabs(m_Handle1.dy), std::fabs(h.dy)), h.dy);
    }
    m_Handle2 = h;
    // Linked handles stay in line: handle 1 is replaced by the mirror of the shortened handle 2.
    if (!(m_CurveFlags & kCurveHandlesIndependent))
        m_Handle1 = {-m_Handle2.dx, -m_Handle2.dy};
    m_CurveFlags |= kCurveHandle2Set;
}

CurveVector CParameterCPPoint::ClipHandle1(double p, double q) const {
    CurveVector h = m_Handle1;
    // Both components shrink by the same factor: from p = 0.5 with q = 0.4, (-0.2, -4) becomes
    // (-0.1, -2). A dx of 0 is left alone, as it would be the divisor.
    if (p + h.dx < q && h.dx != 0)
        h = {q - p, h.dy * (q - p) / h.dx};
    if (!FreeSplineControlOn() && h.dx > 0)
        h.dx = 0;
    return h;
}

CurveVector CParameterCPPoint::ClipHandle2(double p, double q) const {
    CurveVector h = m_Handle2;
    if (!FreeSplineControlOn() && h.dx < 0)
        h.dx = 0;
    if (p + h.dx > q && h.dx != 0)
        h = {q - p, h.dy * (q - p) / h.dx};
    return h;
}

CurveVector ClampHandleToRange(double v, CurveVector handle, double min, double max, int divider) {
    const double lo = divider * min;
    const double hi = divider * max;
    // Keeps the dy as passed in, so the upper test does not see a value the lower branch has
    // changed.
    const double dy0 = handle.dy;
    if (v + handle.dy < lo) {
        // With v = 20 and lo = 0, the handle (-0.2, -40) becomes (-0.1, -20).
        const double ndy = lo - v;
        handle.dx = KeepSlope(handle.dx, handle.dy, ndy);
        handle.dy = ndy;
    }
    if (v + dy0 > hi) {
        const double ndy = hi - v;
        handle.dx = KeepSlope(handle.dx, handle.dy, ndy);
        handle.dy = ndy;
    }
    return handle;
}

CurveVector CParameterCPPoint::GetHandle1End(double p, double v, double min, double max,
                                             double limit, int divider) const {
    const CurveVector h = ClampHandleToRange(v, ClipHandle1(p, limit), min, max, divider);
    // Dividing turns stored units into shown ones: 250 with divider 100 is drawn at 2.5.
    return {p + h.dx, (v + h.dy) / (divider != 0 ? divider : 1)};
}

CurveVector CParameterCPPoint::GetHandle2End(double p, double v, double min, double max,
                                             double limit, int divider) const {
    const CurveVector h = ClampHandleToRange(v, ClipHandle2(p, limit), min, max, divider);
    return {p + h.dx, (v + h.dy) / (divider != 0 ? divider : 1)};
}

void CParameterCPPoint::SetHandle1FromDrag(double p, double v, double dx, double dy, double min,
                                           double max, double limit, int divider) {
    CurveVector h{dx, dy};
    if (p + dx < limit) {
        h.dx = limit - p;
        // Past the limit, dy follows the slope of the handle stored before this call, not the
        // pointer, so m_Handle1 may be overwritten only at the end. A stored (-0.1, 2) with h.dx =
        // -0.2 gives dy = 4.
        h.dy = m_Handle1.dx != 0 ? h.dx * (m_Handle1.dy / m_Handle1.dx) : dy;
    }
    if (!FreeSplineControlOn() && dx > 0)
        h.dx = 0;
    m_Handle1 = ClampHandleToRange(v, h, min, max, divider);
}

void CParameterCPPoint::SetHandle2FromDrag(double p, double v, double dx, double dy, double min,
                                           double max, double limit, int divider) {
    CurveVector h{dx, dy};
    if (!FreeSplineControlOn() && dx < 0)
        h.dx = 0;
    if (p + dx > limit) {
        h.dx = limit - p;
        h.dy = m_Handle2.dx != 0 ? h.dx * (m_Handle2.dy / m_Handle2.dx) : dy;
    }
    m_Handle2 = ClampHandleToRange(v, h, min, max, divider);
}

bool SameCurveHandles(const CParameterCPPoint& a, const CParameterCPPoint& b) {
    if (a.IsCurveBuilt() != b.IsCurveBuilt())
        return false;
    if (!a.IsCurveBuilt())
        return true;
    const auto near = [](const CurveVector& x, const CurveVector& y) {
        // The differences are summed, so 6e-8 in both dx and dy already counts as different.
        return std::fabs(x.dx - y.dx) + std::fabs(x.dy - y.dy) <= 1e-7;
    };
    return near(a.GetHandle1(), b.GetHandle1()) && near(a.GetHandle2(), b.GetHandle2());
}
