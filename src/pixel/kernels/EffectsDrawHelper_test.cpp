/*
 * Runs the table, grey, threshold and RGB kernels on small in-memory pictures and compares the
 * target pixels with hand-computed numbers or with a second run by another path. Each test builds
 * an Images object, hands its params to a kernel, and reads the result back through dst or target.
 * The target starts filled with 0x5A5A5A5A, so a pixel still holding that value shows that a
 * kernel wrote nothing. Pixel takes blue, green, red, alpha, whereas kernel arguments and
 * threshold levels go red first, so expected values look reversed. The tests share no pictures,
 * but the last one starts and stops the workers of the process-wide stripe executor.
 */
#include "pixel/kernels/EffectsDrawHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "LogCapture.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/win/Log.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

// A 256-pixel ramp (B = G = R = i, alpha 255 - i): the target row is the kernel's table.
Images Ramp(double opacity = 1.0) {
    Images im(256, 1, opacity);
    for (int i = 0; i < 256; ++i)
        im.src(i, 0) = Pixel(i, i, i, 255 - i);
    return im;
}

using TableKernel = std::function<void(const int*, EffectKernelParams&)>;

// Recovers a kernel's lookup table by running it unstriped on the ramp, where pixel i holds the
// value i, so target pixel i is entry i. This suits only kernels that treat B, G and R alike and
// copy alpha; anything else fails the checks inside the loop.
std::vector<int> TableOf(const TableKernel& kernel, double opacity = 1.0) {
    Images im = Ramp(opacity);
    kernel(&kOff, im.params);
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) {
        const uint32_t p = im.dst(i, 0);
        EXPECT_EQ(B(p), G(p));
        EXPECT_EQ(B(p), R(p));
        // The ramp's alpha 255 - i never equals i, so a kernel that put a colour value into alpha,
        // or the reverse, cannot pass unnoticed.
        EXPECT_EQ(A(p), 255 - i) << "alpha is copied";
        table[i] = B(p);
    }
    return table;
}

