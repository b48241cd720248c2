#pragma once
// The frame interpolator: makes the picture between two 32-bit BGRA frames at a fraction of the
// way from the first to the second, by estimating the optical flow between them, warping both
// towards the intermediate time and blending them. Flow type 1 is dense inverse search, 0
// Farneback's polynomial expansion. The GPU flag and device name are accepted and ignored.

#include <cstdint>
#include <string_view>

#include "platform/media/core/Object.h"

namespace media {

inline constexpr GUID CLSID_FrameInterpolator{
    0x54470E51, 0x9F9D, 0x49F8, {0x89, 0x98, 0x82, 0x7B, 0x99, 0x20, 0xA0, 0x32}};
inline constexpr GUID IID_IFrameInterpolator{
    0x855A1ED9, 0x3E4C, 0x4A25, {0xB6, 0xF4, 0xE2, 0x34, 0xA7, 0xB1, 0xB1, 0x9C}};

// Flow types.
constexpr std::int32_t kFlowFarneback = 0;
constexpr std::int32_t kFlowDis = 1;

class IFrameInterpolator : public virtual Object {
public:
    static constexpr GUID IID = IID_IFrameInterpolator;
    // E_INVALIDARG for an unknown flow type or a size outside 1..kMaxFrameDimension; a failure
    // leaves the object unusable.
    virtual Result Initialize(std::int32_t flowType, std::int32_t width, std::int32_t height,
                              bool useGpu, std::string_view gpuName) = 0;
    // Planes are 32-bit BGRA rows (pitch from one row to the next, negative for bottom-up rows).
    // fraction 0 gives the first frame, 1 the second; blur 1, 3, 5 or 7 is the size of the
    // smoothing kernel applied to the flow (other values are taken to the nearest of these).
    // E_FAIL before a successful Initialize, E_INVALIDARG for another size than initialised.
    virtual Result Interpolate(std::int32_t width, std::int32_t height, const std::uint8_t* first,
                               std::int32_t firstPitch, const std::uint8_t* second,
                               std::int32_t secondPitch, std::uint8_t* output,
                               std::int32_t outputPitch, float fraction, std::int32_t blur) = 0;
    // Quality 0 to 3 (faster to finer); values outside are clamped.
    virtual Result SetQuality(std::int32_t quality) = 0;
};

Ref<Object> CreateFrameInterpolator();

} // namespace media
