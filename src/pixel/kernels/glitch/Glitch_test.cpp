/*
 * Tests the glitch effect in three steps: how the four transfer layouts cut a picture into blocks,
 * how the phase timing weighs maps A and B, and what a full render leaves in the target. Layout
 * tests go through a helper that lays out the blocks first and fills their pixels in a second
 * step. Render tests can swap the block callback for a spy that records which picture a stage
 * read. The pictures are seeded noise, so each run meets the same pixels. The allocator hook is
 * shared, so a test that sets it must also reset it.
 */
#include "pixel/kernels/glitch/Glitch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace qc::pixel::glitch {
namespace {

// A bottom-up picture (row 0 at the highest address, negative stride), like canvas images.
struct Pic {
    int32_t w, h;
    std::vector<uint32_t> px;
    Pic(int32_t w, int32_t h, uint32_t fill = 0) : w(w), h(h), px(size_t(w) * h, fill) {}
    uint8_t* Row0() { return reinterpret_cast<uint8_t*>(px.data() + size_t(h - 1) * w); }
    int32_t Stride() const { return -w * 4; }
    // Row y counts from the highest address downwards, so at(0, 0) is the pixel Row0() points to
    // and px holds the rows in reverse.
    uint32_t& at(int x, int y) { return px[size_t(h - 1 - y) * w + x]; }
    GlitchView View() {
        // Row 0 and the lowest address are passed separately, because with a negative stride row 0
        // is not where the buffer starts.
        GlitchView v{Row0(), reinterpret_cast<uint8_t*>(px.data()), Stride(), w, h};
        return v;
    }
};

Pic Noise(int32_t w, int32_t h, uint32_t seed, bool opaque = true) {
    Pic p(w, h);
    // The standard fixes the sequence of mt19937 for a given seed; the hash constant in
    // SameSeedAndFrameGiveTheSamePicture depends on that.
    std::mt19937 rng(seed);
    for (uint32_t& v : p.px)
        v = opaque ? (rng() | 0xFF000000u) : rng();
    return p;
}

uint64_t Fnv(const std::vector<uint32_t>& v) {
    // Takes the bytes of each value from low to high, so the result depends on pixel order but not
    // on the machine's byte order.
    uint64_t h = 1469598103934665603ull;
    for (uint32_t x : v)
        for (int i = 0; i < 4; ++i)
            h = (h ^ ((x >> (8 * i)) & 0xFF)) * 1099511628211ull;
    return h;
}

// A stage whose every parameter has no random range unless a test sets one.
GlitchStageSettings Stage(int32_t transfer, int32_t effect) {
    GlitchStageSettings s;
    s.use = 1;
    s.transferType = transfer;
    s.effectType = effect;
    // The minimum is set to the default maximum, which removes the range and keeps the default
    // value.
    s.waveFrequencyMin = s.waveFrequencyMax;
    s.frequencyMin = s.frequencyMax;
    s.intensityMax = s.intensityMin = 100;
    s.blockWidthMax = s.blockWidthMin = 10;
    s.blockHeightMax = s.blockHeightMin = 10;
    s.distanceXMax = s.distanceXMin = 10;
    s.distanceYMax = s.distanceYMin = 10;
    s.startOffset = 0;
    s.seed = 12345;
    return s;
}

struct Layout {
    Pic source;
    GlitchContext ctx;
    // Both views point into the buffer of source.px, which must not be resized or replaced while
    // ctx is in use.
    explicit Layout(Pic p) : source(std::move(p)) {
        ctx.source = source.View();
        ctx.target = source.View();
    }
    void Run(const GlitchStageSettings& s, uint32_t seed = 1, int32_t q = 256, int32_t r = 256) {
        // Laying out gives the blocks their places but no pixels; the fill has to follow before
        // BlockPx may read them.
        LayoutGlitchBlocks(ctx, s, seed, q, r);
        for (GlitchBlock& b : ctx.blocks)
            EXPECT_TRUE(FillGlitchBlockPixels(ctx, b));
    }
    uint32_t BlockPx(const GlitchBlock& b, int x, int y) const {
        uint32_t v;
        // memcpy reads the four bytes without needing an aligned address.
        std::memcpy(&v, b.pixels + y * b.stride + x * 4, 4);
        return v;
    }
};

TEST(GlitchLayouts, IntensityDecidesWhichCandidatesBecomeBlocks) {
    for (int32_t transfer : {0, 1, 2, 3}) {
        GlitchStageSettings s = Stage(transfer, 0);
        // intensityMin stays at 100 from Stage, so a maximum of 0 alone has to be enough to drop
        // every candidate.
        s.intensityMax = 0;
        Layout none(Noise(100, 50, 1));
        none.Run(s);
        EXPECT_TRUE(none.ctx.blocks.empty()) << transfer;
    }
    // Shift layouts on a 100 x 50 picture with 10-pixel blocks every 10 pixels and 5-row bands
    // every 5 rows: every candidate of the 10 x 10 grid is a block.
    GlitchStageSettings s = Stage(3, 0);
    s.transferPowerMax = s.transferPowerMin = 0;
    Layout all(Noise(100, 50, 1));
    all.Run(s);
    ASSERT_EQ(all.ctx.blocks.size(), 100u);
    // Collecting the positions in a set shows that the 100 blocks stand at 100 different places;
    // stacked duplicates would shrink it.
    std::set<std::pair<double, double>> places;
    for (const GlitchBlock& b : all.ctx.blocks) {
        places.insert({b.x, b.y});
        EXPECT_EQ(b.width, 10);
        EXPECT_EQ(b.height, 5);
        EXPECT_EQ(b.opacity, 255);
    }
    EXPECT_EQ(places.size(), 100u);
}

TEST(GlitchLayouts, TransferPowerZeroShowsEveryBlocksOwnPixels) {
    for (int32_t transfer : {0, 1, 2, 3}) {
        GlitchStageSettings s = Stage(transfer, 0);
        s.transferPowerMax = s.transferPowerMin = 0;
        s.blockWidthMin = 3;
        s.blockWidthMax = 30;
        s.blockHeightMin = 5;
        s.blockHeightMax = 40;
        s.distanceYMin = 2;
        s.distanceYMax = 20;
        Layout l(Noise(97, 61, 2));
        l.Run(s, 99);
        ASSERT_FALSE(l.ctx.blocks.empty());
        // No layout moves a block without transfer, the shift layouts not vertically either.
        for (const GlitchBlock& b : l.ctx.blocks) {
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x)
                    ASSERT_EQ(l.BlockPx(b, x, y), l.source.at(int(b.x) + x, int(b.y) + y))
                        << transfer;
        }
    }
}

