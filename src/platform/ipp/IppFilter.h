#pragma once
// Neighbourhood filters on 8-bit images (four-channel C4, one-channel C1): box (mean), minimum,
// maximum and median over a rectangular mask with the anchor at its centre, a general filter with
// a 16-bit kernel and a divisor, and the Wiener filter. Each takes a work buffer of the size its
// query reports.
//
// Borders: the low bits choose what lies beyond the picture (kBorderConst: the given value,
// kBorderRepl: the edge pixel repeated, kBorderMirror: mirrored without repeating the edge pixel);
// kBorderInMemTop and kBorderInMemBottom say that the rows above and below the region are real
// pixels in memory (at the same step), which the filter then reads, so a region filtered in
// stripes gives the bytes of the whole image filtered at once.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

constexpr int32_t kBorderConst = 0;
constexpr int32_t kBorderRepl = 1;
constexpr int32_t kBorderMirror = 3;
constexpr int32_t kBorderInMemTop = 0x10;
constexpr int32_t kBorderInMemBottom = 0x20;

enum class RankKind { kMin, kMax, kMedian, kBox };

// Bytes of the work buffer for a region, mask and channel count (1 or 4).
Status FilterGetBufferSize(RankKind kind, Size roi, Size mask, int32_t channels, int32_t* bytes);
// The filter of `kind` over the region; borderValue holds one byte per channel (may be null for
// zeros).
Status FilterBorder_C4(RankKind kind, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                       int32_t dstStep, Size roi, Size mask, int32_t border,
                       const uint8_t* borderValue, uint8_t* buffer);
Status FilterBorder_C1(RankKind kind, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                       int32_t dstStep, Size roi, Size mask, int32_t border, uint8_t borderValue,
                       uint8_t* buffer);

// General filter: each byte becomes sum(kernel[j][i] * src[y + j - ay][x + i - ax]) / divisor,
// rounded to nearest (halves away from zero) and saturated; anchor at the kernel's centre.
// Replicated border plus the in-memory flags.
Status FilterGeneralGetBufferSize(Size roi, Size kernelSize, int32_t* bytes);
Status FilterGeneral16s_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                           Size roi, const int16_t* kernel, Size kernelSize, int32_t divisor,
                           int32_t border, uint8_t* buffer);

// Wiener filter of B, G, R (the fourth byte is not written): with the local mean m and variance v
// over the mask, each byte becomes m + max(v - n, 0) / v * (x - m), n the channel's noise
// (noise[c] * 255^2; 0 or less: the mean of the local variances), rounded to nearest. The source
// must hold the pixels the mask reaches around the region (callers pad it).
Status FilterWienerGetBufferSize(Size roi, Size mask, int32_t* bytes);
Status FilterWiener_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        Size roi, Size mask, Point anchor, const float noise[3], uint8_t* buffer);

} // namespace qc::ipp
