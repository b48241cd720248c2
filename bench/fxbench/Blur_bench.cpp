// Blurs on one 1920x1080 B, G, R, A frame: the recursive Gaussian blur's variants at radii 4, 10
// and 40 (argument: radius, CPU feature word; 0 is the plain filter) beside OpenCV's Gaussian
// filter (sigma = radius / 2, edges replicated), the AVX passes held to 256-bit registers (and
// each of them alone), the SSE2 variant in 8 stripes, and the linear motion blur (reported only).
// One thread unless stated. Metric: time per frame.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

#include "pixel/core/StripeExecutor.h"
#include "pixel/kernels/blur/BlurKernels.h"
#include "pixel/kernels/blur/GaussianBlur.h"

namespace {

using namespace qc::pixel;

constexpr int kW = 1920, kH = 1080;

struct Frame {
    std::vector<uint32_t> source, target;
    Frame() : source(size_t(kW) * kH), target(source.size()) {
        std::mt19937 rng(1);
        for (uint32_t& v : source)
            v = rng();
    }
    ImageView s() { return {reinterpret_cast<uint8_t*>(source.data()), kW, kH, kW * 4}; }
    ImageView t() { return {reinterpret_cast<uint8_t*>(target.data()), kW, kH, kW * 4}; }
};

bool Runs(uint32_t word) {
    if ((word & 0x1000) && !__builtin_cpu_supports("avx"))
        return false;
    return !(word & 0x8000) || __builtin_cpu_supports("fma");
}

void Gaussian(benchmark::State& state) {
    const double radius = double(state.range(0));
    const uint32_t word = uint32_t(state.range(1));
    if (!Runs(word)) {
        state.SkipWithError("processor lacks the variant");
        return;
    }
    Frame f;
    for (auto _ : state) {
        GaussianBlurKernel(f.t(), f.s(), radius, radius, 0x10000, nullptr, word);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(Gaussian)
    ->ArgsProduct({{4, 10, 40}, {0, 0x8, 0x8008, 0x1008, 0x9008}})
    ->Unit(benchmark::kMillisecond);

// The 256-bit AVX passes (with FMA when fused), or false with the run skipped where the processor
// lacks them.
bool AvxPasses(benchmark::State& state, bool fused, GaussianPasses& passes) {
    if (!Runs(fused ? 0x9008 : 0x1008)) {
        state.SkipWithError("processor lacks the variant");
        return false;
    }
    passes = fused ? GaussianPassesAvxFma() : GaussianPassesAvx();
    return true;
}

// The AVX passes held to 256-bit registers (the kernel's work for a target of the source's size
// at full opacity: the rows read the source, the columns filter in place), where the kernel would
// take the AVX-512 ones. Arguments: radius, fused (0 or 1).
void GaussianAvxOnly(benchmark::State& state) {
    const double radius = double(state.range(0));
    const bool fused = state.range(1) != 0;
    GaussianPasses passes;
    if (!AvxPasses(state, fused, passes))
        return;
    Frame f;
    for (auto _ : state) {
        passes.rows(f.t().data, kW, kH, kW * 4, radius, f.s().data, kW * 4);
        passes.columns(f.t().data, kW, kH, kW * 4, radius, nullptr, 0);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(GaussianAvxOnly)->ArgsProduct({{4, 10, 40}, {0, 1}})->Unit(benchmark::kMillisecond);

// One of the 256-bit AVX passes alone, as GaussianAvxOnly runs it (reported only). Arguments:
// radius, fused (0 or 1), pass (0 rows from the source, 1 columns in place).
void GaussianAvxPass(benchmark::State& state) {
    const double radius = double(state.range(0));
    const bool fused = state.range(1) != 0, columns = state.range(2) != 0;
    GaussianPasses passes;
    if (!AvxPasses(state, fused, passes))
        return;
    Frame f;
    for (auto _ : state) {
        if (columns)
            passes.columns(f.t().data, kW, kH, kW * 4, radius, nullptr, 0);
        else
            passes.rows(f.t().data, kW, kH, kW * 4, radius, f.s().data, kW * 4);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(GaussianAvxPass)->ArgsProduct({{4}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void GaussianOpenCv(benchmark::State& state) {
    const double sigma = double(state.range(0)) / 2;
    cv::setNumThreads(1);
    Frame f;
    cv::Mat source(kH, kW, CV_8UC4, f.source.data()), target(kH, kW, CV_8UC4, f.target.data());
    for (auto _ : state) {
        cv::GaussianBlur(source, target, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(GaussianOpenCv)->Arg(4)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
// The same anchor under the name that pairs it with GaussianAvxOnly for the printed ratios.
BENCHMARK(GaussianOpenCv)
    ->Name("GaussianAvxOnlyOpenCv")
    ->Arg(4)
    ->Arg(10)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond);

void GaussianEightStripes(benchmark::State& state) {
    CStripeExecutor::GetInstance()->StartWorkers(7);
    const StripeOptions options{8, 0, 0, 1};
    Frame f;
    for (auto _ : state) {
        GaussianBlurKernel(f.t(), f.s(), double(state.range(0)), double(state.range(0)), 0x10000,
                           &options, 0x8);
        benchmark::DoNotOptimize(f.target.data());
    }
    CStripeExecutor::GetInstance()->StopWorkers();
}
BENCHMARK(GaussianEightStripes)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void LinearMotionBlur(benchmark::State& state) {
    Frame f;
    for (auto _ : state) {
        LinearMotionBlurKernel(f.t(), f.s(), 30, int32_t(state.range(0)), false, 0x10000, true);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(LinearMotionBlur)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
