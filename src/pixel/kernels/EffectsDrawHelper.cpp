/*
 * Adjusts the colours of 32-bit images, blue first and alpha last, from a source view into a
 * target view. Curve adjustments compute a 256-entry table with the opacity already folded in, so
 * one table pass finishes them. The others first write the full-strength result to the target,
 * several of them through a grey image that is then changed in place, and finally blend the source
 * back in by opacity. That blend reads the source after the target was written, so below full
 * opacity the two must be separate buffers. The row work takes its threading from the caller's
 * switch.
 */
#include "pixel/kernels/EffectsDrawHelper.h"

#include <algorithm>
#include <cmath>

#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/StripeRows.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/Log.h"

namespace qc::pixel {

using kernels::CurveByte;
using kernels::FoldOpacity;
using kernels::RunRows;

namespace {

// MixBack reads this 8-bit opacity, while ApplyCurve reads the 16-bit one below. A caller has to
// set the field that belongs to the adjustment it uses.
int32_t Opacity8(const EffectKernelParams& p) {
    return std::clamp(p.opacity8, 0, 255);
}
int32_t Opacity16(const EffectKernelParams& p) {
    return std::clamp(p.opacity16, 0, 65536);
}

// Blends the source into the finished target, which is both second input and output. The weights
// add up to 255: an opacity of 64 gives the source 191 and the target 64. At 255 the target
// already holds the result, so it returns 0 at once; otherwise the blend's own status is returned.
template <class Mix> int32_t MixBack(const EffectKernelParams& p, Mix mix) {
    const int32_t a8 = Opacity8(p);
    if (a8 == 255)
        return 0;
    const KernelView &s = p.source, &t = p.target;
    return mix(s.lowestRow, s.pitch, uint8_t(255 - a8), t.lowestRow, t.pitch, uint8_t(a8),
               t.lowestRow, t.pitch, ipp::Size{s.workWidth, s.workHeight});
}

// A table kernel: the curve folded with the opacity, applied source to target.
template <class Curve>
void ApplyCurve(const int* threadsSwitch, EffectKernelParams& p, Curve curve) {
    uint8_t table[256];
    const int32_t a16 = Opacity16(p);
    // The index i is also the unchanged colour, so mixing the curve's value with i here applies
    // the opacity for each pixel of that colour, and no MixBack has to follow.
    for (int32_t i = 0; i < 256; ++i)
        table[i] = FoldOpacity(CurveByte(curve(i)), i, a16);
    CEffectsDrawHelper::ApplyChannelTable(threadsSwitch, p.source.width, p.source.height,
                                          p.target.data, p.target.stride, p.source.data,
                                          p.source.stride, table);
}

bool ValidGreyMode(int32_t mode) {
    return mode >= 0 && mode <= 2;
}

// A row operation run in place on the target over the source's size.
template <class RowOp> void RunOnTarget(const int* threadsSwitch, EffectKernelParams& p, RowOp op) {
    // The target serves as both input and output, but the size comes from the source, so the
    // target must be at least as large.
    RunRows(CEffectsDrawHelper::DefaultStripeOptions(threadsSwitch), p.source.width,
            p.source.height, p.target.data, p.target.stride, p.target.data, p.target.stride, op);
}

} // namespace

StripeOptions CEffectsDrawHelper::DefaultStripeOptions(const int* threadsSwitch) {
    StripeOptions options;
    // A null switch counts as off, like a zero. The value is read on each call, so a change takes
    // effect with the next adjustment.
    options.threadCount = threadsSwitch && *threadsSwitch ? -1 : 0;
    options.userValue = 0;
    options.minRows = 0;
    options.rowAlignment = 1;
    return options;
}

// Differs from OpacityMix4 just in the IPP blend handed to MixBack.
int32_t CEffectsDrawHelper::OpacityMix(const EffectKernelParams& params) {
    return MixBack(params, &ipp::AlphaCompPlusAC4);
}

int32_t CEffectsDrawHelper::OpacityMix4(const EffectKernelParams& params) {
    return MixBack(params, &ipp::AlphaCompPlusC4);
}

void CEffectsDrawHelper::LogBufferAllocationFail(const char* kernelName) {
    log::Write(log::Error, __FILE__, __LINE__, kernelName, "Buffer allocation fail");
}

void CEffectsDrawHelper::ApplyChannelTable(const int* threadsSwitch, int32_t width, int32_t height,
                                           uint8_t* target, int32_t targetStride,
                                           const uint8_t* source, int32_t sourceStride,
                                           const uint8_t* table) {
    ApplyChannelTables(threadsSwitch, width, height, target, targetStride, source, sourceStride,
                       table, table, table);
}

void CEffectsDrawHelper::ApplyChannelTables(const int* threadsSwitch, int32_t width, int32_t height,
                                            uint8_t* target, int32_t targetStride,
                                            const uint8_t* source, int32_t sourceStride,
                                            const uint8_t* red, const uint8_t* green,
                                            const uint8_t* blue) {
    // A missing table leaves the target unwritten.
    if (!red || !green || !blue)
        return;
    // The order follows the bytes in memory, blue first. Alpha goes through the context's
    // identityBytes, so the colour curves do not reach it.
    const uint8_t* tables[4] = {blue, green, red, GetPixelEngineContext()->identityBytes};
    RunRows(DefaultStripeOptions(threadsSwitch), width, height, target, targetStride, source,
            sourceStride, [&tables](const uint8_t* s, uint8_t* t, int32_t w) {
                ipp::LookUpPaletteC4(s, w * 4, t, w * 4, {w, 1}, tables);
            });
}

// Writes the grey of each pixel to its three colour bytes and keeps alpha, at full strength;
// callers apply the opacity afterwards. A mode outside 0 to 2 leaves the target untouched.
void CEffectsDrawHelper::MakeGrayscale(const int* threadsSwitch, EffectKernelParams& params,
                                       int32_t mode) {
    if (!ValidGreyMode(mode))
        return;
    kernels::RunKernelRows(DefaultStripeOptions(threadsSwitch), params,
                           [mode](const uint8_t* s, uint8_t* t, int32_t w) {
                               for (int32_t x = 0; x < w; ++x, s += 4, t += 4) {
                                   // Mode 0 averages the colours, mode 1 takes the middle of the
                                   // smallest and largest, and mode 2 weighs them by 19, 183 and
                                   // 54, which add up to 256 so that white stays 255. Blue 10,
                                   // green 20, red 60 give 30, 35 and 27.
                                   const int32_t b = s[0], g = s[1], r = s[2];
                                   int32_t grey;
                                   if (mode == 0)
                                       grey = (b + g + r) / 3;
                                   else if (mode == 1)
                                       grey = (std::min({b, g, r}) + std::max({b, g, r})) >> 1;
                                   else
                                       grey = (19 * b + 183 * g + 54 * r) >> 8;
                                   const uint8_t a = s[3];
                                   t[0] = t[1] = t[2] = static_cast<uint8_t>(grey);
                                   t[3] = a;
                               }
                           });
}

void CEffectsDrawHelper::AdjustBrightnessContrastGamma(const int* threadsSwitch,
                                                       EffectKernelParams& params,
                                                       double brightness, double contrast,
                                                       double gamma) {
    // The steps run on doubles and are not cut to bytes in between. With brightness 100 and
    // contrast -50, input 255 becomes 355 and then 241.25, whereas cutting it to 255 first would
    // give 191.25.
    double v[256];
    for (int32_t i = 0; i < 256; ++i)
        v[i] = brightness == 0 ? i : i + std::clamp(brightness, -255.0, 255.0);
    if (contrast != 0) {
        const double s = std::clamp(contrast, -100.0, 100.0) / 100.0;
        // Contrast scales the distance from the middle, 127.5: -100 gives factor 0 and a flat
        // grey, -50 gives 0.5, and 50 gives the square root of 255, about 16.
        const double factor = contrast <= 0 ? s + 1 : std::pow(255.0, s);
        for (double& x : v)
            x = (x - 127.5) * factor + 127.5;
    }
    if (gamma != 0) {
        if (gamma <= -100) {
            for (double& x : v)
                x = 0;
        } else {
            const double s = std::min(gamma, 100.0) / 100.0;
            // Negative gamma darkens and positive gamma brightens: -50 gives the exponent 2, which
            // takes 127.5 to 63.75. The lower bound of 0.01 limits the exponent to 100; at -99.5
            // it would otherwise be 200, and 255 to that power overflows a double.
            const double p = gamma <= 0 ? 1 / std::max(0.01, s + 1) : 1 / std::pow(255.0, s);
            // Scales the power curve so that 255 stays 255.
            const double k = 255 / std::pow(255.0, p);
            for (double& x : v)
                x = k * std::pow(x, p);
        }
    }
    ApplyCurve(threadsSwitch, params, [&v](int32_t i) { return v[i]; });
}

void CEffectsDrawHelper::AdjustPosterize(const int* threadsSwitch, EffectKernelParams& params,
                                         double levels) {
    // k is the number of steps between levels. Four levels give k = 3 and the outputs 0, 85, 170
    // and 255; input 100 rounds to step 1 and becomes 85.
    const double k = std::clamp(levels, 2.0, 255.0) - 1;
    ApplyCurve(threadsSwitch, params, [k](int32_t i) {
        double q = std::trunc(i * (k / 255) + 0.5);
        if (!(q >= 0))
            q = 0;
        return std::trunc(q * 255 / k);
    });
}

void CEffectsDrawHelper::AdjustSolarize(const int* threadsSwitch, EffectKernelParams& params,
                                        int32_t mode, double level) {
    // The self-comparison fails for NaN, which then counts as level 0.
    const double c = level == level ? std::clamp(level, 0.0, 255.0) : 0.0;
    ApplyCurve(threadsSwitch, params, [mode, c](int32_t i) -> double {
        // Input 0 is set apart because the formula divides by i. With c = 128, input 100 gives 28
        // × 255 / 100, rounded to 71. In the other modes inputs above c are inverted, so 200
        // becomes 55.
        if (mode == 0)
            return i == 0 ? 255 : std::round((c - i) * 255 / i);
        return i <= c ? i : 255 - i;
    });
}

void CEffectsDrawHelper::AdjustParabolize(const int* threadsSwitch, EffectKernelParams& params,
                                          int32_t mode) {
    ApplyCurve(threadsSwitch, params, [mode](int32_t i) {
        // u runs from 1 at input 0 to -1 at input 255, so its square gives a valley: mode 0 is
        // bright at both ends and dark in the middle, and other modes turn that upside down.
        const double u = 1 - i / 127.5;
        return mode == 0 ? std::trunc(u * 255 * u) : std::trunc(255 - u * 255 * u);
    });
}

void CEffectsDrawHelper::AdjustInverse(const int* threadsSwitch, EffectKernelParams& params,
                                       int32_t level) {
    // Mirrors the value around level, which itself stays put: with level 127, input 100 becomes
    // 154. Results outside a byte are left to CurveByte.
    ApplyCurve(threadsSwitch, params, [level](int32_t i) { return 2.0 * level - i; });
}

void CEffectsDrawHelper::AdjustEqualize(const int* threadsSwitch, EffectKernelParams& params) {
    // Darkens below the middle and brightens above it: 64 becomes 32. From 181 up the square
    // passes 255, and the range is left to CurveByte.
    ApplyCurve(threadsSwitch, params, [](int32_t i) { return std::trunc(i * i / 127.5); });
}

void CEffectsDrawHelper::AdjustBlackAndWhite(const int* threadsSwitch, EffectKernelParams& params,
                                             int32_t level, int32_t greyMode) {
    // The grey image must be in the target first, because the table below reads the target. With
    // all three colours equal, each pixel comes out black or white.
    MakeGrayscale(threadsSwitch, params, greyMode);
    uint8_t table[256];
    // The comparison is strict: with level 127, input 127 turns black and 128 white.
    for (int32_t i = 0; i < 256; ++i)
        table[i] = i > level ? 255 : 0;
    ApplyChannelTable(threadsSwitch, params.source.width, params.source.height, params.target.data,
                      params.target.stride, params.target.data, params.target.stride, table);
    OpacityMix(params);
}

void CEffectsDrawHelper::AdjustGrayscale(const int* threadsSwitch, EffectKernelParams& params,
                                         int32_t greyMode) {
    MakeGrayscale(threadsSwitch, params, greyMode);
    OpacityMix(params);
}

void CEffectsDrawHelper::AdjustSepia(const int* threadsSwitch, EffectKernelParams& params,
                                     int32_t greyMode, double level) {
    MakeGrayscale(threadsSwitch, params, greyMode);
    if (level > 0) {
        // Tints the grey towards red and yellow: level 20 turns grey 100 into blue 100, green 120
        // and red 140. Alpha gets 0 added, and a level of 0 or less leaves plain grey.
        const uint8_t add[4] = {0, uint8_t(CurveByte(std::round(level))),
                                uint8_t(CurveByte(std::round(2 * level))), 0};
        RunOnTarget(threadsSwitch, params, [&add](const uint8_t*, uint8_t* t, int32_t w) {
            ipp::AddConstC4(t, w * 4, add, t, w * 4, {w, 1});
        });
    }
    OpacityMix(params);
}

void CEffectsDrawHelper::AdjustThreshold(const int* threadsSwitch, EffectKernelParams& params,
                                         int32_t mode, int32_t greyMode,
                                         const ThresholdLevels& levels) {
    if (mode < 0 || mode > 5)
        return;
    // Red, green, blue, alpha ints to bytes in pixel order.
    auto bytes = [](const int32_t(&rgba)[4], uint8_t(&out)[4]) {
        // The casts keep the low byte without clamping, so 300 would become 44; callers must pass
        // levels from 0 to 255.
        out[0] = uint8_t(rgba[2]);
        out[1] = uint8_t(rgba[1]);
        out[2] = uint8_t(rgba[0]);
        out[3] = uint8_t(rgba[3]);
    };
    uint8_t levelGT[4], valueGT[4], levelLT[4], valueLT[4];
    bytes(levels.levelGT, levelGT);
    bytes(levels.valueGT, valueGT);
    bytes(levels.levelLT, levelLT);
    bytes(levels.valueLT, valueLT);
    auto op = [&](const uint8_t* s, uint8_t* t, int32_t w) {
        const int32_t step = w * 4;
        const ipp::Size roi{w, 1};
        switch (mode) {
        case 0:
            // In modes 0 and 1 the second threshold reads the target and so works on the first
            // one's result. In mode 1, with 200 replaced by 50 above and 100 replaced by 0 below,
            // a byte of 220 becomes 50 and then 0.
            ipp::ThresholdGtC4(s, step, t, step, roi, levelGT);
            ipp::ThresholdLtC4(t, step, t, step, roi, levelLT);
            break;
        case 1:
            ipp::ThresholdGtValC4(s, step, t, step, roi, levelGT, valueGT);
            ipp::ThresholdLtValC4(t, step, t, step, roi, levelLT, valueLT);
            break;
        case 2:
            ipp::ThresholdGtC4(s, step, t, step, roi, levelGT);
            break;
        case 3:
            ipp::ThresholdGtValC4(s, step, t, step, roi, levelGT, valueGT);
            break;
        case 4:
            ipp::ThresholdLtC4(s, step, t, step, roi, levelLT);
            break;
        default:
            ipp::ThresholdLtValC4(s, step, t, step, roi, levelLT, valueLT);
            break;
        }
    };
    // A greyMode of -1 thresholds the source's own colours. Otherwise the grey image is made in
    // the target and the same operation runs on it in place.
    if (greyMode == -1) {
        kernels::RunKernelRows(DefaultStripeOptions(threadsSwitch), params, op);
    } else {
        MakeGrayscale(threadsSwitch, params, greyMode);
        RunOnTarget(threadsSwitch, params, op);
    }
    OpacityMix(params);
}

void CEffectsDrawHelper::AdjustNegative(const int* threadsSwitch, EffectKernelParams& params) {
    // Flipping the bits of a byte equals 255 minus it, so 200 becomes 55; the zero in the fourth
    // place keeps alpha.
    static constexpr uint8_t kInvert[4] = {255, 255, 255, 0};
    kernels::RunKernelRows(DefaultStripeOptions(threadsSwitch), params,
                           [](const uint8_t* s, uint8_t* t, int32_t w) {
                               ipp::XorConstC4(s, w * 4, kInvert, t, w * 4, {w, 1});
                           });
    OpacityMix(params);
}

} // namespace qc::pixel
