// The SSE2 members of the in-place blend modes: per mode the body formula of variants 0 to 6 (on
// the inputs of the variant table), the variant-7 formula on straight colours, and the tail, which
// is the scalar operator of the variant's group unless the mode gives a variant-7 tail of its own.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pixel/blend/InPlaceFrameSse2.h"
#include "pixel/blend/ScalarOperators.h"

namespace qc::pixel::sse2 {

namespace {

inline V Zero() {
    return _mm_setzero_si128();
}
// Holds for lanes of 0 to 255; a larger lane goes negative, so callers pass bytes only.
inline V Inv(V x) {
    return Sub(Splat(255), x);
}
// Colour bytes of one quad with the four alpha bytes set to 255.
inline V WithOpaqueAlpha(V colours) {
    // The alpha bytes of the input are thrown away, so the byte-wise operations may run over all
    // sixteen bytes, alpha included, before coming here.
    return Or(And(colours, Splat(0x00FFFFFF)), Splat(int32_t(0xFF000000u)));
}

// The tail of a mode: the scalar operator of the variant's group; where the source is flagged
// opaque its alpha after the opacity step is the opacity itself.
template <int Code> struct ScalarTail {
    // Var is a set of three bits: bit 0 full opacity, bit 1 source flagged opaque, bit 2 target
    // flagged opaque. Variant 5 is thus full opacity on a flagged target, and variant 7 has all
    // three. Bodies and tails choose their shortcuts by these bits.
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        scalar::BlendPixel<InPlaceVariant::FromIndex(Var).Group(), Code, (Var & 2) != 0>(t, s, o);
    }
};

// A variant-7 tail that sets each colour byte from (Dc, Sc) and the alpha byte to 255.
template <class F> inline void OpaqueTail(uint8_t* t, const uint8_t* s, F f) {
    // Each byte of t and s is read before that byte of t is written, so s may be the same pixel as
    // t. The cast keeps only the low byte, so f has to return 0 to 255 itself.
    for (int c = 0; c < 3; ++c)
        t[c] = static_cast<uint8_t>(f(int32_t(t[c]), int32_t(s[c])));
    // Written last: a functor that needs the source alpha of a pixel shared with the target must
    // fetch it before this call.
    t[3] = 255;
}

// Stores premultiplied colours c and alpha a with the tail's integer divide back.
inline void StoreDividedBack(uint8_t* t, const int32_t c[3], int32_t a) {
    // Only the low byte of colour and alpha enters the divide, so callers must stay within 0 to
    // 255; a sum of 256 would count as 0.
    for (int i = 0; i < 3; ++i)
        t[i] =
            scalar::DivideBack(static_cast<uint32_t>(c[i]) & 0xFF, static_cast<uint32_t>(a) & 0xFF);
    // The alpha byte is replaced after the colours; callers work out a from the old t[3] before
    // they call.
    t[3] = static_cast<uint8_t>(a);
}

struct Clear : ScalarTail<kBlendClear> {
    // Variants 0, 2, 4 and 6 (the full-opacity variants zero-fill).
    template <int Var> static V Body(V dv, V, V o) {
        // The source quad plays no part. A target flagged opaque has its colours taken as already
        // premultiplied, which saves one rounding.
        const Px d = Unpack(dv);
        const V k = Inv(o);
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M8((Var & 4) ? d.c[i] : M8(d.c[i], d.a), k);
        // Colour and alpha fade by the same k, so the divide gives back roughly the stored colour
        // and the fade shows in the alpha. Fading only one of them would shift the colour.
        return Pack(DivideBack(c, M8(d.a, k)));
    }
};

// Body of color_burn and color_dodge, variants 0 to 6: per channel the quotient term w of the mode
// (computed by Term(in, channel)), E = Sa'·Sc·(255 − Da) + (255 − Sa')·Dca·255 + Sa'·Da·w through
// q(), the mode's override (Fix), alpha Da + m(Sa', 255 − Da); Sa' = 0 keeps (Dca, Da).
template <int Var, class Term, class Fix>
inline V BurnDodgeBody(const BodyIn<Var>& in, Term term, Fix fix) {
    // With inputs and term at 0 to 255 the three products of E sum to at most 255·255·255 =
    // 16581375, so a 32-bit lane holds the sum without overflow.
    const V invDa = Inv(in.da), invSa = Inv(in.sa), saDa = MulBytes(in.sa, in.da);
    // Tested on the source alpha after opacity, so a pixel also counts as transparent when the
    // opacity brings its alpha down to 0.
    const V keep = Eq(in.sa, Zero());
    V c[3];
    for (int i = 0; i < 3; ++i) {
        const V e =
            Add(Add(Mul(MulBytes(in.sa, in.sc[i]), invDa), Mul(Mul(invSa, in.dca[i]), Splat(255))),
                Mul(saDa, term(in, i)));
        // The keep select comes after fix on purpose of order: dodge's override to 255 would
        // otherwise brighten the target under a source with Sc = 255 and Sa' = 0.
        c[i] = Select(keep, in.dca[i], fix(in, i, Q(e)));
    }
    // No select is needed for the alpha: with Sa' = 0 nothing is added to Da, so kept colours are
    // divided back by the alpha they were premultiplied with.
    return Pack(DivideBack(c, BodyAlpha(in.da, in.sa)));
}

struct ColorBurn : ScalarTail<kBlendColorBurn> {
    template <int Var> static V Body(V dv, V sv, V o) {
        // The straight-colour branch and the general branch agree on opaque pixels: D = 200 and Sc
        // = 100 give 115 in both, as traced below.
        const Px d = Unpack(dv), s = Unpack(sv);
        if constexpr (Var == 7) {
            Px r;
            for (int i = 0; i < 3; ++i) {
                const V sc = s.c[i];
                const V scZero = Eq(sc, Zero());
                // Lanes with Sc = 0 get the divisor -1 merely to avoid a division by zero; their
                // quotient is dropped in the next select. Otherwise D = 200, Sc = 100 gives 55·255
                // / 100 = 140.25, so j = 140 and the result is 255 - 140 = 115.
                const V j = Min(RneDiv(Mul(Inv(d.c[i]), Splat(255)), Select(scZero, Splat(-1), sc)),
                                Splat(255));
                // At Sc = 0 the limit is chosen by hand: a target of 255 stays 255, and a darker
                // one becomes 0.
                r.c[i] = Select(scZero, And(Eq(d.c[i], Splat(255)), Splat(255)), Inv(j));
            }
            r.a = Splat(255);
            return Pack(r);
        } else {
            // The quotient of the straight colours written in premultiplied values: 65025·(Da -
            // Dca) / (Sc·Da). With Da = 255, Dca = 200, Sc = 100 it is 3576375 / 25500 = 140.25,
            // and the term is 255 - 140 = 115.
            auto term = [](const BodyIn<Var>& in, int i) {
                const V sc = in.sc[i];
                const V x = Mul(Sub(in.da, in.dca[i]), Splat(65025));
                const V y = Mul(sc, in.da);
                // The divisor is 0 where Sc or Da is 0, and 255 stands in for it. The Sc = 0 lanes
                // are replaced on the next line; in the Da = 0 lanes the term is later multiplied
                // by Sa'·Da = 0, so its value has no effect.
                const V z = Min(RneDiv(x, Select(Eq(y, Zero()), Splat(255), y)), Splat(255));
                // For Sc = 0, x = 0 means Dca equals Da, a fully bright target, which keeps the
                // term 255; any other target gets 0.
                return Select(Eq(sc, Zero()), And(Eq(x, Zero()), Splat(255)), Inv(z));
            };
            // Burn needs no override, since its Sc = 0 case is already settled inside the term.
            auto fix = [](const BodyIn<Var>&, int, V c) { return c; };
            return BurnDodgeBody(BodyIn<Var>(d, s, o), term, fix);
        }
    }
};

struct ColorDodge : ScalarTail<kBlendColorDodge> {
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        if constexpr (Var == 7) {
            Px r;
            for (int i = 0; i < 3; ++i) {
                // Where Sc = 255 the divisor 255 - Sc would be 0, so those lanes divide by -1 and
                // are then set to 255, even for a target byte of 0.
                const V full = Eq(s.c[i], Splat(255));
                // D = 40 and Sc = 155 give 10200 / 100 = 102; quotients above 255 are cut by the
                // Min on the next line.
                const V q = RneDiv(Mul(d.c[i], Splat(255)), Select(full, Splat(-1), Inv(s.c[i])));
                r.c[i] = Select(full, Splat(255), Min(q, Splat(255)));
            }
            r.a = Splat(255);
            return Pack(r);
        } else {
            // The premultiplied form of the same quotient, 65025·Dca / ((255 - Sc)·Da): Da = 255,
            // Dca = 40, Sc = 155 give 2601000 / 25500 = 102.
            auto term = [](const BodyIn<Var>& in, int i) {
                const V w = Mul(Inv(in.sc[i]), in.da);
                const V wZero = Eq(w, Zero());
                const V q = RneDiv(Mul(in.dca[i], Splat(65025)), Select(wZero, Splat(255), w));
                // w is 0 in two cases, and the 0 returned for them does no harm: for Da = 0 the
                // term's weight Sa'·Da is 0, and for Sc = 255 the override below replaces the
                // whole channel.
                return Select(wZero, Zero(), Min(q, Splat(255)));
            };
            // A source byte of 255 drives the channel to 255 whatever the weights in E are; only
            // the Sa' = 0 select in BurnDodgeBody takes precedence over it.
            auto fix = [](const BodyIn<Var>& in, int i, V c) {
                return Select(Eq(in.sc[i], Splat(255)), Splat(255), c);
            };
            return BurnDodgeBody(BodyIn<Var>(d, s, o), term, fix);
        }
    }
};

