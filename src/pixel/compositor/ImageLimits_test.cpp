// Placements at the images' limits on every path and for every code: tiny and one-pixel images,
// bottom-up rows, positions that are huge, not numbers or just off an integer. Images live in
// buffers of exactly their size, so a read or write past an image's end shows under the address
// sanitizer; pixels the layer does not cover must keep their bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

// Each set contains the one before it, so a path is tried only where the processor has the lower
// features too.
constexpr uint32_t kSse2 = CPU_SSE | CPU_SSE2, kSsse3 = kSse2 | CPU_SSSE3,
                   kAvx2 = kSsse3 | CPU_AVX | CPU_AVX2;

// SSE2 is added to the host's flags before the test, so the sets 0 and kSse2 are in the list on
// every machine; a wider set joins only when none of its bits is missing from the host.
std::vector<uint32_t> Paths() {
    const uint32_t host = uint32_t(GetPixelEngineContext()->features) | kSse2;
    std::vector<uint32_t> out;
    for (uint32_t w : {0u, kSse2, kSsse3, kAvx2})
        if ((w & ~host) == 0)
            out.push_back(w);
    return out;
}

// An image in a buffer of exactly w * h pixels, stored top-down or bottom-up.
struct Tight {
    int32_t w, h;
    bool bottomUp;
    std::vector<uint8_t> bytes;
    // The bytes are random, alpha included, and come from the caller's generator, so building an
    // image shifts all later draws.
    Tight(int32_t w_, int32_t h_, bool up, std::mt19937& rng)
        : w(w_), h(h_), bottomUp(up), bytes(size_t(w_) * size_t(h_) * 4) {
        for (auto& b : bytes)
            b = uint8_t(rng());
    }
    // The top row is the last one in a bottom-up buffer, and the stride is then negative. For w =
    // 3 and h = 2 it starts at byte 12 with stride -12, which puts row 1 at byte 0.
    uint8_t* Row0() { return bottomUp ? &bytes[size_t(h - 1) * size_t(w) * 4] : bytes.data(); }
    int32_t Stride() const { return bottomUp ? -w * 4 : w * 4; }
    const uint8_t* Pixel(int32_t x, int32_t y) {
        return Row0() + int64_t(y) * Stride() + int64_t(x) * 4;
    }
    void MakeOpaque() {
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 255;
    }
};

// The target columns (or rows) a layer side of `size` pixels at `pos` covers: [first, end).
void Covered(double pos, int32_t size, int64_t& first, int64_t& end) {
    // The range stays empty for NaN, infinities and magnitudes above 1e12, so every pixel must
    // then keep its bytes. The early return also keeps the casts below in range: 1e300 does not
    // fit an int64_t.
    first = end = 0;
    if (!std::isfinite(pos) || std::fabs(pos) > 1e12)
        return;
    const double r = std::round(pos);
    // A position this close to an integer counts as that integer and covers exactly `size`
    // columns: 4.9997 with size 2 gives [5, 7).
    if (std::fabs(pos - r) < 1.0 / 2048) {
        first = int64_t(r);
        end = first + size;
    } else {
        // A fractional position touches one column more: 2.25 with size 2 gives [2, 5). The range
        // is not clipped to the target.
        first = int64_t(std::floor(pos));
        end = first + size + 1;
    }
}

// Each trial draws its images and settings once, runs them on every path, and compares only the
// pixels outside the covered rectangle; the blended values inside are not judged.
TEST(ImageLimits, NothingOutsideTheLayerIsReadOrWritten) {
    std::mt19937 rng(4711);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double positions[] = {0.0,         0.5,          -0.5,          1.0 - 1.0 / 4096,
                                -1.0 / 4096, 2.25,         -3.75,         4.9997,
                                5.5,         6.0,          -7.0,          -6.5,
                                1e300,       -1e300,       nan,           inf,
                                -inf,        2147483647.5, -2147483648.5, 3e9};
    const int32_t codes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11, 12,
                             13, 14, 15, 16, 17, 18, 19, 20, 21, 22,  23,  24, 25,
                             26, 27, 28, 29, 30, 31, 32, 33, -1, 100, 101, 102};
    const auto paths = Paths();
    int draws = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        // Widths up to 24 reach the blocks of four and the groups of eight.
        const bool wide = rng() & 1;
        const int32_t tw = 1 + int32_t(rng() % (wide ? 24 : 6)), th = 1 + int32_t(rng() % 5);
        const int32_t lw = 1 + int32_t(rng() % (wide ? 19 : 6)), lh = 1 + int32_t(rng() % 4);
        Tight target(tw, th, rng() & 1, rng), layer(lw, lh, rng() & 1, rng);
        // The flags passed on are true only for images whose alpha bytes were all set to 255, so
        // the declared opacity matches the pixels.
        const bool targetOpaque = rng() & 1, layerOpaque = rng() & 1;
        if (targetOpaque)
            target.MakeOpaque();
        if (layerOpaque)
            layer.MakeOpaque();
        // One position in three comes from the table; the rest are quarter steps from -12 to 12,
        // close enough to these small images to overlap them often.
        auto position = [&]() {
            return rng() % 3 == 0 ? positions[rng() % std::size(positions)]
                                  : double(int32_t(rng() % 97) - 48) / 4;
        };
        const double x = position(), y = position();
        const int32_t code = codes[rng() % std::size(codes)];
        const int32_t opacity = (rng() & 1) ? 255 : int32_t(rng() % 256);
        // Mostly 0 to 5; about one draw in eight takes 3 off, so values down to -3 occur as well.
        const int32_t subMode = int32_t(rng() % 6) - (rng() % 8 == 0 ? 3 : 0);
        const int32_t alfa = rng() & 1, invert = rng() & 1;
        for (uint32_t features : paths) {
            // A fresh copy for each path keeps `target` as the reference and hides from one path
            // what another has drawn.
            Tight out = target;
            CompositeLayer({out.Row0(), tw, th, out.Stride()},
                           {layer.Row0(), lw, lh, layer.Stride()},
                           {x, y, targetOpaque, layerOpaque, code, subMode, alfa != 0, invert != 0,
                            opacity, features});
            int64_t x0, x1, y0, y1;
            Covered(x, lw, x0, x1);
            Covered(y, lh, y0, y1);
            for (int32_t r = 0; r < th; ++r)
                for (int32_t c = 0; c < tw; ++c) {
                    // With x = -0.5 and lw = 2 the range is [-1, 2): columns 0 and 1 are exempt
                    // and column 2 is the first compared.
                    if (c >= x0 && c < x1 && r >= y0 && r < y1)
                        continue;
                    ASSERT_EQ(std::memcmp(out.Pixel(c, r), target.Pixel(c, r), 4), 0)
                        << "pixel " << c << "," << r << " outside the layer changed: code " << code
                        << " path " << features << " at " << x << "," << y << " layer " << lw << "x"
                        << lh << " target " << tw << "x" << th << " opacity " << opacity
                        << " sub-mode " << subMode << " invert " << invert;
                }
            // Counts the runs that changed at least one byte; without it, a compositor that drew
            // nothing would pass every comparison above.
            draws += out.bytes != target.bytes;
        }
    }
    EXPECT_GT(draws, 100); // the sweep draws, it does not only skip
}

