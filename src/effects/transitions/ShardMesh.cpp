/*
 * Turns a list of crack polygons into the triangles and per-shard records that the drawing code
 * reads. BuildShardMesh first splits large polygons at random with SplitPolygonInTwo until
 * PolygonArea falls to the limit or a cap stops it, then writes face fans for all polygons and,
 * for thick shards, the side walls behind them. Each stage starts its own random engine from the
 * same seed, so equal input gives equal shards. The order of the polygons ties records, faces and
 * walls together and must be the same in both passes.
 */
#include "effects/transitions/ShardMesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

#include "platform/win/Log.h"

namespace qc::effects::shattered {

namespace {

void LogCapOnce() {
    static std::atomic<bool> logged{false};
    // The exchange lets a single caller through even if several threads reach the cap together;
    // later caps stay silent for the life of the process.
    if (!logged.exchange(true))
        QC_LOG_ERROR("Shattered effect: shard breaking capped");
}

float Sign(float v) {
    return v > 0 ? 1.f : v < 0 ? -1.f : 0.f;
}

ShardVertex Vertex(CrackPoint p, float z) {
    ShardVertex v{p.x, p.y, z, 0, 0};
    MakeShardVertex(v);
    return v;
}

} // namespace

// Maps -1..1 to 0..1 from x and y alone. Depth plays no part, so a wall's far corners get the same
// texture coordinates as the near ones.
void MakeShardVertex(ShardVertex& vertex) {
    vertex.u = (vertex.x + 1.f) / 2.f;
    vertex.v = (vertex.y + 1.f) / 2.f;
}

// Shoelace sum; the absolute value makes the winding irrelevant. A square of side 1 sums to 2 in
// size and gives 1.
float PolygonArea(const CrackPolygon& polygon) {
    const std::size_t n = polygon.size();
    if (n < 3)
        return 0;
    float sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const CrackPoint p = polygon[k], q = polygon[(k + 1) % n];
        sum += p.x * q.y - q.x * p.y;
    }
    return std::fabs(sum) / 2.f;
}

// Cuts along the line from P on one long edge to Q on the other. Both results keep the point order
// of L, and both are cleared first, so neither may be L itself. With fewer than three points A
// becomes a copy and B stays empty.
void SplitPolygonInTwo(const CrackPolygon& L, float a, float b, CrackPolygon& A, CrackPolygon& B) {
    A.clear();
    B.clear();
    const std::size_t n = L.size();
    if (n < 3) {
        A = L;
        return;
    }
    std::size_t longest = 0, second = 0;
    float longestLen = -1, secondLen = -1;
    for (std::size_t k = 0; k < n; ++k) {
        const CrackPoint p = L[k], q = L[(k + 1) % n];
        const float dx = q.x - p.x, dy = q.y - p.y;
        const float len = dx * dx + dy * dy;
        // Squared lengths suffice for comparing. Strict comparisons keep the earlier of equal
        // edges, so a square yields edges 0 and 1, which are neighbours.
        if (len > longestLen) {
            second = longest;
            secondLen = longestLen;
            longest = k;
            longestLen = len;
        } else if (len > secondLen) {
            second = k;
            secondLen = len;
        }
    }
    // Ordering the two indices lets the loops below walk the outline once. The adjacency test
    // after it includes the wrap from the last edge to edge 0.
    const std::size_t lo = std::min(longest, second), hi = std::max(longest, second);
    if (lo + 1 == hi || (hi + 1) % n == lo)
        a = std::min(std::max(a, 0.1f), 0.7f) * b;
    const CrackPoint plo = L[lo], plo1 = L[(lo + 1) % n], phi = L[hi], phi1 = L[(hi + 1) % n];
    const CrackPoint P{plo.x + a * (plo1.x - plo.x), plo.y + a * (plo1.y - plo.y)};
    const CrackPoint Q{phi.x + b * (phi1.x - phi.x), phi.y + b * (phi1.y - phi.y)};
    for (std::size_t k = 0; k <= lo; ++k)
        A.push_back(L[k]);
    // A crosses the cut from P to Q and B returns from Q to P. A square cut at edges 0 and 1 gives
    // A five points and B the triangle P, L[1], Q.
    A.push_back(P);
    A.push_back(Q);
    for (std::size_t k = hi + 1; k < n; ++k)
        A.push_back(L[k]);
    B.push_back(P);
    for (std::size_t k = lo + 1; k <= hi; ++k)
        B.push_back(L[k]);
    B.push_back(Q);
}

