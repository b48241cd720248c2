// The nature routines on one 1920x1080 B, G, R, A frame: the smoke (default size 40 at a 1080p
// scale) on the calling thread and in stripes over 7 workers plus the caller, and one frame each
// of water, fire (made and warmed up before the timing) and plasma with their state carried
// between iterations.
// Metric: milliseconds per frame.

#include <benchmark/benchmark.h>

#include "KernelFrames.h"

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/kernels/NatureRoutines.h"

namespace {

using namespace qc::pixel;

using Frames = qc::bench::KernelFrames;

void Smoke(benchmark::State& state) {
    const int striped = int(state.range(0));
    if (striped)
        CStripeExecutor::GetInstance()->StartWorkers(7);
    Frames f;
    int32_t depth = 0;
    for (auto _ : state) {
        DrawSmoke(&striped, f.params, 100, 50, depth += 40, 40, 12345);
        benchmark::DoNotOptimize(f.target.data());
    }
    if (striped)
        CStripeExecutor::GetInstance()->StopWorkers();
}
BENCHMARK(Smoke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Water(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        DrawWater(nullptr, f.params, 5, 50, 4, -1, -1, true, true);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(Water)->Unit(benchmark::kMillisecond);

void Fire(benchmark::State& state) {
    Frames f;
    DrawFire(nullptr, f.params, 10, 216, 100, true, 1.0); // made with its warm-up
    for (auto _ : state) {
        DrawFire(nullptr, f.params, 10, 216, 100, true, 1.0);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(Fire)->Unit(benchmark::kMillisecond);

void Plasma(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        DrawPlasma(nullptr, f.params);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(Plasma)->Unit(benchmark::kMillisecond);

} // namespace