// A one-pixel layer and a one-pixel target at every kind of position.
TEST(ImageLimits, OnePixelImages) {
    // Of these positions, x = 0.9999 snaps to 1 and misses the single target column, while -0.75
    // covers [-1, 1) and still reaches it.
    std::mt19937 rng(99);
    for (uint32_t features : Paths())
        for (int32_t code : {0, 3, 7, 11, 16, 21, 100, 101})
            for (double x : {0.0, 0.25, -0.75, 0.9999})
                for (double y : {0.0, 0.5, -0.5}) {
                    Tight target(1, 1, false, rng), layer(1, 1, true, rng);
                    const auto before = target.bytes;
                    CompositeLayer({target.Row0(), 1, 1, target.Stride()},
                                   {layer.Row0(), 1, 1, layer.Stride()},
                                   {x, y, false, false, code, 0, false, true, 200, features});
                    // For code 101 the first three bytes must survive and the alpha byte is left
                    // unchecked. The other codes have no assertion: they run for the sanitizer to
                    // catch an access outside the 4-byte buffers.
                    if (code == 101) {
                        EXPECT_EQ(std::memcmp(target.bytes.data(), before.data(), 3), 0);
                    }
                }
}

// Layers and targets of the largest accepted width, placed so that only a sliver meets.
TEST(ImageLimits, WidestImagesMeetAtOneColumn) {
    std::mt19937 rng(7);
    const int32_t wide = int32_t(kMaxLayerSide);
    Tight layer(wide, 1, false, rng), target(wide, 2, true, rng);
    Tight small(3, 2, false, rng), smallLayer(2, 1, false, rng);
    for (uint32_t features : Paths())
        for (int32_t code : {0, 3, 20, 100, 101})
            for (double x : {-double(wide) + 0.5, -double(wide) + 1.0, -double(wide) + 1.25}) {
                // The first two positions end the layer at column 1 and the third at column 2, so
                // one or two of the three columns are covered. With y = 0.5 the layer spans both
                // rows, so row 1 is drawn too and its remaining columns are a real check.
                Tight out = small;
                CompositeLayer({out.Row0(), 3, 2, out.Stride()},
                               {layer.Row0(), wide, 1, layer.Stride()},
                               {x, 0.5, false, false, code, 0, false, false, 255, features});
                int64_t first, end;
                Covered(x, wide, first, end);
                for (int32_t c = int32_t(end); c < 3; ++c)
                    EXPECT_EQ(std::memcmp(out.Pixel(c, 1), small.Pixel(c, 1), 4), 0)
                        << code << " " << features << " " << x;
                // Both values leave only the last column covered: wide - 1 covers [wide - 1, wide
                // + 1), and wide - 0.5 covers [wide - 1, wide + 2).
                const double far = double(wide) - (x - std::floor(x) == 0 ? 1.0 : 0.5);
                Tight big = target;
                CompositeLayer({big.Row0(), wide, 2, big.Stride()},
                               {smallLayer.Row0(), 2, 1, smallLayer.Stride()},
                               {far, 0.0, true, true, code, 0, false, false, 200, features});
                // The layer is one row high at y = 0, so row 1 must be untouched over its whole
                // width; a row is contiguous in either storage order, so one comparison does.
                EXPECT_EQ(std::memcmp(big.Pixel(0, 1), target.Pixel(0, 1), size_t(wide) * 4), 0);
            }
}

} // namespace
} // namespace qc::pixel