// Each case gives a few points of the full-opacity curve, and the same kernel is run again at
// opacity 0, where the table must be the identity.
TEST(TableKernels, CurvesAtFullOpacityAndTheSourceAtNone) {
    using H = CEffectsDrawHelper;
    // Several points pin down rounding and clamping. Inverse 128 fits 256 - i cut to 255: 0 gives
    // 255, 128 stays, 255 gives 1. Parabolize 1 fits 255 - 255 ((i - 127.5) / 127.5)^2 truncated:
    // 64 gives 191.75, hence 191, and 128 gives 254.996, hence 254 and not 255.
    const struct {
        const char* name;
        TableKernel kernel;
        std::vector<std::pair<int, int>> points; // (i, table[i]) at full opacity
    } cases[] = {
        {"BCG identity",
         [](auto s, auto& p) { H::AdjustBrightnessContrastGamma(s, p, 0, 0, 0); },
         {{0, 0}, {77, 77}, {255, 255}}},
        {"brightness 255 gamma -99",
         [](auto s, auto& p) { H::AdjustBrightnessContrastGamma(s, p, 255, 0, -99); },
         {{0, 255}, {128, 255}, {255, 255}}},
        {"gamma -100",
         [](auto s, auto& p) { H::AdjustBrightnessContrastGamma(s, p, 0, 0, -100); },
         {{0, 0}, {200, 0}, {255, 0}}},
        {"posterize 2",
         [](auto s, auto& p) { H::AdjustPosterize(s, p, 2); },
         {{0, 0}, {127, 0}, {128, 255}, {255, 255}}},
        {"solarize 0 at 255",
         [](auto s, auto& p) { H::AdjustSolarize(s, p, 0, 255); },
         {{0, 255}, {1, 255}, {128, 253}, {255, 0}}},
        {"solarize 1 at 100",
         [](auto s, auto& p) { H::AdjustSolarize(s, p, 1, 100); },
         {{100, 100}, {101, 154}}},
        {"inverse 128",
         [](auto s, auto& p) { H::AdjustInverse(s, p, 128); },
         {{0, 255}, {128, 128}, {255, 1}}},
        {"equalize",
         [](auto s, auto& p) { H::AdjustEqualize(s, p); },
         {{0, 0}, {100, 78}, {255, 255}}},
        {"parabolize 0",
         [](auto s, auto& p) { H::AdjustParabolize(s, p, 0); },
         {{0, 255}, {128, 0}, {255, 255}}},
        {"parabolize 1",
         [](auto s, auto& p) { H::AdjustParabolize(s, p, 1); },
         {{0, 0}, {128, 254}, {64, 191}}},
        // NaN gives 0 and a value above 255, however large, gives 255.
        {"NaN brightness",
         [](auto s, auto& p) {
             H::AdjustBrightnessContrastGamma(s, p, std::numeric_limits<double>::quiet_NaN(), 0, 0);
         },
         {{0, 0}, {255, 0}}},
        {"huge contrast",
         [](auto s, auto& p) { H::AdjustBrightnessContrastGamma(s, p, 0, 1e300, 0); },
         {{0, 0}, {127, 0}, {128, 255}}},
    };
    for (const auto& c : cases) {
        const auto full = TableOf(c.kernel);
        for (auto [i, v] : c.points)
            EXPECT_EQ(full[i], v) << c.name << " at " << i;
        // These kernels fold the opacity into the table, so a fresh run at opacity 0 checks the
        // folding itself: whatever the curve does, entry i must come back as i, with no rounding
        // loss.
        const auto none = TableOf(c.kernel, 0.0);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(none[i], i) << c.name << ": opacity 0 copies the source";
    }
    // Gamma -100 leaves (65536 - A16) i >> 16 at a partial opacity.
    Images probe(1, 1, 0.3);
    // Read from a probe picture so that the expectation uses the fixture's own 16-bit rounding of
    // 0.3. Gamma -100 turns every value into 0, which leaves only the source's share: with an A16
    // of 32768, for example, 200 would become 100.
    const int a16 = probe.params.opacity16;
    const auto folded = TableOf(
        [](auto s, auto& p) {
            CEffectsDrawHelper::AdjustBrightnessContrastGamma(s, p, 0, 0, -100);
        },
        0.3);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(folded[i], ((65536 - a16) * i) >> 16);
}

TEST(GreyKernels, FollowTheirFormulasOnARamp) {
    for (int mode = 0; mode < 3; ++mode) {
        Images im = BigRamp();
        CEffectsDrawHelper::AdjustSepia(&kOff, im.params, mode, 34.4);
        Images grey = BigRamp();
        CEffectsDrawHelper::MakeGrayscale(&kOff, grey.params, mode);
        Images neg = BigRamp();
        CEffectsDrawHelper::AdjustNegative(&kOff, neg.params);
        // The steps of 5 and 3 check a sample of the 256 x 256 picture and keep the triple run
        // over the grey modes short.
        for (int y = 0; y < 256; y += 5)
            for (int x = 0; x < 256; x += 3) {
                const uint32_t s = im.src(x, y);
                const int b = B(s), g = G(s), r = R(s);
                // Mean, mid-range and weighted grey, all rounded down. For B 10, G 128, R 200 they
                // give 338 / 3 = 112, 210 >> 1 = 105 and 34414 >> 8 = 134. The weights sum to 256,
                // so an already grey pixel keeps its value.
                const int expected[3] = {(b + g + r) / 3,
                                         (std::min({b, g, r}) + std::max({b, g, r})) >> 1,
                                         (19 * b + 183 * g + 54 * r) >> 8};
                const int gv = expected[mode];
                ASSERT_EQ(grey.dst(x, y), Pixel(gv, gv, gv, A(s)));
                // Sepia adds the level to green and twice the level to red, each rounded on its
                // own: 34.4 gives 34, and 68.8 gives 69. Doubling the rounded 34 would give 68 and
                // fail here.
                ASSERT_EQ(im.dst(x, y),
                          Pixel(gv, std::min(gv + 34, 255), std::min(gv + 69, 255), A(s)))
                    << "sepia";
                ASSERT_EQ(neg.dst(x, y), Pixel(255 - b, 255 - g, 255 - r, A(s))) << "negative";
            }
    }
}

