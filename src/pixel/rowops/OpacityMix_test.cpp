#include "pixel/rowops/OpacityMix.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/core/CpuFeatures.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {
namespace {

using MixFn = int32_t (*)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t,
                          int32_t, uint32_t, int32_t, int32_t);
constexpr MixFn kMixes[] = {&MixWithSourceByOpacity32, &MixWithSourceByOpacity32Sse2};

// A W x H picture of 32-bit pixels in a buffer with guard words around it.
struct Picture {
    int32_t width, height;
    bool bottomUp;
    std::vector<uint32_t> words;
    Picture(int32_t w, int32_t h, uint32_t fill, bool up = false)
        : width(w), height(h), bottomUp(up), words(size_t(w) * h + 8, 0xDEADBEEFu) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = fill;
    }
    uint32_t& at(int x, int y) {
        return words[4 + size_t(bottomUp ? height - 1 - y : y) * width + x];
    }
    uint8_t* row0() { return reinterpret_cast<uint8_t*>(&at(0, 0)); }
    int32_t stride() const { return (bottomUp ? -1 : 1) * width * 4; }
    bool guardsIntact() const {
        for (int i = 0; i < 4; ++i)
            if (words[i] != 0xDEADBEEFu || words[words.size() - 1 - i] != 0xDEADBEEFu)
                return false;
        return true;
    }
};

int32_t RunMix(MixFn mix, Picture& t, Picture& s, uint32_t f, int32_t x, int32_t y) {
    return mix(t.row0(), t.width, t.height, t.stride(), s.row0(), s.width, s.height, s.stride(), f,
               x, y);
}

TEST(OpacityMix, FullOpacityDoesNothing) {
    for (MixFn mix : kMixes) {
        Picture t(3, 3, 0x80112233u), s(2, 2, 0xFFFFFFFFu);
        EXPECT_EQ(RunMix(mix, t, s, 65536, 1, 1), 0);
        EXPECT_EQ(t.at(0, 0), 0x80112233u);
        EXPECT_EQ(t.at(1, 1), 0x80112233u);
    }
}

// f = 0 copies the source inside the rectangle and clears alpha around it; f = 32768 (k8 = 128)
// mixes 0 and 255 to 128 and 3 and 4 to 4 (a rounded sum, not a sum of rounded terms).
TEST(OpacityMix, RectangleMixAndBands) {
    for (MixFn mix : kMixes) {
        for (bool up : {false, true}) {
            Picture t(4, 4, 0xFF040404u, up), s(2, 2, 0x00FF0003u, up);
            ASSERT_EQ(RunMix(mix, t, s, 0, 1, 2), 0);
            EXPECT_EQ(t.at(1, 2), 0x00FF0003u);
            EXPECT_EQ(t.at(2, 3), 0x00FF0003u);
            for (auto [x, y] : {std::pair{0, 0}, {3, 1}, {0, 2}, {3, 3}})
                EXPECT_EQ(t.at(x, y), 0x00040404u) << x << "," << y;
            Picture t2(4, 4, 0xFF040404u, up);
            ASSERT_EQ(RunMix(mix, t2, s, 32768, 1, 2), 0);
            // alpha 0 and 255 -> 128, red 255 and 4 -> 129, green 0 and 4 -> 2, blue 3 and 4 -> 4
            EXPECT_EQ(t2.at(1, 2), 0x80810204u);
            EXPECT_EQ(t2.at(0, 0), 0x7F040404u); // 255 * 32768 >> 16
            EXPECT_TRUE(t.guardsIntact() && t2.guardsIntact());
        }
    }
}

TEST(OpacityMix, WholeTargetAndBandBelow) {
    for (MixFn mix : kMixes) {
        // A source as large as the target: the whole target mixes, (x, y) ignored, no band.
        Picture t(3, 2, 0xFFFFFFFFu), s(5, 4, 0u);
        ASSERT_EQ(RunMix(mix, t, s, 0, 2, 2), 0);
        EXPECT_EQ(t.at(2, 1), 0u);
        // Only the band below a full-width rectangle at (0, 0) scales.
        Picture t2(3, 3, 0xFF101010u), s2(3, 1, 0xFF202020u);
        ASSERT_EQ(RunMix(mix, t2, s2, 0, 0, 0), 0);
        EXPECT_EQ(t2.at(1, 0), 0xFF202020u);
        EXPECT_EQ(t2.at(1, 1), 0x00101010u);
        EXPECT_EQ(t2.at(2, 2), 0x00101010u);
    }
}

// The rectangle is cut to the target: a source placed partly outside never writes past it.
TEST(OpacityMix, MisplacedSourceStaysInsideTheTarget) {
    for (MixFn mix : kMixes) {
        Picture t(3, 3, 0xFF000000u), s(3, 2, 0xFFFFFFFFu);
        ASSERT_EQ(RunMix(mix, t, s, 0, 2, 2), 0);
        EXPECT_EQ(t.at(2, 2), 0xFFFFFFFFu);
        EXPECT_EQ(t.at(1, 2), 0x00000000u);
        EXPECT_TRUE(t.guardsIntact());
        EXPECT_LT(mix(nullptr, 3, 3, 12, t.row0(), 3, 3, 12, 100, 0, 0), 0);
    }
}

TEST(OpacityMix, ScaleAlpha) {
    uint32_t px[2] = {0xFF123456u, 0x01ABCDEFu};
    ScaleAlphaRows32(reinterpret_cast<uint8_t*>(px), 2, 1, 8, nullptr, 0, 65535);
    EXPECT_EQ(px[0], 0xFE123456u);
    EXPECT_EQ(px[1], 0x00ABCDEFu);
    // The SSE2 form equals the scalar one on every width 0..17, in place and copying.
    std::mt19937 rng(7);
    for (uint32_t f : {0u, 1u, 255u, 32768u, 65535u, 65536u}) {
        for (int width = 0; width <= 17; ++width) {
            std::vector<uint32_t> src(size_t(width) * 2 + 1), a(src.size()), b(src.size());
            for (auto& v : src)
                v = rng();
            for (bool copying : {false, true}) {
                a = b = std::vector<uint32_t>(src.size(), 0x55555555u);
                if (!copying)
                    a = b = src;
                const uint8_t* s = copying ? reinterpret_cast<const uint8_t*>(src.data()) : nullptr;
                ScaleAlphaRows32(reinterpret_cast<uint8_t*>(a.data()), width, 2, width * 4, s,
                                 width * 4, f);
                ScaleAlphaRows32Sse2(reinterpret_cast<uint8_t*>(b.data()), width, 2, width * 4, s,
                                     width * 4, f);
                ASSERT_EQ(a, b) << "f " << f << " width " << width << " copying " << copying;
                if (width > 0) {
                    ASSERT_EQ(a[0] >> 24, ((src[0] >> 24) * f) >> 16);
                }
                ASSERT_EQ(a.back(), copying ? 0x55555555u : src.back()) << "past the rows";
            }
        }
    }
}

TEST(OpacityMix, RowKernelEntriesFollowTheFeatureWord) {
    EXPECT_EQ(SelectRowKernels(CPU_SSE2).amountMix, &MixWithSourceByOpacity32Sse2);
    EXPECT_EQ(SelectRowKernels(CPU_SSE2).multiplyAlpha, &ScaleAlphaRows32Sse2);
    EXPECT_EQ(SelectRowKernels(0).amountMix, &MixWithSourceByOpacity32);
    EXPECT_EQ(SelectRowKernels(0).multiplyAlpha, &ScaleAlphaRows32);
}

} // namespace
} // namespace qc::pixel