TEST(GlitchLayouts, BlocksStayInsideThePictureAndRepeatForTheSameSeed) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pct(0.2, 70);
    // Forty rounds run each of the four layouts ten times with random settings.
    for (int round = 0; round < 40; ++round) {
        GlitchStageSettings s = Stage(round % 4, 0);
        s.blockWidthMin = pct(rng);
        // The maximum can come close to 140 %, so a block may be asked for that is larger than the
        // picture and has to be cut.
        s.blockWidthMax = s.blockWidthMin + pct(rng);
        s.blockHeightMin = pct(rng);
        s.blockHeightMax = s.blockHeightMin + pct(rng);
        s.distanceXMin = pct(rng) / 10;
        s.distanceXMax = s.distanceXMin + pct(rng);
        s.distanceYMin = pct(rng) / 10;
        s.distanceYMax = s.distanceYMin + pct(rng);
        s.transferPowerMin = 0;
        s.transferPowerMax = 100;
        s.startOffset = 80;
        s.intensityMax = 60;
        Layout a(Noise(83, 47, 4)), b(Noise(83, 47, 4)), c(Noise(83, 47, 4));
        a.Run(s, 500 + round);
        b.Run(s, 500 + round);
        c.Run(s, 900 + round);
        ASSERT_EQ(a.ctx.blocks.size(), b.ctx.blocks.size());
        for (size_t i = 0; i < a.ctx.blocks.size(); ++i) {
            const GlitchBlock &p = a.ctx.blocks[i], &q = b.ctx.blocks[i];
            ASSERT_EQ(
                std::tie(p.x, p.y, p.width, p.height, p.sourceColumn, p.sourceRow, p.randomState),
                std::tie(q.x, q.y, q.width, q.height, q.sourceColumn, q.sourceRow, q.randomState));
            // Compares each block as one run of bytes, which relies on its rows being packed
            // without gaps.
            ASSERT_EQ(0, std::memcmp(p.pixels, q.pixels, size_t(p.width) * p.height * 4));
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.x + p.width, 83) << "cut at the right edge";
            EXPECT_LE(p.y + p.height, 47) << "cut at the bottom";
            // The right end of the source columns is not checked, since a shift layout may start
            // near the row end and wrap or clear the rest, as the next test shows.
            EXPECT_GE(p.sourceColumn, 0);
            EXPECT_LE(p.sourceRow + p.height, 47);
        }
        // Starting with the block counts also guards the loop: it runs only when both lists are
        // equally long, so indexing c stays in range.
        bool differs = a.ctx.blocks.size() != c.ctx.blocks.size();
        for (size_t i = 0; !differs && i < a.ctx.blocks.size(); ++i)
            differs = a.ctx.blocks[i].x != c.ctx.blocks[i].x ||
                      a.ctx.blocks[i].width != c.ctx.blocks[i].width;
        EXPECT_TRUE(differs || a.ctx.blocks.empty()) << "another seed, another layout";
    }
}

