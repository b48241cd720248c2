#pragma once
// Test images of the kernel tests: a bottom-up source and target bound to a kernel record, pixel
// packing and ramps.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pixel/core/ConstImageView.h"
#include "pixel/core/ImageView.h"

namespace qc::pixel::kernel_images {

inline const int kOff = 0, kOn = 1;

// A source and a target of the same size, bottom-up like canvas images, bound to a kernel record.
struct Images {
    int32_t width, height;
    std::vector<uint32_t> source, target;
    EffectKernelParams params;
    Images(int32_t w, int32_t h, double opacity = 1.0)
        : width(w), height(h), source(size_t(w) * h), target(size_t(w) * h, 0x5A5A5A5Au) {
        rebind();
        SetKernelOpacity(params, opacity);
    }
    Images(const Images& other)
        : width(other.width), height(other.height), source(other.source), target(other.target),
          params(other.params) {
        params.privateSettings = nullptr;
        rebind();
    }
    ~Images() { DeletePrivateSettings(params); }
    void rebind() {
        const int32_t stride = -width * 4;
        auto row0 = [&](std::vector<uint32_t>& v) {
            return reinterpret_cast<uint8_t*>(v.data() + size_t(height - 1) * width);
        };
        InitSourceImageView(params, row0(source), stride, width, height, 1);
        InitTargetImageView(params, row0(target), stride, width, height, 1);
    }
    // The record's views as the kernels that take views see them.
    ImageView TargetImage() const {
        return {params.target.data, params.target.width, params.target.height,
                params.target.stride};
    }
    ConstImageView SourceImage() const {
        return {params.source.data, params.source.width, params.source.height,
                params.source.stride};
    }
    // Pixel (x, y) counted from row 0 (the highest address).
    uint32_t& src(int x, int y) { return source[size_t(height - 1 - y) * width + x]; }
    uint32_t& dst(int x, int y) { return target[size_t(height - 1 - y) * width + x]; }
    void fill(uint32_t value) { source.assign(source.size(), value); }
};

inline uint32_t Pixel(int b, int g, int r, int a) {
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
inline int B(uint32_t p) {
    return p & 0xFF;
}
inline int G(uint32_t p) {
    return (p >> 8) & 0xFF;
}
inline int R(uint32_t p) {
    return (p >> 16) & 0xFF;
}
inline int A(uint32_t p) {
    return p >> 24;
}

// A 256 x 256 ramp: blue = x, green = y, red = (x + y) / 2, alpha = x ^ y.
inline Images BigRamp(double opacity = 1.0) {
    Images im(256, 256, opacity);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            im.src(x, y) = Pixel(x, y, (x + y) / 2, x ^ y);
    return im;
}

// A random source and a target of another size (the effect's extended bounds), both bottom-up,
// bound to a kernel record; the target starts as 0x5A5A5A5A.
struct SizedImages {
    int w, h, tw, th;
    std::vector<uint32_t> source, target;
    EffectKernelParams params;
    SizedImages(int w, int h, int tw, int th, double opacity, uint32_t seed = 11)
        : w(w), h(h), tw(tw), th(th), source(size_t(w) * h), target(size_t(tw) * th, 0x5A5A5A5A) {
        std::mt19937 rng(seed);
        for (uint32_t& p : source)
            p = rng();
        InitSourceImageView(params, row0(source, w, h), -4 * w, w, h, 1);
        InitTargetImageView(params, row0(target, tw, th), -4 * tw, tw, th, 1);
        SetKernelOpacity(params, opacity);
    }
    ~SizedImages() { DeletePrivateSettings(params); }
    SizedImages(const SizedImages&) = delete;
    static uint8_t* row0(std::vector<uint32_t>& v, int w, int h) {
        return reinterpret_cast<uint8_t*>(v.data() + size_t(h - 1) * w);
    }
    // The two images as views (row 0, signed stride).
    ImageView sourceView() { return {row0(source, w, h), w, h, -4 * w}; }
    ImageView targetView() { return {row0(target, tw, th), tw, th, -4 * tw}; }
    // Pixel (x, y) counted from row 0 (the highest address).
    uint32_t src(int x, int y) const { return source[size_t(h - 1 - y) * w + x]; }
    uint32_t dst(int x, int y) const { return target[size_t(th - 1 - y) * tw + x]; }
    // The source centred in the target counted from the lowest row (an odd extra row goes to the
    // top), the band around it its nearest edge colour with alpha 0.
    uint32_t padded(int x, int y) const {
        const int ox = (tw - w) >> 1, oy = th - h - ((th - h) >> 1);
        const int sx = std::clamp(x - ox, 0, w - 1), sy = std::clamp(y - oy, 0, h - 1);
        return x - ox != sx || y - oy != sy ? src(sx, sy) & 0xFFFFFF : src(sx, sy);
    }
};

} // namespace qc::pixel::kernel_images