struct Contrast : ScalarTail<kBlendContrast> {
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        if constexpr (Var == 7) {
            Px r;
            for (int i = 0; i < 3; ++i) {
                // 2·D - 255 is odd, so the arithmetic shift rounds it down to D - 128: D = 100
                // gives -55 >> 1 = -28. The shift and the product below must be signed, because k
                // is negative for every D below 128.
                const V k = Sar(Sub(Add(d.c[i], d.c[i]), Splat(255)), 1);
                // With D = 100 and Sc = 200: -28·200 = -5600, shifted by 6 is -88, plus 255 is
                // 167, halved is 83. The clamp is needed since strong contrast leaves the byte
                // range on both sides.
                r.c[i] = Clamp(Sar(Add(Sar(MulS(k, s.c[i]), 6), Splat(255)), 1), 0, 255);
            }
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            const V da = d.a; // the stored target alpha, in every variant
            // Half the target alpha is the premultiplied mid-grey, the pivot that the contrast
            // change leaves in place.
            const V h = Shr(da, 1);
            V c[3];
            for (int i = 0; i < 3; ++i) {
                const V sca = M8(in.sc[i], in.sa);
                // The contrast factor in 256ths. Sa' = 0 gives 255, close to no change; an opaque
                // black source gives 0, which flattens everything to h; an opaque white one gives
                // 510, nearly doubling the distance from h.
                const V k = Add(Sub(Add(sca, sca), in.sa), Splat(255));
                // The distance from h can be negative, hence the signed multiply and shift. With
                // Da = 255, h = 127, Dca = 100 and k = 400: -27·400 = -10800, shifted by 8 is -43,
                // and 127 - 43 = 84.
                const V v = Add(h, Sar(MulS(Sub(in.dca[i], h), k), 8));
                // Limiting to Da rather than 255 keeps the premultiplied colour no larger than its
                // alpha, which the divide back relies on. The alpha itself is unchanged by this
                // mode.
                c[i] = Min(Max(v, Zero()), da);
            }
            return Pack(DivideBack(c, da));
        }
    }
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7) {
            // Only the three colour bytes are written here; the target's alpha byte stays as
            // stored.
            for (int c = 0; c < 3; ++c) {
                // Here 2·D - 255 enters the product whole, with the shift of 7 after it: D = 100
                // and Sc = 200 give -11000 >> 7 = -86, plus 255 is 169, halved is 84.
                const int32_t v = ((((2 * int32_t(t[c]) - 255) * int32_t(s[c])) >> 7) + 255) >> 1;
                t[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        } else {
            ScalarTail<kBlendContrast>::Tail<Var>(t, s, o);
        }
    }
};

struct Darken : ScalarTail<kBlendDarken> {
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            // The minimum also runs over the alpha bytes; the alpha mask then overwrites that
            // part.
            return WithOpaqueAlpha(_mm_min_epu8(dv, sv));
        } else {
            const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
            V c[3];
            for (int i = 0; i < 3; ++i) {
                const V sca = M8(in.sc[i], in.sa);
                // The sum of both premultiplied colours less the larger cross product. With both
                // pixels opaque the cross products are the colours themselves, so 200 + 100 - 200
                // leaves 100, the smaller. Where one alpha is 0 both products vanish and the other
                // colour passes through.
                c[i] = Sub(Add(in.dca[i], sca), Max(M8(sca, in.da), M8(in.dca[i], in.sa)));
            }
            return Pack(DivideBack(c, BodyAlpha(in.da, in.sa)));
        }
    }
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        // Variant 7 needs neither opacity nor alpha, so it takes the plain minimum; the other
        // variants go to the scalar operator. The qualified call is needed because this Tail hides
        // the one of the base.
        if constexpr (Var == 7)
            OpaqueTail(t, s, [](int32_t d, int32_t sc) { return std::min(d, sc); });
        else
            ScalarTail<kBlendDarken>::Tail<Var>(t, s, o);
    }
};

struct Difference : ScalarTail<kBlendDifference> {
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        if constexpr (Var == 7) {
            Px r;
            // Sum less twice the minimum is the absolute difference without a signed step: 60 and
            // 200 give 260 - 120 = 140.
            for (int i = 0; i < 3; ++i)
                r.c[i] = Sub(Add(s.c[i], d.c[i]), Shl(Min(s.c[i], d.c[i]), 1));
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            Px r;
            for (int i = 0; i < 3; ++i) {
                const V sc = in.sc[i];
                if constexpr ((Var & 4) == 0) {
                    // f is what the source adds per unit of Sa', and it is negative where the
                    // target is the brighter one. For Sc = 60, Dca = 200 and full alphas the
                    // minimum is 60 and f = 60 - 120 = -60.
                    const V f = Sub(sc, Shl(Min(in.dca[i], M8(sc, in.da)), 1));
                    // Target and source parts share one rounding. Continuing with f = -60 and Sa'
                    // = 255: 51000 - 15300 + 255 = 35955, shifted by 8 is 140.
                    r.c[i] =
                        Sar(Add(Add(Mul(in.dca[i], Splat(255)), MulS(in.sa, f)), Splat(255)), 8);
                } else {
                    // A flagged target counts as Da = 255, so Sc is compared with the target
                    // directly and the multiplication by Da falls away.
                    const V f = Sub(sc, Shl(Min(sc, in.dca[i]), 1));
                    // Only the change is rounded here, with a signed shift: Dca = 200, Sa' = 255,
                    // f = -60 give -15045 >> 8 = -59 and so 141.
                    r.c[i] = Add(in.dca[i], Sar(Add(MulS(in.sa, f), Splat(255)), 8));
                }
            }
            if constexpr ((Var & 4) == 0)
                return Pack(DivideBack(r.c, BodyAlpha(in.da, in.sa)));
            // The colours are stored undivided, which is right only together with alpha 255.
            r.a = Splat(255);
            return Pack(r);
        }
    }
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7)
            OpaqueTail(t, s, [](int32_t d, int32_t sc) { return std::abs(sc - d); });
        else
            ScalarTail<kBlendDifference>::Tail<Var>(t, s, o);
    }
};

struct Divide : ScalarTail<kBlendDivide> {
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        if constexpr (Var == 7) {
            Px r;
            // The 1 added to the divisor rules out a division by zero and makes a source of 255
            // neutral, since 256·D / 256 = D. D = 100 over S = 127 gives 25600 / 128 = 200; over S
            // = 0 any target above 0 is cut to 255.
            for (int i = 0; i < 3; ++i)
                r.c[i] = Min(RneDiv(Shl(d.c[i], 8), Add(s.c[i], Splat(1))), Splat(255));
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            V c[3];
            // The same quotient with numerator and divisor scaled by 255: 65280 is 256·255, and
            // the added 255 is the scaled 1. Dca = 100, Sa' = 255, Sc = 127 give 6528000 / 32640 =
            // 200. The largest numerator, 255·65280, still fits a lane.
            for (int i = 0; i < 3; ++i)
                c[i] = Min(RneDiv(Mul(in.dca[i], Splat(65280)),
                                  Add(MulBytes(in.sa, in.sc[i]), Splat(255))),
                           Splat(255));
            // The source alpha comes first here, unlike in most modes. The formula is the same in
            // exact arithmetic, but the order decides which operand is rounded, so it must stay.
            return Pack(DivideBack(c, BodyAlpha(in.sa, in.da)));
        }
    }
};

