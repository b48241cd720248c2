// The Voronoi cells of a set of sites in a rectangle.
//
// Every cell is the rectangle cut by the bisector half-planes of the site's neighbours, nearest
// first: the sites are bucketed on a grid and visited ring by ring around the site, and the walk
// stops once the next ring lies farther than twice the cell's farthest corner (no bisector of a
// site that far can reach the cell). The cutting runs in double precision and the corners are
// handed out as floats, so nearly parallel bisectors and sites piled up on the border (clamped
// jitter) still close every cell.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/transitions/CrackPatterns.h"

namespace qc::effects::shattered {

namespace {

struct P2 {
    double x, y;
};

// Keeps the part of the convex polygon where (p - m) . n <= 0, n the direction towards the other
// site and m the midpoint.
void CutByBisector(std::vector<P2>& poly, std::vector<P2>& scratch, P2 site, P2 other) {
    const double nx = other.x - site.x, ny = other.y - site.y;
    const double mx = (site.x + other.x) / 2, my = (site.y + other.y) / 2;
    auto side = [&](P2 p) { return (p.x - mx) * nx + (p.y - my) * ny; };
    scratch.clear();
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const P2 a = poly[i], b = poly[(i + 1) % n];
        const double sa = side(a), sb = side(b);
        if (sa <= 0)
            scratch.push_back(a);
        if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0)) {
            const double t = sa / (sa - sb);
            scratch.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    poly.swap(scratch);
}

} // namespace

std::vector<VoronoiCell> GenerateVoronoiCells(const std::vector<CrackPoint>& input,
                                              const VoronoiRect& rect, std::size_t maxCells) {
    std::vector<VoronoiCell> cells;
    // The diagram's sites: sorted by y then x, exact duplicates merged, the outside dropped.
    std::vector<VoronoiCell> sites;
    sites.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        sites.push_back({input[i], std::int32_t(i), {}});
    std::stable_sort(sites.begin(), sites.end(), [](const VoronoiCell& a, const VoronoiCell& b) {
        return a.site.y != b.site.y ? a.site.y < b.site.y : a.site.x < b.site.x;
    });
    sites.erase(
        std::unique(sites.begin(), sites.end(),
                    [](const VoronoiCell& a, const VoronoiCell& b) { return a.site == b.site; }),
        sites.end());
    std::erase_if(sites, [&](const VoronoiCell& s) {
        return !(s.site.x >= rect.left && s.site.x <= rect.right && s.site.y >= rect.bottom &&
                 s.site.y <= rect.top);
    });
    if (sites.empty())
        return cells;

    const double left = rect.left, right = rect.right, bottom = rect.bottom, top = rect.top;
    const double width = std::max(right - left, 1e-30), height = std::max(top - bottom, 1e-30);
    const int g = std::max(1, int(std::sqrt(double(sites.size()))));
    std::vector<std::vector<std::int32_t>> buckets(std::size_t(g) * std::size_t(g));
    auto bucketOf = [&](double v, double lo, double size) {
        return std::clamp(int((v - lo) / size * g), 0, g - 1);
    };
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const int bx = bucketOf(sites[i].site.x, left, width);
        const int by = bucketOf(sites[i].site.y, bottom, height);
        buckets[std::size_t(by) * std::size_t(g) + std::size_t(bx)].push_back(std::int32_t(i));
    }
    const double cellW = width / g, cellH = height / g;

    std::vector<P2> poly, scratch;
    for (std::size_t i = 0; i < sites.size() && cells.size() < maxCells; ++i) {
        const P2 s{sites[i].site.x, sites[i].site.y};
        poly = {{left, bottom}, {right, bottom}, {right, top}, {left, top}}; // counter-clockwise
        const int bx = bucketOf(s.x, left, width), by = bucketOf(s.y, bottom, height);
        for (int ring = 0; ring <= g; ++ring) {
            if (ring > 1) {
                // The nearest point of this ring lies at least (ring - 1) buckets away.
                const double reach = (ring - 1) * std::min(cellW, cellH);
                double farthest = 0;
                for (P2 p : poly)
                    farthest = std::max(farthest, std::hypot(p.x - s.x, p.y - s.y));
                if (reach > 2 * farthest)
                    break;
            }
            for (int y = by - ring; y <= by + ring; ++y) {
                if (y < 0 || y >= g)
                    continue;
                for (int x = bx - ring; x <= bx + ring; ++x) {
                    if (x < 0 || x >= g)
                        continue;
                    if (std::max(std::abs(x - bx), std::abs(y - by)) != ring)
                        continue;
                    for (std::int32_t j :
                         buckets[std::size_t(y) * std::size_t(g) + std::size_t(x)]) {
                        if (std::size_t(j) == i)
                            continue;
                        CutByBisector(poly, scratch, s,
                                      {sites[std::size_t(j)].site.x, sites[std::size_t(j)].site.y});
                    }
                }
            }
        }
        // Corners as floats, with the ones that rounding made equal merged.
        CrackPolygon ccw;
        for (P2 p : poly) {
            const CrackPoint f{float(p.x), float(p.y)};
            if (ccw.empty() ||
                !(std::fabs(ccw.back().x - f.x) < 1e-6f && std::fabs(ccw.back().y - f.y) < 1e-6f))
                ccw.push_back(f);
        }
        while (ccw.size() > 1 && std::fabs(ccw.back().x - ccw.front().x) < 1e-6f &&
               std::fabs(ccw.back().y - ccw.front().y) < 1e-6f)
            ccw.pop_back();
        VoronoiCell cell{sites[i].site, sites[i].index, {}};
        if (ccw.size() >= 3) {
            // The boundary edges sorted by the angle of their midpoints seen from the site; the
            // cell lists each edge's first end, the last edge first (clockwise).
            const std::size_t n = ccw.size();
            std::size_t first = 0;
            double best = 1e300;
            for (std::size_t k = 0; k < n; ++k) {
                const CrackPoint a = ccw[k], b = ccw[(k + 1) % n];
                double angle =
                    std::atan2((double(a.y) + b.y) / 2 - s.y, (double(a.x) + b.x) / 2 - s.x);
                if (angle < 0)
                    angle += 2 * std::numbers::pi;
                if (angle < best) {
                    best = angle;
                    first = k;
                }
            }
            cell.polygon.reserve(n);
            for (std::size_t k = 0; k < n; ++k)
                cell.polygon.push_back(ccw[(first + n - 1 - k) % n]);
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

} // namespace qc::effects::shattered
