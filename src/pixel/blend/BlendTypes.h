#pragma once
// Vocabulary of the in-place blend family: blend codes, the variant index and member groups, the
// clip box and the 8-bit product every member uses.

#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

enum BlendCode : int32_t {
    kBlendClear = 0,
    kBlendSrc = 1,
    kBlendDst = 2,
    kBlendSrcOver = 3,
    kBlendDstOver = 4,
    kBlendSrcIn = 5,
    kBlendDstIn = 6,
    kBlendSrcOut = 7,
    kBlendDstOut = 8,
    kBlendSrcAtop = 9,
    kBlendDstAtop = 10,
    kBlendXor = 11,
    kBlendPlus = 12,
    kBlendMinus = 13,
    kBlendMultiply = 14,
    kBlendScreen = 15,
    kBlendOverlay = 16,
    kBlendDarken = 17,
    kBlendLighten = 18,
    kBlendColorDodge = 19,
    kBlendColorBurn = 20,
    kBlendHardLight = 21,
    kBlendSoftLight = 22,
    kBlendDifference = 23,
    kBlendExclusion = 24,
    kBlendContrast = 25,
    kBlendInvert = 26,
    kBlendInvertRgb = 27,
    kBlendGrainMerge = 28,
    kBlendGrainExtract = 29,
    kBlendLinearDodge = 30,
    kBlendLinearBurn = 31,
    kBlendDivide = 32,
    kBlendModeCount = 33,
    kBlendDefault = 100,
    kBlendMask = 101,
    kBlendUseLayer = 102,
};

// The property-grid caption of a blend code 0..32, 100 or 101; null for other codes.
const char* BlendCodeCaption(int32_t code);

enum class InPlaceGroup : uint8_t { A = 0, B = 1, C = 2 };

// Variant index of the in-place family: 4*T + 2*S + F (the layer compositor orders its bits the
// other way).
class InPlaceVariant {
public:
    constexpr InPlaceVariant(bool targetOpaque, bool sourceOpaque, bool fullOpacity)
        : m_index((targetOpaque ? 4 : 0) | (sourceOpaque ? 2 : 0) | (fullOpacity ? 1 : 0)) {}
    static constexpr InPlaceVariant FromIndex(int index) {
        return InPlaceVariant(index & 4, index & 2, index & 1);
    }
    constexpr int Index() const { return m_index; }
    constexpr bool TargetOpaque() const { return m_index & 4; }
    constexpr bool SourceOpaque() const { return m_index & 2; }
    constexpr bool FullOpacity() const { return m_index & 1; }
    constexpr InPlaceGroup Group() const {
        return m_index < 4 ? InPlaceGroup::A : (m_index < 7 ? InPlaceGroup::B : InPlaceGroup::C);
    }

private:
    int m_index;
};

// Inclusive rectangle in target coordinates.
struct ClipBox {
    int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};
// Inclusive rectangle in source coordinates.
struct SourceRect {
    int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

// The 8-bit product (a*b + 255) >> 8; signed, shifting towards minus infinity for negative
// products.
constexpr int32_t Mul8(int32_t a, int32_t b) {
    return (a * b + 255) >> 8;
}

// A member: clip loop plus row operator of one mode for one group (scalar) or variant (vector).
using InPlaceMember = void (*)(const ImageView& target, const ClipBox& clip,
                               const ImageView& source, const SourceRect* sourceRect, int32_t dx,
                               int32_t dy, uint8_t opacity);

} // namespace qc::pixel
