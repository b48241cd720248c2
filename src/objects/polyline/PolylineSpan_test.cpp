/*
 * Runs measuring, cutting and emitting as one chain and checks where the visible part begins and
 * ends. Show does the caller's share of the work, rotating the records and flattened lists to
 * match the span before emitting. The tests use straight-sided paths with round lengths, so the
 * expected points can be worked out by hand.
 */
#include "objects/polyline/PolylineSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace qc::polyline;

// All three points coincide, which keeps the segments between corners straight.
MeasureNode Corner(double x, double y) {
    return {{x, y}, {x, y}, {x, y}};
}

// The two points stay at their defaults when the span is empty or whole, because Show returns
// before emitting anything.
struct Shown {
    bool empty = false;
    bool whole = false;
    Point first;
    Point last;
};

// Measures, cuts and emits the path at scale 1 with the records rotated as the span asks.
Shown Show(const std::vector<MeasureNode>& nodes, const SpanSettings& settings) {
    MeasureOptions options;
    options.closed = settings.closed;
    MeasuredPath path = MeasureSegments(nodes, options);
    VisibleSpan span = ComputeVisibleSpan(path.lengths, path.total, settings);
    Shown shown;
    shown.empty = span.empty;
    shown.whole = span.whole;
    if (span.empty || span.whole) {
        return shown;
    }
    std::vector<Point> records;
    for (const MeasureNode& n : nodes) {
        records.push_back(n.position);
    }
    // Both lists must turn by the same amount as the lengths, or the cut's segment 0 would name a
    // different side.
    std::rotate(records.begin(), records.begin() + std::ptrdiff_t(span.rotation), records.end());
    std::rotate(path.flattened.begin(), path.flattened.begin() + std::ptrdiff_t(span.rotation),
                path.flattened.end());
    const std::vector<StrokePoint> out = EmitVisiblePath(span.cut, records, path.flattened, 1, {});
    EXPECT_GE(out.size(), 2u);
    // EXPECT_GE does not end the function, so this guard keeps front() and back() off an empty
    // list.
    if (out.size() < 2) {
        return shown;
    }
    // The visible part has to be one unbroken stroke: a single move, then lines, even where it
    // crosses the seam of a closed path.
    EXPECT_EQ(out.front().kind, 1);
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i].kind, 2);
    }
    shown.first = {out.front().x, out.front().y};
    shown.last = {out.back().x, out.back().y};
    return shown;
}

// The line measures 300 and the square 400, so 10 % is 30 on the first and 40 on the second.
TEST(PolylineSpan, StartLengthAndDirection) {
    const std::vector<MeasureNode> line = {Corner(0, 0), Corner(100, 0), Corner(200, 0),
                                           Corner(300, 0)};
    const std::vector<MeasureNode> square = {Corner(0, 0), Corner(100, 0), Corner(100, 100),
                                             Corner(0, 100)};
    struct Case {
        const char* name;
        bool closed;
        double start;
        double length;
        int direction;
        bool whole;
        Point first;
        Point last;
    };
    // Rows marked whole leave their points blank since these are not compared. As a worked row,
    // "closed, over the seam" starts at 360, which is 60 down the last side at (0, 40), and runs
    // 80 to end at (40, 0).
    const Case cases[] = {
        {"open, whole", false, 0, 100, 1, true, {}, {}},
        {"open, 10 % over 50 %", false, 10, 50, 1, false, {30, 0}, {180, 0}},
        {"open, back 30 % from 20 %", false, 20, -30, 1, false, {0, 0}, {60, 0}},
        {"open, backwards 10 % over 50 %", false, 10, 50, -1, false, {120, 0}, {270, 0}},
        {"open, to the end", false, 50, 100, 1, false, {150, 0}, {300, 0}},
        {"closed, whole", true, 0, 100, 1, true, {}, {}},
        {"closed, start 100 is 0", true, 100, 100, 1, true, {}, {}},
        {"closed, wraps back", true, 20, -30, 1, false, {0, 40}, {80, 0}},
        {"closed, middle half", true, 25, 50, 1, false, {100, 0}, {0, 100}},
        {"closed, over the seam", true, 90, 20, 1, false, {0, 40}, {40, 0}},
        {"closed, inside one side", true, 2.5, 5, 1, false, {10, 0}, {30, 0}},
        {"closed, backwards 40 % from 0", true, 0, 40, -1, false, {60, 100}, {0, 0}},
    };
    for (const Case& c : cases) {
        SpanSettings s;
        s.closed = c.closed;
        s.start = c.start;
        s.length = c.length;
        s.direction = c.direction;
        const Shown shown = Show(c.closed ? square : line, s);
        EXPECT_FALSE(shown.empty) << c.name;
        EXPECT_EQ(shown.whole, c.whole) << c.name;
        if (!c.whole) {
            EXPECT_NEAR(shown.first.x, c.first.x, 1e-6) << c.name;
            EXPECT_NEAR(shown.first.y, c.first.y, 1e-6) << c.name;
            EXPECT_NEAR(shown.last.x, c.last.x, 1e-6) << c.name;
            EXPECT_NEAR(shown.last.y, c.last.y, 1e-6) << c.name;
        }
    }
}

TEST(PolylineSpan, NothingToShow) {
    const std::vector<MeasureNode> line = {Corner(0, 0), Corner(100, 0)};
    // Zero and 1e-9 fall below the tolerance of 1e-7, while the NaN is caught by the finite check
    // before any comparison relies on it.
    for (double length : {0.0, 1e-9, std::numeric_limits<double>::quiet_NaN()}) {
        SpanSettings s;
        s.length = length;
        EXPECT_TRUE(Show(line, s).empty) << length;
    }
    // A single record has no segment to show, whatever the settings.
    EXPECT_TRUE(Show({Corner(0, 0)}, {}).empty);
    // The whole-path flag ignores the span.
    SpanSettings overlay;
    // A length of 10 would normally cut the line, so a whole result shows that the flag took
    // precedence.
    overlay.length = 10;
    overlay.wholePath = true;
    EXPECT_TRUE(Show(line, overlay).whole);
}

// The segments measure 50, 0 and 50. The span runs from 25 to 75, so the walk passes the empty
// segment and ends 25 into the third.
TEST(PolylineSpan, ZeroLengthSegmentInsideTheSpan) {
    const std::vector<MeasureNode> stutter = {Corner(0, 0), Corner(50, 0), Corner(50, 0),
                                              Corner(100, 0)};
    SpanSettings s;
    s.start = 25;
    s.length = 50;
    const Shown shown = Show(stutter, s);
    EXPECT_NEAR(shown.first.x, 25, 1e-6);
    EXPECT_NEAR(shown.last.x, 75, 1e-6);
    // A division by the zero-length step would show up here as a value that is not finite.
    EXPECT_TRUE(std::isfinite(shown.last.y));
}

} // namespace
