// The default blend (code 100) on processors with AVX2: source over with the pixels between the
// first and the last grouped by eight. Alpha sources run the alpha-source frames, opaque sources
// the opaque-source frames, their fractional rows built eight pixels at a time (the bytes of the
// SSE2 and SSSE3 kinds); rows narrower than four source pixels borrow source over's narrow
// operators.

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "pixel/compositor/BlendAvx512.h"
#include "pixel/compositor/FastBlendAvx2.h"
#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/MaskOps.h"
#include "pixel/compositor/RowWalk.h"
#include "pixel/compositor/modes/Plus.h"
#include "pixel/compositor/modes/SrcOver.h"
#include "platform/ipp/SimdPath.h"

namespace qc::pixel {

namespace {

using namespace layer;

constexpr int32_t kPlusCode = 12;

// Whether `kernel`'s blocks take the AVX-512 unit: the processor has it and the table of fastest
// paths takes it for this kind of processor (within the QC_SIMD_PATH ceiling).
bool Avx512Runs(ipp::SimdKernel kernel) {
    return avx512::Avx512Available() && ipp::KernelSimdPath(kernel) >= ipp::SimdPath::kAvx512;
}

template <bool W> struct WideAlphaTarget : srcover::AlphaTarget<W> {
    static void Block8(const uint8_t* s, uint8_t* d, uint32_t w) {
        avx2::SrcOverAlphaTarget8(s, d, w, W);
    }
};

// A row whose pixel classes are grouped by `Group` (4: the operators of the blend codes, 8: those
// of the default blend), its blocks handed to the AVX2 unit in one call, eight pixels a step:
// the same bytes, block for block. Px gives the edges, the tail pixels and a lone four-pixel
// block; Run8::Run(s, d, groups, w) the groups of eight.
template <class Px, class Run8, uint32_t Group>
void RowRun(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
            const RowWeights& w) {
    const RowWeights held = w;
    uint8_t* d = t.Pixel(x, y);
    if (n <= 1) {
        Px::Edge(src, d, held.last);
        return;
    }
    Px::Edge(src, d, held.first);
    uint32_t i = 1;
    const uint32_t blockPixels = (n - 2) / Group * Group;
    if (const uint32_t groups = blockPixels / 8) {
        Run8::Run(src + 4, d + 4, groups, held.inner);
        i += 8 * groups;
    }
    if (i < 1 + blockPixels) { // a four-pixel block left over
        if constexpr (requires { Run8::Block4(src, d, held.inner); })
            Run8::Block4(src + 4 * size_t(i), d + 4 * size_t(i), held.inner);
        else
            Px::Block(src + 4 * size_t(i), d + 4 * size_t(i), held.inner);
        i += 4;
    }
    if constexpr (requires { Run8::Tail(src, d, n, held.inner); }) {
        if (i < n - 1)
            Run8::Tail(src + 4 * size_t(i), d + 4 * size_t(i), n - 1 - i, held.inner);
    } else {
        for (; i < n - 1; ++i)
            Px::Tail(src + 4 * size_t(i), d + 4 * size_t(i), held.inner);
    }
    Px::Edge(src + 4 * size_t(n - 1), d + 4 * size_t(n - 1), held.last);
}

// Source over's blocks on targets with alpha (W: weighed by the interior weight; O: the variant's
// source is opaque).
template <bool W, bool O> struct SrcOverAlpha8 {
    // Where the processor has AVX-512, sixteen pixels a step and a last group of eight.
    static void Run(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w) {
        if (Avx512Runs(ipp::SimdKernel::kSourceOver)) {
            const uint32_t pairs = groups / 2;
            avx512::SrcOverAlphaTargetRun16(s, d, pairs, w, W, O);
            s += 64 * size_t(pairs);
            d += 64 * size_t(pairs);
            groups -= 2 * pairs;
        }
        if (avx2::fma::Available())
            avx2::fma::SrcOverAlphaTargetRun(s, d, groups, w, W, O);
        else
            avx2::SrcOverAlphaTargetRun(s, d, groups, w, W, O);
    }
    // A lone four-pixel block.
    static void Block4(const uint8_t* s, uint8_t* d, uint32_t w) {
        avx2::SrcOverAlphaTarget4(s, d, w, W);
    }
    // The tail pixels (fewer than a group), by the tail formula.
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t n, uint32_t w) {
        avx2::SrcOverAlphaTargetTail(s, d, n, w, W);
    }
};
template <class Px, bool W, uint32_t Group, bool O>
constexpr RowOp RowAlphaTargetRun = &RowRun<Px, SrcOverAlpha8<W, O>, Group>;

// Plus's blocks on opaque targets (the weightings of avx2::PlusOpaqueTargetRun).
template <int Weighting> struct PlusOpaque8 {
    static void Run(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w) {
        avx2::PlusOpaqueTargetRun(s, d, groups, w, Weighting);
    }
};

// Plus's blocks on targets with alpha; a lone four-pixel block by the four-pixel formula.
// Where the processor has AVX-512, sixteen pixels a step and a last group of eight (O: the
// variant's source is opaque).
template <bool W, bool O = false> struct PlusAlpha8 {
    static void Run(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w) {
        if (Avx512Runs(ipp::SimdKernel::kPlus)) {
            const uint32_t pairs = groups / 2;
            avx512::PlusAlphaTargetRun16(s, d, pairs, w, W, O);
            s += 64 * size_t(pairs);
            d += 64 * size_t(pairs);
            groups -= 2 * pairs;
        }
        if (avx2::fma::Available())
            avx2::fma::PlusAlphaTargetRun(s, d, groups, w, W, O);
        else
            avx2::PlusAlphaTargetRun(s, d, groups, w, W, O);
    }
    static void Block4(const uint8_t* s, uint8_t* d, uint32_t w) { plus::AlphaBlock4<W>(s, d, w); }
};

// Plus's rows on targets with alpha: where the processor has AVX-512, the pixels between the first
// and the last in one call and those two in another (blocks, the last of them under a mask, and the
// tail pixels); the eight-pixel walk of RowRun otherwise. The same bytes.
template <class Px, bool W, bool O = false>
void PlusAlphaRow(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
                  const RowWeights& w) {
    if (!Avx512Runs(ipp::SimdKernel::kPlus))
        return RowRun<Px, PlusAlpha8<W, O>, 4>(t, x, y, n, src, w);
    const RowWeights held = w;
    uint8_t* d = t.Pixel(x, y);
    if (n <= 1) {
        Px::Edge(src, d, held.last);
        return;
    }
    // The pixels between go first: their loads ask for the lines ahead, so the last pixel's line
    // is at hand when the edges are composed (composed first, its load waited on memory).
    const uint32_t between = n - 2, blockPixels = between & ~3u;
    avx512::PlusAlphaTargetBody16(src + 4, d + 4, blockPixels, between - blockPixels, held.inner, W,
                                  O);
    const size_t last = 4 * size_t(n - 1);
    avx512::PlusAlphaTargetEdges16(src, d, src + last, d + last, W ? held.first : 255u,
                                   W ? held.last : 255u);
}

// Source over's operators of the alpha-target variants (0, 2, 4, 6) at whole-pixel positions on
// processors with AVX2; the other variants keep their own.
constexpr LayerOps kSrcOverWideIntOps[8] = {
    {RowAlphaTargetRun<srcover::AlphaTarget<true>, true, 4, false>, srcover::kOps[0].narrow,
     nullptr, nullptr},
    srcover::kOps[1],
    {RowAlphaTargetRun<srcover::AlphaTarget<true>, true, 4, true>, nullptr,
     RowAlphaTargetRun<srcover::Second2, false, 4, true>, nullptr},
    srcover::kOps[3],
    {RowAlphaTargetRun<srcover::AlphaTarget<false>, false, 4, false>, srcover::kOps[4].narrow,
     nullptr, nullptr},
    srcover::kOps[5],
    {RowAlphaTargetRun<srcover::AlphaTarget<false>, false, 4, true>, nullptr,
     RowAlphaTargetRun<srcover::AlphaTarget<false>, false, 4, true>, nullptr},
    srcover::kOps[7],
};

// Plus's operators at whole-pixel positions on processors with AVX2.
using PlusRule = plus::Rule;
constexpr LayerOps kPlusWideIntOps[8] = {
    {&PlusAlphaRow<sep::V02<PlusRule>, true>, plus::kOps[0].narrow, nullptr, nullptr},
    {&RowRun<sep::V1<PlusRule>, PlusOpaque8<1>, 4>, plus::kOps[1].narrow, nullptr, nullptr},
    {&PlusAlphaRow<sep::V02<PlusRule>, true, true>, nullptr, nullptr, nullptr},
    {&RowRun<sep::V3<PlusRule>, PlusOpaque8<2>, 4>, nullptr, nullptr, nullptr},
    {&PlusAlphaRow<sep::V46<PlusRule>, false>, plus::kOps[4].narrow, nullptr, nullptr},
    {&RowRun<sep::V57<PlusRule>, PlusOpaque8<0>, 4>, plus::kOps[5].narrow, nullptr, nullptr},
    {&PlusAlphaRow<sep::V46<PlusRule>, false, true>, nullptr, nullptr, nullptr},
    {&RowRun<sep::V57<PlusRule>, PlusOpaque8<0>, 4>, nullptr,
     &RowRun<sep::Second7<PlusRule>, PlusOpaque8<3>, 4>, nullptr},
};
template <bool W> struct WideOpaqueTarget : srcover::OpaqueTarget<W> {
    static void Block8(const uint8_t* s, uint8_t* d, uint32_t w) {
        avx2::SrcOverOpaqueTarget8(s, d, w, W);
    }
};
struct WideVariant3 : srcover::Variant3 {
    static void Block8(const uint8_t* s, uint8_t* d, uint32_t w) {
        avx2::SrcOverVariant3x8(s, d, w);
    }
};
struct Wide7Alt : srcover::Second7 {
    static void Block8(const uint8_t* s, uint8_t* d, uint32_t) { std::memcpy(d, s, 32); }
};
struct Wide3Alt : srcover::Second3 {
    static void Block8(const uint8_t* s, uint8_t* d, uint32_t w) {
        Block(s, d, w);
        Block(s + 16, d + 16, w);
    }
};
struct Wide2Alt : srcover::Second2 {
    static void Block8(const uint8_t* s, uint8_t* d, uint32_t) {
        avx2::SrcOverAlphaTarget8(s, d, 255, false);
    }
};

template <class Px>
void RowWide(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
             const RowWeights& w) {
    WalkGrouped<Px, 8>(t.Pixel(x, y), src, n, w);
}

// The alpha-target rows hand their groups of eight to the AVX2 unit in one call (the bytes of
// RowWide<WideAlphaTarget<W>>, RowWide<Wide2Alt>).
constexpr LayerOps kWideOps[8] = {
    {RowAlphaTargetRun<WideAlphaTarget<true>, true, 8, false>, srcover::kOps[0].narrow, nullptr,
     nullptr},
    {&RowWide<WideOpaqueTarget<true>>, srcover::kOps[1].narrow, nullptr, nullptr},
    {RowAlphaTargetRun<WideAlphaTarget<true>, true, 8, true>, nullptr,
     RowAlphaTargetRun<Wide2Alt, false, 8, true>, nullptr},
    {&RowWide<WideVariant3>, nullptr, &RowWide<Wide3Alt>, nullptr},
    {RowAlphaTargetRun<WideAlphaTarget<false>, false, 8, false>, srcover::kOps[4].narrow, nullptr,
     nullptr},
    {&RowWide<WideOpaqueTarget<false>>, srcover::kOps[5].narrow, nullptr, nullptr},
    {RowAlphaTargetRun<WideAlphaTarget<false>, false, 8, true>, nullptr,
     RowAlphaTargetRun<WideAlphaTarget<false>, false, 8, true>, nullptr},
    {&RowWide<WideOpaqueTarget<false>>, nullptr, &RowWide<Wide7Alt>, nullptr},
};

constexpr LayerMember FastMember(int slot) {
    const int v = slot / 2;
    const bool frac = slot & 1;
    const bool opaque = LayerVariant::FromIndex(v).SourceOpaque();
    LayerLoop loop = frac ? (opaque ? &OpaqueLoop<LoopKind::Avx2> : &AlphaLoop<LoopKind::Avx2>)
                          : (opaque ? &OpaqueLoop<LoopKind::Int> : &AlphaLoop<LoopKind::Int>);
    return LayerMember{
        loop, &kWideOps[v], kBlendDefaultCode, v, frac ? LoopKind::Avx2 : LoopKind::Int, -1, true};
}
template <size_t... I>
constexpr std::array<LayerMember, 16> MakeMembers(std::index_sequence<I...>) {
    return {FastMember(int(I))...};
}
constexpr auto kMembers = MakeMembers(std::make_index_sequence<16>{});

template <int Slot>
void Handler(double x, double y, const TargetView& target, const LayerSource& source,
             uint8_t opacity) {
    const LayerMember& m = kMembers[Slot];
    m.loop(target, source.pixels, source.stride, x, y, source.width, source.height, opacity,
           EdgeMode::Covered, *m.ops);
}
template <size_t... I>
constexpr std::array<FastBlendHandler, 16> MakeHandlers(std::index_sequence<I...>) {
    return {&Handler<int(I)>...};
}
constexpr auto kHandlers = MakeHandlers(std::make_index_sequence<16>{});

} // namespace