TEST(GreyKernels, BlackAndWhiteAndThreshold) {
    Images bw = Ramp();
    // Grey mode 2 leaves the ramp's greys unchanged, so the target shows the comparison alone. It
    // is strict: 128 is not above the level 128 and turns black, while 129 turns white.
    CEffectsDrawHelper::AdjustBlackAndWhite(&kOff, bw.params, 128, 2);
    EXPECT_EQ(B(bw.dst(128, 0)), 0) << "a grey equal to the level becomes 0";
    EXPECT_EQ(B(bw.dst(129, 0)), 255);
    EXPECT_EQ(A(bw.dst(129, 0)), 126);

    // Defaults: grey mode -1, mode 1: above 128 -> 255, below -> 0, 128 stays, alpha untouched.
    Images th = BigRamp();
    CEffectsDrawHelper::AdjustThreshold(&kOff, th.params, 1, -1, ThresholdLevels{});
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t s = th.src(x, y), d = th.dst(x, y);
            auto t = [](int v) { return v > 128 ? 255 : (v < 128 ? 0 : 128); };
            ASSERT_EQ(d, Pixel(t(B(s)), t(G(s)), t(R(s)), A(s)));
        }

    // Every mode on one pixel (red 200, green 128, blue 10, alpha 60), levels per channel.
    ThresholdLevels lv;
    // Every channel of the test pixel lies above its GT level and below its LT level, so both
    // comparisons apply. In mode 0 red 200 is cut to 150, which is below 210 and becomes 210. In
    // mode 1 it becomes 1, then 9. Modes 2 and 3 use the GT group alone, 4 and 5 the LT group
    // alone, which is why 4 and 5 end like 0 and 1.
    const int32_t gtLevel[4] = {150, 100, 5, 50}, gtValue[4] = {1, 2, 3, 4};
    const int32_t ltLevel[4] = {210, 140, 20, 70}, ltValue[4] = {9, 8, 7, 6};
    std::memcpy(lv.levelGT, gtLevel, sizeof gtLevel);
    std::memcpy(lv.valueGT, gtValue, sizeof gtValue);
    std::memcpy(lv.levelLT, ltLevel, sizeof ltLevel);
    std::memcpy(lv.valueLT, ltValue, sizeof ltValue);
    const uint32_t expected[] = {
        Pixel(20, 140, 210, 70), // clamp: above -> GT level, then below -> LT level
        Pixel(7, 8, 9, 6),       // GT values, then LT values on the result
        Pixel(5, 100, 150, 50),  Pixel(3, 2, 1, 4), Pixel(20, 140, 210, 70), Pixel(7, 8, 9, 6),
    };
    for (int mode = 0; mode <= 7; ++mode) {
        Images one(1, 1);
        one.src(0, 0) = Pixel(10, 128, 200, 60);
        CEffectsDrawHelper::AdjustThreshold(&kOff, one.params, mode, -1, lv);
        // Modes 6 and 7 must leave the fill value in place; the condition also keeps the index
        // within the six expected entries.
        EXPECT_EQ(one.dst(0, 0), mode <= 5 ? expected[mode] : 0x5A5A5A5Au) << "mode " << mode;
    }
}

TEST(GreyKernels, UnknownGreyModeWritesNothing) {
    Images im = Ramp();
    // Both calls work on the same picture, so a write by either one, for a mode above or below the
    // valid range, would disturb the fill.
    CEffectsDrawHelper::AdjustGrayscale(&kOff, im.params, 3);
    CEffectsDrawHelper::MakeGrayscale(&kOff, im.params, -1);
    for (uint32_t p : im.target)
        ASSERT_EQ(p, 0x5A5A5A5Au);
}

