#pragma once
// Source out (code 7): r = m(m(s, sa), 255 - da), ra = m(255 - da, sa).
//   edge      cover(r, d, w), cover(ra, da, w) on the stored target
//   scalar    cover(r, m(d, da), w) over cover(ra, da, w), integer divide back
//   block 0/2 H = m(sa, w): (m(d, da) (255 - w) + m(s, H) (255 - da) + 255) >> 8 over
//             (da (255 - w) + H (255 - da) + 255) >> 8, float divide back
//   block 4/6 the same with m(s, sa) and sa in place of m(s, H) and H
// On opaque targets source out composes to nothing and reads no source: variants 1 and 3 scale
// every byte by 255 - w (zero at 255); variants 5 and 7 zero the first, last and tail pixels and
// scale the block bytes by 255 - w. Second 7 is clear's.

#include "pixel/compositor/modes/Clear.h"
#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::srcout {

using namespace pd;

struct Classes : SourceKept<true> {
    template <bool WeightFirst>
    [[gnu::always_inline]] static auto BlockWith(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace lanes;
        const __m128i wv = K16(w), rest = K16(255 - w);
        // The alpha lane: Sum2(da (255 - w), H (255 - da)).
        return BlockDividedWhole(s, d, [&](const Half& h) {
            const __m128i H = WeightFirst ? M8(h.sa, wv) : h.sa;
            return Sum2(Mul(PremulKeepAlpha(h.d, h.da), rest),
                        Mul(M8(Alpha255(h.s), H), Not255(h.da)));
        });
    }
    [[gnu::always_inline]] static auto Block02(const uint8_t* s, uint8_t* d, uint32_t w) {
        return BlockWith<true>(s, d, w);
    }
    [[gnu::always_inline]] static auto Block46(const uint8_t* s, uint8_t* d, uint32_t w) {
        return BlockWith<false>(s, d, w);
    }
};

struct Opaque57 {
    static void Edge(const uint8_t*, uint8_t* d, uint32_t) { std::memset(d, 0, 4); }
    static void Tail(const uint8_t*, uint8_t* d, uint32_t) { std::memset(d, 0, 4); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::BlockScaled(s, d, [k = lanes::K16(255 - W8(w))](const lanes::Half&) { return k; });
    }
};

inline constexpr RowOp kVector02 = &RowBlocks<V02<Classes>>;
inline constexpr RowOp kScalar0 = &RowNarrow<V02<Classes>>;
inline constexpr RowOp kVector46 = &RowBlocks<V46<Classes>>;
inline constexpr RowOp kScalar4 = &RowNarrow<V46<Classes>>;
inline constexpr RowOp kSecond6 = &RowBlocks<Plain<V46<Classes>>>;
inline constexpr RowOp kVector57 = &RowBlocks<Opaque57>;

// Variant 5 has no scalar operator: its narrow rows take the vector operator too.
inline constexpr LayerOps kOps[8] = {
    {kVector02, kScalar0, nullptr, nullptr}, {clear::kVector13, clear::kScalar1, nullptr, nullptr},
    {kVector02, nullptr, nullptr, nullptr},  {clear::kVector13, nullptr, nullptr, nullptr},
    {kVector46, kScalar4, nullptr, nullptr}, {kVector57, kVector57, nullptr, nullptr},
    {kVector46, nullptr, kSecond6, nullptr}, {kVector57, nullptr, clear::kZeroRow, nullptr},
};
inline constexpr LayerOps kScalarOps = {kScalar0, kScalar0, kScalar0, nullptr};

} // namespace qc::pixel::layer::srcout
