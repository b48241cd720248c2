/*
 * Resamples a picture by a fraction of a pixel in sixteenths, mixing each pixel with its left,
 * upper and upper-left neighbours. Shift does the work for every kernel: it fills the row buffer
 * first, then goes from the last row up to row 0, so that a target lying on the source is
 * overwritten only after its pixels were read. Edges and corners go pixel by pixel, while the
 * interior goes through an InteriorFn that says where it stopped. The macro wraps Shift into the
 * public plain and SSE2 kernels, and SelectSubpixelShift picks one by CPU features.
 */
#include "pixel/kernels/geometry/SubpixelShift.h"

#include <algorithm>

#include "pixel/core/CpuFeatures.h"
#include "pixel/kernels/geometry/SubpixelShiftRows.h"
#include "pixel/rowops/PixelWord.h"

namespace qc::pixel::kernels {

namespace subpixel {

namespace {

using rowops::Load;
using rowops::Store;

inline uint32_t Channel(uint32_t p, int c) {
    return (p >> (8 * c)) & 0xFF;
}

// With the opaque mark the stored alpha byte is ignored, so a picture with a meaningless fourth
// byte still gives full coverage.
inline uint32_t AlphaOf(uint32_t p, bool opaque) {
    return opaque ? 255 : Channel(p, 3);
}

// Colour from two neighbours with weights summing to 256, alpha from its own sum.
inline uint32_t Edge(uint32_t a, int32_t wa, uint32_t b, int32_t wb, uint32_t alpha) {
    uint32_t out = 0;
    // Only the three colour channels are mixed here. Their weights sum to 256, so the outermost
    // pixels keep full colour and fade through alpha alone.
    for (int c = 0; c < 3; ++c)
        out |= ((Channel(a, c) * uint32_t(wa) + Channel(b, c) * uint32_t(wb)) >> 8) << (8 * c);
    return out | (alpha << 24);
}

// A corner: the one neighbour's colour, its alpha times its weight.
inline uint32_t Corner(uint32_t p, int32_t w, bool opaque) {
    // For example fx = 8, fy = 0 gives w00 = 128, so an opaque corner gets alpha (255 * 128) >> 8
    // = 127.
    return (p & 0xFFFFFFu) | (((AlphaOf(p, opaque) * uint32_t(w)) >> 8) << 24);
}

// The four weights sum to 256, so a channel reaches at most (255 * 256) >> 8 = 255 and cannot
// spill into the next one.
inline uint32_t Inside(uint32_t c, uint32_t l, uint32_t u, uint32_t ul, const Weights& w,
                       bool opaque) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t v = (Channel(c, k) * uint32_t(w.w00) + Channel(l, k) * uint32_t(w.w10) +
                            Channel(u, k) * uint32_t(w.w01) + Channel(ul, k) * uint32_t(w.w11)) >>
                           8;
        out |= v << (8 * k);
    }
    return opaque ? (out | 0xFF000000u) : out;
}

template <bool Opaque>
int32_t InteriorPlain(const uint8_t*, const uint8_t*, uint8_t*, int32_t, const Weights&,
                      uint32_t&) {
    // Leaves `prev` alone and hands the whole row, from pixel 1, to the scalar loop in Shift.
    return 1;
}

struct CombineSse2 {
    __m128i operator()(__m128i previous, __m128i current) const {
        // Moves `current` up by one pixel and drops the last pixel of `previous` into the gap: p0
        // p1 p2 p3 and c0 c1 c2 c3 give p3 c0 c1 c2.
        return _mm_or_si128(_mm_slli_si128(current, 4), _mm_srli_si128(previous, 12));
    }
};

template <bool Opaque>
int32_t InteriorSse2(const uint8_t* cur, const uint8_t* up, uint8_t* out, int32_t width,
                     const Weights& w, uint32_t& prev) {
    return InteriorVector<Opaque>(cur, up, out, width, w, prev, CombineSse2{});
}

} // namespace