// The opacity mix mixes B, G, R over the source and keeps the alpha the kernel wrote; zero sizes
// write nothing.
TEST(KernelConventions, OpacityMix) {
    // An opacity of 128 / 255 gives the 8-bit factor 128 and leaves 127 for the source. Green then
    // mixes to (252 x 128 + 3 x 127) / 255 = 127.99, rounded to 128, while red is 255 x 127 / 255
    // = 127.
    Images im(5, 3, 128 / 255.0);
    for (auto& p : im.source)
        p = Pixel(0, 3, 255, 10);
    CEffectsDrawHelper::AdjustNegative(&kOff, im.params);
    // Negative gives (255, 252, 0, 10); mixed with the source at k8 128.
    for (uint32_t p : im.target)
        ASSERT_EQ(p, Pixel(128, 128, 127, 10));
    // The target is overwritten so that the four-channel mix starts from known bytes with an alpha
    // unlike the source's. Alpha becomes (255 x 128 + 10 x 127) / 255 = 132.98, rounded to 133.
    for (auto& p : im.target)
        p = Pixel(0, 0, 0, 255);
    ASSERT_EQ(CEffectsDrawHelper::OpacityMix4(im.params), 0);
    EXPECT_EQ(im.target[0], Pixel(0, 1, 127, 133)) << "alpha mixed too";

    Images empty(4, 4);
    // Replaces the source view by one with a zero size while the target buffer keeps its 16 filled
    // pixels, so any write would show.
    InitSourceImageView(empty.params, empty.params.source.data, -16, 0, 4, 1);
    CEffectsDrawHelper::AdjustNegative(&kOff, empty.params);
    for (uint32_t p : empty.target)
        ASSERT_EQ(p, 0x5A5A5A5Au);

    const StripeOptions on = CEffectsDrawHelper::DefaultStripeOptions(&kOn);
    const StripeOptions off = CEffectsDrawHelper::DefaultStripeOptions(&kOff);
    EXPECT_EQ(on.threadCount, -1);
    EXPECT_EQ(off.threadCount, 0);
    EXPECT_EQ(on.userValue, 0u);
    EXPECT_EQ(on.minRows, 0);
    EXPECT_EQ(on.rowAlignment, 1);
}

TEST(KernelConventions, AllocationFailureLine) {
    // Called before the capture exists, so this line must go nowhere. The order matters: the
    // single entry expected below has to come from the second call.
    CEffectsDrawHelper::LogBufferAllocationFail("CEffectsDrawHelper::AdjustReduceBits");
    qc::test::LogCapture capture;
    CEffectsDrawHelper::LogBufferAllocationFail("CEffectsDrawHelper::AdjustReduceBits");
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].level, log::Error);
    EXPECT_EQ(capture.Entries()[0].function, "CEffectsDrawHelper::AdjustReduceBits");
    EXPECT_EQ(capture.Entries()[0].message, "Buffer allocation fail");
}

double ZeroCurve(void*, int32_t, int32_t) {
    return 0;
}

TEST(RgbKernels, OffsetPathsEqualTheGeneralFormula) {
    // The rows cover offsets of mixed sign, of one sign only, none at all, and the extremes of
    // ±255. The multipliers stay at 1000, a factor of one, so only the offsets act.
    const double offsets[][3] = {{10, 0, -10}, {20, 5, 0}, {-3, -7, 0}, {0, 0, 0}, {255, -255, 1}};
    for (double opacity : {1.0, 0.7}) {
        for (const auto& o : offsets) {
            Images quick = BigRamp(opacity), general = BigRamp(opacity);
            CEffectsDrawHelper::AdjustRGBCorrection(&kOff, quick.params, 1000, o[0], 1000, o[1],
                                                    1000, o[2], nullptr, nullptr);
            // A curve callback (adding nothing) forces the general tables.
            CEffectsDrawHelper::AdjustRGBCorrection(&kOff, general.params, 1000, o[0], 1000, o[1],
                                                    1000, o[2], nullptr, &ZeroCurve);
            ASSERT_EQ(quick.target, general.target) << o[0] << " " << o[1] << " " << o[2];
            // With nothing to add, the picture must survive exactly, at opacity 0.7 too, since
            // mixing a value with itself may not shift it.
            if (o[0] == 0 && o[1] == 0 && o[2] == 0) {
                ASSERT_EQ(quick.target, quick.source);
            }
        }
    }
    Images im = Ramp();
    CEffectsDrawHelper::AdjustRGBCorrection(&kOff, im.params, 1000, 10, 1000, 0, 1000, -10, nullptr,
                                            nullptr);
    // Red 250 + 10 is cut to 255 and blue drops to 240; in the next check blue 5 - 10 is cut to 0.
    // Alpha stays 255 - i.
    EXPECT_EQ(im.dst(250, 0), Pixel(240, 250, 255, 5));
    EXPECT_EQ(im.dst(5, 0), Pixel(0, 5, 15, 250));
}

