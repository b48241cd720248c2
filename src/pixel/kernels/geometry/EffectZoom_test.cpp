/*
 * Checks the zoom and crop kernels on small random pictures, comparing pixels with values worked
 * out in the tests. Targets start out filled with a known pattern, so a call that should draw
 * nothing can be told from one that drew. Where the zoom has fractional edges, the expected
 * colours come from running the warp layer directly, without the alpha cut. Runs with threads on
 * depend on the workers the fixture starts for the suite.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/ipp/IppWarp.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

class Zoom : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CStripeExecutor::GetInstance()->StartWorkers(3); }
};

// A target inside guard pixels, in memory order, bound to the record's target view.
struct GuardedTarget {
    // Lies in the 32 pixels before and the 32 after the image. Rows are packed without padding, so
    // these catch writes before the first pixel or past the last one, not from one row into the
    // next.
    static constexpr uint32_t kGuard = 0xDEADBEEF;
    int w, h;
    std::vector<uint32_t> px;
    GuardedTarget(int w, int h) : w(w), h(h), px(size_t(w) * h + 64, kGuard) {
        // Marks the pixels of the image itself as not yet drawn, with a value that differs from
        // the guard.
        std::fill(px.begin() + 32, px.end() - 32, 0x5A5A5A5Au);
    }
    uint32_t& at(int x, int y) { return px[32 + size_t(y) * w + x]; }
    void bind(EffectKernelParams& p) {
        InitTargetImageView(p, reinterpret_cast<uint8_t*>(&at(0, 0)), w * 4, w, h, 1);
    }
    bool guardsIntact() const {
        return std::all_of(px.begin(), px.begin() + 32, [](uint32_t v) { return v == kGuard; }) &&
               std::all_of(px.end() - 32, px.end(), [](uint32_t v) { return v == kGuard; });
    }
};

// The same seed gives the same picture. bind hands out a writable pointer, so a const Source has
// to be copied before it can be bound.
struct Source {
    int w, h;
    std::vector<uint32_t> px;
    Source(int w, int h, uint32_t seed) : w(w), h(h), px(size_t(w) * h) {
        std::mt19937 rng(seed);
        for (uint32_t& p : px)
            p = rng();
    }
    void bind(EffectKernelParams& p) {
        InitSourceImageView(p, reinterpret_cast<uint8_t*>(px.data()), w * 4, w, h, 1);
    }
};

// At zoom 1 without offsets the 6 x 5 source, framed to 8 x 7, fills the target exactly. Samples
// fall on whole pixels, so the three modes must agree to the bit, and the outline cut finds no gap
// to clear or fade.
TEST_F(Zoom, UnitZoomFramesThePictureInTransparentEdges) {
    const Source src(6, 5, 1);
    for (int mode : {1, 2, 4})
        for (int threads : {kOff, kOn}) {
            Source s = src;
            GuardedTarget t(8, 7);
            EffectKernelParams p;
            s.bind(p);
            t.bind(p);
            CEffectsDrawHelper::TransformZoom(&threads, p, 1, 1, mode, 0, 0, 0, 0, 0);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Clamping finds the nearest source pixel. Where it changed a coordinate the
                    // target pixel belongs to the frame and must have that colour with alpha 0.
                    const int sx = std::clamp(x - 1, 0, 5), sy = std::clamp(y - 1, 0, 4);
                    const uint32_t p = src.px[sy * 6 + sx];
                    EXPECT_EQ(t.at(x, y), sx == x - 1 && sy == y - 1 ? p : p & 0xFFFFFF);
                }
        }
}

TEST_F(Zoom, OutlineFadesOnlyAlphaAndStaysInsideTheTarget) {
    const Source src(10, 8, 2);
    // The same warp without the outline, through the warp layer directly.
    auto warpOnly = [&](int tw, int th, double zoom, double ox, double oy) {
        std::vector<uint32_t> framed(12 * 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                const int sx = std::clamp(x - 1, 0, 9), sy = std::clamp(y - 1, 0, 7);
                const uint32_t p = src.px[sy * 10 + sx];
                framed[y * 12 + x] = sx == x - 1 && sy == y - 1 ? p : p & 0xFFFFFF;
            }
        // The same corners as the kernel computes, with 12 and 10 being the framed width and
        // height.
        const double x0 = ox / 4096, y0 = oy / 4096, x1 = (12 * 4096 * zoom + ox) / 4096,
                     y1 = (10 * 4096 * zoom + oy) / 4096;
        const double quad[4][2] = {{x0, y0}, {x1 - 1, y0}, {x1 - 1, y1 - 1}, {x0, y1 - 1}};
        double m[2][3];
        EXPECT_EQ(ipp::GetAffineTransform({0, 0, 12, 10}, quad, m), 0);
        int32_t specBytes, initBytes;
        ipp::WarpGetSize({12, 10}, {tw, th}, &specBytes, &initBytes);
        ipp::AlignedBuffer spec{size_t(specBytes)};
        const uint8_t zeros[4] = {};
        auto* s = reinterpret_cast<ipp::WarpSpec*>(spec.get());
        ipp::WarpAffineInit({12, 10}, {tw, th}, m, ipp::WarpDirection::kForward, 2,
                            ipp::WarpBorder::kReplicate, zeros, s);
        std::vector<uint32_t> out(size_t(tw) * th);
        ipp::Warp_C4(reinterpret_cast<uint8_t*>(framed.data()), 48,
                     reinterpret_cast<uint8_t*>(out.data()), tw * 4, {0, 0}, {tw, th}, s, nullptr);
        return out;
    };
    // The first case has fractions on all four sides: the picture spans 0.25 to 18.25 across and
    // about 0.73 to 15.73 down. The last has none, but at 6 x 5 it is one pixel short of the
    // target both ways, so a column and a row are cleared.
    const struct {
        int tw, th;
        double zoom, ox, oy;
    } cases[] = {{20, 16, 1.5, 1024, 3000}, {31, 27, 2.37, 2047, 1}, {7, 6, 0.5, 0, 0}};
    for (const auto& c : cases) {
        Source s = src;
        GuardedTarget t(c.tw, c.th);
        EffectKernelParams p;
        s.bind(p);
        t.bind(p);
        CEffectsDrawHelper::TransformZoom(&kOff, p, c.zoom, c.zoom, 2, 0, 0, c.ox, c.oy, 0);
        const std::vector<uint32_t> plain = warpOnly(c.tw, c.th, c.zoom, c.ox, c.oy);
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x) {
                const uint32_t got = t.at(x, y), warped = plain[y * c.tw + x];
                // Colour must match the plain warp exactly, since the outline may change alpha
                // alone, and only downward.
                EXPECT_EQ(got & 0xFFFFFF, warped & 0xFFFFFF);
                EXPECT_LE(A(got), A(warped));
            }
        EXPECT_TRUE(t.guardsIntact());
    }
    // Offsets that put the picture past the target never write outside it.
    for (double o : {-50000.0, 90000.0}) {
        Source s = src;
        GuardedTarget t(9, 9);
        EffectKernelParams p;
        s.bind(p);
        t.bind(p);
        CEffectsDrawHelper::TransformZoom(&kOn, p, 3, 3, 2, 0, 0, o, o, 0);
        EXPECT_TRUE(t.guardsIntact());
    }
}

// A zero factor on one axis is enough to stop the drawing. The last three cases have good numbers
// but mode codes for which no warp is set up.
TEST_F(Zoom, NothingDrawnForEmptyFactorsBadNumbersAndCodesWithoutAWarp) {
    const struct {
        double zx, zy, ox;
        int mode;
    } cases[] = {{0, 0, 0, 2}, {0, 1, 0, 2}, {NAN, 1, 0, 2}, {1, 1, INFINITY, 2},
                 {1, 1, 0, 3}, {1, 1, 0, 8}, {1, 1, 0, 16}};
    for (const auto& c : cases) {
        Source s(4, 4, 3);
        GuardedTarget t(6, 6);
        EffectKernelParams p;
        s.bind(p);
        t.bind(p);
        CEffectsDrawHelper::TransformZoom(&kOff, p, c.zx, c.zy, c.mode, 0, 0, c.ox, 0, 0);
        // At unit zoom the framed 6 x 6 picture covers the whole target, so a warp that ran would
        // have written this pixel.
        EXPECT_EQ(t.at(3, 3), 0x5A5A5A5Au) << c.zx << " " << c.mode;
    }
}

// The rectangle 0..13 by 0..9 gives corners 0..12 and 0..8, the same as the target block, so the
// transform is an identity in each mode.
TEST_F(Zoom, CropOfTheWholeSourceReproducesIt) {
    for (int mode : {1, 2, 4})
        for (int threads : {kOff, kOn}) {
            Images im(13, 9);
            std::mt19937 rng(mode);
            for (uint32_t& p : im.source)
                p = rng();
            CEffectsDrawHelper::TransformZoom2(&threads, im.params, 0, 0, 13, 9, mode, 0, 0);
            EXPECT_EQ(im.target, im.source) << mode;
        }
    // Through the margin the rectangle is counted two pixels in.
    const Source src(7, 5, 4);
    // A 7 x 5 picture inside a real margin of one pixel. Index 10 is row 1, column 1 of the 9 wide
    // buffer, and 36 is its row size in bytes; the kernel overwrites the margin's filler.
    std::vector<uint32_t> framed(9 * 7, 0x77777777u);
    for (int y = 0; y < 5; ++y)
        std::copy_n(src.px.begin() + y * 7, 7, framed.begin() + (y + 1) * 9 + 1);
    GuardedTarget t(7, 5);
    EffectKernelParams p;
    InitSourceImageView(p, reinterpret_cast<uint8_t*>(&framed[10]), 36, 7, 5, 1);
    t.bind(p);
    CEffectsDrawHelper::TransformZoom2(&kOff, p, 2, 2, 9, 7, 1, 1, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(t.at(x, y), src.px[y * 7 + x]);
}

TEST_F(Zoom, CropReachingOutsideIsTransparentBlackThere) {
    // The rectangle is as large as the source, so target (x, y) reads source (x - 2, y - 1). With
    // the flag set, positions outside give 0; without it they repeat the nearest edge pixel. The
    // right and bottom need no clamping, as x - 2 reaches 5 and y - 1 reaches 4.
    for (int outside : {1, 0}) {
        Images im(8, 6);
        std::mt19937 rng(5);
        for (uint32_t& p : im.source)
            p = rng();
        // Two columns left of the source and one row above row 0.
        CEffectsDrawHelper::TransformZoom2(&kOn, im.params, -2, -1, 6, 5, 1, 0, outside);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool out = x < 2 || y < 1;
                const uint32_t edge = im.src(std::max(x - 2, 0), std::max(y - 1, 0));
                EXPECT_EQ(im.dst(x, y), out && outside ? 0u : edge) << x << "," << y;
            }
    }
}

} // namespace
} // namespace qc::pixel
