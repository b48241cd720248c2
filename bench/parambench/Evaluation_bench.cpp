// Evaluation of a key-framed double with many keys: frame after frame (as playback asks, where the
// search hints keep each value constant-time) against frames in random order, in the linear and the
// two curve modes; and the curve building after a key change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "model/params/ParameterComplexDouble.h"

namespace {

constexpr int kDuration = 100000;

std::unique_ptr<CParameterComplexDouble> MakeParameter(int keys, int mode) {
    auto p = std::make_unique<CParameterComplexDouble>(nullptr, 0.0, "bench");
    p->DeleteAllPoints();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> value(-100, 100);
    for (int i = 0; i < keys; ++i)
        p->AppendKeyPoint(static_cast<double>(i) / (keys - 1), value(rng), i == 0, 3, 0, 0);
    p->SetChangingModeQuiet(mode);
    p->RecalcCurves();
    return p;
}

void BM_Sequential(benchmark::State& state) {
    auto p = MakeParameter(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetDoubleParamValueAt(p.get(), t, kDuration));
        t = t + 1 < kDuration ? t + 1 : 0;
    }
}

void BM_RandomOrder(benchmark::State& state) {
    auto p = MakeParameter(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<int> frames(4096);
    std::mt19937 rng(2);
    for (int& f : frames)
        f = static_cast<int>(rng() % kDuration);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetDoubleParamValueAt(p.get(), frames[i], kDuration));
        i = (i + 1) & 4095;
    }
}

void BM_RecalcCurves(benchmark::State& state) {
    auto p = MakeParameter(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        p->RecalcCurves();
}

// (keys, changing mode)
BENCHMARK(BM_Sequential)->Args({1000, 2})->Args({1000, 3})->Args({1000, 4});
BENCHMARK(BM_RandomOrder)->Args({1000, 2})->Args({1000, 3})->Args({1000, 4});
BENCHMARK(BM_RecalcCurves)->Args({1000, 3})->Args({1000, 4});

} // namespace
