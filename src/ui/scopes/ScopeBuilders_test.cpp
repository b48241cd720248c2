/*
 * Checks the scope builders by drawing into small bitmaps and comparing single pixels with values
 * worked out by hand. Canvas pairs an image with its draw state, the Uniform helpers fill data
 * with one constant so that scaling cannot change a sample, and QuietRow picks a row clear of grid
 * lines. The first tests cover the pure calculations (divisions, bands, gains, resizing), and the
 * later ones run whole builders that use such results. Several tests reuse one canvas and change
 * only the toggles, so they rely on each build replacing the previous picture.
 */
#include "ui/scopes/ScopeBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/threads/ScopeKernels.h"
#include "pixel/image/BufferedImage.h"

using namespace qc;
using namespace qc::scopes;
using qc::pixel::CBufferedImage;

namespace {

struct Px {
    int b, g, r, a;
};

// Bytes lie in B, G, R, A order and rows are Stride() bytes apart. There is no bounds check, so x
// and y must lie inside the image.
Px At(CBufferedImage& image, int x, int y) {
    const std::uint8_t* p = image.Pixels() + std::int64_t(y) * image.Stride() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A canvas of 400 × 300 with the plot rectangle the pane gives it.
struct Canvas {
    // With the default arguments the margins leave a plot of 360 × 260. The margins grow with dpi
    // but w and h do not, so a caller that raises dpi has to enlarge the canvas itself.
    explicit Canvas(int kind, int w = 400, int h = 300, int dpi = 96) {
        EXPECT_TRUE(image.CreateDIB(w, h, 32));
        state.kind = kind;
        state.dpiX = state.dpiY = dpi;
        state.left = ScaleDpi(30, dpi);
        state.top = ScaleDpi(20, dpi);
        state.plotWidth = w - state.left - ScaleDpi(10, dpi);
        state.plotHeight = h - 2 * state.top;
    }
    CBufferedImage image;
    ScopeDrawState state;
};

// Parade data: every column and value holds the same 16-bit counts B, G, R.
CScopeImage UniformParade(int frameWidth, std::uint16_t b, std::uint16_t g, std::uint16_t r) {
    // Four 16-bit counts take 8 bytes, hence two 4-byte cells for each frame column. The 256 rows
    // are the values.
    CScopeImage data(2 * frameWidth, 256);
    auto* cells = reinterpret_cast<std::uint16_t*>(data.Bytes());
    for (int i = 0; i < frameWidth * 256; ++i) {
        cells[i * 4 + 0] = b;
        cells[i * 4 + 1] = g;
        cells[i * 4 + 2] = r;
        cells[i * 4 + 3] = 0;
    }
    return data;
}

CScopeImage UniformWave(int frameWidth, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                        std::uint8_t luma) {
    // Four 8-bit counts fit into one cell, so the data is as wide as the frame, half the width of
    // parade data.
    CScopeImage data(frameWidth, 256);
    std::uint8_t* bytes = data.Bytes();
    for (int i = 0; i < frameWidth * 256; ++i) {
        bytes[i * 4 + 0] = b;
        bytes[i * 4 + 1] = g;
        bytes[i * 4 + 2] = r;
        bytes[i * 4 + 3] = luma;
    }
    return data;
}

// A row of the band that no grid line crosses (between the first two divisions).
int QuietRow(const Canvas& c) {
    // With a plot height of 260 and 10 divisions this is 260 / 10 / 2 + 1 = 14 rows below the
    // plot's top, between the lines at 0 and 26.
    const int n = GetGridDivisions(c.state.plotHeight, ScopeFontHeight(c.state));
    return c.state.top + c.state.plotHeight / n / 2 + 1;
}

} // namespace

// The cases sit on both sides of two thresholds: 200 / 10 = 20 font lines give 10 divisions and
// 199 gives 4; 80 / 10 = 8 lines still give 4 and 79 gives 2. A font height of 0 must give the
// smallest count, not a division by zero.
TEST(ScopeGeometry, GridDivisionsFollowThePlotHeightInFontLines) {
    const struct {
        int ph, f, n;
    } cases[] = {{200, 10, 10}, {199, 10, 4}, {80, 10, 4}, {79, 10, 2}, {0, 10, 2}, {50, 0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(GetGridDivisions(c.ph, c.f), c.n) << c.ph << "/" << c.f;
}

TEST(ScopeGeometry, RgbBandsAreStackedFromTheTopWithADpiGap) {
    for (const int dpi : {96, 192}) {
        ScopeDrawState s;
        s.dpiY = dpi;
        s.top = 20;
        s.plotHeight = 260;
        // The gap is 2 at 96 dpi and 4 at 192. Three bands have two gaps, so at 96 dpi each is
        // (260 - 4) / 3 = 85.33 high, with tops at 20, 107.33 and 194.67. The fractions are kept.
        const int gap = dpi / 48;
        auto bands = GetRGBBandLayout(s);
        ASSERT_EQ(bands.size(), 3u);
        const double bh = (260 - 2 * gap) / 3.0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bands[i].channel, i);
            EXPECT_DOUBLE_EQ(bands[i].height, bh);
            EXPECT_DOUBLE_EQ(bands[i].top, 20 + i * (bh + gap));
        }
        // A hidden channel gives up its band and its gap. The remaining band keeps its channel
        // number, so the channel must be read from the band and not from its position in the list.
        s.toggles[kScopeRgb] = {false, true, false, false};
        bands = GetRGBBandLayout(s);
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0].channel, 1);
        EXPECT_DOUBLE_EQ(bands[0].height, 260);
        s.toggles[kScopeRgb] = {false, false, false, false};
        EXPECT_TRUE(GetRGBBandLayout(s).empty());
    }
}

