#pragma once
// A view that is only read (a kernel's source): row 0, size and signed stride, as ImageView has
// them. Every ImageView converts to one.

#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

struct ConstImageView {
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;

    ConstImageView() = default;
    ConstImageView(const uint8_t* d, int32_t w, int32_t h, int32_t s)
        : data(d), width(w), height(h), stride(s) {}
    ConstImageView(const ImageView& v)
        : data(v.data), width(v.width), height(v.height), stride(v.stride) {}
};

} // namespace qc::pixel
