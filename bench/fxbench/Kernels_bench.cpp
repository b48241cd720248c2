// Image primitives and effect kernels on one 1920x1080 B, G, R, A frame, each own-code operation
// beside its counterpart in the same run: the plus composition beside cv::addWeighted, the
// four-table look-up beside cv::LUT (8UC4 table), the 3D LUT on one thread and in 8 stripes beside
// ffmpeg's lut3d filter on one thread, the rotation (linear, 0.3 rad) on one thread and in 8
// stripes beside ffmpeg's rotate filter (bilinear, one filter thread) (each ffmpeg cost per frame:
// the wall time of a run with the filter less that of a run with -vf null, over the same frames),
// the HLS round trip on its widest, AVX2 and plain row routines beside cv::cvtColor's, the 3 x 3
// median beside cv::medianBlur, the affine warp on each vector path beside cv::warpAffine.
// Metric: pixels per second (items_per_second); run with --benchmark_repetitions=15
// --benchmark_report_aggregates_only=true for medians.

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FfmpegAnchor.h"
#include "base/lut/LutReaders.h"
#include "common/SimdPaths.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/color/LutKernels.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppColorPaths.h"
#include "platform/ipp/IppImage.h"
#include "platform/ipp/IppWarp.h"

namespace {

using namespace qc;

constexpr int kW = 1920, kH = 1080;
constexpr int64_t kPixels = int64_t(kW) * kH;

struct Frames {
    cv::Mat a, b, out;
    Frames() : a(kH, kW, CV_8UC4), b(kH, kW, CV_8UC4), out(kH, kW, CV_8UC4) {
        cv::setNumThreads(0);
        cv::RNG rng(1);
        rng.fill(a, cv::RNG::UNIFORM, 0, 256);
        rng.fill(b, cv::RNG::UNIFORM, 0, 256);
    }
};
Frames& F() {
    static Frames frames;
    return frames;
}

void PlusComposition(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        ipp::AlphaCompPlusC4(f.a.data, kW * 4, 127, f.b.data, kW * 4, 128, f.out.data, kW * 4,
                             {kW, kH});
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(PlusComposition)->Unit(benchmark::kMillisecond);

void PlusCompositionOpenCv(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        cv::addWeighted(f.a, 127 / 255.0, f.b, 128 / 255.0, 0, f.out);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(PlusCompositionOpenCv)->Unit(benchmark::kMillisecond);

// The 3 x 3 median of the frame (the median effect at radius 2, one thread, full opacity) beside
// cv::medianBlur with aperture 3.
void Median3x3(benchmark::State& state) {
    auto& f = F();
    pixel::EffectKernelParams params;
    pixel::InitSourceImageView(params, f.a.data, kW * 4, kW, kH, 0);
    pixel::InitTargetImageView(params, f.out.data, kW * 4, kW, kH, 0);
    pixel::SetKernelOpacity(params, 1.0);
    const int off = 0;
    for (auto _ : state) {
        pixel::CEffectsDrawHelper::EffectMedian(&off, params, 2, 0);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(Median3x3)->Unit(benchmark::kMillisecond);

void Median3x3OpenCv(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        cv::medianBlur(f.a, f.out, 3);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(Median3x3OpenCv)->Unit(benchmark::kMillisecond);

struct Tables {
    uint8_t planes[4][256];
    cv::Mat packed = cv::Mat(1, 256, CV_8UC4);
    Tables() {
        std::mt19937 rng(2);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 4; ++c)
                packed.data[i * 4 + c] = planes[c][i] = uint8_t(rng());
    }
};

void FourTableLookUp(benchmark::State& state) {
    auto& f = F();
    static Tables t;
    const uint8_t* tables[4] = {t.planes[0], t.planes[1], t.planes[2], t.planes[3]};
    for (auto _ : state) {
        ipp::LookUpPaletteC4(f.a.data, kW * 4, f.out.data, kW * 4, {kW, kH}, tables);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(FourTableLookUp)->Unit(benchmark::kMillisecond);

void FourTableLookUpOpenCv(benchmark::State& state) {
    auto& f = F();
    static Tables t;
    for (auto _ : state) {
        cv::LUT(f.a, t.packed, f.out);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(FourTableLookUpOpenCv)->Unit(benchmark::kMillisecond);

// A 33-point cube of a bent mapping, written once as a file (for ffmpeg) and read back.
struct Cube {
    std::filesystem::path path;
    LUT3DContext table;
    Cube() {
        path = std::filesystem::temp_directory_path() /
               ("fxbench-" + std::to_string(getpid()) + ".cube");
        std::ofstream out(path);
        out << "LUT_3D_SIZE 33\n";
        char line[128];
        for (int b = 0; b < 33; ++b)
            for (int g = 0; g < 33; ++g)
                for (int r = 0; r < 33; ++r) {
                    const double x = r / 32.0, y = g / 32.0, z = b / 32.0;
                    std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", 0.8 * x * x + 0.2 * y,
                                  std::sqrt(y) * (0.7 + 0.3 * z), 0.5 * z + 0.4 * x * y);
                    out << line;
                }
        out.close();
        FILE* f = std::fopen(path.c_str(), "r");
        ReadCube3DLUT(table, f, nullptr, GetCLocale());
        std::fclose(f);
    }
    ~Cube() { std::filesystem::remove(path); }
};
Cube& TheCube() {
    static Cube cube;
    return cube;
}

void Lut3D(benchmark::State& state) {
    auto& f = F();
    const int interpolation = int(state.range(0));
    const bool striped = state.range(1) != 0;
    if (striped)
        pixel::CStripeExecutor::GetInstance()->StartWorkers(7);
    const pixel::StripeOptions all{-1, 0, 0, 1};
    for (auto _ : state) {
        pixel::ApplyLUT3D(f.out.data, kW * 4, f.a.data, kW * 4, kW, kH, &TheCube().table,
                          interpolation, striped ? &all : nullptr);
        benchmark::DoNotOptimize(f.out.data);
    }
    if (striped)
        pixel::CStripeExecutor::GetInstance()->StopWorkers();
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(Lut3D)
    ->ArgNames({"interp", "striped"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A turn by 10 degrees about the centre, linear, replicated border; on each vector path.
void WarpAffineLinear(benchmark::State& state, int path) {
    const qc::bench::SimdPathHold hold(state, path);
    if (!hold)
        return;
    auto& f = F();
    const double a = 10 * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double m[2][3] = {{c, -s, kW / 2.0 * (1 - c) + kH / 2.0 * s},
                            {s, c, kH / 2.0 * (1 - c) - kW / 2.0 * s}};
    ipp::WarpSpec* spec = nullptr;
    int32_t specBytes = 0, initBytes = 0;
    ipp::WarpGetSize({kW, kH}, {kW, kH}, &specBytes, &initBytes);
    ipp::AlignedBuffer buffer{size_t(specBytes)};
    spec = reinterpret_cast<ipp::WarpSpec*>(buffer.get());
    ipp::WarpAffineInit({kW, kH}, {kW, kH}, m, ipp::WarpDirection::kBackward, ipp::kInterLinear,
                        ipp::WarpBorder::kReplicate, nullptr, spec);
    for (auto _ : state) {
        ipp::Warp_C4(f.a.data, kW * 4, f.out.data, kW * 4, {0, 0}, {kW, kH}, spec, nullptr);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
QC_BENCHMARK_EACH_PATH(WarpAffineLinear, ->Unit(benchmark::kMillisecond));

void WarpAffineLinearOpenCv(benchmark::State& state) {
    auto& f = F();
    const cv::Mat m = cv::getRotationMatrix2D({kW / 2.0f, kH / 2.0f}, -10, 1);
    for (auto _ : state) {
        cv::warpAffine(f.a, f.out, m, f.a.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(WarpAffineLinearOpenCv)->Unit(benchmark::kMillisecond);

struct Maps {
    cv::Mat x = cv::Mat(kH, kW, CV_32FC1), y = cv::Mat(kH, kW, CV_32FC1);
    Maps() {
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c) {
                x.at<float>(r, c) = c + 3.0f * std::sin(r * 0.05f);
                y.at<float>(r, c) = r + 3.0f * std::cos(c * 0.05f);
            }
    }
};

void RemapLinear(benchmark::State& state) {
    auto& f = F();
    static Maps maps;
    for (auto _ : state) {
        ipp::Remap_C4(f.a.data, {kW, kH}, kW * 4, {0, 0, kW, kH}, maps.x.ptr<float>(), kW * 4,
                      maps.y.ptr<float>(), kW * 4, f.out.data, kW * 4, {kW, kH}, ipp::kInterLinear,
                      nullptr);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(RemapLinear)->Unit(benchmark::kMillisecond);

void RemapLinearOpenCv(benchmark::State& state) {
    auto& f = F();
    static Maps maps;
    for (auto _ : state) {
        cv::remap(f.a, f.out, maps.x, maps.y, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(RemapLinearOpenCv)->Unit(benchmark::kMillisecond);

// Argument: the row routines, 0 the widest the processor has, 1 at most AVX2, 2 plain code.
void HlsRoundTrip(benchmark::State& state) {
    const auto path = ipp::detail::HlsPath(state.range(0));
    auto& f = F();
    std::vector<uint8_t> planes(size_t(kPixels) * 4);
    uint8_t* p[4] = {planes.data(), planes.data() + kPixels, planes.data() + 2 * kPixels,
                     planes.data() + 3 * kPixels};
    const uint8_t* cp[4] = {p[0], p[1], p[2], p[3]};
    for (auto _ : state) {
        ipp::detail::BGRToHLS_AC4P4(f.a.data, kW * 4, p, kW, {kW, kH}, path);
        ipp::detail::HLSToBGR_P4AC4(cp, kW, f.out.data, kW * 4, {kW, kH}, path);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(HlsRoundTrip)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void HlsRoundTripOpenCv(benchmark::State& state) {
    auto& f = F();
    cv::Mat bgr, hls;
    for (auto _ : state) {
        cv::cvtColor(f.a, bgr, cv::COLOR_BGRA2BGR);
        cv::cvtColor(bgr, hls, cv::COLOR_BGR2HLS_FULL);
        cv::cvtColor(hls, bgr, cv::COLOR_HLS2BGR_FULL);
        cv::cvtColor(bgr, f.out, cv::COLOR_BGR2BGRA);
        benchmark::DoNotOptimize(f.out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(HlsRoundTripOpenCv)->Unit(benchmark::kMillisecond);

void Lut3DFfmpeg(benchmark::State& state) {
    const char* names[] = {"nearest", "trilinear", "tetrahedral"};
    qc::bench::TimeFfmpegFilter(state, F().a.data, kW, kH, "rgba",
                                "lut3d=file=" + TheCube().path.string() +
                                    ":interp=" + names[state.range(0)]);
}
BENCHMARK(Lut3DFfmpeg)
    ->ArgName("interp")
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The rotation by 0.3 rad with linear interpolation into a target of the frame's size, the source
// read through a temporary frame (margin flag 0).
void Rotation(benchmark::State& state) {
    auto& f = F();
    const int striped = int(state.range(0));
    if (striped)
        pixel::CStripeExecutor::GetInstance()->StartWorkers(7);
    const double degrees = 0.3 * 180 / M_PI;
    for (auto _ : state) {
        pixel::CEffectsDrawHelper::TransformRotateInternal(
            &striped, f.a.data, kW, kH, kW * 4, f.out.data, kW, kH, kW * 4, degrees, 2, 1, 0);
        benchmark::DoNotOptimize(f.out.data);
    }
    if (striped)
        pixel::CStripeExecutor::GetInstance()->StopWorkers();
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(Rotation)->ArgName("striped")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void RotationFfmpeg(benchmark::State& state) {
    qc::bench::TimeFfmpegFilter(state, F().a.data, kW, kH, "rgba", "rotate=0.3:bilinear=1");
}
BENCHMARK(RotationFfmpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
