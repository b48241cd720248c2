// The SSE2 members of the in-place blend modes: per mode the body formula of variants 0 to 6 (on
// the inputs of the variant table), the variant-7 formula on straight colours, and the tail, which
// is the scalar operator of the variant's group unless the mode gives a variant-7 tail of its own.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "pixel/blend/ScalarOperators.h"
#include "pixel/blend/Sse2Frame.h"

namespace qc::pixel::sse2 {

namespace {

inline V Zero() {
    return _mm_setzero_si128();
}
inline V Inv(V x) {
    return Sub(Splat(255), x);
}
// Colour bytes of one quad with the four alpha bytes set to 255.
inline V WithOpaqueAlpha(V colours) {
    // The alpha bytes are cleared first because a byte-wise operation such as the minimum in
    // Darken has mixed them too.
    return Or(And(colours, Splat(0x00FFFFFF)), Splat(int32_t(0xFF000000u)));
}

// The tail of a mode: the scalar operator of the variant's group.
template <int Code> struct ScalarTail {
    // Modes inherit this function. A mode that declares its own Tail hides it, and so has to
    // forward its variants below 7 here by name.
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        scalar::BlendPixel<InPlaceVariant::FromIndex(Var).Group(), Code>(t, s, o);
    }
};

// A variant-7 tail that sets each colour byte from (Dc, Sc) and the alpha byte to 255.
template <class F> inline void OpaqueTail(uint8_t* t, const uint8_t* s, F f) {
    // f has to return a value in 0..255, since the cast keeps just the low byte.
    for (int c = 0; c < 3; ++c)
        t[c] = static_cast<uint8_t>(f(int32_t(t[c]), int32_t(s[c])));
    t[3] = 255;
}

struct Clear : ScalarTail<kBlendClear> {
    // Variants 0, 2, 4 and 6 (the full-opacity variants zero-fill).
    template <int Var> static V Body(V dv, V, V o) {
        // Bit 4 of Var means that the stored target colours are used as they are, without
        // multiplying them by the alpha. The other bodies that test this bit follow the same rule.
        const Px d = Unpack(dv);
        const V k = Inv(o);
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M8((Var & 4) ? d.c[i] : M8(d.c[i], d.a), k);
        return Pack(DivideBack(c, M8(d.a, k)));
    }
};

// Body of color_burn and color_dodge, variants 0 to 6: per channel the quotient term w of the mode
// (computed by Term(in, channel)), E = Sa'·Sc·(255 − Da) + (255 − Sa')·Dca·255 + Sa'·Da·w through
// q(), the mode's override (Fix), alpha Da + m(Sa', 255 − Da); Sa' = 0 keeps (Dca, Da).
template <int Var, class Term, class Fix>
inline V BurnDodgeBody(const BodyIn<Var>& in, Term term, Fix fix) {
    const V invDa = Inv(in.da), invSa = Inv(in.sa), saDa = Mul(in.sa, in.da);
    // Lanes cannot branch, so term and fix also run where this mask later discards their result.
    // They must therefore cope with zero divisors on their own.
    const V keep = Eq(in.sa, Zero());
    V c[3];
    for (int i = 0; i < 3; ++i) {
        // The weights add up to at most 255 * 255 * 255 = 16581375, which fits a signed 32-bit
        // lane.
        const V e =
            Add(Add(Mul(Mul(in.sa, in.sc[i]), invDa), Mul(Mul(invSa, in.dca[i]), Splat(255))),
                Mul(saDa, term(in, i)));
        // The keep mask is applied outside fix, so a transparent source wins over the mode's
        // override.
        c[i] = Select(keep, in.dca[i], fix(in, i, Q(e)));
    }
    return Pack(DivideBack(c, BodyAlpha(in.da, in.sa)));
}

struct ColorBurn : ScalarTail<kBlendColorBurn> {
    template <int Var> static V Body(V dv, V sv, V o) {
        const Px d = Unpack(dv), s = Unpack(sv);
        if constexpr (Var == 7) {
            Px r;
            for (int i = 0; i < 3; ++i) {
                const V sc = s.c[i];
                const V scZero = Eq(sc, Zero());
                // Lanes with a zero source divide by -1 instead, and the next Select replaces
                // their result. For d = 200 and s = 100 the quotient is 14025 / 100, about 140,
                // which gives 115.
                const V j = Min(RneDiv(Mul(Inv(d.c[i]), Splat(255)), Select(scZero, Splat(-1), sc)),
                                Splat(255));
                // A source of 0 keeps white as 255 and turns any other target value to 0.
                r.c[i] = Select(scZero, And(Eq(d.c[i], Splat(255)), Splat(255)), Inv(j));
            }
            r.a = Splat(255);
            return Pack(r);
        } else {
            auto term = [](const BodyIn<Var>& in, int i) {
                const V sc = in.sc[i];
                const V x = Mul(Sub(in.da, in.dca[i]), Splat(65025));
                const V y = Mul(sc, in.da);
                // The divisor is zero when either Sc or Da is zero, so 255 stands in for it. A
                // zero Sc is settled by the Select below, and a zero Da is cancelled because the
                // caller multiplies the term by Sa' * Da.
                const V z = Min(RneDiv(x, Select(Eq(y, Zero()), Splat(255), y)), Splat(255));
                // With Sc = 0 the term is 255 only where Dca equals Da, which makes x zero. This
                // is the same limit the scalar operator uses.
                return Select(Eq(sc, Zero()), And(Eq(x, Zero()), Splat(255)), Inv(z));
            };
            // Burn has no special case left after its term, so the override passes the value
            // through.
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
                const V full = Eq(s.c[i], Splat(255));
                // A source of 255 would make the divisor zero. Those lanes divide by -1 and are
                // then set to 255. Otherwise d = 60 and s = 155 give 15300 / 100 = 153.
                const V q = RneDiv(Mul(d.c[i], Splat(255)), Select(full, Splat(-1), Inv(s.c[i])));
                r.c[i] = Select(full, Splat(255), Min(q, Splat(255)));
            }
            r.a = Splat(255);
            return Pack(r);
        } else {
            auto term = [](const BodyIn<Var>& in, int i) {
                const V w = Mul(Inv(in.sc[i]), in.da);
                const V wZero = Eq(w, Zero());
                const V q = RneDiv(Mul(in.dca[i], Splat(65025)), Select(wZero, Splat(255), w));
                // The term is 0 where its divisor is zero, that is for Sc = 255 or Da = 0. The
                // first case is completed by the override below, and the second is cancelled by
                // the factor Da.
                return Select(wZero, Zero(), Min(q, Splat(255)));
            };
            auto fix = [](const BodyIn<Var>& in, int i, V c) {
                // A full source channel saturates to 255 whatever the target holds.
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
                // k is negative for targets below 128, so the shifts and the product must be
                // signed. For d = 200 and s = 128, k is 72, the product shifted by 6 is 144, and
                // (144 + 255) >> 1 gives 199.
                const V k = Sar(Sub(Add(d.c[i], d.c[i]), Splat(255)), 1);
                r.c[i] = Clamp(Sar(Add(Sar(MulS(k, s.c[i]), 6), Splat(255)), 1), 0, 255);
            }
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            const V da = d.a; // the stored target alpha, in every variant
            const V h = Shr(da, 1);
            V c[3];
            for (int i = 0; i < 3; ++i) {
                const V sca = M8(in.sc[i], in.sa);
                // The gain is 2 * Sca - Sa' + 255, so a source at half its alpha leaves the target
                // nearly as it is.
                const V k = Add(Sub(Add(sca, sca), in.sa), Splat(255));
                const V v = Add(h, Sar(MulS(Sub(in.dca[i], h), k), 8));
                // Capping at da keeps each colour within the alpha by which it is divided next.
                c[i] = Min(Max(v, Zero()), da);
            }
            return Pack(DivideBack(c, da));
        }
    }
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7) {
            for (int c = 0; c < 3; ++c) {
                // Unlike the vector body, this keeps the lowest bit of 2d - 255 until after the
                // product, so results can differ by one: d = 200 and s = 128 give 200 here and 199
                // there.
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
            return WithOpaqueAlpha(_mm_min_epu8(dv, sv));
        } else {
            const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
            V c[3];
            for (int i = 0; i < 3; ++i) {
                const V sca = M8(in.sc[i], in.sa);
                // Subtracting the larger cross product from the sum equals adding the smaller one
                // to the two uncovered parts, which saves the multiplications by 255 - Da and 255
                // - Sa'.
                c[i] = Sub(Add(in.dca[i], sca), Max(M8(sca, in.da), M8(in.dca[i], in.sa)));
            }
            return Pack(DivideBack(c, BodyAlpha(in.da, in.sa)));
        }
    }
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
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
                    // f drops below zero when twice the overlap exceeds Sc, hence the signed
                    // multiplication and the arithmetic shift after it.
                    const V f = Sub(sc, Shl(Min(in.dca[i], M8(sc, in.da)), 1));
                    r.c[i] =
                        Sar(Add(Add(Mul(in.dca[i], Splat(255)), MulS(in.sa, f)), Splat(255)), 8);
                } else {
                    // With bit 4 of Var set the target counts as opaque, so the factor Da drops
                    // out, the alpha becomes 255 and no division back is needed.
                    const V f = Sub(sc, Shl(Min(sc, in.dca[i]), 1));
                    r.c[i] = Add(in.dca[i], Sar(Add(MulS(in.sa, f), Splat(255)), 8));
                }
            }
            if constexpr ((Var & 4) == 0)
                return Pack(DivideBack(r.c, BodyAlpha(in.da, in.sa)));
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
            for (int i = 0; i < 3; ++i)
                r.c[i] = Min(RneDiv(Shl(d.c[i], 8), Add(s.c[i], Splat(1))), Splat(255));
            r.a = Splat(255);
            return Pack(r);
        } else {
            const BodyIn<Var> in(d, s, o);
            V c[3];
            // The constants are the scalar formula multiplied through by 255: 65280 is 256 * 255,
            // and the added 255 stands for the + 1 that keeps the divisor nonzero.
            for (int i = 0; i < 3; ++i)
                c[i] =
                    Min(RneDiv(Mul(in.dca[i], Splat(65280)), Add(Mul(in.sa, in.sc[i]), Splat(255))),
                        Splat(255));
            // The source alpha goes first here, matching the order of the scalar operator's alpha
            // formula.
            return Pack(DivideBack(c, BodyAlpha(in.sa, in.da)));
        }
    }
};

