// The diffuse transition: every pixel is copied or cleared by a random test per pixel.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/transition/TransitionRows.h"
#include "pixel/kernels/transition/Transitions.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace transitions;

struct DiffuseGeometry {
    bool alongX;     // types 1, 2
    bool fromLast;   // types 1, 4: each cell opens from its last column or row
    int32_t s, g, h; // cell size (at least 2), s - 1, band
};

bool Geometry(int32_t type, int32_t cellWidth, int32_t cellHeight, double q, DiffuseGeometry& out) {
    if (type < 1 || type > 4)
        return false;
    out.alongX = type <= 2;
    out.fromLast = type == 1 || type == 4;
    out.s = std::max(out.alongX ? cellWidth : cellHeight, 2);
    out.g = out.s - 1;
    out.h = std::max(1, static_cast<int32_t>(out.g * q));
    return true;
}

// The images every entry works on, from their lowest rows.
using Frame = ImagePair;

void CopyOrClear(const Frame& f, int32_t x, int32_t y, bool copy) {
    uint32_t* t = reinterpret_cast<uint32_t*>(Row(f.target, f.targetStride, y)) + x;
    *t = copy ? reinterpret_cast<const uint32_t*>(Row(f.source, f.sourceStride, y))[x] : 0u;
}

void DiffuseScalar(const Frame& f, const DiffuseGeometry& geo, uint32_t seed) {
    // Per position in the cell: the threshold and whether R <= T copies (near the opening edge)
    // or clears (beyond the band).
    std::vector<int32_t> threshold(size_t(geo.s));
    std::vector<uint8_t> copyBelow(size_t(geo.s));
    for (int32_t k = 0; k < geo.s; ++k) {
        const int32_t d = geo.fromLast ? geo.s - 1 - k : k;
        if (d <= geo.h) {
            const double t = double(d) / geo.h;
            threshold[k] = static_cast<int32_t>((100 * geo.h / geo.g) * t + (1 - t) * 100);
            copyBelow[k] = 1;
        } else {
            const int32_t rest = geo.s - geo.h - 1;
            const double t = double(geo.s - 1 - d) / rest;
            threshold[k] = static_cast<int32_t>((100 * rest / geo.g) * t + (1 - t) * 100);
            copyBelow[k] = 0;
        }
    }
    uint32_t state = seed;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x) {
            state = ~(state * 1664525u + 1013904223u);
            const uint32_t r = ((state >> 8) * 100u) >> 24;
            const int32_t k = (geo.alongX ? x : y) % geo.s;
            const bool below = int32_t(r) <= threshold[k];
            CopyOrClear(f, x, y, copyBelow[k] ? below : !below);
        }
}

// A float truncated to int the way the processor's conversion does (NaN and out-of-range values
// give the "integer indefinite" 0x80000000), then cut to its low 16 bits.
int16_t Threshold16(float v) {
    int32_t i = std::numeric_limits<int32_t>::min();
    if (v == v && v > -2147483648.0f && v < 2147483648.0f)
        i = static_cast<int32_t>(v);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(i)));
}

// The threshold of a phase on curve A (types 1, 4) or curve B (types 2, 3), single precision.
int16_t CurveThreshold(bool curveA, int32_t phase, const DiffuseGeometry& geo) {
    const float g = float(geo.g), h = float(geo.h), D = float(geo.g - geo.h), ph = float(phase);
    if (curveA) {
        if (phase < geo.g - geo.h)
            return int16_t(Threshold16(ph * (128.0f / D - 128.0f / g)) - 1);
        return Threshold16(256.0f - float(geo.s) * (128.0f / h) + ph * (128.0f / h - 128.0f / g));
    }
    if (phase <= geo.h)
        return int16_t(Threshold16(ph * (128.0f / h - 128.0f / g)) - 1);
    return Threshold16(ph * (128.0f / D - 128.0f / g) + (129.0f - h * (128.0f / D)));
}

void DiffuseSse2(const Frame& f, const DiffuseGeometry& geo, int16_t* thresholds, uint32_t seed) {
    const int32_t positions = geo.alongX ? f.width : f.height;
    for (int32_t k = 0; k < positions; ++k)
        thresholds[k] = CurveThreshold(geo.fromLast, (k + 1) % (geo.s + 1), geo);
    const bool copyAtOrBelow = geo.fromLast;
    uint32_t state = seed;
    alignas(16) int16_t rowThreshold[4];
    for (int32_t y = 0; y < f.height; ++y) {
        state += uint32_t(y);
        const uint32_t* src = reinterpret_cast<const uint32_t*>(Row(f.source, f.sourceStride, y));
        uint32_t* dst = reinterpret_cast<uint32_t*>(Row(f.target, f.targetStride, y));
        int32_t x = 0;
        for (; x + 4 <= f.width; x += 4) {
            state = state * 1664525u + 1013904223u;
            for (int i = 0; i < 4; ++i)
                rowThreshold[i] = thresholds[geo.alongX ? x + i : y];
            // r = (byte + 1) >> 1 for the four bytes of the state, lowest first.
            const __m128i bytes =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(state)), _mm_setzero_si128());
            const __m128i r = _mm_srli_epi16(_mm_add_epi16(bytes, _mm_set1_epi16(1)), 1);
            const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowThreshold));
            __m128i keep = _mm_cmpgt_epi16(r, t); // r > T
            if (copyAtOrBelow)
                keep = _mm_xor_si128(keep, _mm_set1_epi16(-1));
            keep = _mm_unpacklo_epi16(keep, keep);
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_and_si128(pixels, keep));
        }
        if (x < f.width) {
            state = state * 1664525u + 1013904223u;
            for (int32_t i = 0; x < f.width; ++x, ++i) {
                const int32_t r = int32_t(((state >> (8 * i)) & 0xFF) + 1) >> 1;
                const int16_t t = thresholds[geo.alongX ? x : y];
                const bool copy = copyAtOrBelow ? r <= t : r > t;
                dst[x] = copy ? src[x] : 0u;
            }
        }
    }
}

// Both entries: the SSE2 variant when asked for and its scratch array can be had, else scalar.
void Diffuse(bool sse2, const ImageView& target, const ConstImageView& source,
             const TransitionSettings& s) {
    Frame f(target, source);
    if (f.Empty())
        return;
    f.FromLowestRows();
    const int32_t width = f.width, height = f.height;
    double q = Clamp01(s.progress);
    q = s.reverse ? q : 1 - q;
    std::optional<ipp::AlignedBuffer> scratch;
    if (sse2)
        scratch.emplace(size_t(std::max(width, height)) * 4 + 96);
    const bool vector = scratch && *scratch;
    DiffuseGeometry geo;
    if (!Geometry(s.type, s.cellWidth, s.cellHeight, q, geo))
        ClearRows(f.target, width, height, f.targetStride);
    else if (!vector)
        DiffuseScalar(f, geo, TickCountMs());
    else if (q == 1.0)
        CopyPixelRows32(f.target, width, height, f.targetStride, f.source, f.sourceStride, false);
    else
        DiffuseSse2(f, geo, reinterpret_cast<int16_t*>(scratch->get()), TickCountMs());
    MixFourChannels(f.target, width, height, f.targetStride, f.source, f.sourceStride, s.opacity);
}

} // namespace

void DiffuseTransitionRows32(const ImageView& target, const ConstImageView& source,
                             const TransitionSettings& settings) {
    Diffuse(false, target, source, settings);
}

void DiffuseTransitionRowsSSE2(const ImageView& target, const ConstImageView& source,
                               const TransitionSettings& settings) {
    Diffuse(true, target, source, settings);
}

} // namespace qc::pixel
