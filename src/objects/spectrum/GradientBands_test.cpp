#include "objects/spectrum/GradientBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace FFTVisualizeNS {
namespace {

// Row y of the drawing (y = 0 is the last row in memory of the renderer's own image).
const std::uint8_t* Pixel(const std::uint8_t* image, int width, int height, int x, int y) {
    return image + (std::size_t(height - 1 - y) * width + x) * 4;
}

TEST(GradientBands, BarWidthFromTheSettings) {
    struct Case {
        int width, bands;
        float bar, margin;
        double want;
    };
    for (const Case c : {Case{160, 8, -70, 0, 14}, Case{160, 8, 5, 0, 5}, Case{160, 8, 0, 2, 16},
                         Case{160, 8, 18, 2, 14}, Case{160, 8, 0, 15, 1}}) {
        RenderGradientBands r;
        ASSERT_NE(r.Init(c.width, 40, 4, nullptr), nullptr);
        RenderSettings s;
        s.BarWidth = c.bar;
        s.Margin = c.margin;
        r.SetSettings(s);
        r.SetBandCount(c.bands);
        EXPECT_FLOAT_EQ(r.GetBandPitch(), 20.0f);
        EXPECT_DOUBLE_EQ(r.GetBarWidth(), c.want) << c.bar << " margin " << c.margin;
    }
}

TEST(GradientBands, ThreeColourFillFollowsTheFormula) {
    // n = 6, h = 3: entries 0..2 from a to b, 3..5 from b to c.
    std::vector<std::uint32_t> t(6);
    FillThreeColors(t.data(), 6, 0xFF000000, 0xFF0000FF, 0x800000F0);
    // e = trunc(i / 3 × 256 + 0.5): 0, 85, 171; red byte 0 + floor(255 × e / 256).
    EXPECT_EQ(t[0], 0xFF000000u);
    EXPECT_EQ(t[1], 0xFF000054u);
    EXPECT_EQ(t[2], 0xFF0000AAu);
    // From b: red 255 + floor(−15 × e / 256), alpha 255 + floor(−127 × e / 256).
    EXPECT_EQ(t[3], 0xFF0000FFu);
    EXPECT_EQ(t[4], 0xD40000FAu);
    EXPECT_EQ(t[5], 0xAA0000F4u);
}

TEST(GradientBands, SolidOrGradientAndTheirDrawing) {
    RenderGradientBands r;
    std::uint8_t* image = r.Init(40, 20, 4, nullptr);
    ASSERT_NE(image, nullptr);
    r.SetScale({20.0f, 1.0f}); // one pixel per unit
    RenderSettings s;
    s.Background = 0xFF000000;
    s.Start = s.Middle = s.End = 0xFF00FF00;
    s.BarWidth = 6;
    r.SetSettings(s);
    r.SetBandCount(2);
    EXPECT_TRUE(r.IsSolid());
    const float values[2] = {7.0f, std::numeric_limits<float>::quiet_NaN()};
    r.Draw(values);
    // Band 0 at x = 10: rows 0..6 lit; band 1 (NaN) drawn as 0.
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(Pixel(image, 40, 20, 10, y)[1], y < 7 ? 255 : 0) << y;
        EXPECT_EQ(Pixel(image, 40, 20, 30, y)[1], 0) << y;
    }
    EXPECT_EQ(Pixel(image, 40, 20, 7, 0)[1], 255);
    EXPECT_EQ(Pixel(image, 40, 20, 6, 0)[1], 0);
    // An alpha difference alone picks the gradient: row y takes table entry y.
    s.End = 0x8000FF00;
    r.SetSettings(s);
    EXPECT_FALSE(r.IsSolid());
    std::vector<std::uint32_t> table(20);
    for (int y = 0; y < 20; ++y)
        table[y] = 0xFF000000u | std::uint32_t(y * 10);
    EXPECT_EQ(r.SetGradient(table.data(), 20, true), 0);
    r.Draw(values);
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(Pixel(image, 40, 20, 10, y)[2], y * 10) << y;
    // The wrong length keeps the colours; −101 changes only the solid colour.
    std::vector<std::uint32_t> shorter(19, 0xFF0000FF);
    EXPECT_EQ(r.SetGradient(shorter.data(), 19, true), -1);
    EXPECT_FALSE(r.IsGradientValid());
    EXPECT_EQ(r.GetGradientTable()[5], 0xFF000032u);
    const std::uint32_t red = 0xFF0000FF;
    EXPECT_EQ(r.SetGradient(&red, -101, true), -1);
    EXPECT_EQ(r.SolidColor(), red);
    EXPECT_EQ(r.GetGradientTable()[5], 0xFF000032u);
}

TEST(GradientBands, StripesRepeatWithPeriodStripePlusRunMinusOne) {
    RenderGradientBands r;
    ASSERT_NE(r.Init(10, 12, 4, nullptr), nullptr);
    r.SetStripes(3, 2, 0x12345678);
    const auto& t = r.GetGradientTable();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(t[i] == 0x12345678u, i % 4 == 2 || i % 4 == 3) << i;
}