TEST(ScopeGeometry, VectorscopeRadiusTargetsAndRectangle) {
    EXPECT_DOUBLE_EQ(GetScopeRadius(400, 300), 135);
    const ScopeRect r = VectorscopeTargetRect(400, 300);
    // D is about 113.3, which gives the rectangle 86, 36, 313, 263. Cutting to int moves all four
    // edges toward the origin, so the rectangle is not exactly centred.
    const double D = 135 * 0.8393814150040599;
    EXPECT_EQ(r.left, int(200 - D));
    EXPECT_EQ(r.top, int(150 - D));
    EXPECT_EQ(r.right, int(200 + D));
    EXPECT_EQ(r.bottom, int(150 + D));
    // Cy keeps its own x, not the negative of R's.
    EXPECT_DOUBLE_EQ(ScopeTargets()[1].x, 0.235407);
    EXPECT_DOUBLE_EQ(ScopeTargets()[0].x, -0.228407);
    // A canvas of one pixel: the rectangle stays inside it.
    const ScopeRect tiny = VectorscopeTargetRect(1, 1);
    EXPECT_GE(tiny.left, 0);
    EXPECT_LE(tiny.right, 1);
}

TEST(ScopeGeometry, HueVectorAlphaTableAndGradientAlongTheAxis) {
    // The values stay near i * 255 / 70, but halves go both ways: 25.5 is listed as 26 and 127.5
    // as 127. A simple rounding formula would therefore not reproduce the list.
    const int listed[70] = {0,   4,   7,   11,  15,  18,  22,  26,  29,  33,  36,  40,  44,  47,
                            51,  55,  58,  62,  66,  69,  73,  77,  80,  84,  87,  91,  95,  98,
                            102, 106, 109, 113, 117, 120, 124, 127, 131, 135, 138, 142, 146, 149,
                            153, 157, 160, 164, 168, 171, 175, 178, 182, 186, 189, 193, 197, 200,
                            204, 208, 211, 215, 219, 222, 226, 229, 233, 237, 240, 244, 248, 251};
    const auto& table = HueVectorAlphaTable();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(table[i], 0);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(table[20 + i], listed[i]) << i;
    // Axis angle 0, d1 = cx, d2 = cx + r: alpha rises with the distance from the centre.
    const double cx = 200, cy = 150, r = 135;
    for (const double t : {0.0, 0.2, 0.5, 0.99}) {
        const double x = cx + t * r;
        const long X = long(std::floor(16 * x));
        // Positions are compared in sixteenths of a pixel. For t = 0.5, x is 267.5 and X is 4280,
        // so the index is 90 * (4280 - 3200) / 2160 = 45 and the alpha is listed[25] = 91. For t =
        // 0.2 the index is still below 20 and the alpha is 0.
        long index = std::labs(90 * (X - long(16 * cx)) / long(16 * r));
        EXPECT_EQ(HueGradientAlpha(x, cy, cx, cy, 0, cx, cx + r), table[std::min(index, 89L)]);
    }
    // Behind the centre the absolute value mirrors, it is not clamped to 0.
    EXPECT_EQ(HueGradientAlpha(cx - 0.9 * r, cy, cx, cy, 0, cx, cx + r),
              HueGradientAlpha(cx + 0.9 * r, cy, cx, cy, 0, cx, cx + r));
    // The index is -81 before the absolute value and 81 after it, which selects listed[61] = 222.
    EXPECT_GT(HueGradientAlpha(cx - 0.9 * r, cy, cx, cy, 0, cx, cx + r), 200);
}

