#pragma once
// Point operations on 8-bit images: constant-alpha composition, palette look-ups, copies and
// channel copies, arithmetic and logic with constants, per-channel thresholds and the colour twist.
// C4 works on all four bytes of a pixel; AC4 on the first three (B, G, R) and leaves the target's
// fourth byte as it was; C3 on three-byte pixels; C1 on single bytes. Source and target may be the
// same image wherever each pixel is read before it is written (every operation here).

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

// Plus composition with constant alphas: each byte becomes the nearest integer to
// (a·alpha1 + b·alpha2) × float(1/255) (single precision, ties to even), at most 255.
Status AlphaCompPlusC4(const uint8_t* src1, int32_t step1, uint8_t alpha1, const uint8_t* src2,
                       int32_t step2, uint8_t alpha2, uint8_t* dst, int32_t dstStep, Size roi);
Status AlphaCompPlusAC4(const uint8_t* src1, int32_t step1, uint8_t alpha1, const uint8_t* src2,
                        int32_t step2, uint8_t alpha2, uint8_t* dst, int32_t dstStep, Size roi);

// Palette look-ups: tables[c][v] replaces byte c of value v. AC4 takes three tables (B, G, R).
Status LookUpPaletteC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                       const uint8_t* const tables[4]);
Status LookUpPaletteAC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        Size roi, const uint8_t* const tables[3]);
// One byte to a 32-bit table entry.
Status LookUpPalette8u32uC1(const uint8_t* src, int32_t srcStep, uint32_t* dst, int32_t dstStep,
                            Size roi, const uint32_t* table);

// Copies.
Status CopyC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
Status CopyC1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
// Copies the source into the target at (left, top) and fills the rest of the target (dstRoi) with
// the nearest edge pixels of the source.
Status CopyReplicateBorderC4(const uint8_t* src, int32_t srcStep, Size srcRoi, uint8_t* dst,
                             int32_t dstStep, Size dstRoi, int32_t top, int32_t left);
// Byte `channel` of every four-byte pixel to a one-byte image, and back.
Status CopyChannelC4C1(const uint8_t* src, int32_t srcStep, int32_t channel, uint8_t* dst,
                       int32_t dstStep, Size roi);
Status CopyChannelC1C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       int32_t channel, Size roi);
// B, G, R of four-byte pixels to three-byte pixels, and back (the target's fourth byte stays).
Status CopyAC4C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
Status CopyC3AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
// Target byte c = source byte order[c] (each 0..3).
Status SwapChannelsC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                      const int32_t order[4]);
Status SetC4(const uint8_t value[4], uint8_t* dst, int32_t dstStep, Size roi);
Status SetC1(uint8_t value, uint8_t* dst, int32_t dstStep, Size roi);

// Saturating add and subtract of a constant per byte.
Status AddConstC4(const uint8_t* src, int32_t srcStep, const uint8_t value[4], uint8_t* dst,
                  int32_t dstStep, Size roi);
Status AddConstAC4(const uint8_t* src, int32_t srcStep, const uint8_t value[3], uint8_t* dst,
                   int32_t dstStep, Size roi);
Status AddConstC3(const uint8_t* src, int32_t srcStep, const uint8_t value[3], uint8_t* dst,
                  int32_t dstStep, Size roi);
Status SubConstC4(const uint8_t* src, int32_t srcStep, const uint8_t value[4], uint8_t* dst,
                  int32_t dstStep, Size roi);
Status SubConstAC4(const uint8_t* src, int32_t srcStep, const uint8_t value[3], uint8_t* dst,
                   int32_t dstStep, Size roi);
Status SubConstC3(const uint8_t* src, int32_t srcStep, const uint8_t value[3], uint8_t* dst,
                  int32_t dstStep, Size roi);
Status XorConstC4(const uint8_t* src, int32_t srcStep, const uint8_t value[4], uint8_t* dst,
                  int32_t dstStep, Size roi);
// dst |= src, every byte.
Status OrC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);
// Each byte times value[c] divided by 256, rounded to nearest (ties to even), at most 255.
Status MulConstScale8C4(const uint8_t* src, int32_t srcStep, const uint8_t value[4], uint8_t* dst,
                        int32_t dstStep, Size roi);
// dst = min(src, dst), every byte.
Status MinEveryC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi);

// Per-channel thresholds on four-byte pixels. GT: a byte above level[c] becomes level[c] (or
// value[c]); LT: a byte below level[c] becomes level[c] (or value[c]).
Status ThresholdGtC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                     const uint8_t level[4]);
Status ThresholdLtC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                     const uint8_t level[4]);
Status ThresholdGtValC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        Size roi, const uint8_t level[4], const uint8_t value[4]);
Status ThresholdLtValC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        Size roi, const uint8_t level[4], const uint8_t value[4]);

// In place on B, G, R: byte k becomes t[k][0]·B + t[k][1]·G + t[k][2]·R + t[k][3] in single
// precision, rounded to nearest (ties to even) and saturated; the fourth byte stays. Non-finite
// coefficients are a bad argument.
Status ColorTwist32fAC4(uint8_t* srcDst, int32_t step, Size roi, const float twist[3][4]);

} // namespace qc::ipp
