/*
 * Draws the shapes of an SvgImage into a 32-bit pixel buffer, with antialiasing by coverage. Draw
 * takes the shapes in order and, for fills and strokes, runs the same steps: empty the edge list,
 * flatten the curves into edges, scale and sort those edges, prepare the paint, then sweep them
 * row by row. The steps share member state (points, edges, active edges, one scanline of
 * coverage), so their order matters and one object draws one picture at a time. Colours are held
 * multiplied by alpha until a last pass divides them back. Limits on points and on pixel work
 * bound what a hostile or huge picture can cost.
 */
#include "formats/svg/SvgRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/svg/SvgLimits.h"
#include "platform/win/Log.h"

namespace qc::svg {

namespace {

constexpr float kPi = 3.1415927f;

// ((v + 1) × 257) >> 16: v / 255 for products of two bytes.
inline int Div255(int v) {
    // No division is needed, and both ends are exact: 0 gives 0, and 255 × 255 = 65025 gives 65026
    // × 257 >> 16 = 255, so opaque colours stay opaque through blending.
    return ((v + 1) * 257) >> 16;
}

// Scales the vector to length 1 in place and returns the length it had before. A vector of 1e-6 or
// shorter is left as it is, which avoids dividing by zero; callers then go on with a direction of
// almost no length.
float Normalize(float& x, float& y) {
    const float d = std::sqrt(x * x + y * y);
    if (d > 1e-6f) {
        const float id = 1.0f / d;
        x *= id;
        y *= id;
    }
    return d;
}

// Compares squared distances, which saves the square root. The test is strict, so a tolerance of 0
// makes no two points equal, and neither does a coordinate that is not a number.
bool PointsEqual(float x1, float y1, float x2, float y2, float tol) {
    const float dx = x2 - x1, dy = y2 - y1;
    return dx * dx + dy * dy < tol * tol;
}

// Scales only the alpha byte. The factor runs from 0 to 256 rather than 255, so opacity 1 leaves
// alpha unchanged; opacity 0.5 gives 128, and alpha 255 becomes 255 × 128 >> 8 = 127.
std::uint32_t ApplyOpacity(std::uint32_t c, float o) {
    const int k = int(std::clamp(o, 0.0f, 1.0f) * 256.0f);
    const std::uint32_t a = ((c >> 24) * std::uint32_t(k)) >> 8;
    return (c & 0x00FFFFFFu) | (a << 24);
}

// Blends the four bytes separately, alpha included, on colours not yet multiplied by alpha. With
// weights that add up to 256, u = 0 returns c0 and u = 1 returns c1 exactly.
std::uint32_t LerpColor(std::uint32_t c0, std::uint32_t c1, float u) {
    const int k = int(std::clamp(u, 0.0f, 1.0f) * 256.0f);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((c0 >> shift) & 0xFF), b = int((c1 >> shift) & 0xFF);
        out |= std::uint32_t(((a * (256 - k) + b * k) >> 8) & 0xFF) << shift;
    }
    return out;
}

// A fixed-point value from a float that may be huge or not a number.
std::int64_t ToFixed(double v) {
    // Converting a double outside the range of the integer type is undefined in C++, hence the
    // clamp. Stopping at 2^40 also leaves room to add dx to x some eight million times before 64
    // bits overflow.
    constexpr double kLimit = double(std::int64_t(1) << 40);
    if (std::isnan(v))
        return 0;
    return std::int64_t(std::clamp(v, -kLimit, kLimit));
}

// Adds the coverage of one span, from x0 to x1 in fixed point, to the scanline. The two end pixels
// get the part they are covered, the pixels between get maxWeight. With a kFix of 1024, a span
// from 2.25 to 4.5 at weight 51 adds 38 to pixel 2, 51 to pixel 3 and 25 to pixel 4. The shift by
// 10 assumes that kFix, so the two must change together.
void FillScanline(std::uint8_t* scanline, int len, std::int64_t x0, std::int64_t x1, int maxWeight,
                  int& xmin, int& xmax) {
    constexpr std::int64_t kMask = SvgRasterizer::kFix - 1;
    std::int64_t i = x0 >> SvgRasterizer::kFixShift;
    std::int64_t j = x1 >> SvgRasterizer::kFixShift;
    // The touched range is kept even for spans partly outside the row, so it may reach -1 or len
    // here; SweepRow brings it back into the row before it is used as an index.
    if (i < xmin)
        xmin = int(std::max<std::int64_t>(i, -1));
    if (j > xmax)
        xmax = int(std::min<std::int64_t>(j, len));
    if (i < len && j >= 0) {
        // Start and end lie in one pixel, so its share is the width of the span. The test above
        // has already put i within the row: i < len and i = j >= 0.
        if (i == j) {
            scanline[i] = std::uint8_t(scanline[i] + (((x1 - x0) * maxWeight) >> 10));
        } else {
            if (i >= 0)
                scanline[i] = std::uint8_t(
                    scanline[i] + (((SvgRasterizer::kFix - (x0 & kMask)) * maxWeight) >> 10));
            else
                i = -1;
            if (j < len)
                scanline[j] = std::uint8_t(scanline[j] + (((x1 & kMask) * maxWeight) >> 10));
            else
                j = len;
            // Only whole pixels are left. An end outside the row was moved to -1 or len above, so
            // that this loop starts at 0 or stops at the last pixel.
            for (++i; i < j; ++i)
                scanline[i] = std::uint8_t(scanline[i] + maxWeight);
        }
    }
}

// Turns the edges crossing one sample line into spans; they must be sorted by x. For edges at 10,
// 20, 30 and 40 with directions 1, 1, -1, -1, rule 0 (nonzero) fills 10 to 40 because the sum
// returns to 0 only at the last edge, while the other rule (even-odd) fills 10 to 20 and 30 to 40.
void FillActiveEdges(std::uint8_t* scanline, int len, const std::vector<SvgActiveEdge>& active,
                     int maxWeight, int& xmin, int& xmax, int fillRule) {
    std::int64_t x0 = 0;
    int w = 0;
    if (fillRule == 0) {
        for (const SvgActiveEdge& e : active) {
            if (w == 0) {
                x0 = e.x;
                w += e.dir;
            } else {
                w += e.dir;
                if (w == 0)
                    FillScanline(scanline, len, x0, e.x, maxWeight, xmin, xmax);
            }
        }
    } else {
        for (const SvgActiveEdge& e : active) {
            if (w == 0) {
                x0 = e.x;
                w = 1;
            } else {
                w = 0;
                FillScanline(scanline, len, x0, e.x, maxWeight, xmin, xmax);
            }
        }
    }
}

} // namespace

