/*
 * Checks the audio mixing kernels against hand-computed values, against each other and against the
 * rule that picks one. The tests that mix go through Mix, which turns sample blocks and weights
 * into a source list, a weight pair table and a scratch buffer and returns the mixed samples.
 * Weights are fixed point with 32 as unity, so a sample s at weight w contributes s * w before the
 * sum is shifted right by 5. Modes the processor cannot run are skipped in the per-mode loops. The
 * last two tests cover the choice of mode and the scratch buffer, without mixing.
 */
#include "base/audiomix/AudioMix.h"

#include <gtest/gtest.h>

#include <random>

namespace qc {
namespace {

// Must be extended when a mode is added, since the edge case test walks this list and would
// otherwise pass without touching the new mode.
const int kAllModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// Modes 0 to 3 are taken to run anywhere, the SSE4.1 kernel is asked about separately, and the
// remaining ones need SSE2.
bool ModeAvailable(int mode) {
    if (mode == kMixWeighted64Sse41)
        return CpuHasSse41();
    return mode < 4 || CpuHasSse2();
}

// Mixes with the given mode, building the table and scratch buffer the way the scene does.
std::vector<std::int16_t> Mix(int mode, const std::vector<std::vector<std::int16_t>>& blocks,
                              const std::vector<int>& weights) {
    // The sources hold bare pointers into blocks, so blocks must outlive the mixing call. The
    // weights list needs at least as many entries as blocks.
    std::vector<AudioMixSource> sources;
    for (std::size_t s = 0; s < blocks.size(); ++s)
        sources.push_back({blocks[s].data(), weights[s]});
    // The first block sets the length for the whole mix; blocks must not be empty and the other
    // blocks must be at least as long.
    const std::size_t samples = blocks[0].size();
    auto pairs = BuildWeightPairTable(sources.data(), static_cast<int>(sources.size()));
    CAudioMixScratch scratch;
    EXPECT_TRUE(scratch.Reserve(samples));
    // The filler makes a sample that a kernel fails to write show up as 21845 rather than as a
    // plausible zero.
    std::vector<std::int16_t> out(samples, 0x5555);
    MixAudio(mode, sources.data(), static_cast<int>(sources.size()), out.data(), samples,
             pairs.data(), scratch.Data());
    return out;
}

// These modes are left out where a test uses a weight other than 32, because their expected result
// is the plain sum.
bool IsUnityMode(int mode) {
    return mode == 3 || mode == 6 || mode == 7;
}

TEST(AudioMix, EdgeCasesInEveryMode) {
    struct Case {
        std::vector<std::int16_t> a, b;
        int wa, wb;
        std::int16_t expected;
        bool weightedOnly;
    };
    for (int mode : kAllModes) {
        if (!ModeAvailable(mode))
            continue;
        // Saturation at both ends, 13 samples so that 5 go through the scalar tail.
        if (mode != kMixCopy) {
            // 30000 + 30000 = 60000 at unity weight, which must clamp to 32767 instead of wrapping
            // to a negative sample.
            auto hi = Mix(
                mode, {std::vector<std::int16_t>(13, 30000), std::vector<std::int16_t>(13, 30000)},
                {32, 32});
            // The mirror case: -60000 must clamp to -32768.
            auto lo =
                Mix(mode,
                    {std::vector<std::int16_t>(13, -30000), std::vector<std::int16_t>(13, -30000)},
                    {32, 32});
            for (int i = 0; i < 13; ++i) {
                EXPECT_EQ(hi[i], 32767) << "mode " << mode << " sample " << i;
                EXPECT_EQ(lo[i], -32768) << "mode " << mode << " sample " << i;
            }
        }
        if (!IsUnityMode(mode) && mode != kMixCopy) {
            // The shift rounds toward minus infinity: -1 at half weight stays -1.
            auto half = Mix(mode, {std::vector<std::int16_t>(13, 1000)}, {16});
            // -1 * 16 = -16, and -16 >> 5 is -1, whereas a division by 32 would give 0. For the
            // block above, 1000 * 16 >> 5 = 500.
            auto minusOne = Mix(mode, {std::vector<std::int16_t>(13, -1)}, {16});
            for (int i = 0; i < 13; ++i) {
                EXPECT_EQ(half[i], 500) << "mode " << mode;
                EXPECT_EQ(minusOne[i], -1) << "mode " << mode;
            }
        }
    }
    // Copying is tested apart from the loop, with a single source at unity weight, so the output
    // must equal the input.
    auto copy = Mix(kMixCopy, {{1, -2, 3}}, {32});
    EXPECT_EQ(copy, (std::vector<std::int16_t>{1, -2, 3}));
}

TEST(AudioMix, OddSourceCountPairsLastWithZero) {
    // The sample pointers may be null here because the table is checked for weights alone; the
    // mixing further down uses real blocks.
    std::vector<AudioMixSource> sources = {{nullptr, 32}, {nullptr, 32}, {nullptr, 64}};
    auto table = BuildWeightPairTable(sources.data(), 3);
    ASSERT_EQ(table.size(), 2u);
    // Three sources give two entries. The first repeats 32, 32 across its lanes; the second
    // repeats 64, 0, so the absent fourth source adds nothing.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(table[0].w[2 * k], 32);
        EXPECT_EQ(table[0].w[2 * k + 1], 32);
        EXPECT_EQ(table[1].w[2 * k], 64);
        EXPECT_EQ(table[1].w[2 * k + 1], 0);
    }
    std::vector<std::vector<std::int16_t>> blocks = {std::vector<std::int16_t>(13, 100),
                                                     std::vector<std::int16_t>(13, -7),
                                                     std::vector<std::int16_t>(13, 33)};
    // These are the weighted modes; the unity ones cannot honour the 64 of the third source.
    for (int mode : {1, 2, 4, 5, 8}) {
        if (!ModeAvailable(mode))
            continue;
        auto out = Mix(mode, blocks, {32, 32, 64});
        // 3200 - 224 + 2112 = 5088, and 5088 >> 5 = 159. All 13 samples must agree, so vector part
        // and tail are both covered.
        for (auto v : out)
            EXPECT_EQ(v, (100 * 32 - 7 * 32 + 33 * 64) >> 5) << "mode " << mode;
    }
}

// Every vector kernel against its scalar formula on random blocks, weights and lengths.
TEST(AudioMix, VectorKernelsEqualScalar) {
    // The fixed seed makes a failing round repeat exactly on the next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 10000; ++round) {
        const int count = 1 + static_cast<int>(random() % 24);
        // Lengths of 1 to 39 give the kernels many different tail lengths; a drawn 0 is skipped.
        const std::size_t samples = random() % 40;
        if (samples == 0)
            continue;
        std::vector<std::vector<std::int16_t>> blocks(count, std::vector<std::int16_t>(samples));
        std::vector<int> weights(count), unity(count, 32);
        for (auto& block : blocks)
            for (auto& v : block)
                v = static_cast<std::int16_t>(random());
        // Small weights reach 127, so 24 sources sum to at most 24 * 32768 * 127 = 99,876,864,
        // which fits in 32 bits. Every third round draws weights up to 32767, where three
        // full-scale sources can already exceed that range.
        const bool big = round % 3 == 0;
        for (auto& w : weights)
            w = static_cast<int>(random() % (big ? 32768 : 128));
        const auto weighted32 = Mix(kMixWeighted32, blocks, weights);
        const auto weighted64 = Mix(kMixWeighted64, blocks, weights);
        const auto unityScalar = Mix(kMixUnity, blocks, unity);
        // The 32-bit kernels are compared just in the rounds whose sums cannot overflow; the
        // 64-bit ones are compared in both kinds.
        if (!big) {
            EXPECT_EQ(weighted32, weighted64);
            EXPECT_EQ(Mix(kMixWeighted32Sse2, blocks, weights), weighted32) << round;
        }
        EXPECT_EQ(Mix(kMixWeighted64Sse2, blocks, weights), weighted64) << round;
        if (CpuHasSse41()) {
            EXPECT_EQ(Mix(kMixWeighted64Sse41, blocks, weights), weighted64) << round;
        }
        EXPECT_EQ(Mix(kMixUnitySse2, blocks, unity), unityScalar) << round;
        EXPECT_EQ(Mix(kMixUnityScratchSse2, blocks, unity), unityScalar) << round;
        // Stopping after the first bad round keeps the log to one round number instead of
        // thousands of repeated failures.
        if (HasFailure())
            return;
    }
}

