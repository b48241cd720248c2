#pragma once
// Divide (code 32): the target channel divided by the source, 256 D / (S + 1), limited to 255;
// alpha A3 = Sa + m(da, 255 - Sa) in every class of targets with alpha. No class tests the
// source alpha.
//   per pixel   min(255, floor(256 X / (Sca + 1)))
//   blocks      min(255, nearest-even of float(65280 X) / float(sc a + 255))
//               (the three channels in planar lanes, modes/PlanarQuotients.h)
//   second 7    blocks min(255, nearest-even of float(256 dc) / float(sc + 1)); tail per pixel
//               with sc; alpha 255

#include "pixel/compositor/modes/PlanarQuotients.h"

namespace qc::pixel::layer::divide {

inline int32_t Quotient(uint32_t X, uint32_t S) {
    const uint32_t q = 256 * X / (S + 1);
    return int32_t(q > 255 ? 255 : q);
}

struct Rule {
    static constexpr bool kPixelSkips = false;
    static constexpr bool kBlockKeeps = false;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = true;
    // Opaque blocks, the three channels in planar lanes. The numerator of channel c is the
    // masked byte (dc 2^(8c), exact in single precision) times 65280 2^(-8c): 65280 dc exactly,
    // no shift. The products sc a are multiply-adds: channel 0's of the source's even bytes by a
    // in the low half of the lane, channel 1's of the odd bytes (the 16-bit shift leaves c1 and
    // the source alpha in the two halves) by a in the low half.
    template <cls::BlockAlpha R>
    [[gnu::always_inline]] static cls::planar::Quotients OpaqueBegin(const uint8_t* s,
                                                                     const uint8_t* d, uint32_t w) {
        using namespace cls::lanes;
        const __m128i S = Load(s);
        const __m128i Se = _mm_and_si128(S, Set(0x00FF00FF)), So = _mm_srli_epi16(S, 8);
        auto q = [&](__m128i sa, __m128i dMasked, float k) __attribute__((always_inline)) {
            return _mm_div_ps(_mm_mul_ps(F(dMasked), _mm_set1_ps(k)),
                              F(_mm_add_epi32(sa, Set(255))));
        };
        if constexpr (R == cls::BlockAlpha::Weighted) {
            // The weighted alpha m(sa, w) = ceil(sa w / 256) negated, -a = floor(2 sa (-128 w) /
            // 65536): the signed high product of the odd bytes doubled by an add (2 sa and 2 c1)
            // and (0, -128 w) (at least -32640), in the high half of the lane; shifted down for
            // the low half. The products -sc a then make -(sc a + 255), and the numerators are
            // negated with them (the same single-precision quotients). The divisors are formed
            // before the target is read: their path is the longer.
            const __m128i negHi = _mm_mulhi_epi16(
                _mm_add_epi16(So, So), _mm_set1_epi32(int32_t(uint32_t(-128 * int32_t(w)) << 16)));
            const __m128i negLo = _mm_srli_epi32(negHi, 16);
            const __m128 den0 = F(_mm_sub_epi32(_mm_madd_epi16(Se, negLo), Set(255)));
            const __m128 den1 = F(_mm_sub_epi32(_mm_madd_epi16(So, negLo), Set(255)));
            const __m128 den2 = F(_mm_sub_epi32(_mm_madd_epi16(Se, negHi), Set(255)));
            const __m128i D = Load(d);
            const __m128 q0 = _mm_div_ps(
                _mm_mul_ps(F(_mm_and_si128(D, Set(0xFF))), _mm_set1_ps(-65280.0f)), den0);
            const __m128 q1 = _mm_div_ps(
                _mm_mul_ps(F(_mm_and_si128(D, Set(0xFF00))), _mm_set1_ps(-255.0f)), den1);
            const __m128 q2 = _mm_div_ps(
                _mm_mul_ps(F(_mm_and_si128(D, Set(0xFF0000))), _mm_set1_ps(-65280.0f / 65536.0f)),
                den2);
            return {{q0, q1, q2}, S, D, s, w};
        } else {
            const __m128i D = Load(d);
            // a in the low half of the lane and in the high half (for the source's plain alpha,
            // the odd bytes' high half masked: no second shift).
            const __m128i a = cls::planar::Alpha32<R>(S, w);
            const __m128i a2 = R == cls::BlockAlpha::Plain
                                   ? _mm_and_si128(So, Set(int32_t(0xFFFF0000u)))
                                   : _mm_slli_epi32(a, 16);
            return {
                {q(_mm_madd_epi16(Se, a), _mm_and_si128(D, Set(0xFF)), 65280.0f),
                 q(_mm_madd_epi16(So, a), _mm_and_si128(D, Set(0xFF00)), 255.0f),
                 q(_mm_madd_epi16(Se, a2), _mm_and_si128(D, Set(0xFF0000)), 65280.0f / 65536.0f)},
                S,
                D,
                s,
                w};
        }
    }
    template <cls::BlockAlpha R>
    [[gnu::always_inline]] static void OpaqueFinish(uint8_t* d, const cls::planar::Quotients& p) {
        cls::lanes::Store(d, cls::planar::PackQuotients(p));
    }
    // Blocks of targets with alpha, the three channels in planar lanes (65280 Dca formed in
    // single precision) and the divide back by one reciprocal a pixel; begun (divisions issued)
    // before the block behind is finished.
    static constexpr bool kStaged = true;
    struct Pending {
        __m128 x[3];
        cls::planar::DivideBack back;
        __m128i alpha;
    };
    template <cls::BlockAlpha R>
    [[gnu::always_inline]] static Pending AlphaBegin(const uint8_t* s, const uint8_t* d,
                                                     uint32_t w) {
        using namespace cls::planar;
        using namespace cls::lanes;
        const __m128i S = Load(s), D = Load(d);
        const __m128i a = Alpha32<R>(S, w), da = _mm_srli_epi32(D, 24);
        const __m128i alpha = _mm_add_epi32(a, M8(da, _mm_sub_epi32(Set(255), a)));
        auto quotient = [&](auto c) __attribute__((always_inline)) {
            constexpr int C = decltype(c)::value;
            const __m128i Dca = M8(Chan<C>(D), da);
            const __m128i den = _mm_add_epi32(Product8(Chan<C>(S), a), Set(255));
            return _mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(Dca), _mm_set1_ps(65280.0f)),
                              _mm_cvtepi32_ps(den));
        };
        return {{quotient(std::integral_constant<int, 0>()),
                 quotient(std::integral_constant<int, 1>()),
                 quotient(std::integral_constant<int, 2>())},
                DivideBack(alpha),
                alpha};
    }
    [[gnu::always_inline]] static void AlphaFinish(uint8_t* d, const Pending& p) {
        using namespace cls::planar;
        cls::lanes::Store(d, PackChannels(
                                 [&](auto c) __attribute__((always_inline)) {
                                     return p.back(Capped(p.x[decltype(c)::value]));
                                 },
                                 p.alpha));
    }
    // Second operator of variant 7, blocks: min(255, rnd(256 dc / (sc + 1))), begun ahead.
    static constexpr bool kInner7Packed = true;
    static constexpr auto kInner7Quotient =
        [](__m128i S, __m128i D, auto c) __attribute__((always_inline)) {
        using namespace cls::planar;
        constexpr int C = decltype(c)::value;
        return _mm_div_ps(_mm_cvtepi32_ps(Chan256<C>(D)),
                          _mm_cvtepi32_ps(_mm_add_epi32(Chan<C>(S), _mm_set1_epi32(1))));
    };
    [[gnu::always_inline]] static cls::planar::Quotients Inner7Begin(const uint8_t* s,
                                                                     const uint8_t* d) {
        return cls::planar::BeginQuotients(s, d, 255, kInner7Quotient);
    }
    [[gnu::always_inline]] static __m128i Inner7Finish(const cls::planar::Quotients& p) {
        return cls::planar::PackQuotients(p);
    }
    static __m128i Inner7Packed(__m128i S, __m128i D) {
        return Inner7Finish(cls::planar::QuotientsOf(S, D, nullptr, 255, kInner7Quotient));
    }

    static uint32_t PixelAlpha(uint32_t da, uint32_t Sa) { return Sa + cls::M(da, 255 - Sa); }
    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t D, uint32_t) {
        return Quotient(D, s.Sca[i]);
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(Quotient(d[i], s[i]));
        d[3] = 255;
    }
};

using Ops = cls::planar::Operators<Rule, false>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::divide
