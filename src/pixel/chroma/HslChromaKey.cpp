// The HSL key kernels: a row at a time through the H, L, S conversion into three row buffers,
// with the row's alpha copied straight into the mask row, then the inner and outer box tests.
#include "pixel/chroma/HslChromaKey.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/color/LutKernels.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppCore.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {
namespace {

// Row buffers start on a multiple of this many bytes, and their sizes are rounded up to it.
constexpr size_t kRowAlign = 128;

// The position of v in the band outside [lo, hi]: 0 inside, 1 on the outer bound.
inline float BandPosition(int32_t v, int32_t lo, int32_t hi, float below, float above) {
    // Testing the low side first leaves the last line with values at or above lo. With inner
    // 100..150 and outer 50..200, the value 60 gives 40 * 1/50 = 0.8.
    if (v < lo)
        return float(lo - v) * below;
    // Inside the window v - hi is zero or negative, and max holds it at 0 so that an inner value
    // adds nothing to the distance.
    return float(std::max(0, v - hi)) * above;
}

// A side whose outer bound equals its inner bound has width 0; the floor of 1 keeps the division
// finite there.
inline float Reciprocal(int32_t width) {
    return 1.0f / float(std::max(1, width));
}

} // namespace

int32_t HslKeyFitHueWindow(int32_t& low, int32_t& high) {
    int32_t shift = 0;
    // A window that starts below 0 slides up as a whole: -5..15 becomes 0..20 with shift 5, and
    // hue 251 then lands on (251 + 5) & 255 = 0, inside.
    if (low < 0) {
        shift = -low;
        high -= low;
        low = 0;
    }
    // Both moves happen only when the window spans more than 255. The second shift then replaces
    // the first, which is harmless: low ends below 0 and high at 255, so any masked hue passes
    // whatever the shift. For example -123..133 becomes 0..256 and then -1..255.
    if (high > 255) {
        shift = 255 - high;
        low += 255 - high;
        high = 255;
    }
    return shift;
}

int32_t HslKeyVariantIndex(int32_t hueLow, int32_t hueHigh, int32_t hueOuterLow,
                           int32_t hueOuterHigh, int32_t lightLow, int32_t lightHigh,
                           int32_t lightOuterLow, int32_t lightOuterHigh, int32_t satLow,
                           int32_t satHigh, int32_t satOuterLow, int32_t satOuterHigh) {
    // A difference on one side is enough to give the channel a band; the other side may stay hard.
    const bool hue = hueOuterLow != hueLow || hueOuterHigh != hueHigh;
    const bool light = lightOuterLow != lightLow || lightOuterHigh != lightHigh;
    const bool sat = satOuterLow != satLow || satOuterHigh != satHigh;
    return (hue ? 4 : 0) + (light ? 2 : 0) + (sat ? 1 : 0);
}