struct DstAtop : ScalarTail<kBlendDstAtop> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var != 7, "dst_atop has no variant-7 member");
        const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
        const V op = (Var & 1) ? Splat(255) : o;
        // The target's weight is its atop share Sa' plus the part 255 - op that the opacity leaves
        // untouched. At op = 100 and Sa' = 60 it is 60 + 155 = 215; at full opacity it is Sa'
        // alone.
        const V wd = Add(in.sa, Inv(op));
        // The source shows only where the target is not covered. This weight already holds Sa', so
        // the sum below uses the straight Sc, not a premultiplied one.
        const V ws = M8(in.sa, Inv(in.da));
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = Shr(Add(Add(Mul(in.dca[i], wd), Mul(in.sc[i], ws)), Splat(255)), 8);
        // The alpha blends the same way as the colours: the source alpha replaces the target's to
        // the extent of the opacity.
        return Pack(DivideBack(c, Add(in.sa, M8(in.da, Inv(op)))));
    }
};

struct DstIn : ScalarTail<kBlendDstIn> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var != 7, "dst_in has no variant-7 member");
        const Px d = Unpack(dv);
        // k is the share of the target that stays: source alpha times opacity, plus the part the
        // opacity leaves alone. The source flag is tested first, because an opaque source gives
        // 255 at any opacity and its alpha byte need not be read. A source alpha of 0 at opacity
        // 155 gives k = 100. Source colours are not used.
        V k;
        if constexpr (Var & 2)
            k = Splat(255);
        else if constexpr (Var & 1)
            k = Shr(sv, 24);
        else
            k = Add(M8(Shr(sv, 24), o), Inv(o));
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M8((Var & 4) ? d.c[i] : M8(d.c[i], d.a), k);
        // The stored alpha, not an assumed 255, is faded and used as the divisor, in flagged
        // variants too.
        return Pack(DivideBack(c, M8(d.a, k)));
    }
};

struct DstOut : ScalarTail<kBlendDstOut> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var != 7, "dst_out variant 7 zero-fills");
        const Px d = Unpack(dv);
        const BodyIn<Var> in(d, Unpack(sv), o);
        // The opacity is already inside Sa', so this one factor covers both; at opacity 0 it is
        // 255 and the target fades by nothing.
        const V n = Inv(in.sa);
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M8(in.dca[i], n);
        return Pack(DivideBack(c, M8(d.a, n)));
    }
};

// dst: variants 0 to 3 make the premultiply round trip; variants 4 to 6 (also dst_over's) divide
// the stored colours back by the stored alpha.
struct Dst : ScalarTail<kBlendDst> {
    // Source and opacity are ignored, yet this is not a no-op: premultiplying loses detail at low
    // alpha. With Da = 1 a colour of 100 becomes at most 1, and the divide cannot bring it back.
    template <int Var> static V Body(V dv, V, V) {
        static_assert(Var != 7, "dst has no variant-7 member");
        const Px d = Unpack(dv);
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = (Var & 4) ? d.c[i] : M8(d.c[i], d.a);
        return Pack(DivideBack(c, d.a));
    }
};

struct DstOver : ScalarTail<kBlendDstOver> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var < 4, "dst_over variants 4 to 6 are dst's member");
        const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
        // The source fills only the uncovered part of the target, so Da = 255 gives weight 0 and
        // the target colour stays.
        const V w = Inv(in.da);
        V c[3];
        // The three factors are multiplied before the single rounding; the largest product,
        // 255·255·255, still fits a lane.
        for (int i = 0; i < 3; ++i)
            c[i] = Add(in.dca[i], Q(Mul(MulBytes(in.sc[i], in.sa), w)));
        return Pack(DivideBack(c, BodyAlpha(in.da, in.sa)));
    }
};

struct SrcOver : ScalarTail<kBlendSrcOver> {
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            // The quad is copied whole, with the source's alpha bytes; the tail of this variant
            // writes 255 instead.
            return sv;
        } else {
            const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
            const V w = Inv(in.sa);
            Px r;
            // Both products are summed before the one rounding, and the 255 added lets full values
            // reach 255: 65025 + 255 = 65280, shifted by 8 is 255. With Sa' = 100, Sc = 200, Dca =
            // 50 the sum is 7750 + 20000 + 255 = 28005, giving 109.
            for (int i = 0; i < 3; ++i)
                r.c[i] =
                    Shr(Add(Add(MulBytes(in.dca[i], w), MulBytes(in.sc[i], in.sa)), Splat(255)), 8);
            if constexpr ((Var & 4) == 0)
                return Pack(DivideBack(r.c, BodyAlpha(in.da, in.sa)));
            r.a = Splat(255);
            return Pack(r);
        }
    }
    // The source colour is premultiplied by its stored alpha in every variant; the destination is
    // weighed by w, which is the opacity itself where the source is flagged opaque. Variant 3 does
    // not read the destination; flagged targets are not divided back.
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7) {
            OpaqueTail(t, s, [](int32_t, int32_t sc) { return sc; });
        } else if constexpr (Var == 3) {
            // The source alpha is captured before OpaqueTail writes the target, so a shared pixel
            // still gives its old alpha.
            OpaqueTail(t, s, [sa = int32_t(s[3])](int32_t, int32_t sc) { return Mul8(sc, sa); });
        } else {
            constexpr bool scaled = !(Var & 1);
            const int32_t sa = s[3];
            // w has to match the share of the source in sp, since 255 - w is what remains for the
            // target. At full opacity the stored alpha is used even where the source is flagged.
            const int32_t w = !scaled ? sa : ((Var & 2) ? int32_t(o) : Mul8(sa, o));
            int32_t c[3];
            for (int i = 0; i < 3; ++i) {
                // The product is rounded after the alpha and again after the opacity; merging the
                // two steps would change some bytes.
                const int32_t sp = scaled ? Mul8(Mul8(s[i], sa), o) : Mul8(s[i], sa);
                c[i] = sp + Mul8((Var & 4) ? t[i] : Mul8(t[i], t[3]), 255 - w);
            }
            if constexpr (Var & 4) {
                for (int i = 0; i < 3; ++i)
                    t[i] = static_cast<uint8_t>(c[i]);
                t[3] = 255;
            } else {
                // The alpha is the union of w and the target alpha, w + Da - m(w, Da). It is
                // worked out from the old t[3] as an argument, before the callee overwrites that
                // byte.
                StoreDividedBack(t, c, w + t[3] - Mul8(w, t[3]));
            }
        }
    }
};

// A per-byte operation on the colour bytes of a quad with the alpha bytes set to 255 (variant 7 of
// lighten, linear dodge, minus, plus and darken).
template <class F> inline V BytewiseOpaque(V d, V s, F f) {
    // f also sees the alpha bytes; what it makes of them is discarded.
    return WithOpaqueAlpha(f(d, s));
}

// Colour results of variants 0 to 6 that are divided back by Ra where the target is not flagged
// opaque and stored with alpha 255 where it is.
template <int Var> inline V Finish(V c[3], V ra) {
    if constexpr (Var & 4) {
        // ra is not used on this path, so a flagged variant may pass any value for it.
        return Pack(Px{{c[0], c[1], c[2]}, Splat(255)});
    } else {
        return Pack(DivideBack(c, ra));
    }
}

// Tail of variants 4 to 6 where the destination is flagged opaque: the scalar group B operator with
// the destination alpha taken as 255 in the combine, so a combined pixel gets alpha 255; a pixel
// that the operator leaves uncombined (source alpha 0 after the cover, in the modes that test it)
// keeps its stored alpha and is divided back by it. Under a true flag this is the scalar operator.
template <int Code, bool SkipsTransparent, bool SourceOpaque>
inline void FlaggedTargetTail(uint8_t* t, const uint8_t* s, uint8_t o) {
    // The copy must be taken before t[3] is set to 255 below; with a shared pixel the operator
    // would otherwise read 255 as the source alpha.
    uint8_t source[4]; // the pixel may be the target itself
    std::memcpy(source, s, 4);
    // This has to give the source alpha that the operator itself will see, as it predicts whether
    // the operator skips the pixel. At opacity 255 the stored alpha byte counts even for a flagged
    // source; below that a flagged source counts as the opacity.
    const int32_t as = o == 255 ? source[3] : (SourceOpaque ? o : Mul8(source[3], o));
    // Under a skipped source the stored alpha must survive: a target alpha of 40 stays the divisor
    // 40, whereas setting it to 255 first would change the pixel. With SkipsTransparent false
    // every pixel is combined and gets 255.
    if (!(SkipsTransparent && as == 0))
        t[3] = 255;
    scalar::BlendPixel<InPlaceGroup::B, Code, SourceOpaque>(t, source, o);
}

