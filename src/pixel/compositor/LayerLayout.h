#pragma once
// The one table from which every dispatch slot of the compositor is generated: for each blend code
// 0..32, whether its operators exist yet, and for each (code, variant) the operator set a member
// runs. Codes whose operators are not built yet are routed to source over, the default of every
// mode switch, until they land.
//
// A mode plugs in with one header modes/<Mode>.h in the shape of modes/SrcOver.h: pixel policies
// (Edge, Tail, Block per variant class; Block written with the lanes of Lanes.h), the second-row
// policies of variants 6 and 7, and `kOps[8]` / `kScalarOps` built with RowVector / RowNarrow.
// Variants that share an operator point at the same policy; members that leave the target as
// it is use NoBlendRow; a null narrow or full operator makes the loop write zeros. Then its row
// here gets built = true and its operator sets.

#include <array>
#include <cstdint>

#include "pixel/compositor/LayerTypes.h"
#include "pixel/compositor/modes/Clear.h"
#include "pixel/compositor/modes/ColorBurn.h"
#include "pixel/compositor/modes/ColorDodge.h"
#include "pixel/compositor/modes/Contrast.h"
#include "pixel/compositor/modes/Darken.h"
#include "pixel/compositor/modes/Difference.h"
#include "pixel/compositor/modes/Divide.h"
#include "pixel/compositor/modes/Dst.h"
#include "pixel/compositor/modes/DstAtop.h"
#include "pixel/compositor/modes/DstIn.h"
#include "pixel/compositor/modes/DstOut.h"
#include "pixel/compositor/modes/DstOver.h"
#include "pixel/compositor/modes/Exclusion.h"
#include "pixel/compositor/modes/GrainExtract.h"
#include "pixel/compositor/modes/GrainMerge.h"
#include "pixel/compositor/modes/HardLight.h"
#include "pixel/compositor/modes/Invert.h"
#include "pixel/compositor/modes/InvertRgb.h"
#include "pixel/compositor/modes/Lighten.h"
#include "pixel/compositor/modes/LinearBurn.h"
#include "pixel/compositor/modes/LinearDodge.h"
#include "pixel/compositor/modes/Minus.h"
#include "pixel/compositor/modes/Multiply.h"
#include "pixel/compositor/modes/Overlay.h"
#include "pixel/compositor/modes/Plus.h"
#include "pixel/compositor/modes/Screen.h"
#include "pixel/compositor/modes/SoftLight.h"
#include "pixel/compositor/modes/Src.h"
#include "pixel/compositor/modes/SrcAtop.h"
#include "pixel/compositor/modes/SrcIn.h"
#include "pixel/compositor/modes/SrcOut.h"
#include "pixel/compositor/modes/SrcOver.h"
#include "pixel/compositor/modes/Xor.h"

namespace qc::pixel::layer {

constexpr int32_t kLayerCodeCount = 33;
constexpr int32_t kSrcOverCode = 3;

struct ModeLayout {
    const char* fragment;     // name fragment of the code's members ("SrcOver")
    bool built;               // false: routed to source over
    const LayerOps* variants; // eight operator sets, by LayerVariant index
    const LayerOps* scalar;   // the set of the path without SSE2
};

inline constexpr std::array<ModeLayout, kLayerCodeCount> kModeLayout = {{
    {"Clear", true, clear::kOps, &clear::kScalarOps},
    {"Src", true, src::kOps, &src::kScalarOps},
    {"Dst", true, dst::kOps, &dst::kScalarOps},
    {"SrcOver", true, srcover::kOps, &srcover::kScalarOps},
    {"DstOver", true, dstover::kOps, &dstover::kScalarOps},
    {"SrcIn", true, srcin::kOps, &srcin::kScalarOps},
    {"DstIn", true, dstin::kOps, &dstin::kScalarOps},
    {"SrcOut", true, srcout::kOps, &srcout::kScalarOps},
    {"DstOut", true, dstout::kOps, &dstout::kScalarOps},
    {"SrcAtop", true, srcatop::kOps, &srcatop::kScalarOps},
    {"DstAtop", true, dstatop::kOps, &dstatop::kScalarOps},
    {"Xor", true, xorop::kOps, &xorop::kScalarOps},
    {"Plus", true, plus::kOps, &plus::kScalarOps},
    {"Minus", true, minus::kOps, &minus::kScalarOps},
    {"Multiply", true, multiply::kOps, &multiply::kScalarOps},
    {"Screen", true, screen::kOps, &screen::kScalarOps},
    {"Overlay", true, overlay::kOps, &overlay::kScalarOps},
    {"Darken", true, darken::kOps, &darken::kScalarOps},
    {"Lighten", true, lighten::kOps, &lighten::kScalarOps},
    {"ColorDodge", true, colordodge::kOps, &colordodge::kScalarOps},
    {"ColorBurn", true, colorburn::kOps, &colorburn::kScalarOps},
    {"HardLight", true, hardlight::kOps, &hardlight::kScalarOps},
    {"SoftLight", true, softlight::kOps, &softlight::kScalarOps},
    {"Difference", true, difference::kOps, &difference::kScalarOps},
    {"Exclusion", true, exclusion::kOps, &exclusion::kScalarOps},
    {"Contrast", true, contrast::kOps, &contrast::kScalarOps},
    {"Invert", true, invert::kOps, &invert::kScalarOps},
    {"InvertRgb", true, invertrgb::kOps, &invertrgb::kScalarOps},
    {"GrainMerge", true, grainmerge::kOps, &grainmerge::kScalarOps},
    {"GrainExtract", true, grainextract::kOps, &grainextract::kScalarOps},
    {"LinearDodge", true, lineardodge::kOps, &lineardodge::kScalarOps},
    {"LinearBurn", true, linearburn::kOps, &linearburn::kScalarOps},
    {"Divide", true, divide::kOps, &divide::kScalarOps},
}};

// The code whose operators a (code) slot runs: itself when built, else source over. Codes outside
// 0..32 (the unsigned comparison takes the negative ones) are the default case.
constexpr int32_t CodeServed(int32_t code) {
    if (uint32_t(code) > 32u)
        return kSrcOverCode;
    return kModeLayout[size_t(code)].built ? code : kSrcOverCode;
}

// The (code, variant) whose member serves a (code, variant) slot. Destination's members of the
// variant with opacity below 255 serve it at 255 too, and those of opaque targets serve
// destination over there as well (both leave an opaque target as it is).
struct MemberKey {
    int32_t code;
    int32_t variant;
};
constexpr MemberKey SharedMember(int32_t code, int32_t variant) {
    if (code == 2 || (code == 4 && (variant & 1)))
        return {2, variant & 3};
    return {code, variant};
}

} // namespace qc::pixel::layer
