/*
 * Checks the analyser from refused settings to drawn pixels, mostly with synthetic PCM whose
 * spectrum is known in advance. Most tests build an analyser, bring it to a drawable state through
 * Ready and compare the band values after Process. Plain magnitudes are used there, so expected
 * results follow directly from the sample amplitudes. The last two tests look at the renderers:
 * one draws without an analyser, the other swaps renderer types.
 */
#include "objects/spectrum/GradientBands.h"
#include "objects/spectrum/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <typeinfo>
#include <vector>

namespace FFTVisualizeNS {
namespace {

// n frames of c channels, every channel the same sine of `hz` at amplitude a.
std::vector<std::int16_t> Sine(int n, int c, double hz, double rate, double a = 12000) {
    std::vector<std::int16_t> s;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < c; ++k)
            s.push_back(
                std::int16_t(std::lround(a * std::sin(2 * std::numbers::pi * hz * i / rate))));
    return s;
}

// Selects plain magnitude, where silence gives 0 and full scale is 3500. The scale is read back
// from the renderer because SetMagnitudeMode would otherwise replace it.
SpectrumAnalyzer& Ready(SpectrumAnalyzer& a, int bands, int channels = 1) {
    a.SelectChannel(true, 0, channels);
    EXPECT_NE(a.SetSize(64, 48), nullptr);
    EXPECT_TRUE(a.SetBandCount(bands));
    a.SetMagnitudeScale(3, false);
    a.SetMagnitudeMode(3, a.GetRenderer()->GetScale());
    EXPECT_TRUE(a.IsReady());
    return a;
}

TEST(SpectrumAnalyzer, FftSizesOutsideTheRangeLeaveItNotReady) {
    // 262144 is a power of two but twice the largest size; the others fail the power-of-two test.
    for (int n : {0, 3, 1000, 262144, -8}) {
        SpectrumAnalyzer a(n);
        EXPECT_EQ(a.GetFftSize(), 0) << n;
        a.SetSize(32, 32);
        // Accepted although there is no FFT, since the upper limit applies only when bins exist;
        // the missing transform alone keeps the analyser from being ready.
        a.SetBandCount(4);
        EXPECT_FALSE(a.IsReady()) << n;
        const std::vector<std::int16_t> pcm(4096);
        EXPECT_FALSE(a.Process(pcm.data(), 2048));
    }
    // 1024 points need order 10.
    SpectrumAnalyzer wrongOrder(1024, 9);
    EXPECT_EQ(wrongOrder.GetFftSize(), 0);
    SpectrumAnalyzer largest(131072);
    EXPECT_EQ(largest.GetFftSize(), 131072);
}

TEST(SpectrumAnalyzer, BandCountsOutsideTheBinsAreRefused) {
    SpectrumAnalyzer a(64);
    EXPECT_FALSE(a.SetBandCount(0));
    // 64 points give 32 bins, so 33 is the first count too many.
    EXPECT_FALSE(a.SetBandCount(33));
    EXPECT_TRUE(a.SetBandCount(32));
    EXPECT_EQ(a.GetBandCount(), 32);
}

TEST(SpectrumAnalyzer, ASineAtBinKLandsInBandKMinusOne) {
    const int n = 256;
    for (int k : {1, 5, 40, 127}) {
        SpectrumAnalyzer a(n);
        Ready(a, n / 2);
        // k whole periods fit into the block, so the energy stays in one bin, and with a band per
        // bin that is index k - 1 because bin 0 is left out. For k = 5 the tone is about 861 Hz.
        const auto pcm = Sine(n, 1, 44100.0 * k / n, 44100);
        ASSERT_TRUE(a.Process(pcm.data(), n));
        const float* v = a.GetValues();
        EXPECT_EQ(std::max_element(v, v + n / 2) - v, k - 1) << k;
    }
}

TEST(SpectrumAnalyzer, MixModeSumsWithSaturation) {
    // Two channels at ±20000 mix to the saturated ±32767 / −32768 (a sum, not an average): the
    // same spectrum as one channel holding those samples.
    const int n = 64;
    std::vector<std::int16_t> stereo(n * 2, 20000), mono(n, 32767);
    for (int i = 0; i < n; i += 2) {
        stereo[2 * i] = stereo[2 * i + 1] = -20000;
        mono[i] = -32768;
    }
    SpectrumAnalyzer mixed(n), single(n);
    Ready(mixed, 32, 2);
    Ready(single, 32, 1);
    ASSERT_TRUE(mixed.Process(stereo.data(), n));
    ASSERT_TRUE(single.Process(mono.data(), n));
    for (int b = 0; b < 32; ++b)
        EXPECT_FLOAT_EQ(mixed.GetValues()[b], single.GetValues()[b]) << b;
    // Samples that alternate in sign fall into bin N/2, the last band, with a magnitude near
    // 32767; averaging the channels would give only 20000.
    EXPECT_GT(mixed.GetValues()[31], 30000.0f);
}

TEST(SpectrumAnalyzer, MaximumFrequencyScalesTheLinearBands) {
    const int n = 512;
    const auto pcm = Sine(n, 1, 3000, 44100);
    {
        SpectrumAnalyzer a(n);
        Ready(a, 16);
        a.SetMaxFrequency(88200, false, 0);
        // The ratio is 2, so 16 / 2 - 1 = 7 bands of 32 bins are regular, and band 7 takes the
        // remaining 32.
        EXPECT_EQ(a.GetMaxLinearBands(), 7);
        EXPECT_TRUE(a.GetRestFlag());
        // A fixed pseudo-random sequence puts energy into every band and stays the same from run
        // to run.
        std::vector<std::int16_t> noise(n);
        for (int i = 0; i < n; ++i)
            noise[i] = std::int16_t((i * 7919) % 20001 - 10000);
        ASSERT_TRUE(a.Process(noise.data(), n));
        for (int b = 0; b < 8; ++b)
            EXPECT_GT(a.GetValues()[b], 0.0f) << b;
        for (int b = 8; b < 16; ++b)
            EXPECT_EQ(a.GetValues()[b], 0.0f) << b;
    }
    {
        SpectrumAnalyzer a(n);
        Ready(a, 16);
        a.SetMaxFrequency(22050, false, 0);
        // 16 / 0.5 is more than the bands present, so all 16 are drawn, each 8 bins wide.
        EXPECT_EQ(a.GetMaxLinearBands(), 32);
        EXPECT_FALSE(a.GetRestFlag());
    }
}

TEST(SpectrumAnalyzer, AccelerationBoundsTheSteps) {
    const int n = 128;
    // Nine whole periods at amplitude 30000 give a magnitude near 15000, far beyond one step, so
    // the limit really acts.
    const auto loud = Sine(n, 1, 44100.0 * 9 / n, 44100, 30000);
    const std::vector<std::int16_t> quiet(n, 0);
    SpectrumAnalyzer a(n);
    Ready(a, 16);
    a.AccelerationStep = 0.1f;
    // Needed because the limit is stored: 3500 × 0.1 = 350.
    a.UpdateAccelerationLimit();
    a.SetAccelerationMode(1);
    const float limit = a.GetAccelerationLimit();
    EXPECT_FLOAT_EQ(limit, 350.0f);
    std::vector<float> before(16, 0.0f);
    // Six loud frames climb to 2100 at most and six quiet ones come back down, so both signs of
    // the limit are tried.
    for (int f = 0; f < 12; ++f) {
        ASSERT_TRUE(a.Process((f < 6 ? loud : quiet).data(), n));
        for (int b = 0; b < 16; ++b) {
            EXPECT_LE(std::fabs(a.GetValues()[b] - before[b]), limit * 1.0001f) << f << " " << b;
            before[b] = a.GetValues()[b];
        }
    }
    a.SetAccelerationMode(2);
    // Mode 2 reads the step directly, so no new limit is computed here.
    a.AccelerationStep = 0.4f;
    for (int f = 0; f < 12; ++f) {
        // One quiet frame in three forces frequent reversals while the velocities must stay within
        // -1 to 1.
        ASSERT_TRUE(a.Process((f % 3 ? loud : quiet).data(), n));
        for (int b = 0; b < 16; ++b) {
            EXPECT_GE(a.GetVelocities()[b], -1.0f);
            EXPECT_LE(a.GetVelocities()[b], 1.0f);
        }
    }
}

TEST(SpectrumAnalyzer, ShortBlocksAreSkipped) {
    SpectrumAnalyzer a(256);
    Ready(a, 8);
    // One frame short of the 256 needed.
    const std::vector<std::int16_t> pcm(255, 1000);
    EXPECT_FALSE(a.Process(pcm.data(), pcm.size()));
    EXPECT_FALSE(a.Process(nullptr, 256));
}

TEST(SpectrumAnalyzer, CustomDistributionsAreChecked) {
    SpectrumAnalyzer a(1024);
    Ready(a, 20);
    const double up[] = {800, 6400, 22050}, down[] = {800, 400, 22050};
    const double good[] = {20, 40, 40}, bad[] = {20, 40, 60};
    // The second edge falls back to 400; the next call has rising edges but parts that add up to
    // 120.
    EXPECT_FALSE(a.SetDistribution(3, 0, 0, good, down, 1));
    EXPECT_FALSE(a.SetDistribution(3, 0, 0, bad, up, 1));
    EXPECT_TRUE(a.SetDistribution(3, 0, 0, good, up, 1));
    // 20 % of 20 bands below 800 Hz: four bands.
    int bins = 0;
    for (int b = 0; b < 4; ++b)
        bins += a.GetBandCounts()[b];
    // Comes to 18 bins, shared out as 4, 5, 4 and 5.
    EXPECT_EQ(bins, int(800 / (22050.0 / 512)));
}

TEST(SpectrumAnalyzer, NoAllocationAfterTheFirstFrame) {
    const int n = 1024;
    const auto pcm = Sine(n * 2, 2, 1000, 44100);
    for (int mode : {0, 1, 2}) {
        SpectrumAnalyzer a(n);
        Ready(a, 32, 2);
        // The window and both kinds of weights are turned on so that the optional steps run as
        // well.
        a.SetWindow(4, 0);
        a.SetBinWeighting(3);
        a.SetBandWeighting(4);
        a.SetAccelerationMode(mode);
        ASSERT_TRUE(a.Process(pcm.data(), n * 2));
        // Taken after setup and one frame, so only later growth counts; the counter sees the
        // buffers sized through Allocate.
        const auto after = a.GetAllocations();
        for (int f = 0; f < 100; ++f)
            ASSERT_TRUE(a.Process(pcm.data() + (f % 2) * n * 2, n));
        EXPECT_EQ(a.GetAllocations(), after) << mode;
    }
}

TEST(SpectrumAnalyzer, RendererDrawsNaNAsZeroAndRefusesHugePictures) {
    RenderSimpleBands r;
    // This would need 2^42 bytes.
    EXPECT_EQ(r.Init(1 << 20, 1 << 20, 4, nullptr), nullptr);
    std::uint8_t* image = r.Init(8, 10, 4, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(r.GetStride(), -32);
    r.SetBandCount(2);
    r.SetScale({10.0f, 1.0f});
    // A value of 5 on a scale of 10 lights half of the 10 rows.
    const float values[2] = {std::numeric_limits<float>::quiet_NaN(), 5.0f};
    r.Draw(values);
    // Band 1 (columns 4 .. 7) lit in the 5 bottom rows (the last in memory), band 0 empty.
    for (int row = 0; row < 10; ++row) {
        const std::uint8_t* p = image + row * 32;
        EXPECT_EQ(p[3], 0) << row;
        EXPECT_EQ(p[4 * 4 + 1], row >= 5 ? 140 : 0) << row;
    }
}

TEST(SpectrumAnalyzer, CreateRendererMakesTheTypeAndKeepsThePicture) {
    struct Case {
        int type;
        // A reference, because type_info cannot be copied.
        const std::type_info& made;
    };
    const Case cases[] = {
        {0, typeid(RenderSimpleBands)},         {1, typeid(RenderGradientBands)},
        {2, typeid(RenderGradientDashBands)},   {3, typeid(RenderGradientLines)},
        {4, typeid(RenderGradientLinesBlur)},   {5, typeid(RenderGradientLinesCircle)},
        {6, typeid(RenderGradientCustomBands)}, {7, typeid(RenderSimpleBands)},
        {-1, typeid(RenderSimpleBands)},
    };
    for (const Case& c : cases) {
        SpectrumAnalyzer a(256);
        ASSERT_NE(a.SetSize(32, 16), nullptr);
        a.CreateRenderer(c.type);
        // typeid of a reference to a polymorphic object yields the type actually created, not the
        // base class.
        const RenderBaseClass& made = *a.GetRenderer();
        EXPECT_EQ(typeid(made), c.made) << c.type;
        // The new renderer has its picture of the current size at once.
        EXPECT_EQ(a.GetRenderer()->GetStride(), -32 * 4) << c.type;
        EXPECT_TRUE(a.SetBandCount(4)) << c.type;
    }
    // The blurred lines take their mask from the settings, 4 without any.
    SpectrumAnalyzer a(256);
    a.CreateRenderer(4);
    // The cast on a reference throws if another type was made, which also fails the test.
    EXPECT_EQ(dynamic_cast<RenderGradientLinesBlur&>(*a.GetRenderer()).GetMask(), 4);
    RenderSettings s;
    s.BlurMask = 7;
    a.CreateRenderer(4, &s);
    EXPECT_EQ(dynamic_cast<RenderGradientLinesBlur&>(*a.GetRenderer()).GetMask(), 7);
    // A picture drawn into from outside stays attached across the change of renderer.
    std::vector<std::uint8_t> pixels(32 * 16 * 4);
    // The size is set first because the replacement renderer is set up with it and must match the
    // attached pixels.
    ASSERT_NE(a.SetSize(32, 16), nullptr);
    a.AttachTarget(pixels.data(), 32, 16, 32 * 4);
    a.CreateRenderer(1, &s);
    EXPECT_EQ(a.GetRenderer()->GetExternalImage(), pixels.data());
}

} // namespace
} // namespace FFTVisualizeNS
