// The speed series of a GPX track of 10^6 points (a "speed" extension on each, timed), against
// the anchor of reading the same texts as numbers into a vector. Reports points per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "objects/telemetry/TelemetryControl.h"

namespace {

constexpr std::size_t kPoints = 1000000;

const qc::formats::TelemetrySegment& Track() {
    static const qc::formats::TelemetrySegment track = [] {
        qc::formats::TelemetrySegment s;
        s.points.resize(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            s.points[i].time = i * 1000;
            s.points[i].extras["speed"] = std::to_string(double(i % 1000) / 10.0);
        }
        s.timeScale = qc::formats::AxisScale{0, 1};
        return s;
    }();
    return track;
}

void BM_GpxSpeedSeries(benchmark::State& state) {
    const auto& track = Track();
    qc::telemetry::TelemetryDataSeries series;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qc::telemetry::BuildGpxSeries(track, 0, series));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPoints));
}

// The anchor: the extension texts read as numbers, nothing else.
void BM_ReadSpeedTexts(benchmark::State& state) {
    const auto& track = Track();
    std::vector<double> values;
    for (auto _ : state) {
        values.clear();
        values.reserve(kPoints);
        for (const auto& p : track.points)
            values.push_back(std::strtod(p.extras.find("speed")->second.c_str(), nullptr));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPoints));
}

BENCHMARK(BM_GpxSpeedSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSpeedTexts)->Unit(benchmark::kMillisecond);

} // namespace