// Appends a point to the polyline being built. A point within distTol of the last one is merged
// into it, but its flags are kept, or a corner at the end of a curve would be lost and drawn
// without a join. The merge also keeps zero-length segments out of the stroke code, which needs a
// direction for each segment.
void SvgRasterizer::AddPathPoint(float x, float y, std::uint8_t flags) {
    if (!m_points.empty()) {
        SvgStrokePoint& last = m_points.back();
        if (PointsEqual(last.x, last.y, x, y, distTol)) {
            last.flags |= flags;
            return;
        }
    }
    // Points and edges count against the same limit, which covers the whole drawing and starts
    // again at 0 in Draw. The warning is written once per drawing.
    if (m_flattened >= kMaxSvgFlattenedPoints) {
        counters.pointLimitReached = true;
        if (!m_pointLimitLogged)
            QC_LOG_WARNING("SVG drawing reached %zu points; the rest is dropped",
                           kMaxSvgFlattenedPoints);
        m_pointLimitLogged = true;
        return;
    }
    ++m_flattened;
    SvgStrokePoint p;
    p.x = x;
    p.y = y;
    p.flags = flags;
    m_points.push_back(p);
}

// Stores an edge with its smaller y first and keeps the original direction in the last field, 1
// for down and -1 for up, which is what the nonzero rule adds up. Horizontal edges cross no sample
// line and would divide by zero in the slope, so they are dropped.
void SvgRasterizer::AddEdge(float x0, float y0, float x1, float y1) {
    // Coordinates that overflowed to infinity (or worse) would break the sort by y.
    if (y0 == y1 || m_flattened >= kMaxSvgFlattenedPoints || !std::isfinite(x0) ||
        !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    ++m_flattened;
    if (y0 < y1)
        m_edges.push_back({x0, y0, x1, y1, 1});
    else
        m_edges.push_back({x1, y1, x0, y0, -1});
}

// Splits a cubic at its middle until each piece is flat, then adds the end point of the piece; the
// start point must already be in m_points. Levels 0 to 10 are tried, so one curve adds at most
// 1024 points.
void SvgRasterizer::FlattenCubic(float x1, float y1, float x2, float y2, float x3, float y3,
                                 float x4, float y4, int level, std::uint8_t type) {
    if (level > 10)
        return;
    const float dx = x4 - x1, dy = y4 - y1;
    // d2 and d3 are the distances of the two control points from the chord, times the chord's
    // length. Squaring both sides avoids a root and a division: for a chord from (0,0) to (10,0)
    // with both control points 1 away, (10 + 10)² = 400 is compared with tessTol × 100. A chord of
    // length 0 makes the test 0 < 0, so a curve that ends where it began is split and not taken
    // for flat.
    const float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    const float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    if ((d2 + d3) * (d2 + d3) < tessTol * (dx * dx + dy * dy)) {
        AddPathPoint(x4, y4, type);
        return;
    }
    const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    // Only the second half gets the type, since its end is the end of the whole curve. The points
    // inside a curve have no corner flag and so get smooth offsets instead of joins.
    FlattenCubic(x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1, 0);
    FlattenCubic(x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1, type);
}

// Flattens each path of the shape and adds its outline as edges. With a map, the points are
// transformed first, which the clip mask needs; without one they are used as stored. Edges stay in
// picture coordinates until PrepareEdges.
void SvgRasterizer::AddFillEdges(const SvgShape& shape, const SvgTransform* map) {
    std::vector<float> mapped;
    for (const SvgPath& path : shape.paths) {
        const float* pts = path.points.data();
        if (map) {
            mapped.resize(path.points.size());
            for (std::size_t i = 0; i < mapped.size(); i += 2)
                SvgMapPoint(*map, path.points[i], path.points[i + 1], mapped[i], mapped[i + 1]);
            pts = mapped.data();
        }
        const std::size_t n = path.PointCount();
        if (n == 0)
            continue;
        m_points.clear();
        AddPathPoint(pts[0], pts[1], 0);
        // Each curve takes four points and shares its last with the next, so 1 + 3k points make k
        // curves; 7 points start curves at 0 and 3. An incomplete tail is not read.
        for (std::size_t i = 0; i + 3 < n; i += 3) {
            const float* p = &pts[i * 2];
            FlattenCubic(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0, 0);
        }
        // Filling needs a closed outline, whether the path was closed or not. The loop below also
        // joins the last point to the first, because j starts at the end. If the point limit left
        // m_points empty, j wraps around but the loop does not run.
        AddPathPoint(pts[0], pts[1], 0);
        for (std::size_t i = 0, j = m_points.size() - 1; i < m_points.size(); j = i++)
            AddEdge(m_points[j].x, m_points[j].y, m_points[i].x, m_points[i].y);
    }
}

// Computes what ExpandStroke reads from each point: the unit direction to the next point, the join
// offset and the flags. Neighbours are taken around the end even for open lines; there the two end
// points get caps, so their join offset is not used.
void SvgRasterizer::PrepareStroke(float miterLimit, int lineJoin) {
    const std::size_t n = m_points.size();
    for (std::size_t i = 0; i < n; ++i) {
        SvgStrokePoint& p0 = m_points[i];
        const SvgStrokePoint& p1 = m_points[(i + 1) % n];
        p0.dx = p1.x - p0.x;
        p0.dy = p1.y - p0.y;
        p0.len = Normalize(p0.dx, p0.dy);
    }
    for (std::size_t j = 0; j < n; ++j) {
        const SvgStrokePoint& p0 = m_points[(j + n - 1) % n];
        SvgStrokePoint& p1 = m_points[j];
        const float dlx0 = p0.dy, dly0 = -p0.dx, dlx1 = p1.dy, dly1 = -p1.dx;
        // The mean of the two normals points along the mitre, and dividing by its squared length
        // makes it reach the mitre tip for a half width of 1. A right-angle turn with normals
        // (0,-1) and (1,0) has the mean (0.5,-0.5), squared length 0.5, and becomes (1,-1). The
        // bound of 600 keeps a near reversal from sending the tip far away.
        p1.dmx = (dlx0 + dlx1) * 0.5f;
        p1.dmy = (dly0 + dly1) * 0.5f;
        const float dmr2 = p1.dmx * p1.dmx + p1.dmy * p1.dmy;
        if (dmr2 > 0.000001f) {
            const float s2 = std::min(1.0f / dmr2, 600.0f);
            p1.dmx *= s2;
            p1.dmy *= s2;
        }
        // Only the corner flag survives; left and bevel are worked out anew, because dashing
        // prepares copies of points that may carry old flags.
        p1.flags = (p1.flags & SvgStrokePoint::kCorner) ? SvgStrokePoint::kCorner : 0;
        if (p1.dx * p0.dy - p0.dx * p1.dy > 0.0f)
            p1.flags |= SvgStrokePoint::kLeft;
        // The mitre is 1 / sqrt(dmr2) times as long as the line is wide, so the first test is true
        // when it exceeds the limit. With a limit of 4 a right angle gives 0.5 × 16 = 8 and keeps
        // its mitre.
        if ((p1.flags & SvgStrokePoint::kCorner) &&
            (dmr2 * miterLimit * miterLimit < 1.0f || lineJoin == 2 || lineJoin == 1))
            p1.flags |= SvgStrokePoint::kBevel;
    }
}

namespace {

// A point on one side of the stroke outline, carried from one join to the next so that the
// following edge starts where the last one ended.
struct Side {
    float x = 0, y = 0;
};

} // namespace

// Walks along a prepared polyline and adds the edges of the stroke's outline, keeping the current
// end of the left and the right side. Left edges are added backwards and right edges forwards, so
// both have the winding of one closed outline. PrepareStroke must have run on the same points.
void SvgRasterizer::ExpandStroke(const std::vector<SvgStrokePoint>& points, bool closed,
                                 int lineJoin, int lineCap, float lineWidth) {
    const std::size_t npoints = points.size();
    if (npoints < 2)
        return;
    const float w = lineWidth * 0.5f;
    // Divisions of a half circle, bounded: a huge width would ask for millions.
    const float da = std::acos(w / (w + tessTol)) * 2.0f;
    // The count is chosen so that a round cap strays from the true circle by about tessTol: half
    // width 1 and tolerance 0.25 give an angle of 1.29 and 3 divisions. For a huge width the ratio
    // rounds to 1 and da to 0, which leaves the upper bound in place. At least 2 are needed, since
    // the cap divides by ncap - 1.
    int ncap = kMaxSvgRoundDivisions;
    if (da > 0) {
        const float divs = std::ceil(kPi / da);
        if (divs < float(kMaxSvgRoundDivisions))
            ncap = std::max(2, int(divs));
    }
    counters.roundDivisions = std::max(counters.roundDivisions, ncap);
    Side left, right, firstLeft, firstRight;

    // Ends the line straight across p. The shift moves the end back against the direction, by 0
    // for a butt cap and by half the width for a square one. Without connect there are no earlier
    // sides to join, as at the start of a line.
    auto butt = [&](Side& l, Side& r, const SvgStrokePoint& p, float dx, float dy, bool connect,
                    float shift) {
        const float px = p.x - dx * shift, py = p.y - dy * shift;
        const float dlx = dy, dly = -dx;
        const float lx = px - dlx * w, ly = py - dly * w;
        const float rx = px + dlx * w, ry = py + dly * w;
        AddEdge(lx, ly, rx, ry);
        if (connect) {
            AddEdge(l.x, l.y, lx, ly);
            AddEdge(rx, ry, r.x, r.y);
        }
        l = {lx, ly};
        r = {rx, ry};
    };
    // Walks a half circle from the left side, around behind p, to the right side. The first and
    // last steps land on the same points that a butt cap would use, so the sides continue from
    // them without a gap.
    auto roundCap = [&](Side& l, Side& r, const SvgStrokePoint& p, float dx, float dy,
                        bool connect) {
        const float dlx = dy, dly = -dx;
        float lx = 0, ly = 0, rx = 0, ry = 0, prevx = 0, prevy = 0;
        for (int i = 0; i < ncap; ++i) {
            const float a = float(i) / float(ncap - 1) * kPi;
            const float ax = std::cos(a) * w, ay = std::sin(a) * w;
            const float x = p.x - dlx * ax - dx * ay, y = p.y - dly * ax - dy * ay;
            if (i > 0)
                AddEdge(prevx, prevy, x, y);
            prevx = x;
            prevy = y;
            if (i == 0) {
                lx = x;
                ly = y;
            } else if (i == ncap - 1) {
                rx = x;
                ry = y;
            }
        }
        if (connect) {
            AddEdge(l.x, l.y, lx, ly);
            AddEdge(rx, ry, r.x, r.y);
        }
        l = {lx, ly};
        r = {rx, ry};
    };
    auto cap = [&](Side& l, Side& r, const SvgStrokePoint& p, float dx, float dy, bool connect) {
        if (lineCap == 1)
            roundCap(l, r, p, dx, dy, connect);
        else
            butt(l, r, p, dx, dy, connect, lineCap == 2 ? w : 0.0f);
    };

    std::size_t s, e;
    const SvgStrokePoint* p0;
    const SvgStrokePoint* p1;
    // A closed stroke has no caps. It starts in the middle of the segment from the last point to
    // the first, where the sides are plain offsets, and remembers them so that the end of the walk
    // can join up with them.
    if (closed) {
        p0 = &points[npoints - 1];
        p1 = &points[0];
        s = 0;
        e = npoints;
        float dx = p1->x - p0->x, dy = p1->y - p0->y;
        const float len = Normalize(dx, dy);
        const float px = p0->x + dx * len * 0.5f, py = p0->y + dy * len * 0.5f;
        const float dlx = dy, dly = -dx;
        left = {px - dlx * w, py - dly * w};
        right = {px + dlx * w, py + dly * w};
        firstLeft = left;
        firstRight = right;
    } else {
        p0 = &points[0];
        // Only the inner points get joins; the first and last are left to the caps. With two
        // points the loop does not run at all.
        p1 = &points[1];
        s = 1;
        e = npoints - 1;
        float dx = p1->x - p0->x, dy = p1->y - p0->y;
        Normalize(dx, dy);
        cap(left, right, *p0, dx, dy, false);
    }
    for (std::size_t j = s; j < e; ++j) {
        const float dlx0 = p0->dy, dly0 = -p0->dx;
        const float dlx1 = p1->dy, dly1 = -p1->dx;
        if (p1->flags & SvgStrokePoint::kCorner) {
            if (lineJoin == 1) {
                // Sweeps from the old normal to the new one. The difference is brought into -π to
                // π to turn the short way: from 3 to -3 it is -6, which becomes 0.283.
                const float a0 = std::atan2(dly0, dlx0), a1 = std::atan2(dly1, dlx1);
                float turn = a1 - a0;
                if (turn < -kPi)
                    turn += kPi * 2;
                if (turn > kPi)
                    turn -= kPi * 2;
                int n = int(std::ceil(std::fabs(turn) / kPi * float(ncap)));
                n = std::clamp(n, 2, ncap);
                float lx = left.x, ly = left.y, rx = right.x, ry = right.y;
                for (int i = 0; i < n; ++i) {
                    const float u = float(i) / float(n - 1);
                    const float a = a0 + u * turn;
                    const float ax = std::cos(a) * w, ay = std::sin(a) * w;
                    const float lx1 = p1->x - ax, ly1 = p1->y - ay;
                    const float rx1 = p1->x + ax, ry1 = p1->y + ay;
                    AddEdge(lx1, ly1, lx, ly);
                    AddEdge(rx, ry, rx1, ry1);
                    lx = lx1;
                    ly = ly1;
                    rx = rx1;
                    ry = ry1;
                }
                left = {lx, ly};
                right = {rx, ry};
            } else if (lineJoin == 2 || (p1->flags & SvgStrokePoint::kBevel)) {
                // A bevel gives each side two points, one at the end of the old segment and one at
                // the start of the new, joined by a straight edge.
                const float lx0 = p1->x - dlx0 * w, ly0 = p1->y - dly0 * w;
                const float rx0 = p1->x + dlx0 * w, ry0 = p1->y + dly0 * w;
                const float lx1 = p1->x - dlx1 * w, ly1 = p1->y - dly1 * w;
                const float rx1 = p1->x + dlx1 * w, ry1 = p1->y + dly1 * w;
                AddEdge(lx0, ly0, left.x, left.y);
                AddEdge(lx1, ly1, lx0, ly0);
                AddEdge(right.x, right.y, rx0, ry0);
                AddEdge(rx0, ry0, rx1, ry1);
                left = {lx1, ly1};
                right = {rx1, ry1};
            } else {
                float lx1, ly1, rx1, ry1;
                // The outer side of the turn goes to the mitre tip, the inner side through both
                // segment ends. Turning from right to up on screen sets kLeft; the left side then
                // lies below the line, outside the turn, and gets the tip.
                if (p1->flags & SvgStrokePoint::kLeft) {
                    lx1 = p1->x - p1->dmx * w;
                    ly1 = p1->y - p1->dmy * w;
                    AddEdge(lx1, ly1, left.x, left.y);
                    const float rx0 = p1->x + dlx0 * w, ry0 = p1->y + dly0 * w;
                    rx1 = p1->x + dlx1 * w;
                    ry1 = p1->y + dly1 * w;
                    AddEdge(right.x, right.y, rx0, ry0);
                    AddEdge(rx0, ry0, rx1, ry1);
                } else {
                    const float lx0 = p1->x - dlx0 * w, ly0 = p1->y - dly0 * w;
                    lx1 = p1->x - dlx1 * w;
                    ly1 = p1->y - dly1 * w;
                    AddEdge(lx0, ly0, left.x, left.y);
                    AddEdge(lx1, ly1, lx0, ly0);
                    rx1 = p1->x + p1->dmx * w;
                    ry1 = p1->y + p1->dmy * w;
                    AddEdge(right.x, right.y, rx1, ry1);
                }
                left = {lx1, ly1};
                right = {rx1, ry1};
            }
        } else {
            // Inside a flattened curve the turn is small, so a single offset point on each side is
            // enough.
            const float lx = p1->x - p1->dmx * w, ly = p1->y - p1->dmy * w;
            const float rx = p1->x + p1->dmx * w, ry = p1->y + p1->dmy * w;
            AddEdge(lx, ly, left.x, left.y);
            AddEdge(right.x, right.y, rx, ry);
            left = {lx, ly};
            right = {rx, ry};
        }
        p0 = p1;
        // The closing walk ends on the first point again.
        p1 = (j + 1 < npoints) ? &points[j + 1] : &points[0];
    }
    if (closed) {
        AddEdge(firstLeft.x, firstLeft.y, left.x, left.y);
        AddEdge(right.x, right.y, firstRight.x, firstRight.y);
    } else {
        // The end cap is the start cap seen from the other end: the direction is negated, which
        // also swaps the sides, so right is passed as left. It connects to the sides the walk left
        // behind.
        float dx = p1->x - p0->x, dy = p1->y - p0->y;
        Normalize(dx, dy);
        cap(right, left, *p1, -dx, -dy, true);
    }
}

// Flattens each path and adds its stroke outline, whole or cut into dashes. Unlike AddFillEdges it
// marks the ends of the curves as corners, so that joins are made there.
void SvgRasterizer::AddStrokeEdges(const SvgShape& shape) {
    const float lineWidth = shape.strokeWidth;
    for (const SvgPath& path : shape.paths) {
        const std::size_t n = path.PointCount();
        if (n == 0)
            continue;
        const float* pts = path.points.data();
        m_points.clear();
        AddPathPoint(pts[0], pts[1], SvgStrokePoint::kCorner);
        for (std::size_t i = 0; i + 3 < n; i += 3) {
            const float* p = &pts[i * 2];
            FlattenCubic(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0,
                         SvgStrokePoint::kCorner);
        }
        if (m_points.size() < 2)
            continue;
        bool closed = path.closed;
        // A repeated start point would be a segment of no length, so it is removed and the path
        // counts as closed. Neighbouring points already differ by distTol, so at least two points
        // remain.
        if (PointsEqual(m_points.back().x, m_points.back().y, m_points[0].x, m_points[0].y,
                        distTol)) {
            m_points.pop_back();
            closed = true;
        }
        if (shape.strokeDashCount == 0) {
            PrepareStroke(shape.miterLimit, shape.lineJoin);
            ExpandStroke(m_points, closed, shape.lineJoin, shape.lineCap, lineWidth);
            continue;
        }
        // The closing segment is put back as a real one for the dashes to run along. m_points2
        // then holds the whole line while m_points collects one dash at a time.
        if (closed)
            m_points.push_back(m_points[0]);
        m_points2 = m_points;
        m_points.clear();
        SvgStrokePoint cur = m_points2[0];
        m_points.push_back(cur);
        const int count = shape.strokeDashCount;
        const float* dashes = shape.strokeDashArray;
        float all = 0;
        for (int j = 0; j < count; ++j)
            all += dashes[j];
        // An odd list swaps dashes and gaps on its second round, so the pattern repeats after two
        // rounds: 5, 3, 2 draws 5, 2 and 3 and repeats after 20.
        if (count & 1)
            all *= 2.0f;
        // A pattern of no length would never move along the line, and fmod by 0 is not a number.
        if (!(all > 0) || !std::isfinite(all))
            continue;
        float offset = std::fmod(shape.strokeDashOffset, all);
        if (!std::isfinite(offset))
            offset = 0;
        if (offset < 0)
            offset += all;
        // For dashes 5, 3 and offset 6, the dash of 5 is skipped, the line starts in the gap with
        // 1 of it used up, and dashLen becomes 3 - 1 = 2. Two rounds of the list cover the doubled
        // length of an odd one.
        int idash = 0;
        bool drawn = true;
        // Whole dashes before the offset are skipped, switching drawn and gap once each.
        for (int guard = 0; offset > dashes[idash] && guard < 2 * count; ++guard) {
            offset -= dashes[idash];
            idash = (idash + 1) % count;
            drawn = !drawn;
        }
        float dashLen = dashes[idash] - offset;
        float total = 0;
        std::size_t pieces = 0;
        // j moves on only when a segment is used up; after a cut the rest of the segment is
        // measured again from the cut. A line of length 10 with dashes 4, 2 is cut at 4 and 6, and
        // the last dash, from 6 to 10, is left for the code after the loop.
        for (std::size_t j = 1; j < m_points2.size();) {
            const float dx = m_points2[j].x - cur.x, dy = m_points2[j].y - cur.y;
            const float dist = std::sqrt(dx * dx + dy * dy);
            if (total + dist > dashLen) {
                if (pieces == kMaxSvgDashPieces)
                    break;
                ++pieces;
                // total does not exceed dashLen here, so reaching this line means dist is above 0
                // and the division is sound. A dash of length 0 cuts at the current point.
                const float d = (dashLen - total) / dist;
                const float x = cur.x + dx * d, y = cur.y + dy * d;
                AddPathPoint(x, y, SvgStrokePoint::kCorner);
                if (m_points.size() > 1 && drawn) {
                    PrepareStroke(shape.miterLimit, shape.lineJoin);
                    ExpandStroke(m_points, false, shape.lineJoin, shape.lineCap, lineWidth);
                }
                drawn = !drawn;
                idash = (idash + 1) % count;
                dashLen = dashes[idash];
                cur.x = x;
                cur.y = y;
                cur.flags = SvgStrokePoint::kCorner;
                total = 0;
                m_points.clear();
                m_points.push_back(cur);
            } else {
                total += dist;
                cur = m_points2[j];
                m_points.push_back(cur);
                ++j;
            }
        }
        if (m_points.size() > 1 && drawn) {
            PrepareStroke(shape.miterLimit, shape.lineJoin);
            ExpandStroke(m_points, false, shape.lineJoin, shape.lineCap, lineWidth);
        }
        counters.dashPieces = std::max(counters.dashPieces, pieces);
    }
}

// Moves the edges to their place in the target and scales y to sample lines, while x stays in
// pixels. It changes the edges in place, so it must run once per edge list. SweepRow takes edges
// in order of their upper y and relies on this sort.
void SvgRasterizer::PrepareEdges() {
    for (SvgEdge& e : m_edges) {
        e.x0 += offsetX;
        e.x1 += offsetX;
        e.y0 = (e.y0 + offsetY) * kSubSamples;
        e.y1 = (e.y1 + offsetY) * kSubSamples;
    }
    std::stable_sort(m_edges.begin(), m_edges.end(),
                     [](const SvgEdge& a, const SvgEdge& b) { return a.y0 < b.y0; });
}

// Applies the opacity and turns the paint into what FillRows looks up: one colour, or a table of
// 256 colours along the gradient. The stops must be sorted by offset.
void SvgRasterizer::PreparePaint(const SvgPaint& paint, float opacity, SvgCachedPaint& out) const {
    out.kind = paint.kind;
    if (paint.kind == kSvgPaintColor) {
        out.colors[0] = ApplyOpacity(paint.color, opacity);
        return;
    }
    if (!paint.gradient)
        return;
    const SvgGradient& g = *paint.gradient;
    out.transform = g.transform;
    const std::size_t n = g.StopCount();
    if (n == 0) {
        std::fill(std::begin(out.colors), std::end(out.colors), 0u);
        return;
    }
    const std::vector<SvgGradientStop>& stops = *g.stops;
    if (n == 1) {
        std::fill(std::begin(out.colors), std::end(out.colors),
                  ApplyOpacity(stops[0].color, opacity));
        return;
    }
    auto index = [](float offset) { return int(std::clamp(offset, 0.0f, 1.0f) * 255.0f); };
    // Entries before the first stop take its colour, and those after the last take the last one's.
    // With black at 0 and white at 0.5 (index 127), entries 0 to 126 blend and 127 to 255 are
    // white. Two stops at the same index are skipped in the loop, which gives a hard change of
    // colour.
    std::uint32_t ca = ApplyOpacity(stops[0].color, opacity), cb = 0;
    int ia = index(stops[0].offset), ib = 0;
    for (int i = 0; i < ia; ++i)
        out.colors[i] = ca;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        ca = ApplyOpacity(stops[i].color, opacity);
        cb = ApplyOpacity(stops[i + 1].color, opacity);
        ia = index(stops[i].offset);
        ib = index(stops[i + 1].offset);
        const int count = ib - ia;
        if (count <= 0)
            continue;
        float u = 0;
        const float du = 1.0f / float(count);
        for (int j = 0; j < count; ++j) {
            out.colors[ia + j] = LerpColor(ca, cb, u);
            u += du;
        }
    }
    for (int i = ib; i < 256; ++i)
        out.colors[i] = cb;
}

