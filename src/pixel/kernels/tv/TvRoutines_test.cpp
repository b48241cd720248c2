#include "pixel/kernels/tv/TvRoutines.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

// Row i counted from the lowest address (the routines' row 0).
uint32_t& Low(std::vector<uint32_t>& v, int width, int x, int i) {
    return v[size_t(i) * width + x];
}

TEST(TvRandom, OneSequenceFromItsStart) {
    ResetTvRandom();
    const uint32_t first = TvRandom();
    EXPECT_EQ(first, 1103515245u * 1103515245u + 12345u);
    EXPECT_EQ(TvRandom(), first * 1103515245u + 12345u);
    // A row's draws taken at once are the next numbers of the sequence, and the sequence goes on
    // after them.
    for (uint32_t count : {1u, 7u, 1920u}) {
        ResetTvRandom(99);
        std::vector<uint32_t> one;
        for (uint32_t i = 0; i <= count; ++i)
            one.push_back(TvRandom());
        ResetTvRandom(99);
        TvDraws draws(count);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(draws.Next(), one[i]) << count;
        EXPECT_EQ(TvRandom(), one[count]) << count;
    }
    // Draws from several threads take distinct places in the one sequence.
    ResetTvRandom(7);
    std::vector<uint32_t> seen[4];
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s] {
            for (int i = 0; i < 1000; ++i)
                s.push_back(TvRandom());
        });
    for (auto& t : threads)
        t.join();
    std::set<uint32_t> all;
    for (auto& s : seen)
        all.insert(s.begin(), s.end());
    EXPECT_EQ(all.size(), 4000u);
}

TEST(AgingTV, ColourAgingOfBlackAndWhite) {
    for (uint32_t source : {0xFF000000u, 0x80FFFFFFu}) {
        Images im(64, 32);
        im.fill(source);
        DrawAgingTV(im.params, 0, 1, 0, 0);
        std::set<int> levels;
        for (uint32_t p : im.target) {
            EXPECT_EQ(A(p), A(source));
            levels.insert(B(p)), levels.insert(G(p)), levels.insert(R(p));
        }
        const std::set<int> expected =
            source == 0xFF000000u ? std::set<int>{24, 40} : std::set<int>{216, 232};
        EXPECT_EQ(levels, expected);
    }
}

TEST(AgingTV, SmallPicturesGetNoDustAndFewPits) {
    // 200 x 100 pixels: M = 1.
    Images im(200, 100);
    im.fill(0xFF808080u);
    auto* settings = [&] {
        DrawAgingTV(im.params, 0, 0, 0, 1);
        return dynamic_cast<CAgingRoutine*>(im.params.privateSettings);
    }();
    ASSERT_NE(settings, nullptr);
    for (int frame = 0; frame < 50; ++frame) {
        DrawAgingTV(im.params, 0, 0, 0, 1);
        ASSERT_EQ(im.target, im.source) << frame;
    }
    // Pits are the only change: their colour is 0xC0C0C0.
    for (int frame = 0; frame < 50; ++frame) {
        DrawAgingTV(im.params, 0, 0, 1, 1);
        for (uint32_t p : im.target)
            ASSERT_TRUE(p == 0xFF808080u || p == 0xFFC0C0C0u);
    }
}

TEST(AgingTV, AScratchLeavingThePictureEndsThatFramesScratches) {
    Images im(40, 20);
    im.fill(0xFF404040u);
    DrawAgingTV(im.params, 0, 0, 0, 0); // makes the state
    auto* state = dynamic_cast<CAgingRoutine*>(im.params.privateSettings);
    state->scratches[0] = {5, 39 * 256, 300, 0, 20}; // leaves on the right
    state->scratches[1] = {5, 10 * 256, 256, 0, 20}; // would move to column 11
    DrawAgingTV(im.params, 2, 0, 0, 0);
    EXPECT_EQ(state->scratches[0].life, 0);
    EXPECT_EQ(state->scratches[1].x, 10 * 256);
    EXPECT_EQ(im.target, im.source);
    // The next frame moves and draws the second one: 32 brighter in column 11 from row 0.
    DrawAgingTV(im.params, 2, 0, 0, 0);
    EXPECT_EQ(state->scratches[1].x, 11 * 256);
    EXPECT_EQ(Low(im.target, 40, 11, 0), 0xFF606060u);
    EXPECT_EQ(Low(im.target, 40, 11, 19), 0xFF606060u);
    EXPECT_EQ(Low(im.target, 40, 10, 5), 0xFF404040u);
}