TEST(ScopeGains, FactorsAndDivisorsForMeans) {
    // The expected numbers are 40 / mean for the parade gain, 2 * mean for its divisor and 20 or
    // 30 / mean for the wave gain, rounded and then limited. A mean of 0.7 gives 57.1, 1.4, 28.6
    // and 42.9.
    const struct {
        double mean;
        int paradeGain, paradeDivisor, waveGain20, waveGain30;
    } cases[] = {
        {0.0, 1, 1, 1, 1},         // no trace at all
        {0.7, 57, 1, 29, 43},      // a divisor is never below 1
        {5.0, 8, 10, 4, 6},        //
        {100.0, 1, 200, 1, 1},     // gains never below 1
        {0.01, 4000, 1, 255, 255}, // the waveform's 8-bit gain is limited
        {std::numeric_limits<double>::quiet_NaN(), 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParadeGain(c.mean), c.paradeGain) << c.mean;
        EXPECT_EQ(ParadeDivisor(c.mean), c.paradeDivisor) << c.mean;
        EXPECT_EQ(WaveGain(20, c.mean), c.waveGain20) << c.mean;
        EXPECT_EQ(WaveGain(30, c.mean), c.waveGain30) << c.mean;
    }
}

TEST(ScopeResize, LinearResizeMapsPixelCentresAndReplicatesBorders) {
    // Two pixels 0 and 100 (all four channels) to four.
    const std::uint8_t source[8] = {0, 0, 0, 0, 100, 100, 100, 100};
    std::uint8_t target[16];
    ResizeLinear8(source, 2, 1, target, 4, 1);
    // Target pixel x samples the source at (x + 0.5) * 2 / 4 - 0.5, that is at -0.25, 0.25, 0.75
    // and 1.25. The outer two lie beyond the source centres and take the border pixel; the inner
    // two are mixtures of 25 and 75 percent.
    const int expected[4] = {0, 25, 75, 100};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(target[x * 4 + 1], expected[x]) << x;
    const std::uint16_t wide[8] = {1000, 0, 0, 0, 3000, 0, 0, 0};
    std::uint16_t one[4];
    // The single target centre falls at 0.5, halfway between both sources: (1000 + 3000) / 2.
    ResizeLinear16(wide, 2, 1, one, 1, 1);
    EXPECT_EQ(one[0], 2000);
}

