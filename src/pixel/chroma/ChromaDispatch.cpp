// The way from the entry to a member: key type, then the four flags (blend only counts with
// adaptive alpha), then the kernel size. One constexpr table of the 252 members is generated from
// the switch values; the dispatch levels only compute its index.

#include <array>
#include <cstddef>
#include <utility>

#include "pixel/chroma/ChromaKey.h"
#include "pixel/chroma/ChromaPixel.h"
#include "pixel/chroma/CommonYUVChromakey.h"

namespace qc::pixel {
namespace {

// The six option sets that have members, as (AdaptiveAlfa, UseBlend, UseMinThresholds).
constexpr int kOptionAA[6] = {1, 1, 1, 1, 0, 0};
// The three option arrays are read as columns, and their order must match the numbers OptionSet
// returns: column 2 is (1, 0, 1), which OptionSet gives as 2.
constexpr int kOptionBL[6] = {1, 1, 0, 0, 0, 0};
constexpr int kOptionMN[6] = {1, 0, 1, 0, 1, 0};
constexpr int kKernelSizes[7] = {1, 3, 5, 7, 15, 31, 63};
// One more kernel size would add 36 members, and the literal 7, 14 and 84 in MemberOf and the 7s
// in kKernelSlot and MemberSlot would have to follow.
constexpr size_t kMemberCount = 3 * 6 * 2 * 7;

// Slot = ((key type · 6 + option set) · 2 + no maximum) · 7 + kernel-size slot.
template <size_t I> struct MemberOf {
    // Undoes the slot formula digit by digit. Slot 122: 122 % 7 = 3 gives size 7, 17 % 2 = 1 gives
    // no maximum, 8 % 6 = 2 gives options (1, 0, 1), and 122 / 84 = 1 gives the key type.
    static constexpr int ks = kKernelSizes[I % 7];
    static constexpr int nx = int(I / 7 % 2);
    static constexpr size_t option = I / 14 % 6;
    static constexpr int key = int(I / 84);
    using Type =
        CCommonYUVChromakey<key, kOptionAA[option], kOptionBL[option], kOptionMN[option], nx, ks>;
};

template <size_t... I> constexpr auto MakeMembers(std::index_sequence<I...>) {
    return std::array<ChromaMember, kMemberCount>{&MemberOf<I>::Type::RemoveColorsByColor...};
}
// Only the pointer of kName is kept, so the name must end in a null character: ChromaKeyMemberName
// builds its string from that pointer alone.
template <size_t... I> constexpr auto MakeNames(std::index_sequence<I...>) {
    return std::array<const char*, kMemberCount>{MemberOf<I>::Type::kName.data()...};
}

constexpr auto kMembers = MakeMembers(std::make_index_sequence<kMemberCount>{});
constexpr auto kNames = MakeNames(std::make_index_sequence<kMemberCount>{});

// Kernel size − 1 (1 .. 63) to its slot; every other size runs as 1 (slot 0).
constexpr auto kKernelSlot = [] {
    std::array<uint8_t, 63> slot{};
    // Starts at 1 because size 1 already has slot 0 from the zero fill. Size 15, for example,
    // stores 4 at index 14.
    for (uint8_t i = 1; i < 7; ++i)
        slot[size_t(kKernelSizes[i] - 1)] = i;
    return slot;
}();

// Any non-zero flag counts as set. Without adaptive alpha, bl is ignored, so (0, 1, 1) and (0, 0,
// 1) both give 4.
constexpr int OptionSet(int32_t aa, int32_t bl, int32_t mn) {
    if (aa)
        return bl ? (mn ? 0 : 1) : (mn ? 2 : 3);
    return mn ? 4 : 5;
}

size_t MemberSlot(int key, int32_t aa, int32_t bl, int32_t mn, int32_t nx, int32_t ks) {
    // The unsigned subtraction turns 0 and negative sizes into values far above 63, so one
    // comparison rejects both ends, and the signed ks - 1 is evaluated only for 1 to 63.
    const size_t size = uint32_t(ks) - 1u < 63u ? kKernelSlot[size_t(ks - 1)] : 0;
    // Key type 1, options (1, 0, 1), no maximum and size 7 give ((6 + 2) · 2 + 1) · 7 + 3 = 122.
    // The key is not checked here; callers must pass 0 to 2, which keeps the slot at 251 or below.
    return ((size_t(key) * 6 + size_t(OptionSet(aa, bl, mn))) * 2 + (nx ? 1 : 0)) * 7 + size;
}

} // namespace

// The switches are used up in choosing the slot; the member receives only the record, key colours,
// thresholds and the two floats.
#define QC_CHROMA_TYPE_DISPATCHER(Name, Key)                                                       \
    void Name(EffectKernelParams* params, int32_t AdaptiveAlfa, int32_t UseBlend,                  \
              int32_t UseMinThresholds, int32_t MaxThresholdsAt255, int32_t KernelSize,            \
              const uint8_t* KeyColours, int32_t KeyColourCount, int32_t MinBrightnessThreshold,   \
              int32_t MinChromaticityUThreshold, int32_t MinChromaticityVThreshold,                \
              int32_t MaxBrightnessThreshold, int32_t MaxChromaticityUThreshold,                   \
              int32_t MaxChromaticityVThreshold, float SimilarityValue, float BlendValue) {        \
        kMembers[MemberSlot(Key, AdaptiveAlfa, UseBlend, UseMinThresholds, MaxThresholdsAt255,     \
                            KernelSize)](                                                          \
            params, KeyColours, KeyColourCount, MinBrightnessThreshold, MinChromaticityUThreshold, \
            MinChromaticityVThreshold, MaxBrightnessThreshold, MaxChromaticityUThreshold,          \
            MaxChromaticityVThreshold, SimilarityValue, BlendValue);                               \
    }

QC_CHROMA_TYPE_DISPATCHER(ChromaKeyRemoveColorsType0, 0)
QC_CHROMA_TYPE_DISPATCHER(ChromaKeyRemoveColorsType1, 1)
QC_CHROMA_TYPE_DISPATCHER(ChromaKeyRemoveColorsType2, 2)

#undef QC_CHROMA_TYPE_DISPATCHER

void ChromaKeyRemoveColors(EffectKernelParams* params, int32_t KeyType, int32_t AdaptiveAlfa,
                           int32_t UseBlend, int32_t UseMinThresholds, int32_t MaxThresholdsAt255,
                           int32_t KernelSize, const uint8_t* KeyColours, int32_t KeyColourCount,
                           int32_t MinBrightnessThreshold, int32_t MinChromaticityUThreshold,
                           int32_t MinChromaticityVThreshold, int32_t MaxBrightnessThreshold,
                           int32_t MaxChromaticityUThreshold, int32_t MaxChromaticityVThreshold,
                           float SimilarityValue, float BlendValue) {
    static constexpr ChromaKeyTypeDispatcher* kByKeyType[3] = {
        &ChromaKeyRemoveColorsType0, &ChromaKeyRemoveColorsType1, &ChromaKeyRemoveColorsType2};
    // As unsigned, a negative key type becomes a huge number, so this one test guards both ends of
    // kByKeyType.
    if (uint32_t(KeyType) > 2u)
        return;
    kByKeyType[KeyType](params, AdaptiveAlfa, UseBlend, UseMinThresholds, MaxThresholdsAt255,
                        KernelSize, KeyColours, KeyColourCount, MinBrightnessThreshold,
                        MinChromaticityUThreshold, MinChromaticityVThreshold,
                        MaxBrightnessThreshold, MaxChromaticityUThreshold,
                        MaxChromaticityVThreshold, SimilarityValue, BlendValue);
}

// Uses the same MemberSlot as the dispatchers, so the name belongs to the member that a call with
// these switches runs.
std::string ChromaKeyMemberName(int32_t KeyType, int32_t AdaptiveAlfa, int32_t UseBlend,
                                int32_t UseMinThresholds, int32_t MaxThresholdsAt255,
                                int32_t KernelSize) {
    if (uint32_t(KeyType) > 2u)
        return {};
    return kNames[MemberSlot(KeyType, AdaptiveAlfa, UseBlend, UseMinThresholds, MaxThresholdsAt255,
                             KernelSize)];
}

void ChromaMakeMaskEntries(uint8_t* pixels, int32_t count) {
    if (!pixels)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // Widened before the multiplication, since i · 4 would overflow 32 bits from i = 536870912
        // on.
        uint8_t* e = pixels + size_t(i) * 4;
        int32_t y, u, v;
        chroma_detail::PixelYuv(e[0], e[1], e[2], y, u, v);
        // The entry overwrites the bytes it was computed from, so all three results must be in
        // locals first. Pure green (0, 255, 0) becomes 20, 43, 149.
        e[0] = uint8_t(v);
        e[1] = uint8_t(u);
        e[2] = uint8_t(y);
    }
}

