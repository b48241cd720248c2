// The canvas image's row kernels (fast blend and blend-ex, with and without opacity) on one
// 1920x1080 frame, plain, SSE2 and AVX2 forms, beside pixman's OVER of the premultiplied layer and
// ffmpeg's overlay filter (rgba with alpha, one filter thread; cost per frame: the wall time of a
// run with the overlay less that of a run that only reads the two inputs, over the same frames).
// Metric: pixels per second (items_per_second).

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../common/TimedRun.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/rowops/RowKernels.h"

namespace {

using namespace qc::pixel;

constexpr int kW = 1920, kH = 1080;
constexpr int64_t kPixels = int64_t(kW) * kH;

// A target and a layer with every alpha (a share of them 0 and 255, as in real layers).
struct RowFrames {
    std::vector<uint8_t> target, layer;
    RowFrames() : target(size_t(kPixels) * 4), layer(size_t(kPixels) * 4) {
        std::mt19937 rng(3);
        for (auto& b : target)
            b = uint8_t(rng());
        for (size_t i = 0; i < layer.size(); ++i) {
            layer[i] = uint8_t(rng());
            if (i % 4 == 3 && layer[i] < 64)
                layer[i] = layer[i] < 32 ? 0 : 255;
        }
    }
};
RowFrames& Frames() {
    static RowFrames frames;
    return frames;
}

const uint32_t kPaths[] = {0, CPU_SSE2, CPU_SSE2 | CPU_AVX2};

// Args: kernel (0 fast blend, 1 fast blend with opacity, 2 blend-ex, 3 blend-ex with opacity),
// path (0 plain, 1 SSE2, 2 AVX2).
void BM_RowKernel(benchmark::State& state) {
    const int kernel = int(state.range(0));
    const uint32_t features = kPaths[state.range(1)];
    if ((features & CPU_AVX2) && !(GetPixelEngineContext()->features & CPU_AVX2)) {
        state.SkipWithError("no AVX2");
        return;
    }
    const RowKernelSet& k = SelectRowKernels(features);
    const int32_t* rec = GetPixelEngineContext()->reciprocalTable;
    RowFrames& f = Frames();
    uint8_t* t = f.target.data();
    const uint8_t* s = f.layer.data();
    for (auto _ : state) {
        switch (kernel) {
        case 0:
            k.fastBlend(t, s, kW, kH, kW * 4, kW * 4);
            break;
        case 1:
            k.fastBlendOpacity(t, s, kW, kH, kW * 4, kW * 4, 200);
            break;
        case 2:
            k.blendEx(t, s, kW, kH, kW * 4, kW * 4, rec);
            break;
        default:
            k.blendExOpacity(t, s, kW, kH, kW * 4, kW * 4, 200, rec);
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_RowKernel)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// pixman OVER of the premultiplied layer onto the same target.
void BM_RowKernelPixmanOver(benchmark::State& state) {
    RowFrames& f = Frames();
    std::vector<uint32_t> src(static_cast<size_t>(kPixels)), dst(static_cast<size_t>(kPixels));
    for (size_t i = 0; i < src.size(); ++i) {
        const uint8_t* p = &f.layer[4 * i];
        const uint32_t a = p[3];
        auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
        src[i] = (a << 24) | (pm(p[2]) << 16) | (pm(p[1]) << 8) | pm(p[0]);
    }
    std::memcpy(dst.data(), f.target.data(), dst.size() * 4);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_RowKernelPixmanOver)->Unit(benchmark::kMillisecond);

// Wall time of one ffmpeg run over `frames` frames of the two one-frame inputs (looped).
double RunFfmpegOverlay(const std::string& target, const std::string& layer, int frames,
                        const std::string& graph) {
    std::vector<std::string> args = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-nostdin",
                                     "-threads",
                                     "1",
                                     "-filter_threads",
                                     "1",
                                     "-filter_complex_threads",
                                     "1"};
    for (const std::string* input : {&target, &layer})
        args.insert(args.end(),
                    {"-stream_loop", std::to_string(frames - 1), "-f", "rawvideo", "-pix_fmt",
                     "rgba", "-s", std::to_string(kW) + "x" + std::to_string(kH), "-i", *input});
    args.insert(args.end(), {"-filter_complex", graph, "-frames:v", std::to_string(frames), "-f",
                             "rawvideo", "-pix_fmt", "rgba", "-y", "/dev/null"});
    return qc::bench::TimedRun(std::move(args));
}

void BM_RowKernelFfmpegOverlay(benchmark::State& state) {
    constexpr int kFrames = 20;
    const auto dir = std::filesystem::temp_directory_path();
    const std::string stem = "pxbench-" + std::to_string(getpid());
    const std::string target = (dir / (stem + "-target.rgba")).string(),
                      layer = (dir / (stem + "-layer.rgba")).string();
    // ffmpeg's rgba is bytes R, G, B, A; the cost does not depend on the order.
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(Frames().target.data()), kPixels * 4);
    std::ofstream(layer, std::ios::binary)
        .write(reinterpret_cast<const char*>(Frames().layer.data()), kPixels * 4);
    for (auto _ : state) {
        const double with = RunFfmpegOverlay(target, layer, kFrames,
                                             "[0:v][1:v]overlay=format=rgb:eof_action=pass");
        const double without = RunFfmpegOverlay(target, layer, kFrames, "[1:v]nullsink;[0:v]null");
        if (with < 0 || without < 0) {
            state.SkipWithError("ffmpeg did not run");
            break;
        }
        state.SetIterationTime(std::max(with - without, 1e-6) / kFrames);
    }
    std::filesystem::remove(target);
    std::filesystem::remove(layer);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_RowKernelFfmpegOverlay)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
