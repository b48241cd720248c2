/*
 * Turns start and length percentages into a cut over the measured segments, then writes that cut
 * as one move followed by lines. ComputeVisibleSpan reduces a backward run to a forward one, finds
 * the segment holding the start, rotates the lengths to put it first and walks on to the end.
 * EmitVisiblePath does not rotate anything, so the caller must first turn the records and
 * flattened lists by span.rotation. Cut offsets are distances from the beginning of a segment, not
 * percentages.
 */
#include "objects/polyline/PolylineSpan.h"

#include <algorithm>
#include <cmath>

namespace qc::polyline {

namespace {

// Serves both as a tolerance in percent and as one in path length units.
constexpr double kEpsilon = 1e-7;

} // namespace

VisibleSpan ComputeVisibleSpan(std::vector<double> lengths, double total,
                               const SpanSettings& settings) {
    VisibleSpan span;
    const std::size_t records = lengths.size();
    if (records < 2) {
        span.empty = true;
        span.lengths = std::move(lengths);
        return span;
    }
    double e = 100;
    double f = 0;
    if (!settings.wholePath) {
        e = settings.length;
        f = settings.start;
        // On a closed path 100 % is the same point as 0 %, and using 0 avoids a needless rotation.
        if (settings.closed && std::fabs(f - 100) < kEpsilon) {
            f = 0;
        }
        // An open path also mirrors its start. Start 10 and length 50 become f = 90 and e = -50,
        // which the reversal below turns into 50 % from 40 %.
        if (settings.direction == -1) {
            e = -e;
            if (!settings.closed) {
                f = 100 - f;
            }
        }
    }
    // A length that is not a number shows nothing.
    if (!std::isfinite(e) || !std::isfinite(f) || !std::isfinite(total)) {
        span.visibleLength = 0;
        span.empty = true;
        span.lengths = std::move(lengths);
        return span;
    }
    span.visibleLength = std::fabs(e);
    if (!(std::fabs(100 - e) > kEpsilon) && settings.closed) {
        span.whole = true;
        span.cut.wholeSegments = std::int64_t(records) - 1;
        span.lengths = std::move(lengths);
        return span;
    }
    // A backward run becomes a forward one over the same stretch. Start 20 with length -30 gives h
    // = -10: a closed path wraps to 30 % from 90 %, an open one is clipped to 20 % from 0.
    if (e < 0) {
        const double h = e + f;
        e = std::fabs(e);
        if (h >= 0) {
            f = h;
        } else if (settings.closed) {
            f = h + 100;
        } else {
            e = f;
            f = 0;
        }
    }
    // Tested after the reversal because clipping can leave nothing, as with an open path running
    // back from 0.
    if (e < kEpsilon) {
        span.visibleLength = 0;
        span.empty = true;
        span.lengths = std::move(lengths);
        return span;
    }
    std::size_t m = 0;
    double startOffset = 0;
    if (std::fabs(f) > kEpsilon) {
        const double s = f * total * 0.01;
        double sum = 0;
        std::size_t added = 0;
        // Stops at the segment that reaches s. For s = 150 over segments of 100 this gives m = 1
        // and an offset of 50. A start exactly on a vertex stays at the end of the earlier
        // segment.
        while (added < records && s - sum > kEpsilon) {
            sum += lengths[added];
            ++added;
        }
        m = added > 0 ? added - 1 : 0;
        startOffset = added < 2 ? s : s - (sum - lengths[m]);
        if (m >= 1) {
            // The rotation moves this slot in front of the path's head. Given the whole length, it
            // stops the walk below from slipping through a zero into those earlier segments.
            if (!settings.closed && lengths.back() == 0) {
                lengths.back() = total;
            }
            std::rotate(lengths.begin(), lengths.begin() + std::ptrdiff_t(m), lengths.end());
        }
    }
    const std::size_t n = records - 1;
    PolylineCut& cut = span.cut;
    cut.startOffset = startOffset;
    // The run reaches the end of an open path, so it finishes on the last record with no end cut.
    // Four records with m = 1 leave two whole segments.
    if (!settings.closed && e + f >= 100) {
        cut.endSegment = n;
        const std::int64_t whole = std::int64_t(n) - std::int64_t(m);
        cut.wholeSegments = whole > 0 ? whole : 1;
        cut.endOffset = 0;
    } else {
        // Measured from the beginning of the first segment, hence the added offset. On a square of
        // side 100, 20 % from 90 % gives 80 + 60 = 140: one whole segment, then 40 into the next.
        const double t = e * total * 0.01 + startOffset;
        double sum = 0;
        std::size_t walked = 0;
        // Bounded: a wrap beyond two rounds only happens with lengths that do not add up.
        while (sum < t - kEpsilon && walked < 2 * records + 2) {
            sum += lengths[walked % records];
            ++walked;
        }
        // The last segment walked holds the end, so it is not counted as whole even when the end
        // falls on its final vertex.
        cut.wholeSegments = walked > 0 ? std::int64_t(walked) - 1 : 0;
        cut.endSegment = std::size_t(cut.wholeSegments) % records;
        const double before = walked > 0 ? sum - lengths[(walked - 1) % records] : 0;
        cut.endOffset = t - before;
    }
    cut.startCut = cut.startOffset > kEpsilon;
    cut.endCut = cut.endOffset > kEpsilon;
    span.rotation = m;
    span.whole = m == 0 && cut.endSegment == n && !cut.startCut && !cut.endCut;
    span.lengths = std::move(lengths);
    return span;
}

std::vector<StrokePoint> EmitVisiblePath(const PolylineCut& cut, const std::vector<Point>& records,
                                         const std::vector<std::vector<Point>>& flattened,
                                         double scale, Point origin) {
    std::vector<StrokePoint> out;
    const std::size_t count = records.size();
    if (count == 0 || flattened.size() != count) {
        return out;
    }
    auto mapped = [&](Point p) { return Point{scale * p.x - origin.x, scale * p.y - origin.y}; };
    auto add = [&](Point p, int kind) { out.push_back({p.x, p.y, kind}); };
    auto lerp = [](Point a, Point b, double t) {
        return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    // Index of the next flattened point to write; after a start cut it points just past the start.
    std::size_t k = 1;
    Point start{};
    bool startOnCurve = false;
    if (cut.startCut) {
        const std::vector<Point>& q = flattened[0];
        if (q.size() < 3) {
            add(records[0], 1);
        } else {
            double sum = 0;
            k = 1;
            double step = std::hypot(q[1].x - q[0].x, q[1].y - q[0].y);
            while (k + 1 < q.size() && sum + step < cut.startOffset) {
                sum += step;
                ++k;
                step = std::hypot(q[k].x - q[k - 1].x, q[k].y - q[k - 1].y);
            }
            // A zero-length step holds no position: the start is its point.
            start = step > 0 ? lerp(q[k - 1], q[k], (cut.startOffset - sum) / step) : q[k - 1];
            startOnCurve = true;
            add(mapped(start), 1);
        }
    } else {
        add(records[0], 1);
    }
    for (std::int64_t i = 0; i < cut.wholeSegments; ++i) {
        const std::size_t index = std::size_t(i) % count;
        const std::vector<Point>& q = flattened[index];
        if (q.size() >= 3) {
            for (std::size_t j = k; j < q.size(); ++j) {
                add(mapped(q[j]), 2);
            }
        } else {
            add(records[(index + 1) % count], 2);
        }
        // Later segments skip point 0, which is where the previous segment ended.
        k = 1;
    }
    if (!cut.endCut) {
        return out;
    }
    const std::vector<Point>& r = flattened[cut.endSegment % count];
    if (r.size() < 2) {
        add(records[(cut.endSegment + 1) % count], 2);
        return out;
    }
    double f = 0;
    // Start and end share one segment, so measuring resumes from the start point instead of the
    // segment's beginning; otherwise the path would double back.
    if (cut.endSegment % count == 0 && cut.wholeSegments == 0 && startOnCurve) {
        const double d = std::hypot(r[k].x - start.x, r[k].y - start.y);
        f = cut.startOffset + d;
        if (cut.endOffset <= f) {
            const double t = d > 0 ? (cut.endOffset - cut.startOffset) / d : 0;
            add(mapped(lerp(start, r[k], t)), 2);
            return out;
        }
        add(mapped(r[k]), 2);
        ++k;
    } else {
        k = 1;
    }
    for (; k < r.size(); ++k) {
        const double step = std::hypot(r[k].x - r[k - 1].x, r[k].y - r[k - 1].y);
        if (cut.endOffset > f + step && k + 1 < r.size()) {
            add(mapped(r[k - 1]), 2);
            f += step;
            continue;
        }
        // The clamp keeps the end on this step when the flattened chords add up to less than the
        // offset, and a zero step yields its own point.
        const double t = step > 0 ? std::clamp((cut.endOffset - f) / step, 0.0, 1.0) : 0.0;
        add(mapped(lerp(r[k - 1], r[k], t)), 2);
        return out;
    }
    return out;
}

} // namespace qc::polyline
