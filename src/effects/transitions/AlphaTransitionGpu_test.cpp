// The chess, fade FX, mosaic and diffuse FX transitions drawn by GL programs on the device against
// their CPU paths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/transitions/AlphaTransitionEffects.h"
#include "effects/transitions/PageTurnEffect.h"
#include "effects/transitions/PushEffect.h"
#include "effects/transitions/TransitionTestSupport.h"
#include "effects/transitions/WipeEffect.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "pixel/kernels/TickClock.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;
using qc::transtest::Alpha;

namespace {

// The shown/hidden masks agree (alpha at most 1 against more: the CPU's growing diamonds and discs
// leave alpha 1 outside the shape on the rows that cross it) everywhere, partial alphas within 2.
// With
// soft edges (ramps) the paths round the ramps' ends apart: then only a pixel fully shown on one
// path and fully hidden on the other counts as a difference.
// With colours, also the colour of every pixel both paths show whole is within 2.
template <class Effect, class Setup>
void CompareAtLevels(Setup setup, int worstAlpha = 2, int maxMaskDiffers = 0, bool ramps = false,
                     bool colours = false) {
    for (int level : {25, 50, 75}) {
        CBufferedImage a, b;
        FillPattern(a, 64, 48, true);
        FillPattern(b, 64, 48, true);
        qc::transtest::Run<Effect> cpu(level), gpu(level);
        gpu.SetMode(2);
        setup(cpu);
        setup(gpu);
        CBufferedImage& x = cpu.Draw(a);
        CBufferedImage& y = gpu.Draw(b);
        EXPECT_GE(y.TextureId(), 0);
        ASSERT_NE(y.GetBits(), nullptr);
        int differs = 0, worst = 0, worstColour = 0;
        for (int row = 0; row < 48; ++row)
            for (int col = 0; col < 64; ++col) {
                const int p = Alpha(x, col, row), q = Alpha(y, col, row);
                if (colours && p == 255 && q == 255)
                    for (int ch = 0; ch < 3; ++ch)
                        worstColour = std::max(worstColour,
                                               std::abs(Px(x, col, row)[ch] - Px(y, col, row)[ch]));
                differs +=
                    ramps ? (p == 0 && q == 255) || (p == 255 && q == 0) : (p == 0) != (q == 0);
                worst = std::max(worst, std::abs(p - q));
            }
        EXPECT_LE(differs, maxMaskDiffers) << level;
        EXPECT_LE(worstColour, 2) << level;
        if (maxMaskDiffers == 0 && !ramps) {
            EXPECT_LE(worst, worstAlpha) << level;
        }
    }
}

} // namespace

TEST(TransitionGpu, ChessFadeAndMosaicMatchTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    CompareAtLevels<CChessEffect>([](auto& r) { r.Set("CellWidth", 8).Set("CellHeight", 8); });
    CompareAtLevels<CFadeFXEffect>(
        [](auto& r) { r.Set("ModeType", 10).Set("CellWidth", 16).Set("CellHeight", 16); });
    CompareAtLevels<CMosaicEffect>([](auto& r) {
        r.Set("ModeType", 3113).Set("GradientLength", 0).Set("CellWidth", 16).Set("CellHeight", 16);
    });
}

TEST(TransitionGpu, DiffuseKeepsTheSourceAtTheEndAndIsStableAtOneLevel) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    CBufferedImage image;
    FillPattern(image, 64, 48, true);
    qc::transtest::Run<CDiffuseFXEffect> whole(100);
    whole.SetMode(2);
    CBufferedImage& out = whole.Draw(image);
    ASSERT_NE(out.GetBits(), nullptr); // the device's picture read back
    EXPECT_EQ(qc::geomtest::WorstDifference(out, image), 0);

    qc::transtest::Run<CDiffuseFXEffect> run(40);
    run.SetMode(2);
    CBufferedImage& first = run.Draw(image);
    ASSERT_NE(first.GetBits(), nullptr);
    std::vector<std::uint8_t> kept;
    for (int y = 0; y < 48; ++y)
        kept.insert(kept.end(), Px(first, 0, y), Px(first, 0, y) + 64 * 4);
    run.effect->GetBufferedImage().Release();
    CBufferedImage& second = run.Draw(image);
    ASSERT_NE(second.GetBits(), nullptr);
    std::vector<std::uint8_t> again;
    for (int y = 0; y < 48; ++y)
        again.insert(again.end(), Px(second, 0, y), Px(second, 0, y) + 64 * 4);
    EXPECT_EQ(kept, again);
    int hidden = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            hidden += Alpha(second, x, y) == 0;
    EXPECT_GT(hidden, 0);
    EXPECT_LT(hidden, 64 * 48);
}