// Charges work against the budget and tells whether to go on. Reaching the budget exactly is still
// allowed. Once it is passed, later calls fail at once, so the drawing winds down and the warning
// appears a single time.
bool SvgRasterizer::Spend(std::uint64_t pixels) {
    if (counters.overBudget)
        return false;
    counters.work += pixels;
    if (counters.work <= workBudget)
        return true;
    counters.overBudget = true;
    QC_LOG_WARNING("SVG drawing of %d x %d needs more than %llu pixel operations; refused", width,
                   height, static_cast<unsigned long long>(workBudget));
    return false;
}

// Computes the coverage of one row by crossing the edges with kSubSamples lines. Rows must come
// from top to bottom, as the active edges and nextEdge carry over. On return xmin > xmax means
// that the row is empty.
void SvgRasterizer::SweepRow(std::int32_t y, int fillRule, std::size_t& nextEdge, int& xmin,
                             int& xmax) {
    // Only what the previous sweep wrote needs clearing.
    if (m_dirtyMin <= m_dirtyMax)
        std::memset(m_scanline.data() + m_dirtyMin, 0, std::size_t(m_dirtyMax - m_dirtyMin + 1));
    xmin = width;
    xmax = 0;
    auto byX = [](const SvgActiveEdge& a, const SvgActiveEdge& b) { return a.x < b.x; };
    for (int s = 0; s < kSubSamples; ++s) {
        const float scany = float(y * kSubSamples + s) + 0.5f;
        std::size_t keep = 0;
        for (std::size_t i = 0; i < m_active.size(); ++i) {
            // An edge counts from its upper y up to but not including its lower y. Where one edge
            // ends and the next begins on a sample line, just one of them is counted, so the
            // winding stays right.
            if (m_active[i].ey <= scany)
                continue;
            m_active[keep] = m_active[i];
            // Old edges step on to this line before new ones join, because a new edge gets its x
            // computed for this very line. An edge that starts above the target therefore needs no
            // stepping through the lines above.
            m_active[keep].x += m_active[keep].dx;
            ++keep;
        }
        m_active.resize(keep);
        std::stable_sort(m_active.begin(), m_active.end(), byX);
        const std::size_t before = m_active.size();
        while (nextEdge < m_edges.size() && m_edges[nextEdge].y0 <= scany) {
            const SvgEdge& e = m_edges[nextEdge++];
            if (e.y1 > scany) {
                const double slope = (double(e.x1) - e.x0) / (double(e.y1) - e.y0);
                SvgActiveEdge a;
                a.dx = ToFixed(std::trunc(slope * double(kFix)));
                a.x = ToFixed(std::floor((e.x0 + slope * (scany - e.y0)) * double(kFix)));
                a.ey = e.y1;
                a.dir = e.dir;
                m_active.push_back(a);
            }
        }
        if (m_active.size() != before) {
            // New edges go before old ones at the same x.
            std::stable_sort(m_active.begin() + std::ptrdiff_t(before), m_active.end(), byX);
            // inplace_merge puts equal elements of the first range first, so the new edges have to
            // be moved to the front before merging.
            std::rotate(m_active.begin(), m_active.begin() + std::ptrdiff_t(before),
                        m_active.end());
            const std::size_t added = m_active.size() - before;
            std::inplace_merge(m_active.begin(), m_active.begin() + std::ptrdiff_t(added),
                               m_active.end(), byX);
        }
        // Each sample line adds at most 51 to a pixel. The weight times kSubSamples must not pass
        // 255, or the coverage byte would wrap around.
        FillActiveEdges(m_scanline.data(), width, m_active, 51, xmin, xmax, fillRule);
    }
    xmin = std::max(xmin, 0);
    xmax = std::min(xmax, width - 1);
    // The range is kept in members because the next sweep may belong to another fill, and it has
    // to clear what this one left behind.
    m_dirtyMin = xmin;
    m_dirtyMax = xmax;
}

