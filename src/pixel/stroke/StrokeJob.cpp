/*
 * Turns a stroke's vertices and its style into one colour and width per vertex, then hands both to
 * the tessellator. The context's points, count and segment lengths and the job's style must be
 * filled before BuildStrokeGeometry, whose batches land in the job's own output list. Two pointers
 * tie a job to itself, from the context to its own points and from the options to the output, so a
 * reset has to restore the second.
 */
#include "pixel/stroke/StrokeJob.h"

#include <algorithm>

#include "pixel/stroke/StrokeGeometry.h"

namespace qc::pixel::stroke {

StrokeJob::StrokeJob() {
    InitStrokeContext(context);
    ResetStrokeJob(*this, true, true);
}

void InitStrokeContext(StrokeContext& ctx) {
    ctx = StrokeContext{};
    // Points into the context itself, so a copied context would still refer to the old object's
    // list.
    ctx.points = &ctx.ownPoints;
    ResetStrokeContext(ctx);
}

void ResetStrokeContext(StrokeContext& ctx) {
    // The list in use is emptied even when points was redirected outside the context, and the
    // pointer stays as it is.
    if (ctx.points != nullptr) {
        ctx.points->clear();
    }
    ctx.ownPoints.clear();
    ctx.colors.clear();
    ctx.widths.clear();
    ctx.segmentLengths.clear();
    ctx.count = 0;
    ctx.totalLength = 0;
}

namespace {

// Moves the cursors to the entries around arc length s: upper u at or beyond s, lower l at or
// before it (both within 1e-6); either keeps its place when nothing qualifies.
template <class List>
void MoveCursors(const List& list, double s, std::size_t& upper, std::size_t& lower) {
    // upper moves only forward, so s must not decrease between calls on the same cursors. With
    // entries at 0 and 10, s = 4 gives upper 1 and lower 0.
    if (s > list[upper].position) {
        for (std::size_t j = upper + 1; j < list.size(); ++j) {
            if (s - list[j].position < 1e-6) {
                upper = j;
                break;
            }
        }
    }
    for (std::size_t j = upper + 1; j-- > 0;) {
        if (s - list[j].position > -1e-6) {
            lower = j;
            break;
        }
    }
}

} // namespace

void SampleStrokeAttributes(StrokeContext* ctx, const StrokeStyle& style) {
    if (ctx == nullptr || style.stops.empty() || style.widths.empty()) {
        return;
    }
    const std::size_t n = std::size_t(std::max(ctx->count, 0));
    ctx->colors.resize(n);
    ctx->widths.resize(n);
    std::size_t cu = 0, cl = 0, wu = 0, wl = 0;
    double s = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k < ctx->segmentLengths.size()) {
            s += ctx->segmentLengths[k];
        }
        MoveCursors(style.stops, s, cu, cl);
        if (cl == cu) {
            ctx->colors[k] = style.stops[cu].color;
        } else {
            // Different cursors mean that hi failed the test lo passed, so hi lies beyond lo and
            // the divisor is not zero.
            const StrokeColorStop& lo = style.stops[cl];
            const StrokeColorStop& hi = style.stops[cu];
            // The tolerance lets s lie up to 1e-6 before lo, which would make f negative without
            // the clamp.
            const float f =
                std::clamp(float((s - lo.position) / (hi.position - lo.position)), 0.0f, 1.0f);
            ctx->colors[k] = {
                (1 - f) * lo.color.r + f * hi.color.r, (1 - f) * lo.color.g + f * hi.color.g,
                (1 - f) * lo.color.b + f * hi.color.b, (1 - f) * lo.color.a + f * hi.color.a};
        }
        MoveCursors(style.widths, s, wu, wl);
        if (wl == wu) {
            ctx->widths[k] = style.widths[wu].width;
        } else {
            const StrokeWidthPoint& lo = style.widths[wl];
            const StrokeWidthPoint& hi = style.widths[wu];
            const double d = s - lo.position;
            const double delta = hi.position - lo.position;
            // Width 2 at 0 and width 6 at 10 give (6 × 2 + 6 × 4) / 10 = 3.6 at s = 4.
            ctx->widths[k] = ((delta - d) * lo.width + hi.width * d) / delta;
        }
    }
}

void BuildStrokeGeometry(StrokeContext& ctx, StrokeJob* job) {
    // A negative count becomes huge in the cast and so fails the size check.
    if (ctx.count == 0 || job == nullptr || &job->context != &ctx || ctx.points == nullptr ||
        ctx.points->size() < std::size_t(ctx.count)) {
        return;
    }
    SampleStrokeAttributes(&ctx, job->style);
    if (ctx.colors.size() < std::size_t(ctx.count) || ctx.widths.size() < std::size_t(ctx.count)) {
        return;
    }
    // Borrowed from the context and refreshed by each build; null tells the tessellator that there
    // is no length for every vertex.
    job->innerOptions.segmentLengths =
        ctx.segmentLengths.size() >= std::size_t(ctx.count) ? ctx.segmentLengths.data() : nullptr;
    TessellatePolyline(ctx.points->data(), ctx.colors.data(), ctx.widths.data(), ctx.count,
                       job->options, job->innerOptions);
}

void ResetStrokeJob(StrokeJob& job, bool resetOptions, bool resetInnerOptions) {
    job.pairs.clear();
    job.values.clear();
    job.style.stops.clear();
    job.style.widths.clear();
    if (resetOptions) {
        job.options = StrokeOptions{};
        job.options.joint = kJointBevel;
    }
    if (resetInnerOptions) {
        job.innerOptions = StrokeInnerOptions{};
    }
    ResetStrokeContext(job.context);
    job.output.clear();
    job.useMax = false;
    // Has to follow the replacement of the options above, which discards the pointer to the output
    // list.
    job.options.output = &job.output;
}

} // namespace qc::pixel::stroke
