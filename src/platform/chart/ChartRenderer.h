#pragma once
// The chart kit's 2-D renderer: lays out a content (titles, legend, diagram with its axes, ticks,
// labels, strips, constant lines and series) in a pixel rectangle and draws it with AGG into a
// straight-alpha BGRA image. Text goes through the scene text layer (text::StringLayout). The
// layout is returned as well, so that its boxes can be checked against the drawn pixels.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/chart/ChartKit.h"

namespace chartkit {

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

struct LaidLabel {
    std::string text;
    Box box;
};

struct LaidAxis {
    std::string name; // "AxisX", "AxisY", ...
    bool vertical = false;
    double minimum = 0, maximum = 1; // the shown range (in logarithms for a logarithmic axis)
    bool logarithmic = false;
    double base = 10;
    std::vector<double> ticks;      // values
    std::vector<double> tickPixels; // their pixel positions along the axis
    std::vector<LaidLabel> labels;
};

struct LaidMarker {
    double x = 0, y = 0, size = 0;
};

// A pie slice: centre, outer and inner radius (pixels), start angle and sweep (degrees,
// counter-clockwise from the positive x axis, y up on the screen).
struct LaidSlice {
    double cx = 0, cy = 0, radius = 0, hole = 0, start = 0, sweep = 0;
    double radiusY = 0; // the projected vertical radius (3-D pies; the radius otherwise)
    Argb color = 0;
};

struct LaidSeries {
    std::string name;
    int style = -1;
    Argb color = 0;
    std::vector<Box> bars; // bars, stacked segments, area bounds of each point
    std::vector<LaidMarker> markers;
    std::vector<LaidLabel> labels;
    std::vector<LaidSlice> slices;
};

struct LaidSwatch {
    Box box;
    Argb color = 0;
    std::string text;
};

// One diagram of the content: its panel, plot, axes and series (out of ChartLayout::series).
struct LaidDiagram {
    Box area, plot;
    std::vector<LaidAxis> axes;
    std::size_t firstSeries = 0, seriesCount = 0;
    std::vector<std::pair<double, double>> spokes;
    double centreX = 0, centreY = 0;
};

// The plot, axes, spokes and centre at the top are the first diagram's; diagrams lists each.
struct ChartLayout {
    int width = 0, height = 0;
    Box plot;
    bool hasDiagram = false;
    std::vector<LaidAxis> axes;
    std::vector<LaidSeries> series;
    std::vector<LaidSwatch> legend;
    std::vector<LaidLabel> titles;
    // Radar diagrams: the centre and each spoke's end.
    std::vector<std::pair<double, double>> spokes;
    double centreX = 0, centreY = 0;
    std::vector<LaidDiagram> diagrams;
};

struct DrawTarget {
    std::uint8_t* pixels = nullptr; // B, G, R, A, straight alpha
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
};

// Whether the device context for a diagram kind draws in 3-D (false for kinds 1-4 and 7).
bool IsDeviceContext3D(int diagramKind);

// Lays the content out in width x height pixels; draws it when a target is given.
ChartLayout RenderChart(const Content& content, int width, int height, const DrawTarget* target);

// The layout as JSON.
std::string LayoutJson(const ChartLayout& layout);

} // namespace chartkit
