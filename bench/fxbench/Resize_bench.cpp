// The image resize of B, G, R, A frames beside cv::resize on one thread in the same run: each
// benchmark times our resize and OpenCV's in turn on the same source, so the ratio it reports
// (x_opencv, our time over OpenCV's) comes from one run under one load.
//   filters: linear (mode 2, cv::INTER_LINEAR), cubic (mode 6, Catmull-Rom, cv::INTER_CUBIC with
//   its own a = -0.75), area (antialiased linear, mode 2 with the antialiasing flag: the triangle
//   widened over the reduction, cv::INTER_AREA), super-sampling (mode 8: the area average on
//   reductions and cubic on enlargements, cv::INTER_AREA); ratios: 2:1 down (1920x1080 -> 960x540),
//   3:2 down (1920x1080 -> 1280x720), 1:2 up (960x540 -> 1920x1080).
// Linear at every ratio and super-sampling on the reductions are the same filter as OpenCV's.
// Each on every vector path (path:-1 the dispatcher's choice, 1 SSE2, 2 AVX2, 3 AVX-512; ratio is
// OpenCV's time over ours). Pin to one CPU (taskset -c N) and run with --benchmark_filter=Resize.

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>

#include "common/SimdPaths.h"
#include "pixel/resize/ImageResize.h"

namespace {

using namespace qc::pixel;

struct Pair {
    int32_t mode;
    int cvInterpolation;
};
const Pair kFilters[] = {{kInterLinear, cv::INTER_LINEAR},
                         {6, cv::INTER_CUBIC},
                         {kInterLinear | RESIZE_ANTIALIASING, cv::INTER_AREA},
                         {kInterSuper, cv::INTER_AREA}};
const ResizeSize kRatios[][2] = {
    {{1920, 1080}, {960, 540}}, {{1920, 1080}, {1280, 720}}, {{960, 540}, {1920, 1080}}};

void BM_Resize(benchmark::State& state) {
    const qc::bench::SimdPathHold hold(state, int(state.range(2)));
    if (!hold)
        return;
    cv::setNumThreads(0);
    const Pair& filter = kFilters[state.range(0)];
    const ResizeSize s = kRatios[state.range(1)][0], d = kRatios[state.range(1)][1];
    cv::Mat src(s.height, s.width, CV_8UC4), ours(d.height, d.width, CV_8UC4),
        theirs(d.height, d.width, CV_8UC4);
    cv::RNG rng(3);
    rng.fill(src, cv::RNG::UNIFORM, 0, 256);
    ResizeSpecRecord record;
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, cvSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ResizeImage(&record, src.data, s.width * 4, s, ours.data, d.width * 4, d, filter.mode);
        benchmark::DoNotOptimize(ours.data);
        const auto t1 = Clock::now();
        cv::resize(src, theirs, cv::Size(d.width, d.height), 0, 0, filter.cvInterpolation);
        benchmark::DoNotOptimize(theirs.data);
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += a;
        cvSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    FreeResizeSpec(&record);
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["opencv_ms"] = cvSeconds / n * 1e3;
    state.counters["x_opencv"] = cvSeconds > 0 ? oursSeconds / cvSeconds : 0;
    state.counters["ratio"] = oursSeconds > 0 ? cvSeconds / oursSeconds : 0;
    static const char* const kFilterNames[] = {"linear", "cubic", "area", "super"};
    static const char* const kRatioNames[] = {"2:1down", "3:2down", "1:2up"};
    const int path = int(state.range(2));
    state.SetLabel(
        std::string(kFilterNames[state.range(0)]) + " " + kRatioNames[state.range(1)] + " " +
        (path == qc::bench::kChosenPath ? "chosen"
                                        : qc::ipp::SimdPathName(qc::ipp::SimdPath(path))));
}
BENCHMARK(BM_Resize)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {qc::bench::kChosenPath, 1, 2, 3}})
    ->ArgNames({"filter", "ratio", "path"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
