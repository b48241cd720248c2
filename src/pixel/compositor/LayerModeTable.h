#pragma once
// The one table from which every dispatch slot of the compositor is generated: for each blend code
// 0..32 and each variant, the operator set a member runs. Codes outside 0..32 are routed to source
// over, the default of every mode switch.
//
// A mode plugs in with one header modes/<Mode>.h in the shape of modes/SrcOver.h: pixel policies
// (Edge, Tail, Block per variant class; Block written with the lanes of Lanes.h), the second-row
// policies of variants 6 and 7, and `kOps[8]` / `kScalarOps` built with RowVector / RowNarrow.
// Variants that share an operator point at the same policy; members that leave the target as
// it is use NoBlendRow; a null narrow or full operator makes the loop write zeros. Then its row
// here gets its operator sets.

#include "pixel/compositor/LayerLayout.h"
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

inline constexpr std::array<ModeLayout, kLayerCodeCount> kModeTable = {{
    {"Clear", clear::kOps, &clear::kScalarOps},
    {"Src", src::kOps, &src::kScalarOps},
    {"Dst", dst::kOps, &dst::kScalarOps},
    {"SrcOver", srcover::kOps, &srcover::kScalarOps},
    {"DstOver", dstover::kOps, &dstover::kScalarOps},
    {"SrcIn", srcin::kOps, &srcin::kScalarOps},
    {"DstIn", dstin::kOps, &dstin::kScalarOps},
    {"SrcOut", srcout::kOps, &srcout::kScalarOps},
    {"DstOut", dstout::kOps, &dstout::kScalarOps},
    {"SrcAtop", srcatop::kOps, &srcatop::kScalarOps},
    {"DstAtop", dstatop::kOps, &dstatop::kScalarOps},
    {"Xor", xorop::kOps, &xorop::kScalarOps},
    {"Plus", plus::kOps, &plus::kScalarOps},
    {"Minus", minus::kOps, &minus::kScalarOps},
    {"Multiply", multiply::kOps, &multiply::kScalarOps},
    {"Screen", screen::kOps, &screen::kScalarOps},
    {"Overlay", overlay::kOps, &overlay::kScalarOps},
    {"Darken", darken::kOps, &darken::kScalarOps},
    {"Lighten", lighten::kOps, &lighten::kScalarOps},
    {"ColorDodge", colordodge::kOps, &colordodge::kScalarOps},
    {"ColorBurn", colorburn::kOps, &colorburn::kScalarOps},
    {"HardLight", hardlight::kOps, &hardlight::kScalarOps},
    {"SoftLight", softlight::kOps, &softlight::kScalarOps},
    {"Difference", difference::kOps, &difference::kScalarOps},
    {"Exclusion", exclusion::kOps, &exclusion::kScalarOps},
    {"Contrast", contrast::kOps, &contrast::kScalarOps},
    {"Invert", invert::kOps, &invert::kScalarOps},
    {"InvertRgb", invertrgb::kOps, &invertrgb::kScalarOps},
    {"GrainMerge", grainmerge::kOps, &grainmerge::kScalarOps},
    {"GrainExtract", grainextract::kOps, &grainextract::kScalarOps},
    {"LinearDodge", lineardodge::kOps, &lineardodge::kScalarOps},
    {"LinearBurn", linearburn::kOps, &linearburn::kScalarOps},
    {"Divide", divide::kOps, &divide::kScalarOps},
}};

} // namespace qc::pixel::layer
