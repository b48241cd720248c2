// The SVG reader and rasteriser: parse + draw of a generated icon set (24 icons of the shapes an
// icon uses: rounded rectangles, circles, curved paths, strokes with round joins, a gradient) at
// 16, 24 and 32 px, and one 1080p picture of 200 such shapes. Metric: microseconds per icon or
// picture (the time per iteration divided by the icons drawn); no goal is set.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/svg/SvgDocument.h"

namespace {

std::string Icon(int i) {
    const std::string c = std::to_string(4 + i % 5);
    return "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32' viewBox='0 0 32 32'>"
           "<defs><linearGradient id='g'><stop offset='0' stop-color='#3b7dd8'/><stop "
           "offset='1' stop-color='#1b3d78'/></linearGradient></defs>"
           "<rect x='2' y='2' width='28' height='28' rx='" +
           c + "' fill='url(#g)'/><circle cx='" + std::to_string(10 + i % 12) +
           "' cy='12' r='5' fill='white' fill-opacity='0.8'/>"
           "<path d='M6 26 C 10 " +
           std::to_string(14 + i % 8) +
           " 18 30 26 18' fill='none' stroke='#ffcc00' stroke-width='2.5' "
           "stroke-linejoin='round' stroke-linecap='round'/>"
           "<path d='M22 4 L28 4 L28 10 Z' fill='#e04040' stroke='black' stroke-width='0.75'/>"
           "</svg>";
}

std::string Picture() {
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='1920' height='1080'>";
    for (int i = 0; i < 200; ++i) {
        const int x = (i * 97) % 1800, y = (i * 53) % 1000;
        s += "<circle cx='" + std::to_string(x + 60) + "' cy='" + std::to_string(y + 40) + "' r='" +
             std::to_string(20 + i % 50) + "' fill='#" +
             std::to_string(100000 + i * 4321 % 800000) +
             "' fill-opacity='0.7' stroke='black' stroke-width='3'/>";
    }
    return s + "</svg>";
}

void Draw(const std::string& svg, int size, qc::svg::SvgPixels& pixels) {
    const int result = qc::svg::RenderSvgPixels(reinterpret_cast<const std::uint8_t*>(svg.data()),
                                                svg.size(), size, size, pixels);
    benchmark::DoNotOptimize(result);
}

void BM_IconSet(benchmark::State& state) {
    const int size = int(state.range(0));
    std::vector<std::string> icons;
    for (int i = 0; i < 24; ++i)
        icons.push_back(Icon(i));
    qc::svg::SvgPixels pixels;
    for (auto _ : state)
        for (const std::string& icon : icons)
            Draw(icon, size, pixels);
    state.SetItemsProcessed(state.iterations() * std::int64_t(icons.size()));
    state.counters["us_per_icon"] =
        benchmark::Counter(double(state.iterations()) * double(icons.size()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IconSet)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_Picture1080p(benchmark::State& state) {
    const std::string svg = Picture();
    qc::svg::SvgPixels pixels;
    for (auto _ : state)
        Draw(svg, -1, pixels);
    state.counters["us_per_picture"] =
        benchmark::Counter(double(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Picture1080p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
