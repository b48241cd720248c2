/*
 * Translates cpuid answers into the engine's feature word. The decoding sees the processor only
 * through the query interface, so the host and a table of answers take the same path. The highest
 * leaf numbers are checked before the leaves that depend on them are read. AVX, AVX2 and FMA are
 * not decided here.
 */
#include "pixel/core/CpuFeatures.h"

#include <cpuid.h>
#include <cstring>
#include <emmintrin.h>

namespace qc::pixel {

namespace {

class CHostCpuId final : public ICpuId {
public:
    CpuIdRegs Query(uint32_t leaf, uint32_t subLeaf) const override {
        CpuIdRegs r;
        __cpuid_count(leaf, subLeaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }
    uint64_t ReadXcr0() const override {
        uint32_t lo = 0, hi = 0;
        // xgetbv returns its result in edx:eax and raises an invalid-opcode fault unless the
        // system has enabled OSXSAVE, hence the order the interface demands.
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        return (static_cast<uint64_t>(hi) << 32) | lo;
    }
};

bool IsAmdVendor(const CpuIdRegs& leaf0) {
    char vendor[12];
    // The vendor text is spread over ebx, edx, ecx, in that order.
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    return std::memcmp(vendor, "AuthenticAMD", 12) == 0;
}

} // namespace

const ICpuId& HostCpuId() {
    static const CHostCpuId host;
    return host;
}

uint32_t DetectCpuFeatures() {
    return DetectCpuFeatures(HostCpuId());
}

uint32_t DetectCpuFeatures(const ICpuId& cpu) {
    // Every x86-64 processor has cpuid, so the flags-register ID test of older processors is not
    // needed.
    uint32_t word = 0;
    const CpuIdRegs leaf0 = cpu.Query(0, 0);
    if (leaf0.eax == 0)
        return 0;

    const CpuIdRegs leaf1 = cpu.Query(1, 0);
    if (leaf1.edx & 0x10)
        word |= CPU_TSC;
    if (leaf1.edx & 0x800000)
        word |= CPU_MMX;
    // SSE includes the MMX extensions, so this one bit yields 0x4 | 0x2 = 0x6.
    if (leaf1.edx & 0x2000000)
        word |= CPU_SSE | CPU_MMXEXT;
    if (leaf1.edx & 0x4000000)
        word |= CPU_SSE2;
    if (leaf1.ecx & 0x1)
        word |= CPU_SSE3;
    if (leaf1.ecx & 0x200)
        word |= CPU_SSSE3;
    if (leaf1.ecx & 0x80000)
        word |= CPU_SSE41;
    if (leaf1.ecx & 0x100000)
        word |= CPU_SSE42;

    const CpuIdRegs ext0 = cpu.Query(0x80000000u, 0);
    if (ext0.eax <= 0x80000000u)
        return word;
    const CpuIdRegs ext1 = cpu.Query(0x80000001u, 0);
    // The 3DNow! and MMXEXT bits of the extended leaf count for AMD only; other vendors keep the
    // word from leaf 1.
    if (!IsAmdVendor(leaf0))
        return word;
    if (ext1.edx & 0x80000000u)
        word |= CPU_3DNOW;
    if (ext1.edx & 0x40000000u)
        word |= CPU_3DNOWEXT;
    if (ext1.edx & 0x400000u)
        word |= CPU_MMXEXT;
    return word;
}

void SseTrial() {
    __m128 v = _mm_setzero_ps();
    v = _mm_xor_ps(v, v);
    // The empty asm takes v as an input, so the compiler cannot drop the computation as unused.
    asm volatile("" : : "x"(v));
}

void Sse2Trial() {
    __m128d v = _mm_setzero_pd();
    v = _mm_xor_pd(v, v);
    asm volatile("" : : "x"(v));
}

} // namespace qc::pixel
