#pragma once
// Planar YUV 4:2:0 (I420 order, BT.601 video range) to 32-bit B, G, R, 255 pixels for screenshots:
// the processor-specific converter takes the columns it can convert in whole 16-pixel blocks, a
// portable converter with 13-bit fixed-point tables the columns left at the right edge.

#include <cstdint>

namespace qc::pixel {

// A converter of both kinds: (output, output stride, Y, U, V, Y stride, chroma stride, width,
// height, flip flag) -> its result.
using YuvToBgraRoutine = int32_t (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*,
                                     const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);

// Fills the five conversion tables (luma, V to red, V to green, U to green, U to blue).
void InitYuvToBgraTables();
// Runs InitYuvToBgraTables once per process; concurrent first callers wait for it.
void EnsureYuvToBgraTables();

// The portable converter: pairs of rows and columns share one chroma sample; each channel is
// the 13-bit sum shifted down (no rounding), 0 below 0 and 255 from 256 on. With the flip flag
// output row 0 holds the last converted row. An odd last column or row is converted on its own
// (nothing is written past the width and height). Returns 0.
int32_t ConvertI420ToBgraC(uint8_t* output, int32_t outputStride, const uint8_t* y,
                           const uint8_t* u, const uint8_t* v, int32_t yStride,
                           int32_t chromaStride, int32_t width, int32_t height, int32_t flip);

// Splits the columns of the even part of the frame (width and height rounded down to even): the
// fast routine takes them all unless a stride is too small for whole 16-pixel blocks, then only
// the first multiple of 16 and the portable routine the rest. Returns the result of the routine
// that ran last.
int32_t ConvertYuvColumnsSplit(uint8_t* output, int32_t outputStride, const uint8_t* y,
                               const uint8_t* u, const uint8_t* v, int32_t yStride,
                               int32_t chromaStride, int32_t width, int32_t height, int32_t flip,
                               YuvToBgraRoutine fast, YuvToBgraRoutine portable,
                               int32_t bytesPerPixel);

// A frame without flip: the 16-pixel block converter of the canvas image layer for the bulk, the
// portable converter for the rest.
int32_t ConvertI420ToBgra(uint8_t* output, int32_t outputStride, const uint8_t* y, const uint8_t* u,
                          const uint8_t* v, int32_t yStride, int32_t chromaStride, int32_t width,
                          int32_t height);

} // namespace qc::pixel
