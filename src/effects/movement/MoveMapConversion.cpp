/*
 * Reduces a tracked movement to a few points, fits cubic segments through them and works out the
 * frames in which nothing should show. Simplify picks the points; RefineBezier then repeats
 * FitCurve and BuildSections, adding one map point to the simplified list per round until no
 * section needs or allows another split. Sections tie the curve back to map indexes, which only
 * works because segment ends are exact copies of simplified points. HiddenIntervals stands apart
 * and uses only the flags and the deleted zones.
 */
#include "effects/movement/MoveMapConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qc::effects::movemap {

namespace {

struct V2 {
    double x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
V2 operator*(V2 a, double s) {
    return {a.x * s, a.y * s};
}
double Dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
double Length(V2 a) {
    return std::sqrt(Dot(a, a));
}
// A zero vector stays zero instead of dividing by zero, so two coincident points give a zero
// tangent, which the fitter has to allow for.
V2 Unit(V2 a) {
    const double l = Length(a);
    return l > 0 ? a * (1.0 / l) : V2{};
}
// Drops the index: the fit is purely planar, and timing comes back only through the sections.
V2 Of(const SimplePoint& p) {
    return {p.x, p.y};
}
V2 Of(const CPointD& p) {
    return {p.x, p.y};
}
CPointD Pt(V2 v) {
    return {v.x, v.y};
}
bool Finite(V2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Distance of p from the segment a-b in three dimensions (the closest point of the segment).
double SegmentDistance3(const double p[3], const double a[3], const double b[3]) {
    // A still object shows why the index counts: with a = (0, 0, 0), b = (10, 0, 10) and p = (0,
    // 0, 5), t is 50 / 200 = 0.25 and the distance about 3.54, although p has the same x and y as
    // a. When a and b coincide, t is 0 and the distance is that to a.
    double ab[3], ap[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = b[i] - a[i];
        ap[i] = p[i] - a[i];
    }
    const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    double t = len2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    double d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const double d = ap[i] - t * ab[i];
        d2 += d * d;
    }
    return std::sqrt(d2);
}

V2 Bezier(const V2 c[4], double u) {
    const double v = 1 - u;
    return c[0] * (v * v * v) + c[1] * (3 * u * v * v) + c[2] * (3 * u * u * v) +
           c[3] * (u * u * u);
}

// Fits by recursive halving: try one cubic over a range of points, improve its parameters if it is
// close, otherwise split at the worst point. The left half is finished before the right, so the
// segments reach the output in path order.
class Fitter {
public:
    Fitter(const std::vector<SimplePoint>& points, double error, std::vector<CPointD>* out)
        : m_P(points), m_Error(error), m_Out(out) {}

