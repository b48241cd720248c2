/*
 * Checks the water, fire, plasma and smoke drawing functions against exact cell, palette and pixel
 * values. Each function keeps its routine object in params.privateSettings, so a test casts that
 * pointer to inspect the state and draws again to see it carry on. The resize tests move the
 * pointer to a second image set and null it in the first, so just one set holds the routine. The
 * fire runs are made repeatable by seeding ThreadRandom before a draw.
 */
#include "pixel/kernels/nature/NatureRoutines.h"

#include <gtest/gtest.h>

#include <memory>

#include "LogCapture.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/RuntimeRandom.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

// A fixed seed gives the same picture on every run. All 32 bits vary, so a copy check also notices
// a wrong alpha.
void Randomize(Images& im, uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t& p : im.source)
        p = rng();
}

// ---- Water ----

TEST(Water, StillSurfaceCopiesThePicture) {
    Images im(23, 17);
    Randomize(im, 1);
    for (int frame = 0; frame < 3; ++frame) {
        DrawWater(nullptr, im.params, 5, 50, 0, -1, -1, false, true);
        ASSERT_EQ(im.target, im.source) << frame;
    }
    auto* water = dynamic_cast<CWaterRoutine*>(im.params.privateSettings);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->Margin(), 52);
}

TEST(Water, DropSpreadsAsADampedRing) {
    CWaterRoutine water;
    ASSERT_TRUE(water.Create(40, 40, 5));
    water.AddDrop(20, 20, 1, 1024, 0); // one cell
    EXPECT_EQ(water.Cell(0, 20, 20), 1024);
    water.Step(); // page 0 writes A from B (flat): the drop is pulled back
    EXPECT_EQ(water.Page(), 1);
    // With flat neighbours the new height is minus the old one, damped by 1/32: -1024 - (-1024 >>
    // 5) = -992.
    EXPECT_EQ(water.Cell(0, 20, 20), -1024 + 32);
    water.Step(); // page 1 writes B from A: each neighbour gets a quarter, less 1/32
    // -992 >> 2 = -248, and -248 >> 5 rounds down to -8, so both neighbours below must hold -240.
    const int32_t v = (-1024 + 32) >> 2;
    EXPECT_EQ(water.Cell(1, 20, 21), v - (v >> 5));
    EXPECT_EQ(water.Cell(1, 19, 19), v - (v >> 5));
    EXPECT_EQ(water.Cell(1, 20, 23), 0);
    // Later steps carry the ring outwards.
    for (int i = 0; i < 4; ++i)
        water.Step();
    // Page() is the buffer that the next step writes, so the newest heights are in the other one.
    EXPECT_NE(water.Cell(water.Page() == 1 ? 0 : 1, 20, 24), 0);
}

TEST(Water, DropsStayInsideTheImageCells) {
    CWaterRoutine water;
    ASSERT_TRUE(water.Create(12, 10, 8));
    for (auto [x, y] : {std::pair{1, 1}, {11, 9}, {-1, -1}})
        water.AddDrop(x, y, 6, 7, 0);
    // The scan goes past the 12 x 10 picture; just rows 2 to 9 and columns 2 to 11 may hold a
    // height.
    for (int r = 0; r < 10 + 10; ++r)
        for (int c = 0; c < 12 + 10; ++c)
            if (r < 2 || c < 2 || r > 9 || c > 11) {
                ASSERT_EQ(water.Cell(0, r, c), 0) << r << "," << c;
            }
    // Without this check, drops that wrote nothing at all would pass the test.
    EXPECT_GT(water.Cell(0, 2, 2), 0);
}

TEST(Water, ResizeKeepsTheRipplesThatFit) {
    Images im(16, 12);
    DrawWater(nullptr, im.params, 2, 30, 0, 8, 6, true, false);
    auto* water = dynamic_cast<CWaterRoutine*>(im.params.privateSettings);
    ASSERT_NE(water, nullptr);
    const int32_t before = water->Cell(0, 6, 8);
    EXPECT_EQ(before, 30);
    Images bigger(20, 9);
    bigger.params.privateSettings = im.params.privateSettings;
    im.params.privateSettings = nullptr;
    DrawWater(nullptr, bigger.params, 2, 30, 0, -1, -1, false, false);
    // The pointer must not change: the field is resized inside the same routine, which keeps the
    // local water pointer usable.
    EXPECT_EQ(water, bigger.params.privateSettings);
    EXPECT_EQ(water->Width(), 20);
    EXPECT_EQ(water->Cell(0, 6, 8), before);
}

TEST(Water, IntervalsZeroAndOneAddADropEveryCall) {
    for (int interval : {0, 1}) {
        Images im(30, 30);
        int32_t sum = 0;
        for (int call = 1; call <= 3; ++call) {
            // The sums 5, 10 and 15 hold only if the drops land on the same cell and no step damps
            // them between calls.
            DrawWater(nullptr, im.params, 1, 5, interval, 15, 15, true, false);
            auto* water = dynamic_cast<CWaterRoutine*>(im.params.privateSettings);
            sum = water->Cell(0, 15, 15);
            EXPECT_EQ(sum, 5 * call) << interval;
        }
    }
}

