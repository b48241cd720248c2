// Point editing of free shapes that needs no canvas: splitting a Bezier segment at a new point.

#include <cmath>

#include "objects/shapes/FreeShapeObject.h"

namespace {

CPointD Lerp(CPointD a, CPointD b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double Distance(CPointD a, CPointD b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

CPointD Position(const CServicePoint& p) {
    return {p.GetLeft(), p.GetTop()};
}

} // namespace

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
    const bool straight =
        s.m_CP.X(kOut) == 0 && s.m_CP.Y(kOut) == 0 && e->m_CP.X(kIn) == 0 && e->m_CP.Y(kIn) == 0;
    if (straight && (curve.size() == 2 || curve.size() == 3)) {
        // Onto the line through the curve's first two points.
        const CPointD a = curve[0], b = curve[1];
        const double dx = b.x - a.x, dy = b.y - a.y, d2 = dx * dx + dy * dy;
        const double t = d2 > 0 ? ((drop.x - a.x) * dx + (drop.y - a.y) * dy) / d2 : 0;
        const CPointD on{a.x + dx * t, a.y + dy * t};
        point.CDiagramEntity::SetRect(on.x, on.y, on.x, on.y);
        return true;
    }
    const CPointD p0 = Position(s), p3 = Position(*e);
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
        if (i <= piece + 1) {
            upTo = total;
        }
    }
    const double share = total > 0 ? upTo / total : 0.5;
    double o = share * 0.5;
    double t1 = std::min(1.0, o + share);
    double h = t1 - o;
    int iterations = 0;
    for (; iterations < maxIterations && Distance(at(o), drop) > 2; ++iterations) {
        const double u = Distance(at(o), drop);
        const double k = Distance(at(t1), drop);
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
    if (iterations >= maxIterations) {
        return false;
    }
    // de Casteljau at o: the two halves of the old curve.
    const CPointD q0 = Lerp(p0, p1, o), q1 = Lerp(p1, p2, o), q2 = Lerp(p2, p3, o);
    const CPointD r0 = Lerp(q0, q1, o), r1 = Lerp(q1, q2, o);
    const CPointD b = Lerp(r0, r1, o);
    s.m_CP.X(kOut) = q0.x - p0.x;
    s.m_CP.Y(kOut) = q0.y - p0.y;
    e->m_CP.X(kIn) = q2.x - p3.x;
    e->m_CP.Y(kIn) = q2.y - p3.y;
    point.CDiagramEntity::SetRect(b.x, b.y, b.x, b.y);
    point.m_CP.X(kIn) = r0.x - b.x;
    point.m_CP.Y(kIn) = r0.y - b.y;
    point.m_CP.X(kOut) = r1.x - b.x;
    point.m_CP.Y(kOut) = r1.y - b.y;
    s.m_CPSymmetrical = e->m_CPSymmetrical = point.m_CPSymmetrical = false;
    InvalidateCache();
    return true;
}