    // t1 and t2 point into the range from its first and last point. They are unit vectors, or zero
    // where the neighbouring points coincide. The range must hold at least two points.
    void FitCubic(int first, int last, V2 t1, V2 t2) {
        const V2 pf = Of(m_P[std::size_t(first)]), pl = Of(m_P[std::size_t(last)]);
        if (last - first + 1 == 2) {
            // Two points end the recursion with controls a third of the way in: from (0, 0) to
            // (30, 15) they are (10, 5) and (20, 10). A zero tangent is divided by d instead of
            // its length, which leaves the control on its end; if d is zero as well the result is
            // not a number and Emit replaces it.
            const double d = Length(pf - pl) / 3.0;
            const double l1 = Length(t1), l2 = Length(t2);
            V2 c[4] = {pf, pf + t1 * (d / (l1 > 0 ? l1 : d)), pl + t2 * (d / (l2 > 0 ? l2 : d)),
                       pl};
            Emit(c);
            return;
        }
        std::vector<double> u = ChordLength(first, last);
        V2 c[4];
        Generate(first, last, u, t1, t2, c);
        int split = 0;
        double e = MaxError(first, last, c, u, &split);
        // Both sides are squared distances, so a bound of 0.1 allows a deviation of about 0.32.
        if (e < m_Error) {
            Emit(c);
            return;
        }
        // Better parameters can only rescue a fit that is already near the bound; a worse one is
        // split at once. Each round needs this order: new parameters, then the curve for them,
        // then its error.
        if (e < 4 * m_Error) {
            for (int i = 0; i < 24; ++i) {
                Reparameterise(first, last, c, &u);
                Generate(first, last, u, t1, t2, c);
                e = MaxError(first, last, c, u, &split);
                if (e < m_Error) {
                    Emit(c);
                    return;
                }
            }
        }
        // A split must leave inner points on both sides to make progress.
        split = std::clamp(split, first + 1, last - 1);
        const V2 a = Of(m_P[std::size_t(split - 1)]), s = Of(m_P[std::size_t(split)]),
                 b = Of(m_P[std::size_t(split + 1)]);
        // The sum reduces to half of a - b, so the tangent points backwards, into the left half.
        // The right half gets its negative, which puts both controls at the joint on one line and
        // keeps the path smooth there.
        const V2 tc = Unit(((a - s) + (s - b)) * 0.5);
        // Both halves share the split point and are shorter than the whole, so the recursion ends.
        FitCubic(first, split, t1, tc);
        FitCubic(split, last, tc * -1.0, t2);
    }

private:
    void Emit(V2 c[4]) {
        // A control point that is not a number becomes the segment end next to it.
        if (!Finite(c[1]))
            c[1] = c[0];
        if (!Finite(c[2]))
            c[2] = c[3];
        // Each segment writes its own start, so a joint appears twice and k segments take 4k
        // entries.
        for (int i = 0; i < 4; ++i)
            m_Out->push_back(Pt(c[i]));
    }

    // First parameter guess: the share of the polyline's length reached at each point. Points at
    // distances 0, 10 and 40 get 0, 0.25 and 1; if all coincide, every parameter is 0.
    std::vector<double> ChordLength(int first, int last) const {
        std::vector<double> u(std::size_t(last - first + 1), 0.0);
        for (int i = first + 1; i <= last; ++i)
            u[std::size_t(i - first)] =
                u[std::size_t(i - first - 1)] +
                Length(Of(m_P[std::size_t(i)]) - Of(m_P[std::size_t(i - 1)]));
        const double total = u.back();
        for (double& v : u)
            v = total > 0 ? v / total : 0.0;
        return u;
    }

    // With the ends and tangent directions fixed, only the two control distances al and ar are
    // unknown. The loop sums the normal equations of the least squares problem, and Cramer's rule
    // solves them.
    void Generate(int first, int last, const std::vector<double>& u, V2 t1, V2 t2, V2 c[4]) const {
        const V2 pf = Of(m_P[std::size_t(first)]), pl = Of(m_P[std::size_t(last)]);
        double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
        for (int i = 0; i <= last - first; ++i) {
            const double t = u[std::size_t(i)], v = 1 - t;
            const double b0 = v * v * v, b1 = 3 * t * v * v, b2 = 3 * t * t * v, b3 = t * t * t;
            const V2 a1 = t1 * b1, a2 = t2 * b2;
            c00 += Dot(a1, a1);
            c01 += Dot(a1, a2);
            c11 += Dot(a2, a2);
            // What remains of the point once the share of the two fixed ends is taken away; the
            // controls have to make up this rest.
            const V2 tmp = Of(m_P[std::size_t(first + i)]) - (pf * (b0 + b1) + pl * (b2 + b3));
            x0 += Dot(a1, tmp);
            x1 += Dot(a2, tmp);
        }
        const double det = c00 * c11 - c01 * c01;
        double al = 0, ar = 0;
        // A determinant near zero means the two equations do not separate al from ar, so one
        // common distance is taken from whichever equation still has usable coefficients.
        if (std::fabs(det) > 0.000001) {
            al = (x0 * c11 - x1 * c01) / det;
            ar = (c00 * x1 - c01 * x0) / det;
        } else if (std::fabs(c00 + c01) > 0.000001) {
            al = ar = x0 / (c00 + c01);
        } else if (std::fabs(c01 + c11) > 0.000001) {
            al = ar = x1 / (c01 + c11);
        }
        const double L = Length(pf - pl);
        c[0] = pf;
        c[3] = pl;
        // A negative or tiny distance would turn a control backwards or put it on its end, so such
        // a solution is replaced by the thirds rule. The negated comparisons also catch values
        // that are not numbers.
        if (!(al >= 0.000001 * L) || !(ar >= 0.000001 * L)) {
            const double d = L / 3.0;
            const double l1 = Length(t1), l2 = Length(t2);
            c[1] = pf + t1 * (d / (l1 > 0 ? l1 : d));
            c[2] = pl + t2 * (d / (l2 > 0 ? l2 : d));
        } else {
            c[1] = pf + t1 * al;
            c[2] = pl + t2 * ar;
        }
    }