TEST(RgbKernels, TemperatureTintColorizeTwist) {
    Images t = Ramp();
    CEffectsDrawHelper::AdjustTemperature(&kOff, t.params, 100);
    // Level 100 adds 30 to red and 5 to green and takes 20 from blue. At 250 that makes red 280,
    // cut to 255, while green reaches 255 exactly.
    EXPECT_EQ(t.dst(100, 0), Pixel(80, 105, 130, 155));
    EXPECT_EQ(t.dst(0, 0), Pixel(0, 5, 30, 255)) << "blue -20 truncates toward zero, then clamps";
    EXPECT_EQ(t.dst(250, 0), Pixel(230, 255, 255, 5));

    Images tint = Ramp();
    CEffectsDrawHelper::AdjustTint(&kOff, tint.params, 10000);
    // Products are truncated, not rounded: 200 x 1.109375 = 221.875 gives 221.
    EXPECT_EQ(tint.dst(200, 0), Pixel(221, 189, 228, 55)); // 200 x 1.109375, 0.9453125, 1.140625

    Images grey = BigRamp(), doubled = BigRamp();
    CEffectsDrawHelper::AdjustColorize(&kOff, grey.params, 255, 255, 255);
    CEffectsDrawHelper::AdjustColorize(&kOff, doubled.params, 512, 512, 512);
    for (int y = 0; y < 256; y += 7)
        for (int x = 0; x < 256; x += 5) {
            const uint32_t s = grey.src(x, y);
            // Colorize weighs its grey by 77, 151 and 28, unlike the weighted mode of
            // MakeGrayscale, so the two may not share a formula. With colour 512 a luma of 127
            // gives 254, and 128 gives 257, cut to 255.
            const int luma = (77 * R(s) + 151 * G(s) + 28 * B(s)) >> 8;
            ASSERT_EQ(grey.dst(x, y), Pixel(luma, luma, luma, A(s)));
            const int d = std::min(luma * 512 / 255, 255);
            ASSERT_EQ(doubled.dst(x, y), Pixel(d, d, d, A(s)));
        }

    // The result is a single byte, so 300 comes out as 300 - 256 = 44 instead of being held at
    // 255.
    EXPECT_EQ(CEffectsDrawHelper::ColorizeIntensity(300, 300, 300), 44) << "300 wraps";
    EXPECT_EQ(CEffectsDrawHelper::ColorizeIntensity(128, 128, 128), 128);
    Images white = Ramp();
    CEffectsDrawHelper::AdjustColorizeBlend(&kOff, white.params, 255, 255, 255);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(white.dst(i, 0), Pixel(255, 255, 255, 255 - i));
    // The fraction is 128 here, so each value moves 128 / 255 of the way to the colour: 0 rises by
    // 64.25 to 64, and 255 falls by 63.75 to 191.
    Images half = Ramp();
    CEffectsDrawHelper::AdjustColorizeBlend(&kOff, half.params, 128, 128, 128);
    EXPECT_EQ(B(half.dst(0, 0)), 64);    // round(128 * 128 / 255) = 64
    EXPECT_EQ(B(half.dst(255, 0)), 191); // round(-127 * 128 / 255 + 255)

    const float invert[3][4] = {{-1, 0, 0, 255}, {0, -1, 0, 255}, {0, 0, -1, 255}};
    Images tw = BigRamp();
    CEffectsDrawHelper::AdjustColorTwist(&kOff, tw.params, invert);
    // 255 - c equals c with all eight bits flipped, so the XOR states the expected inversion for
    // three channels at once and leaves the top byte, alpha, alone.
    for (size_t i = 0; i < tw.source.size(); ++i)
        ASSERT_EQ(tw.target[i], tw.source[i] ^ 0x00FFFFFFu);

    uint8_t red[256], green[256], blue[256];
    // Three different tables make a swap of channels visible: at 100 red is 50, green 155 and blue
    // 100 | 1 = 101.
    for (int i = 0; i < 256; ++i)
        red[i] = uint8_t(i / 2), green[i] = uint8_t(255 - i), blue[i] = uint8_t(i | 1);
    Images tables = Ramp();
    CEffectsDrawHelper::ApplyChannelTables(&kOff, 256, 1, tables.params.target.data,
                                           tables.params.target.stride, tables.params.source.data,
                                           tables.params.source.stride, red, green, blue);
    EXPECT_EQ(tables.dst(100, 0), Pixel(101, 155, 50, 155));
}

