#pragma once
// The path a camera recorded: the GPS samples of a GPMF data stream that pass the quality,
// distance, speed and spacing tests of the camera settings, timed from the camera's UTC stamps.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qc::formats {

// The settings of the camera path and what the last read found.
struct GoProParams {
    double minDistance2 = 0; // square metres between accepted points
    double minSpeed = 0;     // m/s
    std::int32_t minSampleGap = 1;
    std::int32_t maxSampleGap = -1; // compared unsigned: -1 never applies
    double maxDop = 6.0;            // a good sample's precision is below this
    bool keepPosition = true;
    bool only3dFix = true;
    bool filterJitter = true;
    // Found by the read.
    std::uint32_t firstSample = 0;
    std::uint32_t lastSample = 0;
    std::uint32_t sampleCount = 0;
    bool precisionSeen = false;
    std::optional<std::pair<double, double>> firstPointOrig;
    std::optional<std::pair<double, double>> lastPointOrig;
};

struct GoProPoint {
    double Latitude = 0;
    double Longitude = 0;
    double Elevation = 0;
    std::uint64_t Time = 0; // milliseconds since 1970 UTC, or the sample index without a time base
    double Speed = 0;       // 2-D, m/s
    double Speed3D = 0;
};

struct GoProTrack {
    std::vector<GoProPoint> Points;
    std::optional<std::uint64_t> TimeBase; // milliseconds since 1970 UTC
    std::string DeviceName;
};

// Where the path's ends are put by the user: in duration modes 3 and 4 the first good point moves
// to firstPointPos, otherwise a point at the recording's start is added there (unless the first
// good point is the first sample); likewise the last point with modes 3 and 5 and the last sample.
struct GoProPointOverrides {
    std::int32_t durationMode = 0;
    std::optional<std::pair<double, double>> firstPointPos;
    std::optional<std::pair<double, double>> lastPointPos;
};

// "yymmddhhmmss.sss" as milliseconds since 1970 UTC; none when the text is not of that form.
std::optional<std::uint64_t> ParseGpsUtc(const std::string& text);

// Reads the track from GPMF bytes. With a duration (milliseconds, not 0) and GPS samples, coeffs
// becomes the duration per sample. At most kMaxTelemetryPoints points are kept (good samples past
// them are counted in sampleCount but dropped). False, with the track and parameters untouched,
// when the bytes are not GPMF.
bool ParseGoProTrack(const std::uint8_t* bytes, std::size_t length, std::optional<double> duration,
                     bool addBad, GoProParams& params, std::optional<double>& coeffs,
                     GoProTrack& track, const GoProPointOverrides& overrides = {});

} // namespace qc::formats