template <bool HueBand, bool LightBand, bool SatBand>
void RemoveAlfaByHSLFunc(const uint8_t* source, int32_t sourceStep, int32_t width, int32_t rows,
                         uint8_t* mask, int32_t maskStep, int32_t hueLow, int32_t hueHigh,
                         int32_t hueOuterLow, int32_t hueOuterHigh, int32_t lightLow,
                         int32_t lightHigh, int32_t lightOuterLow, int32_t lightOuterHigh,
                         int32_t satLow, int32_t satHigh, int32_t satOuterLow,
                         int32_t satOuterHigh) {
    // With no band at all the outer test and the scaling are compiled out, and a pixel outside the
    // inner box simply keeps its alpha.
    constexpr bool Soft = HueBand || LightBand || SatBand;
    int32_t hLo = hueLow, hHi = hueHigh;
    // The inner and outer hue windows are fitted separately and can get different shifts, so the
    // row loop turns each hue once per window.
    const int32_t innerShift = HslKeyFitHueWindow(hLo, hHi);
    int32_t oLo = hueOuterLow, oHi = hueOuterHigh;
    const int32_t outerShift = HslKeyFitHueWindow(oLo, oHi);
    const float hBelow = Reciprocal(hLo - oLo), hAbove = Reciprocal(oHi - hHi);
    const float lBelow = Reciprocal(lightLow - lightOuterLow),
                lAbove = Reciprocal(lightOuterHigh - lightHigh);
    const float sBelow = Reciprocal(satLow - satOuterLow),
                sAbove = Reciprocal(satOuterHigh - satHigh);

    // Row buffers sized by the mask step (never below the width), aligned to 128 bytes.
    const size_t step = size_t(std::max({maskStep, width, 0}));
    // The step is rounded up to 128 and 192 bytes are added; each allocation then takes another
    // 128 so that its start can be moved up to an aligned address. A step of 333 gives 384 + 192 =
    // 576, allocated as 704.
    const size_t bytes = (step + kRowAlign - 1) / kRowAlign * kRowAlign + 192;
    ipp::AlignedBuffer hueRow(bytes + kRowAlign), lightRow(bytes + kRowAlign),
        satRow(bytes + kRowAlign);
    // This check comes before any mask row is written, so a failure in one of the three buffers
    // leaves the whole mask untouched.
    if (!hueRow || !lightRow || !satRow) {
        CEffectsDrawHelper::LogBufferAllocationFail("RemoveAlfaByHSLFunc");
        return;
    }
    auto aligned = [](const ipp::AlignedBuffer& b) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(b.get());
        return reinterpret_cast<uint8_t*>((p + kRowAlign - 1) / kRowAlign * kRowAlign);
    };
    uint8_t* const H = aligned(hueRow);
    uint8_t* const L = aligned(lightRow);
    uint8_t* const S = aligned(satRow);
    // Rows need no test here: zero or a negative count never enters the loop below.
    if (width <= 0 || !source || !mask)
        return;

    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* s = GetRowAddress(source, r, sourceStep);
        uint8_t* m = GetRowAddress(mask, r, maskStep);
        // The fourth plane is the mask row itself, so after the conversion m[x] already holds the
        // pixel's alpha. The loop below depends on that: leaving a pixel alone means keeping its
        // alpha, and scaling reads the alpha back from m[x].
        uint8_t* const planes[4] = {H, L, S, m};
        ipp::BGRToHLS_AC4P4(s, width * 4, planes, width, {width, 1});
        for (int32_t x = 0; x < width; ++x) {
            const int32_t l = L[x], sat = S[x];
            // The mask wraps negative sums as well: hue 3 with shift -5 gives -2 & 255 = 254.
            const int32_t hv = (H[x] + innerShift) & 255;
            if (hv >= hLo && hv <= hHi && l >= lightLow && l <= lightHigh && sat >= satLow &&
                sat <= satHigh) {
                m[x] = 0;
                continue;
            }
            if constexpr (Soft) {
                // The outer test needs the hue turned by the outer window's own shift; hv is
                // comparable only with the inner bounds.
                const int32_t ho = (H[x] + outerShift) & 255;
                if (!(ho >= oLo && ho <= oHi && l >= lightOuterLow && l <= lightOuterHigh &&
                      sat >= satOuterLow && sat <= satOuterHigh))
                    continue;
                float f;
                constexpr int bands = int(HueBand) + int(LightBand) + int(SatBand);
                // A channel without a band counts as 0. When the variant comes from
                // HslKeyVariantIndex, such a channel has equal inner and outer bounds, so the
                // outer test has already confined it to the inner range.
                const float ph = HueBand ? BandPosition(hv, hLo, hHi, hBelow, hAbove) : 0.0f;
                const float pl =
                    LightBand ? BandPosition(l, lightLow, lightHigh, lBelow, lAbove) : 0.0f;
                const float ps =
                    SatBand ? BandPosition(sat, satLow, satHigh, sBelow, sAbove) : 0.0f;
                // One band uses its position directly. Two or three combine as a Euclidean length,
                // so positions 0.6 and 0.8 give 1.0 and leave the alpha whole.
                if constexpr (bands == 1)
                    f = HueBand ? ph : LightBand ? pl : ps;
                else
                    f = std::sqrt(ph * ph + pl * pl + ps * ps);
                const float v = f * float(m[x]);
                // The length can exceed 1 where bands meet: three positions of 1 give about 1.73,
                // and alpha 200 would become 346. The cap comes before the cast because converting
                // an out-of-range float to a byte is undefined.
                m[x] = v > 255.0f ? uint8_t(255) : uint8_t(std::nearbyint(v));
            }
        }
    }
}