void Shift(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
           uint8_t* target, int32_t targetStride, uint8_t* rowBuffer, uint8_t* columnBuffer,
           int32_t columnBufferStride, int32_t fx, int32_t fy, bool opaque, InteriorFn interior) {
    if (width < 1 || height < 1 || !source || !target || !rowBuffer || !columnBuffer)
        return;
    // Sixteen sixteenths would be a whole pixel, so the fractions stop at 15.
    fx = std::clamp(fx, 0, 15);
    fy = std::clamp(fy, 0, 15);
    const Weights w{(16 - fx) * (16 - fy), fx * (16 - fy), (16 - fx) * fy, fx * fy};
    // Colour weights where only two neighbours exist, each pair summing to 256: fx = 4 gives 64
    // for the left pixel and 192 for the right.
    const int32_t wl = 16 * fx, wr = 16 * (16 - fx), wu = 16 * fy, wd = 16 * (16 - fy);
    auto src = [&](int64_t x, int64_t y) { return Load(source + y * sourceStride + x * 4); };
    auto put = [&](int64_t x, int64_t y, uint32_t v) {
        Store(target + y * targetStride + x * 4, v);
    };
    auto column = [&](int64_t y, uint32_t v) { Store(columnBuffer + y * columnBufferStride, v); };
    auto alpha = [&](uint32_t p) { return AlphaOf(p, opaque); };
    // The last row, from source row H-1 before it is overwritten.
    {
        const int64_t y = height - 1;
        Store(rowBuffer, Corner(src(0, y), w.w01, opaque));
        for (int64_t x = 1; x < width; ++x) {
            const uint32_t l = src(x - 1, y), r = src(x, y);
            Store(rowBuffer + x * 4,
                  Edge(l, wl, r, wr, (w.w01 * alpha(r) + w.w11 * alpha(l)) >> 8));
        }
        Store(rowBuffer + int64_t(width) * 4, Corner(src(width - 1, y), w.w11, opaque));
    }
    // Rows H-1 up to 1, each from its own source row and the one above.
    for (int64_t y = height - 1; y >= 1; --y) {
        const uint8_t* cur = source + y * sourceStride;
        const uint8_t* up = cur - sourceStride;
        uint8_t* out = target + y * targetStride;
        // Both are read before the store below, because `out` may be `cur`. From here on `prev` is
        // the only copy of the unshifted left neighbour.
        uint32_t prev = Load(cur);
        const uint32_t up0 = Load(up);
        Store(out, Edge(up0, wu, prev, wd, (w.w00 * alpha(prev) + w.w01 * alpha(up0)) >> 8));
        int64_t x = interior(cur, up, out, width, w, prev);
        // Takes over at the pixel where `interior` stopped, with `prev` holding source pixel x -
        // 1.
        for (; x < width; ++x) {
            const uint32_t c = Load(cur + x * 4);
            Store(out + x * 4,
                  Inside(c, prev, Load(up + x * 4), Load(up + (x - 1) * 4), w, opaque));
            prev = c;
        }
        // `prev` is now the row's last source pixel, which is also the left neighbour of the extra
        // column.
        const uint32_t ul = Load(up + int64_t(width - 1) * 4);
        column(y, Edge(ul, wu, prev, wd, (w.w10 * alpha(prev) + w.w11 * alpha(ul)) >> 8));
    }
    // Row 0 last: only the row itself exists.
    uint32_t prev = src(0, 0);
    put(0, 0, Corner(prev, w.w00, opaque));
    for (int64_t x = 1; x < width; ++x) {
        const uint32_t c = src(x, 0);
        put(x, 0, Edge(prev, wl, c, wr, (w.w00 * alpha(c) + w.w10 * alpha(prev)) >> 8));
        prev = c;
    }
    column(0, Corner(prev, w.w10, opaque));
}

} // namespace subpixel

// The unnamed parameter is the row buffer's stride, which is not needed as only one row is written
// there.
#define QC_SUBPIXEL_KERNEL(Name, Opaque, Interior)                                                 \
    void Name(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,          \
              uint8_t* target, int32_t targetStride, uint8_t* rowBuffer, int32_t,                  \
              uint8_t* columnBuffer, int32_t columnBufferStride, int32_t fx, int32_t fy) {         \
        subpixel::Shift(source, sourceStride, width, height, target, targetStride, rowBuffer,      \
                        columnBuffer, columnBufferStride, fx, fy, Opaque, Interior);               \
    }

QC_SUBPIXEL_KERNEL(SubpixelShiftAlpha, false, subpixel::InteriorPlain<false>)
QC_SUBPIXEL_KERNEL(SubpixelShiftOpaque, true, subpixel::InteriorPlain<true>)
QC_SUBPIXEL_KERNEL(SubpixelShiftAlphaSSE2, false, subpixel::InteriorSse2<false>)
QC_SUBPIXEL_KERNEL(SubpixelShiftOpaqueSSE2, true, subpixel::InteriorSse2<true>)

#undef QC_SUBPIXEL_KERNEL

SubpixelShiftFn SelectSubpixelShift(uint32_t cpuFeatures, bool opaque) {
    if (cpuFeatures & CPU_SSSE3)
        return opaque ? &SubpixelShiftOpaqueSSSE3 : &SubpixelShiftAlphaSSSE3;
    if (cpuFeatures & CPU_SSE2)
        return opaque ? &SubpixelShiftOpaqueSSE2 : &SubpixelShiftAlphaSSE2;
    return opaque ? &SubpixelShiftOpaque : &SubpixelShiftAlpha;
}

} // namespace qc::pixel::kernels