ChromaRecord ChromaMakeRecord(int32_t KeyType, bool adaptive, const uint8_t* KeyColours,
                              int32_t KeyColourCount, uint32_t pixel) {
    using chroma_detail::FillRecord;
    const int32_t count = KeyColours && KeyColourCount > 0 ? KeyColourCount : 0;
    CChromaSettings tables;
    ChromaRecord r;
    r.Pixel = pixel;
    // Key type 2 needs no tables and compares with the list directly. If Rebuild fails, the record
    // keeps its zero defaults beside the pixel, so zeros there do not mean a match.
    if (KeyType != 2 && !tables.Rebuild(KeyColours, count))
        return r;
    const ChromaColourBlock* b = tables.Blocks();
    // FillRecord needs the key type and the adaptive flag as template arguments. The tag objects
    // carry them in their types, and the switch below turns the run-time values into tags.
    auto fill = [&](auto key, auto aa) {
        FillRecord<decltype(key)::value, decltype(aa)::value>(pixel, b, KeyColours, count,
                                                              r.ChromaDistance, r.BrightnessDiff2,
                                                              r.ChromaUDiff2, r.ChromaVDiff2);
    };
    using T = std::true_type;
    using F = std::false_type;
    using K0 = std::integral_constant<int, 0>;
    using K1 = std::integral_constant<int, 1>;
    using K2 = std::integral_constant<int, 2>;
    switch (KeyType) {
    case 0:
        adaptive ? fill(K0{}, T{}) : fill(K0{}, F{});
        break;
    case 1:
        adaptive ? fill(K1{}, T{}) : fill(K1{}, F{});
        break;
    case 2:
        adaptive ? fill(K2{}, T{}) : fill(K2{}, F{});
        break;
    // Other key types leave every field but Pixel at 0.
    default:
        break;
    }
    return r;
}

} // namespace qc::pixel
