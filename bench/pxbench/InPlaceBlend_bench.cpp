// In-place blend family, row kernels, resize and striped composition on a 1920x1080 frame.
// Metric: visible layer pixels per second (items_per_second).
//
// With --family inplace pxbench prints a table of the in-place family instead, scalar beside SSE2:
//   pxbench --family inplace [--codes 1-11,101] [--variants all|0,5,...] [--masks 0,2,...]
//           [--runs N]
// Codes and variants take lists with ranges; code 101 runs the mask indices of --masks. Metric:
// megapixels per second of one 1920x1080 blend at offset (0, 0), median of the runs after three
// warm-ups, the target restored before every run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pixel/blend/InPlaceBlend.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/resize/ImageResize.h"
#include "pixel/rowops/RowKernels.h"

namespace {

using namespace qc::pixel;

// The pixel count behind the rates: 1920 * 1080 = 2,073,600 pixels, at four bytes each in the
// buffers below.
constexpr int kW = 1920, kH = 1080;

// The generator's seed is fixed, so each process starts from the same bytes. Alphas are random too
// and no benchmark here makes them opaque; the variant flags go to the blend as arguments only.
// The views point into the vectors, so they hold only while the vectors keep their storage.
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

// Built on the first call and shared from then on. The blends write into its target, so what one
// benchmark leaves there is what the next one starts from.
Frames& SharedFrames() {
    static Frames frames;
    return frames;
}

// Args: code, variant (4T + 2S + F), path (0 scalar, 8 SSE2), x offset.
void BM_BlendInPlace(benchmark::State& state) {
    const int code = int(state.range(0)), variant = int(state.range(1));
    // A named object, so it lives to the end of the function and covers the whole timing loop; an
    // unnamed temporary would end at the semicolon.
    ScopedCpuFeatureOverride path(uint32_t(state.range(2)));
    // A shifted run also moves down: x offset -3 draws at (-3, 5), which cuts three columns at the
    // left and five rows at the bottom.
    const int dx = int(state.range(3)), dy = dx == 0 ? 0 : 5;
    Frames& f = SharedFrames();
    // The lowest bit picks the opacity here, unlike the layer compositor's variants, where it
    // marks the frame opaque. Variant 5 = 4 + 1 sets the first flag, clears the second and blends
    // at 255.
    const int opacity = (variant & 1) ? 255 : 200;
    for (auto _ : state) {
        BlendInPlace(variant & 4, variant & 2, code, 0, 0, 0, opacity, f.Target(), f.Source(), dx,
                     dy);
        benchmark::ClobberMemory();
    }
    // Only pixels that land on the target count: (1920 - 3) * (1080 - 5) = 2,060,775 at offset
    // (-3, 5).
    state.SetItemsProcessed(state.iterations() * int64_t(kW - std::abs(dx)) * (kH - dy));
    state.SetLabel(state.range(2) ? "SSE2" : "scalar");
}

void BlendArgs(benchmark::internal::Benchmark* b) {
    // 33 codes by 8 variants by 2 paths give 528 entries at offset 0.
    for (int code = 0; code <= 32; ++code)
        for (int variant = 0; variant < 8; ++variant)
            for (int path : {0, 8})
                b->Args({code, variant, path, 0});
    // The shifted position is measured on the scalar path only.
    for (int variant : {0, 7})
        b->Args({kBlendSrcOver, variant, 0, -3});
}
BENCHMARK(BM_BlendInPlace)->Apply(BlendArgs)->Unit(benchmark::kMillisecond);

// The argument takes the place of the value the table derives as entry / 4. With no feature
// override, the blend runs under the features already in force.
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
    // Fetched ahead of the loop so that the lookup is not timed.
    const int32_t* rec = GetPixelEngineContext()->reciprocalTable;
    for (auto _ : state) {
        if (state.range(0) == 0)
            FastBlendRows32(f.target.data(), f.source.data(), kW, kH, kW * 4, kW * 4);
        else
            BlendExRows32(f.target.data(), f.source.data(), kW, kH, kW * 4, kW * 4, rec);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_RowKernels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Striped integral composition through the stripe executor, by thread count.
void BM_StripedBlend(benchmark::State& state) {
    // Google Benchmark may call this function several times per entry; the static keeps one
    // executor, so the workers start once and stay for later thread counts.
    static CStripeExecutor* executor = [] {
        auto* e = new CStripeExecutor;
        e->StartWorkers(7);
        return e;
    }();
    Frames& f = SharedFrames();
    StripeOptions options;
    // The argument is the total thread count and the option holds one fewer: 8 gives 7, the number
    // of workers started, and 1 gives 0.
    options.threadCount = int32_t(state.range(0)) - 1;
    const ImageView target = f.Target();
    // The kernel writes to the captured target and ignores its second view, which is why Run is
    // handed the source twice. A band with first 270 and count 270 takes source rows 270 to 539
    // and draws them at y = 270, onto the same target rows, so separate bands write separate rows.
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
// Rates use wall time, since the main thread's CPU time would not include work done on the
// workers.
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
    // Counts output pixels, 921,600 per resize, not the source pixels read.
    state.SetItemsProcessed(state.iterations() * 1280 * 720);
}
BENCHMARK(BM_Resize)
    ->Arg(1)
    ->Arg(2)
    ->Arg(6 | RESIZE_ANTIALIASING)
    ->Arg(16 | RESIZE_ANTIALIASING)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

// "1-11,101" -> 1, 2, ..., 11, 101; "all" -> 0 .. allCount - 1.
std::vector<int> NumberList(const std::string& text, int allCount) {
    std::vector<int> out;
    if (text == "all") {
        for (int i = 0; i < allCount; ++i)
            out.push_back(i);
        return out;
    }
    size_t start = 0;
    while (start <= text.size()) {
        // The last item has no comma after it: npos is cut to the text's length, start then passes
        // that length and the loop ends.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        // The search starts at 1 so that a leading minus stays part of the number. An empty item
        // adds nothing, nor does a range whose end lies below its start.
        const size_t dash = item.find('-', 1);
        if (!item.empty()) {
            const int first = std::atoi(item.c_str());
            const int last = dash == std::string::npos ? first : std::atoi(item.c_str() + dash + 1);
            for (int n = first; n <= last; ++n)
                out.push_back(n);
        }
        start = comma + 1;
    }
    return out;
}

// The work vector must be the buffer that blend writes to, and pristine at least as long. Runs
// must be 1 or more, or there is no rate to return; the caller clamps it.
double MedianMpxInPlace(const std::vector<uint8_t>& pristine, std::vector<uint8_t>& work, int runs,
                        const std::function<void()>& blend) {
    std::vector<double> rates;
    for (int i = 0; i < runs + 3; ++i) {
        // Restored outside the timed span, so each run blends onto the same pixels and the copy
        // costs nothing in the figure.
        std::memcpy(work.data(), pristine.data(), work.size());
        const auto t0 = std::chrono::steady_clock::now();
        blend();
        const auto t1 = std::chrono::steady_clock::now();
        // A blend of 2 ms rates 2.0736 / 0.002 = 1036.8 megapixels per second.
        if (i >= 3)
            rates.push_back(double(kW) * kH / std::chrono::duration<double>(t1 - t0).count() / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    // With an even count this is the upper of the two middle values: index 2 of 4 runs, index 7 of
    // 15.
    return rates[rates.size() / 2];
}

// The value in the format, or "-" where there is nothing to rate.
std::string Formatted(bool rated, const char* format, double value) {
    if (!rated)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// main asks this before it looks for the compositor's table options, so --codes or --masks beside
// --family inplace lead to this table.
bool HasInPlaceFamilyOption(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--family") == 0 && std::strcmp(argv[i + 1], "inplace") == 0)
            return true;
    return false;
}

int InPlaceTableMain(int argc, char** argv) {
    std::string codes = "0-32,101", variants = "all", masks = "0,2,4,6,16,17";
    int runs = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--codes")
            codes = v;
        else if (a == "--variants")
            variants = v;
        else if (a == "--masks")
            masks = v;
        else if (a == "--runs")
            runs = std::max(1, std::atoi(v.c_str()));
        else if (a != "--family") {
            std::fprintf(stderr, "pxbench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    Frames& f = SharedFrames();
    // Copied before the first blend; every measurement starts from it and the last step puts it
    // back.
    const std::vector<uint8_t> pristine = f.target;
    const bool sse2 = GetPixelEngineContext()->features & CPU_SSE2;
    std::printf("in-place family, 1920x1080 at (0, 0), 1 thread, median of %d runs\n", runs);
    std::printf("%-5s %-5s %-4s %12s %12s %7s\n", "code", "mask", "var", "scalar Mpx/s",
                "SSE2 Mpx/s", "ratio");
    for (int code : NumberList(codes, 33)) {
        const bool mask = code == kBlendMask;
        // The mask code walks mask indices with the variant held at 0, the others walk variants
        // with the mask values at 0.
        for (int entry : mask ? NumberList(masks, 18) : NumberList(variants, 8)) {
            const int v = mask ? 0 : entry;
            // An index is 4 * sub + 2 * alpha + invert: 6 gives 1, 1, 0 and 17 gives 4, 0, 1.
            const int sub = mask ? entry / 4 : 0, alpha = mask ? (entry >> 1) & 1 : 0,
                      invert = mask ? entry & 1 : 0;
            const int opacity = (v & 1) ? 255 : 200;
            double rate[2] = {0, 0};
            for (int path = 0; path < (sse2 ? 2 : 1); ++path) {
                // Scoped to one pass, so each override ends before the next begins and none is
                // left when the members are looked up.
                ScopedCpuFeatureOverride features(path ? uint32_t(CPU_SSE2) : 0u);
                rate[path] = MedianMpxInPlace(pristine, f.target, runs, [&] {
                    BlendInPlace(v & 4, v & 2, code, sub, alpha, invert, opacity, f.Target(),
                                 f.Source(), 0, 0);
                });
            }
            // Cells whose member draws nothing (destination modes at variant 7) are not rated.
            const int32_t mode = uint32_t(code) > 32 ? int32_t(kBlendSrcOver) : code;
            const InPlaceVariant variant = InPlaceVariant::FromIndex(v);
            const bool scalarDraws = mask || ScalarMember(mode, variant.Group());
            const bool sse2Draws = mask || Sse2Member(mode, variant);
            // The temporary strings live until printf returns. The ratio is computed even when it
            // is not shown, hence the floor under its divisor.
            std::printf("%-5d %-5s %-4s %12s %12s %7s\n", code,
                        mask ? std::to_string(entry).c_str() : "-",
                        mask ? "-" : std::to_string(v).c_str(),
                        Formatted(scalarDraws, "%.0f", rate[0]).c_str(),
                        Formatted(sse2Draws, "%.0f", rate[1]).c_str(),
                        Formatted(scalarDraws && sse2Draws && rate[0] > 0, "%.1fx",
                                  rate[1] / std::max(rate[0], 1e-9))
                            .c_str());
        }
    }
    std::memcpy(f.target.data(), pristine.data(), pristine.size());
    return 0;
}