TEST(TransitionGpu, SimplePageTurnFoldsLikeTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int type : {5, 6, 7, 8}) {
        SCOPED_TRACE(type);
        // The program folds round((cw + ch) q) pixels, the CPU trunc((cw + ch - 1) q): the masks
        // differ along up to two diagonal lines of each cell.
        CompareAtLevels<CPageTurnEffect>(
            [type](auto& r) {
                r.Set("ModeType", type)
                    .Set("CellWidth", 16)
                    .Set("CellHeight", 16)
                    .Set("CellSizeType", 0);
            },
            2, 64 * 48 / 8);
    }
}

// Diamonds and discs are left out: the CPU centres them on a pixel and measures whole-pixel
// distances (the edge included), the program measures from pixel centres, so their edges differ
// by a pixel all round; WipeDiscAndDiamondGrowFromTheCellCentre checks the program's shapes.
TEST(TransitionGpu, WipeDoorsSidesBoxesAndCrossesMatchTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    const std::pair<int, int> modes[] = {
        {0, 1100}, {0, 1101}, {0, 1102}, {0, 1103}, {0, 1104}, {0, 1105}, {1, 1200}, {1, 1201},
        {1, 1202}, {1, 1203}, {1, 1204}, {1, 1205}, {1, 1206}, {1, 1207}, {2, 1300}, {2, 1301},
        {2, 1306}, {2, 1307}, {3, 1400}, {3, 1401}, {5, 1},    {5, 2},    {5, 3},    {5, 4}};
    for (auto [kind, mode] : modes)
        for (int gradient : {0, 30}) {
            SCOPED_TRACE(mode * 100 + gradient);
            CompareAtLevels<CWipeEffect>(
                [kind, mode, gradient](auto& r) {
                    r.Set("ModeType", kind)
                        .Set(kind == 0   ? "ModeDoor"
                             : kind == 1 ? "ModeSide"
                             : kind == 2 ? "ModeCenter"
                             : kind == 3 ? "ModeStrips"
                                         : "ModeChecker",
                             mode)
                        .Set("GradientLength", gradient)
                        .Set("CellSizeType", 0)
                        .Set("CellWidth", 16)
                        .Set("CellHeight", 16);
                },
                2, 0, gradient != 0);
        }
}

TEST(TransitionGpu, WipeDiscAndDiamondGrowFromTheCellCentre) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int mode : {1303, 1305}) {
        CBufferedImage image;
        FillPattern(image, 32, 32, true);
        qc::transtest::Run<CWipeEffect> run(50);
        run.SetMode(2);
        run.Set("ModeType", 2).Set("ModeCenter", mode).Set("GradientLength", 0);
        run.Set("CellSizeType", 0).Set("CellWidth", 16).Set("CellHeight", 16);
        CBufferedImage& out = run.Draw(image);
        ASSERT_NE(out.GetBits(), nullptr);
        for (int cy : {8, 24})
            for (int cx : {8, 24}) {
                EXPECT_EQ(Alpha(out, cx, cy), 255) << mode;
                EXPECT_EQ(Alpha(out, cx - 8, cy - 8), 0) << mode;
                EXPECT_EQ(Alpha(out, cx + 7, cy), 0) << mode; // disc radius 5, diamond 8
            }
    }
}

TEST(TransitionGpu, WipeRandomStripsAreOnePixelWideAndACellLong) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    static std::uint32_t now = 5000;
    qc::pixel::ScopedTickClock clock([] { return now; });
    CBufferedImage image;
    FillPattern(image, 64, 32, true);
    qc::transtest::Run<CWipeEffect> run(50);
    run.SetMode(2);
    run.Set("ModeType", 4).Set("ModeStripsRandom", 1);
    run.Set("CellSizeType", 0).Set("CellWidth", 16).Set("CellHeight", 16);
    CBufferedImage& out = run.Draw(image);
    ASSERT_NE(out.GetBits(), nullptr);
    int hidden = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const int a = Alpha(out, x, y);
            ASSERT_TRUE(a == 0 || a == 255);
            // One decision per column and band of a cell's height.
            ASSERT_EQ(a, Alpha(out, x, y / 16 * 16)) << x << "," << y;
            hidden += a == 0;
        }
    EXPECT_GT(hidden, 64 * 32 / 5);
    EXPECT_LT(hidden, 64 * 32 * 4 / 5);
}

