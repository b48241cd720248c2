/*
 * Prepares a polyline's path and pen styles for the stroke geometry builder, then limits and
 * measures the mesh that comes back. BuildStrokeMesh drives it: PrepareStrokePoints cleans the
 * path in the job's context and fills the job's colour stops and width points, and only then is
 * the geometry built. Stops and widths are placed by distance along the zoomed path; the two Add
 * functions get them from the segment records through one shared walk. Style lists that would be
 * empty are replaced by a single entry with the pen's colour or width.
 */
#include "objects/polyline/StrokeMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/win/Log.h"

namespace qc::polyline {

// Takes the lowest byte first, so 0xFFFF0000 gives 0, 0, 1, 1.
stroke::StrokeColor ColorWordToStrokeColor(std::uint32_t c) {
    return {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
            float((c >> 16) & 0xFF) / 255.0f, float((c >> 24) & 0xFF) / 255.0f};
}

stroke::StrokeColor ColorDoublesToStrokeColor(double r, double g, double b, double a) {
    return {float(r / 255.0), float(g / 255.0), float(b / 255.0), float(a / 255.0)};
}

namespace {

// The middle factor of segment 0 after the end of a closed path: taken from the weights alone.
constexpr double kWrap = -2;

// Moves a position slightly forward: by a thousandth of itself up to 1, by 0.001 beyond that. Zero
// stays zero, so the first entry remains at the very start, while 100 becomes 100.001.
double Nudge(double p) {
    return std::min(p + 0.001, p * 1.001);
}

stroke::StrokeColor ToStrokeColor(const SegmentColour& c) {
    return ColorDoublesToStrokeColor(c.c[0], c.c[1], c.c[2], c.c[3]);
}

// The walk shared by colour stops and width points: for every segment its start value (the
// first one taken at the visible start), a middle entry where the two ends differ, then the end of
// the last segment and, when the visible span runs on past the end of a closed path, segment 0
// again. Value is SegmentColour or double.
template <class Value, class Start, class End, class Middle, class Add>
void WalkSegments(const StrokePointStyles& in, double zoom, Start start, End end, Middle middle,
                  Add add, double& last) {
    // pos is the zoomed distance from the visible start, while sum adds up the full, unzoomed
    // segment lengths. The add callback must update the same variable that is passed as last,
    // because the tests below read it after each call.
    const std::vector<PolylineSegmentStyle>& r = *in.records;
    const std::vector<double>& S = *in.segmentLengths;
    const std::size_t m = r.size();
    double pos = 0;
    double sum = 0;
    last = -1e300;
    for (std::size_t i = 0; i < m; ++i) {
        double len = S[i];
        Value a = start(r[i]);
        // The visible start falls within segment 0. With a length of 10 and a start at 4, the
        // value is taken at factor 0.4 and only 6 remain to be walked.
        if (i == 0 && in.visibleStart != 0) {
            a = middle(r[0], a, S[0] == 0 ? 0.0 : in.visibleStart / S[0]).second;
            len -= in.visibleStart;
        }
        add(Nudge(pos), a);
        const auto [t, value] = middle(r[i], a, -1);
        if (t >= 0) {
            const double p = Nudge(len * zoom * t + pos);
            // A segment without length, or a middle factor of 0, would put a second entry on the
            // position just written.
            if (last != p) {
                add(p, value);
            }
        }
        pos += len * zoom;
        sum += S[i];
    }
    // sum still includes the part of segment 0 before the visible start, but pos does not. A path
    // of 40 at zoom 1 with a start at 4 and 100 percent has visible 40 and pos 36, so the last 4
    // come from segment 0 again.
    const double visible = sum * zoom * in.visiblePercent * 0.01;
    // When the visible part ends earlier, the entries already written reach past it and no closing
    // entry is needed.
    if (last < visible) {
        add(Nudge(pos), end(r[m - 1]));
        if (pos < visible) {
            const double len0 = zoom * S[0];
            // This pass uses the true start of segment 0, not the value at the visible start,
            // since the path now enters the segment from its beginning. The entries may lie beyond
            // the visible end, which keeps the shading at the cut in proportion.
            const auto [t, value] = middle(r[0], start(r[0]), kWrap);
            if (t >= 0) {
                add(Nudge(len0 * t + pos), value);
            }
            if (last < visible) {
                add(Nudge(len0 + pos), end(r[0]));
            }
        }
    }
}

// The walk reads the first and last records without further tests and pairs records with lengths
// by index.
bool Usable(const StrokePointStyles& in) {
    return in.records != nullptr && in.segmentLengths != nullptr && !in.records->empty() &&
           in.records->size() == in.segmentLengths->size();
}

} // namespace

// Appends to the stops without clearing them. Unusable input adds nothing, which
// PrepareStrokePoints answers with the pen colour.
void AddPointColorStops(stroke::StrokeStyle& style, const StrokePointStyles& in, double zoom) {
    if (!Usable(in)) {
        return;
    }
    double last = 0;
    // middle(record, a, at): at >= 0 blends the record at that factor; at < 0 gives the middle
    // stop of a segment whose colours differ (factor -1 when there is none).
    const auto middle = [](const PolylineSegmentStyle& r, const SegmentColour& a,
                           double at) -> std::pair<double, SegmentColour> {
        if (at >= 0) {
            return {at, BlendSegmentColors(r.start, r.end, at)};
        }
        double diff = 0;
        for (int k = 0; k < 4; ++k) {
            diff += std::fabs(r.start.c[k] - r.end.c[k]);
        }
        // Two zero weights have no ratio and would divide by zero, so such a segment gets no
        // middle stop, not even on the wrapped pass.
        if ((diff < 1e-7 && at != kWrap) || a.weight + r.end.weight == 0) {
            return {-1, a};
        }
        // Weights of 3 and 1 put the middle stop at 0.75 of the segment, and equal weights put it
        // halfway.
        const double t = a.weight / (a.weight + r.end.weight);
        return {t, BlendSegmentColors(a, r.end, t)};
    };
    WalkSegments<SegmentColour>(
        in, zoom, [](const PolylineSegmentStyle& r) { return r.start; },
        [](const PolylineSegmentStyle& r) { return r.end; }, middle,
        [&](double p, const SegmentColour& c) {
            style.stops.push_back({p, ToStrokeColor(c)});
            last = p;
        },
        last);
}

// The values added here are still factors of the pen width; PrepareStrokePoints scales them
// afterwards.
void AddPointWidthPoints(stroke::StrokeStyle& style, const StrokePointStyles& in, double zoom) {
    if (!Usable(in)) {
        return;
    }
    double last = 0;
    const auto middle = [](const PolylineSegmentStyle& r, double a,
                           double at) -> std::pair<double, double> {
        if (at >= 0) {
            return {at, LerpValue(r.startWidth, r.endWidth, at)};
        }
        if ((std::fabs(a - r.endWidth) < 1e-7 && at != kWrap) || a + r.endWidth == 0) {
            return {-1, a};
        }
        // The widths act as their own weights: from 1 to 3 the middle point sits at 0.25, nearer
        // the thinner end.
        const double t = a / (a + r.endWidth);
        return {t, LerpValue(a, r.endWidth, t)};
    };
    WalkSegments<double>(
        in, zoom, [](const PolylineSegmentStyle& r) { return r.startWidth; },
        [](const PolylineSegmentStyle& r) { return r.endWidth; }, middle,
        [&](double p, double w) {
            style.widths.push_back({p, w});
            last = p;
        },
        last);
}

namespace {

bool Near(const stroke::StrokePoint& a, const stroke::StrokePoint& b) {
    return std::fabs(a.x - b.x) <= 1e-7 && std::fabs(a.y - b.y) <= 1e-7;
}

} // namespace

// Expects the path in ctx.points already in zoomed units, because gradient positions are compared
// directly with distances measured on it. Returns false, with the points cleared, when fewer than
// two come in.
bool PrepareStrokePoints(stroke::StrokeJob& job, const StrokeMeshInput& input, double zoom) {
    // Set on every call because it points into the job itself; a copied or moved job would
    // otherwise carry another job's address.
    job.options.output = &job.output;
    stroke::StrokeContext& ctx = job.context;
    std::vector<stroke::StrokePoint>& points = *ctx.points;
    if (points.size() < 2) {
        points.clear();
        return false;
    }
    if (points.size() > kMaxStrokePathPoints) {
        QC_LOG_ERROR("Polyline stroke path of %zu points cut to %zu", points.size(),
                     kMaxStrokePathPoints);
        points.resize(kMaxStrokePathPoints);
    }
    // A closed path ends with the end-of-polygon entry: the closing segment becomes explicit.
    if ((points.back().kind & 0x40) != 0) {
        points.pop_back();
        // A last vertex that repeats the first already makes the closing segment: it stays, so
        // that the closed path is stroked all round.
        if (!points.empty() && !Near(points.front(), points.back())) {
            stroke::StrokePoint first = points.front();
            // The copy of the first vertex must be drawn to as a line, so it does not keep the
            // kind it had at the start.
            first.kind = kStrokeLineTo;
            points.push_back(first);
        }
    }
    // Entries are appended from here on, so whatever an earlier build left in the job has to go
    // first.
    job.style.stops.clear();
    job.style.widths.clear();
    const double visible = zoom * input.pathLength * input.visiblePercent * 0.01;
    // A length that is not finite counts as zero, which also switches off the splitting below.
    const double L = std::isfinite(visible) ? visible : 0.0;
    if (input.penMode == 2 && input.gradient != nullptr) {
        for (const auto& e : *input.gradient) {
            job.style.stops.push_back(
                {e.offset * L, ColorDoublesToStrokeColor(e.red, e.green, e.blue, e.alpha)});
        }
    }
    const bool split = input.penMode == 2 && job.style.stops.size() >= 3 && L != 0;

    // Segment lengths, repeated vertices dropped, gradient stops inserted as vertices.
    std::vector<stroke::StrokePoint> kept;
    kept.reserve(points.size() + job.style.stops.size());
    ctx.segmentLengths.clear();
    ctx.segmentLengths.reserve(points.size() + job.style.stops.size());
    kept.push_back(points.front());
    // From here an entry is the length of the segment that ends at its vertex, hence 0 for the
    // first. The input lengths are counted the other way, from a record's point to the next.
    ctx.segmentLengths.push_back(0);
    double total = 0;
    std::size_t nextStop = 0;
    bool stopsDone = !split;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const stroke::StrokePoint prev = kept.back();
        const stroke::StrokePoint& cur = points[i];
        // The comparison is with the last vertex kept, so a run of repeats shrinks to its first. A
        // path made up of repeats alone leaves one vertex and a total of 0.
        if (Near(prev, cur)) {
            continue;
        }
        const double D = std::hypot(cur.x - prev.x, cur.y - prev.y);
        double pushed = 0;
        if (!stopsDone && nextStop < job.style.stops.size()) {
            // The loop below takes every stop up to the segment's end, so this can hold only for a
            // first stop at a negative position; no vertices are then inserted.
            if (job.style.stops[nextStop].position < total) {
                stopsDone = true;
            } else {
                while (nextStop < job.style.stops.size() &&
                       job.style.stops[nextStop].position <= total + D) {
                    const double d = job.style.stops[nextStop].position - total;
                    const bool lastInSegment = nextStop + 1 >= job.style.stops.size() ||
                                               job.style.stops[nextStop + 1].position > total + D;
                    // A stop on either end of the segment needs no vertex of its own, and in a
                    // segment shorter than 5 the last stop is left out as well. With total 50, D
                    // 100 and a stop at 80, d is 30: the vertex goes in at 0.3 and the lengths
                    // become 30 and 70.
                    if (d > 1e-7 && D - d > 1e-7 && !(lastInSegment && D < 5)) {
                        const double f = d / D;
                        kept.push_back({prev.x + (cur.x - prev.x) * f,
                                        prev.y + (cur.y - prev.y) * f, kStrokeLineTo});
                        // Lengths are gaps from the vertex inserted before, so the stops must be
                        // in ascending order.
                        ctx.segmentLengths.push_back(d - pushed);
                        pushed = d;
                    }
                    ++nextStop;
                }
            }
        }
        total += D;
        ctx.segmentLengths.push_back(D - pushed);
        kept.push_back(cur);
    }
    points.swap(kept);
    const std::size_t n = points.size();
    // Colours, widths and lengths run parallel to the points and must match the count, which now
    // includes the inserted vertices.
    ctx.colors.assign(n, stroke::StrokeColor{});
    ctx.widths.assign(n, 0.0);
    ctx.segmentLengths.resize(n, 0.0);
    ctx.count = std::int32_t(n);
    ctx.totalLength = total;

