/*
 * Builds the process-wide context once and answers which instruction sets kernels may use.
 * InitCommon clears the block, combines the raw feature bits with the processor identity and the
 * register state the operating system enables, then publishes the word and fills the lookup
 * tables. The OsSupports checks read the leaf words and the processor pointer kept in the context,
 * so both must be set before the first check. Dispatch then reads the finished word unless a
 * scoped override replaces it.
 */
#include "pixel/core/PixelEngineContext.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <set>
#include <utility>

namespace qc::pixel {

int32_t g_cpuFeatures = 0;

namespace {

// -1 means no override. The 64-bit type leaves room for every 32-bit word, 0 included, to be
// forced.
std::atomic<int64_t> g_featureOverride{-1};

constexpr uint32_t kLeaf1EcxFma = 1u << 12;
constexpr uint32_t kLeaf1EcxAes = 1u << 25;
constexpr uint32_t kLeaf1EcxOsxsave = 1u << 27;
constexpr uint32_t kLeaf1EcxAvx = 1u << 28;
constexpr uint32_t kLeaf7EbxAvx2 = 1u << 5;

enum CheckIndex { CheckAvx = 0, CheckAes = 1, CheckFma3 = 2, CheckAvx512 = 3 };

std::string RegsText(const uint32_t* regs, size_t count) {
    std::string text(reinterpret_cast<const char*>(regs), count * 4);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

const ICpuId& CpuOf(const PixelEngineContext* context) {
    return context->cpu ? *context->cpu : HostCpuId();
}

// Stores a check result once; a second thread that finds the flag clear computes the same answer
// again.
bool StoreCheck(PixelEngineContext* context, int index, bool result) {
    // The result goes in before the flag, so a thread that sees the flag set also sees the answer.
    context->checkResult[index] = result;
    context->checkDone[index].exchange(1);
    return result;
}

bool XcrHasAvxState(const PixelEngineContext* context, uint32_t requiredEcx) {
    const uint32_t ecx = context->cpuidLeaf1Ecx;
    const uint32_t need = kLeaf1EcxOsxsave | kLeaf1EcxAvx | requiredEcx;
    // XCR0 may be read only once OSXSAVE is known to be set, since the read faults on a processor
    // without it; hence the early return.
    if ((ecx & need) != need)
        return false;
    // Both bits must be set, for the SSE and the AVX registers; a value of 0x2 fails.
    return (CpuOf(context).ReadXcr0() & 0x6) == 0x6;
}

bool ReadIntFile(const std::string& path, int& value) {
    std::ifstream in(path);
    return static_cast<bool>(in >> value);
}

void FillTables(PixelEngineContext* context) {
    for (int i = 0; i < 256; ++i)
        context->identityBytes[i] = static_cast<uint8_t>(i);
    // Entry 0 gets the same value as entry 1, which keeps the loop free of a division by zero.
    // Quotients are cut, so 65536 / 255 gives 257.
    context->reciprocalTable[0] = 65536;
    for (uint32_t n = 1; n < 512; ++n)
        context->reciprocalTable[n] = static_cast<int32_t>(65536u / n);
    // 65536 / 1 does not fit 16 bits, so 0 and 1 both saturate to 0xFFFF.
    auto pairR = [](uint32_t n) -> uint16_t {
        return n < 2 ? 0xFFFF : static_cast<uint16_t>(65536u / n);
    };
    for (uint32_t i = 0; i < 65536; ++i) {
        const uint16_t r0 = pairR(i & 0xFF), r1 = pairR(i >> 8);
        const uint16_t lanes[4] = {r0, r0, r1, r1};
        // Only the first four lanes carry values; index 0x0102 gives 0x8000, 0x8000, 0xFFFF,
        // 0xFFFF, low byte first.
        std::memset(context->pairReciprocals128[i], 0, sizeof context->pairReciprocals128[i]);
        std::memset(context->pairReciprocals256[i], 0, sizeof context->pairReciprocals256[i]);
        std::memcpy(context->pairReciprocals128[i], lanes, sizeof lanes);
        std::memcpy(context->pairReciprocals256[i], lanes, sizeof lanes);
    }
}

PixelEngineContext* InitCommon(PixelEngineContext* context, const ICpuId& cpu) {
    // Step 1: clear everything that is filled below.
    context->features = 0;
    context->vendor.clear();
    context->brand.clear();
    context->cpuidLeaf1Ecx = context->cpuidLeaf1Edx = context->cpuidLeaf7Ebx = 0;
    context->cpuidExtLeaf1Ecx = context->cpuidExtLeaf1Edx = 0;
    context->isIntel = context->isAmd = false;
    // Old answers must go before OsSupportsAvx runs below, or a context set up again would report
    // the earlier processor.
    for (int i = 0; i < 4; ++i) {
        context->checkDone[i].store(0);
        context->checkResult[i] = false;
    }
    context->physicalCoreCount = 1;
    // Only the address is kept, so the processor object must outlive the context: checks not yet
    // made query it later.
    context->cpu = &cpu;

    // Step 2: raw bits, the always-set bit, and the register-state trials.
    uint32_t word = DetectCpuFeatures(cpu) | CPU_OPTIMISED;
    if ((word & CPU_SSE) && ProbeSseInstruction(0))
        word &= ~static_cast<uint32_t>(CPU_SSE);
    if ((word & 0xF08) && ProbeSseInstruction(1))
        word &= ~0xF08u;

    // Steps 3 and 4: the identity, then AVX/AVX2 (processor bit and the operating system's saved
    // state) and FMA.
    try {
        CpuIdentity identity = ReadCpuIdentity(cpu);
        context->vendor = std::move(identity.vendor);
        context->brand = std::move(identity.brand);
        context->isIntel = identity.isIntel;
        context->isAmd = identity.isAmd;
        context->cpuidLeaf1Ecx = identity.leaf1Ecx;
        context->cpuidLeaf1Edx = identity.leaf1Edx;
        context->cpuidLeaf7Ebx = identity.leaf7Ebx;
        context->cpuidExtLeaf1Ecx = identity.extLeaf1Ecx;
        context->cpuidExtLeaf1Edx = identity.extLeaf1Edx;
        context->features = static_cast<int32_t>(word);
        if (OsSupportsAvx(context)) {
            word |= CPU_AVX;
            // AVX2 uses the same registers as AVX, so it counts only when the AVX check has
            // passed.
            if (context->cpuidLeaf7Ebx & kLeaf7EbxAvx2)
                word |= CPU_AVX2;
        }
        if ((context->cpuidLeaf1Ecx & kLeaf1EcxFma) && OsSupportsFma3(context))
            word |= CPU_FMA;
    } catch (const std::bad_alloc&) {
        // Running out of memory costs the strings and any bits not yet added; the word gathered so
        // far is still published.
        context->vendor.clear();
        context->brand.clear();
    }
    context->features = static_cast<int32_t>(word);
    g_cpuFeatures = context->features;

    // Step 5.
    FillTables(context);
    return context;
}

} // namespace

CpuIdentity ReadCpuIdentity() {
    return ReadCpuIdentity(HostCpuId());
}

CpuIdentity ReadCpuIdentity(const ICpuId& cpu) {
    CpuIdentity id;
    const CpuIdRegs leaf0 = cpu.Query(0, 0);
    id.maxStandardLeaf = leaf0.eax;
    // The vendor text is spread over EBX, EDX and ECX in this order, unlike the brand text, which
    // runs from EAX to EDX.
    const uint32_t vendorRegs[3] = {leaf0.ebx, leaf0.edx, leaf0.ecx};
    id.vendor.assign(reinterpret_cast<const char*>(vendorRegs), 12);
    // A bogus leaf count must not make us query (and store) billions of leaves.
    const uint32_t standardCount = std::min<uint32_t>(id.maxStandardLeaf, 0x100);
    for (uint32_t leaf = 0; leaf <= standardCount; ++leaf)
        id.standardLeaves.push_back(leaf == 0 ? leaf0 : cpu.Query(leaf, 0));
    id.isIntel = id.vendor == "GenuineIntel";
    id.isAmd = !id.isIntel && id.vendor == "AuthenticAMD";
    if (id.maxStandardLeaf >= 1) {
        id.leaf1Ecx = id.standardLeaves[1].ecx;
        id.leaf1Edx = id.standardLeaves[1].edx;
    }
    if (id.maxStandardLeaf >= 7 && standardCount >= 7)
        id.leaf7Ebx = id.standardLeaves[7].ebx;

    const CpuIdRegs ext0 = cpu.Query(0x80000000u, 0);
    id.maxExtendedLeaf = ext0.eax;
    // A processor without the extended range answers below 0x80000000; the list then stays empty
    // and the derived fields keep zero. The cap allows at most 257 leaves.
    if (id.maxExtendedLeaf >= 0x80000000u) {
        const uint32_t last = std::min<uint32_t>(id.maxExtendedLeaf, 0x80000100u);
        for (uint32_t leaf = 0x80000000u; leaf <= last; ++leaf)
            id.extendedLeaves.push_back(leaf == 0x80000000u ? ext0 : cpu.Query(leaf, 0));
    }
    if (id.maxExtendedLeaf >= 0x80000001u && id.extendedLeaves.size() > 1) {
        id.extLeaf1Ecx = id.extendedLeaves[1].ecx;
        id.extLeaf1Edx = id.extendedLeaves[1].edx;
    }
    if (id.maxExtendedLeaf >= 0x80000004u && id.extendedLeaves.size() > 4) {
        uint32_t regs[12];
        for (int i = 0; i < 3; ++i) {
            // Leaves 0x80000002 to 0x80000004 sit at indexes 2 to 4 and give 16 bytes each, 48 in
            // all.
            const CpuIdRegs& r = id.extendedLeaves[2 + i];
            regs[i * 4 + 0] = r.eax;
            regs[i * 4 + 1] = r.ebx;
            regs[i * 4 + 2] = r.ecx;
            regs[i * 4 + 3] = r.edx;
        }
        id.brand = RegsText(regs, 12);
    }
    return id;
}

bool OsSupportsAvx(PixelEngineContext* context) {
    if (context->checkDone[CheckAvx].load())
        return context->checkResult[CheckAvx];
    return StoreCheck(context, CheckAvx, XcrHasAvxState(context, 0));
}

// The mask also demands AVX, so a processor with AES but no AVX gets false.
bool OsSupportsAes(PixelEngineContext* context) {
    if (context->checkDone[CheckAes].load())
        return context->checkResult[CheckAes];
    return StoreCheck(context, CheckAes, XcrHasAvxState(context, kLeaf1EcxAes));
}

bool OsSupportsFma3(PixelEngineContext* context) {
    if (context->checkDone[CheckFma3].load())
        return context->checkResult[CheckFma3];
    return StoreCheck(context, CheckFma3, XcrHasAvxState(context, kLeaf1EcxFma));
}

// Judges register state alone and looks at no AVX-512 processor bit. When AVX is missing it
// returns without storing, so the next call asks again, which is cheap because the AVX answer is
// cached.
bool OsSupportsAvx512(PixelEngineContext* context) {
    if (context->checkDone[CheckAvx512].load())
        return context->checkResult[CheckAvx512];
    if (!OsSupportsAvx(context))
        return false;
    return StoreCheck(context, CheckAvx512, (CpuOf(context).ReadXcr0() & 0xE6) == 0xE6);
}

bool ProbeSseInstruction(int kind) {
    // x86-64 guarantees the SSE and SSE2 register state; executing the trial cannot fault.
    if (kind == 0)
        SseTrial();
    else
        Sse2Trial();
    return false;
}

// Counts distinct (package, core) pairs, because core numbers can repeat across packages and
// hyper-threads share a pair. If the affinity or a single topology file cannot be read, the whole
// count falls back to logicalCount instead of reporting too few.
int32_t CountPhysicalCores(const CoreTopologySource& source, int32_t logicalCount) {
    std::vector<int> cpus = source.allowedCpus;
    if (cpus.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return logicalCount;
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                cpus.push_back(i);
    }
    std::set<std::pair<int, int>> cores; // (package, core)
    for (int cpu : cpus) {
        const std::string dir = source.sysfsCpuRoot + "/cpu" + std::to_string(cpu) + "/topology/";
        int package = 0, core = 0;
        if (!ReadIntFile(dir + "physical_package_id", package) ||
            !ReadIntFile(dir + "core_id", core))
            return logicalCount;
        cores.emplace(package, core);
    }
    return cores.empty() ? logicalCount : static_cast<int32_t>(cores.size());
}

int32_t CountPhysicalCores(PixelEngineContext*, int32_t logicalCount) {
    return CountPhysicalCores(CoreTopologySource{}, logicalCount);
}

int32_t GetPhysicalCoreCount(const PixelEngineContext* context) {
    return context->physicalCoreCount;
}

PixelEngineContext* InitPixelEngineContext(PixelEngineContext* context, const ICpuId& cpu) {
    return InitCommon(context, cpu);
}

PixelEngineContext* InitPixelEngineContext(PixelEngineContext* context) {
    InitCommon(context, HostCpuId());
    long logical = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf reports failure as -1, which becomes one processor.
    if (logical < 1)
        logical = 1;
    const int32_t cores = CountPhysicalCores(context, static_cast<int32_t>(logical));
    context->physicalCoreCount = cores > 0 ? cores : 1;
    return context;
}

PixelEngineContext* GetPixelEngineContext() {
    // A function-local static makes the first creation thread-safe as well; the block is never
    // freed.
    static PixelEngineContext* const context = InitPixelEngineContext(new PixelEngineContext);
    return context;
}

// A forced word returns before the context is touched, so it does not trigger the context's
// creation.
uint32_t CpuFeaturesForDispatch() {
    const int64_t forced = g_featureOverride.load(std::memory_order_relaxed);
    if (forced >= 0)
        return static_cast<uint32_t>(forced);
    return static_cast<uint32_t>(GetPixelEngineContext()->features);
}

// Keeps the value it replaces, which lets overrides nest; they must end in reverse order of
// creation. The override applies to the whole process, not just the calling thread.
ScopedCpuFeatureOverride::ScopedCpuFeatureOverride(uint32_t features)
    : m_previous(g_featureOverride.exchange(static_cast<int64_t>(features))) {}

ScopedCpuFeatureOverride::~ScopedCpuFeatureOverride() {
    g_featureOverride.store(m_previous);
}

} // namespace qc::pixel
