/*
 * Spreads the colours and widths set at single control points over the path's segments, writing a
 * start and an end value into each record that the visible span reaches. BuildSegmentStyles resets
 * the records, runs the shared walk for colours and then calls BuildSegmentWidths, which runs the
 * same walk for widths and needs records that already match the points in number. The walk finds
 * the value in force at point 0, then goes forward record by record, blending towards the next
 * point that sets a value.
 */
#include "objects/polyline/PolylineStyles.h"

#include <algorithm>

namespace qc::polyline {

namespace {

// The walk shared by colours and widths. has(i): point i sets a value; get(i): that value; pen:
// the value where no point sets one; blendAt(a, b, distance, length); store(record, start, end).
template <class Value, class Has, class Get, class Blend, class Store>
void WalkStyles(const StyleInput& in, const PolylineCut& cut, const Value& pen, Has has, Get get,
                Blend blendAt, Store store) {
    const std::size_t n = in.points ? in.points->size() : 0;
    // Both builders index the lengths by record, so a missing or mismatched array stores nothing
    // and the records keep what they held.
    if (n == 0 || !in.lengths || in.lengths->size() != n)
        return;
    const std::vector<double>& length = *in.lengths;
    const auto trackStart = [&](std::size_t i) {
        return in.trackStarts && i < in.trackStarts->size() && (*in.trackStarts)[i];
    };
    // The value at the first point and how far back along the path it was found.
    Value first = pen;
    double back = 0;
    if (has(0)) {
        first = get(0);
    } else if (in.closed || !trackStart(0)) {
        // Going back from point 0 wraps to the end of the list. length[j] runs from point j to the
        // one after it, so it is added before point j is tested.
        for (std::size_t j = n - 1; j >= 1; --j) {
            back += length[j];
            if (has(j)) {
                first = get(j);
                break;
            }
            // Tested after has(j), so a value set on the track start itself still counts. When the
            // search ends here, back keeps the distance walked and the pen value stands at that
            // point.
            if (!in.closed && trackStart(j))
                break;
        }
    }
    struct Next {
        Value value;
        std::size_t index;
        double distance;
    };
    // The next point after `from` that sets a value, and its distance along the path.
    const auto nextFrom = [&](std::size_t from) -> Next {
        if (n == 1)
            return {has(0) ? get(0) : pen, 0, length[0]};
        double d = 0;
        if (!in.closed) {
            for (std::size_t k = from + 1; k < n; ++k) {
                d += length[k - 1];
                if (has(k))
                    return {get(k), k, d};
            }
            return {pen, n - 1, d};
        }
        // Step n comes back to `from` itself, so a lone styled point on a closed path shades
        // towards its own value over one full loop.
        for (std::size_t step = 1; step <= n; ++step) {
            const std::size_t k = (from + step) % n;
            d += length[(k + n - 1) % n];
            if (has(k))
                return {get(k), k, d};
        }
        return {pen, from, d};
    };
    Next next = nextFrom(0);
    double ahead = next.distance;
    // Point 0 may lie between two set values: with one found 10 back and the next 30 ahead, it is
    // blended at 10 of 40.
    const Value start0 = blendAt(first, next.value, back, back + ahead);
    Value current = blendAt(start0, next.value, length[0], ahead);
    store(0, start0, current);
    ahead -= length[0];
    const std::int64_t whole = cut.wholeSegments;
    const std::size_t last =
        in.closed && whole == 0
            ? n - 1
            : std::size_t(std::clamp<std::int64_t>(whole, 0, std::int64_t(n - 1)));
    // Each step blends from the value just reached over the distance still left. With 50 ahead and
    // segments of 10 and 30, a width covers 10/50 and then 30/40 of the rest, which together make
    // 40/50 of the whole change.
    for (std::size_t r = 1; r <= last; ++r) {
        // The set value replaces the blended one, so rounding does not carry on past a styled
        // point. On a closed path a search that wraps gives an index no greater than r, which
        // later records cannot match again.
        if (r == next.index) {
            current = next.value;
            next = nextFrom(r);
            ahead = next.distance;
        }
        const Value start = current;
        current = blendAt(current, next.value, length[r], ahead);
        store(r, start, current);
        ahead -= length[r];
    }
    // An open span that ends inside a segment: the record after the last one styled.
    if (cut.endCut && !in.closed && last + 1 < n) {
        const std::size_t r = last + 1;
        if (r == next.index) {
            current = next.value;
            next = nextFrom(r);
        }
        // A factor of 3 heading for 1, cut at offset 5 of a record 10 long, ends at 2.
        store(r, current, blendAt(current, next.value, cut.endOffset, length[r]));
    }
}

// Components stay in 0 to 255 as doubles, so 0xFFFF0000 becomes 0, 0, 255, 255.
SegmentColour FromWord(std::uint32_t colour, double weight) {
    SegmentColour c;
    c.c[0] = double(colour & 0xFF);
    c.c[1] = double((colour >> 8) & 0xFF);
    c.c[2] = double((colour >> 16) & 0xFF);
    c.c[3] = double(colour >> 24);
    c.weight = weight;
    return c;
}

} // namespace

void BuildSegmentStyles(const StyleInput& in, const PolylineCut& cut,
                        std::vector<PolylineSegmentStyle>& styles) {
    styles.assign(in.points ? in.points->size() : 0, PolylineSegmentStyle{});
    const std::vector<PolylinePointStyle>* points = in.points;
    WalkStyles<SegmentColour>(
        in, cut, FromWord(in.penColour, 1.0), [&](std::size_t i) { return (*points)[i].colourOn; },
        [&](std::size_t i) { return FromWord((*points)[i].colour, (*points)[i].weight); },
        [](const SegmentColour& a, const SegmentColour& b, double distance, double length) {
            return BlendSegmentColorsAt(a, b, distance, length);
        },
        [&](std::size_t r, const SegmentColour& start, const SegmentColour& end) {
            styles[r].start = start;
            styles[r].end = end;
        });
    BuildSegmentWidths(in, cut, styles);
}

void BuildSegmentWidths(const StyleInput& in, const PolylineCut& cut,
                        std::vector<PolylineSegmentStyle>& styles) {
    if (!in.points || styles.size() != in.points->size())
        return;
    const std::vector<PolylinePointStyle>& points = *in.points;
    WalkStyles<double>(
        in, cut, 1.0, [&](std::size_t i) { return points[i].widthOn; },
        [&](std::size_t i) { return points[i].width; },
        [](double a, double b, double distance, double length) {
            return LerpValueAt(a, b, distance, length);
        },
        [&](std::size_t r, double start, double end) {
            styles[r].startWidth = start;
            styles[r].endWidth = end;
        });
}

} // namespace qc::polyline