struct DstAtop : ScalarTail<kBlendDstAtop> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var != 7, "dst_atop has no variant-7 member");
        const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
        const V op = (Var & 1) ? Splat(255) : o;
        // This folds the scalar operator's mix with the old target into one weight: the source
        // alpha with opacity applied, plus the share 255 - op of the target that stays. At full
        // opacity the second part is zero.
        const V wd = Add(in.sa, Inv(op));
        const V ws = M8(in.sa, Inv(in.da));
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = Shr(Add(Add(Mul(in.dca[i], wd), Mul(in.sc[i], ws)), Splat(255)), 8);
        return Pack(DivideBack(c, Add(in.sa, M8(in.da, Inv(op)))));
    }
};

struct DstIn : ScalarTail<kBlendDstIn> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var != 7, "dst_in has no variant-7 member");
        const Px d = Unpack(dv);
        V k;
        // k is the share of the target that stays. Bit 2 of Var takes the source as opaque, and
        // bit 1 uses its stored alpha without opacity. The last case is 255 - (255 - Sa) * o
        // rearranged, so a low opacity moves k towards 255. Since the colours are not needed, the
        // alpha is shifted straight out of the quad.
        if constexpr (Var & 2)
            k = Splat(255);
        else if constexpr (Var & 1)
            k = Shr(sv, 24);
        else
            k = Add(M8(Shr(sv, 24), o), Inv(o));
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M8((Var & 4) ? d.c[i] : M8(d.c[i], d.a), k);
        return Pack(DivideBack(c, M8(d.a, k)));
    }
};