// Tails of the modes whose variant-7 tail works on the straight colours by a formula of its own
// (Mode::Tail7, which reads no alpha byte unless it says so) and whose flagged-target tails take
// the destination alpha as 255.
template <int Code, bool SkipsTransparent, class Mode> struct OwnTails {
    // Mode is the structure that derives from this one and is still incomplete when the base is
    // named; that works because Tail7 is looked up only when Tail is instantiated. Variant 7 drops
    // the opacity, as it is known to be 255.
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7)
            Mode::Tail7(t, s);
        else if constexpr (Var >= 4)
            FlaggedTargetTail<Code, SkipsTransparent, (Var & 2) != 0>(t, s, o);
        else
            scalar::BlendPixel<InPlaceGroup::A, Code, (Var & 2) != 0>(t, s, o);
    }
};
// Variant-7 tail that leaves the target as it is under a source pixel of alpha byte 0.
template <class F> inline void OpaqueTailUnlessTransparent(uint8_t* t, const uint8_t* s, F f) {
    // The test reads s[3] before anything is stored, so it also holds when s and t are the same
    // pixel.
    if (s[3] != 0)
        OpaqueTail(t, s, f);
}

struct Exclusion : OwnTails<kBlendExclusion, true, Exclusion> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        // The formula scales by 255 and adds 255 for the shift by 8. Black against white gives
        // 65280 >> 8 = 255; two whites give 130305 - 130050 = 255, and 255 >> 8 = 0.
        OpaqueTail(t, s,
                   [](int32_t d, int32_t sc) { return (255 * (d + sc + 1) - 2 * d * sc) >> 8; });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            for (int i = 0; i < 3; ++i)
                r.c[i] = Sub(Add(d.c[i], s.c[i]), Shl(M8(d.c[i], s.c[i]), 1));
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            for (int i = 0; i < 3; ++i) {
                const V p = MulBytes(in.sc[i], in.sa);
                // This is p·(255 - 2·Dca), which is negative for Dca of 128 or more, so the signed
                // rounding is needed. With Dca = 200, Sc = 100 and Sa' = 255 it is 25500·-145 =
                // -3697500, about -57 on the byte scale, and the target falls to about 143.
                const V q = Sub(Mul(p, Splat(255)), Mul(p, Shl(in.dca[i], 1)));
                r.c[i] = Add(in.dca[i], QSigned(q));
            }
            return Finish<Var>(r.c, BodyAlpha(in.da, in.sa));
        }
    }
};

// grain_extract ignores the opacity: variants 0 and 1, 2 and 3, 4 and 5 compute alike.
struct GrainExtract : ScalarTail<kBlendGrainExtract> {
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7)
            OpaqueTail(t, s,
                       [](int32_t d, int32_t sc) { return std::clamp(d - sc + 128, 0, 255); });
        else
            ScalarTail<kBlendGrainExtract>::Tail<Var>(t, s, o);
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            for (int i = 0; i < 3; ++i)
                r.c[i] = Clamp(Add(Sub(d.c[i], s.c[i]), Splat(128)), 0, 255);
            r.a = Splat(255);
            return Pack(r);
        } else {
            // Setting bit 0 selects the full-opacity inputs, which is how the opacity is left out;
            // the two flag bits are passed on unchanged.
            const BodyIn<Var | 1> in(d, s, o);
            // The result exists only where both pixels do, so the alpha is the product of the two
            // and not their union.
            const V a = M8(in.da, in.sa);
            for (int i = 0; i < 3; ++i) {
                // The difference is centred on 128 and may leave the byte range either way, so it
                // is clamped before it is weighted. Dca = 200 and a premultiplied source of 100
                // give 228. The weighting by a below prepares for the divide by the same a.
                const V v = Add(Sub(in.dca[i], M8(in.sc[i], in.sa)), Splat(128));
                r.c[i] = M8(Clamp(v, 0, 255), a);
            }
            return Pack(DivideBack(r.c, a));
        }
    }
};

// SkipsTransparent is false because the shift by 128 also acts under a transparent source: in the
// body a target of 200 becomes 200 + 0 - 128 = 72.
struct GrainMerge : OwnTails<kBlendGrainMerge, false, GrainMerge> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTail(t, s, [](int32_t d, int32_t sc) { return std::clamp(d + sc - 128, 0, 255); });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            for (int i = 0; i < 3; ++i)
                r.c[i] = Clamp(Sub(Add(d.c[i], s.c[i]), Splat(128)), 0, 255);
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            // The clamp comes after the whole sum; clamping the addition first would lose bright
            // values, as 200 + 100 - 128 = 172 would turn into 127.
            for (int i = 0; i < 3; ++i)
                r.c[i] = Clamp(Sub(Add(in.dca[i], M8(in.sc[i], in.sa)), Splat(128)), 0, 255);
            return Finish<Var>(r.c, BodyAlpha(in.da, in.sa));
        }
    }
};

// Variant-7 body of hard light and overlay on straight colours: where the chooser's channel is 128
// or more the screen 2·(Dc + Sc) − 2·m(Dc, Sc) − 255, else the product 2·m(Dc, Sc); alpha 255.
inline Px ScreenOrMultiply7(const Px& d, const Px& s, const Px& chooser) {
    Px r;
    for (int i = 0; i < 3; ++i) {
        const V m2 = Shl(M8(d.c[i], s.c[i]), 1);
        // D = S = 200 with a rounded product of 157 give 800 - 314 - 255 = 231.
        const V screen = Sub(Sub(Shl(Add(d.c[i], s.c[i]), 1), m2), Splat(255));
        r.c[i] = Select(Gt(chooser.c[i], Splat(127)), screen, m2);
    }
    r.a = Splat(255);
    return r;
}

struct HardLight : OwnTails<kBlendHardLight, true, HardLight> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTail(t, s, [](int32_t d, int32_t sc) {
            // 2·sc < 255 means sc up to 127. The constant 65280 is 255·256, so white in either
            // input gives exactly 255 after the shift. D = 200, Sc = 200 give 65280 - 6050 =
            // 59230, shifted by 8 is 231; D = 200, Sc = 100 give 40000 >> 8 = 156.
            return 2 * sc < 255 ? (2 * d * sc) >> 8 : (65280 - 2 * (255 - d) * (255 - sc)) >> 8;
        });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            return Pack(ScreenOrMultiply7(d, s, s));
        } else {
            const BodyIn<Var> in(d, s, o);
            const V ad = (Var & 4) ? d.a : in.da; // flagged targets combine with the stored alpha
            // The alpha product belongs to the screen branch only; it is taken out of the loop
            // because it does not depend on the channel.
            const V adas = Mul(Mul(ad, in.sa), Splat(255));
            for (int i = 0; i < 3; ++i) {
                const V dp = in.dca[i], p = MulBytes(in.sc[i], in.sa);
                const V dp255 = Mul(dp, Splat(255));
                // With both pixels opaque and both colours 200: 26010000 + 110·51000 - 16581375 =
                // 15038625, which is 231.3 on the byte scale. While Dp is at most Ad the bracket
                // 255 + Ad - 2·Dp cannot go negative.
                const V screen = Sub(Add(Mul(dp255, Add(Splat(255), in.sa)),
                                         Mul(Sub(Add(Splat(255), ad), Shl(dp, 1)), p)),
                                     adas);
                // With both pixels opaque the first part is 0; Dp = 200 and Sc = 100 leave
                // 400·25500 = 10200000, which is 156.9 on the byte scale.
                const V multiply =
                    Add(Mul(dp255, Inv(in.sa)), Mul(Sub(Add(Splat(255), Shl(dp, 1)), ad), p));
                // The branch is chosen on the straight source byte, before one common rounding, so
                // both formulas must be on the same scale.
                r.c[i] = Q(Select(Gt(in.sc[i], Splat(127)), screen, multiply));
            }
            // A pixel with Sa' = 0 keeps its colours and stored alpha.
            const V keep = Eq(in.sa, Zero());
            for (int i = 0; i < 3; ++i)
                r.c[i] = Select(keep, in.dca[i], r.c[i]);
            const V ra = (Var & 4) ? Splat(255) : BodyAlpha(in.da, in.sa);
            return Pack(DivideBack(r.c, Select(keep, d.a, ra)));
        }
    }
};

