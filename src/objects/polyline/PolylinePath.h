#pragma once
// Measuring a polyline's path: every segment between two control points is a cubic Bezier curve
// through the points' handles, flattened into points and summed into a length; corners may get
// a small tangent. Beside it the small interpolations the segment styles share, and the turn of
// a rectangle in 1/4096 pixel into whole pixels.

#include <cstdint>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::polyline {

struct Point {
    double x = 0;
    double y = 0;
};

// One point of the path as the measuring sees it: its position and its two handle ends.
struct MeasureNode {
    Point position;
    Point in;  // in-handle end (absolute)
    Point out; // out-handle end (absolute)
};

struct MeasureOptions {
    int approximation = 20; // the curve approximation value; the flattener's scale is ¼ of it
    bool closed = false;
    bool smoothCorners = false;
};

struct MeasuredPath {
    // Per node: the flattened points of the segment that leaves it, its start first (the last
    // node's list holds the closing segment of a closed path, else it is empty).
    std::vector<std::vector<Point>> flattened;
    // Per node: the length of the segment that leaves it (the last: closing segment or 0).
    std::vector<double> lengths;
    double total = 0;
};

MeasuredPath MeasureSegments(const std::vector<MeasureNode>& nodes, const MeasureOptions& options);

// The colour end of a segment style: four channels 0 … 255 and a weight.
struct SegmentColour {
    double c[4] = {0, 0, 0, 0};
    double weight = 0;
};

inline double LerpValue(double a, double b, double t) {
    return a + (b - a) * t;
}
inline double LerpValueAt(double a, double b, double distance, double length) {
    return LerpValue(a, b, length == 0 ? 0.0 : distance / length);
}
// A weight-weighted blend of the colours and a linear blend of the weights.
SegmentColour BlendSegmentColors(const SegmentColour& a, const SegmentColour& b, double t);
SegmentColour BlendSegmentColorsAt(const SegmentColour& a, const SegmentColour& b, double distance,
                                   double length);

// Edges in 1/4096 pixel to whole pixels, rounding towards minus infinity.
RECT& FixedRectToIntRect(RECT& out, const RECT& in);

} // namespace qc::polyline