// Sweeps the prepared edges and blends the paint over the rows in bits. The mask, when given, has
// the layout of the target, and only its alpha byte is read. A refused budget ends the fill before
// the row is drawn.
void SvgRasterizer::FillRows(const SvgCachedPaint& paint, int fillRule, const std::uint8_t* mask,
                             std::int32_t maskStride) {
    m_active.clear();
    std::size_t nextEdge = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        if (m_active.empty()) {
            if (nextEdge >= m_edges.size())
                break;
            // Rows above the next edge have nothing to fill.
            if (m_edges[nextEdge].y0 > float(y * kSubSamples + kSubSamples - 1) + 0.5f)
                continue;
        }
        int xmin, xmax;
        SweepRow(y, fillRule, nextEdge, xmin, xmax);
        // A row's cost: its active edges and the span it covers.
        if (!Spend(m_active.size() + std::uint64_t(std::max(0, xmax - xmin + 1))))
            break;
        if (xmin > xmax)
            continue;
        std::uint8_t* dst = Row(y);
        const std::uint8_t* maskRow = mask ? mask + std::int64_t(y) * maskStride : nullptr;
        // Gradient transforms work in picture coordinates, so the offset that PrepareEdges added
        // is taken off again.
        const float fy = float(y) - offsetY;
        for (int x = xmin; x <= xmax; ++x) {
            int c = m_scanline[std::size_t(x)];
            if (maskRow)
                c &= maskRow[x * 4 + 3];
            if (c == 0)
                continue;
            std::uint32_t color = paint.colors[0];
            if (paint.kind == kSvgPaintLinear || paint.kind == kSvgPaintRadial) {
                const SvgTransform& t = paint.transform;
                const float fx = float(x) - offsetX;
                float v;
                // The transform maps a point to its place along the gradient, 0 at the start and 1
                // at the end. A linear gradient needs only the second coordinate; a radial one
                // uses the distance from the origin.
                if (paint.kind == kSvgPaintLinear) {
                    v = fx * t[1] + fy * t[3] + t[5];
                } else {
                    const float gx = fx * t[0] + fy * t[2] + t[4];
                    const float gy = fx * t[1] + fy * t[3] + t[5];
                    v = std::sqrt(gx * gx + gy * gy);
                }
                const float d = v * 255.0f;
                color = paint.colors[std::isnan(d) ? 0 : int(std::clamp(d, 0.0f, 255.0f))];
            }
            // Coverage and paint alpha combine into one alpha. The pixels hold colours already
            // multiplied by alpha: half-transparent red (alpha 127) on an empty pixel stores red
            // 127 and alpha 127. As the old value is scaled by 255 - a, the sum stays within a
            // byte.
            const int a = Div255(c * int(color >> 24));
            const int ia = 255 - a;
            std::uint8_t* p = dst + x * 4;
            const int r = int((color >> 16) & 0xFF), g = int((color >> 8) & 0xFF),
                      b = int(color & 0xFF);
            p[0] = std::uint8_t(Div255(b * a) + Div255(ia * p[0]));
            p[1] = std::uint8_t(Div255(g * a) + Div255(ia * p[1]));
            p[2] = std::uint8_t(Div255(r * a) + Div255(ia * p[2]));
            p[3] = std::uint8_t(a + Div255(ia * p[3]));
        }
    }
    m_active.clear();
}