TEST(TransitionGpu, WipeClockHandsSweepLikeTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int mode = 1; mode <= 16; ++mode)
        for (int gradient : {0, 30}) {
            SCOPED_TRACE(mode * 100 + gradient);
            // The angle of pixels on a hand's edge rounds either way on each path, and the two-hand
            // modes split each cell at its centre line on pixel centres here, on whole pixels on
            // the CPU: up to one line a cell differs.
            CompareAtLevels<CWipeEffect>(
                [mode, gradient](auto& r) {
                    r.Set("ModeType", 6)
                        .Set("ModeClock", mode)
                        .Set("GradientLength", gradient)
                        .Set("CellSizeType", 0)
                        .Set("CellWidth", 32)
                        .Set("CellHeight", 24);
                },
                2, 64 * 48 / 24, true);
        }
}

// The push programs move colour as well: where both paths show a pixel, its colour is within 2 of
// the processor's, away from the soft edges.
TEST(TransitionGpu, PushDoorsSlidesAndStripsMoveLikeTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Case {
        int kind;
        const char* key;
        int mode;
    };
    const Case cases[] = {{0, "ModeDoor", 2100},   {0, "ModeDoor", 2101},  {0, "ModeDoor", 2102},
                          {0, "ModeDoor", 2103},   {1, "ModeSide", 2200},  {1, "ModeSide", 2201},
                          {2, "ModeStrips", 2300}, {2, "ModeStrips", 2301}};
    for (const Case& c : cases)
        for (auto [gradient, overlap] : {std::pair{0, 0}, {30, 0}, {0, 40}}) {
            if (overlap && c.kind != 0)
                continue;
            SCOPED_TRACE(c.mode * 10000 + gradient * 100 + overlap);
            auto setup = [&](auto& r) {
                r.Set("ModeType", c.kind)
                    .Set(c.key, c.mode)
                    .Set("GradientLength", gradient)
                    .Set("OverlapLength", overlap)
                    .Set("CellSizeType", 0)
                    .Set("CellWidth", 20)
                    .Set("CellHeight", 14);
            };
            CompareAtLevels<CPushEffect>(setup, 2, 0, gradient != 0, true);
        }
}

TEST(TransitionGpu, PushShowsTheWholePictureAtTheEndAndNothingAtTheStart) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int mode : {2100, 2101}) {
        for (int level : {0, 100}) {
            CBufferedImage image;
            FillPattern(image, 40, 30, true);
            qc::transtest::Run<CPushEffect> gpu(level);
            gpu.SetMode(2);
            gpu.Set("ModeType", 0).Set("ModeDoor", mode).Set("GradientLength", 0);
            CBufferedImage& y = gpu.Draw(image);
            EXPECT_GE(y.TextureId(), 0);
            ASSERT_NE(y.GetBits(), nullptr);
            EXPECT_EQ(qc::transtest::Hidden(y), level == 0 ? 40 * 30 : 0) << mode << " " << level;
        }
    }
}

// The curl on the device: nothing at the start, the page turned away from the type's corner on
// the way (the corner shown first as on the CPU), nearly the whole picture at the end.
TEST(TransitionGpu, PageCurlUnrollsFromTheTypesCorner) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    auto draw = [](int level, int type, auto check) {
        CBufferedImage image;
        FillPattern(image, 80, 60, true);
        qc::transtest::Run<CPageTurnEffect> gpu(level);
        gpu.SetMode(2);
        gpu.Set("PTE_Mode", 1).Set("ModeType", type);
        CBufferedImage& out = gpu.Draw(image);
        EXPECT_GE(out.TextureId(), 0);
        ASSERT_NE(out.GetBits(), nullptr);
        check(out);
    };
    draw(0, 6, [](CBufferedImage& out) { EXPECT_EQ(qc::transtest::Hidden(out), 80 * 60); });
    struct Case {
        int type, x, y; // the corner shown first (rows from the top)
    } cases[] = {{6, 79, 0}, {5, 79, 59}, {7, 0, 0}, {8, 0, 59}};
    for (const Case& c : cases)
        draw(35, c.type, [&](CBufferedImage& out) {
            EXPECT_EQ(Alpha(out, c.x, c.y), 255) << c.type;
            EXPECT_EQ(Alpha(out, 79 - c.x, 59 - c.y), 0) << c.type;
        });
    draw(100, 8, [](CBufferedImage& out) { EXPECT_LT(qc::transtest::Hidden(out), 80 * 60 / 20); });
}
