#pragma once
// Overlay (code 16), and the formulas it shares with hard light (code 21). Both compose
//   first branch   (2 Sca D + Sca (255 - Y) + D (255 - Sa)) >> 8
//   second branch  (Sa Y - 2 (Y - D)(Sa - Sca) + Sca (255 - Y) + D (255 - Sa) + 255) >> 8
// per pixel; overlay takes the first when 2 D < Y, hard light when 2 Sca < Sa. Blocks keep the
// source product exact (S3 = sc a, Sa3 = 255 a) and bring the sum back with q():
//   first   X = 2 S3 D + S3 (255 - da) + D (65025 - Sa3)
//   second  X = Sa3 da - 2 (da - D)(Sa3 - S3) + S3 (255 - da) + D (65025 - Sa3)
// overlay takes the second when 2 D > da, hard light when 2 sc > 255. Opaque blocks use the
// stored target alpha. Overlay blocks compose whatever the source alpha; hard light keeps blocks
// whose a is 0.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::overlay {

template <bool HardLight> struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = HardLight;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = false;

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t Du, uint32_t Yu) {
        const int32_t D = int32_t(Du), Y = int32_t(Yu), Sa = int32_t(s.Sa), Sca = int32_t(s.Sca[i]);
        const bool first = HardLight ? 2 * Sca < Sa : 2 * D < Y;
        const int32_t common = Sca * (255 - Y) + D * (255 - Sa);
        if (first)
            return (2 * Sca * D + common) >> 8;
        return (Sa * Y - 2 * (Y - D) * (Sa - Sca) + common + 255) >> 8;
    }
    // Block channel of four pixels (one pixel per lane).
    template <bool Opaque> static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i da) {
        using namespace cls::lanes;
        const __m128i S3 = Product8(sc, a), Sa3 = Times255(a);
        // D (65025 - Sa3) = 65025 D - 255 a D
        const __m128i common =
            _mm_add_epi32(Mul(S3, _mm_sub_epi32(Set(255), da)),
                          _mm_sub_epi32(Times65025(D), Times255(Product8(a, D))));
        const __m128i first = _mm_add_epi32(common, _mm_slli_epi32(Mul(S3, D), 1));
        const __m128i second = _mm_add_epi32(
            common,
            _mm_sub_epi32(Times255(Product8(a, da)),
                          _mm_slli_epi32(Mul(_mm_sub_epi32(da, D), _mm_sub_epi32(Sa3, S3)), 1)));
        const __m128i takeSecond =
            HardLight ? _mm_cmpgt_epi32(sc, Set(127)) : _mm_cmpgt_epi32(_mm_slli_epi32(D, 1), da);
        return Q(Select(takeSecond, second, first));
    }
    // Overlay's opaque blocks whose stored alphas are 255, four pixels at once. With t = 2 sc -
    // 255 both branches are X = 65025 D + Y, Y = E a t, E = D in the first and 255 - D in the
    // second, so E = min(D, 255 - D) stays below 128. As 129 65025 = 2^23 - 383, q(X) = D +
    // floor((129 Y - 383 D) / 2^23), the floor lying in -128..126. E t is a signed 16-bit
    // value, so the multiply-add of the pairs (D, E t) by the pixel's factors (-383, 129 a)
    // forms 129 Y - 383 D where 129 a fits (a up to 254), and that of the pairs (D - E t, E t)
    // by (-383, 129 a - 383) for every a (D - E t too is a signed 16-bit value); blocks whose
    // a may be 255 take the latter. The floors are added to the stored bytes.
    //
    // Hard light's E = D or 255 - D by the source (sc up to 127 or not) reaches 255, so E t
    // is formed as A + B, A = E u and B = A + E (u = sc - 128, t = 2 u + 1), each a signed
    // 16-bit value: the pairs (D, B) and (0, A), or (D - B, B) and (-A, A), by the same
    // factors (all signed 16-bit values); at one weight channels 0 and 2 take (D, E) by the
    // factors and (A, A) by (129 a, 129 a). Channel 1 is composed in the pixels' own lanes,
    // the alpha halves being free. Its pixels whose a is 0 take the factors (0, 0) and so
    // keep D.
    static constexpr bool kFullAlphaBlock = true;
    template <cls::BlockAlpha R>
    [[gnu::always_inline]] static void FullAlphaBlock(const uint8_t* s, uint8_t* d, __m128i S,
                                                      __m128i Dpx, uint32_t w) {
        using namespace cls::lanes;
        // Per pixel the sign bit of a target alpha of 255. With a weight below 255 only a plain
        // source alpha reaches 255: overlay's plain blocks take the pairs for every a, hard
        // light's test the factors' sign bits (an a of 255) beside the target alphas, and its
        // weighted blocks at a weight of 0 go aside too.
        const __m128i full = _mm_cmpeq_epi8(Dpx, HiddenSet16(-1));
        constexpr bool kPlain = R == cls::BlockAlpha::Plain, kEvery = kPlain && !HardLight;
        const __m128i f = Factors<R, kEvery>(S, w);
        const __m128i simple = kPlain && HardLight ? _mm_andnot_si128(f, full) : full;
        if (_mm_movemask_ps(_mm_castsi128_ps(simple)) != 15 ||
            (!kPlain && (w == 255 || (HardLight && w == 0)))) [[unlikely]]
            return Aside<R>(s, d, w);
        Store(d, FullAlphaPixels<R, kEvery>(S, Dpx, f));
    }
    // Per pixel the factors (-383, 129 a), or (-383, 129 a - 383), from the high words (s1, sa)
    // of the source; hard light's (0, 0) where a is 0.
    template <cls::BlockAlpha R, bool Every>
    [[gnu::always_inline]] static __m128i Factors(__m128i S, uint32_t w) {
        using namespace cls::lanes;
        constexpr int32_t kLow = 0xFE81, kBoth = int32_t(0xFE81FE81u);
        if constexpr (R == cls::BlockAlpha::Weight) {
            __m128i f = Set(
                HardLight && w == 0 ? 0 : int32_t((129 * w - (Every ? 383 : 0)) << 16 | 0xFE81));
            asm("" : "+x"(f));
            return f;
        } else {
            const __m128i a = _mm_srli_epi16(S, 8);
            __m128i f;
            if constexpr (R == cls::BlockAlpha::Weighted) {
                // Whole blocks: -a = floor(2 sa (-128 w) / 2^16) from one signed high product, then
                // (0, 129 a) by (0, -129), the low word -383 or-ed in; hard light's only where sa
                // is not 0 (its weight is above 0, those of 0 going aside, so a is 0 where sa is),
                // found from the source bytes beside the products.
                if constexpr (!Every) {
                    __m128i k = Set(int32_t(uint32_t(-128 * int32_t(w)) << 16));
                    asm("" : "+x"(k));
                    const __m128i na = _mm_mulhi_epi16(_mm_add_epi16(a, a), k);
                    const __m128i low =
                        HardLight ? _mm_andnot_si128(
                                        _mm_srai_epi32(_mm_cmpeq_epi8(S, _mm_setzero_si128()), 31),
                                        Set(0xFE81))
                                  : Set(0xFE81);
                    return _mm_or_si128(_mm_mullo_epi16(na, Set(int32_t(0xFF7F0000u))), low);
                }
                // (0, sa w) + (256, 255) >> 8 = (1, a), by (-383, 129).
                __m128i wHigh = Set(int32_t(w << 16));
                asm("" : "+x"(wHigh));
                const __m128i one = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(a, wHigh), Set(255 << 16 | 256)), 8);
                f = _mm_mullo_epi16(one, Set(int32_t(0x0081FE81u)));
                if constexpr (Every)
                    f = _mm_sub_epi32(f, Set(383 << 16));
            } else {
                // Hard light's low word only where sa is not 0, found from the source bytes
                // beside the product, off its path.
                if constexpr (HardLight)
                    return _mm_add_epi32(
                        _mm_mullo_epi16(a, Set(129 << 16)),
                        _mm_andnot_si128(_mm_srai_epi32(_mm_cmpeq_epi8(S, _mm_setzero_si128()), 31),
                                         Set(Every ? kBoth : kLow)));
                f = _mm_add_epi32(_mm_mullo_epi16(a, Set(129 << 16)), Set(Every ? kBoth : kLow));
            }
            if constexpr (HardLight)
                f = _mm_andnot_si128(_mm_cmpeq_epi32(f, Set(Every ? kBoth : kLow)), f);
            return f;
        }
    }
    // Blocks whose target alphas are not all 255 take the lane form, the others here the
    // pairs for every a.
    template <cls::BlockAlpha R>
    [[gnu::noinline]] static void Aside(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace cls::lanes;
        const __m128i S = Load(s), Dpx = Load(d);
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(Dpx, _mm_cmpeq_epi32(Dpx, Dpx))) & 0x8888) != 0x8888)
            return cls::LaneBlock4<Rule, R, true, false>(s, d, w);
        Store(d, FullAlphaPixels<R, true>(S, Dpx, Factors<R, true>(S, w)));
    }
    // The four pixels from the factors of pixels 0, 0, 1, 1 and 2, 2, 3, 3 (32-bit lanes), the
    // channels taken in 16-bit lanes by parity: channels 0 and 2 of the four pixels, then
    // channels 1 and 3 (hard light: channel 1 alone, by the pixels' own factors).
    template <cls::BlockAlpha R, bool Every>
    [[gnu::always_inline]] static __m128i FullAlphaPixels(__m128i S, __m128i Dpx, __m128i f) {
        const __m128i k255 = _mm_set1_epi16(255);
        const __m128i f01 = R == cls::BlockAlpha::Weight ? f : _mm_shuffle_epi32(f, 0x50);
        const __m128i f23 = R == cls::BlockAlpha::Weight ? f : _mm_shuffle_epi32(f, 0xFA);
        auto floors = [&](__m128i s16, __m128i d16, __m128i E) [[gnu::always_inline]] {
            if constexpr (HardLight && R == cls::BlockAlpha::Weight && !Every) {
                // One weight: E t = E + 2 A, the pairs (D, E) by (-383, 129 a) and (A, A) by
                // (129 a, 129 a), a constant too (the sum wraps only where a part of it does,
                // its value lying in the 32-bit range).
                const __m128i g = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, 0xF5), 0xF5);
                const __m128i A = _mm_mullo_epi16(E, _mm_sub_epi16(s16, _mm_set1_epi16(128)));
                const __m128i pA = _mm_unpacklo_epi16(d16, E), pB = _mm_unpackhi_epi16(d16, E);
                const __m128i qA = _mm_unpacklo_epi16(A, A), qB = _mm_unpackhi_epi16(A, A);
                const __m128i zA = _mm_add_epi32(_mm_madd_epi16(pA, f), _mm_madd_epi16(qA, g));
                const __m128i zB = _mm_add_epi32(_mm_madd_epi16(pB, f), _mm_madd_epi16(qB, g));
                return _mm_packs_epi32(_mm_srai_epi32(zA, 23), _mm_srai_epi32(zB, 23));
            } else if constexpr (HardLight) {
                const __m128i u = _mm_sub_epi16(s16, _mm_set1_epi16(128));
                const __m128i A = _mm_mullo_epi16(E, u), B = _mm_add_epi16(A, E);
                const __m128i z = _mm_setzero_si128();
                const __m128i dB = Every ? _mm_sub_epi16(d16, B) : d16,
                              zA0 = Every ? _mm_sub_epi16(z, A) : z;
                const __m128i pA = _mm_unpacklo_epi16(dB, B), pB = _mm_unpackhi_epi16(dB, B);
                const __m128i qA = _mm_unpacklo_epi16(zA0, A), qB = _mm_unpackhi_epi16(zA0, A);
                const __m128i zA = _mm_add_epi32(_mm_madd_epi16(pA, f01), _mm_madd_epi16(qA, f01));
                const __m128i zB = _mm_add_epi32(_mm_madd_epi16(pB, f23), _mm_madd_epi16(qB, f23));
                return _mm_packs_epi32(_mm_srai_epi32(zA, 23), _mm_srai_epi32(zB, 23));
            }
            const __m128i t = _mm_sub_epi16(_mm_add_epi16(s16, s16), k255);
            const __m128i Et = _mm_mullo_epi16(_mm_min_epi16(d16, _mm_xor_si128(d16, k255)), t);
            const __m128i dE = Every ? _mm_sub_epi16(d16, Et) : d16;
            const __m128i pA = _mm_unpacklo_epi16(dE, Et), pB = _mm_unpackhi_epi16(dE, Et);
            const __m128i zA = _mm_madd_epi16(pA, f01), zB = _mm_madd_epi16(pB, f23);
            return _mm_packs_epi32(_mm_srai_epi32(zA, 23), _mm_srai_epi32(zB, 23));
        };
        // The alpha lanes take D = 0 (the high halves of the stored words by (256, 0)), so
        // their floors are 0; every sum D + floor lies in 0..255, so the 16-bit sums carry
        // nothing across bytes.
        // Hard light's E as bytes: the stored byte, complemented where sc is 128 or more.
        __m128i even, odd;
        const __m128i dEven = _mm_and_si128(Dpx, k255),
                      dOdd = _mm_mulhi_epu16(Dpx, cls::lanes::Set(256));
        if constexpr (HardLight) {
            const __m128i Eb = _mm_xor_si128(Dpx, _mm_cmpgt_epi8(_mm_setzero_si128(), S));
            even = floors(_mm_and_si128(S, k255), dEven, _mm_and_si128(Eb, k255));
            // Channel 1 in the pixels' own lanes: the high words of (D, 0), (E, 0) and (A, 0)
            // are free (alpha lanes), so the pairs (D, B) and (0, A) take B and A moved up by
            // 16 bits, by the pixel's own factors; the floor (bits 23 on) lands in the second
            // byte from the sum shifted by 15, its low byte masked.
            // E in the low halves, its alpha halves shifted out of the pairs; masked (E, 0)
            // where the pairs subtract B, shifted down as it is at a weighted alpha (measured
            // faster there only).
            const __m128i E = Every || R != cls::BlockAlpha::Weighted
                                  ? _mm_mulhi_epu16(Eb, cls::lanes::Set(256))
                                  : _mm_srli_epi16(Eb, 8);
            const __m128i A =
                _mm_mullo_epi16(E, _mm_sub_epi16(_mm_srli_epi16(S, 8), _mm_set1_epi16(128)));
            const __m128i hiA = _mm_slli_epi32(A, 16);
            __m128i pB, pA;
            if constexpr (Every) {
                const __m128i B = _mm_add_epi16(A, E);
                pB = _mm_or_si128(_mm_sub_epi16(dOdd, B), _mm_slli_epi32(B, 16));
                pA = _mm_sub_epi16(hiA, A);
            } else {
                pB = _mm_add_epi32(hiA, _mm_or_si128(dOdd, _mm_slli_epi32(E, 16)));
                pA = hiA;
            }
            const __m128i z = _mm_add_epi32(_mm_madd_epi16(pB, f), _mm_madd_epi16(pA, f));
            const __m128i second = _mm_and_si128(_mm_srai_epi32(z, 15), cls::lanes::Set(0xFF00));
            return _mm_add_epi16(_mm_add_epi16(Dpx, second), even);
        } else {
            even = floors(_mm_and_si128(S, k255), dEven, dEven);
            odd = floors(_mm_srli_epi16(S, 8), dOdd, dOdd);
        }
        return _mm_add_epi16(_mm_add_epi16(Dpx, even), _mm_slli_epi16(odd, 8));
    }
    // Hard light's opaque blocks whose stored alphas are 255, two pixels in 16-bit lanes: with
    // K = 65025 - a |2 sc - 255| (0..65025) the first branch is X = D K, the
    // second 16581375 - (255 - D) K. For the product Z = 129 E K (E = D or 255 - D) formed from
    // the high half H and low half L of (129 E) K, q(X) = floor(129 X / 2^23) is H >> 7 in the
    // first branch and (32638 - H - (L > 33407)) >> 7 in the second (129 16581375 =
    // 32638 2^16 + 33407).
    [[gnu::always_inline]] static __m128i FullAlphaPacked16(__m128i sc, __m128i a,
                                                            __m128i D) requires HardLight {
        const __m128i k255 = _mm_set1_epi16(255);
        const __m128i second = _mm_cmpgt_epi16(sc, _mm_set1_epi16(127));
        const __m128i E129 =
            _mm_mullo_epi16(_mm_xor_si128(D, _mm_and_si128(second, k255)), _mm_set1_epi16(129));
        const __m128i t = _mm_sub_epi16(_mm_add_epi16(sc, sc), k255);
        const __m128i absT = _mm_max_epi16(t, _mm_sub_epi16(_mm_setzero_si128(), t));
        const __m128i K =
            _mm_sub_epi16(_mm_set1_epi16(-511), _mm_mullo_epi16(a, absT)); // 65025 - a |t|
        const __m128i H = _mm_mulhi_epu16(E129, K), L = _mm_mullo_epi16(E129, K);
        const __m128i above = _mm_cmpgt_epi16(_mm_xor_si128(L, _mm_set1_epi16(-32768)),
                                              _mm_set1_epi16(33407 - 32768));
        const __m128i H2 = _mm_add_epi16(_mm_sub_epi16(_mm_set1_epi16(32638), H), above);
        return _mm_srli_epi16(_mm_xor_si128(H, _mm_and_si128(second, _mm_xor_si128(H, H2))), 7);
    }
    static constexpr bool kAlphaPackedKeeps = HardLight;
    // Blocks of targets with alpha, two pixels in 16-bit lanes. With g = da - 2 D both branches
    // are X = 255 N + a J, N = D (255 - a), J = 255 sc - g m with m = sc in the first branch and
    // 255 - sc in the second (hard light's m is min(sc, 255 - sc)); for D up to da, J lies in
    // 0..65025 and so is formed modulo 2^16. q(X) = floor(129 X / 2^23) (129 X < 2^31) is the
    // high half of (129 a) J + 32895 N, each product taken whole from the high and low halves of
    // a 16-bit product, the low halves' carry added to the high ones.
    [[gnu::always_inline]] static __m128i AlphaPacked16(__m128i sc, __m128i a, __m128i D,
                                                        __m128i da) {
        const __m128i k255 = _mm_set1_epi16(255), sign = _mm_set1_epi16(-32768);
        const __m128i g = _mm_sub_epi16(da, _mm_add_epi16(D, D));
        const __m128i m = HardLight ? _mm_min_epi16(sc, _mm_sub_epi16(k255, sc))
                                    : _mm_xor_si128(sc, _mm_and_si128(_mm_srai_epi16(g, 15), k255));
        const __m128i J =
            _mm_sub_epi16(_mm_sub_epi16(_mm_slli_epi16(sc, 8), sc), _mm_mullo_epi16(g, m));
        // Hard light keeps D where a is 0: N = 256 D there, and q(65280 D) = D.
        const __m128i ia = _mm_sub_epi16(k255, a);
        const __m128i N = _mm_mullo_epi16(
            D, HardLight ? _mm_sub_epi16(ia, _mm_cmpeq_epi16(a, _mm_setzero_si128())) : ia);
        const __m128i k32895 = cls::lanes::HiddenSet16(-32641);
        const __m128i a129 = _mm_mullo_epi16(a, cls::lanes::HiddenSet16(129));
        // The carry of the low halves: their sum below the first of them (unsigned, compared
        // with the sign bits flipped; the sum is formed on the flipped first).
        const __m128i lo1 = _mm_xor_si128(_mm_mullo_epi16(a129, J), sign);
        const __m128i carry = _mm_cmpgt_epi16(lo1, _mm_add_epi16(lo1, _mm_mullo_epi16(N, k32895)));
        const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(a129, J), _mm_mulhi_epu16(N, k32895));
        return _mm_srli_epi16(_mm_sub_epi16(hi, carry), 7);
    }
    // Blocks of the second operator of variant 7, in 16-bit lanes: with M = 2 m(sc, dc),
    // 2 (sc + dc) - M - 255 where the branch test (dc >= 128 for overlay, sc >= 128 for hard
    // light) holds, else M.
    static constexpr bool kInner7Packed = true;
    static __m128i Inner7Packed(__m128i S, __m128i D) {
        using namespace cls::lanes;
        __m128i s0, s1, d0, d1;
        Widen(S, s0, s1);
        Widen(D, d0, d1);
        auto mix = [](__m128i s16, __m128i d16) {
            const __m128i m2 = _mm_slli_epi16(M16(s16, d16), 1);
            const __m128i hi = _mm_sub_epi16(
                _mm_sub_epi16(_mm_slli_epi16(_mm_add_epi16(s16, d16), 1), m2), _mm_set1_epi16(255));
            const __m128i take = _mm_cmpgt_epi16(HardLight ? s16 : d16, _mm_set1_epi16(127));
            return _mm_or_si128(_mm_and_si128(take, hi), _mm_andnot_si128(take, m2));
        };
        return OpaqueNarrow(mix(s0, d0), mix(s1, d1));
    }
};

// Overlay's second operator of variant 7 (pixels between, alpha 255): blocks in 16-bit terms,
// the tail reads the source alpha.
struct Rule16 : Rule<false> {
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        const int32_t sa = s[3];
        for (int i = 0; i < 3; ++i) {
            const int32_t sc = s[i], dc = d[i];
            d[i] = cls::Sat(dc >= 128 ? ((sa - sc) * (2 * dc - 510) + 65280) >> 8 : (dc * sc) >> 7);
        }
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule16, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::overlay
