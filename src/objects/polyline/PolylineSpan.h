#pragma once
// The visible span of a polyline's path: from a start percentage over a length percentage,
// forwards or backwards, wrapping round on a closed path. The span is worked out on the measured
// segment lengths (the records may be rotated so that the span starts in segment 0) and then
// written as the vertices of the visible part of the flattened path.

#include <cstdint>
#include <vector>

#include "objects/polyline/PolylinePath.h"

namespace qc::polyline {

struct SpanSettings {
    double start = 0;    // percent
    double length = 100; // percent, negative runs back from the start
    int direction = 1;   // −1 measures backwards (on an open path from the far end)
    bool closed = false;
    bool wholePath = false; // the selection overlay: the span is off
};

struct PolylineCut {
    std::size_t endSegment = 0;
    std::int64_t wholeSegments = 0;
    double startOffset = 0;
    double endOffset = 0;
    bool startCut = false;
    bool endCut = false;
};

struct VisibleSpan {
    double visibleLength = 100;  // percent of the whole
    bool empty = false;          // nothing to build
    bool whole = false;          // every record, closed when the path is
    std::size_t rotation = 0;    // the record that comes first
    std::vector<double> lengths; // the segment lengths after the rotation
    PolylineCut cut;
};

// The span on the measured lengths (one per record) of a path of the given whole length.
VisibleSpan ComputeVisibleSpan(std::vector<double> lengths, double total,
                               const SpanSettings& settings);

struct StrokePoint {
    double x = 0;
    double y = 0;
    int kind = 2; // 1 move to, 2 line to
};

// Writes the visible part. Records hold positions already mapped as the caller wants them;
// flattened points p become scale × p − origin. Lists are in the rotated order.
std::vector<StrokePoint> EmitVisiblePath(const PolylineCut& cut, const std::vector<Point>& records,
                                         const std::vector<std::vector<Point>>& flattened,
                                         double scale, Point origin);

} // namespace qc::polyline