TEST(GlitchLayouts, ShiftClearLeavesTransparentAndWrapRepeatsTheRowStart) {
    for (int32_t transfer : {2, 3}) {
        GlitchStageSettings s = Stage(transfer, 0);
        s.blockWidthMax = s.blockWidthMin = 40;
        s.distanceXMax = s.distanceXMin = 40; // blocks at x = 0, 40, 80
        Layout l(Noise(100, 20, 5));
        l.Run(s);
        // Full transfer: source column x + 25; the block at x = 80 (cut to 20 pixels) reads
        // columns 105.. which is past the row end by 5 after the first wrap of the column.
        const GlitchBlock* last = nullptr;
        // Picks a block by its position, as the order of the list is not part of the check.
        for (const GlitchBlock& b : l.ctx.blocks)
            if (b.x == 40)
                last = &b;
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(last->sourceColumn, 65);
        ASSERT_EQ(last->width, 40);
        for (int y = 0; y < last->height; ++y)
            for (int x = 0; x < 40; ++x) {
                // Columns run from 65 to 104. The first 35 pixels come straight from the row; the
                // last 5 are either transparent (transfer 3) or columns 0 to 4 of the same row
                // (transfer 2).
                const int col = 65 + x;
                const uint32_t expected = col < 100 ? l.source.at(col, last->sourceRow + y)
                                          : transfer == 3
                                              ? 0u
                                              : l.source.at(col - 100, last->sourceRow + y);
                ASSERT_EQ(l.BlockPx(*last, x, y), expected) << transfer << " column " << col;
            }
    }
}

TEST(GlitchLayouts, SubPixelSizesAndDistancesStillEnd) {
    for (int32_t transfer : {0, 1, 2, 3}) {
        GlitchStageSettings s = Stage(transfer, 0);
        // 0.1 % of 64 pixels is 0.064 pixels. A step rounded down to zero would never move on, so
        // reaching the checks below is itself part of the test.
        s.distanceXMax = s.distanceXMin = 0.1;
        s.distanceYMax = s.distanceYMin = 0.1;
        s.blockWidthMax = s.blockWidthMin = 0.5; // below one pixel: blocks run to the row end
        s.intensityMax = 50;
        Layout l(Noise(64, 32, 6));
        l.Run(s);
        EXPECT_FALSE(l.ctx.blocks.empty());
        for (const GlitchBlock& b : l.ctx.blocks)
            EXPECT_LE(b.x + b.width, 64);
    }
}