TEST(ScopeParade, BandsTakeTheGainedTraceAndTheWhitening) {
    Canvas c(kScopeParade);
    // Means: blue 10, green 0, red 100.
    const CScopeImage data = UniformParade(64, 10, 0, 100);
    ASSERT_TRUE(CreateHistogramImageParade(c.image, c.state, &data));
    // The bands stand side by side as red, green, blue, although the data holds B, G, R. Each
    // sample is taken in the middle column of its band.
    const int BW = c.state.plotWidth / 3, y = QuietRow(c);
    const Px red = At(c.image, c.state.left + BW / 2, y);
    const Px green = At(c.image, c.state.left + BW + BW / 2, y);
    const Px blue = At(c.image, c.state.left + 2 * BW + BW / 2, y);
    // Red: gain max(1, round(0.4)) = 1 → 100; divisor 200 → round(100/200) = 1, × 4.
    EXPECT_EQ(red.r, 100);
    EXPECT_EQ(red.g, 4);
    EXPECT_EQ(red.b, 4);
    // Green has no trace: factor 1, divisor 1.
    EXPECT_EQ(green.r + green.g + green.b, 0);
    // Blue: gain round(4) → 40; divisor 20 → round(0.5) = 1 (rounded up), × 4 = 4.
    EXPECT_EQ(blue.b, 40);
    EXPECT_EQ(blue.r, 4);
    EXPECT_EQ(blue.g, 4);
    EXPECT_EQ(red.a, 255);

    // Only red shown: one band over the whole plot.
    c.state.toggles[kScopeParade] = {true, false, false, false};
    ASSERT_TRUE(CreateHistogramImageParade(c.image, c.state, &data));
    // With three bands this column would belong to blue, where red is only 4, so 100 shows that
    // red's band has widened.
    EXPECT_EQ(At(c.image, c.state.left + c.state.plotWidth - 2, y).r, 100);

    // Nothing shown: scales and grid only.
    c.state.toggles[kScopeParade] = {false, false, false, false};
    ASSERT_TRUE(CreateHistogramImageParade(c.image, c.state, &data));
    // Red filled this column in the previous build, so the zero also shows that the old picture
    // was cleared.
    const Px empty = At(c.image, c.state.left + BW / 2, y);
    EXPECT_EQ(empty.r + empty.g + empty.b, 0);
}

// A channel's own value is weighted with 255 - m: 234 for m = 21 and 240 for m = 15. A hidden
// channel loses that term but still receives the grey share m·230 + 1, which is why it ends at 13
// and not at 0.
TEST(ScopeWave, ColourModeBlendsTowardLightGreyAndLumaModeIsGrey) {
    Canvas c(kScopeWave);
    const CScopeImage data = UniformWave(40, 5, 5, 5, 5);
    // The first three flags show red, green and blue. The fourth selects luma mode, which wins
    // over the other three.
    c.state.toggles[kScopeWave] = {true, true, true, false};
    ASSERT_TRUE(CreateHistogramImageWave(c.image, c.state, &data));
    const int x = c.state.left + c.state.plotWidth / 3, y = QuietRow(c);
    // Gains round(20/5) = 4 → 20 each; m = (60 + 5)/3 = 21; ((21·230 + 1) + 20·234) >> 8 = 37.
    Px p = At(c.image, x, y);
    EXPECT_EQ(p.r, 37);
    EXPECT_EQ(p.g, 37);
    EXPECT_EQ(p.b, 37);
    EXPECT_EQ(p.a, 255);

    // Red hidden: m = (40 + 5)/3 = 15; shown (3451 + 20·240) >> 8 = 32, hidden 3451 >> 8 = 13.
    c.state.toggles[kScopeWave] = {false, true, true, false};
    ASSERT_TRUE(CreateHistogramImageWave(c.image, c.state, &data));
    p = At(c.image, x, y);
    EXPECT_EQ(p.r, 13);
    EXPECT_EQ(p.g, 32);
    EXPECT_EQ(p.b, 32);

    // Luma: round(30/5) = 6 → 30 in all three.
    c.state.toggles[kScopeWave] = {true, true, true, true};
    ASSERT_TRUE(CreateHistogramImageWave(c.image, c.state, &data));
    p = At(c.image, x, y);
    EXPECT_EQ(p.r, 30);
    EXPECT_EQ(p.g, 30);
    EXPECT_EQ(p.b, 30);
}

TEST(ScopeWave, ABandWiderThanTheCanvasStartsAtItsLeftEdge) {
    Canvas c(kScopeWave);
    c.state.plotWidth = 400; // L + PW > W
    const CScopeImage data = UniformWave(40, 5, 5, 5, 5);
    ASSERT_TRUE(CreateHistogramImageWave(c.image, c.state, &data));
    // The band would end at 30 + 400 = 430, so it moves to column 0 and fills the full width. The
    // value 37 belongs to colour mode, so the check also depends on the default toggles.
    EXPECT_EQ(At(c.image, 0, QuietRow(c)).r, 37);
    EXPECT_EQ(At(c.image, 399, QuietRow(c)).r, 37);
}

