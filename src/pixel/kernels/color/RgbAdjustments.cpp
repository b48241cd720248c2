// The RGB channel adjustments of CEffectsDrawHelper: gains, offsets and curves, temperature, tint,
// colorize and the colour twist.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {

using kernels::CurveByte;
using kernels::FoldOpacity;
using kernels::OrZero;
using kernels::TruncToInt64;

namespace {

// Index order of the tables, gains and offsets. Pixels in memory run B, G, R, A, so the kRed table
// serves byte 2 and the kBlue table byte 0.
enum Channel { kRed, kGreen, kBlue };

struct Tables {
    uint8_t t[3][256]; // red, green, blue
};

void ApplyTables(const int* threadsSwitch, EffectKernelParams& p, const Tables& tables) {
    CEffectsDrawHelper::ApplyChannelTables(
        threadsSwitch, p.source.width, p.source.height, p.target.data, p.target.stride,
        p.source.data, p.source.stride, tables.t[kRed], tables.t[kGreen], tables.t[kBlue]);
}

// Folded tables from one curve per channel.
template <class Curve>
void ApplyFoldedCurves(const int* threadsSwitch, EffectKernelParams& p, Curve curve) {
    Tables tables;
    // Opacity is 16.16 fixed point, 65536 being fully opaque. It goes into the table entries
    // together with the input value i, so callers of this helper must not run OpacityMix
    // afterwards, or the opacity would count twice.
    const int32_t a16 = std::clamp(p.opacity16, 0, 65536);
    for (int c = 0; c < 3; ++c)
        for (int32_t i = 0; i < 256; ++i)
            tables.t[c][i] = FoldOpacity(CurveByte(curve(c, i)), i, a16);
    ApplyTables(threadsSwitch, p, tables);
}

// The divisions by 2.55 and 100 and the factor 255 cancel, so the result is about the mean of the
// three levels, cut to a whole number.
uint8_t ColorizeFraction(float red, float green, float blue) {
    const float x = (red + green + blue) / 3.0f / 2.55f / 100.0f * 255.0f;
    // Written as a negated comparison so that NaN also lands here. It keeps the conversion to
    // int32_t below within range as well.
    if (!(std::fabs(x) < 2.0e9f))
        return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(x));
}

} // namespace

