// The hue, saturation and YUV adjustments of CEffectsDrawHelper: each pixel goes to HLS, HSV or
// YUV, changes there and comes back.

#include <algorithm>
#include <cmath>

#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {

using kernels::OrZero;

namespace {

// Each target channel takes the source channel named at its place, so the first and third bytes
// trade places and the fourth stays. The order is its own inverse, which lets the same array serve
// before and after a conversion.
constexpr int32_t kSwapRedBlue[4] = {2, 1, 0, 3};

// Percent to the 8.8 factor (100 % is 256), negatives 0.
int32_t Percent256(double percent) {
    // The cap of 1.0e6 comes before the cast, so the largest factor is 2,560,000 and fits an
    // int32_t. Fractions are cut: 50 gives 128, 33 gives 84.48 and so 84.
    return static_cast<int32_t>(std::min(std::max(0.0, OrZero(percent)), 1.0e6) * 256 / 100);
}

// The hue shift as a byte: degrees reduced into [0, 360), then 0..255.
int32_t HueByte(double hue) {
    hue = OrZero(hue);
    // The negated comparison also catches infinities, for which the reduction below would give
    // NaN.
    if (!(std::fabs(hue) < 1.0e15))
        return 0;
    // trunc keeps the sign, so d lies between -360 and 360 and one addition is enough to lift it.
    // For -90 that gives 270, and 270 * 255 / 360 = 191.25 becomes 191.
    double d = hue - 360 * std::trunc(hue / 360);
    if (d < 0)
        d += 360;
    return static_cast<int32_t>(d * 255 / 360) & 0xFF;
}

// The per-pixel change shared by HSL and HSV: bytes (hue, second, third) with the saturation at
// `saturationIndex` and the lightness or value at the other.
struct HueShift {
    int32_t hue = 0;
    int32_t saturation256 = 256;
    int32_t level256 = 256;
    bool curve = false;
    // Indexed by the hue after the shift. It is filled only when there is a callback; without one
    // it stays uninitialised, and Saturation reads it only when `curve` is set.
    int32_t table[256];

    // The callback runs here, 256 times on the calling thread, so the stripes later only read the
    // finished table and never enter the caller's code.
    HueShift(double h, double s, double l, void* context, HueCurveCallback callback)
        : hue(HueByte(h)), saturation256(Percent256(s)), level256(Percent256(l)),
          curve(callback != nullptr) {
        if (!callback)
            return;
        for (int32_t k = 0; k < 256; ++k) {
            const double o = OrZero(callback(context, k));
            // The curve value is a gain around 0: -50 gives 0, 0 gives 1, 25 gives 2 and 50 gives
            // 3, so the positive side is twice as steep. Values below -50 give a negative factor,
            // which Saturation clamps to 0.
            const double f = o <= 0 ? o / 50 + 1 : 2 * o / 50 + 1;
            // The base saturation is multiplied in here, so a table entry replaces saturation256
            // instead of adding to it. The clamp precedes the cast because a double outside the
            // int32_t range has no defined conversion.
            table[k] =
                static_cast<int32_t>(std::clamp(std::round(f * saturation256), -1.0e9, 1.0e9));
        }
    }
    // Hue is circular, so the sum wraps and does not saturate: 250 + 10 becomes 4.
    uint8_t Hue(uint8_t h) const { return uint8_t((h + hue) & 0xFF); }
    // The second argument must be the already shifted hue, because the curve is looked up by the
    // resulting colour. Callers therefore compute the hue first.
    uint8_t Saturation(uint8_t s, uint8_t newHue) const {
        const int32_t f = curve ? table[newHue] : saturation256;
        // A table entry can reach 1.0e9, and 255 times that overflows 32 bits, hence the 64-bit
        // product.
        const int64_t v = (int64_t(s) * f) >> 8;
        return uint8_t(std::clamp<int64_t>(v, 0, 255));
    }
    // Needs only the upper bound, as Percent256 never returns a negative factor. With 150 % (384),
    // 200 becomes 300 and is held at 255.
    uint8_t Level(uint8_t l) const {
        return uint8_t(std::min<int64_t>(255, (int64_t(l) * level256) >> 8));
    }
};

// Rows bytes of `rowBytes` each plus the spare, or 0 when the size does not fit.
size_t BufferBytes(size_t rowBytes, int32_t rows, size_t spare) {
    // Dividing the limit tests the size without forming a product that could wrap around. Callers
    // must treat 0 as failure.
    if (rows <= 0 || rowBytes > (SIZE_MAX - spare) / size_t(rows))
        return 0;
    return rowBytes * size_t(rows) + spare;
}

} // namespace

