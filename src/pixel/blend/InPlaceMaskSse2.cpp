// The SSE2 members of the mask mode (code 101): the mask formula of MaskMode.h on four pixels at a
// time. Only the target's alpha bytes change; body and tail give the same bytes.

#include <array>
#include <utility>

#include "pixel/blend/InPlaceFrameSse2.h"
#include "pixel/blend/InPlaceMaskQuadSse2.h"
#include "pixel/blend/MaskMode.h"

namespace qc::pixel::sse2 {

namespace {

template <int Index> void MaskRun(uint8_t* t, const uint8_t* s, int32_t count, uint8_t opacity) {
    constexpr int subMode = Index / 4;
    constexpr bool alpha = (Index & 2) && subMode != 4;
    constexpr bool invert = Index & 1;
    const V o = Splat(opacity);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        Store(t + 4 * i,
              MaskQuad<subMode, alpha, invert>(Load(t + 4 * i), Unpack(Load(s + 4 * i)), o));
    for (; i < count; ++i)
        t[4 * i + 3] = MaskTargetAlpha<subMode, alpha, invert>(s + 4 * i, t[4 * i + 3], opacity);
}

template <int Index>
void MaskMember(const ImageView& target, const ClipBox& clip, const ImageView& source,
                const SourceRect* rect, int32_t dx, int32_t dy, uint8_t opacity) {
    RunSse2ClipLoop(
        target, clip, source, rect, dx, dy,
        [opacity](uint8_t* t, const uint8_t* s, int32_t n) { MaskRun<Index>(t, s, n, opacity); });
}

template <size_t... I>
constexpr std::array<InPlaceMember, 20> MakeTable(std::index_sequence<I...>) {
    return {{&MaskMember<int(I)>...}};
}
constexpr auto kMaskMembers = MakeTable(std::make_index_sequence<20>{});

} // namespace

InPlaceMember VectorMaskMember(int32_t index) {
    if (index < 0 || index >= 20)
        return nullptr;
    return kMaskMembers[index];
}

} // namespace qc::pixel::sse2
