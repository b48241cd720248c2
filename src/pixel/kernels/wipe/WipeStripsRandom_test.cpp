#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/wipe/WipeTestPictures.h"

namespace qc::pixel {
namespace {

using wipe_test::Pictures;

constexpr uint32_t kSource = 0xFF336699u, kMarker = 0x5A5A5A5Au;

void Draw(Pictures& pic, int mode, double progress, int cw, int ch, int direct = 1) {
    WipeStripsRandomRows32({pic.Target(), pic.width, pic.height, pic.width * 4},
                           {pic.Source(), pic.width, pic.height, pic.width * 4},
                           {direct != 0, progress, cw, ch, 4, mode});
}

size_t Shown(const Pictures& pic) {
    size_t n = 0;
    for (size_t i = 0; i < pic.target.size(); ++i)
        n += pic.target[i] == pic.source[i];
    return n;
}

TEST(WipeStripsRandom, ShareShownFollowsTheProgress) {
    const ScopedTickClock clock([] { return 4242u; });
    // 4096 strips per picture in both modes (mode 1: columns of one band; mode 2: runs of 4).
    for (int mode : {1, 2}) {
        const int w = mode == 1 ? 4096 : 16384, h = mode == 1 ? 2 : 1, cw = 4, ch = 2;
        // p = 0: T = 0, about one strip in 128; p = 0.5: T = 64, 65 in 128.
        for (auto [p, low, high] : {std::tuple{0.0, 12, 52}, {0.5, 1980, 2180}}) {
            Pictures pic(w, h, kSource);
            Draw(pic, mode, p, cw, ch);
            const size_t strips = Shown(pic) / (mode == 1 ? 2 : 4);
            EXPECT_GE(strips, size_t(low)) << mode << " " << p;
            EXPECT_LE(strips, size_t(high)) << mode << " " << p;
        }
        // From 127/128 on every strip is shown; just below, not all.
        Pictures all(w, h, kSource), most = all;
        Draw(all, mode, 127.0 / 128, cw, ch);
        EXPECT_EQ(all.target, all.source) << mode;
        Draw(most, mode, 126.9 / 128, cw, ch);
        EXPECT_NE(most.target, most.source) << mode;
        // The direction flag turns the progress: 0 with the flag clear is 1 with it set.
        Pictures reversed(w, h, kSource);
        Draw(reversed, mode, 1 - 127.0 / 128, cw, ch, 0);
        EXPECT_EQ(reversed.target, reversed.source) << mode;
    }
}

TEST(WipeStripsRandom, TheClockSeedsThePattern) {
    for (int mode : {1, 2}) {
        Pictures a(64, 12, kSource), b = a, c = a;
        {
            const ScopedTickClock clock([] { return 1u; });
            Draw(a, mode, 0.5, 3, 3);
            Draw(b, mode, 0.5, 3, 3);
        }
        const ScopedTickClock clock([] { return 2u; });
        Draw(c, mode, 0.5, 3, 3);
        EXPECT_EQ(a.target, b.target) << mode;
        EXPECT_NE(a.target, c.target) << mode;
    }
}

TEST(WipeStripsRandom, StripsAreWholeAndHiddenOnesCleared) {
    const ScopedTickClock clock([] { return 31337u; });
    // Mode 1: every column keeps one decision through a band of cell-height rows; the last band
    // (10 = 3 * 3 + 1) is one row high.
    Pictures vertical(50, 10, kSource);
    Draw(vertical, 1, 0.5, 7, 3);
    for (int band = 0; band < 10; band += 3)
        for (int x = 0; x < 50; ++x)
            for (int r = band; r < std::min(band + 3, 10); ++r) {
                const uint32_t v = vertical.target[size_t(r) * 50 + x];
                ASSERT_TRUE(v == kSource || v == 0) << x << "," << r;
                ASSERT_EQ(v, vertical.target[size_t(band) * 50 + x]) << x << "," << r;
            }
    // Mode 2: runs of the cell width, the last one shorter (50 = 7 * 7 + 1), all four bytes
    // cleared when hidden.
    Pictures runs(50, 10, kSource);
    Draw(runs, 2, 0.5, 7, 3);
    for (int r = 0; r < 10; ++r)
        for (int x = 0; x < 50; ++x) {
            const uint32_t v = runs.target[size_t(r) * 50 + x];
            ASSERT_TRUE(v == kSource || v == 0) << x << "," << r;
            ASSERT_EQ(v, runs.target[size_t(r) * 50 + x / 7 * 7]) << x << "," << r;
        }
}

TEST(WipeStripsRandom, SinglePixelRunsClearOnlyAlpha) {
    // Cell widths 0 to 2 decide every pixel and hide it by its alpha byte alone, keeping the
    // target's colour; the dispatcher clears the target first, so no old colour comes out.
    const ScopedTickClock clock([] { return 5u; });
    for (int cw : {-3, 0, 1, 2}) {
        Pictures pic(40, 6, kSource, kMarker);
        Draw(pic, 2, 0.5, cw, 0);
        size_t hidden = 0;
        for (uint32_t v : pic.target) {
            ASSERT_TRUE(v == kSource || v == (kMarker & 0xFFFFFF)) << cw;
            hidden += v != kSource;
        }
        EXPECT_GT(hidden, 0u);
        Pictures through(40, 6, kSource, kMarker);
        through.Wipe(4, 2, cw, 0, 0.5, 0, 255);
        for (size_t i = 0; i < pic.target.size(); ++i)
            ASSERT_EQ(through.target[i], pic.target[i] == kSource ? kSource : 0u) << cw;
    }
}

} // namespace
} // namespace qc::pixel