void CEffectsDrawHelper::AdjustHueSaturationLightness(const int* threadsSwitch,
                                                      EffectKernelParams& params, double hue,
                                                      double saturation, double lightness,
                                                      void* curveContext,
                                                      HueCurveCallback curveCallback) {
    // Built once before the stripes start and captured by reference, so it has to outlive the run.
    const HueShift shift(hue, saturation, lightness, curveContext, curveCallback);
    kernels::RunKernelStripes(
        DefaultStripeOptions(threadsSwitch), params,
        [&shift](const ImageView& s, const ImageView& t, int32_t first, int32_t count) {
            // Rounds the row up to a multiple of 128 bytes: a width of 128 stays 128, 130 becomes
            // 256.
            const size_t planeStep = (size_t(s.width) + 127) / 128 * 128;
            const size_t bytes = BufferBytes(planeStep, count, 192);
            ipp::AlignedBuffer planes[4] = {ipp::AlignedBuffer(bytes), ipp::AlignedBuffer(bytes),
                                            ipp::AlignedBuffer(bytes), ipp::AlignedBuffer(bytes)};
            // Each stripe owns its four planes, so stripes share no scratch memory. The check
            // comes before the first write to the target, which leaves the rows of a failed stripe
            // as they were.
            if (!bytes || !std::all_of(std::begin(planes), std::end(planes),
                                       [](const ipp::AlignedBuffer& b) { return bool(b); })) {
                LogBufferAllocationFail("CEffectsDrawHelper::AdjustHueSaturationLightness");
                return kStripeFail;
            }
            const int32_t step = int32_t(planeStep);
            for (int32_t i = 0; i < count; ++i) {
                uint8_t* rows[4];
                // Plane row i belongs to picture row first + i: the buffers cover just this
                // stripe, while the views cover the whole picture.
                for (int c = 0; c < 4; ++c)
                    rows[c] = planes[c].get() + size_t(i) * planeStep;
                ipp::BGRToHLS_AC4P4(GetRowAddress(s.data, first + i, s.stride), s.width * 4, rows,
                                    step, {s.width, 1});
                for (int32_t x = 0; x < s.width; ++x) {
                    // The planes are ordered hue, lightness, saturation. The hue goes first
                    // because the saturation curve needs its new value; plane 3 is not changed and
                    // goes back as it came.
                    const uint8_t h = shift.Hue(rows[0][x]);
                    rows[0][x] = h;
                    rows[1][x] = shift.Level(rows[1][x]);
                    rows[2][x] = shift.Saturation(rows[2][x], h);
                }
                ipp::HLSToBGR_P4AC4(rows, step, GetRowAddress(t.data, first + i, t.stride),
                                    s.width * 4, {s.width, 1});
            }
            return 0;
        });
    // The stripes write the full-strength result, so the opacity is applied here, once they are
    // done.
    OpacityMix(params);
}

