// Layer compositor on a 1920x1080 layer over a 1920x1080 frame, single thread, warm, and the
// program's entry.
//
// With any of the compositor options pxbench prints a table instead of running the Google
// Benchmark entries:
//   pxbench --codes 3,100,101 [--variants all|0,4,...] [--kinds int,sse2,ssse3,scalar,avx2]
//           [--paths scalar,sse2,ssse3,avx2,avx512] [--positions int,frac,xfrac,clipped]
//           [--masks all|0,1,...] [--runs N]
// A kind is a path at a position: int is the integral position (0, 0) on the SSE2 path, the
// others the fractional position (0.25, 0.5) on their own path; each of --paths runs at every
// position of --positions (default int,frac; xfrac is (0.5, 0), clipped (-13.7, 7.25)). Code 101
// runs the mask indices of --masks (default 0). Metric: visible layer megapixels per second, median
// of the runs after three warm-ups, beside the budgets and the ratio to pixman on the same images
// (its ADD for plus, code 12, its OVER for the others), measured again beside every row, with the
// row's goal for that ratio (0.8 for source over onto targets with alpha, 0.67 otherwise).

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/RowBuilder.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/core/StripeExecutor.h"
#include "platform/ipp/SimdPath.h"

namespace {

using namespace qc::pixel;

constexpr int32_t kW = 1920, kH = 1080;

struct Images {
    std::vector<uint8_t> frame, layer, work;
    Images() : frame(size_t(kW) * kH * 4), layer(size_t(kW) * kH * 4), work(size_t(kW) * kH * 4) {
        std::mt19937 rng(5);
        for (auto& b : frame)
            b = uint8_t(rng());
        for (auto& b : layer)
            b = uint8_t(rng());
    }
    // Opaque images get alpha 255; the others keep their random alphas.
    void Prepare(bool frameOpaque, bool layerOpaque, std::vector<uint8_t>& layerCopy) {
        work = frame;
        layerCopy = layer;
        for (size_t i = 3; i < work.size(); i += 4) {
            if (frameOpaque)
                work[i] = 255;
            if (layerOpaque)
                layerCopy[i] = 255;
        }
    }
};

Images& SharedImages() {
    static Images images;
    return images;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start)
            out.push_back(text.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

std::vector<int> Numbers(const std::string& text, int allCount) {
    std::vector<int> out;
    if (text == "all") {
        for (int i = 0; i < allCount; ++i)
            out.push_back(i);
        return out;
    }
    for (const auto& s : Split(text)) {
        // "a-b" is the range a to b.
        const size_t dash = s.find('-', 1);
        const int first = std::atoi(s.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(s.c_str() + dash + 1);
        for (int i = first; i <= last; ++i)
            out.push_back(i);
    }
    return out;
}

// A path: the feature word handed to the compositor and the widest vector unit its blocks may
// take (avx2 holds them to 256-bit registers where the processor has AVX-512 too).
struct Path {
    const char* name;
    uint32_t features;
    qc::ipp::SimdPath ceiling = qc::ipp::SimdPath::kAvx2;
};
constexpr uint32_t kSse2 = CPU_SSE | CPU_SSE2, kSsse3 = kSse2 | CPU_SSSE3,
                   kAvx2 = kSsse3 | CPU_AVX | CPU_AVX2;

bool PathByName(const std::string& name, Path& out) {
    static const Path paths[] = {{"scalar", 0},
                                 {"sse2", kSse2},
                                 {"ssse3", kSsse3},
                                 {"avx2", kAvx2},
                                 {"avx512", kAvx2, qc::ipp::SimdPath::kAvx512}};
    for (const Path& p : paths)
        if (name == p.name) {
            out = p;
            return true;
        }
    return false;
}

struct Position {
    const char* name;
    double x, y;
};
constexpr Position kPositions[] = {
    {"(0,0)", 0, 0}, {"(.25,.5)", 0.25, 0.5}, {"(.5,0)", 0.5, 0}, {"(-13.7,7.25)", -13.7, 7.25}};

bool PositionByName(const std::string& name, Position& out) {
    const char* names[] = {"int", "frac", "xfrac", "clipped"};
    for (int i = 0; i < 4; ++i)
        if (name == names[i]) {
            out = kPositions[i];
            return true;
        }
    return false;
}

struct Run {
    Path path;
    Position position;
};

template <class F>
double MedianMpx(F&& compose, std::vector<uint8_t>& work, const std::vector<uint8_t>& start,
                 int runs) {
    std::vector<double> rates;
    for (int i = 0; i < runs + 3; ++i) {
        std::memcpy(work.data(), start.data(), work.size());
        const auto t0 = std::chrono::steady_clock::now();
        compose();
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        if (i >= 3)
            rates.push_back(double(kW) * kH / s / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

// pixman's operator (OVER or ADD) of the premultiplied layer, integral or bilinear at (0.25, 0.5).
double PixmanRate(pixman_op_t op, bool fractional, int runs) {
    Images& im = SharedImages();
    std::vector<uint32_t> src(size_t(kW) * kH);
    for (size_t i = 0; i < src.size(); ++i) {
        const uint8_t* p = &im.layer[4 * i];
        const uint32_t a = p[3];
        auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
        src[i] = (a << 24) | (pm(p[2]) << 16) | (pm(p[1]) << 8) | pm(p[0]);
    }
    std::vector<uint8_t> dst(im.frame.size()), start = im.frame;
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH,
                                                 reinterpret_cast<uint32_t*>(dst.data()), kW * 4);
    if (fractional) {
        pixman_transform_t t;
        pixman_transform_init_translate(&t, pixman_double_to_fixed(-0.25),
                                        pixman_double_to_fixed(-0.5));
        pixman_image_set_transform(s, &t);
        pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    const double rate =
        MedianMpx([&] { pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH); },
                  dst, start, runs);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return rate;
}

bool Integral(const Position& position) {
    return position.x == 0 && position.y == 0;
}

// Budgets of the design note for the scenarios they name; 0 where none is set. A fractional
// position is held to 0.6 times the integral SSE2 figure of the same operator (`integralSse2`,
// measured in the same run).
double Budget(int code, int variant, const Position& position, const Path& path,
              double integralSse2) {
    if (path.features == 0)
        return 0;
    if (!Integral(position))
        return 0.6 * integralSse2;
    if (code == 100 && (path.features & CPU_AVX2) && (variant == 5 || variant == 7))
        return 1500;
    if (code == 3 || code == 100) {
        if (variant == 5)
            return 1000;
        if (variant == 4)
            return 300;
    }
    // The other Porter-Duff modes: opaque-target classes without divide back, the block divide
    // back on targets with alpha. Clear, destination and destination over (no blend) included.
    if (code >= 0 && code <= 11 && code != 3)
        return (variant & 1) ? 1000 : 300;
    // Separable modes without a square root or a divide of their own: opaque targets without
    // divide back, byte-wise rows between at variant 7 (saturating sums, minimum, maximum,
    // complement), the float divide back on targets with alpha.
    if ((code >= 12 && code <= 15) || code == 17 || code == 18 || (code >= 25 && code <= 31)) {
        const bool bytewise7 =
            code == 12 || code == 13 || code == 17 || code == 18 || code == 26 || code == 30;
        if (variant == 7)
            return bytewise7 ? 1500 : 1000;
        return (variant & 1) ? 1000 : 300;
    }
    // Overlay, colour dodge and burn, hard light, difference, exclusion, divide: the same classes;
    // soft light, in floating point with square roots, at twice pixman's rate.
    if (code == 22)
        return 60;
    if (code == 16 || (code >= 19 && code <= 24) || code == 32)
        return (variant & 1) ? 1000 : 300;
    return 0;
}

int TableMain(int argc, char** argv) {
    std::string codes = "3", variants = "all", kinds, paths, masks = "0", positions = "int,frac";
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--codes")
            codes = v;
        else if (a == "--variants")
            variants = v;
        else if (a == "--kinds")
            kinds = v;
        else if (a == "--paths")
            paths = v;
        else if (a == "--masks")
            masks = v;
        else if (a == "--positions")
            positions = v;
        else if (a == "--runs")
            runs = std::max(1, std::atoi(v.c_str()));
        else {
            std::fprintf(stderr, "pxbench: unknown option %s\n", a.c_str());
            return 2;
        }
        ++i;
    }
    std::vector<Run> plan;
    for (const auto& k : Split(kinds)) {
        Path p;
        if (k == "int")
            plan.push_back({{"sse2", kSse2}, kPositions[0]});
        else if (PathByName(k, p))
            plan.push_back({p, kPositions[1]});
        else {
            std::fprintf(stderr, "pxbench: unknown kind %s\n", k.c_str());
            return 2;
        }
    }
    for (const auto& name : Split(paths)) {
        Path p;
        if (!PathByName(name, p)) {
            std::fprintf(stderr, "pxbench: unknown path %s\n", name.c_str());
            return 2;
        }
        for (const auto& posName : Split(positions)) {
            Position pos;
            if (!PositionByName(posName, pos)) {
                std::fprintf(stderr, "pxbench: unknown position %s\n", posName.c_str());
                return 2;
            }
            plan.push_back({p, pos});
        }
    }
    if (plan.empty())
        plan = {{{"sse2", kSse2}, kPositions[0]},
                {{"sse2", kSse2}, kPositions[1]},
                {{"ssse3", kSsse3}, kPositions[1]}};
    const uint32_t host = uint32_t(GetPixelEngineContext()->features);

    // The anchor of a row: pixman's ADD for plus (code 12), its OVER for the others, at the
    // row's kind of position, measured again beside every row (the load of a shared machine
    // moves between rows).
    std::printf("anchors (same images, 1 thread): pixman OVER integral %.0f Mpx/s, bilinear "
                "(0.25, 0.5) %.0f Mpx/s; ADD integral %.0f Mpx/s, bilinear %.0f Mpx/s\n",
                PixmanRate(PIXMAN_OP_OVER, false, runs), PixmanRate(PIXMAN_OP_OVER, true, runs),
                PixmanRate(PIXMAN_OP_ADD, false, runs), PixmanRate(PIXMAN_OP_ADD, true, runs));
    auto anchorOf = [&](int code, const Position& position) {
        return PixmanRate(code == 12 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, !Integral(position), runs);
    };
    // The goal of a row's ratio: 0.8 for source over onto targets with alpha (variants 0, 2, 4,
    // 6), 0.67 for the others.
    auto goalOf = [](int code, int variant) { return code == 3 && !(variant & 1) ? 0.8 : 0.67; };
    std::printf("%-5s %-5s %-4s %-7s %-13s %10s %8s %-5s %s\n", "code", "mask", "var", "path",
                "position", "Mpx/s", "budget", "", "x pixman (goal)");
    Images& im = SharedImages();
    std::vector<uint8_t> layerCopy;
    for (int code : Numbers(codes, 33)) {
        const std::vector<int> maskList = code == 101 ? Numbers(masks, 18) : std::vector<int>{-1};
        const std::vector<int> variantList =
            code == 101 ? std::vector<int>{0} : Numbers(variants, 8);
        for (int mask : maskList)
            for (int v : variantList) {
                const bool frameOpaque = v & 1, layerOpaque = v & 2;
                const int32_t opacity = (v & 4) ? 255 : 200;
                const int32_t sub = mask < 0 ? 0 : mask / 4;
                const int32_t alfa = mask < 0 ? 0 : (mask >> 1) & 1;
                const int32_t invert = mask < 0 ? 0 : mask & 1;
                auto measure = [&](const Path& path, const Position& position) {
                    im.Prepare(frameOpaque, layerOpaque, layerCopy);
                    const std::vector<uint8_t> start = im.work;
                    const qc::ipp::ScopedSimdPathCeiling ceiling(path.ceiling);
                    return MedianMpx(
                        [&] {
                            CompositeLayer({im.work.data(), kW, kH, kW * 4},
                                           {layerCopy.data(), kW, kH, kW * 4},
                                           {position.x, position.y, frameOpaque, layerOpaque, code,
                                            sub, alfa != 0, invert != 0, opacity, path.features});
                        },
                        im.work, start, runs);
                };
                // The integral SSE2 figure of this operator, measured once: taken from the plan
                // when it holds that run, measured ahead of the first fractional run otherwise.
                double integralSse2 = -1;
                for (const Run& r : plan) {
                    if ((r.path.features & ~host) != 0 ||
                        r.path.ceiling > qc::ipp::ProcessorSimdPath()) {
                        std::printf("%-5d %-5d %-4d %-7s %-13s %10s\n", code, mask, v, r.path.name,
                                    r.position.name, "n/a");
                        continue;
                    }
                    const bool integralSse2Run = Integral(r.position) && r.path.features == kSse2;
                    if (!Integral(r.position) && r.path.features != 0 && integralSse2 < 0)
                        integralSse2 = measure({"sse2", kSse2}, kPositions[0]);
                    const double rate = integralSse2Run && integralSse2 >= 0
                                            ? integralSse2
                                            : measure(r.path, r.position);
                    if (integralSse2Run)
                        integralSse2 = rate;
                    const double budget = Budget(code, v, r.position, r.path, integralSse2);
                    std::printf("%-5d %-5d %-4d %-7s %-13s %10.0f ", code, mask, v, r.path.name,
                                r.position.name, rate);
                    if (budget > 0)
                        std::printf("%8.0f %-5s", budget, rate >= budget ? "ok" : "BELOW");
                    else
                        std::printf("%8s %-5s", "-", "");
                    const double anchor = anchorOf(code, r.position);
                    const double ratio = rate / anchor;
                    const double goal = goalOf(code, v);
                    std::printf(" %.2f %s (goal %.2f, pixman %.0f)\n", ratio,
                                ratio >= goal ? "met" : "missed", goal, anchor);
                }
            }
    }
    return 0;
}

bool HasTableOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--codes" || a == "--variants" || a == "--kinds" || a == "--paths" ||
            a == "--masks" || a == "--positions")
            return true;
    }
    return false;
}

// Google Benchmark entries of the compositor. Args: code, variant, features, fractional.
void BM_CompositeLayer(benchmark::State& state) {
    const int code = int(state.range(0)), v = int(state.range(1));
    const uint32_t features = uint32_t(state.range(2));
    const bool fractional = state.range(3) != 0;
    if ((features & ~uint32_t(GetPixelEngineContext()->features)) != 0) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    Images& im = SharedImages();
    std::vector<uint8_t> layerCopy;
    im.Prepare(v & 1, v & 2, layerCopy);
    for (auto _ : state) {
        CompositeLayer({im.work.data(), kW, kH, kW * 4}, {layerCopy.data(), kW, kH, kW * 4},
                       {fractional ? 0.25 : 0, fractional ? 0.5 : 0, (v & 1) != 0, (v & 2) != 0,
                        code, 0, false, false, (v & 4) ? 255 : 200, features});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
void CompositeArgs(benchmark::internal::Benchmark* b) {
    for (int code : {3, 100})
        for (int v = 0; v < 8; ++v)
            for (int64_t features : {int64_t(kSse2), int64_t(kSsse3), int64_t(kAvx2)})
                for (int frac : {0, 1})
                    b->Args({code, v, features, frac});
    for (int frac : {0, 1})
        b->Args({3, 0, 0, frac});
}
BENCHMARK(BM_CompositeLayer)->Apply(CompositeArgs)->Unit(benchmark::kMillisecond);

// Striped integral composition through the stripe executor (bands of source rows, each drawn at
// its own row), by thread count; code 3, variant 0.
void BM_CompositeLayerStriped(benchmark::State& state) {
    static CStripeExecutor* executor = [] {
        auto* e = new CStripeExecutor;
        e->StartWorkers(7);
        return e;
    }();
    Images& im = SharedImages();
    std::vector<uint8_t> layerCopy;
    im.Prepare(false, false, layerCopy);
    StripeOptions options;
    options.threadCount = int32_t(state.range(0)) - 1;
    uint8_t* frame = im.work.data();
    const ImageView source{layerCopy.data(), kW, kH, kW * 4};
    const uint32_t features = uint32_t(GetPixelEngineContext()->features) & ~uint32_t(CPU_AVX2);
    StripeKernel kernel = [frame, features](const ImageView& s, const ImageView&, uint64_t,
                                            int32_t first, int32_t count) {
        CompositeLayer({frame, kW, kH, kW * 4},
                       {GetRowAddress(s.data, first, s.stride), s.width, count, s.stride},
                       {0, double(first), false, false, 3, 0, false, false, 200, features});
        return 0;
    };
    for (auto _ : state)
        executor->Run(source, source, kernel, options);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_CompositeLayerStriped)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The Q15 row builder alone, middle rows of 1920 pixels: 0 one by one, 1 SSE2, 2 SSSE3, 3 AVX2;
// second argument 0 at (0.25, 0.5) (taps of multiples of 256), 1 at (0.3, 0.25).
void BM_RowBuilder(benchmark::State& state) {
    Images& im = SharedImages();
    const layer::RowTaps taps = state.range(1) == 0 ? layer::ComputeTaps(8192, 16384, 64, 128)
                                                    : layer::ComputeTaps(9830, 8192, 64, 77);
    const layer::RowShape shape{kW - 1, false, true, false};
    const layer::GroupBuilder builders[] = {nullptr, &layer::BuildGroupsSse2,
                                            &layer::BuildGroupsSsse3, &layer::BuildGroupsAvx2};
    if (state.range(0) == 3 && !(GetPixelEngineContext()->features & CPU_AVX2)) {
        state.SkipWithError("no AVX2");
        return;
    }
    std::vector<uint8_t> row(size_t(kW + 8) * 4);
    int64_t rows = 0;
    for (auto _ : state) {
        for (int32_t y = 1; y < kH; ++y) {
            const uint8_t* cur = im.layer.data() + size_t(y) * kW * 4;
            layer::BuildAlphaRow(shape, taps, layer::RowRole::Middle, cur, cur - kW * 4, row.data(),
                                 layer::FirstColumnByte::Wide, builders[state.range(0)]);
            ++rows;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(rows * kW);
}
BENCHMARK(BM_RowBuilder)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

bool HasInPlaceFamilyOption(int argc, char** argv);
int InPlaceTableMain(int argc, char** argv);
bool HasStripingOption(int argc, char** argv);
int StripingMain(int argc, char** argv);

int main(int argc, char** argv) {
    if (HasStripingOption(argc, argv))
        return StripingMain(argc, argv);
    if (HasInPlaceFamilyOption(argc, argv))
        return InPlaceTableMain(argc, argv);
    if (HasTableOption(argc, argv))
        return TableMain(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
