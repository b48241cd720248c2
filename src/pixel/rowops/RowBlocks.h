#pragma once
// The block formulas of the vector row kernels, written once over a lane set I (4 pixels in SSE2
// registers, 8 in AVX2 registers) and the row walker that runs them. I provides V, kPixels,
// Load/Store (aligned or not), Set1, And, Or, Add32, Sub32, Srl32, Sll32, Sub16, Add16, Srl16,
// Mullo16, MulHiU16, UnpackLo8/Hi8 (bytes to 16-bit lanes), UnpackLo32/Hi32 and PackUs16; its
// unpacks and packs work within 128-bit halves, which every formula here respects. Internal
// linkage, and no standard-library templates: each instruction-set unit gets its own copy of
// everything it instantiates.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "pixel/rowops/RowPixels.h"

namespace qc::pixel::rowops {
namespace {

// Each pixel's 32-bit lane value copied into both of its 16-bit lanes.
template <class I> inline typename I::V Both16(typename I::V v) {
    return I::Or(v, I::Sll32(v, 16));
}

// Fast blend of one block; w holds each pixel's weight (0..256) in its 32-bit lane. The (B, R)
// and (G, A) pairs are 16-bit lanes; the products are shifted and added as whole 32-bit lanes, so
// a blue borrow may reach red, as the block arithmetic is specified.
template <class I>
inline typename I::V FastBlendBlock(typename I::V t, typename I::V s, typename I::V w) {
    using V = typename I::V;
    const V w16 = Both16<I>(w);
    const V m = I::Set1(0x00FF00FF);
    const V trb = I::And(t, m), srb = I::And(s, m);
    const V tga = I::And(I::Srl32(t, 8), m), sga = I::And(I::Srl32(s, 8), m);
    const V rb = I::And(I::Add32(trb, I::Srl32(I::Mullo16(I::Sub16(srb, trb), w16), 8)), m);
    const V ga = I::And(I::Add32(tga, I::Srl32(I::Mullo16(I::Sub16(sga, tga), w16), 8)), m);
    return I::Or(I::Or(rb, I::Sll32(ga, 8)), I::Set1(static_cast<int32_t>(0xFF000000u)));
}

// Block weights from the source alpha: (257 a + 128) >> 8, or with opacity o: t + (t >> 7) with
// t = (o a) >> 8 as a 16-bit product.
template <class I> inline typename I::V FastBlendBlockWeight(typename I::V s) {
    const auto a = I::Srl32(s, 24);
    return I::Srl32(I::Add32(I::Mullo16(a, I::Set1(257)), I::Set1(128)), 8);
}
template <class I>
inline typename I::V FastBlendBlockWeight(typename I::V s, typename I::V opacity) {
    const auto t = I::Srl32(I::Mullo16(I::Srl32(s, 24), opacity), 8);
    return I::Add32(t, I::Srl32(t, 7));
}

// Blend-ex of one block; a holds each pixel's effective source alpha in its 32-bit lane. The
// sums a S + g T are 16-bit lanes (at most 65025) and are divided by the result alpha through the
// high half of a product with the 16-bit reciprocal.
template <class I>
inline typename I::V BlendExBlock(typename I::V t, typename I::V s, typename I::V a,
                                  const int32_t* reciprocals) {
    using V = typename I::V;
    const V half = I::Set1(128);
    const V at = I::Srl32(t, 24);
    const V x = I::Mullo16(at, a);
    const V g =
        I::Sub32(at, I::Srl32(I::Add32(I::Add32(x, I::Srl32(I::Add32(x, half), 8)), half), 8));
    const V ao = I::Add32(a, g);
    alignas(32) uint32_t lanes[I::kPixels];
    I::Store(lanes, ao, std::true_type{});
    for (uint32_t& l : lanes)
        l = reciprocals[l] > 65535 ? 65535u : uint32_t(reciprocals[l]);
    const V r16 = Both16<I>(I::Load(lanes, std::true_type{}));
    const V a16 = Both16<I>(a), g16 = Both16<I>(g);
    const V zero = I::Set1(0);
    auto half4 = [&](V aa, V gg, V rr, V ss, V tt) {
        const V sum = I::Add16(I::Mullo16(aa, ss), I::Mullo16(gg, tt));
        return I::MulHiU16(sum, rr);
    };
    const V lo = half4(I::UnpackLo32(a16, a16), I::UnpackLo32(g16, g16), I::UnpackLo32(r16, r16),
                       I::UnpackLo8(s, zero), I::UnpackLo8(t, zero));
    const V hi = half4(I::UnpackHi32(a16, a16), I::UnpackHi32(g16, g16), I::UnpackHi32(r16, r16),
                       I::UnpackHi8(s, zero), I::UnpackHi8(t, zero));
    return I::Or(I::And(I::PackUs16(lo, hi), I::Set1(0x00FFFFFF)), I::Sll32(ao, 24));
}

// Walks the rows: whole blocks with block(t, s), the rest with pixel(t, s) (byte pointers).
// AlignedT/AlignedS pick aligned loads and stores for the target and the source.
template <class I, bool AlignedT, bool AlignedS, class Block, class Pixel>
inline void WalkRows(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                     int32_t targetStride, int32_t sourceStride, Block&& block, Pixel&& pixel) {
    const int32_t body = width - width % I::kPixels;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* t = target + int64_t(y) * targetStride;
        const uint8_t* s = source + int64_t(y) * sourceStride;
        int32_t x = 0;
        for (; x < body; x += I::kPixels) {
            const auto tv = I::Load(t + x * 4, std::bool_constant<AlignedT>{});
            const auto sv = I::Load(s + x * 4, std::bool_constant<AlignedS>{});
            I::Store(t + x * 4, block(tv, sv), std::bool_constant<AlignedT>{});
        }
        for (; x < width; ++x)
            pixel(t + x * 4, s + x * 4);
    }
}

inline bool Aligned16(const void* p, int32_t stride) {
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0 && (stride & 15) == 0;
}

// Runs WalkRows with the copy specialised for the alignment of each image.
template <class I, class Block, class Pixel>
inline void WalkRowsByAlignment(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                                int32_t targetStride, int32_t sourceStride, Block&& block,
                                Pixel&& pixel) {
    const bool at = Aligned16(target, targetStride), as = Aligned16(source, sourceStride);
    if (at && as)
        WalkRows<I, true, true>(target, source, width, rows, targetStride, sourceStride, block,
                                pixel);
    else if (at)
        WalkRows<I, true, false>(target, source, width, rows, targetStride, sourceStride, block,
                                 pixel);
    else if (as)
        WalkRows<I, false, true>(target, source, width, rows, targetStride, sourceStride, block,
                                 pixel);
    else
        WalkRows<I, false, false>(target, source, width, rows, targetStride, sourceStride, block,
                                  pixel);
}

inline bool NothingToBlend(const void* target, const void* source, int32_t width, int32_t rows) {
    return !target || !source || width <= 0 || rows <= 0;
}

// The entries of the vector forms over a lane set (arguments as the plain forms).
template <class I>
void FastBlendRowsWith(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                       int32_t targetStride, int32_t sourceStride) {
    if (NothingToBlend(target, source, width, rows))
        return;
    WalkRows<I, false, false>(
        target, source, width, rows, targetStride, sourceStride,
        [](auto t, auto s) { return FastBlendBlock<I>(t, s, FastBlendBlockWeight<I>(s)); },
        [](uint8_t* t, const uint8_t* s) {
            StorePixel(t, FastBlendPixel(LoadPixel(t), LoadPixel(s), FastBlendWeight(s[3])));
        });
}

template <class I>
void FastBlendRowsOpacityWith(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                              int32_t targetStride, int32_t sourceStride, uint32_t opacity) {
    if (NothingToBlend(target, source, width, rows))
        return;
    const uint32_t o = opacity > 256 ? 256u : opacity;
    const auto ov = I::Set1(int32_t(o));
    WalkRows<I, false, false>(
        target, source, width, rows, targetStride, sourceStride,
        [ov](auto t, auto s) { return FastBlendBlock<I>(t, s, FastBlendBlockWeight<I>(s, ov)); },
        [o](uint8_t* t, const uint8_t* s) {
            StorePixel(t, FastBlendPixel(LoadPixel(t), LoadPixel(s), FastBlendWeight(s[3], o)));
        });
}

// Blend-ex with the source alpha scaled by o (256: unscaled, the form without opacity); with
// ByAlignment the copy specialised for each image's 16-byte alignment runs.
template <class I, bool ByAlignment>
void BlendExRowsWith(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                     int32_t targetStride, int32_t sourceStride, uint32_t opacity,
                     const int32_t* reciprocals) {
    if (NothingToBlend(target, source, width, rows) || !reciprocals)
        return;
    const uint32_t o = opacity > 256 ? 256u : opacity;
    const auto ov = I::Set1(int32_t(o));
    auto block = [reciprocals, ov](auto t, auto s) {
        const auto a = I::Srl32(I::Mullo16(I::Srl32(s, 24), ov), 8);
        return BlendExBlock<I>(t, s, a, reciprocals);
    };
    auto pixel = [reciprocals, o](uint8_t* t, const uint8_t* s) {
        BlendExPixel(t, s, (o * s[3]) >> 8, reciprocals);
    };
    if constexpr (ByAlignment)
        WalkRowsByAlignment<I>(target, source, width, rows, targetStride, sourceStride, block,
                               pixel);
    else
        WalkRows<I, false, false>(target, source, width, rows, targetStride, sourceStride, block,
                                  pixel);
}

} // namespace
} // namespace qc::pixel::rowops
