#pragma once
// The layer compositor's entry: draws one source image onto a target image at a position in target
// pixels that may be fractional, with a blend code, the mask settings and an opacity. The path
// (SSSE3, SSE2, scalar; AVX2 for code 100 and for the rows of every fractional position) comes
// from the feature word the caller passes.

#include <cstdint>

#include "pixel/compositor/LayerLoops.h"
#include "pixel/compositor/LayerTypes.h"
#include "pixel/core/ConstImageView.h"
#include "pixel/core/ImageView.h"

namespace qc::pixel {

// How a source is drawn: its place in target pixels (fractional or whole), the opaque flags of the
// two images, the blend code (0..32, 100 the default blend, 101 the mask mode with its sub-mode
// 0..4 and two flags), the opacity and the CPU feature word that picks the path.
struct CompositeSettings {
    double x = 0;
    double y = 0;
    bool targetOpaque = false;
    bool sourceOpaque = false;
    int32_t code = 3;
    int32_t maskSubMode = 0;
    bool alfaMasking = false;
    bool invertMask = false;
    int32_t opacity = 255;
    uint32_t features = 0;
};

// Opacity outside 0..255 is clamped; a mask sub-mode outside 0..4 draws nothing; zero or oversized
// images draw nothing. Nothing is reported.
void CompositeLayer(const ImageView& target, const ConstImageView& source,
                    const CompositeSettings& settings);

// Target rows [firstRow, firstRow + rowCount) of what CompositeLayer draws, each row's bytes those
// the whole call gives it (the rows of a fractional position too), so that disjoint row ranges may
// be drawn on different threads. Rows outside the target are left out.
void CompositeLayerRows(const ImageView& target, const ConstImageView& source,
                        const CompositeSettings& settings, int32_t firstRow, int32_t rowCount);

// The source as the dispatchers pass it on.
struct LayerSource {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
};

// A member of the dispatch: the loop frame and operator set it runs, and what it stands for.
struct LayerMember {
    LayerLoop loop = nullptr;
    const LayerOps* ops = nullptr;
    int32_t code = 0;    // the code whose operators run (3 for every code routed to source over)
    int32_t variant = 0; // LayerVariant index
    LoopKind kind = LoopKind::Int;
    int32_t maskIndex = -1; // mask members: 0..17
    bool fastBlend = false;
};

using BlendCodeSwitch = void (*)(double x, double y, const TargetView& target,
                                 const LayerSource& source, int32_t code, uint8_t opacity);
// 32 slots: 4 * variant + 2 * fractional + SSSE3; slots 4v and 4v + 1 hold the same switcher.
extern const BlendCodeSwitch kLayerHandlerTable[32];

void CompositeLayerScalar(double x, double y, const TargetView& target, const LayerSource& source,
                          int32_t code, uint8_t opacity);
void CompositeLayerSimd(int32_t slot, double x, double y, const TargetView& target,
                        const LayerSource& source, int32_t code, uint8_t opacity);
// The member of a fractional slot with its rows built eight pixels at a time (processors with
// AVX2): the same operators and the same bytes.
void CompositeLayerSimdWideRows(int32_t slot, double x, double y, const TargetView& target,
                                const LayerSource& source, int32_t code, uint8_t opacity);

// On processors with AVX2: the operators that stand in for an integral member's own with the
// same bytes, eight pixels a step (source over on targets with alpha); null for the others.
const LayerOps* WideIntegralOps(const LayerMember& member);
// The same for the rows of a fractional position composed with AVX2 (plus, and source over on
// targets with alpha: their operators read the built row as they read the source); null for the
// others.
const LayerOps* WideFractionalOps(const LayerMember& member);

// The member a SIMD slot or the scalar switch reaches for a code (tests and tools).
const LayerMember& SimdMember(int32_t slot, int32_t code);
const LayerMember& ScalarLayerMember(int32_t code);

// The slot CompositeLayer takes for a blend code on the SIMD paths.
int32_t LayerSlot(int32_t variant, bool fractional, bool ssse3);

// The path CompositeLayer takes and the slot it indexes there.
enum class LayerPath : uint8_t {
    None,      // nothing is drawn (empty images, mask sub-mode outside 0..4)
    Scalar,    // scalar switch (no SSE2): slot unused
    Simd,      // kLayerHandlerTable[slot]
    Mask,      // kMaskHandlerTable[slot], 0..53
    FastBlend, // kFastBlendHandlerTable[slot], code 100 with AVX2
};
struct LayerRoute {
    LayerPath path = LayerPath::None;
    int32_t slot = -1;
    bool wideRows = false; // Simd and Mask, fractional position: rows built by the AVX2 builder
};
LayerRoute SelectLayerRoute(const CompositeSettings& settings);

} // namespace qc::pixel
