/*
 * Checks the padded copy in its plain and SSE2 forms, pixel by pixel, against an expectation
 * computed by clamping coordinates. Picture hides the storage direction, so the same loops cover
 * top-down and bottom-up images in each pairing. Its initial fill of 7 also serves as the mark of
 * an untouched target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pixel/kernels/blur/ImageBorders.h"

namespace qc::pixel {
namespace {

using PadFn = void (*)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t,
                       int32_t, int32_t, int32_t);

// A picture with row 0 at the top, stored top-down or bottom-up.
struct Picture {
    int w, h;
    bool bottomUp;
    std::vector<uint32_t> px;
    Picture(int w, int h, bool bottomUp) : w(w), h(h), bottomUp(bottomUp), px(size_t(w) * h, 7) {}
    // Maps a picture row to its stored row: with h = 3 and bottomUp, row 0 is stored last, at
    // index 2.
    uint32_t& at(int x, int y) { return px[size_t(bottomUp ? h - 1 - y : y) * w + x]; }
    // For a bottom-up picture this points at the last stored row, which is why stride() is
    // negative there; the two must be passed together.
    uint8_t* row0() { return reinterpret_cast<uint8_t*>(&at(0, 0)); }
    int32_t stride() const { return bottomUp ? -4 * w : 4 * w; }
};

TEST(PadImageWithClearBorder, BandRepeatsEdgeColoursWithClearAlpha) {
    std::mt19937 rng(2);
    for (PadFn pad : {&PadImageWithClearBorder32, &PadImageWithClearBorder32Sse2})
        for (bool sourceUp : {false, true})
            for (bool targetUp : {false, true}) {
                // The copy at (4, 2) leaves 4 columns on either side, 2 rows above and 3 below, so
                // all four bands and corners are exercised.
                Picture s(5, 3, sourceUp), t(13, 8, targetUp);
                // Setting a bit in the top byte keeps alpha from being 0, so a band pixel whose
                // alpha was not cleared shows up as a difference.
                for (uint32_t& p : s.px)
                    p = rng() | 0x01000000;
                const int x = 4, y = 2;
                pad(t.row0(), t.w, t.h, t.stride(), s.row0(), s.w, s.h, s.stride(), x, y);
                for (int ty = 0; ty < t.h; ++ty)
                    for (int tx = 0; tx < t.w; ++tx) {
                        const int sx = std::clamp(tx - x, 0, s.w - 1);
                        const int sy = std::clamp(ty - y, 0, s.h - 1);
                        const bool band = sx != tx - x || sy != ty - y;
                        EXPECT_EQ(t.at(tx, ty), band ? s.at(sx, sy) & 0xFFFFFF : s.at(sx, sy))
                            << tx << "," << ty;
                    }
            }
}

TEST(PadImageWithClearBorder, SameSizeCopiesAndMisfitsAreRefused) {
    for (PadFn pad : {&PadImageWithClearBorder32, &PadImageWithClearBorder32Sse2}) {
        Picture s(4, 3, true), t(4, 3, true);
        // Gives each pixel its own value, so a swapped row or column cannot go unnoticed.
        for (size_t i = 0; i < s.px.size(); ++i)
            s.px[i] = uint32_t(i) * 0x01010101u;
        pad(t.row0(), 4, 3, t.stride(), s.row0(), 4, 3, s.stride(), 0, 0);
        EXPECT_EQ(t.px, s.px);
        // The source would end outside the target: nothing written.
        Picture big(8, 8, true);
        // 5 + 4 = 9 exceeds the width of 8; the next call starts left of the target.
        pad(big.row0(), 8, 8, big.stride(), s.row0(), 4, 3, s.stride(), 5, 0);
        pad(big.row0(), 8, 8, big.stride(), s.row0(), 4, 3, s.stride(), -1, 0);
        EXPECT_EQ(big.px, std::vector<uint32_t>(64, 7));
    }
}

} // namespace
} // namespace qc::pixel
