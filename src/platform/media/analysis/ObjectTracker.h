#pragma once
// The object tracker: follows a region through the frames of a 32-bit BGRA buffer that the caller
// redraws in place. The region is given as points; the tracker follows their bounding box and
// answers the box's four corners followed by the given points moved with the box.
//
// Type codes given to Start (the algorithms of OpenCV's tracking module):
//   2 KCF, 3 CSRT, 4 MIL, 6 CSRT, 7 MedianFlow; any other code uses CSRT.

#include <cstdint>
#include <vector>

#include "platform/media/core/Object.h"

namespace media {

inline constexpr GUID CLSID_ObjectTracker{
    0x796F7F94, 0x8758, 0x4EF3, {0x88, 0x6B, 0xB2, 0x4B, 0x8D, 0xD7, 0x14, 0x47}};
inline constexpr GUID IID_IObjectTracker{
    0x7EFBA349, 0xCB0D, 0x478B, {0xBE, 0x01, 0x10, 0x7B, 0x8B, 0x97, 0x87, 0xF3}};

constexpr std::int32_t kTrackerKcf = 2;
constexpr std::int32_t kTrackerCsrt = 3;
constexpr std::int32_t kTrackerMil = 4;
constexpr std::int32_t kTrackerDefault = 6;
constexpr std::int32_t kTrackerMedianFlow = 7;

// Element types of a region array.
constexpr std::uint16_t kArrayR8 = 5;         // doubles
constexpr std::uint16_t kArrayDispatch = 9;   // reported by some producers for double arrays
constexpr std::uint16_t kArrayHaveIid = 0x40; // the feature flag that comes with that report

// A region array as the tracker answers it: its element type, feature flags and values.
struct RegionArray {
    std::uint16_t type = kArrayR8;
    std::uint16_t features = 0;
    std::vector<double> values;
};

class IObjectTracker : public virtual Object {
public:
    static constexpr GUID IID = IID_IObjectTracker;
    // Forgets the region, the buffer and the started tracker.
    virtual Result Reset() = 0;
    // The frame buffer read by Start and TrackNext: rows of 32-bit BGRA, `pitch` bytes from one
    // row to the next (negative for bottom-up rows), `top` the top row. A null top is accepted
    // (then every later frame is lost). E_INVALIDARG for a size outside 1..kMaxFrameDimension
    // or a pitch shorter than a row.
    virtual Result SetFrameBuffer(std::int32_t width, std::int32_t height, std::int32_t pitch,
                                  const std::uint8_t* top) = 0;
    // `count` points (x, y) from `values`; E_INVALIDARG when the array holds fewer than 2·count
    // values, count < 1, a value is not finite, or the points' box has no area inside the frame.
    virtual Result SetRegion(const std::vector<double>& values, std::int32_t count) = 0;
    // Starts following the region in the frame now in the buffer. `index` is ignored (−1).
    // E_FAIL without a buffer or region, or when the tracker cannot take the region.
    virtual Result Start(std::int32_t index, std::int32_t type) = 0;
    // 0 when the region was found in the frame now in the buffer, S_FALSE when it was lost, a
    // failure before Start.
    virtual Result TrackNext() = 0;
    // The last found region: count points, the four corners of the box (x1,y1) (x2,y1) (x2,y2)
    // (x1,y2) and then the given points moved with the box. E_FAIL before Start.
    virtual Result GetRegion(std::int32_t* count, RegionArray* values) = 0;
};

Ref<Object> CreateObjectTracker();

} // namespace media