struct DstOut : ScalarTail<kBlendDstOut> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var != 7, "dst_out variant 7 zero-fills");
        const Px d = Unpack(dv);
        const BodyIn<Var> in(d, Unpack(sv), o);
        // n is the share of the target that survives. It multiplies the alpha as well as the
        // colours, so the division back restores the colours up to rounding.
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
    template <int Var> static V Body(V dv, V, V) {
        static_assert(Var != 7, "dst has no variant-7 member");
        const Px d = Unpack(dv);
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = (Var & 4) ? d.c[i] : M8(d.c[i], d.a);
        // The division makes this more than a no-op even though the mode ignores the source:
        // rounding can change the stored colours.
        return Pack(DivideBack(c, d.a));
    }
};

struct DstOver : ScalarTail<kBlendDstOver> {
    template <int Var> static V Body(V dv, V sv, V o) {
        static_assert(Var < 4, "dst_over variants 4 to 6 are dst's member");
        const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
        // The source shows through only where the target's alpha leaves room, so this weight falls
        // to zero over an opaque target.
        const V w = Inv(in.da);
        V c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = Add(in.dca[i], Q(Mul(Mul(in.sc[i], in.sa), w)));
        return Pack(DivideBack(c, BodyAlpha(in.da, in.sa)));
    }
};