struct InvertRgb : OwnTails<kBlendInvertRgb, true, InvertRgb> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTail(t, s, [](int32_t d, int32_t sc) { return Mul8(255 - d, sc); });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            for (int i = 0; i < 3; ++i)
                r.c[i] = M8(Inv(d.c[i]), s.c[i]);
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            for (int i = 0; i < 3; ++i) {
                // x is the change against Dca: the source-weighted inverse comes in and the
                // covered part of the target goes out. Opaque pixels with Dca = 200 and Sc = 100
                // give 1402500 - 13005000 = -11602500, about -178 on the byte scale, so the result
                // is about 22.
                const V x = Sub(Mul(MulBytes(in.sc[i], in.sa), Sub(in.da, in.dca[i])),
                                Mul(Mul(in.dca[i], Splat(255)), in.sa));
                r.c[i] = Add(in.dca[i], QSigned(x));
            }
            return Finish<Var>(r.c, BodyAlpha(in.da, in.sa));
        }
    }
};

struct Invert : ScalarTail<kBlendInvert> {
    // Variant 7 reads no source pixel; the tails of variants 5 and 6 combine with the stored
    // destination alpha, the tail of variant 4 with 255.
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7)
            OpaqueTail(t, s, [](int32_t d, int32_t) { return 255 - d; });
        else if constexpr (Var == 4)
            FlaggedTargetTail<kBlendInvert, true, false>(t, s, o);
        else
            ScalarTail<kBlendInvert>::Tail<Var>(t, s, o);
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv);
        if constexpr (Var == 7) {
            // Flipping every bit of a byte equals 255 minus the byte; the flipped alpha bytes are
            // then replaced.
            return WithOpaqueAlpha(_mm_xor_si128(dv, Splat(-1)));
        } else {
            const BodyIn<Var> in(d, Unpack(sv), o);
            V c[3];
            for (int i = 0; i < 3; ++i) {
                // Da - 2·Dca is the step from the colour to its inverse, negative for bright
                // targets, hence the signed multiply. Dca = 200 with both alphas 255 gives -36975;
                // adding 51000 and 255 leaves 14280, shifted by 8 is 55. The source contributes
                // its alpha only.
                const V x = MulS(Sub(in.da, Shl(in.dca[i], 1)), in.sa);
                c[i] = Sar(Add(Add(x, Mul(in.dca[i], Splat(255))), Splat(255)), 8);
            }
            return Finish<Var>(c, BodyAlpha(in.da, in.sa));
        }
    }
};

struct Lighten : OwnTails<kBlendLighten, true, Lighten> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTail(t, s, [](int32_t d, int32_t sc) { return std::max(d, sc); });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            return BytewiseOpaque(dv, sv, [](V a, V b) { return _mm_max_epu8(a, b); });
        } else {
            const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
            V c[3];
            for (int i = 0; i < 3; ++i) {
                const V sp = M8(in.sc[i], in.sa);
                // The counterpart of darken, with the smaller cross product taken off: for opaque
                // 200 and 100, 300 - 100 leaves the larger, 200.
                c[i] = Sub(Add(in.dca[i], sp), Min(M8(sp, in.da), M8(in.dca[i], in.sa)));
            }
            return Finish<Var>(c, BodyAlpha(in.da, in.sa));
        }
    }
};

template <bool Dodge>
struct LinearDodgeBurn
    : OwnTails<Dodge ? kBlendLinearDodge : kBlendLinearBurn, false, LinearDodgeBurn<Dodge>> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTail(t, s, [](int32_t d, int32_t sc) {
            // Dodge and burn share everything but the limit: 200 + 100 is cut to 255 for dodge and
            // becomes 45 for burn.
            return Dodge ? std::min(d + sc, 255) : std::max(d + sc - 255, 0);
        });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            // The saturating byte add does the limit at 255 by itself. Burn goes on in 32-bit
            // lanes, where the sum can exceed 255 before 255 is taken off.
            if constexpr (Dodge)
                return BytewiseOpaque(dv, sv, [](V a, V b) { return _mm_adds_epu8(a, b); });
            for (int i = 0; i < 3; ++i)
                r.c[i] = Max(Sub(Add(d.c[i], s.c[i]), Splat(255)), Zero());
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            for (int i = 0; i < 3; ++i) {
                const V sum = Add(in.dca[i], M8(in.sc[i], in.sa));
                // Burn takes off a full 255 whatever the alphas are, so a source with Sa' = 0
                // still drives the target colour to 0; the false in the base makes the
                // flagged-target tails combine such pixels as well.
                r.c[i] = Dodge ? Min(sum, Splat(255)) : Max(Sub(sum, Splat(255)), Zero());
            }
            // The source alpha is the first operand here, and swapping the two can change the
            // rounding of the stored alpha.
            return Finish<Var>(r.c, BodyAlpha(in.sa, in.da));
        }
    }
};

struct Minus : OwnTails<kBlendMinus, true, Minus> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTailUnlessTransparent(t, s,
                                    [](int32_t d, int32_t sc) { return std::max(d - sc, 0); });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            // The subtraction saturates at 0 per byte, so no lane borrows from its neighbour.
            return BytewiseOpaque(dv, sv, [](V a, V b) { return _mm_subs_epu8(a, b); });
        } else {
            const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
            V c[3];
            // The colour stops at 0 while the alpha still grows as the union of both, so
            // subtracting over a partly transparent target also makes it more opaque.
            for (int i = 0; i < 3; ++i)
                c[i] = Max(Sub(in.dca[i], M8(in.sc[i], in.sa)), Zero());
            return Finish<Var>(c, BodyAlpha(in.da, in.sa));
        }
    }
};

struct Multiply : OwnTails<kBlendMultiply, true, Multiply> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTail(t, s, [](int32_t d, int32_t sc) { return Mul8(d, sc); });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            for (int i = 0; i < 3; ++i)
                r.c[i] = M8(d.c[i], s.c[i]);
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            // W = 65025 - S*k with the unrounded product of source alpha and opacity.
            const V sRaw = (Var & 2) ? Splat(255) : s.a;
            // The target's weight keeps the product of source alpha and opacity exact, while the
            // source term below uses the rounded Sa'. At full opacity with an opaque source w is
            // 65025 - 65025 = 0.
            const V w = Sub(Splat(65025), Mul(sRaw, (Var & 1) ? Splat(255) : o));
            for (int i = 0; i < 3; ++i) {
                // The bracket Dca + 255 - Da joins the product over the covered part with the
                // plain source over the uncovered part. With Da = 0 it is 255 and the source
                // passes through; opaque 200 and 100 give 25500·200 = 5100000, which is 78.4 on
                // the byte scale.
                const V x = Add(Mul(in.dca[i], w), Mul(MulBytes(in.sc[i], in.sa),
                                                       Sub(Add(in.dca[i], Splat(255)), in.da)));
                r.c[i] = Q(x);
            }
            // Variant 4 stores the colours undivided with alpha 255, unlike variants 5 and 6,
            // which are divided back below.
            if constexpr (Var == 4)
                return Finish<Var>(r.c, Splat(255));
            // Variants 5 and 6 form the alpha from the stored target alpha (255 under a true flag).
            return Pack(DivideBack(r.c, BodyAlpha((Var & 4) ? d.a : in.da, in.sa)));
        }
    }
};