// Every striped kernel gives the bytes of the unstriped one (run under the tsan preset too).
TEST(KernelConventions, StripedEqualsUnstriped) {
    // The workers are started before the first striped run, so that the switch has threads to
    // spread the rows over; the executor is a singleton, hence the stop at the end.
    CStripeExecutor::GetInstance()->StartWorkers(3);
    using H = CEffectsDrawHelper;
    const std::vector<std::function<void(const int*, EffectKernelParams&)>> kernels = {
        [](auto s, auto& p) { H::AdjustBrightnessContrastGamma(s, p, 10, 20, 30); },
        [](auto s, auto& p) { H::AdjustSepia(s, p, 2, 20); },
        [](auto s, auto& p) { H::AdjustThreshold(s, p, 0, 1, ThresholdLevels{}); },
        [](auto s, auto& p) { H::AdjustNegative(s, p); },
        [](auto s, auto& p) { H::AdjustBlackAndWhite(s, p, 100, 0); },
        [](auto s, auto& p) {
            H::AdjustRGBCorrection(s, p, 1000, 10, 1000, 0, 1000, -10, nullptr, nullptr);
        },
        [](auto s, auto& p) {
            H::AdjustRGBCorrection(s, p, 1000, 10, 1000, 5, 1000, 0, nullptr, nullptr);
        },
        [](auto s, auto& p) { H::AdjustColorize(s, p, 100, 200, 300); },
        [](auto s, auto& p) {
            const float m[3][4] = {{0.5f, 0.2f, 0.1f, 3}, {0, 1, 0, 0}, {0.3f, 0.3f, 0.3f, -4}};
            H::AdjustColorTwist(s, p, m);
        },
    };
    std::mt19937 rng(9);
    for (size_t k = 0; k < kernels.size(); ++k) {
        // 211 rows are a prime number and cannot be split into equal stripes of several rows,
        // which exercises uneven stripe ends. The opacity of 0.6 brings the mixing with the source
        // into the comparison.
        Images one(97, 211, 0.6), many(97, 211, 0.6);
        // Both pictures receive the same random pixels, and the fixed seed repeats them on every
        // run, so a difference in the targets can come only from striping.
        for (size_t i = 0; i < one.source.size(); ++i)
            one.source[i] = many.source[i] = rng();
        kernels[k](&kOff, one.params);
        kernels[k](&kOn, many.params);
        ASSERT_EQ(one.target, many.target) << "kernel " << k;
    }
    CStripeExecutor::GetInstance()->StopWorkers();
}

} // namespace
} // namespace qc::pixel
