#pragma once
// The integer taps of a resize that the float resampler computes exactly, and the row functions
// that use them, one per instruction set (see ResizeExactRows.h).

#include <cstdint>

namespace qc::pixel::resize_exact {

// One axis: per output index the first source index, the count and the offset of its weights
// (the float weights times 2^shift).
struct IntTaps {
    const int32_t* first;
    const int32_t* count;
    const int32_t* offset;
    const int32_t* weights;
    int64_t maxAbsSum; // the largest sum of weight magnitudes over one output index
    // The taps in pairs, as many for every output index (the last ones of weight 0): per index
    // and pair the offset of its first tap from first (in taps) and its two weights as one 16-bit
    // pair, four times. Empty when a weight does not fit 16 bits.
    int32_t pairs;
    const int32_t* pairOffsets;
    const int32_t* pairWeights4;
};

// Target rows [y0, y0 + rows) and columns [x0, x0 + cols) of a four-channel image; sums holds
// (sx1 - sx0) * 4 + 16 integers, [sx0, sx1) being the source columns the band's column taps read.
using ExactRowsFn = void (*)(const IntTaps& tx, const IntTaps& ty, int32_t shift,
                             const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             int32_t x0, int32_t cols, int32_t y0, int32_t rows, int32_t sx0,
                             int32_t sx1, int32_t* sums);
void ExactRows4Base(const IntTaps& tx, const IntTaps& ty, int32_t shift, const uint8_t* src,
                    int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t x0, int32_t cols,
                    int32_t y0, int32_t rows, int32_t sx0, int32_t sx1, int32_t* sums);
void ExactRows4Avx2(const IntTaps& tx, const IntTaps& ty, int32_t shift, const uint8_t* src,
                    int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t x0, int32_t cols,
                    int32_t y0, int32_t rows, int32_t sx0, int32_t sx1, int32_t* sums);

// Makes the resize use the baseline rows even where the processor has AVX2 (for tests).
void UseBaseRows(bool on);

} // namespace qc::pixel::resize_exact
