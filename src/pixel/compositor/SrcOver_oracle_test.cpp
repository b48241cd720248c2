// Source over at an integral position against pixman's OVER on random images: the two round
// differently (one rounding over two products in blocks, m() per product elsewhere, against
// pixman's exact division by 255), by at most 1 in block pixels and 2 in edge and tail pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/ref/LayerReference.h"
#include "pixel/core/CpuFeatures.h"

#ifdef QC_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace qc::pixel {
namespace {

TEST(SourceOverOracle, Variant5IntegralAgainstPixmanOver) {
#ifndef QC_HAVE_PIXMAN
    GTEST_SKIP() << "pixman not installed";
#else
    constexpr int kN = 256;
    std::mt19937 rng(2024);
    std::vector<uint8_t> layer(size_t(kN) * kN * 4), frame(size_t(kN) * kN * 4);
    for (auto& b : layer)
        b = uint8_t(rng());
    for (auto& b : frame)
        b = uint8_t(rng());
    for (size_t i = 3; i < frame.size(); i += 4)
        frame[i] = 255;

    // pixman takes a premultiplied source (exact rounding) and an opaque x8r8g8b8 frame.
    std::vector<uint32_t> src(size_t(kN) * kN), dst(size_t(kN) * kN);
    for (size_t i = 0; i < src.size(); ++i) {
        const uint8_t* p = &layer[4 * i];
        const uint32_t a = p[3];
        auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
        src[i] = (a << 24) | (pm(p[2]) << 16) | (pm(p[1]) << 8) | pm(p[0]);
        std::memcpy(&dst[i], &frame[4 * i], 4);
    }
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kN, kN, src.data(), kN * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kN, kN, dst.data(), kN * 4);
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kN, kN);
    pixman_image_unref(s);
    pixman_image_unref(d);

    CompositeLayer({frame.data(), kN, kN, kN * 4}, {layer.data(), kN, kN, kN * 4},
                   {0, 0, true, false, 3, 0, false, false, 255, CPU_SSE | CPU_SSE2});

    const auto classes = ref::WalkClasses(kN, 4);
    int worstBlock = 0, worstOther = 0;
    for (int y = 0; y < kN; ++y)
        for (int x = 0; x < kN; ++x) {
            const uint8_t* ours = &frame[(size_t(y) * kN + x) * 4];
            const uint8_t* theirs = reinterpret_cast<const uint8_t*>(&dst[size_t(y) * kN + x]);
            ASSERT_EQ(ours[3], 255);
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(int(ours[c]) - int(theirs[c]));
                int& worst = classes[size_t(x)] == ref::Class::Block ? worstBlock : worstOther;
                worst = std::max(worst, diff);
            }
        }
    EXPECT_LE(worstBlock, 1);
    EXPECT_LE(worstOther, 2);
#endif
}

} // namespace
} // namespace qc::pixel
