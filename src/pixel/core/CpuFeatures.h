#pragma once
// Which SIMD instruction sets the processor offers, as the pixel engine's feature word.

#include <cstdint>

namespace qc::pixel {

enum CpuFeatureBits : uint32_t {
    CPU_MMX = 0x1,
    CPU_MMXEXT = 0x2,
    CPU_SSE = 0x4,
    CPU_SSE2 = 0x8,
    CPU_3DNOW = 0x10,
    CPU_3DNOWEXT = 0x20,
    CPU_TSC = 0x40,
    CPU_OPTIMISED = 0x80,
    CPU_SSE3 = 0x100,
    CPU_SSE41 = 0x200,
    CPU_SSSE3 = 0x400,
    CPU_SSE42 = 0x800,
    CPU_AVX = 0x1000,
    CPU_AVX2 = 0x2000,
    CPU_FMA = 0x8000,
};

// Registers of one cpuid query.
struct CpuIdRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Source of cpuid answers: the processor itself, or a table in tests.
class ICpuId {
public:
    virtual ~ICpuId() = default;
    virtual CpuIdRegs Query(uint32_t leaf, uint32_t subLeaf) const = 0;
    // XCR0 (xgetbv register 0); only asked after OSXSAVE has been seen.
    virtual uint64_t ReadXcr0() const = 0;
};

// The running processor.
const ICpuId& HostCpuId();

// The raw feature word (bits 0x1 to 0x800; 0x80 is never set here).
uint32_t DetectCpuFeatures();
uint32_t DetectCpuFeatures(const ICpuId& cpu);

// One SSE / SSE2 instruction each; they exist so the context can test the register state.
void SseTrial();
void Sse2Trial();

} // namespace qc::pixel
