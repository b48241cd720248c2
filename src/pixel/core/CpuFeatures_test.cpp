/*
 * Checks the feature word at three levels. Tables of invented cpuid answers drive the raw
 * decoding, then a full context is built from such a table to see how the saved register state
 * affects the AVX bits. Last, the real processor's word is compared with what Linux reports.
 */
#include "pixel/core/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

// A processor described by a table of cpuid answers.
class CFakeCpu : public ICpuId {
public:
    // The vendor must have at least 12 characters; they go into ebx, edx and ecx, the order in
    // which the detection reads them back.
    CFakeCpu(const char* vendor, uint32_t maxLeaf, uint32_t maxExt) {
        CpuIdRegs leaf0{maxLeaf, 0, 0, 0};
        std::memcpy(&leaf0.ebx, vendor, 4);
        std::memcpy(&leaf0.edx, vendor + 4, 4);
        std::memcpy(&leaf0.ecx, vendor + 8, 4);
        leaves[0] = leaf0;
        leaves[0x80000000u] = {maxExt, 0, 0, 0};
    }
    CpuIdRegs Query(uint32_t leaf, uint32_t) const override {
        auto it = leaves.find(leaf);
        // The sub-leaf is ignored, and a leaf missing from the table answers all zeros, which
        // reads as no features.
        return it == leaves.end() ? CpuIdRegs{} : it->second;
    }
    uint64_t ReadXcr0() const override { return xcr0; }
    std::map<uint32_t, CpuIdRegs> leaves;
    uint64_t xcr0 = 0;
};

TEST(CpuFeatures, WordFromInjectedTables) {
    struct Case {
        const char* name;
        const char* vendor;
        uint32_t maxExt, edx1, ecx1, extEdx, expected;
    };
    // The extended bits add up: 0xC0000000 holds both 3DNow! bits and gives 0x10 | 0x20 = 0x30 on
    // AMD, while the Intel row with 0xC0400000 must give 0.
    const Case cases[] = {
        {"sse gives mmxext too", "GenuineIntel", 0, 0x2000000, 0, 0, 0x6},
        {"tsc mmx sse2", "GenuineIntel", 0, 0x10 | 0x800000 | 0x4000000, 0, 0, 0x40 | 0x1 | 0x8},
        {"ssse3 without sse41", "GenuineIntel", 0, 0, 0x200, 0, 0x400},
        {"sse41 sse42 sse3", "GenuineIntel", 0, 0, 0x80000 | 0x100000 | 0x1, 0,
         0x200 | 0x800 | 0x100},
        {"amd 3dnow", "AuthenticAMD", 0x80000001u, 0, 0, 0x80000000u, 0x10},
        {"amd 3dnow ext", "AuthenticAMD", 0x80000001u, 0, 0, 0xC0000000u, 0x30},
        {"amd mmxext", "AuthenticAMD", 0x80000001u, 0, 0, 0x400000u, 0x2},
        {"intel with the same extended bits", "GenuineIntel", 0x80000001u, 0, 0, 0xC0400000u, 0},
        {"amd with max extended leaf 0x80000000", "AuthenticAMD", 0x80000000u, 0, 0, 0xC0400000u,
         0},
    };
    for (const Case& c : cases) {
        CFakeCpu cpu(c.vendor, 1, c.maxExt);
        // The registers are listed as eax, ebx, ecx, edx, so ecx1 comes before edx1.
        cpu.leaves[1] = {0, 0, c.ecx1, c.edx1};
        cpu.leaves[0x80000001u] = {0, 0, 0, c.extEdx};
        EXPECT_EQ(DetectCpuFeatures(cpu), c.expected) << c.name;
    }
    CFakeCpu noLeaves("GenuineIntel", 0, 0);
    // Every feature bit is set in leaf 1, yet none may count because leaf 0 announces no further
    // leaves.
    noLeaves.leaves[1] = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(DetectCpuFeatures(noLeaves), 0u) << "highest standard leaf 0";
}

TEST(CpuFeatures, ContextAddsAvxOnlyWithSavedState) {
    CFakeCpu cpu("GenuineIntel", 7, 0x80000004u);
    // In ecx, bit 27 is OSXSAVE, bit 28 AVX and bit 12 FMA; bit 5 of ebx in leaf 7 is AVX2.
    cpu.leaves[1] = {0, 0, (1u << 27) | (1u << 28) | (1u << 12), 0x4000000};
    cpu.leaves[7] = {0, 1u << 5, 0, 0};
    const char brand[48] = "Test Processor @ 1.00GHz";
    // The brand text spans three extended leaves of 16 bytes each, and the rest of the array is
    // zero-filled.
    for (int i = 0; i < 3; ++i) {
        CpuIdRegs r;
        std::memcpy(&r, brand + i * 16, 16);
        cpu.leaves[0x80000002u + i] = r;
    }
    auto* context = new PixelEngineContext;
    // 0x7 marks x87, SSE and AVX state as saved but none of the AVX-512 state, so the AVX-512
    // check below must fail.
    cpu.xcr0 = 0x7;
    InitPixelEngineContext(context, cpu);
    EXPECT_EQ(context->features & (CPU_AVX | CPU_AVX2 | CPU_FMA | CPU_OPTIMISED),
              CPU_AVX | CPU_AVX2 | CPU_FMA | CPU_OPTIMISED);
    EXPECT_EQ(context->brand, "Test Processor @ 1.00GHz");
    EXPECT_TRUE(context->isIntel);
    EXPECT_FALSE(OsSupportsAvx512(context));

    cpu.xcr0 = 0x3; // the operating system does not save the upper AVX state
    // The same context is initialised again, so bits left from the first pass would show up here.
    InitPixelEngineContext(context, cpu);
    EXPECT_EQ(context->features & (CPU_AVX | CPU_AVX2 | CPU_FMA), 0);
    delete context;
}

// The host word agrees with the flags the kernel reports.
TEST(CpuFeatures, HostAgreesWithProcCpuinfo) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    std::set<std::string> flags;
    while (std::getline(in, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string w; words >> w;)
                flags.insert(w);
            // The flags line repeats for each logical processor; the first is enough.
            break;
        }
    }
    if (flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    const uint32_t word = static_cast<uint32_t>(GetPixelEngineContext()->features);
    // Linux lists SSE3 under the name pni.
    const std::pair<uint32_t, const char*> bits[] = {
        {CPU_MMX, "mmx"},  {CPU_SSE, "sse"},     {CPU_SSE2, "sse2"},    {CPU_TSC, "tsc"},
        {CPU_SSE3, "pni"}, {CPU_SSSE3, "ssse3"}, {CPU_SSE41, "sse4_1"}, {CPU_SSE42, "sse4_2"},
        {CPU_AVX, "avx"},  {CPU_AVX2, "avx2"},   {CPU_FMA, "fma"}};
    for (const auto& [bit, flag] : bits)
        EXPECT_EQ((word & bit) != 0, flags.count(flag) != 0) << flag;
    EXPECT_TRUE(word & CPU_OPTIMISED);
    // The mask covers 0x4000 and everything above 0x8000, where no feature bit is defined.
    EXPECT_EQ(word & 0xFFFF4000u, 0u);
    EXPECT_EQ(g_cpuFeatures, GetPixelEngineContext()->features);
}

} // namespace
} // namespace qc::pixel
