#include "objects/polyline/PolylineStyles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qc::polyline {
namespace {

constexpr std::uint32_t kRed = 0xFF0000FF, kBlue = 0xFFFF0000;

PolylinePointStyle Colour(std::uint32_t c, double weight = 1) {
    PolylinePointStyle s;
    s.colourOn = true;
    s.colour = c;
    s.weight = weight;
    return s;
}
PolylinePointStyle Width(double w) {
    PolylinePointStyle s;
    s.widthOn = true;
    s.width = w;
    return s;
}

struct Path {
    std::vector<PolylinePointStyle> points;
    std::vector<double> lengths;
    std::vector<bool> trackStarts;
    bool closed = false;
    std::vector<PolylineSegmentStyle> Build(const PolylineCut& cut) const {
        std::vector<PolylineSegmentStyle> styles;
        BuildSegmentStyles({&points, &lengths, &trackStarts, closed, kRed}, cut, styles);
        return styles;
    }
};

PolylineCut Whole(std::int64_t segments) {
    PolylineCut cut;
    cut.wholeSegments = segments;
    return cut;
}

// Red share of a colour end: 1 for the pen red, 0 for blue.
double RedShare(const SegmentColour& c) {
    return c.c[0] / 255.0;
}

TEST(PolylineStyles, ColourOnTheLastOfFivePointsShadesEverySegmentByDistance) {
    Path p;
    p.points = {{}, {}, {}, {}, Colour(kBlue)};
    p.lengths = {10, 30, 10, 10, 0};
    p.trackStarts = {true, false, false, false, false};
    const auto s = p.Build(Whole(4));
    ASSERT_EQ(s.size(), 5u);
    EXPECT_DOUBLE_EQ(RedShare(s[0].start), 1.0); // the pen colour at the start
    // Each end lies nearer blue, by the share of the remaining distance covered (weights 1).
    EXPECT_NEAR(RedShare(s[0].end), 1 - 10.0 / 60, 1e-12);
    EXPECT_NEAR(RedShare(s[1].end), RedShare(s[0].end) * (1 - 30.0 / 50), 1e-12);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(s[i].start.c[0], s[i - 1].end.c[0]) << i;
    EXPECT_DOUBLE_EQ(RedShare(s[3].end), 0.0);
    EXPECT_DOUBLE_EQ(s[3].end.c[2], 255.0);
    EXPECT_DOUBLE_EQ(s[4].start.c[2], 255.0); // the coloured point's own record
    // Widths stay the pen's where no point sets one.
    for (const PolylineSegmentStyle& r : s)
        EXPECT_EQ(r.startWidth + r.endWidth, 2.0);
}

TEST(PolylineStyles, SearchesAndWrapping) {
    struct Case {
        const char* name;
        Path path;
        PolylineCut cut;
        double start0;  // red share at the start of record 0
        double lastEnd; // red share at the end of the last record styled
        std::size_t last;
    };
    Path closed;
    closed.points = {Colour(kRed), {}, Colour(kBlue), {}};
    closed.lengths = {10, 10, 10, 10};
    closed.trackStarts = {true, false, false, false};
    closed.closed = true;
    // A closed path whose first point sets nothing looks back to the last coloured point.
    Path back = closed;
    back.points = {{}, {}, {}, Colour(kBlue)};
    // An open path: the search back stops at a track start, so the first point takes the pen.
    Path open = back;
    open.closed = false;
    open.lengths = {10, 10, 10, 0};
    open.trackStarts = {false, false, true, false};
    open.points = {{}, Colour(kBlue), {}, {}};
    Path openBack = open;
    openBack.points = {{}, {}, {}, Colour(kBlue)};
    openBack.trackStarts = {false, false, false, false};
    openBack.lengths = {10, 10, 10, 10};
    for (const Case& c : {
             // Red to blue and round again to red: every record styled, the last ends red.
             Case{"closed", closed, Whole(4), 1.0, 1.0, 3},
             // Whole segments 0 on a closed path still styles every record.
             Case{"closed-zero", closed, Whole(0), 1.0, 1.0, 3},
             // Blue found 10 back: the start lies blue; ahead blue again after a full loop.
             Case{"closed-back", back, Whole(4), 0.0, 0.0, 3},
             // Nothing found back before the track start: the pen colour, at the distance
             // walked back (10) against the 10 ahead.
             Case{"open-track-start", open, Whole(3), 0.5, 0.0, 0},
             // No track start on the way back: the last point's blue reaches the first one,
             // 10 back and 30 ahead.
             Case{"open-back", openBack, Whole(3), 0.0, 0.0, 2},
         }) {
        const auto s = c.path.Build(c.cut);
        ASSERT_EQ(s.size(), c.path.points.size()) << c.name;
        EXPECT_NEAR(RedShare(s[0].start), c.start0, 1e-12) << c.name;
        EXPECT_NEAR(RedShare(s[c.last].end), c.lastEnd, 1e-12) << c.name;
    }
    // The middle of the closed loop is blue.
    EXPECT_NEAR(RedShare(closed.Build(Whole(4))[1].end), 0.0, 1e-12);
}

TEST(PolylineStyles, WidthFactorsAndAnOpenEndCut) {
    Path p;
    p.points = {{}, {}, Width(3), {}};
    p.lengths = {10, 10, 10, 0};
    p.trackStarts = {true, false, false, false};
    PolylineCut cut = Whole(1);
    cut.endCut = true;
    cut.endOffset = 5;
    const auto s = p.Build(cut);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_DOUBLE_EQ(s[0].startWidth, 1.0);
    EXPECT_DOUBLE_EQ(s[0].endWidth, 2.0);
    EXPECT_DOUBLE_EQ(s[1].endWidth, 3.0);
    // The record after the last whole one is the width point's own: from 3 towards the pen's 1,
    // at the cut's share of it.
    EXPECT_DOUBLE_EQ(s[2].startWidth, 3.0);
    EXPECT_DOUBLE_EQ(s[2].endWidth, 3.0 + (1.0 - 3.0) * 0.5);
    // Records past the span keep their defaults.
    EXPECT_DOUBLE_EQ(s[3].startWidth, 1.0);
    // Mismatched input builds nothing.
    Path bad = p;
    bad.lengths.pop_back();
    const auto none = bad.Build(Whole(3));
    EXPECT_TRUE(std::all_of(none.begin(), none.end(),
                            [](const PolylineSegmentStyle& r) { return r.start.weight == 0; }));
}

} // namespace
} // namespace qc::polyline
