// The transition kernels on one 1920x1080 B, G, R, A frame at mid progress with their default
// cell sizes and opacity 255, beside a plain frame copy (CopyPixelRows32) in the same run.
// Metric: frames per second (items_per_second); compare each with FrameCopy.

#include <benchmark/benchmark.h>

#include "KernelFrames.h"

#include <random>
#include <vector>

#include "pixel/core/ImageView.h"
#include "pixel/kernels/transition/AlphaTransitions.h"
#include "pixel/kernels/transition/PageCurl.h"
#include "pixel/kernels/transition/Transitions.h"
#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/rowops/RowKernels.h"

namespace {

using namespace qc::pixel;

using qc::bench::kH;
using qc::bench::kW;
using Frames = qc::bench::KernelFrames;

template <class Draw> void Run(benchmark::State& state, Draw draw) {
    qc::bench::RunFrames(state, draw);
}

const int32_t kSingleThread = 0;

void FrameCopy(benchmark::State& s) {
    Run(s, [](Frames& f) { CopyPixelRows32(f.dst(), kW, kH, kW * 4, f.src(), kW * 4, false); });
}
// A transition's settings: reverse off, half way, the cell sizes and type given.
TransitionSettings Halfway(int32_t cellWidth, int32_t cellHeight, int32_t type) {
    TransitionSettings t;
    t.progress = 0.5;
    t.cellWidth = cellWidth;
    t.cellHeight = cellHeight;
    t.type = type;
    return t;
}
ImageView Target(Frames& f) {
    return {f.dst(), kW, kH, kW * 4};
}
ConstImageView Source(Frames& f) {
    return {f.src(), kW, kH, kW * 4};
}

void DiffuseScalar(benchmark::State& s) {
    Run(s, [](Frames& f) { DiffuseTransitionRows32(Target(f), Source(f), Halfway(8, 8, 1)); });
}
void DiffuseSse2(benchmark::State& s) {
    Run(s, [](Frames& f) { DiffuseTransitionRowsSSE2(Target(f), Source(f), Halfway(8, 8, 1)); });
}
void Mosaic(benchmark::State& s) {
    Run(s, [](Frames& f) {
        TransitionSettings t = Halfway(64, 64, 3100);
        t.gradient = 0.5;
        t.opacity = 65536;
        MosaicTransitionRows32(Target(f), Source(f), t);
    });
}
void Push(benchmark::State& s) {
    Run(s, [](Frames& f) {
        TransitionSettings t = Halfway(kW, kH, 2100);
        t.gradient = 0.5;
        t.overlap = 0.2;
        PushTransitionRows32(Target(f), Source(f), t);
    });
}
void SwingPanel(benchmark::State& s) {
    Run(s, [](Frames& f) {
        TransitionSettings t = Halfway(240, 240, 0);
        t.kind = 1;
        SwingTransitionRows32(Target(f), Source(f), t);
    });
}
void SwingBlinds(benchmark::State& s) {
    Run(s, [](Frames& f) {
        TransitionSettings t = Halfway(kW, kH, 3);
        t.kind = 1400;
        SwingTransitionRows32(Target(f), Source(f), t);
    });
}
void Chess(benchmark::State& s) {
    Run(s, [](Frames& f) { ChessTransition32(&kSingleThread, f.params, 0, 0.3, 16, 16); });
}
void FadeFX(benchmark::State& s) {
    Run(s, [](Frames& f) { FadeFXTransition32(&kSingleThread, f.params, 0, 0.3, 32, 32, 13); });
}
void PageTurnGrid(benchmark::State& s) {
    Run(s, [](Frames& f) { PageTurnGrid32(&kSingleThread, f.params, 0, 0.3, kW, kH, 8); });
}
// The page curl with the effect's default settings at 15 degrees, no antialiasing.
void PageCurl(benchmark::State& s) {
    PageCurlSettings c{500, 19, 19, 200, 9, 9, 128, 190, 190, 128, 386, 386, 100, 38, 38, 64, 0};
    Run(s, [&c](Frames& f) { PageCurlTransition32(&kSingleThread, f.params, 0, 0.3, &c, 15, 8); });
}
void Transparency(benchmark::State& s) {
    Run(s, [](Frames& f) {
        SetKernelOpacity(f.params, 0.5);
        TransparencyKernel32(&kSingleThread, f.params);
    });
}

BENCHMARK(FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(DiffuseScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(DiffuseSse2)->Unit(benchmark::kMillisecond);
BENCHMARK(Mosaic)->Unit(benchmark::kMillisecond);
BENCHMARK(Push)->Unit(benchmark::kMillisecond);
BENCHMARK(SwingPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(SwingBlinds)->Unit(benchmark::kMillisecond);
BENCHMARK(Chess)->Unit(benchmark::kMillisecond);
BENCHMARK(FadeFX)->Unit(benchmark::kMillisecond);
BENCHMARK(PageTurnGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(PageCurl)->Unit(benchmark::kMillisecond);
BENCHMARK(Transparency)->Unit(benchmark::kMillisecond);

// One mode of each wipe family through the dispatcher, at its default cell size for a frame
// (one cell across the picture for the sides and doors, 64 x 64 cells for the patterns), soft
// edges of a quarter cell.
void Wipe(benchmark::State& state, int32_t type, int32_t mode, int32_t cell) {
    Run(state, [&](Frames& f) {
        WipeTransitionKernel({f.dst(), kW, kH, kW * 4}, {f.src(), kW, kH, kW * 4},
                             {true, 0.4, cell, cell, type, mode, 0.25, 255});
    });
}
BENCHMARK_CAPTURE(Wipe, Door1104, 0, 1104, kW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Wipe, Side1204, 1, 1204, kW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Wipe, Centre1304, 2, 1304, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Wipe, Strips1400, 3, 1400, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Wipe, RandomStrips1, 4, 1, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Wipe, Checker1, 5, 1, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Wipe, Clock16, 6, 16, 64)->Unit(benchmark::kMillisecond);

} // namespace
