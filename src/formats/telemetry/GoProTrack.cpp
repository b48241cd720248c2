/*
 * Turns the GPS payloads of a GPMF byte stream into timed points. Elements arrive in stream order:
 * fix, precision and UTC stamp elements update the state of a Reader, and the GPS samples after
 * them are judged against that state. Accepted points and their sample indexes are kept in two
 * parallel vectors. After the walk, ends placed by the user are put in, then the indexes become
 * times by way of the time base and the milliseconds per sample. The caller's parameters and track
 * are written last, after the one check that can fail.
 */
#include "formats/telemetry/GoProTrack.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include "formats/telemetry/GpmfWalk.h"
#include "formats/telemetry/TelemetryTrackSet.h"

namespace qc::formats {

std::optional<std::uint64_t> ParseGpsUtc(const std::string& text) {
    int digits[12];
    if (text.size() < 12)
        return std::nullopt;
    for (int i = 0; i < 12; ++i) {
        if (text[std::size_t(i)] < '0' || text[std::size_t(i)] > '9')
            return std::nullopt;
        digits[i] = text[std::size_t(i)] - '0';
    }
    auto two = [&](int i) { return digits[i] * 10 + digits[i + 1]; };
    std::tm tm{};
    // Two-digit years count from 2000: "190101123456.789" gives tm_year 119 and in the end
    // 1546346096000 + 789.
    tm.tm_year = 100 + two(0);
    tm.tm_mon = two(2) - 1;
    tm.tm_mday = two(4);
    tm.tm_hour = two(6);
    tm.tm_min = two(8);
    tm.tm_sec = two(10);
    // timegm takes the fields as UTC whatever the local zone, and normalises those out of range:
    // month 13 becomes January of the next year, not an error.
    const std::time_t seconds = timegm(&tm);
    if (seconds < 0)
        return std::nullopt;
    std::uint64_t ms = 0;
    if (text.size() > 12 && text[12] == '.') {
        // The weights 100, 10 and 1 keep short fractions right: ".7" gives 700 ms. Digits after
        // the third are not read.
        int scale = 100;
        for (std::size_t i = 13; i < text.size() && i < 16 && std::isdigit(text[i]); ++i) {
            ms += std::uint64_t(text[i] - '0') * std::uint64_t(scale);
            scale /= 10;
        }
    }
    return std::uint64_t(seconds) * 1000 + ms;
}

namespace {

// State carried from element to element and from sample to sample. points and indexes must grow
// and shrink together, as times are later computed from one and stored in the other.
struct Reader {
    Reader(GoProParams& p, bool bad) : params(p), addBad(bad) {}
    GoProParams& params;
    bool addBad;
    // -1 stands for unknown in both this and precision, with opposite effects: an unknown fix
    // fails the quality test, while an unknown precision is below any positive limit and passes.
    int fix = -1;
    double precision = -1.0;
    std::optional<std::uint64_t> timeBase;
    bool slow = false;
    std::vector<GoProPoint> points;
    std::vector<std::uint32_t> indexes; // the sample index of each point
    bool haveLast = false;
    std::uint32_t lastIndex = 0;
    double lastLat = 0, lastLon = 0;
    // Bad samples since the last accepted point, and those counted just before it. Both above zero
    // mean that the point stands alone between bad stretches.
    std::uint32_t badSince = 0, badBefore = 0;
    std::uint32_t gpsCount = 0;
    // Metres per degree at the latitude of the first accepted point.
    double perLat = 0, perLon = 0;
    std::size_t dropped = 0; // good samples past kMaxTelemetryPoints

