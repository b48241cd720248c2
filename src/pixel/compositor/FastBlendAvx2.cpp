// Compiled with -mavx2. The formulas are those of LaneMath.h, eight pixels at a time, with the
// instruction set of LanesAvx2.h.

#include "pixel/compositor/FastBlendAvx2.h"

#include "pixel/compositor/LanesAvx2.h"

namespace qc::pixel::layer::avx2 {

namespace {

using Blocks = SrcOverBlocks<Avx2Isa>;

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
