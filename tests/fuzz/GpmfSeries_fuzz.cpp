// Fuzz target: a camera's GPMF stream from outside is read as a path and as every kind of sensor
// series (filtered, with a time per sample), and scanned for camera orientation.
#include <cstdint>

#include "formats/telemetry/GoProSeries.h"
#include "formats/telemetry/GoProTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::formats;
    GoProParams params;
    std::optional<double> coeffs;
    GoProTrack track;
    ParseGoProTrack(data, size, 60000.0, size % 2 == 0, params, coeffs, track,
                    {int(size % 6), std::pair{1.0, 2.0}, std::pair{3.0, 4.0}});
    for (int mode = kSensorSpeed; mode <= kSensorOrientation; ++mode) {
        GoProSeriesSettings settings;
        settings.sensorMode = mode;
        settings.filterFlags = 1;
        settings.coeffs = 55.5556;
        TelemetrySeries series;
        GoProSeriesResult result;
        ParseGoProSeries(data, size, settings, series, result);
    }
    ScanForCameraOrientation(data, size);
    return 0;
}