TEST(Water, FieldsThatCannotBeMadeLeaveTheCopy) {
    Images im(9, 7);
    Randomize(im, 3);
    qc::test::LogCapture capture;
    {
        ipp::ScopedAllocationFailure fail(0);
        DrawWater(nullptr, im.params, 3, 20, 0, -1, -1, true, true);
    }
    EXPECT_EQ(im.target, im.source);
    ASSERT_FALSE(capture.Entries().empty());
    EXPECT_EQ(capture.Entries()[0].message, "Buffer allocation fail");
}

// ---- Fire ----

TEST(Fire, PaletteRampsBlackRedYellowWhite) {
    CFireRoutine fire(4, 4, 255, 10, 30, 100, 1.0);
    fire.BuildPalette();
    const std::vector<uint32_t>& p = fire.Palette();
    // Flame height 30 gives 30 + 4 entries, with ramps of ten entries starting at 4, 14 and 24.
    ASSERT_EQ(p.size(), 34u);
    EXPECT_EQ(p[3], 0u);
    EXPECT_EQ(p[4], 0u);         // black
    EXPECT_EQ(p[14], 0xFF0000u); // red (blue in the low byte)
    EXPECT_EQ(p[24], 0xFFFF00u); // yellow
    // Blue has made nine of its ten steps: int(9 x 25.5) = 229 = 0xE5.
    EXPECT_EQ(p[33], 0xFFFFE5u); // one step short of white
    EXPECT_EQ(p[9], 0x7F0000u);  // halfway to red: int(5 x 25.5)
    CFireRoutine low(4, 4, 255, 10, 2, 100, 1.0);
    low.BuildPalette();
    for (uint32_t c : low.Palette())
        EXPECT_EQ(c, 0u);
}

TEST(Fire, LowFlamesAreInvisible) {
    for (int flame : {1, 2}) {
        Images im(20, 16);
        Randomize(im, 4);
        DrawFire(nullptr, im.params, 50, flame, 100, true, 1.0);
        EXPECT_EQ(im.target, im.source) << flame;
    }
}

TEST(Fire, FlamesRiseFromTheBottomAndCarryOn) {
    auto changedRows = [](const Images& im) {
        // Rows are scanned upwards, so the last change found is the highest; -1 means that nothing
        // changed.
        int top = -1; // highest memory row (from the bottom) with a changed pixel
        for (int i = 0; i < im.height; ++i)
            for (int x = 0; x < im.width; ++x)
                if (im.target[size_t(i) * im.width + x] != im.source[size_t(i) * im.width + x])
                    top = i;
        return top;
    };
    Images cold(64, 60), warm(64, 60);
    for (Images* im : {&cold, &warm}) {
        im->fill(0xFF000000u);
        // Both runs start from the same random sequence, which leaves the warm-up flag as the one
        // difference between them.
        ThreadRandom().Seed(7);
        DrawFire(nullptr, im->params, 40, 30, 100, im == &warm, 1.0);
    }
    // Without warm-up only the rows near the fuel are lit; with it the flames stand higher.
    EXPECT_GE(changedRows(cold), 0);
    EXPECT_GT(changedRows(warm), changedRows(cold));
    EXPECT_LT(changedRows(warm), 59);
    // The same sequence gives the same fire; the state carries on to the next frame.
    Images again(64, 60);
    again.fill(0xFF000000u);
    ThreadRandom().Seed(7);
    DrawFire(nullptr, again.params, 40, 30, 100, true, 1.0);
    EXPECT_EQ(again.target, warm.target);
    // Without a new seed this draw goes on from the stored flames and the running random sequence.
    DrawFire(nullptr, again.params, 40, 30, 100, true, 1.0);
    EXPECT_NE(again.target, warm.target);
}

// ---- Plasma ----

TEST(Plasma, FirstFrameAndPalette) {
    Images im(8, 5);
    im.fill(0xFF000000u);
    DrawPlasma(nullptr, im.params);
    auto* plasma = dynamic_cast<CPlasmaRoutine*>(im.params.privateSettings);
    ASSERT_NE(plasma, nullptr);
    const uint32_t cyan = 0x00FFFFu;
    EXPECT_EQ(plasma->Palette()[120], cyan);
    EXPECT_EQ(plasma->Palette()[136], cyan);
    EXPECT_EQ(plasma->Palette()[0], 0u);
    EXPECT_EQ(plasma->Palette()[32], 0xFFu); // blue
    // All phases 0: the sum 120; drawn at opacity 255 over black: 255 x 255 >> 8 = 254.
    EXPECT_EQ(im.target[0], 0xFF00FEFEu);
}

