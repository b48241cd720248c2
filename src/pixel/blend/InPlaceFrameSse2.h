#pragma once
// The frame every SSE2 member of the in-place family shares: four pixels per 128-bit vector, one
// pixel per 32-bit lane, held planar (one vector per byte position B, G, R, A); the lane arithmetic
// the body formulas are written in (exact products, the three-byte division q(), the float divide
// back); and the walk of a run (body quads left to right, then the tail pixels one by one) behind
// the clip loop.
//
// The float divide back relies on the processor's default rounding (nearest, ties to even); nothing
// here changes MXCSR. Build without fast-math and without FP contraction.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "pixel/blend/BlendTypes.h"
#include "pixel/blend/ClipLoop.h"

namespace qc::pixel::sse2 {

using V = __m128i;

inline V Splat(int32_t v) {
    return _mm_set1_epi32(v);
}
inline V Add(V a, V b) {
    return _mm_add_epi32(a, b);
}
inline V Sub(V a, V b) {
    return _mm_sub_epi32(a, b);
}
inline V And(V a, V b) {
    return _mm_and_si128(a, b);
}
inline V Or(V a, V b) {
    return _mm_or_si128(a, b);
}
inline V Shr(V a, int n) {
    return _mm_srli_epi32(a, n);
}
inline V Sar(V a, int n) {
    return _mm_srai_epi32(a, n);
}
inline V Shl(V a, int n) {
    return _mm_slli_epi32(a, n);
}
inline V Eq(V a, V b) {
    return _mm_cmpeq_epi32(a, b);
}
inline V Gt(V a, V b) {
    return _mm_cmpgt_epi32(a, b);
}
// mask ? a : b, mask lanes all ones or all zeros.
inline V Select(V mask, V a, V b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline V Min(V a, V b) {
    return Select(Gt(a, b), b, a);
}
inline V Max(V a, V b) {
    return Select(Gt(a, b), a, b);
}
inline V Clamp(V v, int32_t lo, int32_t hi) {
    return Min(Max(v, Splat(lo)), Splat(hi));
}

// Exact product of two lanes that both hold 0..65535: the low and unsigned high halves of a 16-bit
// multiply assembled into the 32-bit lane.
inline V Mul(V a, V b) {
    const V lo = _mm_mullo_epi16(a, b);
    const V hi = _mm_mulhi_epu16(a, b);
    return _mm_or_si128(_mm_and_si128(lo, Splat(0xFFFF)), _mm_slli_epi32(hi, 16));
}
// Exact product of two lanes that both hold bytes (at most 65025: one 16-bit multiply).
inline V MulBytes(V a, V b) {
    return _mm_mullo_epi16(a, b);
}
// Low 32 bits of the product of any two lanes (signed products included).
inline V MulS(V a, V b) {
    const V even = _mm_mul_epu32(a, b);
    const V odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
// m(a, b) = (a*b + 255) >> 8 for lanes holding bytes: the product fits the low 16-bit half of the
// lane, so one 16-bit multiply forms it exactly.
inline V M8(V a, V b) {
    return Shr(Add(MulBytes(a, b), Splat(255)), 8);
}
// q(E) = (E + (E >> 7)) >> 16, unsigned: the body's division of a three-byte sum by 65025.
inline V Q(V e) {
    return Shr(Add(e, Shr(e, 7)), 16);
}
// The same with arithmetic shifts, for signed sums.
inline V QSigned(V e) {
    return Sar(Add(e, Sar(e, 7)), 16);
}
// rne(x / y): one single-precision division of the exactly converted integers, converted back with
// the processor's default rounding.
inline V RneDiv(V x, V y) {
    return _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(x), _mm_cvtepi32_ps(y)));
}

// Four pixels, planar.
struct Px {
    V c[3]; // B, G, R
    V a;
};

inline Px Unpack(V v) {
    const V ff = Splat(0xFF);
    return {{And(v, ff), And(Shr(v, 8), ff), And(Shr(v, 16), ff)}, Shr(v, 24)};
}
// Every lane must hold 0..255.
inline V Pack(const Px& p) {
    return Or(Or(p.c[0], Shl(p.c[1], 8)), Or(Shl(p.c[2], 16), Shl(p.a, 24)));
}
inline V Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint8_t* p, V v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Float divide back: every colour becomes min(255, rne(255c / A)) with A = ra, or 255 where ra is
// 0; the alpha byte is ra.
inline Px DivideBack(const V c[3], V ra) {
    const V div = Select(Eq(ra, _mm_setzero_si128()), Splat(255), ra);
    const __m128 fdiv = _mm_cvtepi32_ps(div);
    const __m128 limit = _mm_set1_ps(255.0f);
    Px r;
    for (int i = 0; i < 3; ++i) {
        // 255c exactly; limiting the quotient to 255 before the conversion gives the same integer
        // as limiting after it, since 255 is an integer and the conversion is monotonic.
        const V num = Sub(Shl(c[i], 8), c[i]);
        r.c[i] = _mm_cvtps_epi32(_mm_min_ps(_mm_div_ps(_mm_cvtepi32_ps(num), fdiv), limit));
    }
    r.a = ra;
    return r;
}

// The inputs the body of variants 0 to 6 works with.
template <int Variant> struct BodyIn {
    static constexpr bool kT = Variant & 4, kS = Variant & 2, kF = Variant & 1;
    V dca[3]; // premultiplied target colour (stored colour when the target is flagged opaque)
    V da;     // target alpha (255 when flagged)
    V sa;     // effective source alpha Sa'
    V sc[3];  // straight source colour

    BodyIn(const Px& d, const Px& s, V o) {
        if constexpr (kT) {
            for (int i = 0; i < 3; ++i)
                dca[i] = d.c[i];
            da = Splat(255);
        } else {
            for (int i = 0; i < 3; ++i)
                dca[i] = M8(d.c[i], d.a);
            da = d.a;
        }
        if constexpr (kS)
            sa = kF ? Splat(255) : o;
        else
            sa = kF ? s.a : M8(s.a, o);
        for (int i = 0; i < 3; ++i)
            sc[i] = s.c[i];
    }
};

// Ra = Da + m(255 - Da, Sa'), the alpha of most bodies.
inline V BodyAlpha(V da, V sa) {
    return Add(da, M8(Sub(Splat(255), da), sa));
}

// A mode's row work: Body(target quad, source quad, opacity in every lane) gives the four stored
// pixels; Tail(target, source, opacity) blends one pixel.
template <class Mode, int Variant>
inline void WalkRun(uint8_t* t, const uint8_t* s, int32_t count, uint8_t opacity) {
    const V o = Splat(opacity);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        Store(t + 4 * i, Mode::template Body<Variant>(Load(t + 4 * i), Load(s + 4 * i), o));
    for (; i < count; ++i)
        Mode::template Tail<Variant>(t + 4 * i, s + 4 * i, opacity);
}

// The SSE2 clip loop: clipping and row order of the scalar loop; every run is walked from left to
// right by rowOp(target, source, count). Where a source row overlaps its target row in memory (an
// image blended onto an overlapping part of itself), the source row is copied first, so that the
// result is that of blending from an unchanged copy; the rows are visited in the order that reads
// every source row before it is overwritten.
template <bool ReadsSource = true, class RowOp>
inline void RunSse2ClipLoop(const ImageView& target, const ClipBox& clip, const ImageView& source,
                            const SourceRect* rect, int32_t dx, int32_t dy, RowOp&& rowOp) {
    ClippedRun run;
    if (!source.data || !target.data || !ClipPlacement(source, clip, rect, dx, dy, run))
        return;
    const size_t rowBytes = size_t(run.width) * 4;
    std::unique_ptr<uint8_t[]> copy;
    const bool upwards = run.ty > run.sy;
    for (int32_t i = 0; i < run.height; ++i) {
        const int32_t k = upwards ? run.height - 1 - i : i;
        const uint8_t* sourceRow =
            GetRowAddress(static_cast<const uint8_t*>(source.data), run.sy + k, source.stride);
        if (!sourceRow)
            continue;
        uint8_t* t = GetRowAddress(target.data, run.ty + k, target.stride) + int64_t(run.tx) * 4;
        const uint8_t* s = sourceRow + int64_t(run.sx) * 4;
        const auto tAddr = reinterpret_cast<uintptr_t>(t), sAddr = reinterpret_cast<uintptr_t>(s);
        if (ReadsSource && tAddr < sAddr + rowBytes && sAddr < tAddr + rowBytes && tAddr != sAddr) {
            if (!copy) {
                copy.reset(new (std::nothrow) uint8_t[rowBytes]);
                if (!copy)
                    return; // no memory for the copy: the target stays as it is
            }
            std::memcpy(copy.get(), s, rowBytes);
            s = copy.get();
        }
        rowOp(t, s, run.width);
    }
}

// The member of a mode for one variant: the SSE2 clip loop around the mode's row walk.
template <class Mode, int Variant>
void VectorMember(const ImageView& target, const ClipBox& clip, const ImageView& source,
                  const SourceRect* rect, int32_t dx, int32_t dy, uint8_t opacity) {
    RunSse2ClipLoop(target, clip, source, rect, dx, dy,
                    [opacity](uint8_t* t, const uint8_t* s, int32_t n) {
                        WalkRun<Mode, Variant>(t, s, n, opacity);
                    });
}

// Every covered target pixel becomes 0, 0, 0, 0; no source pixel is read (clear at full opacity,
// dst_out with both images opaque at full opacity).
void ZeroOverlapInPlace(const ImageView& target, const ClipBox& clip, const ImageView& source,
                        const SourceRect* rect, int32_t dx, int32_t dy, uint8_t opacity);

// The vector member of a code 0..32 and variant, or null for a cell without a row walk of its own
// (the switcher then takes the scalar member of the variant's group).
InPlaceMember VectorModeMember(int32_t code, InPlaceVariant variant);
// The vector mask member of a mask table index 0..19.
InPlaceMember VectorMaskMember(int32_t index);

} // namespace qc::pixel::sse2