    // Returns the largest squared distance, each inner point being measured at its own parameter.
    // The ends are left out because the curve passes through them.
    double MaxError(int first, int last, const V2 c[4], const std::vector<double>& u,
                    int* split) const {
        *split = (last - first + 1) / 2;
        double maxDist = 0;
        for (int i = first + 1; i < last; ++i) {
            const V2 d = Bezier(c, u[std::size_t(i - first)]) - Of(m_P[std::size_t(i)]);
            const double dist = Dot(d, d);
            // Equality counts, so even an exact fit records an inner point, and among equal
            // distances the last one wins.
            if (dist >= maxDist) {
                maxDist = dist;
                *split = i;
            }
        }
        return maxDist;
    }

    // One Newton step per point towards the parameter where the line from the point to the curve
    // is perpendicular to the curve. d1 and d2 hold the control points of the first and second
    // derivatives.
    void Reparameterise(int first, int last, const V2 c[4], std::vector<double>* u) const {
        V2 d1[3], d2[2];
        for (int i = 0; i < 3; ++i)
            d1[i] = (c[i + 1] - c[i]) * 3.0;
        for (int i = 0; i < 2; ++i)
            d2[i] = (d1[i + 1] - d1[i]) * 2.0;
        for (int i = first; i <= last; ++i) {
            double& t = (*u)[std::size_t(i - first)];
            const double v = 1 - t;
            const V2 q = Bezier(c, t);
            const V2 q1 = d1[0] * (v * v) + d1[1] * (2 * t * v) + d1[2] * (t * t);
            const V2 q2 = d2[0] * v + d2[1] * t;
            const V2 diff = q - Of(m_P[std::size_t(i)]);
            const double numerator = Dot(diff, q1);
            const double denominator = Dot(q1, q1) + Dot(diff, q2);
            // Where the step is undefined, the point keeps its old parameter.
            if (denominator != 0 && std::isfinite(numerator / denominator))
                t = t - numerator / denominator;
        }
    }

