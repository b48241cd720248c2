#pragma once
// The face landmark detector: finds faces in an 8-bit grey picture with dlib's frontal face
// detector (HOG features, no model file) and places the 68 points of the iBUG 300-W markup on
// each with dlib's shape predictor, whose model file ("facelndm.dat") must be a serialised
// dlib::shape_predictor of 68 parts; any other content fails LoadModel.
//
// Detections whose score is below kFaceDetectionThreshold are dropped (dlib's own threshold is
// 0; weak matches on clothes and patterned backgrounds score just above it).
//
// Result of Detect: for each face in the detector's order 136 integers, x and y of points 0 to 67
// (pixels, rows counted from the picture's top); with no face 136 times -1.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/media/core/Object.h"

namespace media {

inline constexpr GUID CLSID_FaceLandmarker{
    0x32DB1FAB, 0xA0F7, 0x4D84, {0xB9, 0xF2, 0x25, 0x0B, 0xE5, 0xD6, 0x9B, 0x2F}};
inline constexpr GUID IID_IFaceLandmarker{
    0x90E1A089, 0x2AB7, 0x49BC, {0xA2, 0x85, 0xC7, 0x70, 0x05, 0x1A, 0x5B, 0x6C}};

inline constexpr std::uint64_t kMaxFaceModelBytes = std::uint64_t(256) << 20;
inline constexpr std::int32_t kFacePointCount = 68;
inline constexpr double kFaceDetectionThreshold = 0.25;

class IFaceLandmarker : public virtual Object {
public:
    static constexpr GUID IID = IID_IFaceLandmarker;
    // S_OK; E_INVALIDARG for a path that is not a regular file or over the size cap; E_FAIL when
    // the file is no 68-point shape predictor. A failure leaves no model loaded.
    virtual Result LoadModel(std::string_view path) = 0;
    // pixels: the first row of a width x height grey picture whose rows lie stride bytes apart
    // (negative for bottom-up rows). pointCount must be 68. E_FAIL without a model, E_INVALIDARG
    // for a bad size, buffer or count; the result is replaced only on success.
    virtual Result Detect(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                          std::int32_t stride, std::int32_t pointCount,
                          std::vector<std::int32_t>* result) = 0;
};

Ref<Object> CreateFaceLandmarker();

} // namespace media
