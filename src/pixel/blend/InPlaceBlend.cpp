/*
 * Selects and runs the routine that blends one image into another in place. BlendInPlace reduces
 * its flags and opacity to a table index and calls either a mask handler or a mode switcher; these
 * pick an SSE2 or scalar member by the CPU features and run it with the whole target as clip box.
 * The tables are built from template instantiations at compile time and never change, so position
 * in a table is what ties a code, group or variant to its routine.
 */
#include "pixel/blend/InPlaceBlend.h"

#include <algorithm>
#include <array>
#include <utility>

#include "pixel/blend/ClipLoop.h"
#include "pixel/blend/InPlaceFrameSse2.h"
#include "pixel/blend/MaskMode.h"
#include "pixel/blend/ScalarOperators.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {

namespace {

// Mode and group are template arguments, so the choice of formula is settled at compile time and
// not repeated for each pixel. Only the opacity is carried into the loop.
template <InPlaceGroup G, int Code>
void ScalarMemberImpl(const ImageView& target, const ClipBox& clip, const ImageView& source,
                      const SourceRect* rect, int32_t dx, int32_t dy, uint8_t opacity) {
    const int32_t o = opacity;
    auto op = [o](uint8_t* t, const uint8_t* s) { scalar::BlendPixel<G, Code>(t, s, o); };
    RunClipLoop(target, clip, source, rect, dx, dy, op);
}

// Expands codes 0 to 32 in order, so an entry's position is its blend code. Renumbering the enum
// moves the entries with it.
template <InPlaceGroup G, size_t... Codes>
constexpr std::array<InPlaceMember, kBlendModeCount> MakeGroupTable(std::index_sequence<Codes...>) {
    return {{&ScalarMemberImpl<G, int(Codes)>...}};
}

// The outer index is the numeric value of InPlaceGroup, so the rows must stay in the order A, B,
// C.
constexpr std::array<std::array<InPlaceMember, kBlendModeCount>, 3> kScalarTable = [] {
    std::array<std::array<InPlaceMember, kBlendModeCount>, 3> table{
        MakeGroupTable<InPlaceGroup::A>(std::make_index_sequence<kBlendModeCount>{}),
        MakeGroupTable<InPlaceGroup::B>(std::make_index_sequence<kBlendModeCount>{}),
        MakeGroupTable<InPlaceGroup::C>(std::make_index_sequence<kBlendModeCount>{})};
    table[2][kBlendDst] = nullptr; // dst has no group C member: variant 7 returns at once
    return table;
}();

// What the SSE2 path calls per (code, variant): the vector member of the cell's mode, or the scalar
// member of the variant's group where a mode has no vector member. The shares and "returns at once"
// cells of the vector path:
//   dst       variant 7 returns at once
//   dst_over  variants 4-6 call the dst member, variant 7 returns at once
//   dst_in    variant 7 returns at once
//   dst_out   variant 7 calls the clear member of variant 7
//   dst_atop  variant 7 returns at once
// (clear and dst_out variant 7 zero-fill; the other shares between variants are one instantiation
// of the mode's row walk serving several variants.)
struct Sse2Cell {
    int32_t code; // the mode whose member runs; -1: returns at once
};
// Variants 4 to 6 are those with an opaque target, short of variant 7, where source and opacity
// are full too. An opaque source at full opacity leaves nothing of the target under dst_out, hence
// the clear member there.
constexpr Sse2Cell Sse2CellFor(int32_t code, int variant) {
    const bool v7 = variant == 7;
    switch (code) {
    case kBlendDst:
    case kBlendDstIn:
    case kBlendDstAtop:
        return {v7 ? -1 : code};
    case kBlendDstOver:
        if (v7)
            return {-1};
        return {variant >= 4 ? int32_t(kBlendDst) : code};
    case kBlendDstOut:
        return {v7 ? int32_t(kBlendClear) : code};
    default:
        return {code};
    }
}

// Takes the variant as given and does not compare it with the opacity, so a caller using the
// switcher table directly must keep the two in step. The result is 0 in every case, whether or not
// anything was drawn.
int32_t RunSwitcher(int variantIndex, int32_t code, int32_t opacity, const ImageView& target,
                    const ImageView& source, int32_t x, int32_t y) {
    const InPlaceVariant variant = InPlaceVariant::FromIndex(variantIndex);
    // Asked anew on each call, so the tables themselves do not depend on the processor.
    const bool sse2 = CpuFeaturesForDispatch() & CPU_SSE2;
    const uint32_t ucode = static_cast<uint32_t>(code);
    // The unsigned comparison catches negative codes as well: −1 becomes a huge number. These, the
    // default code 100 and everything else above 32 are drawn as source over.
    const int32_t mode = ucode > 32 ? int32_t(kBlendSrcOver) : code;
    const InPlaceMember member =
        sse2 ? Sse2Member(mode, variant) : ScalarMember(mode, variant.Group());
    // No member means the target stays as it is, for example dst in variant 7.
    if (!member)
        return 0;
    // The box is inclusive, hence the −1. An empty target gives x2 or y2 = −1, which ClipPlacement
    // reports as nothing covered.
    const ClipBox clip{0, 0, target.width - 1, target.height - 1};
    // Keeps just the low byte, so 256 would turn into 0. BlendInPlace clamps beforehand; direct
    // callers have to stay within 0 to 255.
    member(target, clip, source, nullptr, x, y, static_cast<uint8_t>(opacity & 0xFF));
    return 0;
}

// A plain function pointer cannot carry the variant along, so each variant gets its own
// instantiation.
template <int V>
int32_t Switcher(int32_t code, int32_t opacity, const ImageView& target, const ImageView& source,
                 int32_t x, int32_t y) {
    return RunSwitcher(V, code, opacity, target, source, x, y);
}

// Index is 4 · sub-mode + 2 · alpha + invert: 13 means sub-mode 3, no alpha, inverted. Sub-mode 4
// ignores the alpha bit, so 18 and 19 act like 16 and 17. Only the target's fourth byte is
// written; its colour bytes stay.
template <int Index>
void MaskLoopImpl(const ImageView& target, const ClipBox& clip, const ImageView& source,
                  const SourceRect* rect, int32_t dx, int32_t dy, uint8_t opacity) {
    constexpr int subMode = Index / 4;
    constexpr bool alpha = (Index & 2) && subMode != 4;
    constexpr bool invert = Index & 1;
    const int32_t o = opacity;
    auto op = [o](uint8_t* t, const uint8_t* s) {
        t[3] = MaskTargetAlpha<subMode, alpha, invert>(s, t[3], o);
    };
    RunClipLoop(target, clip, source, rect, dx, dy, op);
}

template <size_t... I>
constexpr std::array<InPlaceMember, 20> MakeMaskTable(std::index_sequence<I...>) {
    return {{&MaskLoopImpl<int(I)>...}};
}
constexpr std::array<InPlaceMember, 20> kScalarMaskLoops =
    MakeMaskTable(std::make_index_sequence<20>{});

// The handler signature has no clip box or source rectangle, so the handler supplies them: the
// whole target, and null for the whole source placed at (x, y).
template <int Index>
void MaskHandlerImpl(int32_t opacity, const ImageView& target, const ImageView& source, int32_t x,
                     int32_t y) {
    // The vector mask members give the same bytes as the scalar loops.
    const InPlaceMember member = (CpuFeaturesForDispatch() & CPU_SSE2)
                                     ? sse2::VectorMaskMember(Index)
                                     : kScalarMaskLoops[Index];
    const ClipBox clip{0, 0, target.width - 1, target.height - 1};
    member(target, clip, source, nullptr, x, y, static_cast<uint8_t>(opacity & 0xFF));
}

template <size_t... I>
constexpr std::array<MaskHandler, 20> MakeHandlerTable(std::index_sequence<I...>) {
    return {{&MaskHandlerImpl<int(I)>...}};
}

} // namespace

