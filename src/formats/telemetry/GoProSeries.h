#pragma once
// A camera's sensor series for a telemetry gauge: one metric of a GPMF stream (speed, altitude,
// gyroscope, accelerometer axes or magnitude, camera orientation), timed by sample index or, with
// a time per GPS sample, in milliseconds over the GPS data's span; optionally low-pass filtered by
// a fourth-order Butterworth filter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/telemetry/TelemetryTrackSet.h"

namespace qc::formats {

enum GoProSensorMode : int {
    kSensorSpeed = 0,
    kSensorAltitude = 1,
    kSensorGyroscope = 2,
    kSensorAccelerometer = 3,
    kSensorAccelerationMagnitude = 4,
    kSensorOrientation = 5,
};

struct GoProSeriesSettings {
    int sensorMode = kSensorSpeed;
    bool only3dFix = true;
    bool addBad = false;
    std::uint8_t filterFlags = 0; // bit 0: low-pass filter
    double filterCutoff = 0.4;    // Hz at 200 samples per second
    std::optional<double> coeffs; // milliseconds per GPS sample
};

struct GoProSeriesResult {
    std::uint32_t sampleCount = 0; // series values
    bool hasOrientation = false;
    std::string deviceName;
};

// Fills the series (reset first); false, with the series untouched, when the bytes are not GPMF.
bool ParseGoProSeries(const std::uint8_t* bytes, std::size_t length,
                      const GoProSeriesSettings& settings, TelemetrySeries& series,
                      GoProSeriesResult& result);
// Whether the stream holds camera orientation ("CORI").
bool ScanForCameraOrientation(const std::uint8_t* bytes, std::size_t length);

// A fourth-order Butterworth low-pass filter for a cut-off as a fraction of the Nyquist frequency
// (0 < wn < 1): b and a as scipy.signal.butter(4, wn) gives them (a[0] = 1).
struct ButterworthFilter {
    std::array<double, 5> b{};
    std::array<double, 5> a{};
    static ButterworthFilter Design(double wn);
};
// Filters in place (transposed direct form II), carrying the state from call to call.
void FilterInPlace(const ButterworthFilter& filter, std::array<double, 4>& state,
                   std::vector<double>& values);

} // namespace qc::formats
