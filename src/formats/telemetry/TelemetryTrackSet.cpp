/*
 * Holds the arithmetic behind telemetry point lists. NormaliseSegment rewrites a segment in place
 * and leaves the scale pairs with which DenormaliseValue recovers the original values.
 * SelectPointList turns a selection into a pointer into the track set, and DefaultDurationOf
 * accepts that pointer, null included, but finds a duration only after normalising has set the
 * time scale. Time texts, the map projection and the gauge series are independent of these steps.
 */
#include "formats/telemetry/TelemetryTrackSet.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace qc::formats {

void TelemetryPoint::Reset() {
    lat = lon = 0;
    ele.reset();
    time.reset();
    name.clear();
    cmt.clear();
    extras.clear();
}

void TelemetryTrackSet::ClearTrackData() {
    waypoints.points.clear();
    routes.clear();
    tracks.clear();
    multiSegment = false;
}

void TelemetryTrackSet::CopyTracksFrom(const TelemetryTrackSet& other) {
    waypoints = other.waypoints;
    routes = other.routes;
    tracks = other.tracks;
    multiSegment = other.multiSegment;
}

// Works in two passes, first the ranges and then the rewrite. Longitudes 8.0 and 8.5 give minimum
// 8.0 and scale 2, and become 0 and 1. Run it once per set of raw points: a second run would
// replace the scales with those of the normalised values, and the originals could not be
// recovered.
void NormaliseSegment(TelemetrySegment& segment) {
    if (segment.points.empty())
        return;
    // Starting bounds far outside any degree value, so the first point replaces both.
    double latMin = 2147483647.0, latMax = -2147483647.0;
    double lonMin = 2147483647.0, lonMax = -2147483647.0;
    std::optional<double> eleMin, eleMax;
    std::optional<std::uint64_t> timeMin, timeMax;
    for (const TelemetryPoint& p : segment.points) {
        latMin = std::min(latMin, p.lat);
        latMax = std::max(latMax, p.lat);
        lonMin = std::min(lonMin, p.lon);
        lonMax = std::max(lonMax, p.lon);
        if (p.ele) {
            // Until a point has an elevation there is no range; the first one found serves as its
            // own minimum and maximum.
            eleMin = std::min(eleMin.value_or(*p.ele), *p.ele);
            eleMax = std::max(eleMax.value_or(*p.ele), *p.ele);
        }
        if (p.time) {
            timeMin = std::min(timeMin.value_or(*p.time), *p.time);
            timeMax = std::max(timeMax.value_or(*p.time), *p.time);
        }
    }
    // An axis on which all points agree would divide by zero; with scale 1 its values become 0 and
    // read back as the minimum.
    auto scaleOf = [](double lo, double hi) { return lo == hi ? 1.0 : 1.0 / (hi - lo); };
    const double latScale = scaleOf(latMin, latMax), lonScale = scaleOf(lonMin, lonMax);
    const double eleScale = eleMin ? scaleOf(*eleMin, *eleMax) : 1.0;
    const double timeScale =
        timeMin ? (*timeMin == *timeMax ? 1.0 : 1.0 / double(*timeMax - *timeMin)) : 1.0;
    for (TelemetryPoint& p : segment.points) {
        p.lat = (p.lat - latMin) * latScale;
        p.lon = (p.lon - lonMin) * lonScale;
        if (p.ele)
            p.ele = (*p.ele - *eleMin) * eleScale;
        // Times stay whole milliseconds and are only shifted: 1000 and 1400 become 0 and 400.
        // Multiplying by the scale, here 1/400, gives the 0..1 position.
        if (p.time)
            p.time = *p.time - *timeMin;
    }
    segment.latScale = AxisScale{latMin, latScale};
    segment.lonScale = AxisScale{lonMin, lonScale};
    // An axis no point has a value for gets no scale here, which DenormaliseValue answers with 0.
    if (eleMin)
        segment.eleScale = AxisScale{*eleMin, eleScale};
    if (timeMin)
        segment.timeScale = AxisScale{double(*timeMin), timeScale};
}