    // Colour stops: the gradient's or the points', else the pen colour.
    if (!job.innerOptions.constantColor && input.penMode == 1) {
        AddPointColorStops(job.style, input.pointStyles, zoom);
    }
    // A constant colour also discards gradient stops collected above, although the vertices
    // inserted for them stay in the path.
    if (job.innerOptions.constantColor || (input.penMode != 1 && input.penMode != 2) ||
        job.style.stops.empty()) {
        job.style.stops.clear();
        job.style.stops.push_back({0, ColorWordToStrokeColor(input.penColour)});
    }
    // Width points: the points' factors of the pen width, else the pen width.
    if (!job.innerOptions.constantWidth) {
        AddPointWidthPoints(job.style, input.pointStyles, zoom);
    }
    // Factors that are all 1 amount to the plain pen width, so one entry can replace the list.
    const bool allOne = std::all_of(
        job.style.widths.begin(), job.style.widths.end(),
        [](const stroke::StrokeWidthPoint& w) { return std::fabs(w.width - 1.0) <= 1e-7; });
    if (job.innerOptions.constantWidth || job.style.widths.empty() || allOne) {
        job.style.widths.clear();
        job.style.widths.push_back({0, zoom * input.penWidth});
    } else {
        for (stroke::StrokeWidthPoint& w : job.style.widths) {
            // A factor of 2 with a pen width of 3 at zoom 1.5 gives 9.
            w.width *= zoom * input.penWidth;
        }
    }
    return true;
}

