/*
 * Turns a polyline with a colour and a weight per point into triangle and strip batches: a solid
 * core, a fading band along each side, and caps. TessellatePolyline decodes the cap code and
 * splits the path into nearly straight runs and sharper stretches; TessellateRange hands each to
 * TessellateApproximate (long strips) or TessellateExact (one anchor per inner point).
 * Neighbouring ranges meet at the middle of the segment they share. Lone segments go through
 * StrokeSegment, which works out frame and cap vectors, to TriangulateSegment, which writes the
 * vertices. Finished batches leave through EmitStrokeBatch.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pixel/stroke/StrokeGeometry.h"

namespace qc::pixel::stroke {
namespace {

StrokeVec PointAt(const StrokePoint* points, int32_t i) {
    return {points[i].x, points[i].y};
}

StrokeColor Transparent(StrokeColor c) {
    c.a = 0;
    return c;
}

// Length of a cap's fade along the line. Without feathering it is 1, so the cap vector is still
// non-zero; TriangulateSegment reads a zero vector as no cap.
double CapScale(const StrokeOptions& o) {
    return (o.feather && !o.noFeatherAtCap) ? o.feathering : 1.0;
}

} // namespace

// Gives the point, colour and weight on the segment from index to index + 1. The callers here pass
// 0 or 1 for a real end and 0.5 for a seam: points (0, 0) and (10, 0) with weights 4 and 6 then
// give (5, 0) and 5.
InterpolatedStrokePoint InterpolateStrokePoint(const StrokePoint* points, const StrokeColor* colors,
                                               const double* weights,
                                               const StrokeInnerOptions& inner, int32_t index,
                                               double factor) {
    // With a constant colour or width just element 0 is read, so those arrays may hold a single
    // entry.
    const int32_t ci = inner.constantColor ? 0 : index;
    const int32_t cn = inner.constantColor ? 0 : index + 1;
    const int32_t wi = inner.constantWidth ? 0 : index;
    const int32_t wn = inner.constantWidth ? 0 : index + 1;
    InterpolatedStrokePoint out;
    // The ends are copied, not computed, so they match the input exactly, and factor 0 reads
    // nothing beyond index.
    if (factor == 0) {
        out.point = PointAt(points, index);
        out.color = colors[ci];
        out.weight = weights[wi];
    } else if (factor == 1) {
        out.point = PointAt(points, index + 1);
        out.color = colors[cn];
        out.weight = weights[wn];
    } else {
        out.point = (PointAt(points, index) + PointAt(points, index + 1)) * factor;
        const float f = float(std::clamp(factor, 0.0, 1.0));
        const StrokeColor& a = colors[ci];
        const StrokeColor& b = colors[cn];
        out.color = {(1 - f) * a.r + f * b.r, (1 - f) * a.g + f * b.g, (1 - f) * a.b + f * b.b,
                     (1 - f) * a.a + f * b.a};
        out.weight = (weights[wi] + weights[wn]) * factor;
    }
    return out;
}

// Walks the inner points once and emits a range each time the path changes between nearly straight
// and sharply bent. Seven points at width 4 with one right angle at point 3 give 0 to 3
// approximate, 3 to 4 exact and 4 to 6 approximate; TessellateRange then widens the last two back
// by one point.
void TessellatePolyline(const StrokePoint* points, const StrokeColor* colors, const double* weights,
                        int32_t count, const StrokeOptions& optionsIn,
                        const StrokeInnerOptions& innerIn) {
    if (points == nullptr || colors == nullptr || weights == nullptr || count < 2) {
        return;
    }
    StrokeOptions options = optionsIn;
    StrokeInnerOptions inner = innerIn;
    // The tens digit of cap says which ends stay bare, the units digit is the kind: 12 is kind 2
    // without a last cap, 22 without a first, 32 with neither. The calls below compare cap with
    // plain kinds, so it has to be reduced first.
    if (options.cap >= 10) {
        const int decade = options.cap / 10;
        if (decade == 1 || decade == 3) {
            inner.noCapLast = true;
        }
        if (decade == 2 || decade == 3) {
            inner.noCapFirst = true;
        }
        options.cap = uint8_t(options.cap % 10);
    }
    // Thin lines of constant width skip the split: at a width of 1.5 even a straight path becomes
    // a single exact batch.
    if (inner.constantWidth && weights[0] < 1.6) {
        TessellateExact(points, colors, weights, count, options, inner);
        return;
    }
    static const double kCos15 = std::cos(15 * std::numbers::pi / 180);
    static const double kCos10 = std::cos(10 * std::numbers::pi / 180);
    static const double kCos25 = std::cos(25 * std::numbers::pi / 180);
    bool on = false;
    int32_t runStart = 0;
    int32_t runEnd = 0;
    for (int32_t i = 1; i + 1 < count; ++i) {
        StrokeVec v1 = PointAt(points, i) - PointAt(points, i - 1);
        StrokeVec v2 = PointAt(points, i + 1) - PointAt(points, i);
        double len = 0;
        // segmentLengths[i] belongs to the segment that ends at point i, so entry 0 is not read
        // here. Either branch must leave v1 and v2 at unit length, or the dot product below is no
        // cosine.
        if (inner.segmentLengths != nullptr) {
            v1 = v1 / inner.segmentLengths[i];
            v2 = v2 / inner.segmentLengths[i + 1];
            len = (inner.segmentLengths[i] + inner.segmentLengths[i + 1]) * 0.5;
        } else {
            len = (Normalize(v1) + Normalize(v2)) * 0.5;
        }
        const double c = Dot(v1, v2);
        const double w = inner.constantWidth ? weights[0] : weights[i];
        // A turn counts as nearly straight below 10 degrees, below 15 if the line is narrower than
        // 7, and below 25 if the two segments average shorter than the width. A NaN cosine fails
        // each comparison, so such points are built exactly.
        const bool approximable = (w < 7 && c > kCos15) || c > kCos10 || (len < w && c > kCos25);
        if (approximable && !on) {
            // A run that begins at point 1 takes in point 0 too. A later start first flushes the
            // exact stretch since runEnd, which is where the previous run stopped, or 0 if there
            // was none.
            runStart = i == 1 ? 0 : i;
            if (runStart > 1) {
                TessellateRange(points, colors, weights, count, options, inner, runEnd, runStart,
                                false);
            }
            on = true;
        } else if (!approximable && on) {
            runEnd = i;
            TessellateRange(points, colors, weights, count, options, inner, runStart, runEnd, true);
            on = false;
        }
    }
    // One of these calls closes the path, as runStart and runEnd stay at or below count - 2. With
    // two points the loop does not run and the path goes out as one exact range.
    if (on && runEnd < count - 1) {
        TessellateRange(points, colors, weights, count, options, inner, runStart, count - 1, true);
    } else if (!on && runStart < count - 1) {
        TessellateRange(points, colors, weights, count, options, inner, runEnd, count - 1, false);
    }
}

void TessellateRange(const StrokePoint* points, const StrokeColor* colors, const double* weights,
                     int32_t count, const StrokeOptions& options, const StrokeInnerOptions& innerIn,
                     int32_t from, int32_t to, bool approximate) {
    // Later ranges step back one point to start on the segment where the previous one ended; both
    // use its midpoint as the seam. TessellatePolyline passes 0 or at least 2: a from of 1 would
    // become 0 and be taken for the path's real start.
    if (from > 0) {
        --from;
    }
    if (to - from < 1) {
        return;
    }
    StrokeInnerOptions inner = innerIn;
    inner.joinFirst = from != 0;
    inner.joinLast = to != count - 1;
    // A seam gets no cap, and an end already barred by the cap code stays bare.
    inner.noCapFirst = inner.noCapFirst || inner.joinFirst;
    inner.noCapLast = inner.noCapLast || inner.joinLast;
    // The tables move along with the points so that the same index still means the same point.
    // Constant colours and weights stay where they are, as their value sits at element 0.
    if (inner.segmentLengths != nullptr) {
        inner.segmentLengths += from;
    }
    const StrokeColor* c = inner.constantColor ? colors : colors + from;
    const double* w = inner.constantWidth ? weights : weights + from;
    const int32_t n = to - from + 1;
    if (approximate || inner.alwaysApproximate) {
        TessellateApproximate(points + from, c, w, n, options, inner);
    } else {
        TessellateExact(points + from, c, w, n, options, inner);
    }
}

// Builds one anchor per inner point, reaching from the middle of the segment before it to the
// middle of the one after, or to the path's real end. Four points without seams give two anchors:
// from 0 over 1 to the middle of 1-2, then from there over 2 to 3.
void TessellateExact(const StrokePoint* points, const StrokeColor* colors, const double* weights,
                     int32_t count, const StrokeOptions& options, const StrokeInnerOptions& inner) {
    if (count < 2) {
        return;
    }
    const bool capFirst = !inner.noCapFirst;
    const bool capLast = !inner.noCapLast;
    StrokeAnchor anchor;
    // Two points have no corner, so the segment is drawn whole. Ranges that TessellatePolyline
    // cuts from a longer path hold at least three points, so no seam has to be handled here.
    if (count == 2) {
        anchor.points[0] = PointAt(points, 0);
        anchor.points[1] = PointAt(points, 1);
        anchor.colors[0] = colors[0];
        anchor.colors[1] = colors[inner.constantColor ? 0 : 1];
        anchor.weights[0] = weights[0];
        anchor.weights[1] = weights[inner.constantWidth ? 0 : 1];
        StrokeSegment(anchor, options, capFirst, capLast, kCapDefault);
    } else {
        // m is the seam carried from one anchor to the next. It starts halfway along the first
        // segment if the previous range has drawn the first half.
        InterpolatedStrokePoint m =
            InterpolateStrokePoint(points, colors, weights, inner, 0, inner.joinFirst ? 0.5 : 0);
        for (int32_t i = 1; i + 1 < count; ++i) {
            const double f = (i == count - 2 && !inner.joinLast) ? 1.0 : 0.5;
            const InterpolatedStrokePoint n =
                InterpolateStrokePoint(points, colors, weights, inner, i, f);
            anchor.points[0] = m.point;
            anchor.colors[0] = m.color;
            anchor.weights[0] = m.weight;
            anchor.points[1] = PointAt(points, i);
            anchor.colors[1] = colors[inner.constantColor ? 0 : i];
            anchor.weights[1] = weights[inner.constantWidth ? 0 : i];
            anchor.points[2] = n.point;
            anchor.colors[2] = n.color;
            anchor.weights[2] = n.weight;
            // With three points the single anchor carries both caps.
            BuildAnchor(anchor, options, capFirst && i == 1, capLast && i == count - 2);
            m = n;
        }
    }
    EmitStrokeBatch(options, anchor.batch);
}

namespace {

// Pushes one vertex pair of each of the three strips.
void PushStripPoint(StrokeBatch& core, StrokeBatch& outer, StrokeBatch& innerFade, StrokeVec p,
                    StrokeVec direction, double w, StrokeColor c, const StrokeOptions& options) {
    const StrokeThicknessPair th = StrokeThickness(w);
    double r = th.r;
    if (options.feather && !options.noFeatherAtCore) {
        // A line narrower than 1 also shows its width through alpha: 0.5 halves it. Negative and
        // NaN widths fail the test and keep their alpha.
        r *= options.feathering;
        if (w >= 0 && w < 1) {
            c.a = float(c.a * w);
        }
    }
    // v is the unit normal: v * t reaches the core's edge and f adds the fade. A width of 10 has t
    // 4.5 and r 1.08, so at a feathering of 1 the fade runs from 4.5 to 5.58 off the centre line.
    StrokeVec v = TurnLeft(direction);
    Normalize(v);
    const StrokeVec f = v * r;
    v = v * th.t;
    PushStrokeVertex(core, p + v, c);
    PushStrokeVertex(core, p - v, c);
    // Each fade strip repeats the core's edge vertex, so the strips meet without a gap; the flag
    // marks the fade's outer edge.
    PushStrokeVertex(outer, p + v, c);
    PushStrokeVertex(outer, p + v + f, c, true);
    PushStrokeVertex(innerFade, p - v, c);
    PushStrokeVertex(innerFade, p - v - f, c, true);
}

} // namespace

// Draws a nearly straight range as three continuous strips without working out its corners. They
// run from point 1 to the middle of the last segment; separate segments cover what lies before and
// after, since those can carry caps. Five points give four pairs per strip: points 1, 2, 3 and the
// middle of 3-4.
void TessellateApproximate(const StrokePoint* points, const StrokeColor* colors,
                           const double* weights, int32_t count, const StrokeOptions& options,
                           const StrokeInnerOptions& inner) {
    if (count < 2) {
        return;
    }
    StrokeBatch core;
    StrokeBatch outer;
    StrokeBatch innerFade;
    for (StrokeBatch* b : {&core, &outer, &innerFade}) {
        b->mode = kStrokeStrip;
        b->options = &options;
    }
    // Each pair stands square to the incoming segment. At point 1 that is also the direction of
    // the separate first segment, so their edges line up.
    for (int32_t i = 1; i + 1 < count; ++i) {
        PushStripPoint(
            core, outer, innerFade, PointAt(points, i), PointAt(points, i) - PointAt(points, i - 1),
            weights[inner.constantWidth ? 0 : i], colors[inner.constantColor ? 0 : i], options);
    }
    const InterpolatedStrokePoint last =
        InterpolateStrokePoint(points, colors, weights, inner, count - 2, 0.5);
    PushStripPoint(core, outer, innerFade, last.point,
                   PointAt(points, count - 1) - PointAt(points, count - 2), last.weight, last.color,
                   options);

    StrokeAnchor first;
    const InterpolatedStrokePoint start =
        InterpolateStrokePoint(points, colors, weights, inner, 0, inner.joinFirst ? 0.5 : 0);
    first.points[0] = start.point;
    first.colors[0] = start.color;
    first.weights[0] = start.weight;
    first.points[1] = PointAt(points, 1);
    first.colors[1] = colors[inner.constantColor ? 0 : 1];
    first.weights[1] = weights[inner.constantWidth ? 0 : 1];
    StrokeSegment(first, options, !inner.noCapFirst, false, kCapDefault);

    StrokeAnchor end;
    // When another range follows, it starts at this same midpoint and draws the rest.
    if (!inner.joinLast) {
        end.points[0] = last.point;
        end.colors[0] = last.color;
        end.weights[0] = last.weight;
        end.points[1] = PointAt(points, count - 1);
        end.colors[1] = colors[inner.constantColor ? 0 : count - 1];
        end.weights[1] = weights[inner.constantWidth ? 0 : count - 1];
        StrokeSegment(end, options, false, !inner.noCapLast, kCapDefault);
    }
    for (const StrokeBatch* b : {&core, &outer, &innerFade, &first.batch, &end.batch}) {
        EmitStrokeBatch(options, *b);
    }
}

// Fills one record per end of the segment between anchor points 0 and 1, then has its triangles
// written to anchor.batch. lastCapKind replaces options.cap at the second end unless it is
// kCapDefault. Points and colours are worked on as copies, so the anchor's own stay as passed.
void StrokeSegment(StrokeAnchor& anchor, const StrokeOptions& options, bool capFirst, bool capLast,
                   uint8_t lastCapKind) {
    StrokeVec p0 = anchor.points[0];
    StrokeVec p1 = anchor.points[1];
    StrokeColor c0 = anchor.colors[0];
    StrokeColor c1 = anchor.colors[1];
    const double w0 = anchor.weights[0];
    const double w1 = anchor.weights[1];
    const bool varying = w0 != w1;
    // Lowers alpha for widths below 1, as PushStripPoint does. With an explicit lastCapKind the
    // colours are used as given.
    if (lastCapKind == kCapDefault) {
        if (w0 >= 0 && w0 < 1) {
            c0.a = float(c0.a * w0);
        }
        if (w1 >= 0 && w1 < 1) {
            c1.a = float(c1.a * w1);
        }
    }
    SegmentFrameResult f = SegmentFrame(p0, p1, w0, options, true);
    StrokeVec startCap;
    StrokeVec endCap;
    if (capFirst) {
        // A square cap moves the end outwards by core half width plus fade: at width 10 that is
        // 4.5 + 1.08 = 5.58, so a line from x = 10 starts at 4.42.
        if (options.cap == kCapSquare) {
            p0 = p0 - f.direction * (f.t + f.r);
        }
        startCap = -f.direction * CapScale(options);
    }
    StrokeJoinRecord records[2];
    records[0].jointKind = options.cap;
    records[0].coreOffset = f.core;
    records[0].fadeOffset = f.fade;
    records[0].coreHalfWidth = f.t;
    records[0].fadeWidth = f.r;
    records[0].capStep = f.direction * 0.01;
    // The first record must be filled before f is replaced by the frame for the second width.
    // Equal weights share one frame.
    if (varying) {
        f = SegmentFrame(p0, p1, w1, options, true);
    }
    const uint8_t lastKind = lastCapKind == kCapDefault ? options.cap : lastCapKind;
    if (capLast) {
        if (lastKind == kCapSquare) {
            p1 = p1 + f.direction * (f.t + f.r);
        }
        endCap = f.direction * CapScale(options);
    }
    records[1].jointKind = lastKind;
    records[1].coreOffset = f.core;
    records[1].fadeOffset = f.fade;
    records[1].coreHalfWidth = f.t;
    records[1].fadeWidth = f.r;
    records[1].capStep = f.direction * 0.01;
    TriangulateSegment(p0, p1, c0, c1, records, anchor.batch, startCap, endCap, options);
}

// Writes six triangles, two for the core and two for each side fade, then a strip for each capped
// end. That is 18 vertices; a butt or square cap adds a six-vertex strip, appended as four
// triangles, so one such cap gives 30 and two give 42.
void TriangulateSegment(StrokeVec p0, StrokeVec p1, const StrokeColor& c0, const StrokeColor& c1,
                        const StrokeJoinRecord* records, StrokeBatch& batch, StrokeVec startCap,
                        StrokeVec endCap, const StrokeOptions& options) {
    batch.mode = kStrokeTriangles;
    batch.options = &options;
    // The fade of a butt or square cap has to end at p0 or p1, so the core is pulled in by the cap
    // vector. With a cap length of 1 and p0 at x = 4.42 the core starts at 5.42.
    auto movesCore = [](uint8_t kind) { return kind == kCapButt || kind == kCapSquare; };
    const StrokeVec q0 = movesCore(records[0].jointKind) ? p0 - startCap : p0;
    const StrokeVec q1 = movesCore(records[1].jointKind) ? p1 - endCap : p1;
    const StrokeVec t0 = records[0].coreOffset, r0 = records[0].fadeOffset;
    const StrokeVec t1 = records[1].coreOffset, r1 = records[1].fadeOffset;
    // a and b are the core's corners at the first end, c and d at the second. A trailing r is the
    // side fade's outer edge, and a trailing c pushes that point out along the cap.
    const StrokeVec a = q0 + t0, ar = a + r0, ac = ar + startCap;
    const StrokeVec b = q0 - t0, br = b - r0, bc = br + startCap;
    const StrokeVec c = q1 + t1, cr = c + r1, cc = cr + endCap;
    const StrokeVec d = q1 - t1, dr = d - r1, dc = dr + endCap;
    auto tri = [&](StrokeVec x, const StrokeColor& cx, bool tx, StrokeVec y, const StrokeColor& cy,
                   bool ty, StrokeVec z, const StrokeColor& cz, bool tz) {
        PushStrokeVertex(batch, x, cx, tx);
        PushStrokeVertex(batch, y, cy, ty);
        PushStrokeVertex(batch, z, cz, tz);
    };
    tri(a, c0, false, b, c0, false, c, c1, false);
    tri(b, c0, false, c, c1, false, d, c1, false);
    tri(a, c0, false, ar, c0, true, c, c1, false);
    tri(ar, c0, true, c, c1, false, cr, c1, true);
    tri(b, c0, false, br, c0, true, d, c1, false);
    tri(br, c0, true, d, c1, false, dr, c1, true);

    const StrokeVec ends[2] = {p0, p1};
    const StrokeVec caps[2] = {startCap, endCap};
    const StrokeColor* colours[2] = {&c0, &c1};
    for (int e = 0; e < 2; ++e) {
        if (IsZeroVector(caps[e])) {
            continue;
        }
        const StrokeJoinRecord& rec = records[e];
        const StrokeColor& col = *colours[e];
        StrokeBatch strip;
        strip.mode = kStrokeStrip;
        if (rec.jointKind == kCapRound) {
            const StrokeVec o = ends[e];
            const StrokeVec t = rec.coreOffset;
            const double th = rec.coreHalfWidth;
            const double fw = rec.fadeWidth;
            // t and -t are opposite, so either half circle would fit between them. This small
            // step, made to follow the cap's signs, tilts both outwards and so picks the half
            // beyond the end.
            StrokeVec bR = rec.capStep;
            FollowSigns(bR, caps[e]);
            const double step = RoundJoinStep(th, fw);
            const StrokeVec apparent = o + t;
            StrokeArcFromVectors(strip, o, col, col, t + bR, bR - t, step, th, 0, &apparent);
            PushStrokeVertex(strip, o - t, col);
            PushStrokeVertex(strip, o + t, col);
            // Ends the filled half disc so that the fade ring starts as a piece of its own in the
            // same strip.
            JumpStrokeBatch(strip);
            PushStrokeVertex(strip, o + t, col);
            // (th + fw) / th stretches the core offset to the fade's outer edge: 4.5 and 1.08 give
            // a factor of 1.24, hence 5.58.
            PushStrokeVertex(strip, o + t * ((th + fw) / th), col, true);
            StrokeArcFromVectors(strip, o, col, Transparent(col), t + bR, bR - t, step, th, th + fw,
                                 nullptr);
            PushStrokeVertex(strip, o - t, col);
            PushStrokeVertex(strip, o - t * ((th + fw) / th), col, true);
        } else if (e == 0) {
            // Read as a strip, the six vertices give the corner at b, two triangles of front fade
            // and the corner at a. Just a and b lie on the core.
            PushStrokeVertex(strip, br, col, true);
            PushStrokeVertex(strip, bc, col, true);
            PushStrokeVertex(strip, b, col);
            PushStrokeVertex(strip, ac, col, true);
            PushStrokeVertex(strip, a, col);
            PushStrokeVertex(strip, ar, col, true);
        } else {
            PushStrokeVertex(strip, dr, col, true);
            PushStrokeVertex(strip, dc, col, true);
            PushStrokeVertex(strip, d, col);
            PushStrokeVertex(strip, cc, col, true);
            PushStrokeVertex(strip, c, col);
            PushStrokeVertex(strip, cr, col, true);
        }
        AppendStrokeBatch(batch, strip);
    }
}

} // namespace qc::pixel::stroke