TEST(GlitchPhase, TimingFollowsThePeriodAndFades) {
    GlitchStageSettings s = Stage(3, 0);
    // A period equal to the lifetime (10 s at 25 fps): one map, no fades.
    s.frequencyMax = s.frequencyMin = 10001;
    std::set<uint32_t> seeds;
    // Samples 36 frames from 0 to 245; a second map anywhere among them would add another seed to
    // the set.
    for (int f = 0; f < 250; f += 7) {
        const GlitchPhase ph = ComputeGlitchPhase(s, f, 250, 25, 77);
        seeds.insert(ph.seedA);
        EXPECT_EQ(ph.seedA, ph.seedB);
        EXPECT_EQ(ph.fadingA + ph.showB, 0);
    }
    EXPECT_EQ(seeds.size(), 1u);

    // Zero lengths never divide: no fade at all, even at the first and last tick.
    s.frequencyMax = s.frequencyMin = 0;
    for (double f : {0.0, 1.0, 249.0, 250.0}) {
        const GlitchPhase ph = ComputeGlitchPhase(s, f, 250, 25, 77);
        EXPECT_EQ(ph.showB, 0);
        EXPECT_EQ(ph.fadingA, 0);
    }

    // Fade-in over the first 10 frames: map A hidden, map B rising.
    s.frequencyMax = s.frequencyMin = 10001;
    s.fadeInMax = s.fadeInMin = 10;
    s.fadeOutMax = s.fadeOutMin = 10;
    // Frame 5 lies halfway through the 10-frame fade-in.
    GlitchPhase ph = ComputeGlitchPhase(s, 5, 250, 25, 77);
    EXPECT_EQ(ph.showB, 1);
    EXPECT_EQ(ph.weightA, 0);
    // The integer division drops the fraction: -204 * 256 / 409 = -127.7 becomes -127, which gives
    // 129 and not 128.
    EXPECT_EQ(ph.weightB, 129); // 256 + (205 - 409) * 256 / 409
    // Frame 245 is 5 frames before the end, halfway through the fade-out. Here map A carries the
    // falling weight and B is out.
    ph = ComputeGlitchPhase(s, 245, 250, 25, 77);
    EXPECT_EQ(ph.fadingA, 1);
    EXPECT_EQ(ph.weightA, 128);
    EXPECT_EQ(ph.weightB, 0);
}

// A callback that records what it saw and changes nothing.
struct Spy {
    int calls = 0;
    std::vector<const uint8_t*> sources;
    static int32_t Callback(const GlitchStageList&, int32_t, int32_t, int32_t, double, double,
                            double, double, GlitchImage&, GlitchImage&, GlitchBlockInfo& info,
                            void* opaque) {
        // The callback is a plain function without an object, so its state arrives through
        // list.opaque. That must point to a live Spy whenever this callback is set.
        auto* spy = static_cast<Spy*>(opaque);
        ++spy->calls;
        // Kept in call order, so front() belongs to the first stage drawn and back() to the last.
        spy->sources.push_back(info.source.row0);
        return 3;
    }
};

struct Render {
    Pic source, target;
    GlitchStageList list;
    // The size is read from the member source, which is initialised first, and not from src, which
    // has been moved from. The fill 0x11111111 makes pixels that were never written stand out.
    explicit Render(Pic src) : source(std::move(src)), target(source.w, source.h, 0x11111111u) {
        list.callback = GlitchBlockCallback;
    }
    void Run(double frame = 30) {
        RenderGlitch({target.Row0(), source.w, source.h, target.Stride()},
                     {source.Row0(), source.w, source.h, source.Stride()}, {frame, 250, 25}, list);
    }
};

