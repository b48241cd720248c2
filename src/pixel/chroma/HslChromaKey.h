#pragma once
// The HSL key: one horizontal stripe of a B, G, R, A frame becomes a stripe of a one-byte alpha
// mask. The mask starts as the pixel's alpha, becomes 0 inside an inner box in hue, lightness and
// saturation, and is scaled towards 0 in the soft band between the inner and an outer box; pixels
// outside the outer box keep their alpha.
//
// Hue, lightness and saturation are bytes (hue 0..255 for 0..360 degrees). Bounds may lie outside
// 0..255; a hue window that crosses 0 or 255 is moved inside and the hues turn with it.

#include <cstdint>

#include "pixel/core/StripeExecutor.h"

namespace qc::pixel {

// The twelve bounds in argument order.
struct HslKeyBounds {
    int32_t hueLow, hueHigh, hueOuterLow, hueOuterHigh;
    int32_t lightLow, lightHigh, lightOuterLow, lightOuterHigh;
    int32_t satLow, satHigh, satOuterLow, satOuterHigh;
};

// Moves a hue window into 0..255 and returns the shift to add to a hue (modulo 256) before
// comparing it with the moved window.
int32_t HslKeyFitHueWindow(int32_t& low, int32_t& high);

// The variant that serves the bounds: 4 for a hue band, plus 2 for a lightness band, plus 1 for a
// saturation band (a band exists where an outer bound differs from its inner bound).
int32_t HslKeyVariantIndex(int32_t hueLow, int32_t hueHigh, int32_t hueOuterLow,
                           int32_t hueOuterHigh, int32_t lightLow, int32_t lightHigh,
                           int32_t lightOuterLow, int32_t lightOuterHigh, int32_t satLow,
                           int32_t satHigh, int32_t satOuterLow, int32_t satOuterHigh);

// The kernel, specialised by which channels have a band. `rows` rows of `width` pixels from
// `source` (signed step) into `mask` (step at least the width). A failed scratch allocation logs
// "Buffer allocation fail" and leaves the mask as it was.
using HslKeyKernel = void (*)(const uint8_t* source, int32_t sourceStep, int32_t width,
                              int32_t rows, uint8_t* mask, int32_t maskStep, int32_t hueLow,
                              int32_t hueHigh, int32_t hueOuterLow, int32_t hueOuterHigh,
                              int32_t lightLow, int32_t lightHigh, int32_t lightOuterLow,
                              int32_t lightOuterHigh, int32_t satLow, int32_t satHigh,
                              int32_t satOuterLow, int32_t satOuterHigh);
template <bool HueBand, bool LightBand, bool SatBand>
void RemoveAlfaByHSLFunc(const uint8_t* source, int32_t sourceStep, int32_t width, int32_t rows,
                         uint8_t* mask, int32_t maskStep, int32_t hueLow, int32_t hueHigh,
                         int32_t hueOuterLow, int32_t hueOuterHigh, int32_t lightLow,
                         int32_t lightHigh, int32_t lightOuterLow, int32_t lightOuterHigh,
                         int32_t satLow, int32_t satHigh, int32_t satOuterLow,
                         int32_t satOuterHigh);
// The eight variants by index.
extern const HslKeyKernel kHslKeyVariants[8];

// Picks the variant from the bounds and runs it with every argument unchanged.
void HslKeySelectVariant(const uint8_t* source, int32_t sourceStep, int32_t width, int32_t rows,
                         uint8_t* mask, int32_t maskStep, int32_t hueLow, int32_t hueHigh,
                         int32_t hueOuterLow, int32_t hueOuterHigh, int32_t lightLow,
                         int32_t lightHigh, int32_t lightOuterLow, int32_t lightOuterHigh,
                         int32_t satLow, int32_t satHigh, int32_t satOuterLow,
                         int32_t satOuterHigh);

// The whole frame (`height` rows from `source`) into the mask in horizontal stripes on the image
// workers (the process-wide executor when null; the calling thread alone when threadCount is 0).
// Returns the stripes' combined status.
int32_t HslKeyMaskStriped(CStripeExecutor* executor, const uint8_t* source, int32_t sourceStep,
                          int32_t width, int32_t height, uint8_t* mask, int32_t maskStep,
                          const HslKeyBounds& bounds, int32_t threadCount);

// "Reduce contrast": entry i is (i - 127.5) * k + 127.5 truncated and clamped to 0..255, with
// k = 1 - reduce / 100, never below 0.
void HslKeyContrastTable(double reduce, uint8_t table[256]);
// B, G and R of `width` x `height` pixels through that table into `target` (alpha copied).
void HslKeyReduceContrast(const uint8_t* source, int32_t sourceStep, uint8_t* target,
                          int32_t targetStep, int32_t width, int32_t height, double reduce);

} // namespace qc::pixel
