#pragma once
// The track set of a telemetry resource: GPX waypoints, routes and tracks of segments (or the one
// track of a camera path), with the document's metadata. Segments are stored normalised: each axis
// 0..1 with a (minimum, scale) pair, read back with DenormaliseValue; times become milliseconds
// from the segment's earliest point. Also the time text reader of the readers, the value series
// of a telemetry gauge, and the Web Mercator projection of the GPS track object.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

namespace qc::formats {

// Most points one track set keeps (all lists together), whatever a GPX document or a camera's
// stream holds: a day at ten points a second. Readers drop the points past it.
constexpr std::size_t kMaxTelemetryPoints = std::size_t(1) << 20;

struct TelemetryPoint {
    double lat = 0;
    double lon = 0;
    std::optional<double> ele;
    std::optional<std::uint64_t> time;
    std::string name;
    std::string cmt;
    std::map<std::string, std::string> extras; // the first value stored for a key stays

    // The empty point: 0, 0, no elevation or time, no texts, no extras.
    void Reset();
};

// A normalised value v stands for v / scale + minimum.
struct AxisScale {
    double minimum = 0;
    double scale = 1;
};

struct TelemetrySegment {
    std::vector<TelemetryPoint> points;
    std::optional<AxisScale> latScale, lonScale, eleScale, timeScale;
};

struct TelemetryRoute {
    TelemetrySegment segment;
    std::string name, desc;
    std::map<std::string, std::string> extras;
};

struct TelemetryTrack {
    boost::container::small_vector<TelemetrySegment, 1> segments;
    std::string name, desc;
    std::map<std::string, std::string> extras;
};

enum TelemetryDataFlags : std::uint16_t {
    kTelemetryHasElevation = 1,
    kTelemetryHasVelocity = 2,
};

struct TelemetryTrackSet {
    TelemetrySegment waypoints;
    boost::container::small_vector<TelemetryRoute, 1> routes;
    boost::container::small_vector<TelemetryTrack, 1> tracks;
    bool multiSegment = false;
    bool hasMetadata = false;
    std::string creator, name, author, desc, copyright, link;
    std::uint64_t metadataTime = 0;
    std::uint16_t dataFlags = 0;

    // Empties waypoints, routes and tracks; metadata, flags and the waypoints' scales stay.
    void ClearTrackData();
    // Copies what a copy of the resource keeps: points, routes, tracks and multiSegment (not the
    // metadata or the data flags).
    void CopyTracksFrom(const TelemetryTrackSet& other);
};

// Which point list of a GPX document is shown: a list type (-1 automatic, 0 waypoints, 1 routes,
// 2 tracks), its entry and segment.
struct GpxSelection {
    std::int32_t listIndex = -1;
    std::int32_t segmentIndex = -1;
    bool selected = true;
    std::int32_t listType = -1;
};

void NormaliseSegment(TelemetrySegment& segment);
// value / scale + minimum, or 0 without a usable scale.
double DenormaliseValue(double value, const std::optional<AxisScale>& scale);
// The segment the selection names (clamping the indices it uses and writing them back), or null.
const TelemetrySegment* SelectPointList(const TelemetryTrackSet& set, GpxSelection& selection);
// Seconds between the first and last point of a timed segment of two or more points (at least 1),
// or none.
std::optional<double> DefaultDurationOf(const TelemetrySegment* segment);

// A UTC time text read with a strftime-style format ("%Y-%m-%dT%H:%M:%S" for GPX): a three-digit
// fraction before one trailing character is the milliseconds; other zone suffixes are ignored.
// Throws std::invalid_argument when the fraction does not begin with a number.
std::int64_t ParseUtcTimestamp(const std::string& text, const char* format);

// Web Mercator: x 0..1 from 180° west, y 0 at the northern edge, 0.5 on the equator.
std::pair<double, double> LonLatToMercator(double longitude, double latitude);

// The value series of a telemetry gauge: times, kinds and values (three per time for triples).
struct TelemetrySeries {
    std::vector<double> times;
    std::vector<std::uint8_t> kinds;
    std::vector<double> values;
    bool inUse = false;
    bool triples = false;

    void Reset(bool use);
    void AddValue(double time, double value, std::uint8_t kind);
    void AddTriple(double time, double x, double y, double z);
};

} // namespace qc::formats
