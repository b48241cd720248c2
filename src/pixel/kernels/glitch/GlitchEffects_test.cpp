#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "pixel/kernels/glitch/Glitch.h"

namespace qc::pixel::glitch {
namespace {

uint32_t Px(int b, int g, int r, int a) {
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
int Ch(uint32_t p, int c) {
    return int((p >> (8 * c)) & 0xFF);
}

// One block of w x h pixels taken at (sx, sy) from a top-down target picture, laid out at (x, y),
// with every effect power fixed to power percent.
struct Fixture {
    int32_t W, H;
    std::vector<uint32_t> target;
    std::vector<uint32_t> pixels;
    GlitchBlock block;
    GlitchPhase phase;
    GlitchStageList list;
    GlitchBlockInfo info;
    GlitchImage output;

    Fixture(int32_t w, int32_t h, double power, int sx = 0, int sy = 0, int x = 0, int y = 0,
            int32_t W = 24, int32_t H = 12)
        : W(W), H(H), target(size_t(W) * H), pixels(size_t(w) * (h + 1)) {
        std::mt19937 rng(5);
        for (uint32_t& v : target)
            v = rng() | 0xFF000000u;
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < w; ++i)
                pixels[size_t(r) * w + i] = target[size_t(sy + r) * W + sx + i];
        block.x = block.x0 = x;
        block.y = block.y0 = y;
        block.sourceColumn = sx;
        block.sourceRow = sy;
        block.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        block.width = w;
        block.height = h;
        block.stride = w * 4;
        block.opacity = 255;
        block.randomState = 0x9E3779B9u;
        phase.time = 5000;
        GlitchStageSettings& s = list.stages[0];
        s.effectPowerMax = s.effectPowerMin = power;
        s.seed = 4242;
        info.block = &block;
        info.phase = &phase;
        info.target = {reinterpret_cast<uint8_t*>(target.data()),
                       reinterpret_cast<uint8_t*>(target.data()), W * 4, W, H};
        info.source = info.target;
        info.opacity = 255;
    }
    GlitchStageSettings& stage() { return list.stages[0]; }
    int32_t Run(int32_t type) {
        GlitchImage image{block.pixels, block.width, block.height, block.stride};
        return GlitchBlockCallback(list, 0, 3, type, block.x0, block.y0, block.x, block.y, image,
                                   output, info, nullptr);
    }
    // The stage runner's final draw.
    void Transfer(int32_t code) {
        GlitchImage image{block.pixels, block.width, block.height, block.stride};
        TransferGlitchBlock(code, block, image, info.target);
    }
    uint32_t Block(int x, int y) const { return pixels[size_t(y) * block.width + x]; }
    uint32_t Target(int x, int y) const { return target[size_t(y) * W + x]; }
};

// Transfer(...) releases the block's pixels: the fixture's come from a vector, so tests that
// transfer move them into allocated memory first.
void Own(Fixture& f) {
    const size_t bytes = f.pixels.size() * 4;
    auto* p = static_cast<uint8_t*>(Allocate(bytes));
    std::memcpy(p, f.pixels.data(), bytes);
    f.block.pixels = p;
}

TEST(GlitchEffects, CallbackCodesAndUnknownTypesAsColourWave) {
    for (int32_t type = -2; type <= 13; ++type) {
        Fixture f(8, 4, 60);
        const int32_t code = f.Run(type);
        const int32_t expected = type == 2 || type == 6 ? 12 : type == 9 ? 1 : 3;
        EXPECT_EQ(code, expected) << type;
        if (type < 1 || type > 11) {
            Fixture wave(8, 4, 60);
            wave.Run(3);
            EXPECT_EQ(f.pixels, wave.pixels) << type;
        }
    }
}

TEST(GlitchEffects, AdditiveChannelsKeepTheSelectedChannels) {
    struct Case {
        int red, green, blue;
        uint32_t mask;
    };
    for (const Case c : {Case{1, 1, 1, 0xFFFFFFFFu}, Case{0, 0, 0, 0xFF000000u},
                         Case{1, 0, 0, 0xFFFF0000u}, Case{0, 1, 1, 0xFF00FFFFu}}) {
        Fixture f(6, 3, 100);
        f.stage().useRed = c.red;
        f.stage().useGreen = c.green;
        f.stage().useBlue = c.blue;
        const std::vector<uint32_t> before = f.pixels;
        EXPECT_EQ(f.Run(2), 12);
        for (size_t i = 0; i < 18; ++i)
            EXPECT_EQ(f.pixels[i], before[i] & c.mask);
        EXPECT_EQ(f.block.opacity, 254); // 1000 * 255 * 0.001 * 0.99609375
    }
}

TEST(GlitchEffects, ChannelSplitMovesTheSelectedColour) {
    // A block of 6 x 3 from (2, 1) laid out at (12, 5); no channel selected leaves the picture
    // apart from the coverage mix, all channels move the colour from (2, 1) to (12, 5).
    for (int all : {0, 1}) {
        Fixture f(6, 3, 100, 2, 1, 12, 5);
        f.stage().useRed = f.stage().useGreen = f.stage().useBlue = all;
        const std::vector<uint32_t> before = f.target;
        const std::vector<uint32_t> blockBefore = f.pixels;
        Own(f);
        ASSERT_EQ(f.Run(6), 12);
        EXPECT_EQ(f.output.pixels, nullptr);
        f.Transfer(12);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int atSource = Ch(f.Target(2 + x, 1 + y), c);
                    const int atBlock = Ch(f.Target(12 + x, 5 + y), c);
                    if (!all) {
                        EXPECT_NEAR(atSource, Ch(before[(1 + y) * 24 + 2 + x], c), 2);
                        EXPECT_NEAR(atBlock, Ch(before[(5 + y) * 24 + 12 + x], c), 2);
                    } else {
                        EXPECT_LE(atSource, 2);
                        EXPECT_NEAR(atBlock, Ch(blockBefore[y * 6 + x], c), 2);
                    }
                }
    }
}

TEST(GlitchEffects, PlacesAndRowsLeftAloneAtTheirLimits) {
    {
        Fixture f(6, 3, 100, 0, 0, 5, 4);
        f.stage().waveFrequencyMax = f.stage().waveFrequencyMin = 0; // scatter: F counts as 1
        f.Run(8);
        EXPECT_EQ(f.block.x, 5);
        EXPECT_EQ(f.block.y, 4);
        f.stage().waveFrequencyMax = f.stage().waveFrequencyMin = 300;
        f.Run(8);
        EXPECT_NE(f.block.x, 5);
    }
    {
        Fixture f(6, 1, 100); // smear on one row
        const auto before = f.pixels;
        f.Run(11);
        EXPECT_EQ(f.pixels, before);
        Fixture g(6, 5, 100); // smear at full power: every row a copy of the first
        g.Run(11);
        for (int y = 1; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(g.Block(x, y), g.Block(x, 0));
    }
    for (int type : {1, 4}) { // wave with no amplitude, scan lines with no line
        Fixture f(6, 5, 0);
        const auto before = f.pixels;
        f.Run(type);
        EXPECT_EQ(f.pixels, before) << type;
    }
}

void* FailAll(size_t) {
    return nullptr;
}

TEST(GlitchEffects, WaveRotatesBlocksWiderThanTheScratch) {
    // The temporary buffer was sized for narrower blocks: the wave takes its own row, or leaves
    // the block as it was when it cannot.
    Fixture f(20, 6, 100);
    std::vector<uint8_t> small(16);
    f.phase.scratch = small.data();
    f.phase.scratchSize = small.size();
    const auto before = f.pixels;
    SetAllocatorForTesting(FailAll);
    f.Run(1);
    SetAllocatorForTesting(nullptr);
    EXPECT_EQ(f.pixels, before);
    f.Run(1);
    EXPECT_NE(f.pixels, before);
    for (int y = 0; y < 6; ++y) // a rotation: alpha stays 255 everywhere
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(Ch(f.Block(x, y), 3), 255);
}

TEST(GlitchEffects, ClearAtPowerZeroShowsOnlyThePreDraw) {
    Fixture f(6, 3, 0);
    EXPECT_EQ(f.Run(9), 1);
    EXPECT_EQ(f.block.opacity, 0);
    for (uint32_t v : std::vector<uint32_t>(f.pixels.begin(), f.pixels.begin() + 18))
        EXPECT_EQ(v, 0u);

    // End to end: blocks in place, pre-drawn at full opacity, cleared at opacity 0.
    const int32_t W = 40, H = 20;
    std::vector<uint32_t> src(W * H), dst(W * H);
    std::mt19937 rng(1);
    for (uint32_t& v : src)
        v = rng() | 0xFF000000u;
    GlitchStageList list;
    list.callback = GlitchBlockCallback;
    GlitchStageSettings& s = list.stages[0];
    s.use = 1;
    s.transferType = 1;
    s.effectType = 9;
    s.frequencyMin = s.frequencyMax; // always active
    s.seed = 99;
    s.transferPowerMax = s.transferPowerMin = 0;
    s.effectPowerMax = 100;
    s.effectPowerMin = 0; // some blocks get power 0
    s.intensityMax = 100;
    auto row0 = [](std::vector<uint32_t>& v) { return reinterpret_cast<uint8_t*>(v.data()); };
    RenderGlitch({row0(dst), W, H, W * 4}, {row0(src), W, H, W * 4}, {10, 100, 25}, list);
    EXPECT_NE(dst, src);
    s.effectPowerMax = 0.01; // every block at power 0
    RenderGlitch({row0(dst), W, H, W * 4}, {row0(src), W, H, W * 4}, {10, 100, 25}, list);
    EXPECT_EQ(dst, src);
}

TEST(GlitchEffects, ColourKernelsKeepWhatThePartPromises) {
    {
        Fixture f(6, 3, 0); // tint at power 0: pixels kept, made opaque
        for (uint32_t& v : f.pixels)
            v &= 0x7FFFFFFFu;
        const auto before = f.pixels;
        f.Run(7);
        for (size_t i = 0; i < 18; ++i)
            EXPECT_EQ(f.pixels[i], before[i] | 0xFF000000u);
        Fixture g(6, 3, 100); // full power: the default colour red 128, green 255, blue 128
        g.Run(7);
        EXPECT_EQ(g.Block(3, 1), Px(128, 255, 128, 255));
    }
    {
        Fixture f(6, 3, 100); // burn keeps white
        for (uint32_t& v : f.pixels)
            v = 0xFFFFFFFFu;
        f.Run(10);
        EXPECT_EQ(f.Block(2, 2), 0xFFFFFFFFu);
        EXPECT_EQ(f.block.opacity, 255);
        Fixture g(6, 3, 100);
        g.Run(10);
        EXPECT_NE(g.pixels, f.pixels);
    }
    for (int32_t w = 1; w <= 5; ++w) { // colour wave on narrow blocks
        Fixture f(w, 4, 100);
        const auto before = f.pixels;
        EXPECT_EQ(f.Run(3), 3);
        for (int i = 0; i < w * 4; ++i)
            EXPECT_EQ(Ch(f.pixels[i], 3), Ch(before[i], 3));
    }
}

} // namespace
} // namespace qc::pixel::glitch
