#pragma once
// Which vector path each image kernel runs. Every path of a kernel gives the same bytes; they
// differ only in speed, and a wider path is not always the faster one. A kernel runs the path that
// measured fastest on this kind of processor (a table from the kernel benchmarks, keyed by the
// processor's maker and widest vector set), never wider than the processor runs, and never wider
// than the QC_SIMD_PATH environment variable allows ("scalar", "sse2", "avx2" or "avx512"): an
// override that runs the narrower paths for comparison.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qc::ipp {

// Ordered from the narrowest: a path allows every narrower one. kSse2 covers the 128-bit sets
// (SSE2 to SSE4.2), kAvx2 the 256-bit ones (AVX, AVX2, FMA), kAvx512 AVX-512 F, BW, VL and DQ.
enum class SimdPath : uint8_t { kScalar, kSse2, kAvx2, kAvx512 };

// The kernels whose path the table chooses. For source over and plus it chooses between their
// AVX2 and AVX-512 block units only: whether the compositor runs its AVX2 operators at all follows
// the feature word it is handed (for the default blend that decides which pixels are blocks, so
// bytes), never this table or its ceiling.
enum class SimdKernel : uint8_t {
    kWarpAffine,
    kResize,
    kSourceOver,
    kPlus,
    kGaussianBlur,
    kHls,
    kCount
};

// What the table is keyed by.
enum class ProcessorKind : uint8_t { kSse2, kAvx2Amd, kAvx2Intel, kAvx512Amd, kAvx512Intel };

// The widest path the processor and the operating system run (AVX2 needs FMA here too).
SimdPath ProcessorSimdPath();
ProcessorKind ThisProcessorKind();
// "x86-64 AMD AVX2 FMA", ...: the kind as the benchmarks print it.
const char* ProcessorKindName(ProcessorKind kind);

// The widest path any kernel may take: the processor's, capped by QC_SIMD_PATH (read once) and by a
// ScopedSimdPathCeiling that lives.
SimdPath SimdPathCeiling();
// The path `kernel` runs now: the table's choice for this processor kind, capped by the ceiling.
SimdPath KernelSimdPath(SimdKernel kernel);
// The table's choice for `kind`, without a cap (the paths a kernel has on that kind).
SimdPath MeasuredFastestPath(ProcessorKind kind, SimdKernel kernel);

const char* SimdPathName(SimdPath path);
const char* SimdKernelName(SimdKernel kernel);
// "scalar", "sse2", "avx2", "avx512" (any case); nothing for another text.
std::optional<SimdPath> ParseSimdPath(std::string_view text);

// While one lives, no kernel takes a path wider than `path` (benchmarks and tests compare paths
// with it; process-wide, so only one thread should use it at a time).
class ScopedSimdPathCeiling {
public:
    explicit ScopedSimdPathCeiling(SimdPath path);
    ~ScopedSimdPathCeiling();
    ScopedSimdPathCeiling(const ScopedSimdPathCeiling&) = delete;
    ScopedSimdPathCeiling& operator=(const ScopedSimdPathCeiling&) = delete;

private:
    int m_previous;
};

} // namespace qc::ipp
