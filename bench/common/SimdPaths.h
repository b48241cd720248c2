#pragma once
// A kernel benchmark on each vector path: "Kernel/chosen" runs the path the dispatcher takes on
// this processor, "Kernel/sse2", "Kernel/avx2" and "Kernel/avx512" hold every kernel to at most
// that path (a path the processor lacks is skipped with a note), so the ratio to the anchor is
// printed per path and a wider path that is slower is seen.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/ipp/SimdPath.h"

namespace qc::bench {

// -1: the dispatcher's own choice.
constexpr int kChosenPath = -1;

// Holds the kernels to `path` while it lives; false (and the run skipped) when the processor has
// no such path.
class SimdPathHold {
public:
    SimdPathHold(benchmark::State& state, int path) {
        if (path == kChosenPath)
            return;
        const auto p = ipp::SimdPath(path);
        if (p > ipp::ProcessorSimdPath()) {
            m_skipped = true;
            state.SkipWithError((std::string("not run here: the processor has no ") +
                                 ipp::SimdPathName(p) + " path")
                                    .c_str());
            return;
        }
        m_ceiling.emplace(p);
    }
    explicit operator bool() const { return !m_skipped; }

private:
    bool m_skipped = false;
    std::optional<ipp::ScopedSimdPathCeiling> m_ceiling;
};

// The line the benchmark programs print first: the processor kind and each kernel's chosen path.
inline void PrintChosenPaths() {
    std::printf("processor kind %s; paths chosen:",
                ipp::ProcessorKindName(ipp::ThisProcessorKind()));
    for (size_t k = 0; k < size_t(ipp::SimdKernel::kCount); ++k)
        std::printf("%s %s %s", k ? "," : "", ipp::SimdKernelName(ipp::SimdKernel(k)),
                    ipp::SimdPathName(ipp::KernelSimdPath(ipp::SimdKernel(k))));
    std::printf(" (QC_SIMD_PATH caps them)\n");
    std::fflush(stdout);
}

} // namespace qc::bench

// Registers `fn(state, path)` once per path; `then` adds the options of every registration.
#define QC_BENCHMARK_EACH_PATH(fn, then)                                                           \
    BENCHMARK_CAPTURE(fn, chosen, qc::bench::kChosenPath) then;                                    \
    BENCHMARK_CAPTURE(fn, sse2, int(qc::ipp::SimdPath::kSse2)) then;                               \
    BENCHMARK_CAPTURE(fn, avx2, int(qc::ipp::SimdPath::kAvx2)) then;                               \
    BENCHMARK_CAPTURE(fn, avx512, int(qc::ipp::SimdPath::kAvx512)) then
