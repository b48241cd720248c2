#pragma once
// Radial lens undistortion of 8-bit three-channel pictures: the two-coefficient radial model in
// coordinates normalised by the focal lengths (fx, fy) around the centre (cx, cy). Target pixel
// (u, v) shows the source at (cx + (u - cx) s, cy + (v - cy) s), s = 1 + k1 r^2 + k2 r^4 with
// r^2 = ((u - cx) / fx)^2 + ((v - cy) / fy)^2, sampled bilinearly (half up, saturated); source
// neighbours outside the picture count as black, so points beyond it give black.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

// The work buffer UndistortRadial_C3 needs for a region (one row's map); kStsSizeErr for an empty
// region or one wider than kMaxUndistortWidth.
constexpr int32_t kMaxUndistortWidth = 1 << 20;
Status UndistortGetSize(Size roi, int32_t* bytes);
// kStsBadArgErr for a focal length of 0 or any value that is not a number.
Status UndistortRadial_C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          Size roi, float fx, float fy, float cx, float cy, float k1, float k2,
                          uint8_t* buffer);

} // namespace qc::ipp