struct Overlay : OwnTails<kBlendOverlay, true, Overlay> {
    // The light branch weighs with the stored source alpha; a source alpha byte below the colour
    // byte is limited to 0 to 255.
    static void Tail7(uint8_t* t, const uint8_t* s) {
        // Fetched once before OpaqueTail writes, and shared by the three channels. With an alpha
        // byte of 255 the light branch is the screen of hard light: D = Sc = 200 gives 59230 >> 8
        // = 231.
        const int32_t sa = s[3];
        OpaqueTail(t, s, [sa](int32_t d, int32_t sc) {
            return 2 * d < 255 ? (2 * sc * d) >> 8
                               : std::clamp((65280 - 2 * (255 - d) * (sa - sc)) >> 8, 0, 255);
        });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            return Pack(ScreenOrMultiply7(d, s, d));
        } else {
            const BodyIn<Var> in(d, s, o);
            const V ad = (Var & 4) ? d.a : in.da; // flagged targets combine with the stored alpha
            const V adas255 = Mul(Mul(ad, in.sa), Splat(255));
            for (int i = 0; i < 3; ++i) {
                const V dp = in.dca[i], p = MulBytes(in.sc[i], in.sa);
                const V t = Add(Mul(dp, Splat(255)), p);
                // Shifting by 8 and subtracting t multiplies by 255 without a multiply; t is at
                // most 130050, so the shifted value stays well inside 32 bits.
                const V base = Sub(Shl(t, 8), t); // 255 * (255 Dp + P)
                const V dpsa = Mul(Mul(dp, Splat(255)), in.sa);
                const V dpp2 = Mul(Shl(dp, 1), p);
                const V pad = Mul(p, ad);
                // Both branches start from base and add or remove the same three terms with
                // opposite signs, screen also losing the alpha product. Opaque pixels with both
                // colours 200 give 52020000 - 20400000 - 16581375 = 15038625, or 231.3 on the byte
                // scale, as in hard light.
                const V screen = Sub(Sub(Add(Add(base, pad), dpsa), dpp2), adas255);
                const V multiply = Sub(Sub(Add(base, dpp2), pad), dpsa);
                // 2·Dp > Ad asks whether the straight target colour is above one half without
                // dividing, so it also works for premultiplied values at low alpha.
                r.c[i] = Q(Select(Gt(Shl(dp, 1), ad), screen, multiply));
            }
            return Finish<Var>(r.c, BodyAlpha(in.da, in.sa));
        }
    }
};

struct Plus : OwnTails<kBlendPlus, true, Plus> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTailUnlessTransparent(t, s,
                                    [](int32_t d, int32_t sc) { return std::min(d + sc, 255); });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            return BytewiseOpaque(dv, sv, [](V a, V b) { return _mm_adds_epu8(a, b); });
        } else {
            const Px d = Unpack(dv);
            const BodyIn<Var> in(d, Unpack(sv), o);
            V c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = Min(Add(in.dca[i], M8(in.sc[i], in.sa)), Splat(255));
            // Flagged targets add the stored alpha (255 under a true flag).
            return Pack(DivideBack(c, Min(Add(d.a, in.sa), Splat(255))));
        }
    }
};

struct Screen : OwnTails<kBlendScreen, true, Screen> {
    static void Tail7(uint8_t* t, const uint8_t* s) {
        // Needs no clamp: the screen of two bytes does not exceed 255.
        OpaqueTailUnlessTransparent(t, s,
                                    [](int32_t d, int32_t sc) { return d + sc - Mul8(d, sc); });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        Px r;
        if constexpr (Var == 7) {
            for (int i = 0; i < 3; ++i)
                r.c[i] = Sub(Add(d.c[i], s.c[i]), M8(d.c[i], s.c[i]));
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            // The source fills a share of the distance 255 - Dca, so the sum cannot pass 255: Dca
            // = 200 under an opaque white adds exactly 55. The triple product is rounded once.
            for (int i = 0; i < 3; ++i)
                r.c[i] = Add(in.dca[i], Q(Mul(MulBytes(Inv(in.dca[i]), in.sc[i]), in.sa)));
            return Finish<Var>(r.c, BodyAlpha(in.da, in.sa));
        }
    }
};

struct SoftLight : OwnTails<kBlendSoftLight, true, SoftLight> {
    // In double precision, each operation rounded in the order written; no alpha byte is read.
    static void Tail7(uint8_t* t, const uint8_t* s) {
        OpaqueTail(t, s, [](int32_t d, int32_t sc) {
            // tc is twice the source colour on the scale 0 to 1, so tc - 1 runs from -1 to 1 and
            // its sign tells darkening from lightening. With Sc = 255 and D = 64 the last branch
            // gives the square root of 0.251, which is 0.501 and is stored as 128.
            const double dc = d / 255.0, tc = sc / 255.0 + sc / 255.0;
            double v;
            if (tc < 1)
                v = dc * ((1 - dc) * (tc - 1) + 1);
            else if (dc * 8 <= 1)
                v = dc * (((1 - dc) * (tc - 1)) * (3 - dc * 8) + 1);
            else
                v = dc + (std::sqrt(dc) - dc) * (tc - 1);
            // v is not negative, so adding 0.5 and truncating rounds to the nearest byte.
            return static_cast<int32_t>(v * 255 + 0.5);
        });
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        const __m128 one = _mm_set1_ps(1.0f), twelve = _mm_set1_ps(12.0f),
                     sixteen = _mm_set1_ps(16.0f), three = _mm_set1_ps(3.0f);
        Px r;
        if constexpr (Var == 7) {
            for (int i = 0; i < 3; ++i) {
                const __m128 cb = _mm_div_ps(_mm_cvtepi32_ps(d.c[i]), _mm_set1_ps(255.0f));
                // The source as a signed strength from -255 to 255. Staying on the 255 scale makes
                // the final product a byte step that can be added to the target directly.
                const V vi = Sub(Shl(s.c[i], 1), Splat(255));
                const __m128 v = _mm_cvtepi32_ps(vi);
                const V m = Gt(vi, Zero());
                // Bright targets use the square root, darker ones the polynomial; this body
                // switches at 0.25, while the double-precision tail has its own polynomial and
                // switches at 0.125.
                const V q = _mm_castps_si128(_mm_cmpgt_ps(cb, _mm_set1_ps(0.25f)));
                const __m128 gSqrt = _mm_sub_ps(_mm_sqrt_ps(cb), cb);
                const __m128 gPoly = _mm_add_ps(
                    _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(cb, cb), sixteen), _mm_mul_ps(cb, twelve)),
                    three);
                const __m128 gDark = _mm_sub_ps(one, cb);
                const V mq = And(m, q);
                const __m128 g = _mm_castsi128_ps(
                    Select(m, Select(q, _mm_castps_si128(gSqrt), _mm_castps_si128(gPoly)),
                           _mm_castps_si128(gDark)));
                // The square-root curve is already a full step, so its factor is 1; the polynomial
                // and the darkening curve are still missing a factor cb, which comes in here.
                const __m128 x =
                    _mm_castsi128_ps(Select(mq, _mm_castps_si128(one), _mm_castps_si128(cb)));
                // The step is rounded to an integer once and keeps its sign. S = 0 and D = 100
                // give 0.608·0.392·-255 = -60.8, so k = -61 and the result is 39; S = 255 and D =
                // 64 give 63.75, so 64 is added.
                const V k = _mm_cvtps_epi32(_mm_mul_ps(g, _mm_mul_ps(x, v)));
                r.c[i] = Add(d.c[i], k);
            }
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            const V ad = (Var & 4) ? d.a : in.da; // flagged targets combine with the stored alpha
            // Dividing by the alpha recovers the straight colour for the curves; 255 replaces an
            // alpha of 0 so that no lane divides by zero.
            const __m128 div = _mm_cvtepi32_ps(Select(Eq(ad, Zero()), Splat(255), ad));
            for (int i = 0; i < 3; ++i) {
                const V dp = in.dca[i], sc = in.sc[i];
                const V m = Gt(sc, Splat(127));
                // The strength is taken as a magnitude here and gets its sign back in sgn, so the
                // products in between have no negative factor.
                const V t = Select(m, Sub(Shl(sc, 1), Splat(255)), Sub(Splat(255), Shl(sc, 1)));
                // The lightening curves are scaled by the target alpha, the darkening curve by the
                // premultiplied colour; that is why fPoly carries its own factor cb and fDark has
                // none.
                const V w = Mul(in.sa, Select(m, ad, dp));
                const V p = Mul(w, t);
                // The magnitude is at most 255·255·255 = 16581375, below 2 to the 24th, so its
                // conversion to float is exact.
                const V sgn = Select(m, p, Sub(Zero(), p));
                const __m128 cb = _mm_div_ps(_mm_cvtepi32_ps(dp), div);
                // 4·Dp > Ad is the 0.25 test on cb done in integers, free of float rounding.
                const V q = Gt(Shl(dp, 2), ad);
                const __m128 fSqrt = _mm_sub_ps(_mm_sqrt_ps(cb), cb);
                const __m128 fPoly =
                    _mm_mul_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(cb, cb), sixteen),
                                                     _mm_mul_ps(cb, twelve)),
                                          three),
                               cb);
                const __m128 fDark = _mm_sub_ps(one, cb);
                const __m128 f = _mm_castsi128_ps(
                    Select(m, Select(q, _mm_castps_si128(fSqrt), _mm_castps_si128(fPoly)),
                           _mm_castps_si128(fDark)));
                const V k = _mm_cvtps_epi32(_mm_mul_ps(f, _mm_cvtepi32_ps(sgn)));
                // The target joins on the scale of 65025, the scale of k. Opaque Dp = 64 under Sc
                // = 255 gives about 4145000 + 4161600, which is 127.75 on the byte scale.
                V y = Add(k, Mul(dp, Splat(65025)));
                // This term is the source over the uncovered part of the target; a flagged target
                // has none, so it is left out.
                if constexpr ((Var & 4) == 0)
                    y = Add(y, Mul(MulBytes(in.sa, sc), Inv(in.da)));
                r.c[i] = Q(y);
            }
            const V keep = Eq(in.sa, Zero());
            // Runs after the float work so that lanes with Sa' = 0 get back the colour before
            // blending, paired with the stored alpha as divisor below.
            for (int i = 0; i < 3; ++i)
                r.c[i] = Select(keep, in.dca[i], r.c[i]);
            const V ra = (Var & 4) ? Splat(255) : BodyAlpha(in.da, in.sa);
            return Pack(DivideBack(r.c, Select(keep, d.a, ra)));
        }
    }
};

