// Writing and reading packets of many markers, without colours (the chapter track alone) and
// coloured (the own list too): the time per packet should grow linearly with the count.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/xmp/XMPHelper.h"

namespace {

// Spaces the markers half a second apart and makes each a quarter second long, so none overlap:
// marker 3 runs from 1.5 to 1.75.
std::vector<qc::xmp::MediaMarker> Markers(std::size_t count, bool coloured = true) {
    std::vector<qc::xmp::MediaMarker> markers(count);
    for (std::size_t i = 0; i < count; ++i) {
        markers[i].start = double(i) * 0.5;
        markers[i].end = markers[i].start + 0.25;
        markers[i].name = "Marker " + std::to_string(i);
        markers[i].hasColor = coloured;
        // The product is cut to 32 bits, then to 24. The odd factor gives every index below 2^24
        // its own colour: 0 gives 0, 1 gives 0x3779B1. The value is set even when hasColor is
        // false.
        markers[i].color = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
    }
    return markers;
}

qc::xmp::ProjectMetaTags Tags() {
    qc::xmp::ProjectMetaTags tags;
    tags.frameRate = 25;
    return tags;
}

void BM_WriteMarkers(benchmark::State& state) {
    qc::xmp::InitXmpToolkit();
    const auto markers = Markers(std::size_t(state.range(0)), state.range(1) != 0);
    // Markers and tags are built before the loop, so only CreateXMP and the check of its result
    // are timed.
    const auto tags = Tags();
    for (auto _ : state) {
        std::string packet = qc::xmp::CXMPHelper::CreateXMP(tags, markers.data(), markers.size());
        if (packet.empty())
            state.SkipWithError("no packet");
        benchmark::DoNotOptimize(packet);
    }
}
BENCHMARK(BM_WriteMarkers)
    ->ArgsProduct({{1250, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ReadMarkers(benchmark::State& state) {
    qc::xmp::InitXmpToolkit();
    // Takes the default of coloured markers, so the packet being read is the larger kind.
    const auto markers = Markers(std::size_t(state.range(0)));
    const std::string packet =
        qc::xmp::CXMPHelper::CreateXMP(Tags(), markers.data(), markers.size());
    for (auto _ : state) {
        auto tags = qc::xmp::CXMPHelper::ParseXMPFromString(packet);
        if (tags.markers.size() != markers.size())
            state.SkipWithError("markers lost");
    }
    // Complexity() fits its growth curve over this N, the marker count.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadMarkers)
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