// Data rows count values upward while picture rows count downward. All four bytes of a cell are
// 0x50, so the colours and the luma peak at the same height.
TEST(ScopeWave, ATraceAtOneValueLandsAtItsHeight) {
    Canvas c(kScopeWave);
    CScopeImage data(40, 256);
    // Value 192 (three quarters up) in every column.
    for (int x = 0; x < 40; ++x)
        data.Cells()[192 * 40 + x] = 0x50505050u;
    ASSERT_TRUE(CreateHistogramImageWave(c.image, c.state, &data));
    const int BH = c.image.Height() - 2 * c.state.top;
    const int x = c.state.left + 5;
    int best = -1, bestValue = -1;
    for (int y = c.state.top; y < c.state.top + BH; ++y) {
        // Blue is measured because the grid lines have red and green but no blue, so they cannot
        // win the search.
        const int v = At(c.image, x, y).b;
        if (v > bestValue)
            bestValue = v, best = y;
    }
    // The middle of value 192 lies at 192.5 of 256 steps: 300 - 20 - 192.5 * 260 / 256 = 84.5. The
    // tolerance covers the spread from resizing 256 rows to 260.
    const double expected = c.image.Height() - c.state.top - (192.5 * BH / 256.0);
    EXPECT_NEAR(best, expected, 1.5);
}

TEST(ScopeRgb, ReferenceLevelOnTheBandTopAndEmptyChannelOnTheBottom) {
    Canvas c(kScopeRgb);
    // Red's bins are cells 0 to 255, and its reference level is cell 768, behind three groups of
    // 256.
    CScopeImage data(1024, 1);
    std::uint32_t* cells = data.Cells();
    for (int i = 0; i < 256; ++i)
        cells[i] = 1000; // red flat at its reference level
    cells[768] = 1000;
    // Green and blue empty: reference 0.
    ASSERT_TRUE(CreateHistogramImageRGB(c.image, c.state, &data));
    const auto bands = GetRGBBandLayout(c.state);
    const int x = c.state.left + c.state.plotWidth / 2 + 3;
    // Red's band is filled with alpha 32 below the curve at its top.
    const Px inside = At(c.image, x, int(bands[0].top + bands[0].height / 2));
    EXPECT_NEAR(inside.r, 32, 2);
    EXPECT_EQ(inside.g, 0);
    // The green band holds nothing above its bottom.
    const Px green = At(c.image, x, int(bands[1].top + bands[1].height / 2));
    EXPECT_EQ(green.g, 0);
    // Its curve lies on the band bottom.
    int lineGreen = 0;
    // The green band ends at 107.33 + 85.33 = 192.67, so the stroke may fall on either side of
    // that edge. The brightest of the rows 190 to 193 is taken.
    for (int y = int(bands[1].top + bands[1].height) - 2;
         y <= int(bands[1].top + bands[1].height) + 1; ++y)
        lineGreen = std::max(lineGreen, At(c.image, x, y).g);
    EXPECT_GT(lineGreen, 0);
}

TEST(ScopeRgb, SmoothingFillsCombGapsButNotTheEndBins) {
    // Four pixels per bin so that a gap is wider than the stroke.
    Canvas c(kScopeRgb, 1100, 300);
    c.state.left = 30;
    // 1024 / 256 gives the four columns per bin, and 30 + 1024 = 1054 still fits into the canvas.
    c.state.plotWidth = 1024;
    c.state.toggles[kScopeRgb] = {true, false, false, false};
    CScopeImage data(1024, 1);
    std::uint32_t* cells = data.Cells();
    // Only even bins are filled, so bin 1 and the last bin, 255, are gaps near the ends.
    for (int i = 0; i < 256; i += 2)
        cells[i] = 500;
    cells[768] = 500;
    const auto band = GetRGBBandLayout(c.state)[0];
    // A quarter below the band's top, a column is red only where the curve rises above about three
    // quarters of the reference level.
    const int y = int(band.top + band.height * 0.25);
    // Takes bin numbers, the end excluded, and counts columns without red. Bins 8 to 248 cover 960
    // columns.
    const auto blackColumns = [&](int from, int to) {
        int black = 0;
        for (int x = c.state.left + from * 4; x < c.state.left + to * 4; ++x)
            black += At(c.image, x, y).r == 0;
        return black;
    };
    c.state.smoothingAllowed = true;
    c.state.smoothing = false;
    ASSERT_TRUE(CreateHistogramImageRGB(c.image, c.state, &data));
    EXPECT_GT(blackColumns(8, 248), 100);

    c.state.smoothing = true;
    ASSERT_TRUE(CreateHistogramImageRGB(c.image, c.state, &data));
    EXPECT_EQ(blackColumns(8, 248), 0);
    EXPECT_GT(blackColumns(0, 4), 0);
    EXPECT_GT(blackColumns(252, 256), 0);

    // Smoothing not allowed in this host: the setting is ignored.
    c.state.smoothingAllowed = false;
    ASSERT_TRUE(CreateHistogramImageRGB(c.image, c.state, &data));
    EXPECT_GT(blackColumns(8, 248), 100);
}