// Entry n must be Switcher<n>, because BlendInPlace looks it up by InPlaceVariant::Index().
const ModeSwitcher kModeSwitchers[8] = {&Switcher<0>, &Switcher<1>, &Switcher<2>, &Switcher<3>,
                                        &Switcher<4>, &Switcher<5>, &Switcher<6>, &Switcher<7>};

// A function cannot return a plain array, so the generated entries pass through this std::array
// and are copied one by one below. As it is constexpr, the plain table is also filled at compile
// time and is ready before any dynamic initialisation.
constexpr std::array<MaskHandler, 20> kMaskHandlerArray =
    MakeHandlerTable(std::make_index_sequence<20>{});
const MaskHandler kMaskHandlers[20] = {
    kMaskHandlerArray[0],  kMaskHandlerArray[1],  kMaskHandlerArray[2],  kMaskHandlerArray[3],
    kMaskHandlerArray[4],  kMaskHandlerArray[5],  kMaskHandlerArray[6],  kMaskHandlerArray[7],
    kMaskHandlerArray[8],  kMaskHandlerArray[9],  kMaskHandlerArray[10], kMaskHandlerArray[11],
    kMaskHandlerArray[12], kMaskHandlerArray[13], kMaskHandlerArray[14], kMaskHandlerArray[15],
    kMaskHandlerArray[16], kMaskHandlerArray[17], kMaskHandlerArray[18], kMaskHandlerArray[19]};

