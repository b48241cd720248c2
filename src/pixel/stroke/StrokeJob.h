#pragma once
// The per-rendering record of a variable stroke: the path points in use, one colour and one width
// per vertex sampled from the style's colour stops and width points by arc length, the options of
// the tessellator and the output list of batches it fills.

#include <utility>
#include <vector>

#include "pixel/stroke/StrokeBatch.h"

namespace qc::pixel::stroke {

struct StrokeContext {
    std::vector<StrokePoint> ownPoints;
    std::vector<StrokePoint>* points = nullptr; // the list in use
    std::vector<StrokeColor> colors;            // one per vertex
    std::vector<double> widths;                 // one per vertex
    std::vector<double> segmentLengths;         // entry 0 is 0; entry k: vertex k - 1 to k
    int32_t count = 0;
    double totalLength = 0;
};

struct StrokeJob {
    std::vector<std::pair<double, double>> pairs; // kept for other stroking users
    std::vector<double> values;
    StrokeStyle style;
    StrokeOptions options;
    StrokeInnerOptions innerOptions;
    StrokeBatchList output;
    StrokeContext context;
    bool useMax = false;

    StrokeJob();
    StrokeJob(const StrokeJob&) = delete;
    StrokeJob& operator=(const StrokeJob&) = delete;
};

void InitStrokeContext(StrokeContext& ctx);
void ResetStrokeContext(StrokeContext& ctx);
// One colour and one width per vertex from the style, walking the vertices once.
void SampleStrokeAttributes(StrokeContext* ctx, const StrokeStyle& style);
// Samples the attributes and tessellates the points in use into the job's output list; nothing
// unless ctx is the job's own context and holds vertices.
void BuildStrokeGeometry(StrokeContext& ctx, StrokeJob* job);
// Empties the job for a new build, keeping the storage of its lists.
void ResetStrokeJob(StrokeJob& job, bool resetOptions, bool resetInnerOptions);

} // namespace qc::pixel::stroke