TEST(ScopeGrid, LinesAtTheComputedRowsAt96And192Dpi) {
    for (const int dpi : {96, 192}) {
        Canvas c(kScopeWave, 400 * dpi / 96, 300 * dpi / 96, dpi);
        // Null data is a valid request for an empty scope: scales and grid are drawn and the call
        // returns true.
        ASSERT_TRUE(CreateHistogramImageWave(c.image, c.state, nullptr));
        const int f = ScopeFontHeight(c.state);
        const int n = GetGridDivisions(c.state.plotHeight, f);
        // The spacing stays a double and only the final row is cut to int. An integer step would
        // lose its fraction at each line and let the lower lines drift upward.
        const double s = double(c.state.plotHeight) / n;
        for (int k = 0; k < n; ++k) {
            const int y = int(c.state.top + k * s);
            const Px p = At(c.image, c.state.left + c.state.plotWidth / 2 + 1, y);
            EXPECT_NEAR(p.r, 128, 2) << dpi << " " << k;
            EXPECT_NEAR(p.g, 128, 2);
            EXPECT_EQ(p.b, 0);
        }
        // 49 ticks along the bottom, every PW/48.
        const int bottom = c.state.top + c.state.plotHeight;
        int ticks = 0;
        // 48 intervals need 49 ticks. At 96 dpi they are 360 / 48 = 7.5 columns apart, at 30, 37,
        // 45 and so on. The last one stands at left + plotWidth, which the right margin keeps
        // inside the image.
        for (int j = 0; j <= 48; ++j) {
            const int x = int(c.state.left + j * c.state.plotWidth / 48.0);
            ticks += At(c.image, x, bottom).r > 0;
        }
        EXPECT_EQ(ticks, 49) << dpi;
        // Nothing between two ticks on that row.
        EXPECT_EQ(At(c.image, int(c.state.left + 0.5 * c.state.plotWidth / 48.0) + 1, bottom).r, 0);
    }
}

TEST(ScopeLabels, ScaleLabelsAreDrawnInTheirBoxes) {
    Canvas c(kScopeRgb);
    ASSERT_TRUE(CreateHistogramImageRGB(c.image, c.state, nullptr));
    const int f = ScopeFontHeight(c.state);
    // Labels have green without red while grid lines have both, so only label pixels count.
    // Negative starts are raised to 0, but the ends are not limited and must lie inside the image.
    const auto inkIn = [&](int x0, int y0, int x1, int y1) {
        int ink = 0;
        for (int y = std::max(0, y0); y < y1; ++y)
            for (int x = std::max(0, x0); x < x1; ++x) {
                const Px p = At(c.image, x, y);
                ink += p.g > 0 && p.r == 0;
            }
        return ink;
    };
    // "0" at the left of the top margin, "100" at its right.
    EXPECT_GT(inkIn(c.state.left, 0, c.state.left + 2 * f, c.state.top), 0);
    EXPECT_GT(inkIn(c.state.left + c.state.plotWidth - 3 * f, 0, c.state.left + c.state.plotWidth,
                    c.state.top),
              0);
    Canvas w(kScopeWave);
    ASSERT_TRUE(CreateHistogramImageWave(w.image, w.state, nullptr));
    int ink = 0;
    // f comes from the other canvas, which has the same size and dpi. The search ends half a font
    // height before the plot, so it sees only the left margin.
    for (int y = 0; y < w.image.Height(); ++y)
        for (int x = 0; x < w.state.left - f / 2; ++x)
            ink += At(w.image, x, y).b > 0 && At(w.image, x, y).r == 0;
    EXPECT_GT(ink, 0);
}

