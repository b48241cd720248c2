#pragma once
// The dispatch layout of the compositor: for each blend code 0..32 and each variant, the operator
// set a member runs (the table itself is generated in LayerModeTable.h). Codes outside 0..32 are
// routed to source over, the default of every mode switch.

#include <array>
#include <cstdint>

#include "pixel/compositor/LayerTypes.h"

namespace qc::pixel::layer {

constexpr int32_t kLayerCodeCount = 33;
constexpr int32_t kSrcOverCode = 3;

struct ModeLayout {
    const char* fragment;     // name fragment of the code's members ("SrcOver")
    const LayerOps* variants; // eight operator sets, by LayerVariant index
    const LayerOps* scalar;   // the set of the path without SSE2
};

// The table (LayerModeTable.h), compiled once in the library (CompositeLayer.cpp): code that only
// reads it at run time includes this header and so does not instantiate every mode again.
extern const std::array<ModeLayout, kLayerCodeCount> kModeLayout;

// The code whose operators a (code) slot runs: itself, or source over for codes outside 0..32
// (the unsigned comparison takes the negative ones), the default case.
constexpr int32_t CodeServed(int32_t code) {
    return uint32_t(code) > 32u ? kSrcOverCode : code;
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
