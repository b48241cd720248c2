#pragma once
// A telemetry track as the telemetry resource hands it out: the timed readings of a GPS track or of
// a camera's sensors, one channel per sample or three interleaved.

#include <algorithm>
#include <cstddef>
#include <vector>

struct TelemetryTrack {
    std::vector<double> Times;    // milliseconds from the track start, one per sample
    std::vector<double> Readings; // per sample one reading, or three (channels 0, 1, 2)
    bool ThreeChannels = false;

    int GetChannelCount() const { return ThreeChannels ? 3 : 1; }
    // Samples that have a time and all their readings.
    std::size_t GetSampleCount() const {
        return std::min(Times.size(), Readings.size() / std::size_t(GetChannelCount()));
    }
    // channel must be below GetChannelCount() and sample below GetSampleCount().
    double GetReading(std::size_t sample, int channel) const {
        return Readings[sample * std::size_t(GetChannelCount()) + std::size_t(channel)];
    }
};
