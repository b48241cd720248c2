// Track sets: normalising, selection of a point list, default durations, the time reader, the
// point reset, the map projection and the gauge series.
#include "formats/telemetry/TelemetryTrackSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qc::formats {
namespace {

TelemetryPoint Point(double lat, double lon, std::optional<std::uint64_t> time = std::nullopt) {
    TelemetryPoint p;
    p.lat = lat;
    p.lon = lon;
    p.time = time;
    return p;
}

// Covers an axis that varies, one that does not, and one present on a single point.
TEST(TelemetrySegment, NormalisedAndBack) {
    TelemetrySegment s;
    s.points = {Point(47.5, 8.0, 1000), Point(47.5, 8.5, 1400)};
    // Only the first point has an elevation: the range is 400 to 400, and the second point must
    // stay without one instead of gaining a 0.
    s.points[0].ele = 400;
    NormaliseSegment(s);
    ASSERT_TRUE(s.latScale && s.lonScale && s.eleScale && s.timeScale);
    EXPECT_EQ(s.latScale->scale, 1.0);
    EXPECT_EQ(s.points[0].lat, 0.0);
    EXPECT_EQ(s.points[1].lat, 0.0);
    // Both latitudes are 47.5, so the stored value is 0 with scale 1, and 0 / 1 + 47.5 gives the
    // original back.
    EXPECT_EQ(DenormaliseValue(s.points[1].lat, s.latScale), 47.5);
    EXPECT_DOUBLE_EQ(s.points[1].lon, 1.0);
    EXPECT_DOUBLE_EQ(DenormaliseValue(s.points[1].lon, s.lonScale), 8.5);
    EXPECT_EQ(*s.points[1].time, 400u);
    EXPECT_FALSE(s.points[1].ele);
    EXPECT_EQ(DenormaliseValue(1, std::nullopt), 0.0);
    // A zero scale would divide by zero, so it is treated like a missing one.
    EXPECT_EQ(DenormaliseValue(1, AxisScale{3, 0}), 0.0);

    // A single point is its own minimum on each axis: everything becomes 0, its time 5000
    // included, and one point spans no duration.
    TelemetrySegment one;
    one.points = {Point(10, 20, 5000)};
    NormaliseSegment(one);
    EXPECT_EQ(one.points[0].lat, 0.0);
    EXPECT_EQ(*one.points[0].time, 0u);
    EXPECT_FALSE(DefaultDurationOf(&one));
}

// The gaps are in milliseconds: 400 falls below the floor of one second, while 90000 and 1500 are
// simply converted.
TEST(TelemetrySegment, DefaultDurations) {
    // clang-format off
    const struct { std::uint64_t gap; double seconds; } cases[] = {{400, 1.0}, {90000, 90.0}, {1500, 1.5}};
    // clang-format on
    for (const auto& c : cases) {
        TelemetrySegment s;
        s.points = {Point(1, 1, 10000), Point(2, 2, 10000 + c.gap)};
        // Needed before asking for a duration, which depends on the time scale set here.
        NormaliseSegment(s);
        ASSERT_TRUE(DefaultDurationOf(&s)) << c.gap;
        EXPECT_DOUBLE_EQ(*DefaultDurationOf(&s), c.seconds);
    }
    TelemetrySegment untimed;
    untimed.points = {Point(1, 1), Point(2, 2)};
    NormaliseSegment(untimed);
    EXPECT_FALSE(DefaultDurationOf(&untimed));
    EXPECT_FALSE(DefaultDurationOf(nullptr));
}

TEST(TelemetryTrackSet, SelectPointListClampsAndWritesBack) {
    TelemetryTrackSet set;
    set.tracks.resize(2);
    set.tracks[0].segments.resize(1);
    set.tracks[1].segments.resize(3);
    set.tracks[1].segments[2].points = {Point(1, 2)};
    // List index 5 and segment index 9 are both past the end; with two tracks, and three segments
    // in the second, they become 1 and 2.
    GpxSelection s{5, 9, true, 2};
    EXPECT_EQ(SelectPointList(set, s), &set.tracks[1].segments[2]);
    EXPECT_EQ(s.listIndex, 1);
    EXPECT_EQ(s.segmentIndex, 2);

    // With no routes at all the index is put back to 0, not left at 3.
    GpxSelection routes{3, 0, true, 1};
    EXPECT_EQ(SelectPointList(set, routes), nullptr);
    EXPECT_EQ(routes.listIndex, 0);
    // Valid indices do not matter once selected is false.
    GpxSelection off{0, 0, false, 2};
    EXPECT_EQ(SelectPointList(set, off), nullptr);
    GpxSelection waypoints{0, 0, true, 0};
    EXPECT_EQ(SelectPointList(set, waypoints), nullptr); // no waypoints
    // List type -1 names no list by itself; choosing one is left to the caller.
    GpxSelection automatic{0, 0, true, -1};
    EXPECT_EQ(SelectPointList(set, automatic), nullptr);
}

TEST(TelemetryTime, UtcTimestamps) {
    const char* gpx = "%Y-%m-%dT%H:%M:%S";
    EXPECT_EQ(ParseUtcTimestamp("2019-05-03T10:20:30.456Z", gpx), 1556878830456);
    // None of these has a dot fifth from the end, so all give the same whole second. The "+02:00"
    // is ignored, not subtracted.
    for (const char* text :
         {"2019-05-03T10:20:30Z", "2019-05-03T10:20:30.4Z", "2019-05-03T10:20:30+02:00"})
        EXPECT_EQ(ParseUtcTimestamp(text, gpx), 1556878830000) << text;
    // A compact form without separators works too, because the format alone says where each field
    // ends.
    EXPECT_EQ(ParseUtcTimestamp("190101123456.789Z", "%y%m%d%H%M%S"), 1546346096789);
    EXPECT_THROW(ParseUtcTimestamp("2019-05-03T10:20:30.a56Z", gpx), std::invalid_argument);
}

TEST(TelemetryPoint, ResetTwice) {
    TelemetryPoint p = Point(3, 4, 5);
    p.ele = 7;
    p.name = "n";
    p.extras["speed"] = "2";
    p.Reset();
    EXPECT_EQ(p.lat, 0.0);
    EXPECT_FALSE(p.ele || p.time);
    EXPECT_TRUE(p.extras.empty() && p.name.empty());
    // Resetting a point that is already empty must leave it empty.
    p.Reset();
    EXPECT_TRUE(p.extras.empty());
}

TEST(TelemetryProjection, WebMercator) {
    EXPECT_EQ(LonLatToMercator(0, 0), std::make_pair(0.5, 0.5));
    EXPECT_DOUBLE_EQ(LonLatToMercator(180, 0).first, 1.0);
    EXPECT_NEAR(LonLatToMercator(0, 45).second, 0.359725, 1e-6);
    // The tangent at the poles is huge but finite in floating point, so y lands far outside 0..1
    // instead of becoming infinite; callers that need the map square must limit the latitude
    // themselves.
    EXPECT_LT(LonLatToMercator(0, 90).second, -5);
    EXPECT_GT(LonLatToMercator(0, -90).second, 5);
}

TEST(TelemetrySeries, ValuesAndTriples) {
    TelemetrySeries s;
    s.AddValue(0, 1.5, 1);
    s.AddTriple(10, 1, 2, 3);
    // One single value and one triple: two times, but 1 + 3 = 4 values.
    EXPECT_EQ(s.times.size(), 2u);
    EXPECT_EQ(s.values.size(), 4u);
    EXPECT_EQ(s.kinds[1], 3);
    // Set by hand, since AddTriple leaves it alone; Reset must clear it while taking inUse from
    // its argument.
    s.triples = true;
    s.Reset(true);
    EXPECT_TRUE(s.inUse);
    EXPECT_FALSE(s.triples);
    EXPECT_TRUE(s.times.empty() && s.values.empty() && s.kinds.empty());
}

} // namespace
} // namespace qc::formats