void CEffectsDrawHelper::AdjustHueSaturationValue(const int* threadsSwitch,
                                                  EffectKernelParams& params, double hue,
                                                  double saturation, double value,
                                                  void* curveContext,
                                                  HueCurveCallback curveCallback) {
    const HueShift shift(hue, saturation, value, curveContext, curveCallback);
    kernels::RunKernelStripes(
        DefaultStripeOptions(threadsSwitch), params,
        [&shift](const ImageView& s, const ImageView& t, int32_t first, int32_t count) {
            const size_t rowBytes = size_t(s.width) * 4;
            const size_t bytes = BufferBytes(rowBytes, count, 0);
            // HSV stays interleaved at four bytes a pixel, so one buffer without row padding is
            // enough, against four planes for HLS.
            const ipp::AlignedBuffer buffer(bytes);
            if (!bytes || !buffer) {
                LogBufferAllocationFail("CEffectsDrawHelper::AdjustHueSaturationValue");
                return kStripeFail;
            }
            const int32_t step = s.width * 4;
            const ipp::Size row{s.width, 1};
            for (int32_t i = 0; i < count; ++i) {
                uint8_t* hsv = buffer.get() + size_t(i) * rowBytes;
                uint8_t* target = GetRowAddress(t.data, first + i, t.stride);
                // The target row serves as scratch for the swapped pixels, so the source is never
                // written. From here on the old target row is lost, which is why the buffer is
                // checked earlier.
                ipp::SwapChannelsC4(GetRowAddress(s.data, first + i, s.stride), step, target, step,
                                    row, kSwapRedBlue);
                ipp::RGBToHSV_AC4(target, step, hsv, step, row);
                for (int32_t x = 0; x < s.width; ++x) {
                    uint8_t* p = hsv + 4 * x;
                    // The order matters: p[0] must hold the new hue before the saturation line
                    // reads it. Here saturation is the second byte and value the third, the
                    // reverse of the HLS planes.
                    p[0] = shift.Hue(p[0]);
                    p[1] = shift.Saturation(p[1], p[0]);
                    p[2] = shift.Level(p[2]);
                }
                ipp::HSVToRGB_AC4(hsv, step, target, step, row);
                // The conversion leaves R, G, B in the target; this swap restores the B, G, R
                // order in place.
                ipp::SwapChannelsC4(target, step, target, step, row, kSwapRedBlue);
            }
            return 0;
        });
    OpacityMix(params);
}

void CEffectsDrawHelper::AdjustYUV(const int* threadsSwitch, EffectKernelParams& params,
                                   double yMultiplier, double yLevel, double uMultiplier,
                                   double uLevel, double vMultiplier, double vLevel,
                                   void* curveContext, ChannelCurveCallback curveCallback) {
    const double multipliers[3] = {yMultiplier, uMultiplier, vMultiplier};
    // Levels are limited to a byte's span in either direction before the plan is made; the
    // multipliers are passed on as given.
    const double levels[3] = {std::clamp(OrZero(yLevel), -255.0, 255.0),
                              std::clamp(OrZero(uLevel), -255.0, 255.0),
                              std::clamp(OrZero(vLevel), -255.0, 255.0)};
    // The opacity goes into the plan itself, so no OpacityMix follows. At half opacity a level of
    // 255 on Y becomes an addition of 127.
    const auto plan = kernels::PlanGainsAndOffsets(multipliers, levels, params.opacity16,
                                                   curveContext, curveCallback);
    const uint8_t* identity = GetPixelEngineContext()->identityBytes;
    // The palette lookup covers all four channels, so the alpha needs a table that maps each byte
    // to itself.
    const uint8_t* const tables[4] = {plan.tables[0], plan.tables[1], plan.tables[2], identity};
    // Swap to R, G, B, convert to Y, U, V, change, convert back, swap back; the alpha stays the
    // source's.
    kernels::RunKernelRows(DefaultStripeOptions(threadsSwitch), params,
                           [&](const uint8_t* s, uint8_t* t, int32_t w) {
                               // After the first swap every step works in place on the target row.
                               // No buffer is needed, so unlike the HLS and HSV kernels this one
                               // has no allocation failure to report.
                               const int32_t step = w * 4;
                               const ipp::Size row{w, 1};
                               ipp::SwapChannelsC4(s, step, t, step, row, kSwapRedBlue);
                               ipp::RGBToYUV_AC4(t, step, t, step, row);
                               // The plan has either one set of constants or tables: `amount` is
                               // used for the add and subtract kinds, the tables for any other
                               // kind, such as levels of mixed sign.
                               if (plan.kind == kernels::GainOffsetPlan::kAdd)
                                   ipp::AddConstAC4(t, step, plan.amount, t, step, row);
                               else if (plan.kind == kernels::GainOffsetPlan::kSubtract)
                                   ipp::SubConstAC4(t, step, plan.amount, t, step, row);
                               else
                                   ipp::LookUpPaletteC4(t, step, t, step, row, tables);
                               ipp::YUVToRGB_AC4(t, step, t, step, row);
                               ipp::SwapChannelsC4(t, step, t, step, row, kSwapRedBlue);
                           });
}

} // namespace qc::pixel
