/*
 * Turns a seed and a few measures into the polygons a picture breaks into, and a shard's distance
 * into push weights. Both radial entry points run one builder, which sets rays clockwise round the
 * centre, joins neighbouring rays crack by crack and clips what may leave the square; the grid
 * path scatters sites and passes them to the Voronoi generator. The order of the random draws is
 * part of the result: a draw added or moved changes the points after it.
 */
#include "effects/transitions/CrackPatterns.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "platform/win/Log.h"

namespace qc::effects::shattered {

namespace {

constexpr float kTwoPi = 6.2831855f;

// The flag is shared by both callers, so one cap message is logged per process, whichever limit is
// hit first; the atomic exchange lets a single thread win.
void LogCapOnce(const char* what) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        QC_LOG_ERROR("Shattered effect: %s capped", what);
}

// Slot 0 holds the centre, slot i + 1 crack i, and the last slot the far point. The wedge
// clockwise after the ray reads inner, the wedge before it reads outer.
struct Ray {
    std::int32_t firstOutside = -1;
    std::vector<CrackPoint> inner, outer; // centre, one point per crack, far point
};

bool Outside(CrackPoint p) {
    return std::fabs(p.x) > 1.f || std::fabs(p.y) > 1.f;
}

void RadialPattern(CrackPolygonList& out, const RadialInputs& in, std::int32_t seed,
                   bool randomCracks) {
    out.clear();
    // The negated test also refuses a NaN step; out is then left empty.
    if (!(in.angleStep > 0.f) || !std::isfinite(in.angleStep))
        return;
    // The first engine feeds the ray angles, the second the crack offsets, the third only the
    // outer side, so both variants get the same rays and inner points from one seed.
    std::mt19937 a{std::uint32_t(seed)}, b{std::uint32_t(seed)}, c{std::uint32_t(seed) + 1337u};
    const float x0 = in.cx, y0 = in.cy;
    const float reach = std::sqrt(2.f) + std::sqrt(x0 * x0 + y0 * y0);
    const double m = double(in.multiplier);
    std::int32_t count = std::max(in.cracks, 1);
    const std::int32_t rayLimit = std::int32_t(kTwoPi / in.angleStep) + 2;
    // Every wedge gives count + 1 polygons: keep the pattern within the shard cap.
    if (std::int64_t(rayLimit) * (count + 1) > std::int64_t(kMaxShards)) {
        // With 1000 cracks and a ray limit of 1000 this gives 262144 / 1000 - 1 = 261 cracks,
        // hence 262 polygons a wedge.
        count = std::max<std::int32_t>(1, std::int32_t(kMaxShards / std::size_t(rayLimit)) - 1);
        LogCapOnce("crack count");
    }
    // S is the sum 1 + m + ... + m^count, so count + 1 growing steps add up to reach. With m = 2
    // and count = 2, S is 7 and the cracks fall at 1/7 and 3/7 of reach before offsets.
    const double S = m == 1.0 ? double(count + 1) : (std::pow(m, count + 1) - 1) / (m - 1);
    const float base = float(double(reach) / S);
    std::vector<Ray> rays;
    float accumulated = 0;
    double angle = double(in.startShift) +
                   0.5 * RandomDouble01(a) * double(in.shiftDelta) * double(in.angleStep);
    do {
        const float af = float(angle);
        const float dx = float(-std::sin(double(af)));
        const float dy = float(-std::cos(double(af))) * in.aspect;
        Ray ray;
        ray.inner.reserve(std::size_t(count) + 2);
        ray.inner.push_back({x0, y0});
        if (randomCracks) {
            ray.outer.reserve(std::size_t(count) + 2);
            ray.outer.push_back({x0, y0});
        }
        float w = 1, sum = 0, dist = 0, inner = 0, outer = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const float u = RandomFloat01(b);
            const float L = w * base;
            sum += L;
            const float vu = u * in.offsetDelta;
            if (!randomCracks) {
                const float offset = (vu * L) * RandomSign(vu);
                // The maximum stops a crack from landing nearer the centre than the one before it
                // when a negative offset outweighs the step.
                dist = std::max(dist + 1e-6f, sum + offset);
                const CrackPoint p{x0 + dx * dist, y0 + dy * dist};
                ray.inner.push_back(p);
                if (ray.firstOutside < 0 && Outside(p))
                    ray.firstOutside = i;
            } else {
                const float v = RandomFloat01(c);
                inner = std::max(inner + 1e-6f, sum + (vu * L) * RandomSign(vu));
                const float g = 0.6f * v + 0.2f;
                outer = std::max(outer + 0.1f * L, sum + (g * L) * RandomSign(g));
                const CrackPoint p{x0 + dx * inner, y0 + dy * inner};
                const CrackPoint q{x0 + dx * outer, y0 + dy * outer};
                ray.inner.push_back(p);
                ray.outer.push_back(q);
                if (ray.firstOutside < 0 && (Outside(p) || Outside(q)))
                    ray.firstOutside = i;
            }
            w *= in.multiplier;
        }
        for (auto* list : {&ray.inner, &ray.outer}) {
            if (list->empty())
                continue;
            const CrackPoint last = list->back();
            list->push_back({last.x + 1000.f * dx, last.y + 1000.f * dy});
        }
        // The polygon at j = count ends in the far point, so it must be clipped even when the
        // ray's cracks are all inside.
        if (ray.firstOutside < 0)
            ray.firstOutside = count;
        if (!randomCracks)
            ray.outer = ray.inner;
        rays.push_back(std::move(ray));
        accumulated += in.angleStep;
        // With shiftDelta in 0..1, ray k stays within half a step of k steps past startShift, so
        // neighbours keep their order. At shiftDelta 0 the rays lie at 0, 1.5, 2.5 steps and so
        // on.
        angle = double(accumulated) + double(in.startShift) +
                (0.5 - RandomDouble01(a) * double(in.shiftDelta)) * double(in.angleStep);
    } while (kTwoPi - accumulated > 1e-5f && std::int32_t(rays.size()) < rayLimit);

