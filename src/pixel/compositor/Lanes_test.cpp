// The block divide back of the lane arithmetic against the scalar block rule (nearest even of
// the single-precision quotient, capped at 255): every colour lane value (0..65535, read
// unsigned) with every alpha (0..255), on the four-pixel SSE2 form and the eight-pixel AVX2 form.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "pixel/compositor/Arith.h"
#include "pixel/compositor/FastBlendAvx2.h"
#include "pixel/compositor/Lanes.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel::layer {
namespace {

using DivideBackFn = std::function<void(const uint16_t*, const uint16_t*, const uint16_t*,
                                        const uint16_t*, uint8_t*)>;

// Runs every (colour, alpha) pair through a divide back of `lanes` 16-bit lanes per half. Pixel
// p of a call has alpha (a0 + p) & 255, so every pixel position meets every alpha; the colour
// lanes walk 0..65535 for each a0. Returns the number of wrong bytes (first few reported).
int CountWrong(int lanes, const DivideBackFn& divideBack) {
    const int pixels = lanes / 2; // two halves of lanes / 4 pixels
    std::vector<uint16_t> c[2] = {std::vector<uint16_t>(lanes), std::vector<uint16_t>(lanes)};
    std::vector<uint16_t> a[2] = {std::vector<uint16_t>(lanes), std::vector<uint16_t>(lanes)};
    std::vector<uint8_t> out(size_t(pixels) * 4);
    // Output pixel k lives in half h, 16-bit lane base l (per 128 bits: two pixels of lo, then
    // two of hi).
    auto where = [](int k, int& h, int& l) {
        const int block = k / 4, inBlock = k % 4;
        h = inBlock / 2;
        l = block * 8 + (inBlock % 2) * 4;
    };
    int wrong = 0;
    const int colourLanes = pixels * 3;
    for (uint32_t a0 = 0; a0 < 256; ++a0) {
        for (int k = 0; k < pixels; ++k) {
            int h, l;
            where(k, h, l);
            for (int i = 0; i < 4; ++i)
                a[h][l + i] = uint16_t(i == 3 ? (a0 + k) & 255 : 0x5A5A); // only lane 3 counts
        }
        for (uint32_t first = 0; first < 65536; first += colourLanes) {
            for (int k = 0; k < pixels; ++k) {
                int h, l;
                where(k, h, l);
                for (int i = 0; i < 3; ++i)
                    c[h][l + i] = uint16_t(std::min<uint32_t>(first + 3 * k + i, 65535));
                c[h][l + 3] = uint16_t(first * 7 + k); // the colour lane at alpha is not read
            }
            divideBack(c[0].data(), c[1].data(), a[0].data(), a[1].data(), out.data());
            for (int k = 0; k < pixels; ++k) {
                int h, l;
                where(k, h, l);
                const uint32_t alpha = a[h][l + 3];
                for (int i = 0; i < 4; ++i) {
                    const uint32_t want = i == 3 ? alpha : DivBackRne(c[h][l + i], alpha);
                    if (out[4 * k + i] != want && ++wrong <= 5)
                        ADD_FAILURE() << "c " << c[h][l + i] << " a " << alpha << ": "
                                      << int(out[4 * k + i]) << " want " << want;
                }
            }
        }
    }
    return wrong;
}

TEST(LaneDivideBack, EveryColourAndAlphaOnFourPixelLanes) {
    const int wrong = CountWrong(8, [](const uint16_t* cLo, const uint16_t* cHi,
                                       const uint16_t* aLo, const uint16_t* aHi, uint8_t* out) {
        auto load = [](const uint16_t* p) {
            return Sse2Isa::Load(reinterpret_cast<const uint8_t*>(p));
        };
        Sse2Isa::Store(out, Sse2Lanes::DivideBack({load(cLo), load(cHi)}, {load(aLo), load(aHi)}));
    });
    EXPECT_EQ(wrong, 0);
}

TEST(LaneDivideBack, EveryColourAndAlphaOnEightPixelLanes) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    EXPECT_EQ(CountWrong(16, &avx2::DivideBackLanes8), 0);
}

} // namespace
} // namespace qc::pixel::layer
