// GPX documents read into track sets and written back.
#include "formats/telemetry/GpxDocument.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qc::formats {
namespace {

std::string Doc(const std::string& gpxAttributes, const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<gpx " + gpxAttributes + ">" + body + "</gpx>";
}
const std::string kNs = "xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"Test\"";

// Each oddity feeds a check: an elevation that is no number, a time with a fraction, velocity
// given twice, a point without lat, a second segment with a single point, and an empty segment
// that must vanish.
const std::string kTrack = R"(<trk><name>Ride</name><trkseg>
  <trkpt lat="47.1" lon="8.2"><ele>410.5</ele><time>2020-01-01T10:00:00Z</time></trkpt>
  <trkpt lat="47.2" lon="8.3"><ele>abc</ele><time>2020-01-01T10:01:30.250Z</time>
    <speed>3.5</speed><velocity>1</velocity><velocity>2</velocity></trkpt>
  <trkpt lon="8.3"/>
</trkseg><trkseg><trkpt lat="1" lon="2"/></trkseg><trkseg/></trk>)";

TEST(GpxDocument, NamespacedAndPlainReadTheSame) {
    // The second round has no xmlns. Track names are not compared, because ReadListProperties
    // fills them only for documents in the namespace.
    for (const std::string& attributes : {kNs, std::string("creator=\"Test\"")}) {
        TelemetryTrackSet set;
        ASSERT_TRUE(ParseGPX(Doc(attributes, kTrack), set));
        ASSERT_EQ(set.tracks.size(), 1u) << attributes;
        ASSERT_EQ(set.tracks[0].segments.size(), 2u);
        const TelemetrySegment& s = set.tracks[0].segments[0];
        ASSERT_EQ(s.points.size(), 2u); // the point without "lat" is skipped
        EXPECT_DOUBLE_EQ(DenormaliseValue(s.points[1].lat, s.latScale), 47.2);
        EXPECT_DOUBLE_EQ(DenormaliseValue(*s.points[0].ele, s.eleScale), 410.5);
        EXPECT_DOUBLE_EQ(DenormaliseValue(*s.points[1].ele, s.eleScale), 0.0); // "abc"
        // Times are kept relative to the segment's first: 10:01:30.250 less 10:00:00 is 90.25
        // seconds. The minimum below is that first time in milliseconds since 1970.
        EXPECT_EQ(*s.points[1].time, 90250u);
        EXPECT_EQ(s.timeScale->minimum, 1577872800000.0);
        EXPECT_EQ(s.points[1].extras.at("speed"), "3.5");
        EXPECT_EQ(s.points[1].extras.at("velocity"), "1");
        EXPECT_EQ(set.dataFlags, kTelemetryHasElevation | kTelemetryHasVelocity);
        EXPECT_TRUE(set.multiSegment);
        EXPECT_EQ(set.creator, "Test");
    }
}

TEST(GpxDocument, OtherNamespacesReadEmpty) {
    TelemetryTrackSet set;
    // Well-formed XML is a success even when nothing matches: the trk inherits the GPX 1.0
    // namespace, while the reader looks for elements without one.
    EXPECT_TRUE(ParseGPX(Doc("xmlns=\"http://www.topografix.com/GPX/1/0\"", kTrack), set));
    EXPECT_TRUE(set.tracks.empty());
    EXPECT_FALSE(ParseGPX("<gpx><trk>", set));
    EXPECT_FALSE(ParseGPX("", set));
    // Entities of a DOCTYPE are not expanded.
    const std::string entities = "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaa\">"
                                 "<!ENTITY b \"&a;&a;&a;&a;\">]><gpx><wpt lat=\"1\" lon=\"2\">"
                                 "<name>&b;</name></wpt></gpx>";
    TelemetryTrackSet e;
    ASSERT_TRUE(ParseGPX(entities, e));
    ASSERT_EQ(e.waypoints.points.size(), 1u);
    // The point is still read, but the reference in its name has not been replaced by the entity's
    // text.
    EXPECT_EQ(e.waypoints.points[0].name.find("aaaa"), std::string::npos);
    TelemetryTrackSet bad;
    EXPECT_THROW(ParseGPX(Doc(kNs, "<wpt lat=\"1\" lon=\"2\"><time>2020-01-01T10:00:00.a56Z</time>"
                                   "</wpt>"),
                          bad),
                 std::invalid_argument);
}

TEST(GpxDocument, RoutesMetadataAndExtensions) {
    const std::string body = R"(<metadata><name>Day</name>
  <author><name>Ann</name></author>
  <link href="http://example.org/a"><text>Site</text></link>
  <time>2021-06-01T08:00:00Z</time></metadata>
<rte><name>Loop</name><cmt>nice</cmt><number>7</number>
  <rtept lat="1" lon="2"/><rtept lat="1.5" lon="2.5"/></rte>
<rte><name>Empty</name></rte>
<wpt lat="3" lon="4"><extensions><speed>1.5</speed><course>90</course></extensions></wpt>)";
    TelemetryTrackSet set;
    ASSERT_TRUE(ParseGPX(Doc(kNs, body), set));
    EXPECT_EQ(set.name, "Day");
    EXPECT_EQ(set.author, "Ann");
    EXPECT_EQ(set.link, "http://example.org/a Site");
    EXPECT_EQ(set.metadataTime, 1622534400000u);
    EXPECT_TRUE(set.hasMetadata);
    ASSERT_EQ(set.routes.size(), 1u);
    EXPECT_EQ(set.routes[0].name, "Loop");
    // cmt and number each hold one text node, keyed #text, so their texts are joined in document
    // order.
    EXPECT_EQ(set.routes[0].extras.at("#text"), "nice, 7");
    ASSERT_EQ(set.waypoints.points.size(), 1u);
    // The texts 1.5 and 90 run together without a separator, as TextOf adds none.
    EXPECT_EQ(set.waypoints.points[0].extras.at("extensions"), "1.590");
}