StrokeBounds BuildStrokeMesh(stroke::StrokeJob& job, const StrokeMeshInput& input, double zoom,
                             bool wantBounds) {
    stroke::StrokeContext& ctx = job.context;
    if (!PrepareStrokePoints(job, input, zoom)) {
        // Nothing to build; the renderer draws nothing for an empty box.
        return {};
    }

    stroke::BuildStrokeGeometry(ctx, &job);
    stroke::ResetStrokeContext(ctx);
    // The batches stay within the vertex budget; what lies beyond is not drawn.
    std::size_t vertices = 0;
    // The batch that crosses the limit is dropped whole, together with all after it; if the first
    // one crosses it, no batch remains.
    for (std::size_t i = 0; i < job.output.size(); ++i) {
        vertices += job.output[i].vertices.size();
        if (vertices > kMaxStrokeVertices) {
            QC_LOG_ERROR("Polyline stroke mesh beyond %zu vertices: %zu of %zu batches drawn",
                         kMaxStrokeVertices, i, job.output.size());
            job.output.resize(i);
            break;
        }
    }
    // The box is empty here only because it was not asked for; it does not mean that the mesh is
    // empty.
    if (!wantBounds) {
        return {};
    }
    // The limits start inverted so that the first vertex replaces them. If no vertex is found they
    // stay inverted, and the test below returns an empty box.
    float x0 = 2147483648.0f, y0 = 2147483648.0f, x1 = -2147483648.0f, y1 = -2147483648.0f;
    for (const stroke::StrokeBatch& b : job.output) {
        for (const stroke::StrokeVertex& v : b.vertices) {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
    }
    if (x0 > x1 || y0 > y1) {
        return {};
    }
    return {x0, y0, x1, y1};
}

} // namespace qc::polyline
