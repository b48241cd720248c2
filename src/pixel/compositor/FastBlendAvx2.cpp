// Compiled with -mavx2. The formulas are those of LaneMath.h, eight pixels at a time, with the
// instruction set of LanesAvx2.h.

#include "pixel/compositor/FastBlendAvx2.h"

#include "pixel/compositor/LanesAvx2.h"

namespace qc::pixel::layer::avx2 {

namespace {

using Blocks = SrcOverBlocks<Avx2Isa>;
using L = LaneMath<Avx2Isa>;

template <int Weighting> void PlusOpaque8(const uint8_t* s, uint8_t* d, __m256i wv) {
    const __m256i sp = Avx2Isa::Load(s), dp = Avx2Isa::Load(d);
    if constexpr (Weighting == 3) {
        Avx2Isa::Store(d, L::OpaqueAlpha(_mm256_adds_epu8(dp, sp)));
    } else {
        const L::Halves S = L::Widen(sp), D = L::Widen(dp);
        const __m256i alphaLane =
            _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
        auto half = [&](__m256i s16, __m256i d16) {
            __m256i Sa = wv;
            if constexpr (Weighting == 0)
                Sa = L::AlphaLanes(s16);
            else if constexpr (Weighting == 1)
                Sa = L::M8(L::AlphaLanes(s16), wv);
            const __m256i sum = _mm256_add_epi16(d16, L::M8(_mm256_or_si256(s16, alphaLane), Sa));
            return _mm256_min_epi16(sum, Avx2Isa::Set16(255));
        };
        Avx2Isa::Store(d, L::Narrow({half(S.lo, D.lo), half(S.hi, D.hi)}));
    }
}

template <int Weighting>
void PlusOpaqueRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w) {
    const __m256i wv = Avx2Isa::Set16(int16_t(w & 255));
    for (uint32_t i = 0; i < groups; ++i)
        PlusOpaque8<Weighting>(s + 32 * size_t(i), d + 32 * size_t(i), wv);
}

} // namespace

void SrcOverAlphaTarget8(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted) {
    if (weighted)
        Blocks::AlphaTarget<true>(s, d, w);
    else
        Blocks::AlphaTarget<false>(s, d, w);
}

void SrcOverAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w,
                           bool weighted) {
    if (weighted)
        for (uint32_t i = 0; i < groups; ++i)
            Blocks::AlphaTarget<true>(s + 32 * size_t(i), d + 32 * size_t(i), w);
    else
        for (uint32_t i = 0; i < groups; ++i)
            Blocks::AlphaTarget<false>(s + 32 * size_t(i), d + 32 * size_t(i), w);
}

void PlusOpaqueTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, int weighting) {
    switch (weighting) {
    case 0:
        return PlusOpaqueRun<0>(s, d, groups, w);
    case 1:
        return PlusOpaqueRun<1>(s, d, groups, w);
    case 2:
        return PlusOpaqueRun<2>(s, d, groups, w);
    default:
        return PlusOpaqueRun<3>(s, d, groups, w);
    }
}

void SrcOverOpaqueTarget8(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted) {
    if (weighted)
        Blocks::OpaqueTarget<true>(s, d, w);
    else
        Blocks::OpaqueTarget<false>(s, d, w);
}

void SrcOverVariant3x8(const uint8_t* s, uint8_t* d, uint32_t w) {
    Blocks::Variant3(s, d, w);
}

void DivideBackLanes8(const uint16_t* cLo, const uint16_t* cHi, const uint16_t* aLo,
                      const uint16_t* aHi, uint8_t* out) {
    auto load = [](const uint16_t* p) {
        return Avx2Isa::Load(reinterpret_cast<const uint8_t*>(p));
    };
    const LaneMath<Avx2Isa>::Halves c{load(cLo), load(cHi)}, a{load(aLo), load(aHi)};
    Avx2Isa::Store(out, LaneMath<Avx2Isa>::DivideBack(c, a));
}

} // namespace qc::pixel::layer::avx2
