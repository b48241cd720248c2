#pragma once
// The YUV chroma key: pixels of a B, G, R, A frame whose colour lies close to a key colour (one
// colour, a list of colours, or the Y, U, V entries of a shrunk mask image) lose their alpha.
//
// One call keys the record's source view into its target view on the calling thread and ends with
// the opacity cross-fade. The work is done by one member of CCommonYUVChromakey per combination of
// six switches (key type, adaptive alpha, blend, minimum thresholds, no maximum, kernel size); the
// entry picks the member from one table generated from the switches, so no switch is tested per
// pixel. Key types 0 and 1 keep their colour tables in the record's private settings between
// calls (CChromaSettings); key type 2 keeps nothing.
//
// Failures are not reported to the caller: a scratch allocation that fails logs
// "Buffer allocation fail" under the member's name and leaves the target unwritten.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

// Per-pixel record of the key: the chroma distance to the nearest key colour (adaptive members
// only, else 0), the smallest squared Y, U and V differences over the key colours, each taken on
// its own, and the source pixel itself.
struct ChromaRecord {
    float ChromaDistance = 0.0f;
    int32_t BrightnessDiff2 = 0;
    int32_t ChromaUDiff2 = 0;
    int32_t ChromaVDiff2 = 0;
    uint32_t Pixel = 0;
};

// The entry. Flags count as set when not 0; kernel sizes other than 3, 5, 7, 15, 31 and 63 run as
// 1; key types other than 0, 1 and 2 do nothing. Key colours are 4-byte entries: B, G, R for key
// types 0 and 1, V, U, Y for key type 2; byte 3 is never read.
void ChromaKeyRemoveColors(EffectKernelParams* params, int32_t KeyType, int32_t AdaptiveAlfa,
                           int32_t UseBlend, int32_t UseMinThresholds, int32_t MaxThresholdsAt255,
                           int32_t KernelSize, const uint8_t* KeyColours, int32_t KeyColourCount,
                           int32_t MinBrightnessThreshold, int32_t MinChromaticityUThreshold,
                           int32_t MinChromaticityVThreshold, int32_t MaxBrightnessThreshold,
                           int32_t MaxChromaticityUThreshold, int32_t MaxChromaticityVThreshold,
                           float SimilarityValue, float BlendValue);

// The per-key-type dispatchers: the entry's arguments without the key type.
using ChromaKeyTypeDispatcher =
    void(EffectKernelParams* params, int32_t AdaptiveAlfa, int32_t UseBlend,
         int32_t UseMinThresholds, int32_t MaxThresholdsAt255, int32_t KernelSize,
         const uint8_t* KeyColours, int32_t KeyColourCount, int32_t MinBrightnessThreshold,
         int32_t MinChromaticityUThreshold, int32_t MinChromaticityVThreshold,
         int32_t MaxBrightnessThreshold, int32_t MaxChromaticityUThreshold,
         int32_t MaxChromaticityVThreshold, float SimilarityValue, float BlendValue);
ChromaKeyTypeDispatcher ChromaKeyRemoveColorsType0;
ChromaKeyTypeDispatcher ChromaKeyRemoveColorsType1;
ChromaKeyTypeDispatcher ChromaKeyRemoveColorsType2;

// The name of the member that a set of switches reaches, as its log lines name it
// ("CCommonYUVChromakey<1,0,0,1,0,7>::RemoveColorsByColor"); empty for key types the entry
// ignores.
std::string ChromaKeyMemberName(int32_t KeyType, int32_t AdaptiveAlfa, int32_t UseBlend,
                                int32_t UseMinThresholds, int32_t MaxThresholdsAt255,
                                int32_t KernelSize);

// Turns `count` B, G, R, A pixels (a shrunk mask image) in place into key-type-2 entries: byte 0
// V, byte 1 U, byte 2 Y by the pixel's own conversion; byte 3 keeps the alpha. A count below 1 or a
// null list converts nothing.
void ChromaMakeMaskEntries(uint8_t* pixels, int32_t count);

// The record of one pixel (bytes B, G, R, A) against a key-colour list, as a member of that key
// type fills it; key types 0 and 1 build their tables on the spot. `adaptive` fills the distance.
ChromaRecord ChromaMakeRecord(int32_t KeyType, bool adaptive, const uint8_t* KeyColours,
                              int32_t KeyColourCount, uint32_t pixel);

} // namespace qc::pixel