TEST(AgingTV, ScratchBrighteningSaturates) {
    Images im(3, 4);
    im.fill(0x11F0E0D0u);
    DrawAgingTV(im.params, 0, 0, 0, 0);
    auto* state = dynamic_cast<CAgingRoutine*>(im.params.privateSettings);
    state->scratches[0] = {3, 1 * 256, 0, 0, 4};
    DrawAgingTV(im.params, 1, 0, 0, 0);
    const uint32_t p = Low(im.target, 3, 1, 0);
    EXPECT_EQ(A(p), 0x11);
    EXPECT_EQ(R(p), 0xFF);
    EXPECT_EQ(G(p), 0xFF);
    EXPECT_EQ(B(p), 0xF0);
}

TEST(BrokenTV, RollAndNoiseBand) {
    Images im(16, 10);
    std::mt19937 rng(2);
    for (uint32_t& p : im.source)
        p = rng() | 0xFF000000u;
    DrawBrokenTV(im.params, 0, 0);
    EXPECT_EQ(im.target, im.source);
    DrawBrokenTV(im.params, 23, 0); // c = 3
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Low(im.target, 16, 5, i), Low(im.source, 16, 5, (i + 7) % 10)) << i;
    // A band of 3 rows from row 0: its third row keeps about half the rolled pixels.
    DrawBrokenTV(im.params, 0, 3);
    auto noise = [&](int i) {
        int kept = 0;
        for (int x = 0; x < 16; ++x) {
            const uint32_t p = Low(im.target, 16, x, i);
            if (p == Low(im.source, 16, x, i))
                ++kept;
            else
                EXPECT_TRUE((p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0xFFFFFF);
        }
        return kept;
    };
    EXPECT_EQ(noise(0) + noise(1), 0);
    EXPECT_GT(noise(2), 0);
    EXPECT_EQ(noise(3), 16);
    // A negative offset: c = 10 - 3 = 7, the band from row 5, its first row half dense.
    DrawBrokenTV(im.params, -3, 2);
    int rolled = 0;
    for (int x = 0; x < 16; ++x)
        rolled += Low(im.target, 16, x, 5) == Low(im.source, 16, x, 8);
    EXPECT_GT(rolled, 0);
}

// The columns of white dots in a row of the stereogram.
std::set<int> Dots(const Images& im, int i) {
    std::set<int> d;
    for (int x = 0; x < im.width; ++x)
        if (im.target[size_t(i) * im.width + x] == 0xFFFFFFFFu)
            d.insert(x);
    return d;
}

TEST(StereoTV, FlatPicturesRepeatTheDotsAtTheStride) {
    for (auto [width, mode, stride, S] : {std::tuple{300, 0, 200, 150}, {60, 1, 3, 8}}) {
        Images im(width, 30);
        im.fill(0xFF000000u); // depth 0 everywhere
        DrawRandomDotStereoTV(im.params, mode, stride);
        int dots = 0;
        for (int i = 0; i < 30; ++i) {
            const std::set<int> d = Dots(im, i);
            dots += int(d.size());
            for (int x : d)
                EXPECT_TRUE(d.count(x + S) || d.count(x - S))
                    << width << " row " << i << " x " << x;
        }
        EXPECT_GT(dots, 0);
        for (uint32_t p : im.target)
            ASSERT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu);
    }
}

TEST(NoiseTV, MonoKeepsBlackAndWhite) {
    Images black(50, 40), white(50, 40);
    black.fill(0x80000000u);
    white.fill(0x80FFFFFFu);
    DrawNoiseTV(black.params, 1);
    DrawNoiseTV(white.params, 1);
    EXPECT_EQ(black.target, black.source);
    int dark = 0;
    for (uint32_t p : white.target) {
        EXPECT_TRUE(p == 0x80FFFFFFu || p == 0x80000000u);
        dark += p == 0x80000000u;
    }
    EXPECT_LT(dark, 40); // only where the draw's top byte is 255 (about 1 in 256)
    // Colour noise thresholds each channel with the same draw.
    Images mixed(50, 40);
    mixed.fill(0xFF00FF80u);
    DrawNoiseTV(mixed.params, 0);
    int greenOff = 0;
    for (uint32_t p : mixed.target) {
        EXPECT_EQ(R(p), 0);
        EXPECT_TRUE(B(p) == 0 || B(p) == 255);
        EXPECT_TRUE(B(p) == 0 || G(p) == 255); // a draw below 0x80 is below 0xFF too
        greenOff += G(p) == 0;
    }
    EXPECT_LT(greenOff, 40);
}

} // namespace
} // namespace qc::pixel
