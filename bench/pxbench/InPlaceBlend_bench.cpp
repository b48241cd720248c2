// In-place blend family, row kernels, resize and striped composition on a 1920x1080 frame.
// Metric: visible layer pixels per second (items_per_second).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "pixel/blend/InPlaceBlend.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/resize/ImageResize.h"
#include "pixel/rowops/RowKernels.h"

namespace {

using namespace qc::pixel;

constexpr int kW = 1920, kH = 1080;

struct Frames {
    std::vector<uint8_t> target, source;
    Frames() : target(size_t(kW) * kH * 4), source(size_t(kW) * kH * 4) {
        std::mt19937 rng(1);
        for (auto& b : target)
            b = uint8_t(rng());
        for (auto& b : source)
            b = uint8_t(rng());
    }
    ImageView Target() { return ImageView{target.data(), kW, kH, kW * 4}; }
    ImageView Source() { return ImageView{source.data(), kW, kH, kW * 4}; }
};

Frames& SharedFrames() {
    static Frames frames;
    return frames;
}

// Args: code, variant (4T + 2S + F), path (0 scalar, 8 SSE2), x offset.
void BM_BlendInPlace(benchmark::State& state) {
    const int code = int(state.range(0)), variant = int(state.range(1));
    ScopedCpuFeatureOverride path(uint32_t(state.range(2)));
    const int dx = int(state.range(3)), dy = dx == 0 ? 0 : 5;
    Frames& f = SharedFrames();
    const int opacity = (variant & 1) ? 255 : 200;
    for (auto _ : state) {
        BlendInPlace(variant & 4, variant & 2, code, 0, 0, 0, opacity, f.Target(), f.Source(), dx,
                     dy);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW - std::abs(dx)) * (kH - dy));
}

void BlendArgs(benchmark::internal::Benchmark* b) {
    for (int code = 0; code <= 32; ++code)
        for (int variant : {0, 1, 5, 7})
            for (int path : {0, 8})
                b->Args({code, variant, path, 0});
    for (int variant : {0, 7})
        b->Args({kBlendSrcOver, variant, 0, -3});
}
BENCHMARK(BM_BlendInPlace)->Apply(BlendArgs)->Unit(benchmark::kMillisecond);

void BM_MaskMode(benchmark::State& state) {
    Frames& f = SharedFrames();
    for (auto _ : state) {
        BlendInPlace(0, 0, kBlendMask, int(state.range(0)), 1, 0, 200, f.Target(), f.Source(), 0,
                     0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_MaskMode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_RowKernels(benchmark::State& state) {
    Frames& f = SharedFrames();
    const int32_t* rec = GetPixelEngineContext()->reciprocalTable;
    for (auto _ : state) {
        if (state.range(0) == 0)
            FastBlendRows(f.target.data(), f.source.data(), kW, kH, kW * 4, kW * 4);
        else
            BlendExRows(f.target.data(), f.source.data(), kW, kH, kW * 4, kW * 4, rec);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_RowKernels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Striped integral composition through the stripe executor, by thread count.
void BM_StripedBlend(benchmark::State& state) {
    static CStripeExecutor* executor = [] {
        auto* e = new CStripeExecutor;
        e->StartWorkers(7);
        return e;
    }();
    Frames& f = SharedFrames();
    StripeOptions options;
    options.threadCount = int32_t(state.range(0)) - 1;
    const ImageView target = f.Target();
    StripeKernel kernel = [target](const ImageView& s, const ImageView&, uint64_t, int32_t first,
                                   int32_t count) {
        const ImageView band{GetRowAddress(s.data, first, s.stride), s.width, count, s.stride};
        BlendInPlace(0, 0, kBlendMultiply, 0, 0, 0, 200, target, band, 0, first);
        return 0;
    };
    for (auto _ : state)
        executor->Run(f.Source(), f.Source(), kernel, options);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_StripedBlend)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Resize(benchmark::State& state) {
    Frames& f = SharedFrames();
    std::vector<uint8_t> out(1280 * 720 * 4);
    const int32_t mode = int32_t(state.range(0));
    for (auto _ : state)
        ResizeImage(nullptr, f.source.data(), kW * 4, {kW, kH}, out.data(), 1280 * 4, {1280, 720},
                    mode);
    state.SetItemsProcessed(state.iterations() * 1280 * 720);
}
BENCHMARK(BM_Resize)
    ->Arg(1)
    ->Arg(2)
    ->Arg(6 | RESIZE_ANTIALIASING)
    ->Arg(16 | RESIZE_ANTIALIASING)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

} // namespace