TEST(GlitchRender, NoStageInUseCopiesTheSource) {
    // Alpha is random here, so a blend in place of a plain copy would change the result.
    Render r(Noise(37, 23, 8, false));
    r.Run();
    EXPECT_EQ(r.target.px, r.source.px);
}

void* FailAll(size_t) {
    return nullptr;
}

TEST(GlitchRender, ScratchAllocationFailureLeavesTheCopy) {
    Render r(Noise(37, 23, 8, false));
    r.list.stages[0] = Stage(3, 6);
    SetAllocatorForTesting(FailAll);
    r.Run();
    // The hook outlives the test body, so it is reset before the check; otherwise the following
    // tests would run without memory.
    SetAllocatorForTesting(nullptr);
    EXPECT_EQ(r.target.px, r.source.px);
}

TEST(GlitchRender, WithoutEffectPowerOrTypeBlocksMoveUnchanged) {
    // Swap with full transfer exchanges pairs of opaque blocks: the result is a permutation of
    // the source's pixels, drawn without any block effect or pre-draw.
    for (auto [power, type] : {std::pair{0.0, 6}, std::pair{100.0, 0}}) {
        Render r(Noise(64, 40, 9));
        Spy spy;
        r.list.callback = Spy::Callback;
        r.list.opaque = &spy;
        GlitchStageSettings s = Stage(0, type);
        s.effectPowerMax = s.effectPowerMin = power;
        s.distanceXMax = s.distanceXMin = 20;
        r.list.stages[0] = s;
        r.Run();
        // An effect power of 0 and an effect type of 0 must each be enough to keep the block
        // callback from being called.
        EXPECT_EQ(spy.calls, 0);
        EXPECT_NE(r.target.px, r.source.px);
        // Multisets ignore position but count repeats: equal sets mean no pixel was lost, doubled
        // or blended, while the check above shows that some did move.
        std::multiset<uint32_t> a(r.target.px.begin(), r.target.px.end()),
            b(r.source.px.begin(), r.source.px.end());
        EXPECT_EQ(a, b);
    }
}

TEST(GlitchRender, LaterStagesTakeTheEarlierOutput) {
    Render r(Noise(64, 40, 10));
    Spy spy;
    r.list.callback = Spy::Callback;
    r.list.opaque = &spy;
    r.list.stages[0] = Stage(3, 3);
    // Slot 1 stays out of use, so the chain also has to work across a gap in the list.
    r.list.stages[2] = Stage(2, 3);
    r.Run();
    ASSERT_GT(spy.calls, 0);
    // The first stage reads the original picture, the last one reads the target, where the result
    // of the stage before it lies.
    EXPECT_EQ(spy.sources.front(), r.source.Row0());
    EXPECT_EQ(spy.sources.back(), r.target.Row0());
}

GlitchStageList ThreeStages() {
    GlitchStageList list;
    list.callback = GlitchBlockCallback;
    const int32_t transfers[3] = {3, 0, 2}, effects[3] = {6, 1, 3};
    for (int i = 0; i < 3; ++i) {
        GlitchStageSettings& s = list.stages[i];
        s.stageNumber = i;
        s.use = 1;
        s.transferType = transfers[i];
        s.effectType = effects[i];
        // Only the minimum is set for both powers, so the range up to the default maximum stays
        // open to the random numbers.
        s.transferPowerMin = 40;
        s.effectPowerMin = 30;
        s.intensityMax = s.intensityMin = 80;
        s.blockWidthMin = 5;
        s.blockWidthMax = 30;
        s.blockHeightMin = 4;
        s.blockHeightMax = 20;
        s.distanceXMin = 1;
        s.distanceXMax = 10;
        s.distanceYMin = 2;
        s.distanceYMax = 15;
        // Gives the seeds 1007, 2007 and 3007, so no two stages share one.
        s.seed = 1000u * (i + 1) + 7;
    }
    return list;
}

