/*
 * Turns a blend code, a position, opaque flags, an opacity and a CPU feature word into one row
 * loop plus one operator set, and runs them over the target. The pairs are laid out at compile
 * time in tables indexed by variant, loop kind and code. At run time SelectLayerRoute picks a path
 * and a slot, and Composite clamps the opacity, asks for that route and calls the matching entry.
 * Whole and banded draws share Composite and differ only in the row range they pass. The slot
 * arithmetic is written in several places here, which must stay in step.
 */
#include <algorithm>
#include <array>

#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/LayerModeTable.h"
#include "pixel/compositor/MaskOps.h"
#include "pixel/core/CpuFeatures.h"

namespace qc::pixel {

namespace layer {
// Defined here, beside the members generated from it, so the modes are instantiated once.
constinit const std::array<ModeLayout, kLayerCodeCount> kModeLayout = kModeTable;
} // namespace layer

namespace {

using namespace layer;

// Only bit-opaque sources get OpaqueLoop. The scalar kind, reached through the default case, has
// AlphaLoop alone, whatever the variant.
constexpr LayerLoop LoopFor(int v, LoopKind k) {
    const bool opaque = LayerVariant::FromIndex(v).SourceOpaque();
    switch (k) {
    case LoopKind::Int:
        return opaque ? &OpaqueLoop<LoopKind::Int> : &AlphaLoop<LoopKind::Int>;
    case LoopKind::Sse2:
        return opaque ? &OpaqueLoop<LoopKind::Sse2> : &AlphaLoop<LoopKind::Sse2>;
    case LoopKind::Ssse3:
        return opaque ? &OpaqueLoop<LoopKind::Ssse3> : &AlphaLoop<LoopKind::Ssse3>;
    case LoopKind::Avx2:
        return opaque ? &OpaqueLoop<LoopKind::Avx2> : &AlphaLoop<LoopKind::Avx2>;
    default:
        return &AlphaLoop<LoopKind::Scalar>;
    }
}

// 8 variants x 3 kinds x 33 codes, generated from the layout table.
constexpr int MemberIndex(int v, int k, int code) {
    // Code varies fastest, then kind, then variant. With 33 codes the last entry is (7 * 3 + 2) *
    // 33 + 32 = 791, the end of a 792-entry table.
    return (v * 3 + k) * kLayerCodeCount + code;
}
constexpr auto BuildSimdMembers() {
    std::array<LayerMember, 8 * 3 * kLayerCodeCount> t{};
    for (int v = 0; v < 8; ++v)
        for (int k = 0; k < 3; ++k)
            for (int code = 0; code < kLayerCodeCount; ++code) {
                // The key may name another code or variant than the one asked for. Loop, operators
                // and recorded fields are all taken from the key, so a loop is never paired with
                // the operators of a different variant.
                const MemberKey m = SharedMember(CodeServed(code), v);
                // The cast needs Int, Sse2 and Ssse3 to be the values 0, 1 and 2. Switch and
                // SimdMember index by the same numbering.
                t[size_t(MemberIndex(v, k, code))] =
                    LayerMember{LoopFor(m.variant, LoopKind(k)),
                                &kModeTable[size_t(m.code)].variants[m.variant],
                                m.code,
                                m.variant,
                                LoopKind(k),
                                -1,
                                false};
            }
    return t;
}
constexpr auto kSimdMembers = BuildSimdMembers();

// One entry per code, with no variant dimension: without SSE2 the opaque flags and full opacity
// choose nothing, so variant 0 is recorded for all.
constexpr auto BuildScalarMembers() {
    std::array<LayerMember, kLayerCodeCount> t{};
    for (int code = 0; code < kLayerCodeCount; ++code) {
        const int served = CodeServed(code);
        t[size_t(code)] = LayerMember{&AlphaLoop<LoopKind::Scalar>,
                                      kModeTable[size_t(served)].scalar,
                                      served,
                                      0,
                                      LoopKind::Scalar,
                                      -1,
                                      false};
    }
    return t;
}
constexpr auto kScalarMembers = BuildScalarMembers();

// The unsigned comparison catches negative codes as well: -1 becomes 0xFFFFFFFF, is above 32 and
// turns into source over, as do 33, 100 and 101. This keeps every table index in range.
constexpr int32_t CaseOf(int32_t code) {
    return uint32_t(code) > 32u ? kSrcOverCode : code;
}

// Always passes EdgeMode::Covered; the mask mode, which may need Uncovered, does not come through
// here.
void Run(const LayerMember& m, double x, double y, const TargetView& target,
         const LayerSource& source, uint8_t opacity) {
    m.loop(target, source.pixels, source.stride, x, y, source.width, source.height, opacity,
           EdgeMode::Covered, *m.ops);
}

// Variant and kind are fixed by the template, so only the code is looked up at run time.
template <int V, LoopKind K>
void Switch(double x, double y, const TargetView& target, const LayerSource& source, int32_t code,
            uint8_t opacity) {
    Run(kSimdMembers[size_t(MemberIndex(V, int(K), CaseOf(code)))], x, y, target, source, opacity);
}

// Undoes LayerSlot at compile time. Slot 14 gives variant 3 with bit 2 set and bit 1 clear, so
// Sse2; slots 28 and 29 both give variant 7 with Int, because bit 1 counts only at fractional
// positions.
template <int Slot> constexpr BlendCodeSwitch SwitchForSlot() {
    constexpr int v = Slot / 4;
    constexpr LoopKind k =
        !(Slot & 2) ? LoopKind::Int : (Slot & 1 ? LoopKind::Ssse3 : LoopKind::Sse2);
    return &Switch<v, k>;
}
template <size_t... I>
constexpr std::array<BlendCodeSwitch, 32> MakeHandlerTable(std::index_sequence<I...>) {
    return {SwitchForSlot<int(I)>()...};
}
constexpr auto kHandlers = MakeHandlerTable(std::make_index_sequence<32>{});

} // namespace

// Spelled out element by element because a built-in array cannot be initialised from a std::array.
const BlendCodeSwitch kLayerHandlerTable[32] = {
    kHandlers[0],  kHandlers[1],  kHandlers[2],  kHandlers[3],  kHandlers[4],  kHandlers[5],
    kHandlers[6],  kHandlers[7],  kHandlers[8],  kHandlers[9],  kHandlers[10], kHandlers[11],
    kHandlers[12], kHandlers[13], kHandlers[14], kHandlers[15], kHandlers[16], kHandlers[17],
    kHandlers[18], kHandlers[19], kHandlers[20], kHandlers[21], kHandlers[22], kHandlers[23],
    kHandlers[24], kHandlers[25], kHandlers[26], kHandlers[27], kHandlers[28], kHandlers[29],
    kHandlers[30], kHandlers[31]};

// Variant 3 at a whole position with SSSE3 is 4 * 3 + 0 + 1 = 13; variant 5 at a fractional one
// with SSE2 only is 22.
int32_t LayerSlot(int32_t variant, bool fractional, bool ssse3) {
    return 4 * variant + (fractional ? 2 : 0) + (ssse3 ? 1 : 0);
}

// Must decode a slot exactly as SwitchForSlot does, since Composite uses this member in place of
// the table's handler.
const LayerMember& SimdMember(int32_t slot, int32_t code) {
    const int v = (slot & 31) / 4;
    const int k = !(slot & 2) ? 0 : (slot & 1 ? 2 : 1);
    return kSimdMembers[size_t(MemberIndex(v, k, CaseOf(code)))];
}

const LayerMember& ScalarLayerMember(int32_t code) {
    return kScalarMembers[size_t(CaseOf(code))];
}

void CompositeLayerScalar(double x, double y, const TargetView& target, const LayerSource& source,
                          int32_t code, uint8_t opacity) {
    Run(ScalarLayerMember(code), x, y, target, source, opacity);
}

void CompositeLayerSimd(int32_t slot, double x, double y, const TargetView& target,
                        const LayerSource& source, int32_t code, uint8_t opacity) {
    kLayerHandlerTable[slot & 31](x, y, target, source, code, opacity);
}

// Whole-position members build no rows, so they run unchanged.
void CompositeLayerSimdWideRows(int32_t slot, double x, double y, const TargetView& target,
                                const LayerSource& source, int32_t code, uint8_t opacity) {
    const LayerMember& m = SimdMember(slot, code);
    if (m.kind == LoopKind::Int) {
        Run(m, x, y, target, source, opacity);
        return;
    }
    // Changes a copy, as the table entry is constant and shared.
    LayerMember wide = m;
    wide.loop = LoopFor(m.variant, LoopKind::Avx2);
    wide.kind = LoopKind::Avx2;
    // Asked about the original member, not the altered copy. On null the member's own operators
    // run under the AVX2 loop.
    if (const LayerOps* ops = WideFractionalOps(m))
        wide.ops = ops;
    Run(wide, x, y, target, source, opacity);
}

// The order of the tests matters: the mask mode comes before the SIMD check because it has scalar
// handlers too, and code 100 is caught before the general SIMD route.
LayerRoute SelectLayerRoute(const CompositeSettings& s) {
    const uint32_t features = s.features;
    const bool ssse3 = features & CPU_SSSE3;
    // SSSE3 alone is enough here; AVX2 without either bit still ends on the scalar path.
    const bool simd = ssse3 || (features & CPU_SSE2);
    if (s.code == kBlendMaskCode) {
        if (s.maskSubMode < 0 || s.maskSubMode > 4)
            return {}; // no handler: nothing is drawn
        const int32_t index = MaskIndex(s.maskSubMode, s.alfaMasking, s.invertMask);
        // Handlers lie in blocks of 18: index 11 is slot 11 scalar, 29 with SSE2 and 47 with
        // SSSE3.
        return {LayerPath::Mask, !simd ? index : (ssse3 ? 36 : 18) + index,
                simd && (features & CPU_AVX2) && IsFractionalOffset(s.x, s.y)};
    }
    if (!simd)
        return {LayerPath::Scalar, -1};
    const int32_t variant = LayerVariant(s.opacity >= 255, s.sourceOpaque, s.targetOpaque).Index();
    const bool fractional = IsFractionalOffset(s.x, s.y);
    // Without AVX2, code 100 falls through to the Simd route, where CaseOf turns it into source
    // over.
    if ((features & CPU_AVX2) && s.code == kBlendDefaultCode)
        return {LayerPath::FastBlend, 2 * variant + (fractional ? 1 : 0)};
    return {LayerPath::Simd, LayerSlot(variant, fractional, ssse3),
            fractional && (features & CPU_AVX2) != 0};
}

namespace {

// Draws the layer, writing target rows [rowLo, rowHi) only.
void Composite(const ImageView& targetView, const ConstImageView& sourceView,
               const CompositeSettings& settings, int32_t rowLo, int32_t rowHi) {
    if (sourceView.width <= 0 || sourceView.height <= 0 || targetView.width <= 0 ||
        targetView.height <= 0 || !targetView.data || !sourceView.data)
        return;
    CompositeSettings s = settings;
    // Opacity outside 0..255 is clamped before it chooses the variant.
    s.opacity = std::clamp(s.opacity, 0, 255);
    const LayerRoute route = SelectLayerRoute(s);
    const double x = s.x, y = s.y;
    const int32_t code = s.code;
    // The row range travels with the full target, so x and y keep their meaning and a band gets
    // the same row weights as a whole draw.
    const TargetView target{targetView.data,
                            uint32_t(targetView.width),
                            uint32_t(targetView.height),
                            targetView.stride,
                            rowLo,
                            rowHi};
    const LayerSource source{sourceView.data, sourceView.width, sourceView.height,
                             sourceView.stride};
    // Relies on the clamp above: an unclamped 300 would wrap to 44.
    const uint8_t op = uint8_t(s.opacity);
    const EdgeMode mode = s.invertMask ? EdgeMode::Uncovered : EdgeMode::Covered;
    switch (route.path) {
    case LayerPath::None:
        return;
    case LayerPath::Scalar:
        CompositeLayerScalar(x, y, target, source, code, op);
        return;
    case LayerPath::Simd:
        // With AVX2 present, no wide rows means a whole position. The handler table has no AVX2
        // entries, so the member is fetched here and keeps its loop while only its operators are
        // replaced; null falls through to the ordinary handler.
        if (!route.wideRows && (s.features & CPU_AVX2)) {
            const LayerMember& m = SimdMember(route.slot, code);
            if (const LayerOps* wide = WideIntegralOps(m)) {
                m.loop(target, source.pixels, source.stride, x, y, source.width, source.height, op,
                       EdgeMode::Covered, *wide);
                return;
            }
        }
        if (route.wideRows)
            CompositeLayerSimdWideRows(route.slot, x, y, target, source, code, op);
        else
            CompositeLayerSimd(route.slot, x, y, target, source, code, op);
        return;
    case LayerPath::Mask:
        // Takes the operators of the slot's mask member but replaces its loop with the AVX2 one.
        if (route.wideRows) {
            const LayerMember& m = MaskMember(route.slot, true);
            AlphaLoop<LoopKind::Avx2>(target, source.pixels, source.stride, x, y, source.width,
                                      source.height, op, mode, *m.ops);
        } else {
            kMaskHandlerTable[route.slot](x, y, target, source, op, mode);
        }
        return;
    case LayerPath::FastBlend:
        CompositeLayerFastBlend(route.slot, x, y, target, source, op);
        return;
    }
}

} // namespace

void CompositeLayer(const ImageView& target, const ConstImageView& source,
                    const CompositeSettings& settings) {
    Composite(target, source, settings, 0, INT32_MAX);
}

void CompositeLayerRows(const ImageView& target, const ConstImageView& source,
                        const CompositeSettings& settings, int32_t firstRow, int32_t rowCount) {
    const int32_t r0 = std::max(firstRow, 0);
    // Summed in 64 bits so that a large rowCount cannot overflow. Rows -2 to 2 (firstRow -2,
    // rowCount 5) become [0, 3), and a range wholly outside the target comes out empty and draws
    // nothing.
    const int32_t r1 = int32_t(std::min<int64_t>(int64_t(firstRow) + rowCount, target.height));
    if (r0 < r1)
        Composite(target, source, settings, r0, r1);
}

} // namespace qc::pixel