TEST(ScopeBuilders, WrongShapesAndEmptyCanvasesDrawNoData) {
    Canvas c(kScopeParade);
    const CScopeImage shortParade(128, 100);
    EXPECT_FALSE(CreateHistogramImageParade(c.image, c.state, &shortParade));
    const CScopeImage shortWave(64, 255);
    EXPECT_FALSE(CreateHistogramImageWave(c.image, c.state, &shortWave));
    const CScopeImage shortRgb(256, 1);
    EXPECT_FALSE(CreateHistogramImageRGB(c.image, c.state, &shortRgb));
    // Data for another kind is not drawn.
    const CScopeImage parade = UniformParade(16, 100, 100, 100);
    // The parade data is well formed, so this refusal comes from the kind alone.
    c.state.kind = kScopeWave;
    EXPECT_FALSE(CreateHistogramImageParade(c.image, c.state, &parade));
    EXPECT_EQ(At(c.image, c.state.left + 5, QuietRow(c)).r, 0);
    // The empty scope is still there: black with the grid.
    EXPECT_EQ(At(c.image, 0, c.image.Height() - 1).a, 255);

    CBufferedImage none;
    const CScopeImage wave = UniformWave(4, 1, 1, 1, 1);
    ScopeDrawState s;
    // An image without a bitmap gives false even for null data, which a real canvas accepts.
    EXPECT_FALSE(CreateHistogramImageWave(none, s, &wave));
    EXPECT_FALSE(CreateHistogramImageRGB(none, s, nullptr));
    EXPECT_FALSE(CreateHistogramImageVectorscope(none, s, nullptr));

    VectorscopeDensity density;
    // Densities need two more rows than columns, so a square is refused.
    const CScopeImage notSquare(8, 8);
    EXPECT_FALSE(ToneMapDensities(notSquare, density));
    const CScopeImage zero(0, 0);
    EXPECT_FALSE(ToneMapDensities(zero, density));
}

TEST(ScopeVector, ToneMapOfDensities) {
    const int d = 4;
    // Rows 1 to 4 hold the 16 densities. The 1000 in row 0 would distort the mean and deviation if
    // it were counted.
    CScopeImage data(d, d + 2);
    std::memset(data.Bytes(), 0, std::size_t(d) * (d + 2) * 4);
    data.AddToCell(0, 1, 10.0f); // lowest Cr row
    data.AddToCell(1, 2, 0.5f);  // below 1: transparent
    data.AddToCell(2, 3, std::numeric_limits<float>::quiet_NaN());
    data.AddToCell(3, 0, 1000.0f); // row 0 is not used
    VectorscopeDensity density;
    ASSERT_TRUE(ToneMapDensities(data, density));
    ASSERT_EQ(density.size, d);
    // μ, σ over the 16 used densities (NaN counted as 0).
    const double mu = 10.5 / 16;
    const double sigma = std::sqrt((100 + 0.25) / 16 - mu * mu);
    // μ is 0.656 and σ 2.416, together 3.072. 10 * 240 / 3.072 = 781 is limited to 240 and gives
    // grey 255; alpha reaches 220 + 35 = 255 in the same way, so the pixel is opaque white.
    const auto grey = std::uint32_t(std::min(240.0, 10 * 240 / (mu + sigma)) + 15);
    const auto alpha = std::uint32_t(std::min(220.0, 10 * 220 / (mu + sigma)) + 35);
    // Row 1 is the picture's bottom row.
    EXPECT_EQ(density.pixels[3 * d + 0], (alpha << 24) | (grey << 16) | (grey << 8) | grey);
    for (std::size_t i = 0; i < density.pixels.size(); ++i)
        if (i != 3 * d) {
            EXPECT_EQ(density.pixels[i], 0u) << i;
        }

    // d = 1 works.
    CScopeImage one(1, 3);
    std::memset(one.Bytes(), 0, 12);
    // A single density has mean 5 and deviation 0, so the divisor is 5 and not zero.
    one.AddToCell(0, 1, 5.0f);
    ASSERT_TRUE(ToneMapDensities(one, density));
    EXPECT_EQ(density.pixels.size(), 1u);
    EXPECT_NE(density.pixels[0], 0u);
}

