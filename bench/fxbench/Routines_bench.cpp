// The nature routines on one 1920x1080 B, G, R, A frame: the smoke (default size 40 at a 1080p
// scale) on the calling thread and in stripes over 7 workers plus the caller, and one frame each
// of water, fire (made and warmed up before the timing) and plasma with their state carried
// between iterations; the distortion kinds (linear), and the swirl beside OpenCV's remap over the
// swirl's maps (ratio printed).
// Metric: milliseconds per frame.

#include <benchmark/benchmark.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "KernelFrames.h"

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/kernels/geometry/DistortWarps.h"
#include "pixel/kernels/nature/NatureRoutines.h"

namespace {

using namespace qc::pixel;

using Frames = qc::bench::KernelFrames;
using qc::bench::kH;
using qc::bench::kW;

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

namespace {

// The distortion kinds with linear interpolation over the whole frame.
void Distort(benchmark::State& state) {
    const int kind = int(state.range(0));
    Frames f;
    qc::pixel::DistortParameters p;
    p.fishEye = {1, 1, 1, 960, 540};
    p.swirl = {0.5f, 0, 1};
    p.whirlpool = {0.5f, 0.1f, 1};
    p.twirl = {0.5f, 0, 1};
    p.lens = {960, 540, 400, 60};
    p.wave = {10, 1, 0, 0.3f};
    p.zWave = {10, 20, 1};
    p.cells = {-1, 16, 1};
    p.explode = {10, 1};
    p.zDrop = {0, 20, 5.7f, 2.85f, 40, 0, 4, 1, 0, 0};
    p.polar = {0, 0.17f, 0.35f, 0, 100, 0, 0, false, true, 1};
    p.circle = {300, 200, 0, 0, 0, true};
    qc::pixel::DistortMapper mapper;
    const qc::pixel::DistortImages images{f.src(), f.dst(), kW, kH, kW * 4, kW * 4, kW, kH};
    for (auto _ : state) {
        benchmark::DoNotOptimize(mapper.Warp(images, p, kind, 2));
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(Distort)->DenseRange(1, 8)->Arg(10)->DenseRange(11, 14)->Unit(benchmark::kMillisecond);

// The swirl alone (angle 0.5, zoom 0, linear), one thread: with the same settings on every frame
// (0: the mapper keeps the map of the first frame) and with the angle changing on every frame (1:
// the map made again each time, as while the angle is animated).
void DistortSwirl(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    Frames f;
    qc::pixel::DistortParameters p;
    p.swirl = {0.5f, 0, 1};
    qc::pixel::DistortMapper mapper;
    const qc::pixel::DistortImages images{f.src(), f.dst(), kW, kH, kW * 4, kW * 4, kW, kH};
    bool odd = false;
    for (auto _ : state) {
        if (changing)
            p.swirl.angle = (odd = !odd) ? 0.5f : std::nextafter(0.5f, 1.0f);
        benchmark::DoNotOptimize(mapper.Warp(images, p, 3, 2));
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(DistortSwirl)->ArgName("changing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// OpenCV's linear remap over the swirl's maps (angle 0.5, zoom 0), one thread.
void DistortSwirlOpenCv(benchmark::State& state) {
    cv::setNumThreads(1);
    Frames f;
    cv::Mat xs(kH, kW, CV_32F), ys(kH, kW, CV_32F);
    const float cx = kW * 0.5f, cy = kH * 0.5f;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float u = cx - float(x), v = float(y) - cy, t = 0.5f * std::sqrt(u * u + v * v);
            xs.at<float>(y, x) = cx + (v * std::sin(t) - u * std::cos(t));
            ys.at<float>(y, x) = cy + (v * std::cos(t) - u * std::sin(t));
        }
    cv::Mat source(kH, kW, CV_8UC4, f.source.data()), target(kH, kW, CV_8UC4, f.target.data());
    for (auto _ : state) {
        cv::remap(source, target, xs, ys, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(DistortSwirlOpenCv)->Unit(benchmark::kMillisecond);

} // namespace
