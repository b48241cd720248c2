#pragma once
// The process-wide pixel engine context: the CPU feature word, the reciprocal tables that spare the
// pixel loops their divisions, an identity byte table, the processor's identity and the physical
// core count.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "pixel/core/CpuFeatures.h"

namespace qc::pixel {

struct alignas(32) PairReciprocal128 {
    uint16_t lanes[8];
};
struct alignas(32) PairReciprocal256 {
    uint16_t lanes[16];
};

struct alignas(32) PixelEngineContext {
    alignas(32) int32_t reciprocalTable[512];
    // Indexed by (a1 << 8) | a0; lanes R(a0), R(a0), R(a1), R(a1), then zeros.
    alignas(32) uint16_t pairReciprocals128[65536][8];
    alignas(32) uint16_t pairReciprocals256[65536][16];
    alignas(32) uint8_t identityBytes[256];
    int32_t features = 0;
    std::string vendor;
    std::string brand;
    uint32_t cpuidLeaf1Ecx = 0, cpuidLeaf1Edx = 0;
    uint32_t cpuidLeaf7Ebx = 0;
    uint32_t cpuidExtLeaf1Ecx = 0, cpuidExtLeaf1Edx = 0;
    bool isIntel = false;
    bool isAmd = false;
    // Lazily computed operating-system checks, in the order AVX, AES, FMA3, AVX-512.
    std::atomic<int32_t> checkDone[4];
    // Atomic as well: two threads that find a check not done both store its (same) result.
    std::atomic<bool> checkResult[4] = {};
    int32_t physicalCoreCount = 1;
    // Where the checks get their cpuid answers (the host unless a test injects a table).
    const ICpuId* cpu = nullptr;
};

// Result of ReadCpuIdentity.
struct CpuIdentity {
    uint32_t maxStandardLeaf = 0;
    uint32_t maxExtendedLeaf = 0;
    std::string vendor;
    std::string brand;
    bool isIntel = false;
    bool isAmd = false;
    uint32_t leaf1Ecx = 0, leaf1Edx = 0, leaf7Ebx = 0, extLeaf1Ecx = 0, extLeaf1Edx = 0;
    std::vector<CpuIdRegs> standardLeaves;
    std::vector<CpuIdRegs> extendedLeaves;
};

// Where the physical core count comes from (sysfs on the host, a fixture in tests).
struct CoreTopologySource {
    std::string sysfsCpuRoot = "/sys/devices/system/cpu";
    // Logical CPUs that may be counted; empty means the calling thread's affinity set.
    std::vector<int> allowedCpus;
};

PixelEngineContext* GetPixelEngineContext();
PixelEngineContext* InitPixelEngineContext(PixelEngineContext* context);
// As above with an injected processor (tests); the core count is not read.
PixelEngineContext* InitPixelEngineContext(PixelEngineContext* context, const ICpuId& cpu);
int32_t GetPhysicalCoreCount(const PixelEngineContext* context);
int32_t CountPhysicalCores(PixelEngineContext* context, int32_t logicalCount);
int32_t CountPhysicalCores(const CoreTopologySource& source, int32_t logicalCount);
CpuIdentity ReadCpuIdentity();
CpuIdentity ReadCpuIdentity(const ICpuId& cpu);
bool OsSupportsAvx(PixelEngineContext* context);
bool OsSupportsAes(PixelEngineContext* context);
bool OsSupportsFma3(PixelEngineContext* context);
bool OsSupportsAvx512(PixelEngineContext* context);
// True when the trial instruction raised an illegal-instruction fault. SSE and SSE2 are part of
// x86-64, so they never do here.
bool ProbeSseInstruction(int kind);

// The global copy of the feature word, written once when the context is made.
extern int32_t g_cpuFeatures;

// The feature word every kernel choice reads: the context's word, or a test override.
uint32_t CpuFeaturesForDispatch();

// Test hook: forces a feature word (for example 0 to reach the scalar paths) while it lives.
class ScopedCpuFeatureOverride {
public:
    explicit ScopedCpuFeatureOverride(uint32_t features);
    ~ScopedCpuFeatureOverride();
    ScopedCpuFeatureOverride(const ScopedCpuFeatureOverride&) = delete;
    ScopedCpuFeatureOverride& operator=(const ScopedCpuFeatureOverride&) = delete;

private:
    int64_t m_previous;
};

} // namespace qc::pixel
