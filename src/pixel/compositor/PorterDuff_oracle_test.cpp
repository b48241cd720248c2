// Source, source in, source out, source atop and xor of a layer with alpha over an opaque target
// at full opacity (variant 5) against pixman's SRC, IN, OUT, ATOP and XOR on random images. On an
// opaque target the compositor stores the premultiplied result, as pixman does; the two round
// differently (m() per product against pixman's exact division by 255), by at most the
// tolerances below, fixed from the measured maxima.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/core/CpuFeatures.h"

#ifdef QC_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace qc::pixel {
namespace {

TEST(PorterDuffOracle, Variant5IntegralAgainstPixman) {
#ifndef QC_HAVE_PIXMAN
    GTEST_SKIP() << "pixman not installed";
#else
    struct Case {
        int32_t code;
        pixman_op_t op;
        int tolerance;
    };
    const Case cases[] = {
        {1, PIXMAN_OP_SRC, 1},  {5, PIXMAN_OP_IN, 1},   {7, PIXMAN_OP_OUT, 0},
        {9, PIXMAN_OP_ATOP, 2}, {11, PIXMAN_OP_XOR, 1},
    };
    constexpr int kN = 128;
    std::mt19937 rng(7);
    std::vector<uint8_t> layer(size_t(kN) * kN * 4), frame(size_t(kN) * kN * 4);
    for (auto& b : layer)
        b = uint8_t(rng());
    for (auto& b : frame)
        b = uint8_t(rng());
    for (size_t i = 3; i < frame.size(); i += 4)
        frame[i] = 255;
    // Corner alphas in a share of the source pixels.
    static const uint8_t corners[] = {0, 1, 127, 128, 254, 255};
    for (size_t i = 3; i < layer.size(); i += 4 * 3)
        layer[i] = corners[(i / 12) % 6];

    std::vector<uint32_t> src(size_t(kN) * kN);
    for (size_t i = 0; i < src.size(); ++i) {
        const uint8_t* p = &layer[4 * i];
        const uint32_t a = p[3];
        auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
        src[i] = (a << 24) | (pm(p[2]) << 16) | (pm(p[1]) << 8) | pm(p[0]);
    }
    for (const Case& c : cases) {
        std::vector<uint32_t> dst(size_t(kN) * kN);
        std::memcpy(dst.data(), frame.data(), frame.size());
        pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kN, kN, src.data(), kN * 4);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kN, kN, dst.data(), kN * 4);
        pixman_image_composite32(c.op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kN, kN);
        pixman_image_unref(s);
        pixman_image_unref(d);

        for (uint32_t features : {uint32_t(CPU_SSE2), uint32_t(CPU_SSE2 | CPU_SSSE3)}) {
            std::vector<uint8_t> ours = frame;
            CompositeLayer({ours.data(), kN, kN, kN * 4}, {layer.data(), kN, kN, kN * 4},
                           {0, 0, true, false, c.code, 0, false, false, 255, features});
            int worst = 0;
            for (size_t i = 0; i < dst.size(); ++i) {
                const uint8_t* theirs = reinterpret_cast<const uint8_t*>(&dst[i]);
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst, std::abs(int(ours[4 * i + k]) - int(theirs[k])));
            }
            EXPECT_LE(worst, c.tolerance) << "code " << c.code;
            RecordProperty("worst_" + std::to_string(c.code), worst);
        }
    }
#endif
}

} // namespace
} // namespace qc::pixel