// The template body exists only in this unit while the header merely declares it, so these
// explicit instantiations are what other units link against.
#define QC_HSL_VARIANT(H, L, S)                                                                    \
    template void RemoveAlfaByHSLFunc<H, L, S>(                                                    \
        const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t,   \
        int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
QC_HSL_VARIANT(false, false, false)
QC_HSL_VARIANT(false, false, true)
QC_HSL_VARIANT(false, true, false)
QC_HSL_VARIANT(false, true, true)
QC_HSL_VARIANT(true, false, false)
QC_HSL_VARIANT(true, false, true)
QC_HSL_VARIANT(true, true, false)
QC_HSL_VARIANT(true, true, true)
#undef QC_HSL_VARIANT

const HslKeyKernel kHslKeyVariants[8] = {
    RemoveAlfaByHSLFunc<false, false, false>, RemoveAlfaByHSLFunc<false, false, true>,
    RemoveAlfaByHSLFunc<false, true, false>,  RemoveAlfaByHSLFunc<false, true, true>,
    RemoveAlfaByHSLFunc<true, false, false>,  RemoveAlfaByHSLFunc<true, false, true>,
    RemoveAlfaByHSLFunc<true, true, false>,   RemoveAlfaByHSLFunc<true, true, true>,
};

void HslKeySelectVariant(const uint8_t* source, int32_t sourceStep, int32_t width, int32_t rows,
                         uint8_t* mask, int32_t maskStep, int32_t hueLow, int32_t hueHigh,
                         int32_t hueOuterLow, int32_t hueOuterHigh, int32_t lightLow,
                         int32_t lightHigh, int32_t lightOuterLow, int32_t lightOuterHigh,
                         int32_t satLow, int32_t satHigh, int32_t satOuterLow,
                         int32_t satOuterHigh) {
    // The index is a sum of distinct bits 4, 2 and 1, so it stays within 0..7. The table lists the
    // flags in the same binary order: index 5 is the entry <true, false, true>. Reordering either
    // one alone would run the wrong kernel.
    const int32_t index = HslKeyVariantIndex(hueLow, hueHigh, hueOuterLow, hueOuterHigh, lightLow,
                                             lightHigh, lightOuterLow, lightOuterHigh, satLow,
                                             satHigh, satOuterLow, satOuterHigh);
    kHslKeyVariants[index](source, sourceStep, width, rows, mask, maskStep, hueLow, hueHigh,
                           hueOuterLow, hueOuterHigh, lightLow, lightHigh, lightOuterLow,
                           lightOuterHigh, satLow, satHigh, satOuterLow, satOuterHigh);
}

int32_t HslKeyMaskStriped(CStripeExecutor* executor, const uint8_t* source, int32_t sourceStep,
                          int32_t width, int32_t height, uint8_t* mask, int32_t maskStep,
                          const HslKeyBounds& b, int32_t threadCount) {
    // An empty or null frame counts as success and starts no stripes.
    if (!source || !mask || width <= 0 || height <= 0)
        return 0;
    // The bounds are captured by value, so the kernel does not refer to the caller's struct. Each
    // stripe moves both base addresses to its first row and keeps the strides, negative ones
    // included.
    StripeKernel kernel = [b](const ImageView& s, const ImageView& t, uint64_t, int32_t first,
                              int32_t count) {
        HslKeySelectVariant(GetRowAddress(s.data, first, s.stride), s.stride, t.width, count,
                            GetRowAddress(t.data, first, t.stride), t.stride, b.hueLow, b.hueHigh,
                            b.hueOuterLow, b.hueOuterHigh, b.lightLow, b.lightHigh, b.lightOuterLow,
                            b.lightOuterHigh, b.satLow, b.satHigh, b.satOuterLow, b.satOuterHigh);
        return 0;
    };
    StripeOptions options;
    options.threadCount = threadCount;
    return RunStripedKernel(executor, source, width, height, sourceStep, mask, width, height,
                            maskStep, std::move(kernel), &options);
}

void HslKeyContrastTable(double reduce, uint8_t table[256]) {
    // A reduction of 100 or more flattens the curve to k = 0, and a negative one steepens it: -100
    // gives k = 2.
    const double k = std::max(0.0, 1.0 - reduce / 100.0);
    for (int i = 0; i < 256; ++i) {
        // Scaling around 127.5 treats both ends alike. With k = 0.5, entry 0 is 63.75, cut to 63,
        // and entry 255 is 191.25, cut to 191.
        const double v = std::trunc((i - 127.5) * k + 127.5);
        table[i] = uint8_t(std::clamp(v, 0.0, 255.0));
    }
}

void HslKeyReduceContrast(const uint8_t* source, int32_t sourceStep, uint8_t* target,
                          int32_t targetStep, int32_t width, int32_t height, double reduce) {
    if (!source || !target || width <= 0 || height <= 0)
        return;
    uint8_t table[256], identity[256];
    HslKeyContrastTable(reduce, table);
    for (int i = 0; i < 256; ++i)
        identity[i] = uint8_t(i);
    // The tables follow the byte order B, G, R, A; the identity table in the last place carries
    // alpha through unchanged.
    const uint8_t* const tables[4] = {table, table, table, identity};
    ipp::LookUpPaletteC4(source, sourceStep, target, targetStep, {width, height}, tables);
}

} // namespace qc::pixel