TEST(ScopeVector, GreyModeFillsOnlyTheTargetRectangle) {
    Canvas c(kScopeVector);
    c.state.toggles[kScopeVector] = {false, false, false, false};
    VectorscopeDensity density;
    density.size = 8;
    density.pixels.assign(64, 0xC0808080u);
    ASSERT_TRUE(CreateHistogramImageVectorscope(c.image, c.state, &density));
    const ScopeRect r = VectorscopeTargetRect(400, 300);
    // Outside the rectangle the canvas stays transparent, unlike the opaque background of the
    // parade and wave scopes.
    EXPECT_EQ(At(c.image, r.left - 2, 150).a, 0);
    EXPECT_EQ(At(c.image, 200, r.top - 2).a, 0);
    const Px inside = At(c.image, 200, 150);
    EXPECT_NEAR(inside.a, 0xC0, 2);
    // Green keeps its 0x80. Another multiplication by the alpha 0xC0 would lower it to about 96.
    EXPECT_NEAR(inside.g, 0x80, 2);
}

TEST(ScopeVector, ColourModeBlendsThePlaneByDensity) {
    Canvas c(kScopeVector);
    c.state.toggles[kScopeVector] = {false, true, false, false};
    VectorscopeDensity density;
    density.size = 8;
    // The colour bytes are zero, so the hues checked below can come only from the colour plane.
    density.pixels.assign(64, 0x64000000u); // alpha 100 everywhere
    ASSERT_TRUE(CreateHistogramImageVectorscope(c.image, c.state, &density));
    const ScopeRect r = VectorscopeTargetRect(400, 300);
    // Bottom-left of the plane: Cb and Cr low → green; top-right: Cb and Cr high → magenta.
    const Px low = At(c.image, r.left + 10, r.bottom - 10);
    const Px high = At(c.image, r.right - 10, r.top + 10);
    EXPECT_GT(low.g, low.r);
    EXPECT_GT(low.g, low.b);
    EXPECT_GT(high.r, high.g);
    EXPECT_GT(high.b, high.g);
    // The density's alpha of 100 sets the strength of the blend and does not become the alpha of
    // the canvas.
    EXPECT_EQ(low.a, 255);
}

TEST(ScopeVector, GraticulesAreDrawnInTheirColours) {
    Canvas c(kScopeVector);
    // The fourth flag turns the graticule on. With a null density there is no trace that could
    // supply the pixels tested here.
    c.state.toggles[kScopeVector] = {false, false, false, true};
    c.state.graticuleStyle = kGraticuleClassic;
    ASSERT_TRUE(CreateHistogramImageVectorscope(c.image, c.state, nullptr));
    const double r = GetScopeRadius(400, 300);
    // The circle's rightmost point on the horizontal axis.
    const Px edge = At(c.image, int(200 + r) - 1, 150);
    EXPECT_GT(edge.r, edge.b);
    EXPECT_GT(edge.a, 0);

    // Hue vectors: along the red vector the alpha grows away from the centre.
    c.state.graticuleStyle = 0;
    c.state.toggles[kScopeVector] = {false, true, false, true};
    ASSERT_TRUE(CreateHistogramImageVectorscope(c.image, c.state, nullptr));
    const double D = r * 0.8393814150040599;
    const ScopeTarget& red = ScopeTargets()[0];
    // t runs from the centre at 0 to the red target at 1. At 0.95 the column is 200 - 0.95 *
    // 0.228407 * 113.3 = 175.4, so pixel 175. The targets' y already counts downward and needs no
    // change of sign.
    const auto onVector = [&](double t) {
        return At(c.image, int(std::lround(200 + t * red.x * D)),
                  int(std::lround(150 + t * red.y * D)));
    };
    EXPECT_GT(onVector(0.95).r, onVector(0.5).r);
    EXPECT_GT(onVector(0.95).r, 100);
    EXPECT_EQ(onVector(0.95).g, 0);
}