namespace kernels {

// Chooses the cheapest way to apply gains, offsets and curves: one constant per channel to add or
// subtract, or three lookup tables. Opacity is folded in on every path, so the caller runs no mix.
// The table paths do not set plan.kind, so a new plan has to start as kTables.
GainOffsetPlan PlanGainsAndOffsets(const double multipliers[3], const double offsets[3],
                                   int32_t opacity16, void* curveContext,
                                   double (*curveCallback)(void*, int32_t, int32_t)) {
    GainOffsetPlan plan;
    const int32_t a16 = std::clamp(opacity16, 0, 65536);
    // Gains are in thousandths and rounded first, so 999.6 still counts as a gain of 1.
    const bool unitGains =
        std::all_of(multipliers, multipliers + 3, [](double m) { return std::round(m) == 1000; });
    if (unitGains && !curveCallback) {
        int64_t e[3];
        int32_t amount[3];
        for (int c = 0; c < 3; ++c) {
            // The offset times opacity in 16.16. An offset of 10 at half opacity (32768) gives
            // 327680, and the shift below makes it 5. The shift rounds down, so -1 at half opacity
            // becomes -1 and not 0, just as the tables further down would give.
            e[c] = TruncToInt64(std::clamp(OrZero(offsets[c]), -255.0, 255.0) * a16);
            amount[c] = static_cast<int32_t>(e[c] >> 16);
        }
        const bool anyNegative = std::any_of(amount, amount + 3, [](int32_t a) { return a < 0; });
        const bool anyPositive = std::any_of(amount, amount + 3, [](int32_t a) { return a > 0; });
        // A single add or subtract can only move all channels the same way. With +5 for red and -5
        // for blue the code falls through to the tables. Three zero amounts count as an add of
        // nothing.
        if (!anyNegative || !anyPositive) {
            plan.kind = anyNegative ? GainOffsetPlan::kSubtract : GainOffsetPlan::kAdd;
            for (int c = 0; c < 3; ++c)
                plan.amount[c] = uint8_t(std::min(std::abs(amount[c]), 255));
            return plan;
        }
        // Adding k in 16.16 before the shift keeps the fraction of the offset in the same rounding
        // as the constant path. The clamp then stops dark and bright values from wrapping round in
        // the byte.
        for (int c = 0; c < 3; ++c)
            for (int32_t k = 0; k < 256; ++k)
                plan.tables[c][k] =
                    uint8_t(std::clamp<int64_t>((e[c] + int64_t(k) * 65536) >> 16, 0, 255));
        return plan;
    }
    for (int c = 0; c < 3; ++c) {
        // Offsets are not limited to -255..255 on this path, only the final table entry is
        // clamped, so a large offset can still balance a gain or a curve.
        const double m = multipliers[c] / 1000;
        for (int32_t i = 0; i < 256; ++i) {
            double f = i * m + offsets[c];
            // Curve 0 is evaluated for every channel and curves 1, 2 and 3 for red, green and
            // blue. Their results are added to the value, they do not replace it. The callback
            // runs here while the tables are built, not once per pixel.
            if (curveCallback)
                f += curveCallback(curveContext, 0, i) + curveCallback(curveContext, c + 1, i);
            // Blends the new value with the input by opacity. With a gain of 1.5, no offset, i =
            // 100 and half opacity, f is 150 and v is 32768 * 150 + 32768 * 100 = 8192000, which
            // the shift turns into 125.
            const int64_t v = TruncToInt64(a16 * f + double(65536 - a16) * i);
            plan.tables[c][i] = uint8_t(std::clamp<int64_t>(v >> 16, 0, 255));
        }
    }
    return plan;
}

} // namespace kernels

void CEffectsDrawHelper::AdjustRGBCorrection(const int* threadsSwitch, EffectKernelParams& params,
                                             double redMultiplier, double redOffset,
                                             double greenMultiplier, double greenOffset,
                                             double blueMultiplier, double blueOffset,
                                             void* curveContext,
                                             ChannelCurveCallback curveCallback) {
    const double multipliers[3] = {redMultiplier, greenMultiplier, blueMultiplier};
    const double offsets[3] = {redOffset, greenOffset, blueOffset};
    const auto plan = kernels::PlanGainsAndOffsets(multipliers, offsets, params.opacity16,
                                                   curveContext, curveCallback);
    if (plan.kind == kernels::GainOffsetPlan::kTables) {
        Tables tables;
        // Both arrays are three tables of 256 bytes in the order red, green, blue. A change to
        // either layout has to be made in both.
        std::memcpy(tables.t, plan.tables, sizeof tables.t);
        ApplyTables(threadsSwitch, params, tables);
        return;
    }
    // The constants are in the byte order of a pixel. The 0 in the last place leaves alpha as it
    // is.
    const uint8_t value[4] = {plan.amount[kBlue], plan.amount[kGreen], plan.amount[kRed], 0};
    const bool add = plan.kind == kernels::GainOffsetPlan::kAdd;
    kernels::RunKernelRows(DefaultStripeOptions(threadsSwitch), params,
                           [&value, add](const uint8_t* s, uint8_t* t, int32_t w) {
                               if (add)
                                   ipp::AddConstC4(s, w * 4, value, t, w * 4, {w, 1});
                               else
                                   ipp::SubConstC4(s, w * 4, value, t, w * 4, {w, 1});
                           });
}

void CEffectsDrawHelper::AdjustTemperature(const int* threadsSwitch, EffectKernelParams& params,
                                           double level) {
    // Only NaN differs from itself, and it is taken as level 0, which leaves the picture
    // unchanged.
    const double t = level == level ? std::clamp(level, -255.0, 255.0) : 0.0;
    // Positive levels warm the picture: at 100 red gains 30, green gains 5 and blue loses 20.
    const double shift[3] = {0.3 * t, 0.05 * t, -0.2 * t};
    ApplyFoldedCurves(threadsSwitch, params,
                      [&shift](int c, int32_t i) { return std::trunc(i + shift[c]); });
}

