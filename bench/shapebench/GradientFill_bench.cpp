// Gradient fills of a full-HD target covered by one rectangle: linear, radial and conic at the
// three processor levels, on the calling thread (one stripe). Reports megapixels per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/appparams/AppParameters.h"
#include "pixel/agg_ext/GradientFill.h"
#include "pixel/agg_ext/GradientStops.h"

namespace {

using namespace qc::pixel::agg_ext;

// Only the path building and the fill are timed: the pixels, colour ramp and matrix are made once
// before the loop and reused by each iteration. The renderer reaches the pixel vector through the
// pixel format and rendering buffer, so all of these must outlive it.
constexpr int kW = 1920;
constexpr int kH = 1080;

void BM_GradientFill(benchmark::State& state) {
    const int type = int(state.range(0));
    const auto level = GradientCpuLevel(state.range(1));
    std::vector<agg::int8u> pixels(size_t(kW) * kH * 4, 0);
    agg::rendering_buffer rbuf(pixels.data(), kW, kH, kW * 4);
    PixfmtBgra32Plain pixfmt(rbuf);
    ShapeRenderer renderer(pixfmt);
    std::vector<uint32_t> ramp(1024, 0);
    const std::vector<GradientStop> stops{{0, 0xFF2040F0u, 0}, {10000, 0xFFF08020u, 0}};
    // One call fills one 8-bit channel, so four shifts make up a whole entry; at shift 16 the
    // stops give 0x20 and 0xF0.
    for (unsigned shift : {0u, 8u, 16u, 24u}) {
        FillGradientChannel(ramp.data(), 1024, stops, shift, 0, 0, 0);
    }
    // The translation comes first, so the target's centre (960, 540) lands on the origin and the
    // 0.4 radian rotation turns about it.
    agg::trans_affine m = agg::trans_affine_translation(-kW / 2.0, -kH / 2.0);
    m *= agg::trans_affine_rotation(0.4);
    for (auto _ : state) {
        ShapeRasterizer ras;
        ras.move_to_d(0, 0);
        ras.line_to_d(kW, 0);
        ras.line_to_d(kW, kH);
        ras.line_to_d(0, kH);
        ras.close_polygon();
        DrawGradientFill(level, ras, rbuf, renderer, &m, GradientColorRamp{ramp.data(), 1024}, type,
                         0, 0, true, false, 700.0, PathRasterFiller{});
        benchmark::DoNotOptimize(pixels.data());
    }
    // A fill is 2.0736 megapixels; at 2 ms each the rate reads about 1037.
    state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

BENCHMARK(BM_GradientFill)
    ->ArgNames({"type", "level"})
    ->ArgsProduct({{kGradientLinearX, kGradientRadial, kGradientConic}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
