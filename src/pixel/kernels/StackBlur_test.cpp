/*
 * Checks the stack blur against the centred, edge-extended source that Pair::padded computes
 * independently. The cases cover zero radii, the channel switch, a flat picture, zero opacity and
 * a refused target size. The target's 0x5A5A5A5A fill shows whether pixels were written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

// A random source and a target of its own size, both bottom-up.
struct Pair {
    int w, h, tw, th;
    std::vector<uint32_t> source, target;
    EffectKernelParams params;
    // The fixed seed gives pairs of equal source size identical pixels. The views point into both
    // vectors, so neither may be reallocated afterwards.
    Pair(int w, int h, int tw, int th, double opacity)
        : w(w), h(h), tw(tw), th(th), source(size_t(w) * h), target(size_t(tw) * th, 0x5A5A5A5A) {
        std::mt19937 rng(4);
        for (uint32_t& p : source)
            p = rng();
        InitSourceImageView(params, row0(source, w, h), -4 * w, w, h, 1);
        InitTargetImageView(params, row0(target, tw, th), -4 * tw, tw, th, 1);
        SetKernelOpacity(params, opacity);
    }
    // The last stored row is row 0; the negative stride then walks down to the start of the
    // vector.
    static uint8_t* row0(std::vector<uint32_t>& v, int w, int h) {
        return reinterpret_cast<uint8_t*>(v.data() + size_t(h - 1) * w);
    }
    uint32_t src(int x, int y) const { return source[size_t(h - 1 - y) * w + x]; }
    uint32_t dst(int x, int y) const { return target[size_t(th - 1 - y) * tw + x]; }
    // The source centred from the lowest row, the band its edge colours at alpha 0.
    uint32_t padded(int x, int y) const {
        // For a 7 x 6 source in a 14 x 11 target, ox is 3 and oy is 5 - 2 = 3: three band rows
        // before the picture and two after.
        const int ox = (tw - w) >> 1, oy = th - h - ((th - h) >> 1);
        const int sx = std::clamp(x - ox, 0, w - 1), sy = std::clamp(y - oy, 0, h - 1);
        return x - ox != sx || y - oy != sy ? src(sx, sy) & 0xFFFFFF : src(sx, sy);
    }
};

TEST(StackBlur, ZeroRadiiGiveThePaddedCopyWithoutMix) {
    for (auto [tw, th] : {std::pair{7, 6}, std::pair{14, 11}}) {
        Pair im(7, 6, tw, th, 0.3);
        // Opacity 0.3 would alter the pixels if a mix ran, and -4 must act like radius 0.
        H::EffectStackBlur(&kOff, im.params, 0, -4, 1);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                EXPECT_EQ(im.dst(x, y), im.padded(x, y)) << x << "," << y;
    }
}

TEST(StackBlur, ThreeChannelsNeverChangeAlpha) {
    Pair three(9, 8, 19, 14, 1.0), four(9, 8, 19, 14, 1.0);
    // The two calls differ only in the last argument: 0 leaves alpha alone, 1 blurs it too, and
    // the colours must agree.
    H::EffectStackBlur(&kOff, three.params, 5, 3, 0);
    H::EffectStackBlur(&kOff, four.params, 5, 3, 1);
    int changedAlpha = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 19; ++x) {
            EXPECT_EQ(A(three.dst(x, y)), A(three.padded(x, y)));
            EXPECT_EQ(three.dst(x, y) & 0xFFFFFF, four.dst(x, y) & 0xFFFFFF);
            changedAlpha += A(four.dst(x, y)) != A(four.padded(x, y));
        }
    // Of 266 pixels, over 100 must change alpha in the four-channel run, or the alpha check above
    // would prove little.
    EXPECT_GT(changedAlpha, 100);
}

TEST(StackBlur, FlatPictureStaysAndOpacityZeroRestoresTheSource) {
    Pair flat(12, 10, 12, 10, 1.0);
    // Assigning the same size keeps the storage, so the bound views stay valid.
    flat.source.assign(flat.source.size(), Pixel(10, 120, 240, 200));
    H::EffectStackBlur(&kOff, flat.params, 6, 6, 1);
    EXPECT_EQ(flat.target, flat.source);

    Pair clear(8, 6, 16, 12, 0.0);
    H::EffectStackBlur(&kOff, clear.params, 3, 3, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // The margins are (16 - 8) / 2 = 4 and (12 - 6) / 2 = 3.
            const int sx = x - 4, sy = y - 3;
            if (sx >= 0 && sx < 8 && sy >= 0 && sy < 6)
                EXPECT_EQ(clear.dst(x, y), clear.src(sx, sy));
            else
                EXPECT_EQ(A(clear.dst(x, y)), 0);
        }
}

TEST(StackBlur, TargetWiderButLowerIsRefused) {
    auto sink = std::make_shared<Captured>();
    log::SetSink(sink);
    Pair im(8, 8, 12, 6, 1.0);
    H::EffectStackBlur(&kOff, im.params, 3, 3, 1);
    // Reset before the assertions, since a failing ASSERT_EQ leaves the test at once.
    log::SetSink(nullptr);
    EXPECT_EQ(im.target, std::vector<uint32_t>(im.target.size(), 0x5A5A5A5A));
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(sink->lines[0].function, "CEffectsDrawHelper::EffectStackBlur");
}

} // namespace
} // namespace qc::pixel