// Calls f for each row with its coverage, rows without edges included. That differs from FillRows,
// which skips them: the clip mask has to be cleared where a shape covers nothing. The budget can
// end the walk early.
template <typename F> void SvgRasterizer::ForEachCoverageRow(int fillRule, F&& f) {
    m_active.clear();
    std::size_t nextEdge = 0;
    for (std::int32_t y = 0; y < height && Spend(std::uint64_t(width)); ++y) {
        int xmin, xmax;
        SweepRow(y, fillRule, nextEdge, xmin, xmax);
        f(y, m_scanline.data());
    }
    m_active.clear();
}

// Draws the shapes of the clip path in opaque black into the mask, whose alpha then says where the
// shape may appear. If the budget is gone the mask keeps its old content, but FillRows then stops
// before its first row, so nothing is drawn through it.
void SvgRasterizer::MakeClipMask(const SvgImage& image, const SvgShape& shape,
                                 std::vector<std::uint8_t>& mask, std::int32_t maskStride) {
    if (!Spend(std::uint64_t(width) * std::uint64_t(height)))
        return;
    std::fill(mask.begin(), mask.end(), std::uint8_t(0));
    // The mask takes the place of the target, so that the ordinary fill code writes to it. Both
    // values have to be restored on the way out, or the next shape would be drawn into the mask.
    std::uint8_t* const savedBits = bits;
    const std::int32_t savedStride = stride;
    bits = mask.data();
    stride = maskStride;
    const SvgClipPath& clip = image.clipPaths[std::size_t(shape.clipPath)];
    SvgCachedPaint black;
    black.kind = kSvgPaintColor;
    black.colors[0] = 0xFF000000u;
    for (const SvgShape* d : clip.shapes) {
        SvgTransform m = d->transform;
        SvgMultiply(m, shape.transform);
        if (d->fontSize > 0) {
            if (d->DrawsText())
                DrawSvgText(*this, *d, offsetX, offsetY);
            continue;
        }
        ResetEdges();
        AddFillEdges(*d, &m);
        PrepareEdges();
        FillRows(black, d->fillRule, nullptr, 0);
    }
    if (clip.clipPath >= 0 && std::size_t(clip.clipPath) < image.clipPaths.size()) {
        for (const SvgShape* e : image.clipPaths[std::size_t(clip.clipPath)].shapes) {
            if (e->fontSize != 0)
                continue;
            ResetEdges();
            AddFillEdges(*e, &shape.transform);
            PrepareEdges();
            ForEachCoverageRow(e->fillRule, [&](std::int32_t y, const std::uint8_t* coverage) {
                std::uint8_t* row = Row(y);
                for (std::int32_t x = 0; x < width; ++x) {
                    std::uint8_t& a = row[x * 4 + 3];
                    // Adding 255 before the shift keeps the ends exact: 255 × 255 + 255 = 65280
                    // gives 255, and a coverage of 0 gives 0.
                    a = std::uint8_t((coverage[x] * a + 255) >> 8);
                }
            });
        }
    }
    bits = savedBits;
    stride = savedStride;
}