TEST(AudioMix, SceneChoiceOfMode) {
    // Builds sources without samples, since the choice is tested on weights, processor features
    // and the presence of a table.
    auto sources = [](std::vector<int> weights) {
        std::vector<AudioMixSource> list;
        for (int w : weights)
            list.push_back({nullptr, w});
        return list;
    };
    // Each row pairs the inputs with the expected mode. The rows with 19 and 20 unity sources pin
    // the point where mode 6 gives way to mode 7, and the rows without a table expect the scalar
    // modes 1 and 2 even though SSE2 is reported.
    struct {
        std::vector<int> weights;
        bool sse2, sse41, table;
        int mode;
    } cases[] = {
        {{32}, true, true, true, 0},
        {{32, 32}, false, false, true, 3},
        {{32, 32}, true, false, true, 6},
        {std::vector<int>(20, 32), true, false, true, 7},
        {std::vector<int>(19, 32), true, false, true, 6},
        {{16, 32}, false, false, true, 1},
        {{16, 32}, true, false, true, 4},
        {{16, 32}, true, false, false, 1},
        {{65535, 1}, false, false, true, 2},
        {{65535, 1}, true, true, true, 8},
        {{65535, 1}, true, false, true, 5},
        {{65535, 1}, true, true, false, 2},
    };
    for (const auto& c : cases) {
        auto list = sources(c.weights);
        EXPECT_EQ(ChooseAudioMixMode(list.data(), static_cast<int>(list.size()), c.sse2, c.sse41,
                                     c.table),
                  c.mode);
    }
}

TEST(AudioMix, ScratchGrowsAndIsAligned) {
    CAudioMixScratch scratch;
    ASSERT_TRUE(scratch.Reserve(13));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(scratch.Data()) % 32, 0u);
    // Kept just to compare addresses: a smaller request must leave the buffer where it is. After
    // the larger request below the pointer may be stale.
    std::int32_t* first = scratch.Data();
    ASSERT_TRUE(scratch.Reserve(10));
    EXPECT_EQ(scratch.Data(), first); // reused
    ASSERT_TRUE(scratch.Reserve(100000));
    EXPECT_GE(scratch.Capacity(), 100000u);
    EXPECT_FALSE(scratch.Reserve(SIZE_MAX)); // refused before allocating
}

} // namespace
} // namespace qc
