#pragma once
// The per-pixel arithmetic of the chroma key, shared by the members and the record helper.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "pixel/chroma/ChromaSettings.h"

namespace qc::pixel {
namespace chroma_detail {

constexpr int32_t kEmptyDiff2 = 65536; // start of every minimum: above any 8-bit square

// A threshold squared; magnitudes beyond what 32 bits square saturate.
inline int32_t Square(int32_t v) {
    const int64_t s = int64_t(v) * int64_t(v);
    return s > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                   : int32_t(s);
}

// Truncation toward zero; not a number or outside 32 bits gives the most negative integer.
inline int32_t TruncateToInt(float t) {
    if (!(t > -2147483904.0f && t < 2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

// Y, U, V of a pixel for key type 2 (full-range BT.601 in 16.16, floored).
inline void PixelYuv(int32_t b, int32_t g, int32_t r, int32_t& y, int32_t& u, int32_t& v) {
    y = (7471 * b + 38470 * g + 19595 * r) >> 16;
    u = (32768 * (b + 255) - 11058 * r - 21710 * g) >> 16;
    v = (32768 * (r + 255) - 5329 * b - 27439 * g) >> 16;
}

// The record of one pixel. Key type 0 reads block 0 alone and keeps no 65536 start; key type 1
// takes each minimum over the blocks; key type 2 compares against V, U, Y entries.
template <int KeyType, bool Adaptive>
inline void FillRecord(uint32_t px, const ChromaColourBlock* blocks, const uint8_t* entries,
                       int32_t count, float& dist, int32_t& y2, int32_t& u2, int32_t& v2) {
    const int32_t b = px & 0xFF, g = (px >> 8) & 0xFF, r = (px >> 16) & 0xFF;
    if (KeyType == 0 && count > 0) {
        const ChromaColourBlock& k = blocks[0];
        const int32_t dy = (k.YR[r] + k.YG[g] + k.YB[b]) >> 16;
        const int32_t du = (k.UR[r] + k.UG[g] + k.UB[b]) >> 16;
        const int32_t dv = (k.VR[r] + k.VG[g] + k.VB[b]) >> 16;
        y2 = dy * dy;
        u2 = du * du;
        v2 = dv * dv;
        if constexpr (Adaptive)
            dist = std::sqrt(float(u2 + v2));
        return;
    }
    int32_t my = kEmptyDiff2, mu = kEmptyDiff2, mv = kEmptyDiff2, ms = kEmptyDiff2;
    if constexpr (KeyType == 2) {
        int32_t py, pu, pv;
        PixelYuv(b, g, r, py, pu, pv);
        for (int32_t j = 0; j < count; ++j) {
            const uint8_t* e = entries + size_t(j) * 4;
            const int32_t dy = py - e[2], du = pu - e[1], dv = pv - e[0];
            my = std::min(my, dy * dy);
            mu = std::min(mu, du * du);
            mv = std::min(mv, dv * dv);
            if constexpr (Adaptive)
                ms = std::min(ms, du * du + dv * dv);
        }
    } else {
        for (int32_t j = 0; j < count; ++j) {
            const ChromaColourBlock& k = blocks[j];
            const int32_t dy = (k.YR[r] + k.YG[g] + k.YB[b]) >> 16;
            const int32_t du = (k.UR[r] + k.UG[g] + k.UB[b]) >> 16;
            const int32_t dv = (k.VR[r] + k.VG[g] + k.VB[b]) >> 16;
            my = std::min(my, dy * dy);
            mu = std::min(mu, du * du);
            mv = std::min(mv, dv * dv);
            if constexpr (Adaptive)
                ms = std::min(ms, du * du + dv * dv);
        }
    }
    y2 = my;
    u2 = mu;
    v2 = mv;
    if constexpr (Adaptive)
        dist = std::sqrt(float(ms));
}

// The ramp of a band pixel, in single precision and in this order: (m − start) · alpha ·
// reciprocal, truncated, clamped to 0 .. 255.
inline uint8_t RampAlpha(float m, float rampStart, float rampReciprocal, uint32_t alpha) {
    float t = m - rampStart;
    t = t * float(alpha);
    t = t * rampReciprocal;
    const int32_t n = TruncateToInt(t);
    return uint8_t(n < 0 ? 0 : n > 255 ? 255 : n);
}

} // namespace chroma_detail
} // namespace qc::pixel
