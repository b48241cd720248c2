/*
 * Computes the points between keys and stores them on the key that starts each segment. The entry
 * point clears all old results, then hands the keys to the spline builder (mode 3, at least three
 * keys) or the Bezier builder (mode 4, at least two); otherwise the trajectories stay empty. Both
 * builders walk the segments in order, because a key that is not smooth continues the curve type
 * of the keys before it.
 */
#include "model/params/CurveBuilder.h"

#include <agg_bspline.h>
#include <agg_curves.h>

#include <algorithm>
#include <cstdint>

namespace {

double ClampToRange(double y, bool hasRange, double min, double max) {
    if (!hasRange)
        return y;
    if (y > max)
        y = max;
    if (y < min)
        y = min;
    return y;
}

template <class Key>
void BuildSplineRuns(std::vector<std::unique_ptr<Key>>& keys, int smoothness, bool hasRange,
                     double min, double max) {
    const int n = static_cast<int>(keys.size());
    std::vector<double> X(static_cast<std::size_t>(n)), Y(static_cast<std::size_t>(n));
    // The spline divides by the distances between positions, so X must rise strictly. Starting at
    // -1 lets a first key at 0 pass unchanged; a second key at 0.5 is moved to 0.50000001.
    double prev = -1.0;
    for (int i = 0; i < n; ++i) {
        double x = SanePosition(keys[static_cast<std::size_t>(i)]->m_Position);
        if (!(x > prev))
            x = prev + 1e-8;
        X[static_cast<std::size_t>(i)] = x;
        Y[static_cast<std::size_t>(i)] =
            static_cast<double>(keys[static_cast<std::size_t>(i)]->m_Value);
        prev = x;
    }
    agg::bspline spline;
    int runType = keys[0]->GetCurveType();
    for (int s = 1; s < n; ++s) {
        Key& a = *keys[static_cast<std::size_t>(s - 1)];
        const Key& b = *keys[static_cast<std::size_t>(s)];
        const int i = s - 1;
        if (s == 1 || a.GetSmooth()) {
            runType = a.GetCurveType();
            if (runType == 3) {
                // Here k is the last key of the run, which the next smooth key or the end of the
                // list closes. The run may borrow neighbours on both sides, limited by the keys
                // that exist. Fewer than three points in total make the run straight.
                int k = i + 1;
                while (k < n - 1 && !keys[static_cast<std::size_t>(k)]->GetSmooth())
                    ++k;
                const int d = 1 + (k - i);
                const int after = std::min(a.GetHighCount(), n - d - i);
                const int before = std::min(a.GetLowCount(), i);
                const int count = d + after + before;
                if (count < 3)
                    runType = 1;
                else
                    spline.init(count, &X[static_cast<std::size_t>(i - before)],
                                &Y[static_cast<std::size_t>(i - before)]);
            }
        }
        if (runType != 3 || smoothness <= 0)
            continue;
        const double p0 = SanePosition(a.m_Position), p1 = SanePosition(b.m_Position);
        // Both end points are left out, and positions come from the keys themselves, not from the
        // shifted X.
        for (int j = 1; j < smoothness; ++j) {
            const double x = p0 + j * (p1 - p0) / smoothness;
            a.AddTrajectoryPoint(x, ClampToRange(spline.get(x), hasRange, min, max));
        }
    }
}

template <class Key>
void BuildBezierSegments(std::vector<std::unique_ptr<Key>>& keys, int smoothness, bool hasRange,
                         double min, double max) {
    const int n = static_cast<int>(keys.size());
    agg::curve4_div curve;
    curve.approximation_scale(smoothness / 100.0);
    // Zero switches off the angle and cusp tests, leaving the distance tolerance to decide on
    // subdivision.
    curve.angle_tolerance(0.0);
    curve.cusp_limit(0.0);
    bool curved = true;
    for (int s = 1; s < n; ++s) {
        Key& a = *keys[static_cast<std::size_t>(s - 1)];
        Key& b = *keys[static_cast<std::size_t>(s)];
        if (a.GetSmooth())
            curved = a.GetCurveType() == 3;
        if (!curved)
            continue;
        a.SetCurveBuilt(true);
        const double p0 = SanePosition(a.m_Position), p1 = SanePosition(b.m_Position);
        const double y0 = static_cast<double>(a.m_Value), y1 = static_cast<double>(b.m_Value);
        const CurveVector chord{p1 - p0, y1 - y0};
        if (!a.IsHandle2Set())
            a.AutoHandle2(chord, kAutoHandleLimit);
        if (!b.IsHandle1Set()) {
            b.AutoHandle1(chord, kAutoHandleLimit);
            // This has to come before handle 1 is clipped below, because an automatic handle 2 may
            // still change handle 1. The last key has no next chord to use.
            if (s != n - 1 && !b.IsHandle2Set()) {
                const Key& c = *keys[static_cast<std::size_t>(s + 1)];
                b.AutoHandle2(
                    {SanePosition(c.m_Position) - p1, static_cast<double>(c.m_Value) - y1},
                    kAutoHandleLimit);
            }
        }
        const CurveVector h2 = a.ClipHandle2(p0, p1);
        const CurveVector h1 = b.ClipHandle1(p1, p0);
        // Stretches the segment to a width of 1024 so that the flattener's tolerance suits
        // positions between 0 and 1. From 0.3 to 1, t is about 1462.86; the points are divided by
        // it again.
        const double t = p1 != p0 ? 1024.0 / (p1 - p0) : 1024.0;
        curve.init(p0 * t, y0, (p0 + h2.dx) * t, y0 + h2.dy, (p1 + h1.dx) * t, y1 + h1.dy, p1 * t,
                   y1);
        curve.rewind(0);
        double x = 0, y = 0;
        // The clamp keeps rounding in x / t from pushing a point outside its segment.
        while (!agg::is_stop(curve.vertex(&x, &y)))
            a.AddTrajectoryPoint(std::clamp(x / t, std::min(p0, p1), std::max(p0, p1)),
                                 ClampToRange(y, hasRange, min, max));
    }
    // The last key starts no segment, so it takes the flag from its own type if smooth, otherwise
    // from its predecessor.
    Key& last = *keys.back();
    if (last.GetSmooth())
        last.SetCurveBuilt(last.GetCurveType() == 3);
    else
        last.SetCurveBuilt(keys[static_cast<std::size_t>(std::max(n - 2, 0))]->IsCurveBuilt());
}

} // namespace

template <class T>
void BuildNumberCurves(
    std::vector<std::unique_ptr<CParameterKeyPoint<CParameterSplinePoints, T>>>& keys, int mode,
    int smoothness, bool hasRange, double min, double max) {
    for (auto& k : keys) {
        k->ClearTrajectory();
        k->SetCurveBuilt(false);
    }
    const int n = static_cast<int>(keys.size());
    if (mode == 3 && n >= 3)
        BuildSplineRuns(keys, smoothness, hasRange, min, max);
    else if (mode == 4 && n >= 2)
        BuildBezierSegments(keys, smoothness, hasRange, min, max);
}

// The template body is visible only here, so another value type needs its own instantiation.
template void BuildNumberCurves<std::int32_t>(
    std::vector<std::unique_ptr<CParameterKeyPoint<CParameterSplinePoints, std::int32_t>>>&, int,
    int, bool, double, double);
template void BuildNumberCurves<double>(
    std::vector<std::unique_ptr<CParameterKeyPoint<CParameterSplinePoints, double>>>&, int, int,
    bool, double, double);