double DenormaliseValue(double value, const std::optional<AxisScale>& scale) {
    if (!scale || scale->scale == 0)
        return 0;
    return value / scale->scale + scale->minimum;
}

const TelemetrySegment* SelectPointList(const TelemetryTrackSet& set, GpxSelection& selection) {
    if (!selection.selected)
        return nullptr;
    switch (selection.listType) {
    case 0:
        return set.waypoints.points.empty() ? nullptr : &set.waypoints;
    case 1:
        // Handled before the clamp, whose upper bound would be -1 for an empty list, below its
        // lower bound.
        if (set.routes.empty()) {
            selection.listIndex = 0;
            return nullptr;
        }
        // Brings the default -1 to 0 and an index past the end to the last entry; the caller's
        // selection is changed as well.
        selection.listIndex = std::clamp(selection.listIndex, 0, int(set.routes.size()) - 1);
        return &set.routes[std::size_t(selection.listIndex)].segment;
    case 2: {
        if (set.tracks.empty()) {
            selection.listIndex = 0;
            return nullptr;
        }
        selection.listIndex = std::clamp(selection.listIndex, 0, int(set.tracks.size()) - 1);
        const TelemetryTrack& track = set.tracks[std::size_t(selection.listIndex)];
        if (track.segments.empty())
            return nullptr;
        selection.segmentIndex =
            std::clamp(selection.segmentIndex, 0, int(track.segments.size()) - 1);
        return &track.segments[std::size_t(selection.segmentIndex)];
    }
    default:
        return nullptr;
    }
}

// Goes by the first and last point in list order, not by the earliest and latest time.
std::optional<double> DefaultDurationOf(const TelemetrySegment* segment) {
    if (!segment || segment->points.size() < 2 || !segment->timeScale)
        return std::nullopt;
    const auto& first = segment->points.front().time;
    const auto& last = segment->points.back().time;
    if (!first || !last || *first == *last)
        return std::nullopt;
    // The times are unsigned, so the smaller is taken from the larger; a list running backwards
    // gives the same length.
    const double ms = *last > *first ? double(*last - *first) : double(*first - *last);
    // A gap of 400 ms would be 0.4 seconds and is raised to 1.
    return std::max(1.0, ms * 0.001);
}

std::int64_t ParseUtcTimestamp(const std::string& text, const char* format) {
    std::string main = text;
    std::string fraction;
    // Matches a dot, three characters and one more at the end, as in ".456Z". A shorter fraction
    // such as ".4Z" does not match and counts as 0 milliseconds.
    if (main.size() >= 5 && main[main.size() - 5] == '.') {
        fraction = main.substr(main.size() - 4, 3);
        main.resize(main.size() - 5);
    }
    // Reading stops at the first mismatch; what was read stays, text after the format is ignored.
    std::tm tm{};
    strptime(main.c_str(), format, &tm);
    const std::int64_t ms = fraction.empty() ? 0 : std::stoll(fraction);
    // timegm reads the fields as UTC whatever the machine's time zone; the widening comes before
    // the multiplication.
    return std::int64_t(timegm(&tm)) * 1000 + ms;
}

std::pair<double, double> LonLatToMercator(double longitude, double latitude) {
    constexpr double kPi = 3.14159265358979323846;
    return {(longitude + 180) / 360, (1 - std::asinh(std::tan(latitude * kPi / 180)) / kPi) * 0.5};
}

void TelemetrySeries::Reset(bool use) {
    times.clear();
    kinds.clear();
    values.clear();
    inUse = use;
    triples = false;
}

void TelemetrySeries::AddValue(double time, double value, std::uint8_t kind) {
    times.push_back(time);
    values.push_back(value);
    kinds.push_back(kind);
}

// One time and one kind but three values, so a reader has to step through values by three. The
// triples flag is not set here; that is left to the series' owner.
void TelemetrySeries::AddTriple(double time, double x, double y, double z) {
    times.push_back(time);
    kinds.push_back(3);
    values.insert(values.end(), {x, y, z});
}

} // namespace qc::formats