struct SrcAtop : ScalarTail<kBlendSrcAtop> {
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            // Copies the source's alpha bytes along with the colours, whereas the tail copies
            // three bytes and leaves the target's alpha byte.
            return sv;
        } else {
            const Px d = Unpack(dv);
            const BodyIn<Var> in(d, Unpack(sv), o);
            // The source is limited to the area of the target; a flagged target covers everything,
            // so the factor Da falls away.
            const V ws = (Var & 4) ? in.sa : M8(in.da, in.sa);
            V c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = Shr(Add(Add(Mul(in.sc[i], ws), Mul(in.dca[i], Inv(in.sa))), Splat(255)), 8);
            // The stored alpha is both the divisor and the result: drawing atop does not change
            // coverage.
            return Pack(DivideBack(c, d.a));
        }
    }
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7) {
            std::memmove(t, s, 3); // the destination keeps its alpha byte
        } else if constexpr (Var >= 4) {
            // Flagged target: s + m(Dc, 255 - w), two roundings, divided back by the stored alpha.
            const int32_t sa = s[3];
            // The opacity is also tested at run time, so at 255 the second rounding is skipped and
            // w is the stored source alpha even for a flagged source.
            const bool scaled = !(Var & 1) && o < 255;
            const int32_t w = scaled ? ((Var & 2) ? o : Mul8(sa, o)) : sa;
            for (int c = 0; c < 3; ++c) {
                int32_t sp = Mul8(s[c], sa);
                if (scaled)
                    sp = Mul8(sp, o);
                const uint32_t v = static_cast<uint32_t>(sp + Mul8(t[c], 255 - w)) & 0xFF;
                // t[3] is not written in this loop, so all three channels divide by the same
                // stored alpha.
                t[c] = scalar::DivideBack(v, t[3]);
            }
        } else {
            ScalarTail<kBlendSrcAtop>::Tail<Var>(t, s, o);
        }
    }
};

struct SrcIn : ScalarTail<kBlendSrcIn> {
    // Variant 7 copies whole pixels; the flagged-target tails weigh the premultiplied source by the
    // opacity alone (the destination alpha counts as 255) and keep the stored alpha's share.
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7) {
            std::memmove(t, s, 4);
        } else if constexpr (Var >= 4) {
            const int32_t sa = s[3];
            int32_t c[3], a;
            for (int i = 0; i < 3; ++i)
                c[i] = Mul8(s[i], sa);
            if constexpr (Var == 5) {
                // At full opacity nothing of the target remains, so the result is the source pixel
                // after a premultiply and divide round trip.
                a = sa;
            } else {
                for (int i = 0; i < 3; ++i)
                    c[i] = Mul8(c[i], o) + Mul8(t[i], 255 - o);
                // Colour and alpha mix with the same two weights, o and 255 - o, so that the
                // divide in StoreDividedBack fits the colours.
                a = Mul8(sa, o) + Mul8(t[3], 255 - o);
            }
            StoreDividedBack(t, c, a);
        } else {
            ScalarTail<kBlendSrcIn>::Tail<Var>(t, s, o);
        }
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            return sv;
        } else {
            const Px d = Unpack(dv), s = Unpack(sv);
            const BodyIn<Var> in(d, s, o);
            // k is the opacity as the weight between result and old target. Sa' already holds the
            // opacity for the source part, so k is used only through its complement.
            const V k = (Var & 1) ? Splat(255) : o;
            V c[3], ra;
            // With k = 255 the target part would be 0, so variant 1 drops it; variant 3 goes
            // through the mixed form below with a target weight of 0.
            if constexpr (Var == 1) {
                for (int i = 0; i < 3; ++i)
                    c[i] = Q(Mul(MulBytes(in.sc[i], in.sa), in.da));
                ra = M8(in.da, in.sa);
            } else if constexpr (Var < 4) {
                for (int i = 0; i < 3; ++i)
                    c[i] = Add(Q(Mul(MulBytes(in.sc[i], in.sa), in.da)), M8(in.dca[i], Inv(k)));
                // Both parts share one rounding. An opaque source keeps the target alpha: Da =
                // 200, k = 100 and Sa' = 100 give 31000 + 20000 + 255 = 51255, shifted by 8 is
                // 200.
                ra = Shr(Add(Add(Mul(in.da, Inv(k)), MulBytes(in.sa, in.da)), Splat(255)), 8);
            } else if constexpr (Var == 5) {
                for (int i = 0; i < 3; ++i)
                    c[i] = M8(in.sc[i], in.sa);
                ra = in.sa;
            } else {
                // Variants 4 and 6: the stored target alpha enters the alpha.
                for (int i = 0; i < 3; ++i)
                    c[i] = Add(M8(d.c[i], Inv(k)), M8(in.sc[i], in.sa));
                ra = Add(M8(d.a, Inv(k)), in.sa);
            }
            return Pack(DivideBack(c, ra));
        }
    }
};

struct SrcOut : ScalarTail<kBlendSrcOut> {
    // Variants 4 and 6: the destination fades by the opacity; the source pixel is not read.
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        // A target counted as opaque leaves no room outside it for the source, so only the fade of
        // the old pixel remains.
        if constexpr (Var == 4 || Var == 6) {
            const int32_t c[3] = {Mul8(t[0], 255 - o), Mul8(t[1], 255 - o), Mul8(t[2], 255 - o)};
            StoreDividedBack(t, c, Mul8(t[3], 255 - o));
        } else {
            ScalarTail<kBlendSrcOut>::Tail<Var>(t, s, o);
        }
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var != 5 && Var != 7, "src_out variants 5 and 7 zero-fill");
        const Px d = Unpack(dv), s = Unpack(sv);
        const BodyIn<Var> in(d, s, o);
        const V k = (Var & 1) ? Splat(255) : o;
        V c[3], ra;
        if constexpr (Var == 1) {
            // The source is kept only outside the target, so colour and alpha both carry the
            // factor 255 - Da.
            const V w = Inv(in.da);
            for (int i = 0; i < 3; ++i)
                c[i] = M8(M8(in.sc[i], in.sa), w);
            ra = M8(in.sa, w);
        } else if constexpr (Var < 4) {
            const V w = Inv(in.da);
            // The old target keeps the share the opacity leaves, and the source, which already
            // holds the opacity, enters through the uncovered part; for variant 3 the first part
            // is 0.
            for (int i = 0; i < 3; ++i)
                c[i] = Shr(
                    Add(Add(Mul(in.dca[i], Inv(k)), Mul(M8(in.sc[i], in.sa), w)), Splat(255)), 8);
            ra = Shr(Add(Add(Mul(in.da, Inv(k)), Mul(in.sa, w)), Splat(255)), 8);
        } else {
            // Variants 4 and 6 (one row walk): the target fades by the opacity.
            for (int i = 0; i < 3; ++i)
                c[i] = M8(d.c[i], Inv(k));
            ra = M8(d.a, Inv(k));
        }
        return Pack(DivideBack(c, ra));
    }
};

struct Src : ScalarTail<kBlendSrc> {
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7)
            std::memmove(t, s, 4);
        else
            ScalarTail<kBlendSrc>::Tail<Var>(t, s, o);
    }
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            return sv;
        } else {
            // One formula for variants 0 to 6: with o = 255 (variants 1, 3, 5) the target drops
            // out.
            const Px d = Unpack(dv);
            const BodyIn<Var> in(d, Unpack(sv), o);
            // The target fades by the opacity and not by the source alpha, which is the difference
            // from src_over: at full opacity a transparent source erases the target.
            const V n = Inv((Var & 1) ? Splat(255) : o);
            V c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = Add(M8(in.sc[i], in.sa), M8(in.dca[i], n));
            return Pack(DivideBack(c, Add(in.sa, M8(d.a, n))));
        }
    }
};