// Divides the colours by alpha again, so red 127 with alpha 127 becomes 255. Pixels with alpha 0
// are left out of the division.
void SvgRasterizer::Finish() {
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = row + x * 4;
            const int a = p[3];
            if (a > 0) {
                p[0] = std::uint8_t(p[0] * 255 / a);
                p[1] = std::uint8_t(p[1] * 255 / a);
                p[2] = std::uint8_t(p[2] * 255 / a);
            }
        }
    }
    // Transparent pixels take the mean colour of their opaque neighbours, so that scaling the
    // picture later does not pull black into its edges.
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = row + x * 4;
            if (p[3] != 0)
                continue;
            int r = 0, g = 0, b = 0, n = 0;
            // Only neighbours with some alpha count. Filled pixels keep alpha 0, so they are not
            // taken as neighbours in turn and the result does not depend on the order of the scan.
            // The first pass has to be complete, since the neighbours' colours must already be
            // divided by alpha.
            auto take = [&](const std::uint8_t* q) {
                if (q[3] > 0) {
                    b += q[0];
                    g += q[1];
                    r += q[2];
                    ++n;
                }
            };
            if (x > 0)
                take(p - 4);
            if (x + 1 < width)
                take(p + 4);
            if (y > 0)
                take(Row(y - 1) + x * 4);
            if (y + 1 < height)
                take(Row(y + 1) + x * 4);
            if (n > 0) {
                p[0] = std::uint8_t(b / n);
                p[1] = std::uint8_t(g / n);
                p[2] = std::uint8_t(r / n);
            }
        }
    }
}

