#pragma once
// One pixel of each row kernel, as the plain forms compute it; the vector forms use these for the
// pixels left after their blocks. Internal linkage: units built for different instruction sets
// include this, and no copy of one may stand in for another's.

#include <cstdint>

#include <cstring>

namespace qc::pixel::rowops {
namespace {

inline uint32_t LoadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StorePixel(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Fast blend weight from the source alpha, without and with an opacity 0..256.
inline uint32_t FastBlendWeight(uint32_t alpha) {
    return (alpha * 257u + 128) >> 8;
}
inline uint32_t FastBlendWeight(uint32_t alpha, uint32_t opacity) {
    return ((opacity * alpha) * 257u + 128) >> 16;
}

// Red and blue moved together in one 32-bit word, green alone; alpha 255. Per colour this is
// t + floor((s - t) * w / 256).
inline uint32_t FastBlendPixel(uint32_t t, uint32_t s, uint32_t w) {
    const uint32_t trb = t & 0xFF00FF, srb = s & 0xFF00FF;
    const uint32_t rb = (trb + (((srb - trb) * w) >> 8)) & 0xFF00FF;
    const uint32_t tg = t & 0xFF00, sg = s & 0xFF00;
    const uint32_t g = (tg + (((sg - tg) * w) >> 8)) & 0xFF00;
    return rb | g | 0xFF000000u;
}

// Nearest integer to v / 255 for v up to 65025.
inline uint32_t Div255(uint32_t v) {
    return (v + ((v + 128) >> 8) + 128) >> 8;
}

// Source over with straight alpha on both sides; a is the (opacity-scaled) source alpha.
inline void BlendExPixel(uint8_t* t, const uint8_t* s, uint32_t a, const int32_t* reciprocals) {
    const uint32_t d = t[3];
    const uint32_t g = d - Div255(d * a);
    const uint32_t ao = (a + g) & 0xFF;
    const uint32_t r = static_cast<uint32_t>(reciprocals[ao]);
    for (int c = 0; c < 3; ++c)
        t[c] = static_cast<uint8_t>(((s[c] * a + t[c] * g) * r) >> 16);
    t[3] = static_cast<uint8_t>(ao);
}

inline int32_t Premultiplied(int32_t c, int32_t a) {
    return (c * a + 255) >> 8;
}

// The mask weight m (before the opacity) of one mask pixel for a sub-mode 0..4 and its flags.
template <int SubMode, bool UseAlpha, bool Invert>
inline int32_t MaskWeight(int32_t b, int32_t g, int32_t r, int32_t a) {
    int32_t v;
    if constexpr (SubMode == 4) {
        v = a;
    } else if constexpr (SubMode == 0) {
        if constexpr (UseAlpha)
            v = 255 - a +
                ((183 * Premultiplied(g, a) + 54 * Premultiplied(r, a) +
                  19 * Premultiplied(b, a)) >>
                 8);
        else
            v = (183 * g + 54 * r + 19 * b) >> 8;
    } else {
        const int32_t x = SubMode == 1 ? r : (SubMode == 2 ? g : b);
        v = UseAlpha ? 255 - a + Premultiplied(x, a) : x;
    }
    return Invert ? v : 255 - v;
}

// Every byte of the target moves towards the second image by m / 255 (opacity already applied).
inline void MaskMixPixel(uint8_t* t, const uint8_t* c, int32_t m) {
    for (int ch = 0; ch < 4; ++ch)
        t[ch] = static_cast<uint8_t>((m * c[ch] + (255 - m) * t[ch] + 255) >> 8);
}

// Slot of the mask-mode member: 4 * sub-mode + 2 * use-alpha + invert, use-alpha counting as 0
// for sub-mode 4 (slots 18 and 19 are never selected); -1 for a sub-mode outside 0..4.
constexpr int32_t kMaskDispatchSlots = 20;
inline int32_t MaskDispatchIndex(int32_t subMode, int32_t useAlpha, int32_t invert) {
    if (subMode < 0 || subMode > 4)
        return -1;
    return 4 * subMode + ((useAlpha && subMode != 4) ? 2 : 0) + (invert ? 1 : 0);
}

template <int SubMode, bool UseAlpha, bool Invert>
inline void MaskBlendPixel(uint8_t* t, const uint8_t* c, const uint8_t* m, int32_t e) {
    int32_t w = MaskWeight<SubMode, UseAlpha, Invert>(m[0], m[1], m[2], m[3]);
    if (e < 255)
        w = (w * e + 255) >> 8;
    MaskMixPixel(t, c, w);
}

} // namespace
} // namespace qc::pixel::rowops