void CEffectsDrawHelper::AdjustTint(const int* threadsSwitch, EffectKernelParams& params,
                                    double level) {
    const double t = level == level ? std::clamp(level, -10000.0, 10000.0) : 0.0;
    // At level 10000 the gains are 1.140625, 0.9453125 and 1.109375, so an input of 200 becomes
    // 228 in red, 189 in green and 221 in blue after truncation. Negative levels move each gain
    // the other way.
    const double gain[3] = {1 + 0.140625 * t / 10000, 1 - 0.0546875 * t / 10000,
                            1 + 0.109375 * t / 10000};
    ApplyFoldedCurves(threadsSwitch, params,
                      [&gain](int c, int32_t i) { return std::trunc(i * gain[c]); });
}

void CEffectsDrawHelper::AdjustColorize(const int* threadsSwitch, EffectKernelParams& params,
                                        double red, double green, double blue) {
    const double levels[3] = {red, green, blue};
    Tables tables;
    // These tables are indexed by luma, not by the channel's own value: entry i is the chosen
    // level scaled by i / 255, so white takes the full colour and black stays black.
    for (int c = 0; c < 3; ++c)
        for (int32_t i = 0; i < 256; ++i)
            tables.t[c][i] = uint8_t(CurveByte(std::trunc(i * levels[c] / 255)));
    kernels::RunKernelRows(DefaultStripeOptions(threadsSwitch), params,
                           [&tables](const uint8_t* s, uint8_t* t, int32_t w) {
                               for (int32_t x = 0; x < w; ++x, s += 4, t += 4) {
                                   // The weights add up to 256, so the luma of white is exactly
                                   // 255 and the index never leaves the table. Luma and alpha are
                                   // both read before the first write to the pixel.
                                   const int32_t luma = (77 * s[2] + 151 * s[1] + 28 * s[0]) >> 8;
                                   const uint8_t a = s[3];
                                   t[0] = tables.t[kBlue][luma];
                                   t[1] = tables.t[kGreen][luma];
                                   t[2] = tables.t[kRed][luma];
                                   t[3] = a;
                               }
                           });
    // Each output byte depends on three input bytes, so opacity cannot be folded into the tables
    // and needs its own pass once all rows are done.
    OpacityMix(params);
}

void CEffectsDrawHelper::AdjustColorizeBlend(const int* threadsSwitch, EffectKernelParams& params,
                                             double red, double green, double blue) {
    // The mean of the chosen levels sets how far each channel moves towards its level. At f = 51 a
    // level of 200 takes an input of 100 to 120, since 100 * 51 / 255 = 20. Three levels of 0 make
    // f 0 and leave the colours unchanged.
    const double f = ColorizeFraction(float(red), float(green), float(blue));
    const double levels[3] = {red, green, blue};
    ApplyFoldedCurves(threadsSwitch, params, [&levels, f](int c, int32_t i) {
        return std::round((levels[c] - i) * f / 255 + i);
    });
}

void CEffectsDrawHelper::AdjustColorTwist(const int* threadsSwitch, EffectKernelParams& params,
                                          const float (*matrix)[4]) {
    if (!matrix)
        return;
    // Each row is copied first and then twisted in place. The twist leaves the fourth byte alone,
    // so the copy is what brings the source's alpha into the target.
    kernels::RunKernelRows(DefaultStripeOptions(threadsSwitch), params,
                           [matrix](const uint8_t* s, uint8_t* t, int32_t w) {
                               ipp::CopyC4(s, w * 4, t, w * 4, {w, 1});
                               ipp::ColorTwist32fAC4(t, w * 4, {w, 1}, matrix);
                           });
    OpacityMix(params);
}

uint8_t CEffectsDrawHelper::ColorizeIntensity(float red, float green, float blue) {
    return ColorizeFraction(red, green, blue);
}

} // namespace qc::pixel
