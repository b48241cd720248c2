/*
 * Checks the rotation kernel on both of its paths, the affine warp and the fixed-point turn. Most
 * tests build a source with a margin, pass it through Turn and compare the returned target with
 * pixel positions derived by hand or with a second run under other settings. Mode 3 recurs as the
 * code that has no warp and so leads straight to the fixed-point turn. The suite starts the stripe
 * workers once, and the runs with threads on depend on that.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LogCapture.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

// An image in memory order with a one-pixel margin all round (a canvas image's own buffer).
struct Framed {
    // The picture's size without the margin.
    int w, h;
    std::vector<uint32_t> px; // (w + 2) x (h + 2)
    // The margin gets its own fill value, so a kernel that writes there when it should not is
    // noticed.
    Framed(int w, int h, uint32_t seed) : w(w), h(h), px(size_t(w + 2) * (h + 2), 0xC3C3C3C3u) {
        std::mt19937 rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = rng();
    }
    // The unnamed int only tells this constructor apart from the seeded one, which it calls first
    // to set up the margin.
    Framed(int w, int h, uint32_t fill, int) : Framed(w, h, 1) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = fill;
    }
    // x, y from -1 to w, h.
    uint32_t& at(int x, int y) { return px[size_t(y + 1) * (w + 2) + x + 1]; }
    uint32_t at(int x, int y) const { return px[size_t(y + 1) * (w + 2) + x + 1]; }
    // Points at the first picture pixel, not at the start of the buffer; the margin lies one pixel
    // and one row before it.
    uint8_t* row0() { return reinterpret_cast<uint8_t*>(&at(0, 0)); }
    int stride() const { return (w + 2) * 4; }
};

struct Target {
    int w, h;
    std::vector<uint32_t> px;
    // The fill value shows which pixels a call never wrote.
    Target(int w, int h) : w(w), h(h), px(size_t(w) * h, 0x5A5A5A5Au) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    uint8_t* row0() { return reinterpret_cast<uint8_t*>(px.data()); }
};

// The source is taken by value, because margin flag 1 makes the kernel write into its margin and
// the caller's image should stay as it was.
Target Turn(Framed src, int tw, int th, double angle, int mode, int margin, int threads = kOff) {
    Target t(tw, th);
    CEffectsDrawHelper::TransformRotateInternal(&threads, src.row0(), src.w, src.h, src.stride(),
                                                t.row0(), tw, th, tw * 4, angle, mode, 1, margin);
    return t;
}

class Rotation : public ::testing::Test {
protected:
    // Runs once before the first test of the suite.
    static void SetUpTestSuite() { CStripeExecutor::GetInstance()->StartWorkers(3); }
};

TEST_F(Rotation, QuarterTurnsAndIdentityAreExactOnTheWarpPath) {
    const Framed src(9, 9, 4);
    const Framed& s = src;
    for (int mode : {1, 2, 4})
        for (int margin : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " margin " << margin);
            const Target t0 = Turn(src, 9, 9, 0, mode, margin);
            const Target t180 = Turn(src, 9, 9, 180, mode, margin);
            Target t90 = Turn(src, 9, 9, 90, mode, margin);
            Target t270 = Turn(src, 9, 9, 270, mode, margin);
            // Angles one full turn apart must give identical pixels, not just similar ones.
            EXPECT_EQ(Turn(src, 9, 9, -90, mode, margin).px, t270.px);
            EXPECT_EQ(Turn(src, 9, 9, 360, mode, margin).px, t0.px);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x) {
                    EXPECT_EQ(t0.px[y * 9 + x], s.at(x, y));
                    EXPECT_EQ(t180.px[(8 - y) * 9 + 8 - x], s.at(x, y));
                    // A quarter turn each way; together they make a half turn.
                    EXPECT_EQ(t90.at(x, y), s.at(8 - y, x)) << x << "," << y;
                    // At (0, 0) the 90 degree turn shows source (8, 0) and the 270 degree turn
                    // source (0, 8).
                    EXPECT_EQ(t270.at(x, y), s.at(y, 8 - x)) << x << "," << y;
                }
        }
}

TEST_F(Rotation, SurroundIsTransparentInTheNearestEdgeColour) {
    Framed src(4, 3, 7);
    // The frame makes the source 6 x 5, and centring it in 8 x 7 moves it by 1 each way, which
    // puts the picture itself at (2, 2).
    const Target t = Turn(src, 8, 7, 0, 2, 0);
    // The picture lands at (2, 2); everything else repeats its nearest edge pixel with alpha 0.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) {
            const int sx = std::clamp(x - 2, 0, 3), sy = std::clamp(y - 2, 0, 2);
            const bool inside = sx == x - 2 && sy == y - 2;
            EXPECT_EQ(t.px[y * 8 + x], inside ? src.at(sx, sy) : src.at(sx, sy) & 0xFFFFFF)
                << x << "," << y;
        }
}

TEST_F(Rotation, OnePixelSourceGivesASoftEdgedPixel) {
    // With its frame the single pixel becomes a 3 x 3 block of one colour in which only the middle
    // is opaque, so the blend can change nothing but alpha.
    const Target t = Turn(Framed(1, 1, Pixel(10, 20, 30, 255), 0), 5, 5, 45, 2, 0);
    int softened = 0, maxAlpha = 0;
    for (uint32_t p : t.px) {
        EXPECT_EQ(p & 0xFFFFFF, Pixel(10, 20, 30, 0));
        softened += A(p) > 0 && A(p) < 255;
        maxAlpha = std::max(maxAlpha, A(p));
    }
    // The bounds are loose on purpose: some pixels must be partly transparent, and the middle must
    // stay clearly visible.
    EXPECT_GT(softened, 1);
    EXPECT_GT(maxAlpha, 100);
    EXPECT_EQ(A(t.px[0]), 0);
}

TEST_F(Rotation, StripedEqualsWholeForEveryMode) {
    const Framed src(37, 23, 9);
    // Mode 3 goes through the fixed-point turn, so there the two runs compare only the margin
    // flags. For the warp modes they compare stripes with a whole run as well.
    for (int mode : {1, 2, 4, 5, 3})
        for (double angle : {0.3 * 180 / M_PI, 123.0, -33.5}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " angle " << angle);
            EXPECT_EQ(Turn(src, 41, 45, angle, mode, 1, kOn).px,
                      Turn(src, 41, 45, angle, mode, 0, kOff).px);
        }
}

TEST_F(Rotation, FixedPointFallbackForCodesWithoutAWarp) {
    Framed src(2, 2, 3);
    // 90 degrees in Q14: target (0, 1) reads bordered (2, 2) = source (1, 1) with no fraction,
    // (0, 0) the frame at bordered (3, 2) (colour of source (1, 1), alpha 0); (1, 1) falls on
    // the frame at bordered (2, 3).
    for (int mode : {3, 8, 16}) {
        // The target is 2 pixels wide, so index 2 is (0, 1), index 0 is (0, 0) and index 3 is (1,
        // 1).
        const Target t = Turn(src, 2, 2, 90, mode, 0);
        EXPECT_EQ(t.px[2], src.at(1, 1));
        EXPECT_EQ(t.px[0], src.at(1, 1) & 0xFFFFFF);
        EXPECT_EQ(t.px[3], src.at(1, 1) & 0xFFFFFF);
    }
    // Codes without a warp differ from the linear warp at an odd angle.
    const Framed big(16, 12, 5);
    // Shows that mode 3 really takes another path and does not quietly run the linear warp.
    EXPECT_NE(Turn(big, 20, 20, 17, 3, 0).px, Turn(big, 20, 20, 17, 2, 0).px);
    // Interior three-point blend on a flat picture keeps the colour.
    const Target flat = Turn(Framed(16, 16, Pixel(40, 80, 120, 200), 0), 16, 16, 17, 3, 0);
    // The blend weights sum to exactly one, so equal neighbours must return the same value without
    // rounding loss.
    EXPECT_EQ(flat.at(8, 8), Pixel(40, 80, 120, 200));
    // Below 0.0001 degrees the bordered source is copied from its corner.
    const Target copy = Turn(src, 4, 4, 0.00005, 3, 0);
    // The target has the size of the framed source, 4 x 4, so its outer ring shows the frame with
    // alpha 0.
    EXPECT_EQ(copy.at(0, 0), src.at(0, 0) & 0xFFFFFF);
    EXPECT_EQ(copy.at(1, 1), src.at(0, 0));
    EXPECT_EQ(copy.at(2, 2), src.at(1, 1));
    EXPECT_EQ(copy.at(3, 3), src.at(1, 1) & 0xFFFFFF);
}

TEST_F(Rotation, FailedWarpAllocationLogsAndFallsBack) {
    const Framed src(16, 12, 5);
    // Mode 3 never tries the warp, so it gives the picture that mode 2 must end up with once its
    // warp fails.
    const Target expected = Turn(src, 20, 20, 17, 3, 1);
    for (int threads : {kOff, kOn}) {
        qc::test::LogCapture capture;
        // Declared outside the inner block so that the comparison runs after allocation works
        // again.
        Target t(0, 0);
        {
            // The argument depends on the threads so that the failure strikes in the stripe code
            // when they are on and in the main function when they are off, as the logged names
            // below show.
            ipp::ScopedAllocationFailure fail(threads ? 1 : 0);
            t = Turn(src, 20, 20, 17, 2, 1, threads);
        }
        EXPECT_EQ(t.px, expected.px);
        // Stops the test here if nothing was logged, since the next lines read the first entry.
        ASSERT_FALSE(capture.Entries().empty());
        EXPECT_EQ(capture.Entries()[0].message, "Buffer allocation fail");
        EXPECT_EQ(capture.Entries()[0].function,
                  threads ? "CEffectsDrawHelper::TransformRotateStripe"
                          : "CEffectsDrawHelper::TransformRotateInternal");
    }
}

TEST_F(Rotation, MarginsAndBadInputs) {
    Framed src(5, 4, 8);
    // Margin flag 0 leaves every byte alone; 1 writes only the frame, alpha 0 there.
    Framed keep = src;
    int threads = kOn;
    Target t(9, 9);
    CEffectsDrawHelper::TransformRotateInternal(&threads, keep.row0(), 5, 4, keep.stride(),
                                                t.row0(), 9, 9, 36, 30, 2, 1, 0);
    // Compares the whole buffer, margin included, so a stray write to the frame would show.
    EXPECT_EQ(keep.px, src.px);
    CEffectsDrawHelper::TransformRotateInternal(&threads, keep.row0(), 5, 4, keep.stride(),
                                                t.row0(), 9, 9, 36, 30, 2, 1, 1);
    for (int y = -1; y <= 4; ++y)
        for (int x = -1; x <= 5; ++x) {
            // Clamping finds the nearest picture pixel. Inside the picture it is the pixel itself,
            // which must be unchanged.
            const int sx = std::clamp(x, 0, 4), sy = std::clamp(y, 0, 3);
            EXPECT_EQ(keep.at(x, y), sx == x && sy == y ? src.at(x, y) : src.at(sx, sy) & 0xFFFFFF);
        }
    // Empty sizes and non-finite angles draw nothing.
    const Target untouched(6, 6);
    // Each row breaks one condition only, so every guard is tested by itself.
    for (auto [w, h, tw, angle] : {std::tuple{0, 4, 6, 10.0},
                                   {5, 0, 6, 10.0},
                                   {5, 4, 0, 10.0},
                                   {5, 4, 6, NAN},
                                   {5, 4, 6, INFINITY}}) {
        Target u(6, 6);
        Framed s = src;
        CEffectsDrawHelper::TransformRotateInternal(&threads, s.row0(), w, h, s.stride(), u.row0(),
                                                    tw, 6, 24, angle, 2, 1, 1);
        EXPECT_EQ(u.px, untouched.px);
        // These calls pass margin flag 1, so an untouched margin proves that the check comes
        // before the frame is written.
        EXPECT_EQ(s.px, src.px);
    }
}

TEST_F(Rotation, KernelRecordWrapperTurnsBottomUpImages) {
    Images im(6, 6);
    std::mt19937 rng(3);
    for (uint32_t& p : im.source)
        p = rng();
    int threads = kOff;
    // A half turn reverses both axes, so the same expectation holds whether rows are counted from
    // the top or the bottom.
    CEffectsDrawHelper::TransformRotate(&threads, im.params, 180, 1, 1, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(im.dst(5 - x, 5 - y), im.src(x, y));
}

} // namespace
} // namespace qc::pixel
