/*
 * Supplies the plane geometry for building strokes: vector and side tests, line intersection, and
 * the conversion of a pen weight into offsets and arcs. SegmentFrame looks up the core and fade
 * widths, adjusts them for feathering or pixel alignment, and scales the segment's left normal by
 * them. StrokeArcFromVectors turns two radius vectors into angles for StrokeArc, which writes
 * pairs of vertices in strip order to the batch.
 */
#include "pixel/stroke/StrokeGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qc::pixel::stroke {

double Normalize(StrokeVec& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y);
    // Shorter vectors keep their components, which avoids dividing by zero; the caller can tell
    // from the returned length.
    if (length > 1e-11) {
        v.x /= length;
        v.y /= length;
    }
    return length;
}

double SignedArea(StrokeVec a, StrokeVec b, StrokeVec c) {
    // This is twice the triangle's area: (0, 0), (1, 0), (0, 1) gives 1. Callers here use only its
    // sign.
    return (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
}

bool Crosses(StrokeVec a, StrokeVec b, StrokeVec c, StrokeVec d) {
    // Only c and d are tested, against the endless line through a and b. A point on that line
    // counts with the negative side.
    return (SignedArea(a, b, c) > 0) != (SignedArea(a, b, d) > 0);
}

void FollowSigns(StrokeVec& v, StrokeVec ref) {
    if ((v.x > 0) != (ref.x > 0)) {
        v.x = -v.x;
    }
    if ((v.y > 0) != (ref.y > 0)) {
        v.y = -v.y;
    }
}

bool PointOutward(StrokeVec& v, StrokeVec b, StrokeVec c, bool reversed) {
    // A positive product means that v leans from c towards b, which is kept unless reversed is
    // set. At exactly zero v is flipped when not reversed and kept otherwise; the result tells
    // whether it was flipped.
    const double d = Dot(v, b - c);
    if ((d > 0 && !reversed) || (d <= 0 && reversed)) {
        return false;
    }
    v = -v;
    return true;
}

void SameSideOfLine(StrokeVec& v, StrokeVec ref, StrokeVec a, StrokeVec b) {
    if ((SignedArea(a + v, a, b) >= 0) != (SignedArea(a + ref, a, b) >= 0)) {
        v = -v;
    }
}

LineIntersection IntersectLines(StrokeVec p1, StrokeVec p2, StrokeVec p3, StrokeVec p4) {
    LineIntersection out;
    const double den = (p2.x - p1.x) * (p4.y - p3.y) - (p4.x - p3.x) * (p2.y - p1.y);
    const double a = (p1.y - p3.y) * (p4.x - p3.x) - (p1.x - p3.x) * (p4.y - p3.y);
    const double b = (p1.y - p3.y) * (p2.x - p1.x) - (p1.x - p3.x) * (p2.y - p1.y);
    if (IsNegligible(den) && IsNegligible(a) && IsNegligible(b)) {
        out.result = 2;
        out.point = (p1 + p2) * 0.5;
        return out;
    }
    if (IsNegligible(den)) {
        out.result = 0;
        return out;
    }
    out.ua = a / den;
    out.ub = b / den;
    out.point = p1 + (p2 - p1) * out.ua;
    const bool aIn = out.ua >= 0 && out.ua <= 1;
    const bool bIn = out.ub >= 0 && out.ub <= 1;
    // 1 means the point lies within both segments, 4 only within p1-p2, 3 only within p3-p4 and 5
    // within neither. For (0, 0)-(10, 0) and (5, -5)-(5, 5), den is 100 and a and b are 50, so
    // both factors are 0.5 and the point is (5, 0).
    out.result = aIn ? (bIn ? 1 : 4) : (bIn ? 3 : 5);
    return out;
}

StrokeThicknessPair StrokeThickness(double w) {
    if (!(w >= 0)) {
        w = 0; // negative or NaN weights draw as the thinnest pen
    }
    // The tiers meet without a step: just below 2 the core nears 0.05 + 0.33 = 0.38, where the
    // next tier starts. Below 1 both values are constant.
    const double f = w - std::floor(w);
    if (w < 1) {
        return {0.05, 0.768};
    }
    if (w < 2) {
        return {0.05 + 0.33 * f, 0.768 + 0.312 * f};
    }
    if (w < 3) {
        return {0.38 + 0.58 * f, 1.08};
    }
    if (w < 4) {
        return {0.96 + 0.48 * f, 1.08};
    }
    if (w < 5) {
        return {1.44 + 0.46 * f, 1.08};
    }
    if (w < 6) {
        return {1.9 + 0.6 * f, 1.08};
    }
    return {2.5 + 0.5 * (w - 6), 1.08};
}

double RoundJoinStep(double t, double r) {
    const double s = t + r;
    double step = 4.2 / s;
    if (s <= 2.52) {
        step = 0.6 / s;
    } else if (s <= 4.33) {
        step = 2.8 / s;
    }
    // The floor of 0.1 radians takes effect once t + r exceeds 42 and limits the vertices of wide
    // joins.
    return std::max(step, 0.1);
}

SegmentFrameResult SegmentFrame(StrokeVec& p1, StrokeVec& p2, double w,
                                const StrokeOptions& options, bool segmentMode) {
    SegmentFrameResult out;
    StrokeVec d = p2 - p1;
    const StrokeThicknessPair th = StrokeThickness(w);
    out.t = th.t;
    out.r = th.r;
    if (options.feather && !options.noFeatherAtCore && options.feathering != 1.0) {
        out.r *= options.feathering;
    } else if (segmentMode) {
        // A pen of at most 1 on a whole coordinate is moved to the pixel centre: x = 10 becomes
        // 10.5 with a half width of 0.5 and no fade, covering 10 to 11 exactly. The caller's end
        // points are changed.
        if (std::fabs(d.x) < 1e-11 && p1.x == std::floor(p1.x)) {
            if (w > 0 && w <= 1) {
                p1.x += 0.5;
                p2.x = p1.x;
                out.t = 0.5;
                out.r = 0;
            }
        } else if (std::fabs(d.y) < 1e-11 && p1.y == std::floor(p1.y) && w > 0 && w <= 1) {
            p1.y += 0.5;
            p2.y = p1.y;
            out.t = 0.5;
            out.r = 0;
        }
    }
    Normalize(d);
    out.direction = d;
    const StrokeVec n = TurnLeft(d);
    out.core = n * out.t;
    out.fade = n * out.r;
    return out;
}

void StrokeArc(StrokeBatch& batch, StrokeVec centre, const StrokeColor& color,
               const StrokeColor& color2, double step, double angle1, double angle2, double radius,
               double radius2, const StrokeVec* apparentCentre) {
    constexpr double kPi = std::numbers::pi;
    // Takes the short way round: from 6.0 to 0.5 the start becomes about -0.28, a sweep of 0.78
    // instead of 5.5.
    if (std::fabs(angle2 - angle1) > kPi) {
        if (angle1 > angle2) {
            angle1 -= 2 * kPi;
        } else {
            angle2 -= 2 * kPi;
        }
    }
    if (!(step > 0) || !std::isfinite(angle1) || !std::isfinite(angle2)) {
        return;
    }
    const double dir = angle2 >= angle1 ? 1.0 : -1.0;
    double a = angle1;
    for (int pairs = 0; pairs < 102; ++pairs) {
        const double c = std::cos(a);
        const double s = std::sin(a);
        PushStrokeVertex(batch, {centre.x + c * radius, centre.y - s * radius}, color);
        if (apparentCentre != nullptr) {
            PushStrokeVertex(batch, *apparentCentre, color2);
        } else {
            PushStrokeVertex(batch, {centre.x + c * radius2, centre.y - s * radius2}, color2);
        }
        if (a == angle2) {
            break;
        }
        a += dir * step;
        if ((dir > 0 && a > angle2) || (dir < 0 && a < angle2)) {
            // Landing exactly on the end angle places the last pair there and makes the equality
            // test above stop the loop.
            a = angle2;
        }
    }
}

void StrokeArcFromVectors(StrokeBatch& batch, StrokeVec centre, const StrokeColor& color,
                          const StrokeColor& color2, StrokeVec a, StrokeVec b, double step,
                          double radius, double radius2, const StrokeVec* apparentCentre) {
    constexpr double kLimit = 0.99999999999;
    constexpr double kPi = std::numbers::pi;
    a = a / radius;
    b = b / radius;
    const double angle1 = std::acos(std::clamp(a.x, -kLimit, kLimit));
    const double angle2 = std::acos(std::clamp(b.x, -kLimit, kLimit));
    // The arc subtracts the sine from y, so a vector with positive y needs the angle's mirror
    // image: (0, 1) gives 3/2 pi, whose sine of -1 leads back to y + 1.
    StrokeArc(batch, centre, color, color2, step, a.y > 0 ? 2 * kPi - angle1 : angle1,
              b.y > 0 ? 2 * kPi - angle2 : angle2, radius, radius2, apparentCentre);
}

} // namespace qc::pixel::stroke
