/*
 * Rebuilds the masked pixels of a three-channel picture through OpenCV, in a sequence of size
 * query, init and run where the caller supplies the buffers. The state made by the init step
 * carries the mask pointer, radius and method to the run, which takes only the pictures, the roi
 * and scratch memory besides. The run works into the scratch picture and copies only masked pixels
 * out of it, which is what lets source and target be one image. Arguments are checked before any
 * pixel is written, and the first failing check decides the status.
 */
#include "platform/ipp/IppInpaint.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cmath>
#include <cstring>
#include <new>

#include "platform/ipp/IppCheck.h"

namespace qc::ipp {

using detail::CheckImage;
using detail::FirstError;
using detail::Row;

// Holds the mask by pointer, not by copy: the mask must stay alive, with its step unchanged, from
// InpaintInit to the last Inpaint_8u_C3 call that uses this state.
struct InpaintState {
    const uint8_t* mask;
    int32_t maskStep;
    Size roi;
    float radius;
    int32_t flags;
};

namespace {

// isfinite turns away NaN and infinity, the comparison turns away zero and negative radii.
Status CheckRadius(float radius) {
    return std::isfinite(radius) && radius > 0 ? kStsNoErr : kStsBadArgErr;
}

} // namespace

Status FastMarchingGetBufferSize(Size roi, int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    if (Status s = detail::CheckRoi(roi))
        return s;
    // Widened before multiplying, so the product cannot wrap in 32 bits ahead of the limit test;
    // 24 x 16 gives 384 bytes.
    const size_t n = size_t(roi.width) * roi.height;
    if (n > size_t(INT32_MAX))
        return kStsSizeErr;
    *bytes = int32_t(n); // the binary mask
    return kStsNoErr;
}

Status FastMarching_8u32f_C1(const uint8_t* mask, int32_t maskStep, float* distance,
                             int32_t distanceStep, Size roi, float radius, uint8_t* buffer) {
    if (!buffer)
        return kStsNullPtrErr;
    if (Status s = FirstError({CheckImage(mask, maskStep, roi, 1),
                               CheckImage(distance, distanceStep, roi, 4), CheckRadius(radius)}))
        return s;
    detail::UseOpenCv();
    // distanceTransform measures from each non-zero pixel to the nearest zero one, so masked
    // pixels must be the non-zero ones here. Rows are packed, width bytes apart, which is why
    // width x height bytes suffice.
    cv::Mat binary(roi.height, roi.width, CV_8UC1, buffer, size_t(roi.width));
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* m = Row(mask, maskStep, y);
        for (int32_t x = 0; x < roi.width; ++x)
            binary.at<uint8_t>(y, x) = m[x] ? 255 : 0;
    }
    // Already has the size and type the transform produces, so OpenCV writes into the caller's
    // rows instead of allocating a matrix.
    cv::Mat out(roi.height, roi.width, CV_32FC1, distance, size_t(distanceStep));
    cv::distanceTransform(binary, out, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    return kStsNoErr;
}

Status InpaintGetSize(const uint8_t* mask, int32_t maskStep, Size roi, float radius, int32_t flags,
                      int32_t channels, int32_t* stateBytes, int32_t* bufferBytes) {
    if (!stateBytes || !bufferBytes)
        return kStsNullPtrErr;
    if (Status s = FirstError({CheckImage(mask, maskStep, roi, 1), CheckRadius(radius)}))
        return s;
    if ((flags != kInpaintTelea && flags != kInpaintNavierStokes) || channels != 3)
        return kStsBadArgErr;
    const size_t n = size_t(roi.width) * roi.height * 3;
    if (n > size_t(INT32_MAX))
        return kStsSizeErr;
    *stateBytes = int32_t(sizeof(InpaintState));
    *bufferBytes = int32_t(n); // the rebuilt picture before it is written back
    return kStsNoErr;
}

// Constructs the state inside stateBuffer, so *state points into that memory, which must be
// aligned for the struct and outlive its use. The struct holds only plain values, so nothing has
// to be destroyed before the buffer is released.
Status InpaintInit(InpaintState** state, const float* distance, int32_t distanceStep,
                   const uint8_t* mask, int32_t maskStep, Size roi, float radius, int32_t flags,
                   uint8_t* stateBuffer, uint8_t* initBuffer) {
    (void)initBuffer;
    if (!state || !stateBuffer)
        return kStsNullPtrErr;
    if (Status s = FirstError({CheckImage(distance, distanceStep, roi, 4),
                               CheckImage(mask, maskStep, roi, 1), CheckRadius(radius)}))
        return s;
    if (flags != kInpaintTelea && flags != kInpaintNavierStokes)
        return kStsBadArgErr;
    *state = new (stateBuffer) InpaintState{mask, maskStep, roi, radius, flags};
    return kStsNoErr;
}

Status Inpaint_8u_C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                     InpaintState* state, uint8_t* buffer) {
    if (!state || !buffer)
        return kStsNullPtrErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 3), CheckImage(dst, dstStep, roi, 3)}))
        return s;
    // The stored mask is read with this roi, so a different size would pair pixels with the wrong
    // mask entries or run past its end.
    if (roi.width != state->roi.width || roi.height != state->roi.height)
        return kStsSizeErr;
    detail::UseOpenCv();
    // cv::Mat has no constructor for const data; the cast only serves that, as source and mask are
    // inputs to cv::inpaint.
    const cv::Mat in(roi.height, roi.width, CV_8UC3, const_cast<uint8_t*>(src), size_t(srcStep));
    const cv::Mat mask(roi.height, roi.width, CV_8UC1, const_cast<uint8_t*>(state->mask),
                       size_t(state->maskStep));
    // Kept apart from dst, because dst may be the source that the rebuilding still reads.
    cv::Mat out(roi.height, roi.width, CV_8UC3, buffer, size_t(roi.width) * 3);
    // OpenCV numbers the methods the other way round.
    cv::inpaint(in, mask, out, double(state->radius),
                state->flags == kInpaintTelea ? cv::INPAINT_TELEA : cv::INPAINT_NS);
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* m = mask.ptr<uint8_t>(y);
        const uint8_t* o = out.ptr<uint8_t>(y);
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        // Unmasked pixels come from the source, not from the scratch picture, and are skipped
        // altogether when both rows are the same memory.
        for (int32_t x = 0; x < roi.width; ++x)
            if (m[x])
                std::memcpy(d + x * 3, o + x * 3, 3);
            else if (d != s)
                std::memcpy(d + x * 3, s + x * 3, 3);
    }
    return kStsNoErr;
}

} // namespace qc::ipp