struct Xor : ScalarTail<kBlendXor> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var != 7, "xor variant 7 zero-fills");
        const Px d = Unpack(dv);
        const BodyIn<Var> in(d, Unpack(sv), o);
        V c[3];
        if constexpr (Var < 4) {
            // Each side survives only outside the other. The source weight already holds Sa', so
            // the sum below takes the straight Sc.
            const V u = M8(in.sa, Inv(in.da));
            for (int i = 0; i < 3; ++i)
                c[i] = Shr(Add(Add(Mul(in.dca[i], Inv(in.sa)), Mul(in.sc[i], u)), Splat(255)), 8);
            // The overlap is taken off twice, once for each pixel; doubling before the shift
            // rounds it once.
            const V twice = Shr(Add(Shl(MulBytes(in.sa, in.da), 1), Splat(255)), 8);
            return Pack(DivideBack(c, Sub(Add(in.sa, in.da), twice)));
        } else {
            // A target counted as opaque leaves the source no uncovered area, so only the target's
            // share 255 - Sa' remains, for colours and alpha alike.
            for (int i = 0; i < 3; ++i)
                c[i] = M8(d.c[i], Inv(in.sa));
            return Pack(DivideBack(c, Inv(in.sa)));
        }
    }
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var >= 4) {
            // Flagged target: the target fades by the source alpha; the source colour plays no
            // part.
            const bool scaled = !(Var & 1) && o < 255;
            const int32_t sa = scaled ? ((Var & 2) ? o : Mul8(s[3], o)) : s[3];
            // A source alpha of 0 keeps the stored alpha as divisor and result; otherwise the
            // target counts as opaque and its new alpha is 255 - sa, so sa = 55 gives 200.
            const uint32_t a = sa == 0 ? t[3] : 255u - sa;
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = sa == 0 ? t[c] : static_cast<uint32_t>(Mul8(t[c], 255 - sa));
                t[c] = scalar::DivideBack(v, a);
            }
            t[3] = static_cast<uint8_t>(a);
        } else {
            ScalarTail<kBlendXor>::Tail<Var>(t, s, o);
        }
    }
};

// Which mode structure serves a code; every code 0..32 has one.
template <int Code> struct ModeOf;
// The primary template has no definition, so a code without a specialisation stops the table below
// from compiling instead of leaving a gap in it.
template <> struct ModeOf<kBlendClear> { using type = Clear; };
template <> struct ModeOf<kBlendColorBurn> { using type = ColorBurn; };
template <> struct ModeOf<kBlendColorDodge> { using type = ColorDodge; };
template <> struct ModeOf<kBlendContrast> { using type = Contrast; };
template <> struct ModeOf<kBlendDarken> { using type = Darken; };
template <> struct ModeOf<kBlendDifference> { using type = Difference; };
template <> struct ModeOf<kBlendDivide> { using type = Divide; };
template <> struct ModeOf<kBlendDstAtop> { using type = DstAtop; };
template <> struct ModeOf<kBlendDstIn> { using type = DstIn; };
template <> struct ModeOf<kBlendDstOut> { using type = DstOut; };
template <> struct ModeOf<kBlendDst> { using type = Dst; };
template <> struct ModeOf<kBlendDstOver> { using type = DstOver; };
template <> struct ModeOf<kBlendSrcOver> { using type = SrcOver; };

template <> struct ModeOf<kBlendExclusion> { using type = Exclusion; };
template <> struct ModeOf<kBlendGrainExtract> { using type = GrainExtract; };
template <> struct ModeOf<kBlendGrainMerge> { using type = GrainMerge; };
template <> struct ModeOf<kBlendHardLight> { using type = HardLight; };
template <> struct ModeOf<kBlendInvertRgb> { using type = InvertRgb; };
template <> struct ModeOf<kBlendInvert> { using type = Invert; };
template <> struct ModeOf<kBlendLighten> { using type = Lighten; };
// One template serves both linear modes; the argument selects the limit and, through the base, the
// code used by the scalar tails.
template <> struct ModeOf<kBlendLinearDodge> { using type = LinearDodgeBurn<true>; };
template <> struct ModeOf<kBlendLinearBurn> { using type = LinearDodgeBurn<false>; };
template <> struct ModeOf<kBlendMinus> { using type = Minus; };
template <> struct ModeOf<kBlendMultiply> { using type = Multiply; };
template <> struct ModeOf<kBlendOverlay> { using type = Overlay; };
template <> struct ModeOf<kBlendPlus> { using type = Plus; };
template <> struct ModeOf<kBlendScreen> { using type = Screen; };
template <> struct ModeOf<kBlendSoftLight> { using type = SoftLight; };
template <> struct ModeOf<kBlendSrcAtop> { using type = SrcAtop; };
template <> struct ModeOf<kBlendSrcIn> { using type = SrcIn; };
template <> struct ModeOf<kBlendSrcOut> { using type = SrcOut; };
template <> struct ModeOf<kBlendSrc> { using type = Src; };
template <> struct ModeOf<kBlendXor> { using type = Xor; };

// Cells that are not a row walk of the mode itself: zero fill, or nothing (the switcher's table
// sends those cells elsewhere before asking here).
constexpr bool ZeroFills(int code, int var) {
    // In these cells the remaining weight is 0 by the flags alone: clear at full opacity, dst_out
    // under an opaque source, xor of two opaque pixels, and src_out on an opaque target, each at
    // full opacity. No pixel needs to be read to know the result.
    return (code == kBlendClear && (var & 1)) || (code == kBlendDstOut && var == 7) ||
           (code == kBlendXor && var == 7) || (code == kBlendSrcOut && (var == 5 || var == 7));
}
// Together with ZeroFills this must cover each variant that a Body rejects by static_assert;
// removing a case here makes the table instantiate that Body and the build fail.
constexpr bool HasNoRowWalk(int code, int var) {
    switch (code) {
    case kBlendDst:
    case kBlendDstIn:
    case kBlendDstAtop:
        return var == 7;
    case kBlendDstOver:
        return var >= 4;
    default:
        return false;
    }
}

template <int Code, int Var> constexpr InPlaceMember MemberFor() {
    using Mode = typename ModeOf<Code>::type;
    // The branches must stay if constexpr: a plain if would still instantiate VectorMember for the
    // excluded cells and trip their assertions. The zero fill is asked first.
    if constexpr (ZeroFills(Code, Var))
        return &ZeroOverlapInPlace;
    else if constexpr (HasNoRowWalk(Code, Var))
        return nullptr;
    else
        return &VectorMember<Mode, Var>;
}

template <int Code, size_t... Vars>
constexpr std::array<InPlaceMember, 8> MakeRow(std::index_sequence<Vars...>) {
    // The position in the row is the variant index, so the expansion order of Vars must stay 0 to
    // 7.
    return {{MemberFor<Code, int(Vars)>()...}};
}
template <size_t... Codes>
constexpr std::array<std::array<InPlaceMember, 8>, kBlendModeCount>
MakeTable(std::index_sequence<Codes...>) {
    return {{MakeRow<int(Codes)>(std::make_index_sequence<8>{})...}};
}

// Built at compile time and indexed first by mode code, then by variant index.
constexpr auto kVectorMembers = MakeTable(std::make_index_sequence<kBlendModeCount>{});

} // namespace

// The source view and rectangle only help to find the overlap; its pixels are not read by the row
// function, and the opacity is ignored. Each pixel is four bytes, hence the count times 4.
void ZeroOverlapInPlace(const ImageView& target, const ClipBox& clip, const ImageView& source,
                        const SourceRect* rect, int32_t dx, int32_t dy, uint8_t) {
    RunSse2ClipLoop<false>(
        target, clip, source, rect, dx, dy,
        [](uint8_t* t, const uint8_t*, int32_t n) { std::memset(t, 0, size_t(n) * 4); });
}

InPlaceMember VectorModeMember(int32_t code, InPlaceVariant variant) {
    // Null is returned for a code out of range and also for the table cells without a row walk, so
    // callers must test the result before calling it. The variant index is not checked here and
    // must be 0 to 7.
    if (code < 0 || code >= kBlendModeCount)
        return nullptr;
    return kVectorMembers[code][variant.Index()];
}

} // namespace qc::pixel::sse2
