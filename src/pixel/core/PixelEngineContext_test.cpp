/*
 * Exercises the engine context on the host processor and the core count on a made-up topology
 * tree. The table and override tests share the one process-wide context, while the thread test
 * builds contexts of its own, so that every round begins with the AES and AVX-512 checks
 * unanswered. Contexts come from the heap because their pair tables alone take 3 MB.
 */
#include "pixel/core/PixelEngineContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "TestEnvironment.h"

namespace qc::pixel {
namespace {

TEST(PixelEngineContext, Tables) {
    const PixelEngineContext* c = GetPixelEngineContext();
    EXPECT_EQ(GetPixelEngineContext(), c);
    EXPECT_EQ(c->reciprocalTable[0], 65536);
    EXPECT_EQ(c->reciprocalTable[1], 65536);
    EXPECT_EQ(c->reciprocalTable[255], 257);
    EXPECT_EQ(c->reciprocalTable[256], 256);
    EXPECT_EQ(c->reciprocalTable[511], 128);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(c->identityBytes[i], i);
    // Index 0x0102 pairs low byte 2 (65536 / 2 = 0x8000) with high byte 1, which saturates; the
    // lanes not listed are zero.
    const uint16_t expected[16] = {0x8000, 0x8000, 0xFFFF, 0xFFFF};
    for (int lane = 0; lane < 8; ++lane)
        EXPECT_EQ(c->pairReciprocals128[0x0102][lane], expected[lane]) << lane;
    for (int lane = 0; lane < 16; ++lane)
        EXPECT_EQ(c->pairReciprocals256[0x0102][lane], expected[lane]) << lane;
    EXPECT_EQ(c->pairReciprocals128[0][0], 0xFFFF);
    // Lane 2 belongs to the high byte, here 255, and 65536 / 255 is 257.
    EXPECT_EQ(c->pairReciprocals128[0xFF00][2], 257);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->pairReciprocals128) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->pairReciprocals256) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->reciprocalTable) % 32, 0u);
    EXPECT_GE(c->physicalCoreCount, 1);
}

TEST(PixelEngineContext, FeatureOverrideIsScoped) {
    const uint32_t real = CpuFeaturesForDispatch();
    {
        ScopedCpuFeatureOverride scalar(0);
        // Zero is a valid forced word, not the absence of an override.
        EXPECT_EQ(CpuFeaturesForDispatch(), 0u);
        {
            ScopedCpuFeatureOverride sse2(CPU_SSE2);
            EXPECT_EQ(CpuFeaturesForDispatch(), uint32_t(CPU_SSE2));
        }
        // Leaving the inner scope brings back the outer override, not the real word.
        EXPECT_EQ(CpuFeaturesForDispatch(), 0u);
    }
    EXPECT_EQ(CpuFeaturesForDispatch(), real);
}

// The lazily computed checks may run on several threads at once (checked by the TSan build).
TEST(PixelEngineContext, OperatingSystemChecksFromSeveralThreads) {
    auto* reference = new PixelEngineContext;
    InitPixelEngineContext(reference);
    // Answered on one thread first, as the values the racing threads must agree with.
    const bool aes = OsSupportsAes(reference), avx512 = OsSupportsAvx512(reference);
    for (int round = 0; round < 20; ++round) {
        auto* context = new PixelEngineContext;
        InitPixelEngineContext(context);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] {
                ready.fetch_add(1);
                // Spins until all four threads have arrived, so their first checks overlap as
                // closely as possible.
                while (ready.load() < 4) {
                }
                EXPECT_EQ(OsSupportsAes(context), aes);
                EXPECT_EQ(OsSupportsAvx512(context), avx512);
            });
        for (std::thread& t : threads)
            t.join();
        delete context;
    }
    delete reference;
}

TEST(PixelEngineContext, CoreCountFromTopology) {
    namespace fs = std::filesystem;
    const fs::path root = test::TestRoot() / "cpu";
    // cpu0/1 share core 0 (hyper-threads), cpu2 is core 1, cpu3 core 0 of a second package.
    const int layout[][2] = {{0, 0}, {0, 0}, {0, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        const fs::path dir = root / ("cpu" + std::to_string(i)) / "topology";
        fs::create_directories(dir);
        std::ofstream(dir / "physical_package_id") << layout[i][0] << "\n";
        std::ofstream(dir / "core_id") << layout[i][1] << "\n";
    }
    CoreTopologySource source{root.string(), {0, 1, 2, 3}};
    // The pairs (0,0), (0,1) and (1,0) remain, so four logical processors give three cores.
    EXPECT_EQ(CountPhysicalCores(source, 4), 3);
    source.allowedCpus = {0, 1};
    EXPECT_EQ(CountPhysicalCores(source, 4), 1);
    source.allowedCpus = {0, 7}; // no topology for cpu7: the logical count stands
    EXPECT_EQ(CountPhysicalCores(source, 4), 4);
}

} // namespace
} // namespace qc::pixel
