#pragma once
// The members of the chroma key: one class per combination of the six switches, each with the one
// function RemoveColorsByColor. Each switch adds, removes or changes one stage:
//   KeyType            0 one key colour (tables of the first colour, no minimum over a list),
//                      1 a list of key colours (the minimum over the list, distance at most 256),
//                      2 V, U, Y entries of a mask image (direct conversion, no cache)
//   AdaptiveAlfa       1: chroma distance and the band; 0: only the lower box decides
//   UseBlend           1: ramp alpha in the band; 0: cut (only with AdaptiveAlfa 1)
//   UseMinThresholds   1: the lower box (alpha 0 inside the minimum thresholds)
//   MaxThresholdsAt255 1: no upper box; 0: the band only inside the maximum thresholds
//   KernelSize         side of the window whose mean distance drives the band
// The definition lives in CommonYUVChromakey.inl and is instantiated in the ChromaMembers units,
// split so that a small machine builds them in parallel.

#include <array>
#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

using ChromaMember = void (*)(EffectKernelParams* params, const uint8_t* KeyColours,
                              int32_t KeyColourCount, int32_t MinBrightnessThreshold,
                              int32_t MinChromaticityUThreshold, int32_t MinChromaticityVThreshold,
                              int32_t MaxBrightnessThreshold, int32_t MaxChromaticityUThreshold,
                              int32_t MaxChromaticityVThreshold, float SimilarityValue,
                              float BlendValue);

namespace chroma_detail {

// "CCommonYUVChromakey<K,AA,BL,MN,NX,KS>::RemoveColorsByColor" made at compile time.
template <int... Values> constexpr auto MemberName() {
    constexpr const char head[] = "CCommonYUVChromakey<";
    constexpr const char tail[] = ">::RemoveColorsByColor";
    std::array<char, 64> text{};
    size_t n = 0;
    for (const char* c = head; *c; ++c)
        text[n++] = *c;
    bool first = true;
    for (int v : {Values...}) {
        if (!first)
            text[n++] = ',';
        first = false;
        if (v >= 10)
            text[n++] = char('0' + v / 10);
        text[n++] = char('0' + v % 10);
    }
    for (const char* c = tail; *c; ++c)
        text[n++] = *c;
    text[n] = 0;
    return text;
}

} // namespace chroma_detail

template <int KeyType, int AdaptiveAlfa, int UseBlend, int UseMinThresholds, int MaxThresholdsAt255,
          int KernelSize>
class CCommonYUVChromakey {
public:
    static_assert(KeyType >= 0 && KeyType <= 2);
    static_assert(AdaptiveAlfa == 1 || UseBlend == 0, "blend exists only with adaptive alpha");

    static constexpr std::array<char, 64> kName =
        chroma_detail::MemberName<KeyType, AdaptiveAlfa, UseBlend, UseMinThresholds,
                                  MaxThresholdsAt255, KernelSize>();

    static void
    RemoveColorsByColor(EffectKernelParams* params, const uint8_t* KeyColours,
                        int32_t KeyColourCount, int32_t MinBrightnessThreshold,
                        int32_t MinChromaticityUThreshold, int32_t MinChromaticityVThreshold,
                        int32_t MaxBrightnessThreshold, int32_t MaxChromaticityUThreshold,
                        int32_t MaxChromaticityVThreshold, float SimilarityValue, float BlendValue);
};

} // namespace qc::pixel