struct SrcOver : ScalarTail<kBlendSrcOver> {
    template <int Var> static V Body(V dv, V sv, V o) {
        if constexpr (Var == 7) {
            return sv;
        } else {
            const BodyIn<Var> in(Unpack(dv), Unpack(sv), o);
            const V w = Inv(in.sa);
            Px r;
            // Both products are added before the single shift, so the colour is rounded once.
            for (int i = 0; i < 3; ++i)
                r.c[i] = Shr(Add(Add(Mul(in.dca[i], w), Mul(in.sc[i], in.sa)), Splat(255)), 8);
            if constexpr ((Var & 4) == 0)
                return Pack(DivideBack(r.c, BodyAlpha(in.da, in.sa)));
            r.a = Splat(255);
            return Pack(r);
        }
    }
    template <int Var> static void Tail(uint8_t* t, const uint8_t* s, uint8_t o) {
        if constexpr (Var == 7)
            OpaqueTail(t, s, [](int32_t, int32_t sc) { return sc; });
        else
            ScalarTail<kBlendSrcOver>::Tail<Var>(t, s, o);
    }
};

// Which mode structure serves a code; void where the code has no vector member yet.
template <int Code> struct ModeOf { using type = void; };
// A new mode is registered by a specialisation here. It has to stand before the table below is
// built, because that instantiates ModeOf for every code.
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

// Cells that are not a row walk of the mode itself: zero fill, or nothing (the switcher's table
// sends those cells elsewhere before asking here).
constexpr bool ZeroFills(int code, int var) {
    // In these cells the factor on the target is zero for any pixel: 255 - o at full opacity for
    // clear, and 255 - 255 for dst_out with an opaque source.
    return (code == kBlendClear && (var & 1)) || (code == kBlendDstOut && var == 7);
}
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
    // The order of the tests matters. The discarded branches of if constexpr are not instantiated,
    // so the static_asserts in the bodies do not fire for the cells handled here, such as dst_out
    // variant 7.
    if constexpr (ZeroFills(Code, Var))
        return &ZeroOverlapInPlace;
    else if constexpr (std::is_void_v<Mode> || HasNoRowWalk(Code, Var))
        return nullptr;
    else
        return &VectorMember<Mode, Var>;
}

template <int Code, size_t... Vars>
constexpr std::array<InPlaceMember, 8> MakeRow(std::index_sequence<Vars...>) {
    return {{MemberFor<Code, int(Vars)>()...}};
}
template <size_t... Codes>
constexpr std::array<std::array<InPlaceMember, 8>, kBlendModeCount>
MakeTable(std::index_sequence<Codes...>) {
    return {{MakeRow<int(Codes)>(std::make_index_sequence<8>{})...}};
}

// Built at compile time and indexed by code, then by variant. Each usable cell instantiates its
// own row walk.
constexpr auto kVectorMembers = MakeTable(std::make_index_sequence<kBlendModeCount>{});

} // namespace

void ZeroOverlapInPlace(const ImageView& target, const ClipBox& clip, const ImageView& source,
                        const SourceRect* rect, int32_t dx, int32_t dy, uint8_t) {
    // The source takes part only in the clipping, and the opacity is ignored. The signature
    // matches the other members so that this function can sit in the table; n counts pixels of
    // four bytes.
    RunSse2ClipLoop<false>(
        target, clip, source, rect, dx, dy,
        [](uint8_t* t, const uint8_t*, int32_t n) { std::memset(t, 0, size_t(n) * 4); });
}

InPlaceMember VectorModeMember(int32_t code, InPlaceVariant variant) {
    // Null means either a code out of range or a cell without a vector member, so callers have to
    // test the result before calling it. The variant index is not checked and must lie in 0..7.
    if (code < 0 || code >= kBlendModeCount)
        return nullptr;
    return kVectorMembers[code][variant.Index()];
}

} // namespace qc::pixel::sse2
