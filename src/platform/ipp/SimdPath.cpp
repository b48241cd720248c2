#include "platform/ipp/SimdPath.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>

namespace qc::ipp {

namespace {

constexpr size_t kKernels = size_t(SimdKernel::kCount);
using Row = std::array<SimdPath, kKernels>;

constexpr SimdPath S = SimdPath::kSse2, A2 = SimdPath::kAvx2, A5 = SimdPath::kAvx512;

// The fastest path of each kernel per processor kind, in the order of SimdKernel: warp affine,
// resize, source over, plus, Gaussian blur, HLS. From the kernel benchmarks
// (fxbench, pxbench) run with each path in turn; a kernel without a path of the width named runs
// its widest narrower one. The AMD AVX2 row was measured on an AMD EPYC with AVX2 and FMA (every
// kernel fastest on its AVX2 path: warp 8, resize 6, HLS 5, source over 4 to 14 and plus 3 to 5
// times its SSE2 path); the other rows name the widest path until a run on such a processor
// measures them.
constexpr std::array<Row, 5> kFastest = {{
    /* kSse2 */ {S, S, S, S, S, S},
    /* kAvx2Amd */ {A2, A2, A2, A2, A2, A2},
    /* kAvx2Intel */ {A2, A2, A2, A2, A2, A2},
    /* kAvx512Amd */ {A5, A5, A5, A5, A5, A5},
    /* kAvx512Intel */ {A5, A5, A5, A5, A5, A5},
}};

// -1: no scoped ceiling.
std::atomic<int> g_scopedCeiling{-1};

SimdPath DetectProcessorPath() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("fma"))
        return SimdPath::kAvx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return SimdPath::kAvx2;
    return SimdPath::kSse2;
}

SimdPath EnvironmentCeiling() {
    const char* text = std::getenv("QC_SIMD_PATH");
    const std::optional<SimdPath> path = text ? ParseSimdPath(text) : std::nullopt;
    return path.value_or(SimdPath::kAvx512);
}

} // namespace

SimdPath ProcessorSimdPath() {
    static const SimdPath path = DetectProcessorPath();
    return path;
}

ProcessorKind ThisProcessorKind() {
    static const ProcessorKind kind = [] {
        const bool amd = __builtin_cpu_is("amd");
        switch (ProcessorSimdPath()) {
        case SimdPath::kAvx512:
            return amd ? ProcessorKind::kAvx512Amd : ProcessorKind::kAvx512Intel;
        case SimdPath::kAvx2:
            return amd ? ProcessorKind::kAvx2Amd : ProcessorKind::kAvx2Intel;
        default:
            return ProcessorKind::kSse2;
        }
    }();
    return kind;
}

const char* ProcessorKindName(ProcessorKind kind) {
    switch (kind) {
    case ProcessorKind::kSse2:
        return "x86-64 SSE2";
    case ProcessorKind::kAvx2Amd:
        return "x86-64 AMD AVX2 FMA";
    case ProcessorKind::kAvx2Intel:
        return "x86-64 AVX2 FMA";
    case ProcessorKind::kAvx512Amd:
        return "x86-64 AMD AVX-512";
    case ProcessorKind::kAvx512Intel:
        return "x86-64 AVX-512";
    }
    return "?";
}

SimdPath SimdPathCeiling() {
    static const SimdPath environment = EnvironmentCeiling();
    SimdPath ceiling = std::min(ProcessorSimdPath(), environment);
    const int scoped = g_scopedCeiling.load(std::memory_order_relaxed);
    if (scoped >= 0)
        ceiling = std::min(ceiling, SimdPath(scoped));
    return ceiling;
}

SimdPath MeasuredFastestPath(ProcessorKind kind, SimdKernel kernel) {
    if (size_t(kind) >= kFastest.size() || size_t(kernel) >= kKernels)
        return SimdPath::kSse2;
    return kFastest[size_t(kind)][size_t(kernel)];
}

SimdPath KernelSimdPath(SimdKernel kernel) {
    return std::min(MeasuredFastestPath(ThisProcessorKind(), kernel), SimdPathCeiling());
}

const char* SimdPathName(SimdPath path) {
    switch (path) {
    case SimdPath::kScalar:
        return "scalar";
    case SimdPath::kSse2:
        return "sse2";
    case SimdPath::kAvx2:
        return "avx2";
    case SimdPath::kAvx512:
        return "avx512";
    }
    return "?";
}

const char* SimdKernelName(SimdKernel kernel) {
    static constexpr const char* kNames[kKernels] = {"warp affine", "resize",        "source over",
                                                     "plus",        "Gaussian blur", "HLS"};
    return size_t(kernel) < kKernels ? kNames[size_t(kernel)] : "?";
}

std::optional<SimdPath> ParseSimdPath(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (SimdPath p : {SimdPath::kScalar, SimdPath::kSse2, SimdPath::kAvx2, SimdPath::kAvx512})
        if (lower == SimdPathName(p))
            return p;
    return std::nullopt;
}

ScopedSimdPathCeiling::ScopedSimdPathCeiling(SimdPath path)
    : m_previous(g_scopedCeiling.exchange(int(path))) {}

ScopedSimdPathCeiling::~ScopedSimdPathCeiling() {
    g_scopedCeiling.store(m_previous);
}

} // namespace qc::ipp
