#pragma once
// Turning a movement map (one point per tracked frame) into a light trajectory: the map's points
// as (x, y, index) simplified by Douglas-Peucker in three dimensions, then, for a Bezier result,
// cubic segments fitted through the kept points (least squares with Newton-Raphson
// reparameterisation) and refined until every section follows the map closely enough.

#include <cstdint>
#include <vector>

#include "model/entities/DiagramEntity.h"

namespace qc::effects::movemap {

struct MapSample {
    double x = 0, y = 0;
    std::int32_t flag = 1; // 1 tracked
};

struct SimplePoint {
    double x = 0, y = 0;
    std::int32_t index = 0;
    bool operator==(const SimplePoint&) const = default;
};

// The settings of the conversion dialog.
struct ConversionSettings {
    double tolerance = 5.0;    // map pixels and map frames; [0, 0.1) acts as 0.1, < 0 skips
    double curveControl = 1.0; // >= 0 Bezier (at least 0.1), < 0 polyline
    double areaDelta = 100.0;  // bound of the summed deviation of a long section
    double curveDelta = 5.0;   // bound of the largest deviation of a section
    double maxSectionLength = 100.0;
    bool areaCheckOff = false; // every section uses the curve-delta test
};

// The dialog's progress bar (0..1000) while the refinement runs.
class IConversionProgress {
public:
    virtual ~IConversionProgress() = default;
    virtual void SetProgress(int value) = 0;
};

// Tolerance and curve control as the computation uses them.
ConversionSettings NormaliseSettings(ConversionSettings settings);

// The map's points kept by Douglas-Peucker over (x, y, index) with the tolerance as the largest
// distance (first and last always kept; a point stays when its distance from the chord exceeds
// the tolerance), then runs of kept points with equal x, y merged into the run's last index. Fewer
// than 2 map points, or fewer than 2 kept: empty.
std::vector<SimplePoint> Simplify(const std::vector<MapSample>& map, double tolerance);

// Cubic segments through the points with the error bound (squared distances): four control points
// per segment (start, first control, second control, end).
std::vector<CPointD> FitCurve(const std::vector<SimplePoint>& points, double errorBound);

// The section list of a fit: 0, then per segment the index of the first simplified point (after
// the previous match) whose coordinates equal the segment's end, or the previous entry again.
std::vector<std::int64_t> BuildSections(const std::vector<SimplePoint>& points,
                                        const std::vector<CPointD>& controls);

// The refinement of a Bezier result: sections that stray too far from the map are split at a map
// point until all pass. At most one split per map point, so it ends within n refits.
void RefineBezier(const std::vector<MapSample>& map, std::vector<SimplePoint>* simplified,
                  std::vector<CPointD>* controls, std::vector<std::int64_t>* sections,
                  const ConversionSettings& settings, IConversionProgress* progress);

// The hidden intervals (start frame, length) of untracked runs and deleted zones (ms pairs of
// start and end), merged.
std::vector<std::pair<std::int64_t, std::int64_t>>
HiddenIntervals(const std::vector<MapSample>& map, double framesPerPoint, std::int64_t start,
                const std::vector<std::pair<double, double>>& deletedZones, double sceneFps);

} // namespace qc::effects::movemap