// Draws the whole picture, replacing what the target held. A null target, a size that is not
// allowed or rows shorter than w pixels leave the target untouched and the counters as they were.
// The stride may be negative, as its absolute value is compared.
void SvgRasterizer::Draw(SvgImage& image, float ox, float oy, std::uint8_t* target, std::int32_t w,
                         std::int32_t h, std::int32_t rowStride) {
    if (!target || !SvgRasterSizeAllowed(w, h) ||
        std::int64_t(std::abs(std::int64_t(rowStride))) < std::int64_t(w) * 4)
        return;
    bits = target;
    width = w;
    height = h;
    stride = rowStride;
    offsetX = ox;
    offsetY = oy;
    penX = penY = 0;
    noGlyphSourceLogged = false;
    counters = {};
    m_flattened = 0;
    m_pointLimitLogged = false;
    m_scanline.assign(std::size_t(w), 0);
    m_dirtyMin = 0;
    m_dirtyMax = -1;
    // Clearing the target and the last pass over it.
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    // The result is not checked here: if this alone passes the budget, the loop below stops at its
    // first shape, and the target is still cleared and finished. counters.overBudget tells the
    // caller.
    Spend(3 * pixels);
    std::vector<std::uint8_t> mask;
    const std::int32_t maskStride = w * 4;
    for (std::int32_t y = 0; y < h; ++y)
        std::memset(Row(y), 0, std::size_t(w) * 4);

    for (const auto& holder : image.shapes) {
        if (counters.overBudget)
            break;
        const SvgShape& shape = *holder;
        if (shape.kind < 0) {
            // The picture's loop visits every target pixel.
            if (Spend(pixels))
                DrawSvgEmbeddedImage(*this, image, shape, offsetX, offsetY);
            continue;
        }
        if (!shape.visible)
            continue;
        // The font size is held between 1 and the largest side, so its square converts safely to
        // an integer. 100 characters at size 20 cost 100 × 400 = 40000, and no glyph is charged
        // more than the whole target.
        if (shape.DrawsText()) {
            // Each glyph covers at most a square of the font size.
            const double em =
                std::min(double(kMaxSvgRasterSide), std::max(1.0, double(shape.fontSize)));
            if (Spend(std::uint64_t(shape.text.size()) *
                      std::min<std::uint64_t>(pixels, std::uint64_t(em * em))))
                DrawSvgText(*this, shape, offsetX, offsetY);
            continue;
        }
        const bool clipped =
            shape.clipPath >= 0 && std::size_t(shape.clipPath) < image.clipPaths.size();
        // The mask is allocated at the first clipped shape and reused; MakeClipMask clears it each
        // time. Fill and stroke of one shape share it.
        if (clipped) {
            if (mask.empty())
                mask.resize(std::size_t(h) * std::size_t(maskStride));
            MakeClipMask(image, shape, mask, maskStride);
        }
        const std::uint8_t* maskBits = clipped ? mask.data() : nullptr;
        SvgCachedPaint paint;
        if (shape.fill.kind != kSvgPaintNone) {
            ResetEdges();
            AddFillEdges(shape, nullptr);
            PrepareEdges();
            PreparePaint(shape.fill, shape.opacity, paint);
            FillRows(paint, shape.fillRule, maskBits, maskStride);
        }
        // The stroke comes after the fill and lies over it. Its outline overlaps itself at joins
        // and between dashes, so it is filled with rule 0; even-odd would leave holes there.
        if (shape.stroke.kind != kSvgPaintNone && shape.strokeWidth > 0.01f) {
            ResetEdges();
            AddStrokeEdges(shape);
            PrepareEdges();
            PreparePaint(shape.stroke, shape.opacity, paint);
            FillRows(paint, 0, maskBits, maskStride);
        }
    }
    Finish();
    ResetEdges();
    m_points.clear();
    m_points2.clear();
}

} // namespace qc::svg