const FastBlendHandler kFastBlendHandlerTable[16] = {
    kHandlers[0],  kHandlers[1],  kHandlers[2],  kHandlers[3], kHandlers[4],  kHandlers[5],
    kHandlers[6],  kHandlers[7],  kHandlers[8],  kHandlers[9], kHandlers[10], kHandlers[11],
    kHandlers[12], kHandlers[13], kHandlers[14], kHandlers[15]};

void CompositeLayerFastBlend(int32_t slot, double x, double y, const TargetView& target,
                             const LayerSource& source, uint8_t opacity) {
    kFastBlendHandlerTable[slot & 15](x, y, target, source, opacity);
}

const LayerMember& FastBlendMember(int32_t slot) {
    return kMembers[size_t(slot & 15)];
}

const LayerOps& FastBlendOps(int32_t variant) {
    return kWideOps[variant & 7];
}

const LayerOps* WideFractionalOps(const LayerMember& m) {
    if (m.kind == LoopKind::Int || m.fastBlend)
        return nullptr;
    if (m.code == kSrcOverCode && !(m.variant & 1))
        return &kSrcOverWideIntOps[m.variant & 7];
    if (m.code == kPlusCode)
        return &kPlusWideIntOps[m.variant & 7];
    return nullptr;
}

const LayerOps* WideIntegralOps(const LayerMember& m) {
    if (m.kind != LoopKind::Int || m.fastBlend)
        return nullptr;
    if (m.code == kSrcOverCode && !(m.variant & 1))
        return &kSrcOverWideIntOps[m.variant & 7];
    if (m.code == kPlusCode)
        return &kPlusWideIntOps[m.variant & 7];
    return nullptr;
}

} // namespace qc::pixel
