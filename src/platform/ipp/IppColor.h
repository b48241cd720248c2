#pragma once
// Colour conversions of 8-bit pixels: B, G, R to and from HLS (hue 0..255 for 0..360 degrees,
// lightness and saturation 0..255), R, G, B to and from HSV and YUV, colour to grey, the BT.709
// gamma, and mirroring. Results are the formulas rounded to nearest (halves away from zero) and
// saturated. AC4 forms leave the target's fourth byte as it was.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

// Four-byte B, G, R, A pixels to the planes H, L, S and A (planes[0..3], one step for all).
Status BGRToHLS_AC4P4(const uint8_t* src, int32_t srcStep, uint8_t* const planes[4],
                      int32_t planeStep, Size roi);
// The planes H, L, S, A back to four-byte B, G, R, A pixels.
Status HLSToBGR_P4AC4(const uint8_t* const planes[4], int32_t planeStep, uint8_t* dst,
                      int32_t dstStep, Size roi);
// One pixel given as R, G, B to H, L, S.
Status RGBToHLS_Pixel(const uint8_t rgb[3], uint8_t hls[3]);

// R, G, B, A pixels to H, S, V (hue 0..255) and back; YUV with Y = 0.299 R + 0.587 G + 0.114 B,
// U = 0.492 (B - Y) + 128, V = 0.877 (R - Y) + 128 and back.
Status RGBToHSV_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
Status HSVToRGB_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
Status RGBToYUV_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
Status YUVToRGB_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
// Grey = c[0] * byte0 + c[1] * byte1 + c[2] * byte2 of four-byte pixels.
Status ColorToGray_AC4C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                         Size roi, const float coefficients[3]);

// ITU-R BT.709 transfer on B, G, R in place: forward 4.5 x below 0.018, else
// 1.099 x^0.45 - 0.099; inverse x / 4.5 below 0.0812, else ((x + 0.099) / 1.099)^(1 / 0.45).
Status GammaFwd_AC4(uint8_t* srcDst, int32_t step, Size roi);
Status GammaInv_AC4(uint8_t* srcDst, int32_t step, Size roi);

enum class Axis { kHorizontal = 0, kVertical = 1, kBoth = 2 };
// Horizontal: rows reversed (upside down); vertical: columns reversed; both.
Status MirrorC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                Axis axis);

} // namespace qc::ipp