    const std::size_t n = rays.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Ray& p = rays[k == 0 ? n - 1 : k - 1];
        const Ray& r = rays[k];
        for (std::int32_t j = 0; j <= count; ++j) {
            CrackPolygon poly{p.inner[std::size_t(j)], p.inner[std::size_t(j) + 1],
                              r.outer[std::size_t(j) + 1]};
            if (!(r.outer[std::size_t(j)] == p.inner[std::size_t(j)]))
                poly.push_back(r.outer[std::size_t(j)]);
            // Polygon j touches cracks j - 1 and j, so below both firstOutside values its cracks
            // lie inside and need no clipping.
            if (j >= p.firstOutside || j >= r.firstOutside)
                ClipPolygonToSquare(poly);
            // A wedge of half a turn (three rays) has all its corners on one line: what clipping
            // leaves of it is a sliver of either winding, left out.
            if (poly.size() >= 3 && SignedArea(poly) < 0)
                out.push_back(std::move(poly));
        }
    }
}

} // namespace

float RandomFloat01(std::mt19937& engine) {
    return float(engine() >> 8) * (1.0f / 16777216.0f);
}

double RandomDouble01(std::mt19937& engine) {
    // Separate statements fix which output is drawn first; inside one expression the order of the
    // two calls would be unspecified.
    const std::uint32_t a = engine();
    const std::uint32_t b = engine();
    return (double(b) * 2097152.0 + double(a >> 11)) * (1.0 / 9007199254740992.0);
}

float RandomSign(float v) {
    // The sign is taken from v itself and uses up no draw: 0.5 gives +1, 1.0 gives -1, and so does
    // 0.
    const std::uint32_t product = std::bit_cast<std::uint32_t>(v) * 16807u;
    return std::int32_t(product) > 0 ? 1.f : -1.f;
}

void GenerateRadialCracks(CrackPolygonList& out, const RadialInputs& in, std::int32_t seed) {
    RadialPattern(out, in, seed, false);
}

void GenerateRadialCracksRandom(CrackPolygonList& out, const RadialInputs& in, std::int32_t seed) {
    RadialPattern(out, in, seed, true);
}

void ClipPolygonToSquare(CrackPolygon& polygon) {
    static constexpr CrackPoint kCorners[5] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    CrackPolygon input;
    for (int e = 0; e < 4 && !polygon.empty(); ++e) {
        const CrackPoint a = kCorners[e], b = kCorners[e + 1];
        auto inside = [&](CrackPoint p) {
            // Negative means left of the edge from a to b, the inner side because the corners run
            // anticlockwise. A point exactly on the edge counts as outside.
            return (a.x - b.x) * p.y + (b.y - a.y) * p.x + (b.x * a.y - a.x * b.y) < 0.f;
        };
        auto cross = [&](CrackPoint t, CrackPoint o) -> CrackPoint {
            // Each line is written A x + B y = C and the pair solved by Cramer's rule: (0, 0) to
            // (2, 0) against the right edge gives det 4 and the point (1, 0).
            const float A1 = o.y - t.y, B1 = t.x - o.x, C1 = A1 * t.x + B1 * t.y;
            const float A2 = b.y - a.y, B2 = a.x - b.x, C2 = A2 * a.x + B2 * a.y;
            const float det = A1 * B2 - A2 * B1;
            // Parallel lines: the edge's end stands in for the missing intersection.
            if (std::fabs(det) < 1e-12f)
                return o;
            return {(B2 * C1 - B1 * C2) / det, (A1 * C2 - A2 * C1) / det};
        };
        input.swap(polygon);
        polygon.clear();
        const std::size_t n = input.size();
        for (std::size_t i = 0; i < n; ++i) {
            const CrackPoint t = input[i], o = input[(i + 1) % n];
            const bool ti = inside(t), oi = inside(o);
            if (ti && oi) {
                polygon.push_back(o);
            } else if (!ti && oi) {
                polygon.push_back(cross(t, o));
                polygon.push_back(o);
            } else if (ti && !oi) {
                polygon.push_back(cross(t, o));
            }
        }
    }
    for (CrackPoint& p : polygon) {
        if (std::fabs(p.x - 1.f) < 1e-5f)
            p.x = 1.f;
        if (std::fabs(p.y - 1.f) < 1e-5f)
            p.y = 1.f;
    }
}