// Null stands for a code outside 0 to 32 and also for dst in group C, where there is nothing to
// do. Callers must test the result before calling it.
InPlaceMember ScalarMember(int32_t code, InPlaceGroup group) {
    if (code < 0 || code >= kBlendModeCount)
        return nullptr;
    return kScalarTable[static_cast<int>(group)][code];
}

// The cell is looked up first, and both the vector and the scalar lookup then use its code, not
// the one passed in. For dst_over in variant 5 that is dst, and the scalar fallback is the dst
// member of group B. Null again means either an unknown code or nothing to do.
InPlaceMember Sse2Member(int32_t code, InPlaceVariant variant) {
    if (code < 0 || code >= kBlendModeCount)
        return nullptr;
    const Sse2Cell cell = Sse2CellFor(code, variant.Index());
    if (cell.code < 0)
        return nullptr;
    if (const InPlaceMember vector = sse2::VectorModeMember(cell.code, variant))
        return vector;
    return kScalarTable[static_cast<int>(variant.Group())][cell.code];
}

// Uses the index layout of MaskLoopImpl and returns null outside 0 to 19.
InPlaceMember ScalarMaskLoop(int32_t index) {
    if (index < 0 || index >= 20)
        return nullptr;
    return kScalarMaskLoops[index];
}

void BlendInPlace(int32_t targetOpaque, int32_t sourceOpaque, int32_t code, int32_t maskSubMode,
                  int32_t alphaFlag, int32_t invertFlag, int32_t opacity, const ImageView& target,
                  const ImageView& source, int32_t x, int32_t y) {
    // Clamped before the variant is formed, so an opacity of 300 counts as 255 and gets the
    // full-opacity variant.
    opacity = std::clamp(opacity, 0, 255);
    if (code == kBlendMask) {
        if (maskSubMode < 0 || maskSubMode > 4)
            return; // an undefined sub-mode would index past the table
        // Sub-mode 2 with alpha and invert gives 8 + 2 + 1 = 11. Sub-mode 4 drops the alpha flag,
        // so the same flags give 17. The two opaque flags play no part for masks.
        const int index =
            4 * maskSubMode + ((alphaFlag && maskSubMode != 4) ? 2 : 0) + (invertFlag ? 1 : 0);
        kMaskHandlers[index](opacity, target, source, x, y);
        return;
    }
    // An opaque target, a source with alpha and opacity 255 give 4 + 0 + 1 = variant 5, in group
    // B.
    const InPlaceVariant variant(targetOpaque != 0, sourceOpaque != 0, opacity == 255);
    kModeSwitchers[variant.Index()](code, opacity, target, source, x, y);
}

// The returned strings are literals that live as long as the program, so callers must not free
// them.
const char* BlendCodeCaption(int32_t code) {
    // Indexed by blend code, so the order has to follow the enum. If kBlendModeCount grew without
    // a new caption, the last entries would be null.
    static const char* const kCaptions[kBlendModeCount] = {"Clear",
                                                           "Source",
                                                           "Destination",
                                                           "Source over",
                                                           "Destination over",
                                                           "Source in",
                                                           "Destination in",
                                                           "Source out",
                                                           "Destination out",
                                                           "Source atop",
                                                           "Destination atop",
                                                           "Xor",
                                                           "Plus",
                                                           "Minus",
                                                           "Multiply",
                                                           "Screen",
                                                           "Overlay",
                                                           "Darken",
                                                           "Lighten",
                                                           "Color dodge",
                                                           "Color burn",
                                                           "Hard light",
                                                           "Soft light",
                                                           "Difference",
                                                           "Exclusion",
                                                           "Contrast",
                                                           "Invert",
                                                           "Invert RGB",
                                                           "Grain merge",
                                                           "Grain extract",
                                                           "Linear dodge",
                                                           "Linear burn",
                                                           "Divide"};
    if (code >= 0 && code < kBlendModeCount)
        return kCaptions[code];
    // Codes 100 and 101 lie outside the table and are matched one by one; 102 has no caption and
    // falls through to null.
    if (code == kBlendDefault)
        return "Blend";
    if (code == kBlendMask)
        return "Mask";
    return nullptr;
}

} // namespace qc::pixel
