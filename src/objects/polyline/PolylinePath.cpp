/*
 * Turns nodes with Bezier handles into flattened point lists and segment lengths. MeasureSegments
 * walks the nodes in order and hands the ends and handles of a segment to Flatten, which drives
 * one reused AGG curve. With smoothing on, the tangent found at one segment's end is carried to
 * the next one's start. The colour blends and the rectangle conversion stand apart and keep no
 * state.
 */
#include "objects/polyline/PolylinePath.h"

#include <agg_curves.h>

#include <algorithm>
#include <cmath>

namespace qc::polyline {

namespace {

double Distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool Same(Point a, Point b) {
    return a.x == b.x && a.y == b.y;
}

// Flattens (s, h0, h1, e) into the list, s first; returns the length of the flattened line.
double Flatten(agg::curve4& curve, Point s, Point h0, Point h1, Point e, std::vector<Point>& out) {
    out.clear();
    out.push_back(s);
    const auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    if (!finite(s) || !finite(e)) {
        return 0; // nothing to measure (AGG's subdivision would not end)
    }
    // A handle that is not a number lies on its point: the segment is straight there.
    if (!finite(h0)) {
        h0 = s;
    }
    if (!finite(h1)) {
        h1 = e;
    }
    curve.init(s.x, s.y, h0.x, h0.y, h1.x, h1.y, e.x, e.y);
    double x = 0;
    double y = 0;
    double length = 0;
    curve.rewind(0);
    for (unsigned cmd = curve.vertex(&x, &y); !agg::is_stop(cmd); cmd = curve.vertex(&x, &y)) {
        // AGG opens with a move_to at s, which is already in the list, so just the line_to
        // vertices add points and length.
        if (agg::is_line_to(cmd)) {
            length += Distance(out.back(), {x, y});
            out.push_back({x, y});
        }
    }
    return length;
}

} // namespace

MeasuredPath MeasureSegments(const std::vector<MeasureNode>& nodes, const MeasureOptions& options) {
    MeasuredPath path;
    const std::size_t n = nodes.size();
    path.flattened.assign(n, {});
    if (n < 2) {
        path.lengths.assign(n, 0.0);
        return path;
    }
    path.lengths.assign(n, 0.0);
    agg::curve4 curve;
    // The floor of 1 keeps the scale above zero: 20 gives 5, 0 or less gives 0.25.
    curve.approximation_scale(std::max(options.approximation, 1) * 0.25);
    Point s = nodes[0].position;
    Point h0 = nodes[0].out;
    Point tangent;
    bool smoothed = false;
    for (std::size_t j = 1; j < n; ++j) {
        const Point e = nodes[j].position;
        Point h1 = nodes[j].in;
        if (options.smoothCorners) {
            // Now s is the corner smoothed in the previous pass; stepping back by the same tangent
            // puts both handles on one line through it.
            if (Same(h0, s) && smoothed) {
                h0 = {s.x - tangent.x, s.y - tangent.y};
            }
            smoothed = false;
            if (Same(h1, e) && j + 1 < n) {
                const Point next = nodes[j + 1].position;
                const Point a = {(s.x - e.x) + (next.x - e.x), (s.y - e.y) + (next.y - e.y)};
                const double c = std::max(std::fabs(a.x), std::fabs(a.y)) / 2;
                // Equal and opposite legs cancel to zero, which leaves no direction to scale; such
                // a point gets no tangent.
                if (c != 0) {
                    const Point u = {a.x / c, a.y / c};
                    const double cross =
                        (e.y - s.y) * (next.x - e.x) - (e.x - s.x) * (next.y - e.y);
                    // For (0, 0), (100, 0), (100, 100) u is (-2, 2) and cross is -10000, so the
                    // tangent is (-2, -2): h1 becomes (98, -2) and the next h0 (102, 2).
                    tangent = cross < 0 ? Point{-u.y, u.x} : Point{u.y, -u.x};
                    h1 = {e.x + tangent.x, e.y + tangent.y};
                    smoothed = true;
                }
            }
        }
        const double length = Flatten(curve, s, h0, h1, e, path.flattened[j - 1]);
        path.lengths[j - 1] = length;
        path.total += length;
        h0 = nodes[j].out;
        s = e;
    }
    if (options.closed) {
        const double length = Flatten(curve, nodes[n - 1].position, nodes[n - 1].out, nodes[0].in,
                                      nodes[0].position, path.flattened[n - 1]);
        path.lengths[n - 1] = length;
        path.total += length;
    }
    return path;
}

SegmentColour BlendSegmentColors(const SegmentColour& a, const SegmentColour& b, double t) {
    SegmentColour out;
    const double wa = a.weight * (1 - t);
    const double wb = b.weight * t;
    const double sum = wa + wb;
    for (int i = 0; i < 4; ++i) {
        // Weights 1 and 3 at t 0.5 give a quarter of a and three quarters of b. A zero sum would
        // divide 0 by 0, so the channels become 0.
        out.c[i] = sum == 0 ? 0.0 : (a.c[i] * wa + b.c[i] * wb) / sum;
    }
    out.weight = a.weight + (b.weight - a.weight) * t;
    return out;
}

SegmentColour BlendSegmentColorsAt(const SegmentColour& a, const SegmentColour& b, double distance,
                                   double length) {
    return BlendSegmentColors(a, b, length == 0 ? 0.0 : distance / length);
}

RECT& FixedRectToIntRect(RECT& out, const RECT& in) {
    // The shift rounds down where a division would round towards zero: -1 gives -1, not 0.
    out.left = in.left >> 12;
    out.top = in.top >> 12;
    out.right = in.right >> 12;
    out.bottom = in.bottom >> 12;
    return out;
}

} // namespace qc::polyline