void GenerateGridCells(CrackPolygonList& out, std::int32_t columns, std::int32_t rows,
                       float columnPitch, float rowPitch, float jitterX, float jitterY,
                       std::int32_t seed) {
    if (columns <= 0 || rows <= 0)
        return;
    std::mt19937 engine{std::uint32_t(seed)};
    std::vector<CrackPoint> sites;
    sites.reserve(std::size_t(columns) * std::size_t(rows));
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c) {
            const float bx = -1.f + float(c + 1) * columnPitch;
            const float by = -1.f + float(r + 1) * rowPitch;
            // The offset reaches two pitches times the jitter either way. The clamp can then put
            // several sites on the same border point, which the Voronoi step merges. Drawing x
            // before y keeps the pattern tied to the seed.
            float x = bx + (4.f * RandomFloat01(engine) - 2.f) * columnPitch * jitterX;
            float y = by + (4.f * RandomFloat01(engine) - 2.f) * rowPitch * jitterY;
            x = std::clamp(x, -1.f, 1.f);
            y = std::clamp(y, -1.f, 1.f);
            sites.push_back({x, y});
        }
    // out may already hold shards, and they count towards the cap; the inner minimum keeps the
    // unsigned subtraction from wrapping.
    const std::size_t room = kMaxShards - std::min(kMaxShards, out.size());
    if (sites.size() > room)
        LogCapOnce("cell count");
    std::vector<VoronoiCell> cells = GenerateVoronoiCells(sites, VoronoiRect{}, room);
    for (VoronoiCell& cell : cells) {
        if (cell.polygon.size() >= 3)
            out.push_back(std::move(cell.polygon));
    }
}

double SignedArea(const CrackPolygon& polygon) {
    double sum = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const CrackPoint p = polygon[i], q = polygon[(i + 1) % n];
        sum += double(p.x) * q.y - double(q.x) * p.y;
    }
    return sum / 2;
}

float ApproxSqrtYMinusY2(float y) {
    const float z = y - y * y;
    // The bit trick estimates 1 / sqrt(z), the next line refines it with one Newton step, and the
    // last subtraction approximates the reciprocal. For y = 0.5 the result is about 0.47 where the
    // exact root is 0.5, so replacing this with sqrt would change the shapes.
    float r = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<std::uint32_t>(z) >> 1));
    r = r * (1.5f - 0.5f * z * r * r);
    return std::bit_cast<float>(0x7EEEEEEEu - std::bit_cast<std::uint32_t>(r));
}

namespace {

float CurveWeight(std::int32_t curve, float x) {
    const float y = 1.f - x;
    float w;
    // The low two bits pick the shape, and curves 4 to 7 return the reciprocal of curves 0 to 3:
    // at x = 0.5 curve 1 gives 0.25 and curve 5 gives 4.
    switch (curve & 3) {
    case 0:
        w = y;
        break;
    case 1:
        w = y * y;
        break;
    case 2:
        w = y * y * (3.f - 2.f * y);
        break;
    default: {
        const float q = ApproxSqrtYMinusY2(y);
        w = y <= 0.5f ? q : 1.f - q;
        break;
    }
    }
    return curve > 3 ? 1.f / w : w;
}

} // namespace

WeightPair ReductionWeights(std::int32_t curve, float distance, float threshold) {
    curve = std::clamp(curve, 0, 7);
    const float t = std::fabs(threshold);
    const float lo = curve <= 3 ? 0.f : 1e-11f;
    // For distance 0.25 and threshold -0.8 the inputs are 0.2 and 0.6, so curve 0 returns 0.8 and
    // 0.4.
    const float x1 = std::clamp(distance * t, lo, 1.f);
    const float x2 = std::clamp((1.f - distance) * t, lo, 1.f);
    return {CurveWeight(curve, x1), CurveWeight(curve, x2)};
}

} // namespace qc::effects::shattered
