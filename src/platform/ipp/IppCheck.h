#pragma once
// Checks the layer's operations make before they write (inside the layer only).

#include <cstdint>
#include <initializer_list>

#include "platform/ipp/IppCore.h"

namespace qc::ipp::detail {

// Call before any OpenCV function: makes OpenCV sequential, once per process.
void UseOpenCv();

inline Status CheckRoi(Size roi) {
    return roi.width <= 0 || roi.height <= 0 ? kStsSizeErr : kStsNoErr;
}

// One image of the call: present and with a step that holds a row of the region.
inline Status CheckImage(const void* p, int32_t step, Size roi, int32_t pixelBytes) {
    if (!p)
        return kStsNullPtrErr;
    if (Status s = CheckRoi(roi))
        return s;
    if (int64_t(step) < int64_t(roi.width) * pixelBytes)
        return kStsStepErr;
    return kStsNoErr;
}

// The first non-zero status of several checks.
inline Status FirstError(std::initializer_list<Status> statuses) {
    for (Status s : statuses)
        if (s != kStsNoErr)
            return s;
    return kStsNoErr;
}

template <class T> inline T* Row(T* base, int32_t step, int32_t y) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(base) + int64_t(y) * step);
}

} // namespace qc::ipp::detail