    void Sample(std::uint32_t k, const double* v, bool gps9) {
        // GPS9 samples carry their own precision and fix, which replace what GPSP and GPSF
        // elements set.
        if (gps9) {
            fix = GpmfWhole(v[8]);
            precision = v[7];
        }
        if (precision >= 0)
            params.precisionSeen = true;
        const bool good =
            addBad || (fix > 0 && (!params.only3dFix || fix > 2) && precision < params.maxDop);
        if (!good) {
            ++badSince;
            // The held point's index moves on over rejected samples, so its time becomes that of
            // the last sample it stands for. lastIndex stays put, so sample gaps are still
            // measured from the accepted sample.
            if (params.keepPosition && !indexes.empty())
                indexes.back() = k;
            return;
        }
        bool tested = true;
        // Drops a lone point between bad samples. For bad, A, bad, B: A was stored with badBefore
        // 1, badSince is 1 when B arrives, so A is removed and B takes over both counts as its
        // badBefore of 2. The distance test is skipped for B, because the last position is still
        // that of A.
        if (params.filterJitter && badBefore > 0 && badSince > 0 && !points.empty()) {
            // If the dropped point was the only one, the references go too, so this sample is
            // treated as the first and a GPS9 stamp of its own can set the time base.
            if (points.size() == 1) {
                haveLast = false;
                slow = false;
                timeBase.reset();
            }
            points.pop_back();
            indexes.pop_back();
            badSince += badBefore;
            badBefore = 0;
            tested = false;
        }
        if (!haveLast) {
            // Series for the length of a degree; at latitude 51.5 it gives about 111258 m north to
            // south and 69182 m east to west. Computing it once is enough for the short distances
            // compared below.
            const double phi = v[0] * M_PI / 180.0;
            perLat = 111132.954 - 559.822 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
            perLon = 111132.954 * std::cos(phi);
        } else if (tested) {
            const std::uint32_t gap = k - lastIndex;
            // From maxSampleGap on, a sample is taken without any distance, speed or spacing test,
            // so a camera standing still still yields a point now and then.
            if (gap < std::uint32_t(params.maxSampleGap)) {
                const double dy = std::fabs(lastLat - v[0]) * perLat;
                const double dx = std::fabs(lastLon - v[1]) * perLon;
                // Distances are compared squared, which saves the root. The speed test needs two
                // slow samples in a row, the last accepted one and this one, so the first slow
                // sample after movement is kept.
                if (dy * dy + dx * dx < params.minDistance2 || (v[3] < params.minSpeed && slow)) {
                    if (params.keepPosition && !indexes.empty())
                        indexes.back() = k;
                    return;
                }
                if (gap < std::uint32_t(params.minSampleGap))
                    return;
            }
        }
        badBefore = badSince;
        badSince = 0;
        // Days since 2000 and seconds of the day; a stamp outside any calendar gives no time.
        if (gps9 && !timeBase && v[5] >= 0 && v[5] < 1e7 && v[6] >= 0 && v[6] < 1e6)
            timeBase = (std::uint64_t(v[5]) + 10957) * 86400000ull + std::uint64_t(v[6] * 1000);
        slow = v[3] < params.minSpeed;
        if (points.size() == kMaxTelemetryPoints) {
            ++dropped;
            return;
        }
        points.push_back({v[0], v[1], v[2], 0, v[3], v[4]});
        indexes.push_back(k);
        haveLast = true;
        lastIndex = k;
        lastLat = v[0];
        lastLon = v[1];
    }
};

} // namespace

bool ParseGoProTrack(const std::uint8_t* bytes, std::size_t length, std::optional<double> duration,
                     bool addBad, GoProParams& params, std::optional<double>& coeffs,
                     GoProTrack& track, const GoProPointOverrides& overrides) {
    CGpmfWalk walk;
    if (!walk.Init(bytes, length))
        return false;
    // Work goes on in a copy, so the caller's values survive until the read is complete.
    GoProParams found = params;
    found.precisionSeen = false;
    Reader r{found, addBad};
    std::vector<double> values;
    while (walk.Next()) {
        const std::uint32_t key = walk.Key();
        if (key == GpmfKey("GPSF")) {
            r.fix = walk.Samples() && walk.ScaledValues(0, 1, values) && !values.empty()
                        ? GpmfWhole(values[0])
                        : -1;
        } else if (key == GpmfKey("GPSP")) {
            r.precision = walk.Samples() && walk.ScaledValues(0, 1, values) && !values.empty()
                              ? values[0] * 0.01
                              : -1.0;
        } else if (key == GpmfKey("GPSU")) {
            std::string text;
            // The first stamp that parses before any point is accepted wins; a malformed one
            // leaves the base empty for the next GPSU.
            if (!r.timeBase && r.points.empty() && walk.Samples() == 1 && walk.Type() == 'U' &&
                walk.RawSamples(0, 1, text))
                r.timeBase = ParseGpsUtc(text);
        } else if (key == GpmfKey("GPS5") || key == GpmfKey("GPS9")) {
            const bool gps9 = key == GpmfKey("GPS9");
            const std::uint32_t n = walk.Samples();
            const std::uint32_t per = walk.ValuesPerSample();
            if (per >= (gps9 ? 9u : 5u) && walk.ScaledValues(0, n, values))
                for (std::uint32_t s = 0; s < n; ++s)
                    r.Sample(r.gpsCount + s, values.data() + std::size_t(s) * per, gps9);
            // Unreadable payloads are counted as well, so the indexes of later samples keep their
            // place in the recording.
            r.gpsCount += n;
        }
    }
    found.firstPointOrig.reset();
    found.lastPointOrig.reset();
    // 60000 ms over 1080 samples gives 55.5556. Without a duration the caller's earlier value
    // stays and is used as the step below.
    if (duration && *duration != 0 && r.gpsCount != 0)
        coeffs = *duration / double(r.gpsCount);
    found.firstSample = r.indexes.empty() ? 0 : r.indexes.front();
    found.lastSample = r.indexes.empty() ? 0 : r.indexes.back();
    if (!r.points.empty()) {
        found.firstPointOrig = std::pair{r.points.front().Latitude, r.points.front().Longitude};
        found.lastPointOrig = std::pair{r.points.back().Latitude, r.points.back().Longitude};
    }
    found.sampleCount = r.gpsCount;
    // Provisional: the index remains as the time if there is no time base.
    for (std::size_t i = 0; i < r.points.size(); ++i)
        r.points[i].Time = r.indexes[i];
    if (r.timeBase && !r.points.empty()) {
        const double step = coeffs ? *coeffs : 100.0;
        // Taken before a point can be inserted at index 0, as the subtraction below needs the
        // index of the first good point.
        const std::uint64_t firstIndex = r.indexes.front();
        if (overrides.firstPointPos) {
            const auto [lat, lon] = *overrides.firstPointPos;
            if (overrides.durationMode == 3 || overrides.durationMode == 4 || firstIndex == 0) {
                r.points.front().Latitude = lat;
                r.points.front().Longitude = lon;
            } else {
                GoProPoint start;
                start.Latitude = lat;
                start.Longitude = lon;
                start.Elevation = r.points.front().Elevation;
                r.points.insert(r.points.begin(), start);
                r.indexes.insert(r.indexes.begin(), 0);
            }
        }
        if (overrides.lastPointPos) {
            const auto [lat, lon] = *overrides.lastPointPos;
            const std::uint64_t last = r.gpsCount ? r.gpsCount - 1 : 0;
            if (overrides.durationMode == 3 || overrides.durationMode == 5 ||
                r.indexes.back() == last) {
                r.points.back().Latitude = lat;
                r.points.back().Longitude = lon;
            } else {
                GoProPoint end;
                end.Latitude = lat;
                end.Longitude = lon;
                end.Elevation = r.points.back().Elevation;
                r.points.push_back(end);
                r.indexes.push_back(std::uint32_t(last));
            }
        }
        // This is the time of sample 0. With a first good index of 5 and a step of 100 ms, it lies
        // 500 ms before the time base: an inserted start gets that time and the first good point
        // gets the base itself.
        const std::uint64_t start = *r.timeBase - GpmfMilliseconds(double(firstIndex) * step);
        for (std::size_t i = 0; i < r.points.size(); ++i)
            r.points[i].Time = start + GpmfMilliseconds(double(r.indexes[i]) * step);
    }
    params = found;
    track.Points = std::move(r.points);
    track.TimeBase = r.timeBase;
    track.DeviceName = walk.DeviceName();
    return true;
}

} // namespace qc::formats
