#pragma once
// The frames the kernel benchmarks draw: a random 1920x1080 B, G, R, A source and a target of the
// same size, bound to a kernel record at full opacity (private settings freed at the end).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "pixel/core/ImageView.h"

namespace qc::bench {

constexpr int kW = 1920, kH = 1080;

struct KernelFrames {
    std::vector<uint32_t> source, target;
    pixel::EffectKernelParams params;
    KernelFrames() : source(size_t(kW) * kH), target(source.size()) {
        std::mt19937 rng(1);
        for (uint32_t& v : source)
            v = rng();
        pixel::InitSourceImageView(params, src(), kW * 4, kW, kH, 1);
        pixel::InitTargetImageView(params, dst(), kW * 4, kW, kH, 1);
        pixel::SetKernelOpacity(params, 1.0);
    }
    ~KernelFrames() { pixel::DeletePrivateSettings(params); }
    KernelFrames(const KernelFrames&) = delete;
    uint8_t* src() { return reinterpret_cast<uint8_t*>(source.data()); }
    uint8_t* dst() { return reinterpret_cast<uint8_t*>(target.data()); }
};

// Times draw(frames) once per iteration, one frame an item.
template <class Draw> void RunFrames(benchmark::State& state, Draw draw) {
    KernelFrames f;
    for (auto _ : state) {
        draw(f);
        benchmark::DoNotOptimize(f.target.data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace qc::bench