// The reader's walks recursed once per level and overflowed the stack at 100,000 levels: a
// document nested deeper than any GPX is refused, one at the limit still reads.
TEST(GpxDocument, NestingPastTheLimitIsRefused) {
    const auto nested = [](int levels) {
        // gpx, wpt and extensions are levels 1 to 3, the elements inside the rest.
        std::string open, close;
        // Starting at 3 accounts for the outer levels: for 32 levels 29 inner elements are added.
        // The x inside is text and does not count as a level.
        for (int i = 3; i < levels; ++i)
            open += "<e>", close += "</e>";
        return Doc(kNs, "<wpt lat=\"1\" lon=\"2\"><extensions>" + open + "x" + close +
                            "</extensions></wpt>");
    };
    TelemetryTrackSet set;
    EXPECT_FALSE(ParseGPX(nested(100000), set));
    EXPECT_FALSE(ParseGPX(nested(kMaxGpxDepth + 1), set));
    // The set can be used again because the two refused documents added no points to it, so
    // exactly one waypoint is expected.
    ASSERT_TRUE(ParseGPX(nested(kMaxGpxDepth), set));
    EXPECT_EQ(set.waypoints.points.size(), 1u);
}

// Ten million points passed 4 GB: the set keeps the first kMaxTelemetryPoints, whichever lists
// they stand in.
TEST(GpxDocument, PointsPastTheCapAreDropped) {
    std::string points;
    points.reserve((kMaxTelemetryPoints + 10) * 26);
    // The waypoint takes one place and the first segment kMaxTelemetryPoints - 2, which leaves a
    // single place for the second segment. The cap is thus reached in the middle of a list, after
    // counting across two kinds of list.
    for (std::size_t i = 0; i < kMaxTelemetryPoints - 2; ++i)
        points += "<trkpt lat=\"1\" lon=\"2\"/>";
    TelemetryTrackSet set;
    ASSERT_TRUE(ParseGPX(Doc(kNs, "<wpt lat=\"5\" lon=\"6\"/><trk><trkseg>" + points +
                                      "</trkseg><trkseg>" + points + "</trkseg></trk>"),
                         set));
    EXPECT_EQ(set.waypoints.points.size(), 1u);
    ASSERT_EQ(set.tracks.size(), 1u);
    ASSERT_EQ(set.tracks[0].segments.size(), 2u);
    EXPECT_EQ(set.tracks[0].segments[0].points.size(), kMaxTelemetryPoints - 2);
    EXPECT_EQ(set.tracks[0].segments[1].points.size(), 1u);
}

TEST(GpxDocument, WrittenTracksReadBack) {
    TelemetryTrackSet set;
    ASSERT_TRUE(ParseGPX(Doc(kNs, kTrack), set));
    // The track text has no metadata element, so name and time are set by hand; the writer puts
    // them out only when hasMetadata is true.
    set.name = "Day";
    set.metadataTime = 1622534400000;
    set.hasMetadata = true;
    const std::string text = GpxDocumentText(set);
    EXPECT_NE(text.find("<time>2021-06-01T08:00:00Z</time>"), std::string::npos) << text;
    // The coordinates were normalised and scaled back, and must still print as the short text they
    // were read from.
    EXPECT_NE(text.find("<trkpt lat=\"47.1\" lon=\"8.2\">"), std::string::npos) << text;
    EXPECT_EQ(text.find("<time>2020"), std::string::npos); // point times are not written
    TelemetryTrackSet back;
    ASSERT_TRUE(ParseGPX(text, back));
    ASSERT_EQ(back.tracks.size(), 1u);
    const TelemetrySegment& a = set.tracks[0].segments[0];
    const TelemetrySegment& b = back.tracks[0].segments[0];
    ASSERT_EQ(b.points.size(), a.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        // Each set has its own scales, so the stored values are turned back into degrees before
        // they are compared.
        EXPECT_DOUBLE_EQ(DenormaliseValue(b.points[i].lat, b.latScale),
                         DenormaliseValue(a.points[i].lat, a.latScale));
        EXPECT_FALSE(b.points[i].time);
    }
    // A set with nothing in it has no metadata flag and no creator, and neither may appear as an
    // empty element or attribute.
    TelemetryTrackSet plain;
    EXPECT_EQ(GpxDocumentText(plain).find("metadata"), std::string::npos);
    EXPECT_EQ(GpxDocumentText(plain).find("creator"), std::string::npos);
}

} // namespace
} // namespace qc::formats
