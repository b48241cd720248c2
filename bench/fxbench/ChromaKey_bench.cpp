// The chroma key on one 1920x1080 frame (half random pixels, half greens around the key) at kernel
// sizes 1, 3 and 63 on the calling thread, with adaptive alpha, the ramp and both boxes, beside
// ffmpeg's chromakey filter on yuva444p with one filter thread (its cost per frame: the wall time
// of a run with the filter less that of a run with only the format conversion, over the same
// frames). Metric: pixels per second (items_per_second).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "FfmpegAnchor.h"
#include "pixel/chroma/ChromaKey.h"
#include "pixel/core/ImageView.h"

namespace {

using namespace qc;

constexpr int kW = 1920, kH = 1080;
constexpr int64_t kPixels = int64_t(kW) * kH;

// B, G, R, A pixels, row 0 first.
const std::vector<uint32_t>& Frame() {
    static const std::vector<uint32_t> frame = [] {
        std::vector<uint32_t> f(static_cast<size_t>(kPixels));
        std::mt19937 rng(7);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t p = rng();
                if (x >= kW / 2) // a green screen with noise
                    p = uint32_t(rng() % 40) | uint32_t(200 + rng() % 56) << 8 |
                        uint32_t(rng() % 40) << 16;
                f[size_t(y) * kW + x] = p | 0xFF000000u;
            }
        return f;
    }();
    return frame;
}

void ChromaKey(benchmark::State& state) {
    std::vector<uint32_t> source = Frame(), target(source.size());
    pixel::EffectKernelParams params;
    pixel::InitSourceImageView(params, reinterpret_cast<uint8_t*>(source.data()), kW * 4, kW, kH,
                               1);
    pixel::InitTargetImageView(params, reinterpret_cast<uint8_t*>(target.data()), kW * 4, kW, kH,
                               1);
    pixel::SetKernelOpacity(params, 1.0);
    const uint32_t green = 0x0000FF00u;
    const int32_t ks = int32_t(state.range(0));
    for (auto _ : state) {
        pixel::ChromaKeyRemoveColors(&params, 1, 1, 1, 1, 0, ks,
                                     reinterpret_cast<const uint8_t*>(&green), 1, 50, 20, 20, 200,
                                     120, 120, 0.05f, 0.1f);
        benchmark::DoNotOptimize(target.data());
    }
    pixel::DeletePrivateSettings(params);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(ChromaKey)->ArgName("ks")->Arg(1)->Arg(3)->Arg(63)->Unit(benchmark::kMillisecond);

void ChromaKeyFfmpeg(benchmark::State& state) {
    qc::bench::TimeFfmpegFilter(
        state, Frame().data(), kW, kH, "bgra",
        "format=yuva444p,chromakey=color=0x00FF00:similarity=0.1:blend=0.05", "format=yuva444p");
}
BENCHMARK(ChromaKeyFfmpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// The HSL key over the same frame into a one-byte mask: on the calling thread, and in stripes
// over every image worker. Bounds: a green key with soft bands on all three channels (the slowest
// variant). Goal: 150 Mpx/s on one thread.
#include "pixel/chroma/HslChromaKey.h"

namespace {

void HslKey(benchmark::State& state) {
    const std::vector<uint32_t>& source = Frame();
    const int32_t step = (kW + 127) / 128 * 128;
    std::vector<uint8_t> mask(size_t(step) * kH);
    const pixel::HslKeyBounds b{75, 95, 60, 110, 80, 180, 40, 220, 100, 255, 60, 300};
    const bool striped = state.range(0) != 0;
    pixel::CStripeExecutor* executor = pixel::CStripeExecutor::GetInstance();
    if (striped)
        executor->StartWorkers();
    for (auto _ : state) {
        if (striped)
            pixel::HslKeyMaskStriped(executor, reinterpret_cast<const uint8_t*>(source.data()),
                                     kW * 4, kW, kH, mask.data(), step, b, -1);
        else
            pixel::HslKeySelectVariant(reinterpret_cast<const uint8_t*>(source.data()), kW * 4, kW,
                                       kH, mask.data(), step, b.hueLow, b.hueHigh, b.hueOuterLow,
                                       b.hueOuterHigh, b.lightLow, b.lightHigh, b.lightOuterLow,
                                       b.lightOuterHigh, b.satLow, b.satHigh, b.satOuterLow,
                                       b.satOuterHigh);
        benchmark::DoNotOptimize(mask.data());
    }
    if (striped)
        executor->StopWorkers();
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(HslKey)->ArgName("striped")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
