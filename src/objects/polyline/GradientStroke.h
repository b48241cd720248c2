#pragma once
// The polyline's outline pens: the "Gradient" pen's segments drawn by the gradient outline
// renderer, and the image pen's pattern image along the path.

#include <cstdint>
#include <vector>

#include "objects/polyline/StrokeMesh.h"
#include "objects/shapes/FreeShapeObject.h"
#include "pixel/agg_ext/GradientStops.h"

namespace qc::polyline {

// The colour of the table at a position 0 … 1 (channels clamped to 0 … 255); the first entry
// before its position, the last after it.
agg::rgba8 GradientColourAt(const std::vector<qc::pixel::agg_ext::MergedGradientStop>& table,
                            double position);

// The gradient segments of the "Gradient" pen from its table, for a path of wholeLength pixels
// at zoom 1 of which visiblePercent is drawn from visibleStart pixels on: the styles, their
// lengths, the start offset e (zoom × visibleStart when the table is not empty and it is not 0,
// else 0); returns the total length at the zoom.
double BuildGradientSegments(const std::vector<qc::pixel::agg_ext::MergedGradientStop>& table,
                             double zoom, double wholeLength, double visiblePercent,
                             double visibleStart, std::vector<PolylineSegmentStyle>& styles,
                             std::vector<double>& lengths, double& startOffset);

// The outline renderer's bound of how far from the centre line a pen w pixels wide draws.
unsigned OutlineMaxHalfWidth(double width);

// One colour for a position along the path and a distance across the stroke (both in 1/256
// pixel), from gradient segment records; the stroke's edges fade over one pixel.
class LineGradientPattern {
public:
    LineGradientPattern(double penWidth, double totalLength,
                        const std::vector<PolylineSegmentStyle>& records,
                        const std::vector<double>& lengths, std::uint32_t penColour);
    int pattern_width() const { return m_PatternWidth; }
    int line_width() const { return m_LineWidth; }
    void pixel(agg::rgba8* out, int x, int y) const;

private:
    int m_Dilation = 0;
    int m_Height;
    int m_PatternWidth;
    int m_LineWidth;
    int m_YOffset;
    const std::vector<PolylineSegmentStyle>& m_Records;
    const std::vector<double>& m_Lengths;
    std::uint64_t m_Last;
    std::uint32_t m_Fallback; // red in the lowest byte, then green, blue, alpha
};

// Draws the path (pixels) with the gradient outline renderer: pen width w, the records and their
// lengths over total pixels, the pattern's position at the first vertex (pixels), the pen colour
// for records without weight.
void DrawGradientOutline(ShapePath& path, double width,
                         const std::vector<PolylineSegmentStyle>& records,
                         const std::vector<double>& lengths, double total, double startOffset,
                         std::uint32_t penColour, ShapeRenderTarget& target);

// The image pen: a 32-bit BGRA pattern (straight alpha, rows in image order `stride` bytes apart)
// repeated along the path through AGG's outline image renderer. With patternHeight > 0 the
// pattern is resampled to that many rows; scaleX stretches it along the path and start (pattern
// pixels) is where the first vertex takes it from. A width that is a power of two wraps by a mask.
void DrawImagePatternStroke(ShapePath& path, const std::uint8_t* bits, int width, int height,
                            int stride, double patternHeight, double scaleX, double start,
                            ShapeRenderTarget& target);

} // namespace qc::polyline
