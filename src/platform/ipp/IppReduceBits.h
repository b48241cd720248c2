#pragma once
// Bit reduction of B, G, R of four-byte pixels to `levels` evenly spaced levels (2..256) with
// optional noise (0..100 % of a level step) and dithering; the fourth byte is not written.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

enum DitherType : int32_t {
    kDitherNone = 0,
    kDitherFloydSteinberg = 1,
    kDitherJarvisJudiceNinke = 2,
    kDitherStucki = 3,
    kDitherBayer = 4,
};

Status ReduceBitsGetBufferSize(Size roi, int32_t noise, int32_t ditherType, int32_t* bytes);
Status ReduceBits_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                      int32_t noise, int32_t ditherType, int32_t levels, uint8_t* buffer);

} // namespace qc::ipp
