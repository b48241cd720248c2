#include "pixel/compositor/MaskOps.h"

#include <array>
#include <utility>

#include "pixel/blend/InPlaceMaskQuadSse2.h"
#include "pixel/blend/MaskMode.h"

namespace qc::pixel {

namespace {

using namespace layer;

// An uncovered share u (0 whole pixel, 255 wholly outside): the covered part follows the inverted
// mask, the uncovered part loses alpha by the opacity. F * alpha / 65025 is taken from below, so a
// whole pixel under black loses one unit even at opacity 0.
inline uint8_t UncoveredAlpha(uint32_t k, uint32_t h, uint32_t u, uint32_t alpha) {
    const uint32_t F = (255 - k) * (255 - u) + (255 - h) * u;
    const uint32_t Fa = F * alpha;
    return uint8_t((Fa + (Fa >> 7)) >> 16);
}

// The pixels between the first and the last, four at a time: the target alpha masked by weight w
// (normal: the pixel's coverage; inverted: the strength), the formula of MaskTargetAlpha on
// planar lanes; the pixels after the last quad one by one. Same bytes either way. Without
// Vector (the operators of the path without SSE2) every pixel goes one by one.
template <int Sub, bool A, bool Invert, bool Vector>
void MaskInterior(uint8_t* d, const uint8_t* s, uint32_t from, uint32_t to, uint32_t w) {
    namespace v = ::qc::pixel::sse2;
    const v::V weight = v::Splat(int32_t(w & 255));
    uint32_t i = from;
    for (; Vector && i + 4 <= to; i += 4)
        v::Store(d + 4 * i, v::MaskQuad<Sub, A, Invert>(v::Load(d + 4 * i),
                                                        v::Unpack(v::Load(s + 4 * i)), weight));
    for (; i < to; ++i)
        d[4 * i + 3] = MaskTargetAlpha<Sub, A, Invert>(s + 4 * i, d[4 * i + 3], int32_t(w & 255));
}

// Visits a row as every row operator does: a row of one pixel is its last pixel; otherwise the
// first pixel, the pixels between, the last pixel. edge(i, weight) takes the first and the last,
// inner(i) the pixels between.
template <class Edge, class Inner>
inline void EachPixel(uint32_t n, const RowWeights& w, Edge&& edge, Inner&& inner) {
    if (n <= 1)
        return edge(0, w.last);
    edge(0, w.first);
    for (uint32_t i = 1; i < n - 1; ++i)
        inner(i);
    edge(n - 1, w.last);
}

// Flag B clear: every pixel masked with its coverage (first, inner, last by place).
template <int Sub, bool A, bool Vector>
void MaskRow(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* s,
             const RowWeights& w) {
    uint8_t* d = t.Pixel(x, y);
    auto px = [&](uint32_t i, uint32_t cov) {
        d[4 * i + 3] = MaskTargetAlpha<Sub, A, false>(s + 4 * i, d[4 * i + 3], int32_t(cov));
    };
    if (n <= 1)
        return px(0, w.last);
    px(0, w.first);
    MaskInterior<Sub, A, false, Vector>(d, s, 1, n - 1, w.inner);
    px(n - 1, w.last);
}

// Flag B set: a pixel uncovered by the share u.
template <int Sub, bool A>
inline void Uncovered(uint8_t* d, const uint8_t* s, uint32_t i, uint32_t h, uint32_t u) {
    const uint32_t k = Mul8(uint32_t(MaskValue<Sub, A>(s + 4 * i)), h);
    d[4 * i + 3] = UncoveredAlpha(k, h, u & 255, d[4 * i + 3]);
}

// Flag B set, the rows between: first and last pixel uncovered by their share, the pixels between
// masked by the opacity.
template <int Sub, bool A, bool Vector>
void MaskRowInvert(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* s,
                   const RowWeights& w) {
    uint8_t* d = t.Pixel(x, y);
    const uint32_t h = w.opacity & 255;
    if (n <= 1)
        return Uncovered<Sub, A>(d, s, 0, h, w.last);
    Uncovered<Sub, A>(d, s, 0, h, w.first);
    MaskInterior<Sub, A, true, Vector>(d, s, 1, n - 1, h);
    Uncovered<Sub, A>(d, s, n - 1, h, w.last);
}

// Flag B set, first and last row: every pixel uncovered by its share (row coverage between).
template <int Sub, bool A>
void MaskRowInvertEdge(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* s,
                       const RowWeights& w) {
    uint8_t* d = t.Pixel(x, y);
    const uint32_t h = w.opacity & 255;
    auto px = [&](uint32_t i, uint32_t u) { Uncovered<Sub, A>(d, s, i, h, u); };
    EachPixel(n, w, px, [&](uint32_t i) { px(i, w.inner); });
}

// Vector members: the vector operator for wide rows, the scalar one for narrow rows; scalar
// members: the scalar operator for every row. The edge-row operator is scalar only.
template <int Index, bool Vector> constexpr LayerOps MakeMaskOps() {
    constexpr int sub = Index / 4;
    constexpr bool alpha = (Index & 2) && sub != 4;
    if constexpr (Index & 1) {
        return LayerOps{&MaskRowInvert<sub, alpha, Vector>, &MaskRowInvert<sub, alpha, false>,
                        nullptr, &MaskRowInvertEdge<sub, alpha>, true};
    } else {
        return LayerOps{&MaskRow<sub, alpha, Vector>, &MaskRow<sub, alpha, false>, nullptr, nullptr,
                        true};
    }
}
template <bool Vector, size_t... I>
constexpr std::array<LayerOps, 18> MakeAllMaskOps(std::index_sequence<I...>) {
    return {MakeMaskOps<int(I), Vector>()...};
}
constexpr auto kMaskOps = MakeAllMaskOps<true>(std::make_index_sequence<18>{});
constexpr auto kScalarMaskOps = MakeAllMaskOps<false>(std::make_index_sequence<18>{});

// Block b, index i: members for an integral and a fractional position.
constexpr LayerMember MaskMemberFor(int block, int index, bool fractional) {
    LayerLoop loop = nullptr;
    LoopKind kind = LoopKind::Int;
    if (block == 0) {
        loop = fractional ? &AlphaLoop<LoopKind::Scalar> : &ScalarIntLoop;
        kind = LoopKind::Scalar;
    } else if (!fractional) {
        loop = &AlphaLoop<LoopKind::Int>;
    } else if (block == 1) {
        loop = &AlphaLoop<LoopKind::Sse2>;
        kind = LoopKind::Sse2;
    } else {
        loop = &AlphaLoop<LoopKind::Ssse3>;
        kind = LoopKind::Ssse3;
    }
    const LayerOps* ops = block == 0 ? &kScalarMaskOps[size_t(index)] : &kMaskOps[size_t(index)];
    return LayerMember{loop, ops, kBlendMaskCode, 0, kind, index, false};
}
constexpr auto BuildMaskMembers() {
    std::array<LayerMember, 108> t{};
    for (int slot = 0; slot < 54; ++slot)
        for (int f = 0; f < 2; ++f)
            t[size_t(2 * slot + f)] = MaskMemberFor(slot / 18, slot % 18, f);
    return t;
}
constexpr auto kMaskMembers = BuildMaskMembers();

template <int Slot>
void Handler(double x, double y, const TargetView& target, const LayerSource& source,
             uint8_t opacity, EdgeMode mode) {
    const LayerMember& m = kMaskMembers[size_t(2 * Slot + (IsFractionalOffset(x, y) ? 1 : 0))];
    m.loop(target, source.pixels, source.stride, x, y, source.width, source.height, opacity, mode,
           *m.ops);
}
template <size_t... I>
constexpr std::array<LayerMaskHandler, 54> MakeHandlers(std::index_sequence<I...>) {
    return {&Handler<int(I)>...};
}
constexpr auto kHandlers = MakeHandlers(std::make_index_sequence<54>{});

} // namespace

const LayerMaskHandler kMaskHandlerTable[54] = {
    kHandlers[0],  kHandlers[1],  kHandlers[2],  kHandlers[3],  kHandlers[4],  kHandlers[5],
    kHandlers[6],  kHandlers[7],  kHandlers[8],  kHandlers[9],  kHandlers[10], kHandlers[11],
    kHandlers[12], kHandlers[13], kHandlers[14], kHandlers[15], kHandlers[16], kHandlers[17],
    kHandlers[18], kHandlers[19], kHandlers[20], kHandlers[21], kHandlers[22], kHandlers[23],
    kHandlers[24], kHandlers[25], kHandlers[26], kHandlers[27], kHandlers[28], kHandlers[29],
    kHandlers[30], kHandlers[31], kHandlers[32], kHandlers[33], kHandlers[34], kHandlers[35],
    kHandlers[36], kHandlers[37], kHandlers[38], kHandlers[39], kHandlers[40], kHandlers[41],
    kHandlers[42], kHandlers[43], kHandlers[44], kHandlers[45], kHandlers[46], kHandlers[47],
    kHandlers[48], kHandlers[49], kHandlers[50], kHandlers[51], kHandlers[52], kHandlers[53]};

void CompositeLayerMaskSimd(int32_t path, int32_t maskIndex, double x, double y,
                            const TargetView& target, const LayerSource& source, uint8_t opacity,
                            int32_t invertMask) {
    const int32_t slot = (path == 1 ? 18 : 36) + maskIndex;
    kMaskHandlerTable[slot](x, y, target, source, opacity,
                            invertMask ? EdgeMode::Uncovered : EdgeMode::Covered);
}

const LayerMember& MaskMember(int32_t slot, bool fractional) {
    return kMaskMembers[size_t(2 * slot + (fractional ? 1 : 0))];
}

const LayerOps& MaskOpsFor(int32_t maskIndex, bool vector) {
    return vector ? kMaskOps[size_t(maskIndex)] : kScalarMaskOps[size_t(maskIndex)];
}

} // namespace qc::pixel