TEST(GradientBands, PeakCapsRiseThenFall) {
    RenderGradientBands r;
    ASSERT_NE(r.Init(20, 100, 4, nullptr), nullptr);
    r.SetScale({100.0f, 1.0f});
    r.SetBandCount(1);
    PeakCapSettings caps;
    caps.Life = 3;
    r.SetPeakCaps(1, &caps, true);
    const float frames[] = {10, 20, 15, 15, 15, 15, 15, 30};
    // A model: rise with the band, then up by the start acceleration and falling faster.
    double cap = 0, velocity = 0;
    int life = 0;
    for (float v : frames) {
        if (v > cap || life == 0) {
            cap = v;
            velocity = caps.StartAcceleration;
            life = caps.Life;
        } else {
            cap += velocity;
            velocity += caps.Acceleration;
            life -= 1;
        }
        r.Draw(&v);
        EXPECT_DOUBLE_EQ(r.GetCapHeights()[0], cap) << v;
    }
    caps.Life = 0;
    r.SetPeakCaps(1, &caps, true);
    for (float v : {40.0f, 10.0f, 5.0f}) {
        r.Draw(&v);
        EXPECT_DOUBLE_EQ(r.GetCapHeights()[0], v);
    }
}

TEST(GradientBands, DashedAndCustomisableBarsStack) {
    {
        RenderGradientDashBands r;
        std::uint8_t* image = r.Init(40, 40, 4, nullptr);
        ASSERT_NE(image, nullptr);
        r.SetScale({40.0f, 1.0f});
        RenderSettings s;
        s.Background = 0xFF000000;
        s.ValueA = 4; // bar width 0: the dash value gives 4 px
        r.SetSettings(s);
        r.SetBandCount(2);
        EXPECT_DOUBLE_EQ(r.GetThickness(), 4.0);
        const float v[2] = {30, 0};
        r.Draw(v);
        // Dashes 4 px thick and 5 px tall, a gap between them: lit and dark rows alternate.
        int runs = 0;
        bool previous = false;
        for (int y = 0; y < 40; ++y) {
            const bool lit = Pixel(image, 40, 40, 18, y)[1] > 128;
            runs += lit && !previous;
            previous = lit;
        }
        EXPECT_GE(runs, 2);
    }
    {
        RenderGradientCustomBands r;
        std::uint8_t* image = r.Init(40, 40, 4, nullptr);
        ASSERT_NE(image, nullptr);
        r.SetScale({40.0f, 1.0f});
        RenderSettings s;
        s.Background = 0xFF000000;
        s.Start = s.Middle = s.End = 0xFF00FF00;
        s.BarWidth = 10;
        s.ValueA = 4;
        s.ValueB = 2;
        r.SetSettings(s);
        r.SetBandCount(2);
        EXPECT_DOUBLE_EQ(r.GetDashHeight(), 4.0);
        EXPECT_DOUBLE_EQ(r.GetDashGap(), 2.0);
        const float v[2] = {12, 0};
        r.Draw(v);
        // Rectangles at 0..4 and 6..10, 12 ends the stack: rows 4, 5 and 10, 11 stay dark.
        for (int y = 0; y < 14; ++y)
            EXPECT_EQ(Pixel(image, 40, 40, 10, y)[1] == 255, y < 4 || (y >= 6 && y < 10)) << y;
        // The caps sit on the top of the last whole dash: 10 for a value of 12 or of 7 (the
        // dash at 6 is drawn whole), 4 for 1.
        PeakCapSettings caps;
        caps.Life = 0;
        r.SetPeakCaps(1, &caps, true);
        for (const auto& [value, top] : {std::pair{12.0f, 10.0}, {7.0f, 10.0}, {1.0f, 4.0}}) {
            const float w[2] = {value, 0};
            r.Draw(w);
            EXPECT_DOUBLE_EQ(r.GetCapHeights()[0], top) << value;
        }
    }
}

TEST(GradientBands, CirclePhaseAdvancesAndOneBandHasAPitch) {
    for (int bands : {1, 12}) {
        RenderGradientLinesCircle r;
        ASSERT_NE(r.Init(512, 512, 4, nullptr), nullptr);
        RenderSettings s;
        s.Background = 0xFF000000;
        s.ValueA = 3;
        r.SetSettings(s);
        r.SetBandCount(bands);
        std::vector<float> v(std::size_t(bands), 2.0f);
        for (int f = 0; f < 5; ++f)
            r.Draw(v.data());
        EXPECT_NEAR(r.GetPhase(), 0.05, 1e-12) << bands;
    }
}

TEST(GradientBands, LinesPassThroughTheBandTops) {
    RenderGradientLines r;
    std::uint8_t* image = r.Init(40, 30, 4, nullptr);
    ASSERT_NE(image, nullptr);
    r.SetScale({30.0f, 1.0f});
    RenderSettings s;
    s.Background = 0xFF000000;
    s.ValueA = 2;
    r.SetSettings(s);
    r.SetBandCount(4);
    const float v[4] = {10, 10, 10, 10};
    r.Draw(v);
    // From x = 10 on the line lies at 10 + 1 (lifted by half its width), 2 px thick.
    EXPECT_EQ(Pixel(image, 40, 30, 20, 10)[1], 255);
    EXPECT_EQ(Pixel(image, 40, 30, 20, 11)[1], 255);
    EXPECT_EQ(Pixel(image, 40, 30, 20, 13)[1], 0);
    EXPECT_EQ(Pixel(image, 40, 30, 20, 8)[1], 0);
}

} // namespace
} // namespace FFTVisualizeNS