bool BuildShardMesh(ShardDrawData& data, CrackPolygonList& cells, const MeshInputs& in) {
    // Stage 1: further breaking, depth first, the second piece first.
    if (in.splitThreshold != 0.2f) {
        std::mt19937 engine{std::uint32_t(in.seed)};
        CrackPolygonList output;
        output.reserve(cells.size());
        bool capped = false;
        std::vector<std::pair<CrackPolygon, int>> stack;
        CrackPolygon A, B;
        for (CrackPolygon& P : cells) {
            // Lies between 0.2 and 0.8, so a threshold of 0.5 breaks about half the large cells.
            // The number is drawn before the other conditions are looked at, so it is used up for
            // unbroken cells too.
            const float v = 0.6f * RandomFloat01(engine) + 0.2f;
            if (!capped && P.size() > 2 && v < in.splitThreshold && PolygonArea(P) > in.maxArea) {
                stack.clear();
                stack.emplace_back(std::move(P), 0);
                while (!stack.empty()) {
                    // Moved into a local pair before the pop, which destroys the stack's element.
                    auto [L, depth] = std::move(stack.back());
                    stack.pop_back();
                    // Bounded: a tiny maximum area at full chance would split without end.
                    if (depth >= kMaxSplitDepth || output.size() + stack.size() + 2 > kMaxShards) {
                        capped = true;
                        output.push_back(std::move(L));
                        continue;
                    }
                    const float a = 0.6f * RandomFloat01(engine) + 0.2f;
                    const float b = 0.6f * RandomFloat01(engine) + 0.2f;
                    SplitPolygonInTwo(L, a, b, A, B);
                    for (CrackPolygon* piece : {&A, &B}) {
                        // Moving out of A and B is fine here because the next split clears both
                        // before filling them.
                        if (PolygonArea(*piece) > in.maxArea)
                            stack.emplace_back(std::move(*piece), depth + 1);
                        else
                            output.push_back(std::move(*piece));
                    }
                }
            } else {
                output.push_back(std::move(P));
            }
        }
        if (capped)
            LogCapOnce();
        cells.swap(output);
    }
    if (cells.empty())
        return false;

    // Stage 2: the mesh.
    std::mt19937 engine{std::uint32_t(in.seed)};
    data.Triangles.clear();
    data.Shards.clear();
    // The diagonal of the square from -1 to 1, the greatest distance two points in it can have.
    float minD = std::sqrt(8.f), maxD = 0;
    std::int32_t running = 0;
    for (const CrackPolygon& poly : cells) {
        const std::size_t n = poly.size();
        if (n < 3)
            continue;
        float sx = 0, sy = 0;
        for (CrackPoint p : poly) {
            sx += p.x;
            sy += p.y;
        }
        // The mean of the corners, not the centre of area; the fan, the distance and the turning
        // point all use it.
        const CrackPoint c{sx / float(n), sy / float(n)};
        const float dx = c.x - in.cx, dy = c.y - in.cy;
        const float d = std::sqrt(dx * dx + dy * dy);
        minD = std::min(minD, d);
        maxD = std::max(maxD, d);
        ShardRecord record;
        record.Random = RandomFloat01(engine);
        if (in.randomDirections) {
            // The factor runs from 1 down to -1 as Random goes from 0 to 1, keeping the angle
            // within spread on either side of the outward ray.
            const float theta = std::atan2(dy, dx) + (1.f - 2.f * record.Random) * in.spread;
            record.Direction[0] = std::cos(theta);
            record.Direction[1] = std::sin(theta);
        } else {
            record.Direction[0] = Sign(dx);
            record.Direction[1] = Sign(dy);
        }
        const ShardVertex centre = Vertex(c, 4.f);
        data.Triangles.push_back({{Vertex(poly[n - 1], 4.f), centre, Vertex(poly[0], 4.f)}});
        for (std::size_t k = 0; k + 1 < n; ++k)
            data.Triangles.push_back({{Vertex(poly[k], 4.f), centre, Vertex(poly[k + 1], 4.f)}});
        record.CenterDistance = d;
        record.Centroid[0] = c.x;
        record.Centroid[1] = c.y;
        // Counts triangles, not vertices; the drawing code multiplies by 3.
        record.FrontFirst = running;
        record.FrontCount = std::int32_t(n);
        running += std::int32_t(n);
        data.Shards.push_back(record);
    }
    data.ShardCount = std::int32_t(data.Shards.size());
    data.Motion.assign(data.Shards.size(), ShardMotion{});
    // Stretches the distances to 0..1: 0.5, 1 and 1.5 become 0, 0.5 and 1. When all are equal the
    // factor 1 avoids a division by zero and every result is 0.
    const float k = maxD != minD ? 1.f / (maxD - minD) : 1.f;
    for (ShardRecord& r : data.Shards)
        r.CenterDistance = (r.CenterDistance - minD) * k;
    if (in.thickness > 0) {
        data.SideWallShards = data.ShardCount;
        const float zb = 4.f - in.thickness;
        // Advances only for polygons that got a record, so the skip below must match the one in
        // the face pass.
        std::size_t shard = 0;
        for (const CrackPolygon& poly : cells) {
            const std::size_t n = poly.size();
            if (n < 3)
                continue;
            ShardRecord& r = data.Shards[shard++];
            r.SideFirst = running;
            r.SideCount = std::int32_t(2 * n);
            for (std::size_t e = 0; e < n; ++e) {
                const CrackPoint a = e == 0 ? poly[n - 1] : poly[e - 1];
                const CrackPoint b = e == 0 ? poly[0] : poly[e];
                const ShardVertex A = Vertex(a, 4.f), Bv = Vertex(b, 4.f);
                const ShardVertex A2 = Vertex(a, zb), B2 = Vertex(b, zb);
                // Two triangles make the wall quad between the picture plane and zb, hence 2 * n
                // for n edges.
                data.Triangles.push_back({{A, A2, Bv}});
                data.Triangles.push_back({{A2, B2, Bv}});
            }
            running += std::int32_t(2 * n);
        }
    } else {
        data.SideWallShards = 0;
    }
    cells.clear();
    return true;
}

} // namespace qc::effects::shattered
