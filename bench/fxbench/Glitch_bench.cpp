// The glitch renderer on one 1920x1080 B, G, R, A frame with its three stages in use at their
// default settings (shift with clear, channel split, half-size blocks half a picture apart, one
// map for the clip's lifetime with the default 20 % frequency range), each with its own seed.
// GlitchDefault walks the frames of a 10 s clip at 25 fps, so idle frames of the maps' activity
// count as they come; GlitchActive keeps every stage active (no frequency range).
// Metric: frames per second (items_per_second).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "pixel/kernels/glitch/Glitch.h"

namespace {

using namespace qc::pixel;

constexpr int kW = 1920, kH = 1080;

GlitchStageList ThreeStages(bool active) {
    GlitchStageList list;
    list.callback = GlitchBlockCallback;
    for (int i = 0; i < 3; ++i) {
        GlitchStageSettings& s = list.stages[i];
        s.stageNumber = i;
        s.use = 1;
        s.seed = 0x1234567u * uint32_t(i + 1);
        s.frequencyMax = 10001; // lifetime of 250 frames at 25 fps, plus one
        s.frequencyMin = 8001;
        if (active)
            s.frequencyMin = s.frequencyMax;
    }
    return list;
}

void Run(benchmark::State& state, bool active) {
    std::vector<uint32_t> source(size_t(kW) * kH), target(source.size());
    std::mt19937 rng(1);
    for (uint32_t& v : source)
        v = rng();
    const GlitchStageList list = ThreeStages(active);
    int frame = 0;
    for (auto _ : state) {
        RenderGlitch({reinterpret_cast<uint8_t*>(target.data()), kW, kH, kW * 4},
                     {reinterpret_cast<const uint8_t*>(source.data()), kW, kH, kW * 4},
                     {double(frame), 250, 25}, list);
        benchmark::DoNotOptimize(target.data());
        frame = (frame + 1) % 250;
    }
    state.SetItemsProcessed(state.iterations());
}

void GlitchDefault(benchmark::State& state) {
    Run(state, false);
}
void GlitchActive(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(GlitchDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(GlitchActive)->Unit(benchmark::kMillisecond);

} // namespace
