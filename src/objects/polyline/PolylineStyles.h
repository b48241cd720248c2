#pragma once
// The per-point styles of a polyline and the segment styles built from them: a control point may
// give the line a colour (with a weight) and a width factor; along the visible span every segment
// shades from the value at its start towards the next point that sets one, by distance along the
// path. Points without a setting take the value carried from the nearest point before them, and
// the pen's own colour (weight 1) or width (factor 1) where no point sets any.

#include <cstdint>
#include <vector>

#include "objects/polyline/PolylineSpan.h"
#include "objects/polyline/StrokeMesh.h"

namespace qc::polyline {

struct PolylinePointStyle {
    bool colourOn = false;
    std::uint32_t colour = 0; // red in the lowest byte, opacity in the top one
    double weight = 0;
    bool widthOn = false;
    double width = 0; // a factor on the pen width
    bool operator==(const PolylinePointStyle&) const = default;
};

// What the builders read of the path, in path order after the span's rotation: one entry per
// record (the record of point j styles the segment from point j to point j + 1).
struct StyleInput {
    const std::vector<PolylinePointStyle>* points = nullptr;
    const std::vector<double>* lengths = nullptr;   // segment lengths, one per record
    const std::vector<bool>* trackStarts = nullptr; // the points that start a track
    bool closed = false;
    std::uint32_t penColour = 0;
};

// The colour and weight ends of the styles (one per record), then their width factors. Entries
// the span does not reach keep their defaults.
void BuildSegmentStyles(const StyleInput& in, const PolylineCut& cut,
                        std::vector<PolylineSegmentStyle>& styles);
void BuildSegmentWidths(const StyleInput& in, const PolylineCut& cut,
                        std::vector<PolylineSegmentStyle>& styles);

} // namespace qc::polyline
