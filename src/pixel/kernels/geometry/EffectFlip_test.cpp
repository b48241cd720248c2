/*
 * Runs the flip, mirror, shift and resample kernels on small random pictures and compares the
 * target pixel by pixel with positions worked out by hand. Each test fills a source, calls one
 * kernel through the image record and reads both sides back with src and dst. Calls that should
 * draw nothing are recognised by the value 0x5A5A5A5A still standing in the target. The bilinear
 * sampler used by the mirror is also tested directly on a tiny array.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

// The fixed seed makes a failure repeatable. Only the source is filled; the target keeps what the
// image record starts with.
Images RandomImages(int w, int h, uint32_t seed = 1) {
    Images im(w, h);
    std::mt19937 rng(seed);
    for (uint32_t& p : im.source)
        p = rng();
    return im;
}

TEST(Flip, DirectionsReverseRowsColumnsOrBoth) {
    for (int direction : {0, 1, 2}) {
        Images im = RandomImages(7, 5);
        CEffectsDrawHelper::TransformFlip(&kOff, im.params, direction);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // Direction 0 reverses rows, 1 reverses columns and 2 both. Unequal sides of 7 and
                // 5 expose a mix-up of width and height.
                const int fx = direction == 0 ? x : 6 - x, fy = direction == 1 ? y : 4 - y;
                EXPECT_EQ(im.dst(fx, fy), im.src(x, y)) << direction;
            }
        // Twice gives the picture back.
        Images back = im;
        back.source = im.target;
        CEffectsDrawHelper::TransformFlip(&kOff, back.params, direction);
        EXPECT_EQ(back.target, im.source);
    }
    Images other = RandomImages(4, 4);
    // 3 is the first code past the valid range, so no pixel may be mirrored into the target.
    CEffectsDrawHelper::TransformFlip(&kOff, other.params, 3);
    EXPECT_EQ(other.dst(1, 1), 0x5A5A5A5Au);
}

TEST(Mirror, ZoneDepthFollowsTheLevel) {
    // Level 0 copies; level 100 on a 10-pixel axis makes a 9-line zone.
    for (int type : {8100, 8101, 8102, 8103}) {
        Images copy = RandomImages(10, 10, type);
        CEffectsDrawHelper::TransformMirror(&kOff, copy.params, 0, type);
        EXPECT_EQ(copy.target, copy.source);
        Images full = RandomImages(10, 10, type);
        CEffectsDrawHelper::TransformMirror(&kOff, full.params, 100, type);
        // The one line the zone leaves alone: the far edge (type 8102: column 9).
        const bool columns = type >= 8102, far = type == 8102 || type == 8101;
        const int kept = far ? 9 : 0;
        int changed = 0;
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(columns ? full.dst(kept, i) : full.dst(i, kept),
                      columns ? full.src(kept, i) : full.src(i, kept));
            for (int line = 0; line < 10; ++line)
                if (line != kept)
                    changed += (columns ? full.dst(line, i) : full.dst(i, line)) !=
                               (columns ? full.src(line, i) : full.src(i, line));
        }
        // Ninety pixels are compared, but the zone's innermost line samples itself with blur
        // radius 0 and hardly changes, so the bound stays well below 90.
        EXPECT_GT(changed, 60) << type;
    }
    Images none = RandomImages(10, 10);
    // A type just past the valid range returns before the initial copy, so even that must not
    // show.
    CEffectsDrawHelper::TransformMirror(&kOff, none.params, 50, 8104);
    EXPECT_EQ(none.dst(3, 3), 0x5A5A5A5Au);
}

TEST(Mirror, OneLineZoneTakesTheFarColumnBlurredOverTwentyOneRows) {
    Images im = RandomImages(10, 30, 4);
    // d = trunc(8 * 12.5 / 100) = 1. The sampler reads the last row's place from the row before.
    CEffectsDrawHelper::TransformMirror(&kOff, im.params, 12.5, 8102);
    // With d = 1, L is 8. Step 0 writes column 1 from position 1 with radius 0; step 1 writes
    // column 0 from position 9 with radius 10. Position 9 is the last column, which the sampler
    // reads from column 8.
    for (int y = 0; y < 30; ++y) {
        EXPECT_EQ(im.dst(1, y), im.src(1, std::min(y, 28)));
        // Radius 10 gives 21 rows in the middle and fewer near the ends: row 0 averages rows 0 to
        // 10.
        const int lo = std::max(0, y - 10), hi = std::min(29, y + 10);
        // c is a bit shift here, one step of 8 for each byte of the pixel.
        for (int c = 0; c < 32; c += 8) {
            int sum = 0;
            for (int k = lo; k <= hi; ++k)
                sum += (im.src(8, std::min(k, 28)) >> c) & 0xFF;
            EXPECT_EQ(int((im.dst(0, y) >> c) & 0xFF), sum / (hi - lo + 1)) << y;
        }
        // Columns past the zone must still hold the plain copy.
        for (int x = 2; x < 10; ++x)
            EXPECT_EQ(im.dst(x, y), im.src(x, y));
    }
}

TEST(Mirror, BilinearSamplerStaysInsideTheImage) {
    // Three columns by two rows, so the stride is 12 bytes. Only channel 0 carries values: 0, 100,
    // 0 above 200, 50, 51. At (1.5, 0.5) the mean of 100, 0, 50 and 51 is 50.25, which is cut to
    // 50.
    const uint32_t px[2 * 3] = {Pixel(0, 0, 0, 0),   Pixel(100, 0, 0, 0), Pixel(0, 0, 0, 0),
                                Pixel(200, 0, 0, 0), Pixel(50, 0, 0, 0),  Pixel(51, 0, 0, 0)};
    const auto* row0 = reinterpret_cast<const uint8_t*>(px);
    const struct {
        double x, y;
        int expected;
    } cases[] = {// Inside: bilinear, truncated.
                 {0.5, 0, 50},
                 {0, 0.5, 100},
                 {1, 0, 100},
                 {1.5, 0.5, 50},
                 // The last column and row read the window before them at the same fraction.
                 {2, 0, 100},
                 {2, 1, 100},
                 {1.5, 1, 50},
                 // Outside: 0.
                 {-0.1, 0, 0},
                 {3, 0, 0},
                 {0, 2, 0},
                 {NAN, 0, 0}};
    // At (2, 1) both indexes step back and the fractions are 0, so the sample is pixel (1, 0) with
    // value 100.
    for (const auto& c : cases)
        EXPECT_EQ(BilinearSampleChannel8(nullptr, c.x, c.y, row0, 3, 2, 12, 0), c.expected)
            << c.x << "," << c.y;
}

TEST(Shift, MovesRightAndTowardsRowZeroWithTransparentBlackBehind) {
    Images im = RandomImages(6, 5);
    CEffectsDrawHelper::TransformShift(&kOff, im.params, 2, 1);
    // A target pixel takes the source two columns to the left and one row up in index. Columns 0
    // and 1 and row 4 have no source and must be 0.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(im.dst(x, y), x >= 2 && y < 4 ? im.src(x - 2, y + 1) : 0u);
    // Shifts of exactly one width or height, far beyond it, and at the integer limits, where
    // 32-bit sums would overflow. All 30 pixels must be cleared.
    for (auto [dx, dy] : {std::pair{6, 0}, {-600, 0}, {0, 5}, {INT32_MAX, INT32_MIN}}) {
        Images gone = RandomImages(6, 5);
        CEffectsDrawHelper::TransformShift(&kOff, gone.params, dx, dy);
        EXPECT_EQ(gone.target, std::vector<uint32_t>(30, 0u));
    }
    Images still = RandomImages(6, 5);
    // A zero shift takes the separate copy path, without clearing.
    CEffectsDrawHelper::TransformShift(&kOff, still.params, 0, 0);
    EXPECT_EQ(still.target, still.source);
}

TEST(Resample, ScaleOneKeepsThePictureAndEdgeModesFold) {
    // The fraction 0.83 puts the centre between pixels, so the identity has to survive subtracting
    // and adding it back. In mode 3 it also needs the wrap to leave the last pixel at size - 1 and
    // not fold it to 0.
    for (double centre : {0.0, 0.5, 0.83}) {
        Images im = RandomImages(9, 7);
        CEffectsDrawHelper::TransformResample(&kOff, im.params, 1, 1, 3, centre, centre);
        EXPECT_EQ(im.target, im.source);
    }
    // Scale 2 from the corner on a 5-pixel axis: coordinates 0, 2, 4, 6, 8 wrap to 0, 2, 4, 2, 4
    // and reflect to 0, 2, 4, 2, 0.
    const int wrapped[5] = {0, 2, 4, 2, 4}, reflected[5] = {0, 2, 4, 2, 0};
    for (int mode : {0, 1, 2, 3}) {
        Images im = RandomImages(5, 5);
        CEffectsDrawHelper::TransformResample(&kOff, im.params, 2, 2, mode, 0, 0);
        // Modes 0 and 1 treat the two axes differently, so swapped axes would fail here.
        const bool reflectX = mode == 1 || mode == 2, reflectY = mode == 0 || mode == 2;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(im.dst(x, y), im.src(reflectX ? reflected[x] : wrapped[x],
                                               reflectY ? reflected[y] : wrapped[y]))
                    << mode;
    }
    // One-pixel axes fold to 0; huge scales fold at once.
    Images thin = RandomImages(1, 4);
    // The width is 1, so the enormous horizontal scale must not matter: the wrap returns column 0
    // for any value.
    CEffectsDrawHelper::TransformResample(&kOff, thin.params, 1e300, 1, 3, 0.5, 0.5);
    EXPECT_EQ(thin.target, thin.source);
    Images huge = RandomImages(6, 6);
    // At this size rounding decides which pixel is hit, so the check is only that each result is
    // some source pixel and not the 0 written for a failed lookup.
    CEffectsDrawHelper::TransformResample(&kOff, huge.params, 1e15, -3e14, 0, 0.5, 0.5);
    for (uint32_t p : huge.target)
        EXPECT_NE(std::find(huge.source.begin(), huge.source.end(), p), huge.source.end());
    Images bad = RandomImages(4, 4);
    // A scale that is not finite returns before anything is written.
    CEffectsDrawHelper::TransformResample(&kOff, bad.params, NAN, 1, 3, 0.5, 0.5);
    EXPECT_EQ(bad.dst(0, 0), 0x5A5A5A5Au);
}

TEST(Resample, OpacityMixesAllFourBytes) {
    Images im(2, 2, 0.0);
    im.fill(Pixel(10, 20, 30, 40));
    // Scale 1 fetches each pixel from its own place, so any difference in the target would come
    // from the opacity mix.
    CEffectsDrawHelper::TransformResample(&kOff, im.params, 1, 1, 3, 0.5, 0.5);
    EXPECT_EQ(im.target, im.source);
}

} // namespace
} // namespace qc::pixel