TEST(Plasma, ResizeShowsTheOldPlasmaWhereItOverlaps) {
    Images im(8, 6);
    im.fill(0xFF000000u);
    DrawPlasma(nullptr, im.params);
    auto* plasma = dynamic_cast<CPlasmaRoutine*>(im.params.privateSettings);
    // The 8 x 6 = 48 indices are copied out because the next draw works on the same routine.
    const std::vector<uint8_t> old(plasma->Image(), plasma->Image() + 48);
    const std::vector<uint32_t> palette(plasma->Palette(), plasma->Palette() + 256);
    Images resized(10, 4);
    resized.fill(0xFF000000u);
    resized.params.privateSettings = im.params.privateSettings;
    im.params.privateSettings = nullptr;
    DrawPlasma(nullptr, resized.params);
    // Repeats the blend at opacity 255 over opaque black: a palette byte of 0xFF becomes 255 x 255
    // >> 8 = 254, and alpha stays 0xFF.
    auto drawn = [&](uint8_t index) {
        const uint32_t p = palette[index];
        uint32_t v = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            v |= (((p >> (8 * c)) & 0xFF) * 255 >> 8) << (8 * c);
        return v;
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(resized.target[size_t(y) * 10 + x], drawn(old[size_t(y) * 8 + x]));
}

// ---- Smoke ----

class Smoke : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CStripeExecutor::GetInstance()->StartWorkers(7); }
};

TEST_F(Smoke, SizeOneSamplesTheLattice) {
    Images im(12, 6);
    im.fill(0xFF000000u);
    DrawSmoke(nullptr, im.params, 3, 5, 0, 1, 99);
    auto* smoke = dynamic_cast<CSmokeRoutine*>(im.params.privateSettings);
    ASSERT_NE(smoke, nullptr);
    // One generator step from seed 99 in wrapping 32-bit arithmetic; the factor 2^-25 then brings
    // the value into the range 0 to 128.
    uint32_t state = ~(99u * 1664525u + 1013904223u);
    EXPECT_EQ(smoke->Lattice()[0], float(state) * 0x1p-25f);
    // The lattice index runs over 64 depths, then 256 columns, then 256 rows (64 x 256 = 16384),
    // and the masks wrap it. Pixel (0, 0) uses column 2 and row 4: 63 + 128 + 65536 = 65727.
    for (int i = 0; i < 6; ++i)
        for (int x = 0; x < 12; ++x) {
            // Depth plane 63 (z - 1), row y - 1, column x - 1, with the offsets.
            const float d = smoke->Lattice()[63 + 64 * size_t((3 + x - 1) & 255) +
                                             16384 * size_t((5 + i - 1) & 255)];
            // The value is cut to an integer and squared, so d = 100.7 gives 100 x 100 >> 8 = 39
            // in all three colour bytes.
            const int E = int(d);
            const uint32_t v = uint32_t(E * E >> 8);
            EXPECT_EQ(im.target[size_t(i) * 12 + x], 0xFF000000u | v | v << 8 | v << 16);
        }
}

TEST_F(Smoke, StripesSeedsAndSizes) {
    // Each run builds its own images and so its own routine, which keeps a lattice from another
    // seed out of the comparison.
    auto run = [](int striped, int size, int seed) {
        auto im = std::make_unique<Images>(97, 61);
        Randomize(*im, 5);
        DrawSmoke(&striped, im->params, 1234, -77, 5000, size, seed);
        return im->target;
    };
    const std::vector<uint32_t> whole = run(0, 40, 3);
    EXPECT_EQ(run(1, 40, 3), whole);
    EXPECT_NE(run(0, 40, 4), whole);
    // Sizes of 0 or less draw nothing.
    EXPECT_EQ(run(1, 0, 3), std::vector<uint32_t>(97 * 61, 0x5A5A5A5Au));
    EXPECT_EQ(run(1, -3, 3), std::vector<uint32_t>(97 * 61, 0x5A5A5A5Au));
}

TEST_F(Smoke, LatticeThatCannotBeMadeDrawsNothingButMixes) {
    Images im(10, 10, 0.5);
    Randomize(im, 6);
    qc::test::LogCapture capture;
    {
        ipp::ScopedAllocationFailure fail(0);
        DrawSmoke(nullptr, im.params, 0, 0, 0, 8, 11);
    }
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].function, "CSmokeRoutine::Create");
    auto* smoke = dynamic_cast<CSmokeRoutine*>(im.params.privateSettings);
    // The routine object exists although its lattice does not, and the later call has to start
    // from this state.
    EXPECT_EQ(smoke->Lattice(), nullptr);
    // The opacity mix ran over the unwritten target.
    EXPECT_NE(im.target[0], 0x5A5A5A5Au);
    // The next call tries again.
    DrawSmoke(nullptr, im.params, 0, 0, 0, 8, 11);
    EXPECT_NE(dynamic_cast<CSmokeRoutine*>(im.params.privateSettings)->Lattice(), nullptr);
}

} // namespace
} // namespace qc::pixel
