// Striped integral composition beside pixman striped the same way:
//   pxbench --striping [--threads 2,4] [--runs N]
// A 1080p and a 2160p layer with alpha over a frame with alpha (opacity 200: variant 0) through
// the stripe executor, in bands of source rows as the executor hands them out (printed: the pool's
// stripe count and rows per stripe), for source over (code 3), plus (code 12) and the default blend
// (code 100); pixman's OVER (ADD for plus) composes the same bands through the same executor.
// Each row: our time and speed-up over our one-thread time, pixman's, and the ratio of the two
// speed-ups (the goal 0.9: ours scales at least nine tenths as well as pixman on the same stripes).
// Medians of the runs after three warm-ups; the frame is restored before each run, outside the
// time. Run it under taskset on as many CPUs as the largest thread count.

#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/core/StripeExecutor.h"

namespace {

using namespace qc::pixel;

struct Pictures {
    int32_t w, h;
    std::vector<uint8_t> frame, layer, work;
    std::vector<uint32_t> premultiplied; // the layer as pixman takes it
    Pictures(int32_t width, int32_t height) : w(width), h(height) {
        const size_t n = size_t(w) * size_t(h);
        frame.resize(4 * n);
        layer.resize(4 * n);
        work.resize(4 * n);
        premultiplied.resize(n);
        std::mt19937 rng(11);
        for (auto& b : frame)
            b = uint8_t(rng());
        for (auto& b : layer)
            b = uint8_t(rng());
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &layer[4 * i];
            const uint32_t a = p[3];
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            premultiplied[i] = (a << 24) | (pm(p[2]) << 16) | (pm(p[1]) << 8) | pm(p[0]);
        }
    }
};

// Median seconds of `compose` over `runs` runs after three warm-ups, the frame restored first.
template <class F> double MedianSeconds(Pictures& p, int runs, F&& compose) {
    std::vector<double> times;
    for (int i = 0; i < runs + 3; ++i) {
        std::memcpy(p.work.data(), p.frame.data(), p.work.size());
        const auto t0 = std::chrono::steady_clock::now();
        compose();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (i >= 3)
            times.push_back(s);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::vector<int> PositiveNumbers(const std::string& text) {
    std::vector<int> out;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
        if (const int n = std::atoi(item.c_str()); n > 0)
            out.push_back(n);
    return out;
}

} // namespace

bool HasStripingOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--striping")
            return true;
    return false;
}

int StripingMain(int argc, char** argv) {
    std::vector<int> threadCounts = {2, 4};
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--striping")
            continue;
        if (a == "--threads")
            threadCounts = PositiveNumbers(v);
        else if (a == "--runs")
            runs = std::max(1, std::atoi(v.c_str()));
        else {
            std::fprintf(stderr, "pxbench: unknown option %s\n", a.c_str());
            return 2;
        }
        ++i;
    }
    if (threadCounts.empty()) {
        std::fprintf(stderr, "pxbench: --threads takes counts above 0\n");
        return 2;
    }
    const int most = *std::max_element(threadCounts.begin(), threadCounts.end());
    CStripeExecutor executor;
    executor.StartWorkers(most - 1);
    const uint32_t features = uint32_t(GetPixelEngineContext()->features);
    std::printf(
        "striped composition, feature word 0x%x, %d runs each; speed-up = one-thread time / "
        "N-thread time\n",
        features, runs);
    std::printf("%-6s %-5s %-7s %-14s %9s %8s %11s %8s %8s\n", "size", "code", "threads", "stripes",
                "ours ms", "ours x", "pixman ms", "pixman x", "ratio");
    for (const auto& [w, h, name] : {std::tuple{1920, 1080, "1080p"}, {3840, 2160, "2160p"}}) {
        Pictures p(w, h);
        pixman_image_t* src =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, p.premultiplied.data(), w * 4);
        pixman_image_t* dst = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(p.work.data()), w * 4);
        const ImageView source{p.layer.data(), w, h, w * 4};
        for (int code : {3, 12, 100}) {
            const pixman_op_t op = code == 12 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
            StripeKernel ours = [&p, code, features](const ImageView& s, const ImageView&, uint64_t,
                                                     int32_t first, int32_t count) {
                CompositeLayer(
                    {p.work.data(), p.w, p.h, p.w * 4},
                    {GetRowAddress(s.data, first, s.stride), s.width, count, s.stride},
                    {0, double(first), false, false, code, 0, false, false, 200, features});
                return 0;
            };
            StripeKernel theirs = [src, dst, op](const ImageView& s, const ImageView&, uint64_t,
                                                 int32_t first, int32_t count) {
                pixman_image_composite32(op, src, nullptr, dst, 0, first, 0, 0, 0, first, s.width,
                                         count);
                return 0;
            };
            // The bands the pool hands out for a thread count, as the kernel sees them.
            auto stripesOf = [&](int threads) {
                std::vector<int32_t> counts;
                std::mutex m;
                StripeOptions options;
                options.threadCount = threads - 1;
                executor.Run(
                    source, source,
                    [&](const ImageView&, const ImageView&, uint64_t, int32_t, int32_t count) {
                        const std::lock_guard lock(m);
                        counts.push_back(count);
                        return 0;
                    },
                    options);
                std::sort(counts.begin(), counts.end());
                return std::to_string(counts.size()) + " x " +
                       (counts.empty() ? std::string("0")
                        : counts.front() == counts.back()
                            ? std::to_string(counts.front())
                            : std::to_string(counts.front()) + "-" + std::to_string(counts.back()));
            };
            auto timeOf = [&](StripeKernel& kernel, int threads) {
                StripeOptions options;
                options.threadCount = threads - 1;
                return MedianSeconds(p, runs,
                                     [&] { executor.Run(source, source, kernel, options); });
            };
            const double ours1 = timeOf(ours, 1), theirs1 = timeOf(theirs, 1);
            std::printf("%-6s %-5d %-7d %-14s %9.2f %8s %11.2f %8s\n", name, code, 1,
                        stripesOf(1).c_str(), ours1 * 1e3, "1.00", theirs1 * 1e3, "1.00");
            for (int threads : threadCounts) {
                const double oursN = timeOf(ours, threads), theirsN = timeOf(theirs, threads);
                const double oursUp = ours1 / oursN, theirsUp = theirs1 / theirsN;
                std::printf("%-6s %-5d %-7d %-14s %9.2f %8.2f %11.2f %8.2f %8.2f %s\n", name, code,
                            threads, stripesOf(threads).c_str(), oursN * 1e3, oursUp, theirsN * 1e3,
                            theirsUp, oursUp / theirsUp,
                            oursUp / theirsUp >= 0.9 ? "met" : "missed (goal 0.90)");
            }
            std::fflush(stdout);
        }
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    executor.StopWorkers();
    return 0;
}
