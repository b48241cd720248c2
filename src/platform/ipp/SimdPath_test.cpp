/*
 * Checks that path names parse back, that a scoped ceiling narrows the kernels' paths and is
 * undone, and that the paths agree byte for byte. The ceiling is process-wide state, so the tests
 * change it only through a holder inside a loop body and compare with results taken before a
 * holder existed. The processor or QC_SIMD_PATH may already cap the paths, which is why
 * expectations are built from those earlier results and not from fixed path names.
 */
#include "platform/ipp/SimdPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppWarp.h"

namespace qc::ipp {
namespace {

constexpr SimdPath kPaths[] = {SimdPath::kScalar, SimdPath::kSse2, SimdPath::kAvx2,
                               SimdPath::kAvx512};

TEST(SimdPath, NamesParseBackAndOtherTextsDoNot) {
    for (SimdPath p : kPaths)
        EXPECT_EQ(ParseSimdPath(SimdPathName(p)), p);
    EXPECT_EQ(ParseSimdPath("AVX2"), SimdPath::kAvx2);
    // The whole text has to match, so the trailing space alone refuses "avx2 ".
    for (const char* text : {"", "avx", "sse", "avx-512", "avx2 "})
        EXPECT_FALSE(ParseSimdPath(text).has_value()) << text;
}

// A ceiling caps every kernel's path, never widens it, and goes with its holder; no kernel runs a
// path the processor lacks.
TEST(SimdPath, CeilingCapsEveryKernelAndIsUndone) {
    std::vector<SimdPath> before;
    for (size_t k = 0; k < size_t(SimdKernel::kCount); ++k) {
        before.push_back(KernelSimdPath(SimdKernel(k)));
        EXPECT_LE(before.back(), ProcessorSimdPath());
        EXPECT_LE(before.back(), MeasuredFastestPath(ThisProcessorKind(), SimdKernel(k)));
    }
    for (SimdPath cap : kPaths) {
        ScopedSimdPathCeiling ceiling(cap);
        EXPECT_LE(SimdPathCeiling(), cap);
        // A cap only lowers: a kernel on avx2 drops to sse2 under that cap and stays on avx2 under
        // avx512.
        for (size_t k = 0; k < size_t(SimdKernel::kCount); ++k)
            EXPECT_EQ(KernelSimdPath(SimdKernel(k)), std::min(before[k], cap)) << k;
    }
    for (size_t k = 0; k < size_t(SimdKernel::kCount); ++k)
        EXPECT_EQ(KernelSimdPath(SimdKernel(k)), before[k]);
}

// Every path the ceiling lets a kernel take gives the same bytes: an affine warp of noise (odd
// size, a turn and a zoom) and the HLS conversions both ways.
TEST(SimdPath, EveryPathGivesTheSameBytes) {
    // A row of 203 pixels is 12 groups of 16 with 11 left over, so row tails are compared too.
    constexpr int32_t w = 203, h = 61;
    std::mt19937 rng(5);
    std::vector<uint8_t> src(size_t(w) * h * 4);
    for (auto& b : src)
        b = uint8_t(rng());
    const auto run = [&] {
        // The fill of 9 gives any byte the warp leaves unwritten the same value in each run.
        std::vector<uint8_t> warped(src.size(), 9);
        const double a = 0.4, c = std::cos(a) / 1.3, s = std::sin(a) / 1.3;
        const double m[2][3] = {{c, -s, 17.25}, {s, c, -3.5}};
        AlignedBuffer spec{sizeof(double) * 64};
        auto* made = reinterpret_cast<WarpSpec*>(spec.get());
        EXPECT_EQ(WarpAffineInit({w, h}, {w, h}, m, WarpDirection::kBackward, kInterLinear,
                                 WarpBorder::kReplicate, nullptr, made),
                  0);
        EXPECT_EQ(Warp_C4(src.data(), w * 4, warped.data(), w * 4, {0, 0}, {w, h}, made, nullptr),
                  0);
        std::vector<uint8_t> planes(src.size()), back(src.size());
        uint8_t* p[4] = {&planes[0], &planes[size_t(w) * h], &planes[2 * size_t(w) * h],
                         &planes[3 * size_t(w) * h]};
        EXPECT_EQ(BGRToHLS_AC4P4(src.data(), w * 4, p, w, {w, h}), 0);
        EXPECT_EQ(HLSToBGR_P4AC4(p, w, back.data(), w * 4, {w, h}), 0);
        warped.insert(warped.end(), planes.begin(), planes.end());
        warped.insert(warped.end(), back.begin(), back.end());
        return warped;
    };
    // The reference runs without a scoped ceiling, so each cap below is compared with the widest
    // choice available here.
    const std::vector<uint8_t> widest = run();
    for (SimdPath cap : kPaths) {
        ScopedSimdPathCeiling ceiling(cap);
        EXPECT_TRUE(run() == widest) << SimdPathName(cap);
    }
}

} // namespace
} // namespace qc::ipp
