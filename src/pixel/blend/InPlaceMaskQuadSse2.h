#pragma once
// The mask formula of MaskMode.h on four pixels, shared by the in-place mask members and the
// layer compositor's mask rows: the target's alpha is masked by the mask value of the source quad
// at weight w (the opacity, or a pixel's coverage); colour bytes stay as they are.

#include "pixel/blend/InPlaceFrameSse2.h"

namespace qc::pixel::sse2 {

template <int SubMode, bool Alpha> inline V MaskValueQuad(const Px& s) {
    const V k255 = Splat(255);
    if constexpr (SubMode == 4) {
        return s.a;
    } else if constexpr (SubMode == 0) {
        auto ch = [&](int c) { return Alpha ? M8(s.c[c], s.a) : s.c[c]; };
        const V luma = Shr(Add(Add(MulBytes(ch(0), Splat(19)), MulBytes(ch(1), Splat(183))),
                               MulBytes(ch(2), Splat(54))),
                           8);
        return Alpha ? Add(Sub(k255, s.a), luma) : luma;
    } else {
        const V x = s.c[SubMode == 1 ? 2 : (SubMode == 2 ? 1 : 0)];
        return Alpha ? Add(M8(x, s.a), Sub(k255, s.a)) : x;
    }
}

// Four target pixels dv masked by the source quad at the given weight.
template <int SubMode, bool Alpha, bool Invert>
inline V MaskQuad(V dv, const Px& source, V weight) {
    const V k255 = Splat(255);
    const V m = MaskValueQuad<SubMode, Alpha>(source);
    const V k = Invert ? m : Sub(k255, m);
    const V da = M8(Sub(k255, M8(k, weight)), Shr(dv, 24));
    return Or(And(dv, Splat(0x00FFFFFF)), Shl(da, 24));
}

} // namespace qc::pixel::sse2