TEST(GlitchRender, SameSeedAndFrameGiveTheSamePicture) {
    Render a(Noise(160, 90, 11, false)), b(Noise(160, 90, 11, false));
    a.list = b.list = ThreeStages();
    a.Run(42.5);
    b.Run(42.5);
    EXPECT_EQ(a.target.px, b.target.px);
    EXPECT_NE(a.target.px, a.source.px);
    // Pins the exact picture. A change to the defaults, the order of random draws or the rounding
    // of a blend alters this number, even when two runs still agree with each other.
    EXPECT_EQ(Fnv(a.target.px), 3897014005845930912ull);
}

// The largest single allocation of the kernel.
struct Tally {
    // Static, so the allocator lambda can reach it without a capture and still convert to a plain
    // function pointer.
    static inline size_t peak = 0;
};

TEST(GlitchRender, StagesHoldOnePictureAndOneBlockAtATime) {
    // Full-size blocks every 1 %: each stage lays out hundreds of pictures' worth of blocks. The
    // list stops at the cap, and the pixels in memory stay one picture copy plus one block.
    Render r(Noise(200, 100, 12));
    for (int i = 0; i < 2; ++i) {
        GlitchStageSettings s = Stage(1, 3);
        s.stageNumber = i;
        s.blockWidthMax = s.blockWidthMin = 100;
        s.blockHeightMax = s.blockHeightMin = 100;
        s.distanceXMax = s.distanceXMin = 1;
        s.distanceYMax = s.distanceYMin = 1;
        r.list.stages[i] = s;
    }
    r.list.callback = GlitchBlockCallback;
    // Blocks are laid out without pixels (each is allocated when drawn); no allocation is larger
    // than the picture copy or one block.
    Tally::peak = 0;
    SetAllocatorForTesting([](size_t n) -> void* {
        // Records the largest single request, not the sum of the live ones.
        Tally::peak = std::max(Tally::peak, n);
        // malloc(0) may return null, which would look like a failed allocation.
        return std::malloc(n ? n : 1);
    });
    GlitchContext probe;
    // Only the source is set: laying out needs no target, since nothing is drawn.
    probe.source = r.source.View();
    LayoutGlitchBlocks(probe, r.list.stages[0], 1, 256, 256);
    EXPECT_TRUE(probe.capped);
    // The cap counts the pixels of the listed blocks in units of whole pictures, here 200 * 100
    // pixels each.
    EXPECT_LE(probe.blockPixels, kGlitchStagePictureCap * 200 * 100);
    for (const GlitchBlock& b : probe.blocks)
        EXPECT_EQ(b.pixels, nullptr) << "laid out without pixels";
    const GlitchRenderStatus status =
        RenderGlitch({r.target.Row0(), 200, 100, r.target.Stride()},
                     {r.source.Row0(), 200, 100, r.source.Stride()}, {30, 250, 25}, r.list);
    SetAllocatorForTesting(nullptr);
    EXPECT_TRUE(status.capped);
    // The picture takes 80000 bytes; one more row of 200 pixels and 4 bytes bring the limit to
    // 80804, far below the size of two pictures.
    EXPECT_LE(Tally::peak, size_t(200 * 100 + 200) * 4 + 4) << "one picture or one block";
    EXPECT_NE(r.target.px, r.source.px);
}

// Uses the list and picture of the hash test, which shows that its expected picture is not one cut
// short by the cap.
TEST(GlitchRender, SmallListsAreNotCapped) {
    Render r(Noise(160, 90, 11, false));
    r.list = ThreeStages();
    EXPECT_FALSE(RenderGlitch({r.target.Row0(), 160, 90, r.target.Stride()},
                              {r.source.Row0(), 160, 90, r.source.Stride()}, {42.5, 250, 25},
                              r.list)
                     .capped);
}

} // namespace
} // namespace qc::pixel::glitch
