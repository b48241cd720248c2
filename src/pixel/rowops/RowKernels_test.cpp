/*
 * Checks the row kernels against per-channel integer models on random images, and against fixed
 * pixel values for copying, alpha editing and mask blending. The random cases start from a fixed
 * seed, so a failure repeats. The models follow the kernels' rounding exactly, so a change of
 * rounding in a kernel has to be made here too. Calls with a null source edit the target in place.
 */
#include "pixel/rowops/RowKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/core/PixelEngineContext.h"
#include "pixel/rowops/OpacityMix.h"

namespace qc::pixel {
namespace {

std::vector<uint8_t> RandomPixels(std::mt19937& rng, size_t count) {
    std::vector<uint8_t> v(count * 4);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// Per-channel models of the stated formulas (the kernels pack red and blue into one word).
TEST(RowKernels, FastBlendAndBlendExEqualTheFormulas) {
    std::mt19937 rng(5);
    const int32_t* rec = GetPixelEngineContext()->reciprocalTable;
    for (int round = 0; round < 20; ++round) {
        // Widths of 1 to 20 cover rows shorter than a vector block as well as blocks followed by
        // leftover pixels.
        const int w = 1 + rng() % 20, h = 1 + rng() % 3;
        auto t = RandomPixels(rng, size_t(w) * h), s = RandomPixels(rng, size_t(w) * h);
        // Round 0 sets both alphas to 0 to reach the case where the resulting alpha is 0.
        if (round == 0) {
            for (size_t i = 3; i < s.size(); i += 4)
                s[i] = 0, t[i] = 0;
        }
        // 256 selects the calls without opacity. A random draw of 256 is sent there too, because
        // the two forms weight an opaque pixel differently.
        const int o = round % 3 == 0 ? 256 : int(rng() % 257);
        auto fast = t, ex = t;
        if (o == 256) {
            FastBlendRows32(fast.data(), s.data(), w, h, w * 4, w * 4);
            BlendExRows32(ex.data(), s.data(), w, h, w * 4, w * 4, rec);
        } else {
            FastBlendRowsOpacity32(fast.data(), s.data(), w, h, w * 4, w * 4, o);
            BlendExRowsOpacity32(ex.data(), s.data(), w, h, w * 4, w * 4, o, rec);
        }
        for (size_t p = 0; p < t.size(); p += 4) {
            const int a = s[p + 3];
            const int wgt = o == 256 ? (a * 257 + 128) >> 8 : ((o * a) * 257 + 128) >> 16;
            for (int c = 0; c < 3; ++c) {
                const int expected = t[p + c] + (((s[p + c] - t[p + c]) * wgt) >> 8);
                ASSERT_EQ(fast[p + c], expected) << "fast blend";
            }
            ASSERT_EQ(fast[p + 3], 255);
            const int sa = o == 256 ? a : (o * a) >> 8;
            const int d = t[p + 3];
            const int dv = d * sa;
            // Addition binds tighter than the shift, so the whole sum is shifted: for d = 255 and
            // sa = 128, dv is 32640, the sum 32896, the quotient 128 and r = 127.
            const int r = d - ((dv + ((dv + 128) >> 8) + 128) >> 8);
            const int A = (sa + r) & 0xFF;
            // The truncated division can lose one step: with sa = 3 over an empty target, A is 3
            // and (255 * 3 * 21845) >> 16 gives 254.
            const int recip = A == 0 ? 65536 : 65536 / A;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ex[p + c], ((s[p + c] * sa + t[p + c] * r) * recip) >> 16) << "blend-ex";
            ASSERT_EQ(ex[p + 3], A);
            if (A == 0) {
                ASSERT_EQ(ex[p], 0);
            }
        }
    }
}

TEST(RowKernels, CopyRowsSwapAndOpaque) {
    for (int width : {15, 16, 33}) {
        std::vector<uint32_t> src(width), dst(width, 0);
        for (int i = 0; i < width; ++i)
            src[i] = 0x11223344u + i;
        CopyPixelRows32(reinterpret_cast<uint8_t*>(dst.data()), width, 1, width * 4,
                        reinterpret_cast<const uint8_t*>(src.data()), width * 4, true);
        // Integer division gives 0, 16 and 32 for the three widths, so 33 leaves one pixel for the
        // tail.
        EXPECT_EQ(LastSwapVectorPixels(), width / 16 * 16) << width;
        for (int i = 0; i < width; ++i)
            EXPECT_EQ(dst[i],
                      (src[i] & 0xFF00FF00u) | ((src[i] >> 16) & 0xFF) | ((src[i] & 0xFF) << 16));
        CopyPixelRowsOpaque(reinterpret_cast<uint8_t*>(dst.data()), width, 1, width * 4, nullptr,
                            0);
        EXPECT_EQ(dst[0] >> 24, 0xFFu);
    }
    // Overlapping rows take the pixel-by-pixel path and still swap every pixel once.
    std::vector<uint32_t> buf(40);
    for (int i = 0; i < 40; ++i)
        buf[i] = 0x00AA00BBu;
    auto* p = reinterpret_cast<uint8_t*>(buf.data());
    CopyPixelRows32(p, 32, 1, 128, p, 128, true);
    EXPECT_EQ(LastSwapVectorPixels(), 0);
    // A second swap would bring back 0x00AA00BB, so this also catches a pixel handled twice.
    EXPECT_EQ(buf[31], 0x00BB00AAu);
}

TEST(RowKernels, AlphaOperations) {
    uint32_t px[2] = {0xFF102030u, 0x80405060u};
    auto* p = reinterpret_cast<uint8_t*>(px);
    // The factor is 32896 after truncation, and 255 * 32896 = 8388480 falls just short of 128 *
    // 65536, hence 127 and not 128.
    ScaleAlphaRows32(p, 2, 1, 8, nullptr, 0, 128u * 65536 / 255);
    EXPECT_EQ(px[0] >> 24, 127u);
    EXPECT_EQ(px[1] & 0xFFFFFFu, 0x405060u);
    SetAlphaRows32(p, 2, 1, 8, nullptr, 0, 7);
    EXPECT_EQ(px[1], 0x07405060u);
    ClearAlphaRows32(p, 2, 1, 8, nullptr, 0);
    EXPECT_EQ(px[0], 0x00102030u);
    SetAlphaRows32(p, 0, 1, 8, nullptr, 0, 9);
    EXPECT_EQ(px[0], 0x00102030u);
}

TEST(RowKernels, MaskBlend) {
    // Each call blends one fresh pixel, so the cases cannot affect one another.
    auto run = [](uint32_t maskPixel, int sub, int useAlpha, int invert, int opacity) {
        uint32_t t = 0x10203040u, c = 0xF0E0D0C0u;
        MaskBlendRows32(sub, useAlpha, invert, opacity, reinterpret_cast<uint8_t*>(&t),
                        reinterpret_cast<const uint8_t*>(&c),
                        reinterpret_cast<const uint8_t*>(&maskPixel), 1, 1, 4, 4, 4);
        return t;
    };
    EXPECT_EQ(run(0xFFFFFFFFu, 0, 0, 0, 255), 0x10203040u) << "white mask leaves the target";
    EXPECT_EQ(run(0xFF000000u, 0, 0, 0, 255), 0xF0E0D0C0u) << "black mask copies the second image";
    EXPECT_EQ(run(0xFF000000u, 0, 0, 1, 255), 0x10203040u);
    // With mask alpha 0 the weight is 255 - (255 - 0 + 0) = 0.
    EXPECT_EQ(run(0x00000000u, 1, 1, 0, 255), 0x10203040u) << "transparent counts as white";
    EXPECT_EQ(run(0xFF000000u, 0, 0, 0, 0), 0x10203040u);
    EXPECT_EQ(run(0xFF000000u, 7, 0, 0, 255), 0x10203040u) << "undefined sub-mode";
}

} // namespace
} // namespace qc::pixel
