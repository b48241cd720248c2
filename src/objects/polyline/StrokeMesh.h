#pragma once
// The stroke mesh input of a polyline: the visible path that BuildPath wrote becomes stroke
// points (a closed path made explicit, repeated vertices dropped, split at the stops of a gradient
// pen), colour stops and width points along the visible length, and is tessellated into the
// job's batches. Positions along the path are pixels of path length in the image.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/polyline/PolylinePath.h"
#include "pixel/agg_ext/GradientStops.h"
#include "pixel/stroke/StrokeJob.h"

namespace qc::polyline {

namespace stroke = qc::pixel::stroke;

// Kinds of the stroke points the path writes.
constexpr std::int32_t kStrokeMoveTo = 1;
constexpr std::int32_t kStrokeLineTo = 2;
constexpr std::int32_t kStrokeEndPolygon = 0x4F; // close flag 0x40 with the end-of-polygon code

// The most vertices a stroke mesh draws (2^24), and the most path points it takes (each point
// makes at most a few dozen vertices, round joins up to about 400).
constexpr std::size_t kMaxStrokeVertices = std::size_t(1) << 24;
constexpr std::size_t kMaxStrokePathPoints = std::size_t(1) << 16;

// Red in bits 0-7, then green, blue and alpha, each / 255.
stroke::StrokeColor ColorWordToStrokeColor(std::uint32_t colour);
// Four channels on 0..255, each / 255 in single precision.
stroke::StrokeColor ColorDoublesToStrokeColor(double r, double g, double b, double a);

// One gradient segment of a pen: colours 0..255 at both ends, where it ends along the path, the
// colour weights and the pen-width factors at both ends.
struct PolylineSegmentStyle {
    SegmentColour start;
    SegmentColour end;
    double endPosition = 0;
    double startWidth = 1;
    double endWidth = 1;
};

// The per-point records of the path for the point-colour pen and per-point widths.
struct StrokePointStyles {
    const std::vector<PolylineSegmentStyle>* records = nullptr;
    const std::vector<double>* segmentLengths = nullptr; // of the path at zoom 1
    double visibleStart = 0;                             // offset into the first segment
    double visiblePercent = 100;
};
// Colour stops of the point-colour pen and width points (pen-width factors) along the visible
// length; nothing when the records do not match the segment lengths.
void AddPointColorStops(stroke::StrokeStyle& style, const StrokePointStyles& in, double zoom);
void AddPointWidthPoints(stroke::StrokeStyle& style, const StrokePointStyles& in, double zoom);

// What the mesh takes from the polyline for one redraw.
struct StrokeMeshInput {
    std::int32_t penMode = 0;
    std::uint32_t penColour = 0; // colour word
    double penWidth = 1;         // pixels at zoom 1
    double pathLength = 0;       // whole measured length at zoom 1
    double visiblePercent = 100;
    const std::vector<qc::pixel::agg_ext::MergedGradientStop>* gradient = nullptr;
    StrokePointStyles pointStyles;
};

struct StrokeBounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Steps before the tessellation: the closed path made explicit, repeated vertices dropped, the
// gradient's stops placed and split into the path, segment lengths, colour stops and width
// points. False with fewer than two points.
bool PrepareStrokePoints(stroke::StrokeJob& job, const StrokeMeshInput& input, double zoom);

// Fills the job's style and context from the points in the job's context, tessellates and
// returns the box of the resulting vertices (all zero unless wantBounds). Fewer than two points
// build nothing and give the empty box.
StrokeBounds BuildStrokeMesh(stroke::StrokeJob& job, const StrokeMeshInput& input, double zoom,
                             bool wantBounds);

} // namespace qc::polyline