    // The points and the output belong to the caller and must outlive the fitter.
    const std::vector<SimplePoint>& m_P;
    double m_Error;
    std::vector<CPointD>* m_Out;
};

// The points of a cubic segment as the incremental approximation gives them at a scale: as many
// equal parameter steps as a quarter of the control polygon's length times the scale (at least
// 4).
std::vector<V2> Flatten(const CPointD* c4, double scale) {
    const V2 c[4] = {Of(c4[0]), Of(c4[1]), Of(c4[2]), Of(c4[3])};
    const double len = Length(c[1] - c[0]) + Length(c[2] - c[1]) + Length(c[3] - c[2]);
    // A control polygon of length 100 at scale 16 gives 100 * 0.25 * 16 = 400 steps. The negated
    // test below also turns a value that is not a number into 4.
    double steps = std::round(len * 0.25 * scale);
    if (!(steps >= 4))
        steps = 4;
    // The cap keeps the conversion to int in range and bounds the memory taken.
    steps = std::min(steps, 100000.0);
    const int n = int(steps);
    std::vector<V2> out;
    out.reserve(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        out.push_back(Bezier(c, double(i) / n));
    return out;
}

// The product counts thousandths of a frame. The small addend lets a product just under a whole
// number count as that number, and fractions of a thousandth are dropped before rounding up: at 30
// fps, 100 ms gives 3 frames and 101 ms gives 4.
std::int64_t FramesRoundedUp(double ms, double fps) {
    const double v = std::trunc(ms * fps + 0.00000001);
    return std::int64_t(std::ceil(v / 1000.0));
}

} // namespace

ConversionSettings NormaliseSettings(ConversionSettings s) {
    // Negative values are left alone because they select a mode rather than a size.
    if (s.tolerance >= 0 && s.tolerance < 0.1)
        s.tolerance = 0.1;
    if (s.curveControl >= 0)
        s.curveControl = std::max(0.1, s.curveControl);
    return s;
}

std::vector<SimplePoint> Simplify(const std::vector<MapSample>& map, double tolerance) {
    const std::size_t n = map.size();
    if (n < 2 || !(tolerance >= 0))
        return {};
    // Marking by index makes the order in which the stack is worked off irrelevant to the result.
    std::vector<char> keep(n, 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
    while (!stack.empty()) {
        // The pair is copied, because pop_back destroys the element it came from.
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (b <= a + 1)
            continue;
        const double pa[3] = {map[a].x, map[a].y, double(a)};
        const double pb[3] = {map[b].x, map[b].y, double(b)};
        // Starting below zero lets a distance of 0 register. A distance that is not a number never
        // compares greater, so such a point is not chosen.
        double best = -1;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double p[3] = {map[i].x, map[i].y, double(i)};
            const double d = SegmentDistance3(p, pa, pb);
            if (d > best) {
                best = d;
                at = i;
            }
        }
        if (best > tolerance) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i])
            kept.push_back(i);
    if (kept.size() < 2)
        return {};
    std::vector<SimplePoint> out;
    const auto point = [&](std::size_t i) {
        return SimplePoint{map[i].x, map[i].y, std::int32_t(i)};
    };
    out.push_back(point(kept[0]));
    // Merging starts at the second kept point, so the first stays even if the object rests there.
    // With kept indexes 0, 10, 40 and 50, where 10 and 40 share a position, the result is 0, 40,
    // 50: the move before the stop ends at its last frame.
    for (std::size_t k = 1; k < kept.size();) {
        std::size_t last = k;
        while (last + 1 < kept.size() && map[kept[last + 1]].x == map[kept[k]].x &&
               map[kept[last + 1]].y == map[kept[k]].y)
            ++last;
        out.push_back(point(kept[last]));
        k = last + 1;
    }
    if (out.back().index != std::int32_t(kept.back()))
        out.push_back(point(kept.back()));
    return out;
}

std::vector<CPointD> FitCurve(const std::vector<SimplePoint>& points, double errorBound) {
    std::vector<CPointD> out;
    const std::size_t n = points.size();
    if (n < 2)
        return out;
    const V2 t1 = Unit(Of(points[1]) - Of(points[0]));
    // Taken from the last point back to the one before it, because the fitter expects both
    // tangents to point inwards.
    const V2 t2 = Unit(Of(points[n - 2]) - Of(points[n - 1]));
    Fitter(points, errorBound, &out).FitCubic(0, int(n) - 1, t1, t2);
    return out;
}

std::vector<std::int64_t> BuildSections(const std::vector<SimplePoint>& points,
                                        const std::vector<CPointD>& controls) {
    std::vector<std::int64_t> sections{0};
    // The search only moves forward, so a path that returns to an earlier position finds the later
    // index. Exact comparison works because the fitter copies segment ends from these same points.
    std::size_t from = 1;
    for (std::size_t s = 0; s + 3 < controls.size(); s += 4) {
        const CPointD& end = controls[s + 3];
        bool found = false;
        for (std::size_t i = from; i < points.size(); ++i)
            if (points[i].x == end.x && points[i].y == end.y) {
                sections.push_back(points[i].index);
                from = i + 1;
                found = true;
                break;
            }
        if (!found)
            sections.push_back(sections.back());
    }
    return sections;
}

// Works in place on all three lists; fewer than two map points leave them untouched. The curve
// control is not used here, as the refits have a fixed bound of 0.1, so a caller who wants that
// setting applied must fit the refined points once more.
void RefineBezier(const std::vector<MapSample>& map, std::vector<SimplePoint>* simplified,
                  std::vector<CPointD>* controls, std::vector<std::int64_t>* sections,
                  const ConversionSettings& settings, IConversionProgress* progress) {
    const std::int64_t n = std::int64_t(map.size());
    if (n < 2)
        return;
    // Cumulative distance of every map point from point 0.
    std::vector<double> cumulative(map.size(), 0.0);
    for (std::size_t i = 1; i < map.size(); ++i)
        cumulative[i] =
            cumulative[i - 1] + std::hypot(map[i].x - map[i - 1].x, map[i].y - map[i - 1].y);
    const auto carries = [&](std::int64_t k) {
        return std::any_of(simplified->begin(), simplified->end(),
                           [&](const SimplePoint& p) { return p.index == k; });
    };
    // Differs from every bar value, so the first round always reports.
    int shown = -1;
    double p = 0;
    std::size_t start = 1;
    // Every refit adds one map point to the simplified polyline: at most n refits.
    for (std::int64_t refit = 0; refit <= n; ++refit) {
        const int bar = int(std::clamp(p, 0.0, 1000.0));
        if (progress && bar != shown) {
            progress->SetProgress(bar);
            shown = bar;
        }
        *controls = FitCurve(*simplified, 0.1);
        *sections = BuildSections(*simplified, *controls);
        bool split = false;
        // Section U runs from entry U - 1 to entry U, and its four controls start at 4 * (U - 1).
        for (std::size_t U = start; U < sections->size() && !split; ++U) {
            const std::int64_t W = (*sections)[U - 1], R = (*sections)[U];
            bool fails = false;
            // A section without a map point between its ends cannot be split, and this also passes
            // over the repeated entries of unmatched segments.
            if (R - W >= 2 && W >= 0 && R < n && 4 * U <= controls->size()) {
                const double total = cumulative[std::size_t(R)] - cumulative[std::size_t(W)];
                const std::vector<V2> curve = Flatten(&(*controls)[4 * (U - 1)], 16);
                std::vector<double> arc(curve.size(), 0.0);
                for (std::size_t i = 1; i < curve.size(); ++i)
                    arc[i] = arc[i - 1] + Length(curve[i] - curve[i - 1]);
                const double len = arc.back();
                // Scales distance along the map to distance along the curve. If the map covers 200
                // and the curve 190, the map point at 100 is compared with the curve at 95, so a
                // lag along the path counts as a deviation too.
                const double ratio = total > 0 ? len / total : 0.0;
                double largest = 0, sum = 0;
                for (std::int64_t i = W; i <= R; ++i) {
                    const double at =
                        (cumulative[std::size_t(i)] - cumulative[std::size_t(W)]) * ratio;
                    V2 on = curve.back();
                    // Finds the first curve point beyond the wanted length, then interpolates from
                    // the one before it. At the full length there is none, and the curve's last
                    // point stands.
                    const auto it = std::upper_bound(arc.begin(), arc.end(), at);
                    if (it != arc.end()) {
                        const std::size_t j = std::size_t(it - arc.begin());
                        if (j == 0) {
                            on = curve.front();
                        } else {
                            const double span = arc[j] - arc[j - 1];
                            const double f = span > 0 ? (at - arc[j - 1]) / span : 0.0;
                            on = curve[j - 1] + (curve[j] - curve[j - 1]) * f;
                        }
                    }
                    const double d = Length(V2{map[std::size_t(i)].x, map[std::size_t(i)].y} - on);
                    largest = std::max(largest, d);
                    sum += d;
                }
                // Short sections are judged by their worst point, long ones by the sum over their
                // points: 50 points that are 2 off on average reach the default bound of 100 and
                // fail.
                if (settings.areaCheckOff || len <= settings.maxSectionLength)
                    fails = !(largest < settings.curveDelta);
                else
                    fails = !(sum < settings.areaDelta);
            }
            if (fails) {
                // Starts in the middle and halves towards W while the index is already in the
                // list: for 0 to 31 it tries 15, 7, 3, 1. Reaching W means no free point was
                // found, and the section is accepted as it is.
                std::int64_t k = (W + R) / 2;
                while (carries(k) && k != W)
                    k = (W + k) / 2;
                if (k != W) {
                    // Inserting before the first larger index keeps the list in path order, which
                    // the fit and the section search depend on.
                    const auto at = std::find_if(simplified->begin(), simplified->end(),
                                                 [&](const SimplePoint& q) { return q.index > k; });
                    simplified->insert(at, SimplePoint{map[std::size_t(k)].x, map[std::size_t(k)].y,
                                                       std::int32_t(k)});
                    // The refit may also change the neighbours, so checking resumes two sections
                    // back: a split in section 5 resumes at 3.
                    start = U < 3 ? 1 : U - 2;
                    split = true;
                    continue;
                }
            }
            // Taking the maximum keeps the bar from running backwards when checking steps back.
            p = std::max(p, double(W) * 1000.0 / double(n));
        }
        if (!split)
            return;
    }
}

std::vector<std::pair<std::int64_t, std::int64_t>>
HiddenIntervals(const std::vector<MapSample>& map, double framesPerPoint, std::int64_t start,
                const std::vector<std::pair<double, double>>& deletedZones, double sceneFps) {
    // Intervals as (start, end) frames while they are collected.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    const std::size_t n = map.size();
    const auto frame = [&](std::size_t i) {
        return std::int64_t(std::lround(double(i) * framesPerPoint));
    };
    for (std::size_t i = 0; i < n;) {
        if (map[i].flag == 1) {
            ++i;
            continue;
        }
        const std::size_t e = i;
        while (i < n && map[i].flag != 1)
            ++i;
        // The end is the first tracked point after the run, or the last point of the map if
        // tracking never resumes.
        const std::size_t end = i < n ? i : n - 1;
        runs.push_back({frame(e) + start, frame(e) + start + (frame(end) - frame(e))});
    }
    for (const auto& [zoneStart, zoneEnd] : deletedZones) {
        // Without a positive frame rate a zone cannot be placed, so it is ignored like one with a
        // bound that is not finite.
        if (!std::isfinite(zoneStart) || !std::isfinite(zoneEnd) || !(sceneFps > 0))
            continue;
        const std::int64_t e = FramesRoundedUp(zoneStart, sceneFps) + start;
        const std::int64_t E = FramesRoundedUp(zoneEnd, sceneFps) + start;
        if (E <= e)
            continue;
        bool taken = false;
        // A zone that starts inside or right at the end of a run and outlasts it extends that run.
        // Any other zone, even one wholly inside a run, is inserted by itself and left to the
        // merge below.
        for (auto& run : runs)
            if (run.first <= e && e <= run.second && run.second < E) {
                run.second = E;
                taken = true;
                break;
            }
        if (!taken) {
            const auto at =
                std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.first > e; });
            runs.insert(at, {e, E});
        }
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (std::size_t i = 0; i < runs.size();) {
        auto current = runs[i++];
        // Only true overlaps merge here: (0, 3) and (2, 3) become (0, 3), while (0, 3) and (3, 5)
        // stay apart. Comparing with the next run alone is enough because the runs are sorted by
        // start.
        while (i < runs.size() && runs[i].first < current.second) {
            current.second = std::max(current.second, runs[i].second);
            ++i;
        }
        // The end becomes a length only now, since the merging needs ends.
        out.push_back({current.first, current.second - current.first});
    }
    return out;
}

} // namespace qc::effects::movemap
